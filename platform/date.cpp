/*
 * Converts between calendar dates and day serials, reads the local clock, and parses and prints
 * ISO date text. Both directions go through a day count from 1 January 1970: dateSerial subtracts
 * kEpoch from it, and civilOf adds kEpoch back before splitting the sum into year, month and day.
 * The text functions build on these conversions, so the calendar arithmetic sits in one pair of
 * helpers. The only shared state is the constant kEpoch.
 */
#include "platform/date.h"

#include <cstdio>
#include <ctime>

namespace tavro::platform {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (month 1..12).
// Eras of 400 years repeat exactly, so the count is done inside one era.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so a leap day falls at the end of its year and shifts no later
    // month.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are moved down first: year -1 gives era -1
    // and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400; // [0, 399]
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April gives 31,
    // May 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1; // [0, 365]
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy; // [0, 146096]
    // For 1 January 2021, era 5 and doe 7611 give 18628.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month;
    int day;
};

// Inverse of daysFromCivil, also exact for days before 1970.
Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The divisions take out the leap days already passed, so that 365 divides evenly. Day 1460,
    // the leap day ending year 3, gives 1459 / 365 = 3 and not 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get the 1 back.
    return { yoe + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

// Serial 0 is 28 December 1800.
const int64_t kEpoch = daysFromCivil(1800, 12, 28);

Civil civilOf(int32_t serial)
{
    return civilFromDays(kEpoch + serial);
}

// Accepts exactly count digits, with no sign or space. After a non-digit, value holds the digits
// read before it.
bool digits(const std::string& text, size_t from, size_t count, int& value)
{
    if (from + count > text.size())
        return false;
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The time part that may follow the date: hh:mm[:ss[.fraction]], then an
// optional zone "Z" or +hh[[:]mm] / -hh[[:]mm]. Its value is not used.
bool isTimePart(const std::string& text, size_t at)
{
    int h = 0, m = 0, s = 0;
    if (!digits(text, at, 2, h) || at + 2 >= text.size() || text[at + 2] != ':'
        || !digits(text, at + 3, 2, m) || h > 23 || m > 59)
        return false;
    at += 5;
    if (at < text.size() && text[at] == ':') {
        // Second 60 is let through for a leap second.
        if (!digits(text, at + 1, 2, s) || s > 60)
            return false;
        at += 3;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            const size_t first = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
            if (at == first)
                return false;
        }
    }
    if (at == text.size())
        return true;
    if (text[at] == 'Z')
        return at + 1 == text.size();
    if (text[at] != '+' && text[at] != '-')
        return false;
    int zh = 0, zm = 0;
    if (!digits(text, at + 1, 2, zh))
        return false;
    at += 3;
    if (at == text.size())
        return true;
    if (text[at] == ':')
        ++at;
    return digits(text, at, 2, zm) && at + 2 == text.size() && zm < 60;
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t dateSerial(int month, int day, int year)
{
    // Months carry into years first (month 13 is January of the next year,
    // month 0 December of the year before), then days carry from the first
    // of that month, so day 0 is the last day of the month before.
    int64_t m0 = static_cast<int64_t>(month) - 1;
    // Rounds down for negative m0: month 0 gives m0 = -1, hence the year before, and the next line
    // makes m0 11, December.
    int64_t y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    m0 -= (y - year) * 12;
    // The day is added after the conversion, so it needs no range check of its own.
    return static_cast<int32_t>(daysFromCivil(y, static_cast<int>(m0) + 1, 1) + day - 1 - kEpoch);
}

int dayOf(int32_t serial)
{
    return civilOf(serial).day;
}

int monthOf(int32_t serial)
{
    return civilOf(serial).month;
}

int yearOf(int32_t serial)
{
    return static_cast<int>(civilOf(serial).year);
}

void dayMonthYearOf(int32_t serial, int& day, int& month, int& year)
{
    const Civil c = civilOf(serial);
    day = c.day;
    month = c.month;
    year = static_cast<int>(c.year);
}

int daysInMonth(int32_t serial)
{
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const Civil c = civilOf(serial);
    if (c.month == 2 && isLeapYear(static_cast<int>(c.year)))
        return 29;
    return kDays[c.month - 1];
}

int32_t today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return dateSerial(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

int32_t timeOfDay()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    localtime_r(&now.tv_sec, &local);
    const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Midnight gives 1 and 23:59:59.99 gives 8640000.
    return seconds * 100 + static_cast<int32_t>(now.tv_nsec / 10000000) + 1;
}

bool parseIsoDate(const std::string& text, int32_t& serial)
{
    serial = 0;
    if (text.empty())
        return true;
    int y = 0, m = 0, d = 0;
    // The length test must come before text[4] and text[7] are read.
    if (!digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, m)
        || text[7] != '-' || !digits(text, 8, 2, d))
        return false;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !isTimePart(text, 11))
            return false;
    }
    if (m < 1 || m > 12 || d < 1)
        return false;
    // dateSerial would carry 30 February into March, so the day is checked against the month's
    // length, taken from its first day.
    const int32_t first = dateSerial(m, 1, y);
    if (d > daysInMonth(first))
        return false;
    serial = first + d - 1;
    return true;
}

std::string isoDate(int32_t serial)
{
    if (serial == 0)
        return {};
    const Civil c = civilOf(serial);
    char text[32];
    std::snprintf(
        text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
    return text;
}

} // namespace tavro::platform
