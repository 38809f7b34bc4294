// Decimal arithmetic: fixed-point numbers with up to 18 fractional digits and
// a 128-bit mantissa. A real enters through its 15 significant digits, so
// 0.1 + 0.2 is exactly 0.3; rounding to a step is half away from zero.
// Value type: safe from any thread.
//
// Range: magnitudes below kLargestReal (1e20) hold exactly with 18 decimals.
// Products and quotients are formed in a 256-bit intermediate, so operands of
// any size in the range (1e15 * 0.02, 1e15 / 3) never overflow on the way; a
// result beyond the range is held at the largest magnitude, and a text or
// real beyond it enters the same way (parse then fails instead).
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>

namespace tavro::platform {

class TAVRO_EXPORT Decimal {
public:
    // Every real of smaller magnitude converts without loss of its digits.
    static constexpr double kLargestReal = 1e20;

    Decimal() = default;
    static Decimal fromReal(double value); // through 15 significant digits
    // "-1234.5", "1.5e-05"; digits past the 18th decimal round half away
    // from zero. False for any other text and for a text beyond the range.
    static bool parse(const std::string& text, Decimal& out);

    double toReal() const;
    std::string toString() const; // shortest exact text, "-12.5"

    // Rounded to a multiple of step (1 = whole units, 0.01 = cents), half away from zero.
    Decimal roundedTo(const Decimal& step) const;
    // Whole part, the fraction dropped toward zero.
    int64_t truncated() const;

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    // Product rounded half away from zero at the 18th decimal.
    Decimal operator*(const Decimal& o) const;
    // Quotient carried to 18 decimals, cut toward zero; division by zero gives 0.
    Decimal operator/(const Decimal& o) const;
    bool operator==(const Decimal& o) const;
    bool operator<(const Decimal& o) const;
    bool isZero() const { return m_units == 0; }

    // |value| (below kLargestReal) rounded half away from zero to `decimals`
    // places (0 to 18), in units of 10^-decimals, exactly as
    // fromReal(value).roundedTo(10^-decimals) rounds it (through the 15
    // significant digits, held to 18 decimals), but on integers, without
    // the text round trip.
    static unsigned __int128 roundedUnits(double magnitude, int decimals);

private:
    // value == m_units / 10^18
    __int128 m_units = 0;
};

// VlrInt-style rounding of a real: converted to decimal, rounded to the step,
// back to a real.
TAVRO_EXPORT double roundReal(double value, double step);

} // namespace tavro::platform
