#include "record/working_storage.h"

#include "platform/ui.h"
#include "print/report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavro {

WorkingStorage::WorkingStorage(host::ThreadState& thread)
    : host(thread)
    , MSP(thread.MSP)
    , LIB(thread.LIB)
    , CMP(thread.CMP)
    , EMP(thread.EMP)
    , TNM(thread.TNM)
    , FPF(thread.FPF)
    , MAM(thread.MAM)
    , CPT(thread.CPT)
    , CPR(thread.CPR)
    , PCD(thread.PCD)
    , RRU(thread.RRU)
{
    LOC.SQL.reserve(kSqlCapacity);
}

// Out of line: the report and the progress window are complete types here.
WorkingStorage::~WorkingStorage() = default;

std::string dateText(double serial)
{
    // Whole digits, no sign, left-aligned in 8 and blank-filled.
    const long long whole = static_cast<long long>(std::trunc(serial));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lld", whole < 0 ? -whole : whole);
    std::string text(digits);
    if (text.size() < 8)
        text.append(8 - text.size(), ' ');
    return text.substr(0, 8);
}

int32_t dateSerialOf(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace tavro
