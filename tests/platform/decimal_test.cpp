/*
 * Pins down the arithmetic of a decimal type with eighteen decimals and of the rounding of reals
 * built beside it. Values enter through text or through a real cut to fifteen significant digits,
 * and most results are compared as text, which shows each decimal exactly. The rounding rules
 * differ by operation: products, parsed text and steps round half away from zero, while quotients
 * are cut toward zero. The last test ties the two roundings together by demanding that the one on
 * reals gives the same real as the one on decimals.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavro::platform::Decimal;

// Reads a literal for the tests. A refused text is recorded as a failure with the text shown, but
// the test goes on with whatever d then holds.
Decimal dec(const std::string& text)
{
    Decimal d;
    EXPECT_TRUE(Decimal::parse(text, d)) << text;
    return d;
}

TEST(Decimal, RealsEnterThroughFifteenDigits)
{
    // In binary, 0.1 + 0.2 gives 0.30000000000000004. Fifteen digits make each operand exactly 0.1
    // and 0.2 before the sum, so the result equals 0.3.
    const Decimal sum = Decimal::fromReal(0.1) + Decimal::fromReal(0.2);
    EXPECT_EQ(sum, Decimal::fromReal(0.3));
    EXPECT_EQ(sum.toString(), "0.3");
    EXPECT_EQ(sum.toReal(), 0.3);
    EXPECT_EQ(Decimal::fromReal(1.0 / 3).toString(), "0.333333333333333");
    EXPECT_EQ(Decimal::fromReal(19712.53).toString(), "19712.53");
    EXPECT_EQ(Decimal::fromReal(-0.0).toString(), "0");
    EXPECT_EQ(Decimal::fromReal(1.5e-5).toString(), "0.000015");
    EXPECT_EQ(Decimal::fromReal(123456789012345.0).toString(), "123456789012345");
    // A tenth of the smallest unit rounds down to nothing.
    EXPECT_EQ(Decimal::fromReal(1e-19).toString(), "0");
}

TEST(Decimal, TextRoundTripsAndRefusals)
{
    for (const char* text : { "0", "-1234.5", "0.000000000000000001", "-0.000000000000000001",
             "123456789012345.123456789012345678", "99999999999999999999" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(dec(text).toString(), text);
    }
    EXPECT_EQ(dec("1.5e-05").toString(), "0.000015");
    EXPECT_EQ(dec("+2.50").toString(), "2.5");
    EXPECT_EQ(dec("1E3").toString(), "1000");
    // a 19th decimal rounds half away from zero
    EXPECT_EQ(dec("0.0000000000000000015").toString(), "0.000000000000000002");
    EXPECT_EQ(dec("-0.0000000000000000015").toString(), "-0.000000000000000002");
    EXPECT_EQ(dec("0.0000000000000000014").toString(), "0.000000000000000001");

    // The last two texts are well formed but too large. The limit lies between 1e20, which other
    // tests read, and 2e20, refused here with a minus sign.
    for (const char* bad : { "", "-", ".", "1.2.3", "abc", "1e", "12a", " 1", "1 ", "1e+", "--1",
             "1e21", "-200000000000000000000" }) {
        SCOPED_TRACE(bad);
        Decimal d = dec("7");
        EXPECT_FALSE(Decimal::parse(bad, d));
    }
}

TEST(Decimal, RoundingToAStepIsHalfAwayFromZero)
{
    // The value is rounded as a count of steps: 1234.575 / 0.05 is 24691.5, which goes to 24692
    // and back to 1234.6. The real nearest to 1.005 lies slightly below it, so 1.01 comes out only
    // if the fifteen-digit value is what gets rounded. Step 0 leaves the value alone, and a
    // negative step works like its positive twin.
    const struct {
        double value, step, rounded;
    } cases[] = {
        { 19712.53, 1, 19713 },
        { 19712.5, 1, 19713 },
        { 19712.49, 1, 19712 },
        { 2.5, 1, 3 },
        { -2.5, 1, -3 },
        { 0.5, 1, 1 },
        { -0.5, 1, -1 },
        { 2.4999, 1, 2 },
        { -2.4999, 1, -2 },
        { 0.125, 0.01, 0.13 },
        { -0.125, 0.01, -0.13 },
        { 1.005, 0.01, 1.01 },
        { 2.675, 0.01, 2.68 },
        { -2.675, 0.01, -2.68 },
        { 0.124999, 0.01, 0.12 },
        { 1234.5678, 0.05, 1234.55 },
        { 1234.575, 0.05, 1234.6 },
        { 7, 5, 5 },
        { 7.5, 5, 10 },
        { -7.5, 5, -10 },
        { 0, 1, 0 },
        { 123.456, 0, 123.456 },
        { -19712.53, -1, -19713 },
        { 999999999999.5, 1, 1000000000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.step));
        // The same table checks the shortcut on reals and the decimal type's own method, so the
        // two cannot drift apart here.
        EXPECT_EQ(tavro::platform::roundReal(c.value, c.step), c.rounded);
        EXPECT_EQ(Decimal::fromReal(c.value).roundedTo(Decimal::fromReal(c.step)),
            Decimal::fromReal(c.rounded));
    }
    // beyond the decimal range a real is whole already
    EXPECT_EQ(tavro::platform::roundReal(3e21, 1), 3e21);
}

TEST(Decimal, ProductsOfLargeOperandsStayExact)
{
    // Counted in units of the eighteenth decimal, the operands are 10^27 and 2 * 10^16. Their
    // product, 2 * 10^43, no longer fits 128 bits, though the final result is small.
    EXPECT_EQ((Decimal::fromReal(1e9) * Decimal::fromReal(0.02)).toString(), "20000000");
    EXPECT_EQ((Decimal::fromReal(1e15) * Decimal::fromReal(0.02)).toString(), "20000000000000");
    EXPECT_EQ((dec("-3") * dec("0.5")).toString(), "-1.5");
    EXPECT_EQ((dec("-3") * dec("-0.5")).toString(), "1.5");
    // 15 whole digits and 18 decimals on both sides: 10^66 on the way
    EXPECT_EQ((dec("123456789012345.123456789012345678") * dec("0.5")).toString(),
        "61728394506172.561728394506172839");
    EXPECT_EQ((dec("999999999999999.999999999999999999") * dec("0.000000000000000001")).toString(),
        "0.001");
    EXPECT_EQ((dec("100000") * dec("1000000000000000")).toString(), "100000000000000000000");
    // the 19th decimal of a product rounds half away from zero
    EXPECT_EQ((dec("0.000000000000000005") * dec("0.5")).toString(), "0.000000000000000003");
    EXPECT_EQ((dec("-0.000000000000000005") * dec("0.5")).toString(), "-0.000000000000000003");
    // a period's interest: balance times yearly rate times days over the year's days
    const Decimal interest = Decimal::fromReal(15000000) * Decimal::fromReal(0.18)
        * Decimal::fromReal(15) / Decimal::fromReal(360);
    // 15000000 * 0.18 * 15 is 40500000, and a 360th of that is 112500. Dividing last matters,
    // because a quotient loses what lies past its eighteenth decimal.
    EXPECT_EQ(interest.toString(), "112500");
}

TEST(Decimal, QuotientsCutTowardZeroAtTheEighteenthDecimal)
{
    EXPECT_EQ((dec("1") / dec("3")).toString(), "0.333333333333333333");
    // Rounding would end this in 7; the cut leaves 6, and for -2 it also moves toward zero.
    EXPECT_EQ((dec("2") / dec("3")).toString(), "0.666666666666666666");
    EXPECT_EQ((dec("-2") / dec("3")).toString(), "-0.666666666666666666");
    EXPECT_EQ((dec("0.06") / dec("12")).toString(), "0.005");
    EXPECT_EQ((dec("1000000000000000") / dec("4")).toString(), "250000000000000");
    EXPECT_EQ((dec("123456789012345.123456789012345678") / dec("2")).toString(),
        "61728394506172.561728394506172839");
    EXPECT_EQ((dec("1") / dec("0.000000000000000001")).toString(), "1000000000000000000");
    // Division by zero yields zero and raises no error, so a caller who needs to tell the cases
    // apart must test the divisor.
    EXPECT_EQ((dec("5") / dec("0")).toString(), "0");
    EXPECT_TRUE((dec("5") / dec("0")).isZero());
}

TEST(Decimal, SumsComparisonsAndWholePart)
{
    EXPECT_EQ((dec("0.1") - dec("0.3")).toString(), "-0.2");
    // The sum has 38 significant digits, far more than a double carries, so a detour through reals
    // would show.
    EXPECT_EQ((dec("99999999999999999999.999999999999999999") + dec("-1")).toString(),
        "99999999999999999998.999999999999999999");
    EXPECT_TRUE(dec("-0.000000000000000001") < dec("0"));
    EXPECT_FALSE(dec("2.5") < dec("2.5"));
    EXPECT_TRUE(dec("2.5") == dec("2.50"));
    EXPECT_EQ(dec("2.9").truncated(), 2);
    // The fraction is dropped toward zero; a floor would give -3.
    EXPECT_EQ(dec("-2.9").truncated(), -2);
    EXPECT_EQ(dec("19712.53").truncated(), 19712);
    EXPECT_EQ(Decimal::fromReal(19712.53).toReal(), 19712.53);
}

TEST(Decimal, ResultsBeyondTheRangeHoldAtTheLargestMagnitude)
{
    const Decimal big = dec("100000000000000000000"); // 1e20
    // The true product is 1e40, far outside the range, and must stop at the largest value instead
    // of wrapping to a small or negative one.
    const Decimal product = big * big;
    EXPECT_FALSE(product < big);
    // A default Decimal is zero, so subtracting from it negates. The negated limit must still lie
    // below -1e20.
    EXPECT_TRUE(Decimal() - product < Decimal() - big);
    // 1e23 is out of range as well and must end at the very same limit.
    EXPECT_EQ(product, big * dec("1000"));
    EXPECT_EQ(product + big, product);
    EXPECT_FALSE((Decimal() - product).toString().empty());
}

} // namespace

// Rounding a real to a step of a power of ten is done on integers; it must
// give the real that the decimal type's rounding gives, read back from its
// text, for every step, across halves at each place, reals just off them,
// negative values and values near the top of the exact range.
TEST(Decimal, RoundRealToAPowerOfTenIsTheDecimalRounding)
{
    // 4503599627370495.5 is 2^52 - 0.5, the largest real that still has a fraction, and
    // 9007199254740991 is 2^53 - 1, the end of the run of exact whole numbers.
    std::vector<double> values = { 0.0, -0.0, 0.4999999999999999, 0.5, 2.5, 19712.53, 1.005, 2.675,
        4503599627370495.5, 9007199254740991.0, 1e15 + 0.5, 123456789.125, 1e-19 };
    for (int place = 0; place <= 18; ++place) {
        // For place 2 this is 0.005, the midpoint between two hundredths. Added to a large base,
        // the finest halves vanish in the real's precision and leave the base itself.
        const double half = 5 * std::pow(10.0, -place - 1);
        for (double base : { 0.0, 1.0, 99.0, 203285.0, 1e9 }) {
            values.push_back(base + half);
            // The nearest reals on both sides of the half must round as the decimal type rounds
            // them, even though fifteen digits may turn them into the half.
            values.push_back(std::nextafter(base + half, 0.0));
            values.push_back(std::nextafter(base + half, 1e30));
        }
    }
    // A factor of 3.7 spreads the values over all sizes with varied digits, instead of repeating
    // round ones.
    for (double v = 1e-6; v < 1e19; v *= 3.7)
        values.push_back(v);
    for (int d = 0; d <= 18; ++d) {
        // Reading the step from text gives the real closest to the power of ten, without error
        // from computing it.
        const double step = std::stod("1e-" + std::to_string(d));
        for (double magnitude : values) {
            for (double value : { magnitude, -magnitude }) {
                SCOPED_TRACE(std::to_string(value) + " to 1e-" + std::to_string(d));
                const double expected
                    = Decimal::fromReal(value).roundedTo(Decimal::fromReal(step)).toReal();
                const double rounded = tavro::platform::roundReal(value, step);
                EXPECT_EQ(rounded, expected);
                // 0.0 and -0.0 compare equal, so the line above would miss a result that differs
                // only in the sign of zero.
                EXPECT_EQ(std::signbit(rounded), std::signbit(expected));
            }
        }
    }
}
