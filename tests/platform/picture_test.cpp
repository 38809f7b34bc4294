/*
 * Checks how values become text under a picture, a short format string, and how that text is read
 * back. Tables of number cases go through expectRenders(), which formats the value, compares the
 * text, then reads it back and measures the rounding error. A sweep compares number pictures with
 * the decimal type at 0 to 18 decimals. Dates, times, texts and page numbers have tables of their
 * own, followed by the parsing of pictures and the texts that reading must refuse.
 */
#include "platform/picture.h"

#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tavro::platform::deformatNumber;
using tavro::platform::formatNumber;

std::string blanks(size_t n)
{
    return std::string(n, ' ');
}

struct Render {
    const char* picture;
    double value;
    std::string text;
};

// Every case is also read back: a value that fits, rounded to the picture's
// decimals, must come back from its own text.
void expectRenders(const Render& c)
{
    SCOPED_TRACE(std::string("'") + c.picture + "' of " + std::to_string(c.value));
    const std::string text = formatNumber(c.value, c.picture);
    EXPECT_EQ(text, c.text);
    double back = -1;
    ASSERT_TRUE(deformatNumber(text, c.picture, back)) << "'" << text << "'";
    const tavro::platform::Picture p = tavro::platform::Picture::parse(c.picture);
    // With two decimals scale is 100 and the allowed error 0.005. The 1e-9 covers binary noise, as
    // when 999.995 is shown as 1,000.00 and lies right on the limit.
    const double scale = std::pow(10.0, p.decimals);
    // the text's own digits: what a reader of the printed page sees
    std::string digits;
    for (char ch : c.text)
        if (ch != ',' && ch != ' ')
            digits += ch;
    // For a blank text digits is empty, from_chars() changes nothing and shown stays 0: a blank
    // must read back as zero. For "1,234.50" it gets "1234.50".
    double shown = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), shown);
    EXPECT_EQ(back, shown);
    // and the text is the value to within half its last decimal
    EXPECT_LE(std::fabs(back - c.value), 0.5 / scale + 1e-9);
}

TEST(NumberPicture, AmountsWithTwoDecimalsBlankWhenZero)
{
    const Render cases[] = {
        { "n14.2b", 0, blanks(14) },
        { "n14.2b", 1234.5, "      1,234.50" },
        { "n14.2b", 19712.53, "     19,712.53" },
        { "n14.2b", 1234567.891, "  1,234,567.89" },
        { "n14.2b", 999.994, "        999.99" },
        { "n14.2b", 999.995, "      1,000.00" },
        { "n14.2b", 0.125, "          0.13" },
        { "n14.2b", -0.125, "         -0.13" },
        { "n14.2b", 0.005, "          0.01" },
        { "n14.2b", -0.005, "         -0.01" },
        // a value that rounds to zero is zero: blank, never "-0.00"
        { "n14.2b", 0.004, blanks(14) },
        { "n14.2b", -0.004, blanks(14) },
        // a negative value without a sign position still shows its sign
        { "n14.2b", -1234.5, "     -1,234.50" },
        // exactly the width, and one character over it
        { "n14.2b", 99999999.99, " 99,999,999.99" },
        { "n14.2b", 999999999.99, "999,999,999.99" },
        { "n14.2b", 1000000000, "1,000,000,000.00" },
        { "n14.2b", -999999999.99, "-999,999,999.99" },
        { "n13.2b", 19712.53, "    19,712.53" },
        { "n13.2b", 0, blanks(13) },
        { "n13.2B", 0, blanks(13) },
        { "n13.2B", 20000, "    20,000.00" },
        { "n-14.2b", -1234.5, "     -1,234.50" },
        { "n-14.2b", 1234.5, "      1,234.50" },
        { "n-14.2b", 0, blanks(14) },
        { "n11.2", 0, "       0.00" },
        { "n11.2", -5, "      -5.00" },
        { "n11.2", 1234567.5, "1,234,567.50" },
        { "n11.2", 123456.5, " 123,456.50" },
    };
    for (const Render& c : cases)
        expectRenders(c);
}

// 2.5 tells half away from zero from half to even, which would give 2. The width counts the
// separators: 1,234,567 fills n9 exactly, and 12345 under n5 grows to six characters. -0.4 shows 0
// without a sign.
TEST(NumberPicture, FewerDecimalsRoundHalfAwayFromZero)
{
    const Render cases[] = {
        { "n9", 2.5, "        3" },
        { "n9", -2.5, "       -3" },
        { "n9", 2.4999, "        2" },
        { "n9", 3.5, "        4" },
        { "n9", 0, "        0" },
        { "n9", 0.4, "        0" },
        { "n9", -0.4, "        0" },
        { "n9", 1234567, "1,234,567" },
        { "n9", 12345678, "12,345,678" },
        { "n11", 19712.53, "     19,713" },
        { "n11", 1234567.5, "  1,234,568" },
        { "n5", 999, "  999" },
        { "n5", 1000, "1,000" },
        { "n5", 12345, "12,345" },
        { "n5", -12, "  -12" },
        // decimals that binary reals hold just below the half still round up
        { "n5.2", 1.005, " 1.01" },
        { "n6.2", 2.675, "  2.68" },
        { "n6.2", -2.675, " -2.68" },
        { "n6.2", 1.015, "  1.02" },
        { "n5.2", 99.995, "100.00" },
        { "n6.2", 0.1 + 0.2, "  0.30" },
    };
    for (const Render& c : cases)
        expectRenders(c);
}

// A number picture rounds exactly as the decimal type does: the real
// through its 15 significant digits, held to 18 decimals, rounded half away
// from zero. Swept over every count of decimals, across halves at each place,
// reals just off a half, the 18th decimal and the top of the range.
TEST(NumberPicture, RoundsAsTheDecimalTypeAtEveryPlace)
{
    std::vector<double> values = { 0.0, -0.0, 1e-19, 5e-19, 4.99999999999999e-19, 1.5e-18,
        9.99999999999999e-5, 0.004999999999999996, 123456789012345.0, 99999999999999.95,
        9.99999999999999e19, 1.23456789012345e19, 0.1 + 0.2, 2.675, 1.005, 19712.53 };
    for (int place = 0; place <= 18; ++place) {
        // Half a unit of the last place: 0.5 for place 0, 0.005 for place 2. The neighbours on
        // both sides differ from the sum by one step of a double. Next to a large base the
        // smallest halves vanish, as 123456 + 5e-19 is 123456.
        const double half = 5 * std::pow(10.0, -place - 1);
        for (double base : { 0.0, 1.0, 12.0, 999.0, 123456.0 }) {
            values.push_back(base + half);
            values.push_back(std::nextafter(base + half, 0.0));
            values.push_back(std::nextafter(base + half, 1e30));
        }
    }
    for (double v = 0.001; v < 1e19; v *= 7.3)
        values.push_back(v);
    for (int decimals = 0; decimals <= 18; ++decimals) {
        // Width 1 leaves no room to fill, so the text has no blanks and removing its commas makes
        // it comparable with the decimal type's text.
        const std::string picture = "n1." + std::to_string(decimals);
        tavro::platform::Decimal step;
        ASSERT_TRUE(tavro::platform::Decimal::parse("1e-" + std::to_string(decimals), step));
        for (double magnitude : values) {
            for (double value : { magnitude, -magnitude }) {
                SCOPED_TRACE(picture + " of " + std::to_string(value));
                std::string expected
                    = tavro::platform::Decimal::fromReal(value).roundedTo(step).toString();
                // The decimal text may carry fewer places than the picture shows, so zeros are
                // appended: "2.5" at three decimals has one place and gets two zeros, "12" at two
                // gets a point and two zeros. The subtraction is unsigned and needs have to be at
                // most decimals, which the rounding to step provides.
                const size_t point = expected.find('.');
                const size_t have = point == std::string::npos ? 0 : expected.size() - point - 1;
                if (decimals > 0)
                    expected += (point == std::string::npos ? "." : "")
                        + std::string(size_t(decimals) - have, '0');
                std::string shown;
                for (char c : formatNumber(value, picture))
                    if (c != ',')
                        shown += c;
                EXPECT_EQ(shown, expected);
            }
        }
    }
}

TEST(NumberPicture, LeadingZeros)
{
    const Render cases[] = {
        { "n03", 12, "012" },
        { "n03", 7, "007" },
        { "n03", 0, "000" },
        { "n03", 999, "999" },
        { "n03", 1000, "1000" },
        { "n03", 1, "001" },
    };
    for (const Render& c : cases)
        expectRenders(c);
}

TEST(NumberPicture, LargeAmountsRenderInFullAndReadBackUnchanged)
{
    EXPECT_EQ(formatNumber(1e15, "n14.2b"), "1,000,000,000,000,000.00");
    EXPECT_EQ(formatNumber(-123456789012.34, "n11.2"), "-123,456,789,012.34");
    // beyond the decimal range a real is a whole number of 15 digits
    EXPECT_EQ(formatNumber(1.5e21, "n9"), "1,500,000,000,000,000,000,000");
    EXPECT_EQ(formatNumber(-2e20, "n5.2"), "-200,000,000,000,000,000,000.00");

    // a sweep of cents across magnitudes, up to the 15 digits a real
    // carries, comes back exactly
    for (const char* picture : { "n14.2b", "n13.2b", "n11.2", "n-14.2b" }) {
        // The stride is a seventh of the magnitude plus 3, so it is wide at the ends and narrow
        // near zero. From -999999999999999 the first stride is 142857142857145, and for a cents of
        // 0 it would be 4, so the loop always moves on.
        for (int64_t cents = -999999999999999; cents <= 999999999999999;) {
            // cents and 100 are both exact in a double, so the quotient is the double nearest to
            // the decimal value. Reading the text must give that same double, hence the exact
            // comparison.
            const double value = static_cast<double>(cents) / 100.0;
            const std::string text = formatNumber(value, picture);
            double back = -1;
            ASSERT_TRUE(deformatNumber(text, picture, back)) << picture << " '" << text << "'";
            ASSERT_EQ(back, value) << picture << " '" << text << "'";
            const int64_t step = std::max<int64_t>(1, std::llabs(cents) / 7);
            cents += step + 3;
        }
    }
}

TEST(NumberPicture, NotANumberShowsRatherThanVanishes)
{
    EXPECT_EQ(formatNumber(std::nan(""), "n6.2"), "   nan");
    EXPECT_EQ(formatNumber(-INFINITY, "n6.2"), "  -inf");
    double v = 1;
    EXPECT_FALSE(deformatNumber("   nan", "n6.2", v));
}

TEST(DatePicture, DayMonthYearAndBlankForNoDate)
{
    // The value counts days: from 01.01.2021, 30 days lead to 31.01. and 28 more to 28.02., which
    // makes the 58. Zero stands for no date and shows ten blanks, which read back as zero.
    const Render cases[] = {
        { "d6.", 80358, "01.01.2021" },
        { "D6.", 80358, "01.01.2021" },
        { "d6.", 10000, "15.05.1828" },
        { "D6.", 99999, "11.10.2074" },
        { "d6.", 80358 + 58, "28.02.2021" },
        { "d6.", 0, blanks(10) },
        { "D6.", 0, blanks(10) },
    };
    for (const Render& c : cases) {
        SCOPED_TRACE(c.picture + std::string(" ") + c.text);
        const std::string text
            = tavro::platform::formatDate(static_cast<int32_t>(c.value), c.picture);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(formatNumber(c.value, c.picture), c.text);
        double back = -1;
        EXPECT_TRUE(deformatNumber(text, c.picture, back));
        EXPECT_EQ(back, c.value);
    }
    double v = 0;
    EXPECT_FALSE(deformatNumber("30.02.2021", "d6.", v));
    EXPECT_FALSE(deformatNumber("2021-01-01", "d6.", v));
}

TEST(TimePicture, HoursMinutesSeconds)
{
    // Times count hundredths of a second from 1 at midnight, which leaves 0 for no time. So
    // 13.05.07 is 1 + 47107 * 100 = 4710701, and 8640000 is the last hundredth of the day.
    const int32_t oneSecond = 100;
    const struct {
        int32_t time;
        const char* text;
    } cases[] = {
        { 1, "00.00.00" },
        { 1 + 99, "00.00.00" }, // hundredths are not shown
        { 1 + oneSecond, "00.00.01" },
        { 1 + (13 * 3600 + 5 * 60 + 7) * oneSecond, "13.05.07" },
        { 8640000, "23.59.59" },
        { 0, "        " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tavro::platform::formatTime(c.time, "t4."), c.text);
    }
    double back = 0;
    ASSERT_TRUE(deformatNumber("13.05.07", "t4.", back));
    EXPECT_EQ(tavro::platform::formatTime(static_cast<int32_t>(back), "t4."), "13.05.07");
}

// The length counts characters, not bytes: in UTF-8 ñ takes two bytes and € three, so a cut after
// one byte would leave a broken character. A text shorter than the picture is not filled up.
TEST(TextPicture, CutsByCharactersNeverInsideOne)
{
    const struct {
        const char* picture;
        std::string text;
        std::string shown;
    } cases[] = {
        { "s5", "abcdefg", "abcde" },
        { "s5", "ab", "ab" },
        { "s1", "abc", "a" },
        { "s3", "ñandú", "ñan" },
        { "s4", "ñandú", "ñand" },
        { "s5", "ñandú", "ñandú" },
        { "s1", "€uro", "€" },
        { "s40", std::string(41, 'x'), std::string(40, 'x') },
        { "s40", std::string(40, 'x'), std::string(40, 'x') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture + std::string(" ") + c.text);
        EXPECT_EQ(tavro::platform::formatText(c.text, c.picture), c.shown);
    }
}

TEST(PagePicture, TextThenNumberInFourPositions)
{
    // The marks <<<# are four positions filled with blanks on the left; a longer number such as
    // 12345 widens the text. There are no separators, and the width 11 is the 7 characters of the
    // prefix plus 4.
    const char* picture = "pPagina <<<#p";
    const struct {
        double page;
        const char* text;
    } cases[] = {
        { 1, "Pagina    1" },
        { 12, "Pagina   12" },
        { 999, "Pagina  999" },
        { 1234, "Pagina 1234" },
        { 12345, "Pagina 12345" },
        { 0, "Pagina    0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatNumber(c.page, picture), c.text);
        double back = -1;
        EXPECT_TRUE(deformatNumber(c.text, picture, back));
        EXPECT_EQ(back, c.page);
    }
    const tavro::platform::Picture p = tavro::platform::Picture::parse(picture);
    EXPECT_EQ(p.kind, tavro::platform::Picture::Kind::PageNumber);
    EXPECT_EQ(p.prefix, "Pagina ");
    EXPECT_EQ(p.width, 11);
}

TEST(PictureParse, FieldsOfEachPictureAndRefusals)
{
    using Kind = tavro::platform::Picture::Kind;
    const tavro::platform::Picture amount = tavro::platform::Picture::parse("n-14.2b");
    EXPECT_EQ(amount.kind, Kind::Number);
    EXPECT_EQ(amount.width, 14);
    EXPECT_EQ(amount.decimals, 2);
    EXPECT_TRUE(amount.blankZero);
    EXPECT_TRUE(amount.signPosition);
    EXPECT_FALSE(amount.zeroPad);

    const tavro::platform::Picture counter = tavro::platform::Picture::parse("n03");
    EXPECT_EQ(counter.kind, Kind::Number);
    EXPECT_EQ(counter.width, 3);
    EXPECT_TRUE(counter.zeroPad);
    EXPECT_FALSE(counter.blankZero);

    EXPECT_EQ(tavro::platform::Picture::parse("n13.2B").blankZero, true);
    EXPECT_EQ(tavro::platform::Picture::parse("n11.2").blankZero, false);
    EXPECT_EQ(tavro::platform::Picture::parse("D6.").kind, Kind::Date);
    // The 6 picks the form of the date and is not its width, which is the ten characters of a text
    // like 01.01.2021.
    EXPECT_EQ(tavro::platform::Picture::parse("d6.").width, 10);
    EXPECT_EQ(tavro::platform::Picture::parse("t4.").kind, Kind::Time);
    EXPECT_EQ(tavro::platform::Picture::parse("s40").width, 40);

    for (const char* bad : { "", "x9", "n", "n.2", "n0", "n9x", "n9.", "n9.2bb", "d7.", "d6.x",
             "t3.", "s0", "s", "s4x", "pPagina p", "p<<<", "pPag <<<#xp" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(tavro::platform::Picture::parse(bad).kind, Kind::Invalid);
    }
}

TEST(Deformat, ReadsGroupedBlankAndSignedTexts)
{
    const struct {
        const char* text;
        const char* picture;
        double value;
    } cases[] = {
        { "", "n14.2b", 0 },
        { "              ", "n14.2b", 0 },
        { "      1,234.50", "n14.2b", 1234.5 },
        { "1234.5", "n14.2b", 1234.5 },
        { "  -0.13", "n11.2", -0.13 },
        { "-1,234,567.89", "n11.2", -1234567.89 },
        { "  -0.00", "n11.2", 0 },
        { "012", "n03", 12 },
        { "  19,713", "n11", 19713 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        EXPECT_TRUE(deformatNumber(c.text, c.picture, value));
        EXPECT_EQ(value, c.value);
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is checked on its own.
        if (value == 0) {
            EXPECT_FALSE(std::signbit(value)); // never a negative zero
        }
        EXPECT_EQ(tavro::platform::deformat(c.text, c.picture), c.value);
    }
}

TEST(Deformat, RefusesTextsThatAreNotNumbers)
{
    // Separators, once used, must mark groups of exactly three after a first group of one to
    // three: 12,5 and 1234,567 both fail. Forms that strtod() takes, such as 1e5, +5 and 0x10, are
    // refused too.
    const char* bad[] = { "12a", "1.2.3", "--5", "5-", "12,5", "1,2345", "1 234", "abc", ",123",
        "1,234,56", ".", "-", "1e5", "+5", "\t5", "1,234.5,6", "1234,567", "0x10" };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        double value = -1;
        EXPECT_FALSE(deformatNumber(text, "n14.2b", value));
        // Failure sets the output to 0 rather than leaving the -1. Since deformat() also gives 0
        // on failure, a caller who must tell a bad text from a zero needs deformatNumber().
        EXPECT_EQ(value, 0);
        EXPECT_EQ(tavro::platform::deformat(text, "n14.2b"), 0);
    }
}

} // namespace
