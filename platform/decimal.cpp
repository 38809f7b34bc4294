#include "platform/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavro::platform {
namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr uint64_t kScale = 1000000000000000000ull; // 10^18
constexpr i128 kMaxUnits = std::numeric_limits<i128>::max();
constexpr i128 kMinUnits = -kMaxUnits; // symmetric, so every value can be negated

// An unsigned 256-bit intermediate: value == hi * 2^128 + lo.
struct U256 {
    u128 hi = 0;
    u128 lo = 0;
};

U256 multiply(u128 a, u128 b)
{
    const u128 mask = ~uint64_t { 0 };
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Middle column: the high half of p00 plus the low halves of the cross products.
    const u128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U256 r;
    r.lo = (mid << 64) | (p00 & mask);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return r;
}

// Quotient and remainder of a 256-bit dividend by a non-zero 128-bit divisor,
// by shift and subtract. Returns false when the quotient does not fit 128 bits.
bool divide(U256 n, u128 d, u128& quotient, u128& remainder)
{
    if (n.hi >= d)
        return false;
    u128 r = n.hi; // r < d throughout
    u128 q = n.lo;
    for (int i = 0; i < 128; ++i) {
        const bool carry = (r >> 127) != 0;
        r = (r << 1) | (q >> 127);
        q <<= 1;
        // With the carry the true remainder is at least 2^128 > d; the
        // wrapping subtraction still leaves the right value below d.
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    quotient = q;
    remainder = r;
    return true;
}

u128 magnitude(i128 v)
{
    return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v);
}

// Signed units from a magnitude, held at the bounds of the range.
i128 signedUnits(u128 mag, bool negative)
{
    if (mag > static_cast<u128>(kMaxUnits))
        return negative ? kMinUnits : kMaxUnits;
    const i128 v = static_cast<i128>(mag);
    return negative ? -v : v;
}

i128 saturate(i128 a, i128 b, bool subtract)
{
    i128 r = 0;
    const bool overflow
        = subtract ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r);
    if (overflow || r > kMaxUnits || r < kMinUnits)
        return (subtract ? a > b : a > -b) ? kMaxUnits : kMinUnits;
    return r;
}

} // namespace

bool Decimal::parse(const std::string& text, Decimal& out)
{
    // [+-]digits[.digits][e[+-]digits], at least one digit in the mantissa.
    out = Decimal();
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string digits; // mantissa digits without the point
    int pointAt = -1; // digits before the point
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<int>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty())
        return false;
    if (pointAt < 0)
        pointAt = static_cast<int>(digits.size());
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negExp = text[i++] == '-';
        if (i == text.size())
            return false;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            if (exponent < 10000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negExp)
            exponent = -exponent;
    }
    if (i != text.size())
        return false;

    // Units = mantissa * 10^(18 - digits after the point + exponent); digits
    // beyond the 18th decimal round half away from zero.
    const long shift = 18L - (static_cast<long>(digits.size()) - pointAt) + exponent;
    const u128 limit = static_cast<u128>(kMaxUnits);
    u128 units = 0;
    size_t kept = digits.size();
    if (shift < 0) {
        const long drop = -shift;
        kept = drop >= static_cast<long>(digits.size()) ? 0 : digits.size() - drop;
    }
    for (size_t k = 0; k < kept; ++k) {
        if (units > (limit - 9) / 10)
            return false;
        units = units * 10 + static_cast<unsigned>(digits[k] - '0');
    }
    if (shift < 0) {
        const long drop = -shift;
        // The first dropped digit decides; it exists only if fewer than all
        // dropped digits lie beyond the mantissa.
        const long firstDropped = static_cast<long>(digits.size()) - drop;
        if (firstDropped >= 0 && digits[static_cast<size_t>(firstDropped)] >= '5')
            ++units;
    } else {
        for (long k = 0; k < shift && units != 0; ++k) {
            if (units > limit / 10)
                return false;
            units *= 10;
        }
    }
    out.m_units = signedUnits(units, negative);
    return true;
}

Decimal Decimal::fromReal(double value)
{
    if (std::isnan(value))
        return Decimal();
    Decimal d;
    if (std::isinf(value)) {
        d.m_units = value > 0 ? kMaxUnits : kMinUnits;
        return d;
    }
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    if (!parse(std::string(text, res.ptr), d))
        d.m_units = value > 0 ? kMaxUnits : kMinUnits; // beyond the range
    return d;
}

std::string Decimal::toString() const
{
    u128 mag = magnitude(m_units);
    const u128 whole = mag / kScale;
    uint64_t frac = static_cast<uint64_t>(mag % kScale);
    std::string wholeText;
    u128 w = whole;
    do {
        wholeText.insert(wholeText.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
        w /= 10;
    } while (w != 0);
    std::string text = m_units < 0 ? "-" + wholeText : wholeText;
    if (frac != 0) {
        char digits[19];
        for (int k = 17; k >= 0; --k) {
            digits[k] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        int len = 18;
        while (digits[len - 1] == '0')
            --len;
        text += '.';
        text.append(digits, static_cast<size_t>(len));
    }
    return text;
}

double Decimal::toReal() const
{
    // Through the exact text, so the real is the one nearest the decimal.
    const std::string text = toString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Decimal Decimal::roundedTo(const Decimal& step) const
{
    const u128 s = magnitude(step.m_units);
    if (s == 0)
        return *this;
    const u128 mag = magnitude(m_units);
    u128 q = mag / s;
    const u128 rem = mag % s;
    if (rem >= s - rem) // rem >= s / 2 without overflow: half away from zero
        ++q;
    // q * s is at most one step above the magnitude; hold it at the range.
    const U256 p = multiply(q, s);
    Decimal r;
    r.m_units = p.hi != 0 ? (m_units < 0 ? kMinUnits : kMaxUnits) : signedUnits(p.lo, m_units < 0);
    return r;
}

int64_t Decimal::truncated() const
{
    const i128 whole = m_units / static_cast<i128>(kScale);
    if (whole > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (whole < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

Decimal Decimal::operator+(const Decimal& o) const
{
    Decimal r;
    r.m_units = saturate(m_units, o.m_units, false);
    return r;
}

Decimal Decimal::operator-(const Decimal& o) const
{
    Decimal r;
    r.m_units = saturate(m_units, o.m_units, true);
    return r;
}

Decimal Decimal::operator*(const Decimal& o) const
{
    const bool negative = (m_units < 0) != (o.m_units < 0);
    u128 q = 0, rem = 0;
    Decimal r;
    if (!divide(multiply(magnitude(m_units), magnitude(o.m_units)), kScale, q, rem)) {
        r.m_units = negative ? kMinUnits : kMaxUnits;
        return r;
    }
    if (rem >= kScale - rem) // the 19th decimal rounds half away from zero
        ++q;
    r.m_units = signedUnits(q, negative);
    return r;
}

Decimal Decimal::operator/(const Decimal& o) const
{
    Decimal r;
    if (o.m_units == 0)
        return r;
    const bool negative = (m_units < 0) != (o.m_units < 0);
    u128 q = 0, rem = 0;
    if (!divide(multiply(magnitude(m_units), kScale), magnitude(o.m_units), q, rem)) {
        r.m_units = negative ? kMinUnits : kMaxUnits;
        return r;
    }
    r.m_units = signedUnits(q, negative);
    return r;
}

bool Decimal::operator==(const Decimal& o) const
{
    return m_units == o.m_units;
}

bool Decimal::operator<(const Decimal& o) const
{
    return m_units < o.m_units;
}

unsigned __int128 Decimal::roundedUnits(double magnitude, int decimals)
{
    char text[32];
    const auto res
        = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
    // text: d.dddddddddddddde[+-]XX
    uint64_t digits = static_cast<uint64_t>(text[0] - '0');
    const char* at = text + 2;
    for (; *at != 'e'; ++at)
        digits = digits * 10 + static_cast<uint64_t>(*at - '0');
    int exponent = 0;
    std::from_chars(at[1] == '+' ? at + 2 : at + 1, res.ptr, exponent);
    int shift = exponent - 14; // power of ten of the last digit
    static constexpr uint64_t kPowers[]
        = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
              100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
              10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
              100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull };
    // Past the 18th decimal: the first dropped digit rounds the 18th.
    auto dropDigits = [&](int drop) {
        if (drop > 19) {
            digits = 0;
        } else {
            const uint64_t first = drop > 0 ? digits / kPowers[drop - 1] % 10 : 0;
            digits = digits / kPowers[drop] + (first >= 5 ? 1 : 0);
        }
    };
    if (shift < -18) {
        dropDigits(-18 - shift);
        shift = -18;
    }
    if (shift >= -decimals) {
        unsigned __int128 units = digits;
        for (int k = 0; k < shift + decimals; ++k)
            units *= 10;
        return units;
    }
    // rem >= step - rem: half away from zero
    const int drop = -decimals - shift;
    if (drop > 19)
        return 0;
    const uint64_t step = kPowers[drop];
    const uint64_t rem = digits % step;
    return digits / step + (rem >= step - rem ? 1 : 0);
}

double roundReal(double value, double step)
{
    if (!std::isfinite(value))
        return value;
    if (std::fabs(value) >= Decimal::kLargestReal)
        return value; // beyond the decimal range a real has no fraction left to round
    // A step of 1, 0.1, ... 1e-18 rounds on integers: the rounded units,
    // whole below 2^53, over the step's power of ten is one correctly
    // rounded division, the real nearest the decimal, as its text would give.
    static constexpr double kSteps[] = { 1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9,
        1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18 };
    static constexpr double kScales[] = { 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18 };
    for (int d = 0; d <= 18; ++d) {
        if (step != kSteps[d])
            continue;
        const unsigned __int128 units = Decimal::roundedUnits(std::fabs(value), d);
        if (units >= (static_cast<unsigned __int128>(1) << 53))
            break;
        const double rounded = static_cast<double>(static_cast<uint64_t>(units)) / kScales[d];
        return value < 0 && units != 0 ? -rounded : rounded;
    }
    return Decimal::fromReal(value).roundedTo(Decimal::fromReal(step)).toReal();
}

} // namespace tavro::platform
