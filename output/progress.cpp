#include "output/progress.h"

#include "output/layout.h"
#include "platform/decimal.h"
#include "platform/ui.h"

namespace tavro::output {

void createProgressWindow(WorkingStorage& ws)
{
    ws.progress.value = 0;
    ws.progressWindow = platform::ui().createProgressWindow(progressWindowLayout().title);
}

void openProgressWindow(WorkingStorage& ws)
{
    ws.progress.value = 0;
    if (!ws.progressWindow)
        return;
    ws.progressWindow->open();
    ws.progressWindow->setTitle("Generando Reporte");
    ws.progressWindow->setUserString("");
}

void setProgressTitle(WorkingStorage& ws, const std::string& title)
{
    if (ws.progressWindow)
        ws.progressWindow->setTitle(title);
}

void startProgressPhase(WorkingStorage& ws, int32_t total)
{
    ws.progress.total = total;
    ws.progress.processed = 0;
    ws.progress.percentage = 0;
}

void progressUpdate(WorkingStorage& ws)
{
    Progress& p = ws.progress;
    ++p.processed;
    if (p.percentage >= 100)
        return;
    // A phase with no expected items is complete at its first item.
    int64_t pct = 100;
    if (p.total > 0) {
        using platform::Decimal;
        const Decimal q = Decimal::fromReal(p.processed) / Decimal::fromReal(p.total);
        pct = (q * Decimal::fromReal(100)).truncated();
    }
    p.percentage = static_cast<uint8_t>(pct > 100 ? 100 : (pct < 0 ? 0 : pct));
    if (p.percentage != p.value) {
        p.value = p.percentage;
        if (ws.progressWindow)
            ws.progressWindow->redraw(p.value);
    }
}

}  // namespace tavro::output
