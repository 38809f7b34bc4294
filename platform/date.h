// Date serials and times of day on the host's scale.
// A date serial is a whole number of days since 28 December 1800, so that
// 1 January 2021 is 80358; the five-digit range runs from 15 May 1828 (10000)
// to 11 October 2074 (99999). A time of day is hundredths of a second since
// midnight, plus 1. Pure functions: safe from any thread.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>

namespace tavro::platform {

inline constexpr int32_t kFirstFiveDigitSerial = 10000;
inline constexpr int32_t kLastFiveDigitSerial = 99999;

// The serial of day/month/year. Out-of-range days and months carry over the
// way the host's date library does: month 13 is January of the next year,
// day 0 is the last day of the month before.
TAVRO_EXPORT int32_t dateSerial(int month, int day, int year);
TAVRO_EXPORT int dayOf(int32_t serial);
TAVRO_EXPORT int monthOf(int32_t serial);
TAVRO_EXPORT int yearOf(int32_t serial);
// The three at once.
TAVRO_EXPORT void dayMonthYearOf(int32_t serial, int& day, int& month, int& year);
// Days in the month that contains the serial (28 to 31).
TAVRO_EXPORT int daysInMonth(int32_t serial);
TAVRO_EXPORT bool isLeapYear(int year);

// Today's serial and the current time of day, from the machine's local clock.
TAVRO_EXPORT int32_t today();
TAVRO_EXPORT int32_t timeOfDay();

// Parses an ISO date text "YYYY-MM-DD" (a time part after it is ignored);
// an empty text is serial 0. Returns false for anything that is not a date.
TAVRO_EXPORT bool parseIsoDate(const std::string& text, int32_t& serial);
// "YYYY-MM-DD" of a serial; empty for 0.
TAVRO_EXPORT std::string isoDate(int32_t serial);

} // namespace tavro::platform
