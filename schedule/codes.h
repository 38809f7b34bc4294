// Small readings of the host's fields shared by the schedule routines: code
// comparisons that ignore trailing blanks, the whole day of a date register,
// and the statement text kept in LOC:SQL. Safe from any thread; storeStatement
// writes the call's working storage.
#pragma once

#include "platform/picture.h"
#include "record/working_storage.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tavro::schedule {

// A code field is blank when it holds nothing but blanks.
inline bool isBlank(const std::string& field)
{
    return platform::clip(field).empty();
}

// "MSP:MODALIDAD is "A"": equal with trailing blanks ignored.
inline bool isCode(const std::string& field, const char* code)
{
    return platform::clip(field) == code;
}

// The whole day a date register holds, the fraction dropped toward zero;
// registers far outside any calendar are held at the ends of the long range.
inline int32_t wholeDays(double serial)
{
    if (!(serial == serial))
        return 0;
    const double t = std::trunc(serial);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// Stores a statement text in LOC:SQL, cut to what the buffer holds besides
// its terminator (never inside a UTF-8 character).
inline void storeStatement(WorkingStorage& ws, const std::string& text)
{
    size_t n = text.size();
    if (n > kSqlCapacity - 1) {
        n = kSqlCapacity - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    ws.LOC.SQL.assign(text, 0, n);
}

} // namespace tavro::schedule
