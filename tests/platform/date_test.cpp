/*
 * Checks the day serial, its split into day, month and year, the local clock readings and the ISO
 * text form. Fixed anchors pin the scale, and the calendar of std::chrono then serves as the
 * second opinion for month ends, carries and a day-by-day sweep. The ISO tests build on that: they
 * compare parsed text with known or reference serials, then send serials through text and back.
 * Only the clock test depends on when it runs, and it skips itself if the date changes under it.
 */
#include "platform/date.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono;

// The calendar of the standard library, as an independent reckoning of the
// serial: days since 28 December 1800.
int32_t referenceSerial(int month, int day, int year)
{
    // Both dates become counts of whole days, so their difference is the serial itself: 1 January
    // 1801 lies four days after 28 December 1800 and gives 4. Dates before the epoch come out
    // negative.
    const sys_days epoch = std::chrono::year { 1800 } / December / 28;
    const sys_days date = std::chrono::year { year }
        / std::chrono::month(static_cast<unsigned>(month))
        / std::chrono::day(static_cast<unsigned>(day));
    return static_cast<int32_t>((date - epoch).count());
}

// One calendar date and the serial it must have, checked in both directions.
struct Anchor {
    const char* name;
    int month, day, year;
    int32_t serial;
};

TEST(DateSerial, AnchorsOfTheHostScale)
{
    // The places where a serial gains a digit are listed from both sides, 9999 and 10000, 99999
    // and 100000, so a scale shifted by one day cannot pass.
    const Anchor anchors[] = {
        { "the epoch", 12, 28, 1800, 0 },
        { "first day of 1801", 1, 1, 1801, 4 },
        { "first five-digit day", 5, 15, 1828, tavro::platform::kFirstFiveDigitSerial },
        { "last four-digit day", 5, 14, 1828, 9999 },
        { "1 January 2021", 1, 1, 2021, 80358 },
        { "last five-digit day", 10, 11, 2074, tavro::platform::kLastFiveDigitSerial },
        { "first six-digit day", 10, 12, 2074, 100000 },
        { "the day before the epoch", 12, 27, 1800, -1 },
    };
    for (const Anchor& a : anchors) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(tavro::platform::dateSerial(a.month, a.day, a.year), a.serial);
        // The split back must work for -1 too, where a division that cuts toward zero would easily
        // land on the wrong day.
        EXPECT_EQ(tavro::platform::dayOf(a.serial), a.day);
        EXPECT_EQ(tavro::platform::monthOf(a.serial), a.month);
        EXPECT_EQ(tavro::platform::yearOf(a.serial), a.year);
    }
}

TEST(DateSerial, EveryMonthEndOfALeapAndACommonYear)
{
    const int common[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The four years cover each branch of the Gregorian rule: 2020 is divisible by 4, 2021 is not,
    // 1900 is a century without a leap day, and 2000 is divisible by 400.
    for (int year : { 2020, 2021, 2000, 1900 }) {
        const bool leap = year == 2020 || year == 2000;
        EXPECT_EQ(tavro::platform::isLeapYear(year), leap) << year;
        for (int month = 1; month <= 12; ++month) {
            SCOPED_TRACE(std::to_string(month) + "/" + std::to_string(year));
            const int last = common[month - 1] + (month == 2 && leap ? 1 : 0);
            const int32_t end = tavro::platform::dateSerial(month, last, year);
            EXPECT_EQ(end, referenceSerial(month, last, year));
            // The month's length is asked for from its last day and its first, since it must not
            // depend on which day of the month the serial names.
            EXPECT_EQ(tavro::platform::daysInMonth(end), last);
            EXPECT_EQ(
                tavro::platform::daysInMonth(tavro::platform::dateSerial(month, 1, year)), last);
            EXPECT_EQ(tavro::platform::dayOf(end), last);
            EXPECT_EQ(tavro::platform::monthOf(end), month);
            // the next day starts the next month
            EXPECT_EQ(tavro::platform::dayOf(end + 1), 1);
            // The remainder wraps the year's end: 12 % 12 + 1 is 1, while 11 % 12 + 1 is 12.
            EXPECT_EQ(tavro::platform::monthOf(end + 1), month % 12 + 1);
            EXPECT_EQ(tavro::platform::yearOf(end + 1), month == 12 ? year + 1 : year);
        }
    }
}

TEST(DateSerial, RoundTripsAgainstTheStandardCalendar)
{
    // From 1700 to 2400, both sides of the epoch and far past the five-digit range.
    const int32_t first = referenceSerial(1, 1, 1700);
    const int32_t last = referenceSerial(12, 31, 2400);
    // This visits about 256,000 days, one by one. The checks inside are ASSERTs so that a wrong
    // rule stops at the first bad serial instead of reporting each later one.
    for (int32_t serial = first; serial <= last; ++serial) {
        const year_month_day ymd { sys_days { std::chrono::year { 1800 } / December / 28 }
            + days { serial } };
        const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int y = static_cast<int>(ymd.year());
        ASSERT_EQ(tavro::platform::dayOf(serial), d) << serial;
        ASSERT_EQ(tavro::platform::monthOf(serial), m) << serial;
        ASSERT_EQ(tavro::platform::yearOf(serial), y) << serial;
        ASSERT_EQ(tavro::platform::dateSerial(m, d, y), serial) << y << "-" << m << "-" << d;
    }
}

// An input outside the calendar and the real date it must amount to.
struct Carry {
    const char* name;
    int month, day, year; // out of range
    int toMonth, toDay, toYear;
};

TEST(DateSerial, OutOfRangeMonthsAndDaysCarryOver)
{
    // The month carries into the year first, and the day is then counted from the start of the
    // resulting month. Month 14 of 2020 is February 2021, and its day 0 is the day before 1
    // February, so 31 January 2021.
    const Carry cases[] = {
        { "month 13 is January of the next year", 13, 1, 2020, 1, 1, 2021 },
        { "month 25 is two years on", 25, 1, 2019, 1, 1, 2021 },
        { "month 0 is December of the year before", 0, 1, 2021, 12, 1, 2020 },
        { "month -1 is November of the year before", -1, 1, 2021, 11, 1, 2020 },
        { "month -11 is January of the year before", -11, 1, 2021, 1, 1, 2020 },
        { "month -12 is December two years before", -12, 1, 2021, 12, 1, 2019 },
        { "day 0 is the last day of the month before", 1, 0, 2021, 12, 31, 2020 },
        { "day 0 of March in a leap year", 3, 0, 2020, 2, 29, 2020 },
        { "day 0 of March in a common year", 3, 0, 2021, 2, 28, 2021 },
        { "day -1", 1, -1, 2021, 12, 30, 2020 },
        { "30 February of a common year", 2, 30, 2021, 3, 2, 2021 },
        { "30 February of a leap year", 2, 30, 2020, 3, 1, 2020 },
        { "day 367 of a leap year", 1, 367, 2020, 1, 1, 2021 },
        { "day 32 of December", 12, 32, 2021, 1, 1, 2022 },
        { "month 14 with day 0", 14, 0, 2020, 1, 31, 2021 },
    };
    for (const Carry& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference gets the normalized date only, because std::chrono specifies no day count
        // for a month outside 1 to 12.
        EXPECT_EQ(tavro::platform::dateSerial(c.month, c.day, c.year),
            referenceSerial(c.toMonth, c.toDay, c.toYear));
    }
}

TEST(DateSerial, TodayAndTimeOfDayFollowTheLocalClock)
{
    // Read twice around the host's clock, so a midnight in between shows.
    const QDate before = QDate::currentDate();
    const int32_t serial = tavro::platform::today();
    const QTime clock = QTime::currentTime();
    const int32_t time = tavro::platform::timeOfDay();
    const QDate after = QDate::currentDate();
    if (before != after)
        GTEST_SKIP() << "the date changed while reading the clock";
    EXPECT_EQ(serial, QDate(1800, 12, 28).daysTo(before));

    // hundredths since midnight plus 1: 1 at midnight, 8640000 at 23:59:59.99
    EXPECT_GE(time, 1);
    EXPECT_LE(time, 8640000);
    const int expected = clock.msecsSinceStartOfDay() / 10 + 1;
    // The last 6000 hundredths, one minute, are left out, so a reading close to the wrap back to 1
    // is not compared.
    if (expected < 8640000 - 6000) { // not across midnight
        // The two clocks are read one after the other, hence a tolerance of 500 hundredths, or
        // five seconds.
        EXPECT_NEAR(time, expected, 500);
    }
}

TEST(IsoDate, ReadsDatesWithOrWithoutATimePart)
{
    // Empty text is a valid reading and means serial 0. A time part is accepted but adds nothing:
    // 23:59:59.999 still belongs to its own day.
    const struct {
        const char* text;
        int32_t serial;
    } cases[] = {
        { "", 0 },
        { "2021-01-01", 80358 },
        { "1828-05-15", 10000 },
        { "2074-10-11", 99999 },
        { "2020-02-29", referenceSerial(2, 29, 2020) },
        { "2021-12-31", referenceSerial(12, 31, 2021) },
        { "2021-01-01T00:00:00", 80358 },
        { "2021-01-01 00:00:00", 80358 },
        { "2021-01-01T23:59:59.999", 80358 },
        { "2021-01-01T10:30:00Z", 80358 },
        { "2021-01-01 10:30:00+05:00", 80358 },
        { "2021-01-01T10:30", 80358 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 proves that the parser writes the result, also for the empty text,
        // whose 0 could otherwise be a leftover.
        int32_t serial = -1;
        EXPECT_TRUE(tavro::platform::parseIsoDate(c.text, serial));
        EXPECT_EQ(serial, c.serial);
    }
}

TEST(IsoDate, RefusesWhatIsNotADate)
{
    // Besides impossible dates, the list holds near misses of the form: short fields, other
    // separators, blanks around the text, a T with no time after it and times out of range. A
    // single blank is refused although empty text is not.
    const char* bad[] = {
        "2021-02-30",
        "2019-02-29",
        "1900-02-29",
        "2021-04-31",
        "2021-13-01",
        "2021-00-10",
        "2021-01-00",
        "2021-1-01",
        "21-01-01",
        "2021/01/01",
        "01.01.2021",
        " 2021-01-01",
        "2021-01-01 ",
        "2021-01-01x",
        "2021-01-01T",
        "2021-01-01 25:00:00",
        "2021-01-01T10:61:00",
        "abcd-ef-gh",
        "2021-01-01T10:30:00 junk",
        " ",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        int32_t serial = 0;
        EXPECT_FALSE(tavro::platform::parseIsoDate(text, serial));
    }
}

TEST(IsoDate, TextOfASerialReadsBackTheSameSerial)
{
    EXPECT_EQ(tavro::platform::isoDate(0), "");
    EXPECT_EQ(tavro::platform::isoDate(80358), "2021-01-01");
    EXPECT_EQ(tavro::platform::isoDate(10000), "1828-05-15");
    // Serial 0 has no date text, so the sweep starts at 1. Steps of 7 keep it short while it still
    // passes 10000 and 100000, where the serial gains a digit.
    for (int32_t serial = 1; serial <= 120000; serial += 7) {
        int32_t back = 0;
        ASSERT_TRUE(tavro::platform::parseIsoDate(tavro::platform::isoDate(serial), back))
            << serial;
        ASSERT_EQ(back, serial);
    }
}

} // namespace
