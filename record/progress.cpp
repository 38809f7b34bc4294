#include "record/progress.h"

#include "platform/decimal.h"

namespace tavro {

void Progress::startPhase(int32_t expected)
{
    total = expected;
    processed = 0;
    percentage = 0;
}

bool Progress::count()
{
    ++processed;
    if (percentage >= 100)
        return false;
    // A phase with no expected items is complete at its first item.
    int64_t pct = 100;
    if (total > 0) {
        using platform::Decimal;
        const Decimal q = Decimal::fromReal(processed) / Decimal::fromReal(total);
        pct = (q * Decimal::fromReal(100)).truncated();
    }
    percentage = static_cast<uint8_t>(pct > 100 ? 100 : (pct < 0 ? 0 : pct));
    if (percentage == value)
        return false;
    value = percentage;
    return true;
}

} // namespace tavro
