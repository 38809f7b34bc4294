/*
 * Formats numbers, dates, times, page numbers and text by a picture such as "@n10.2b", and reads
 * such text back into a number. Picture::parse() turns the picture into fields, and render() picks
 * the renderer by its kind; the overloads that take a picture string only parse it and pass on.
 * deformatNumber() goes the other way, trimming the text and handing it to the reader for that
 * kind. With a picture of kind Invalid, numbers come out plain and text comes out unchanged. The
 * functions share no state between calls.
 */
#include "platform/picture.h"

#include "platform/date.h"
#include "platform/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavro::platform {
namespace {

// Changes ASCII letters only and does not depend on the locale.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at text[at]; false when there is none or it is absurd.
bool readCount(const std::string& text, size_t& at, int& value)
{
    const size_t first = at;
    value = 0;
    while (at < text.size() && isDigit(text[at])) {
        // Tested before the next digit is added, so the largest result is 99999 and the int cannot
        // overflow.
        if (value > 9999)
            return false;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at > first;
}

// The separator of a date or time picture: '.', '/', '-', '_' (a blank),
// '`' (a comma); none written means '/' for dates and ':' for times.
bool readSeparator(const std::string& text, size_t at, char fallback, char& sep)
{
    if (at == text.size()) {
        sep = fallback;
        return true;
    }
    // The separator must be the last character of the picture; anything after it makes the picture
    // unreadable.
    if (at + 1 != text.size())
        return false;
    switch (text[at]) {
    case '.':
    case '/':
    case '-':
        sep = text[at];
        return true;
    case '_':
        sep = ' ';
        return true;
    case '`':
        sep = ',';
        return true;
    default:
        return false;
    }
}

std::string blanks(int n)
{
    return std::string(static_cast<size_t>(n > 0 ? n : 0), ' ');
}

// Pads but never cuts: text wider than the field is returned whole. The width counts characters,
// not bytes.
std::string rightAligned(const std::string& text, int width)
{
    const int len = utf8Length(text);
    return len >= width ? text : blanks(width - len) + text;
}

// The digits of a value too large for the decimal type: such a real is a
// whole number, written out from its 15 significant digits.
std::string largeWholeDigits(double magnitude)
{
    // For 1.5e30 the scientific text is "1.50000000000000e+30": its 15 digits are joined without
    // the point and then filled with zeros to 31 places.
    char text[64];
    const auto res
        = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
    const std::string sci(text, res.ptr); // d.dddddddddddddde+XX
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const int exponent = std::stoi(sci.substr(e + 1));
    // The exponent must be 14 or more, or this would cut digits off; the caller comes here only
    // with very large values.
    digits.resize(static_cast<size_t>(exponent + 1), '0');
    return digits;
}

std::string groupThousands(const std::string& whole)
{
    std::string out;
    const size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes where the digits still to come are a multiple of three: in "1234567" before
        // the 2 (six left) and before the 5 (three left).
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += whole[i];
    }
    return out;
}

std::string decimalText(unsigned __int128 v)
{
    // Fills the buffer from its end, as the last digit comes out first. The 39 digits of the
    // largest 128-bit value fit, and the loop runs once even for zero, giving "0".
    char text[48];
    char* end = text + sizeof text;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return std::string(at, end);
}

std::string renderNumber(double value, const Picture& p)
{
    if (std::isnan(value))
        return rightAligned("nan", p.width);
    if (std::isinf(value))
        return rightAligned(value < 0 ? "-inf" : "inf", p.width);

    // whole and fraction digits of the value rounded to the picture's decimals
    std::string whole;
    std::string fraction;
    bool negative = false;
    if (std::fabs(value) < Decimal::kLargestReal) {
        const unsigned __int128 units = Decimal::roundedUnits(std::fabs(value), p.decimals);
        // The sign is taken after rounding: -0.004 with two decimals has 0 units and prints
        // without a minus.
        negative = value < 0 && units != 0;
        // Splits the units at the decimal point: 1234.5 with two decimals is 123450 units, and a
        // scale of 100 gives whole 1234 and fraction 50.
        unsigned __int128 scale = 1;
        for (int k = 0; k < p.decimals; ++k)
            scale *= 10;
        whole = decimalText(units / scale);
        if (p.decimals > 0) {
            fraction = decimalText(units % scale);
            // Restores zeros lost at the front of the fraction: 105 units at two decimals leave
            // "5", which must become "05".
            fraction.insert(0, static_cast<size_t>(p.decimals) - fraction.size(), '0');
        }
    } else {
        negative = value < 0;
        whole = largeWholeDigits(std::fabs(value));
        fraction.assign(static_cast<size_t>(p.decimals), '0');
    }

    // Judged on the rounded digits, so with two decimals 0.004 counts as zero too and is blanked
    // when the picture asks for it.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    if (zero && p.blankZero)
        return blanks(p.width);

    std::string body;
    if (p.zeroPad) {
        // Leading zeros fill the width that the sign and decimals leave.
        const int rest = (negative ? 1 : 0) + (p.decimals > 0 ? p.decimals + 1 : 0);
        const int wanted = p.width - rest;
        if (static_cast<int>(whole.size()) < wanted)
            whole.insert(0, static_cast<size_t>(wanted - static_cast<int>(whole.size())), '0');
        body = whole;
    } else {
        body = groupThousands(whole);
    }
    if (p.decimals > 0)
        body += '.' + fraction;
    if (negative)
        body.insert(0, 1, '-');
    // A number too long for its field is put out in full, so the result can be wider than the
    // picture.
    return rightAligned(body, p.width);
}

std::string renderPage(double value, const Picture& p)
{
    // The picture's width includes the prefix. With prefix "Page " and three positions it is 8,
    // and page 7 gives "Page ", two blanks and "7".
    const int positions = p.width - utf8Length(p.prefix);
    std::string number;
    // Anything that would round to zero leaves the positions blank when the picture holds no '#'.
    if (!(p.blankZero && std::fabs(value) < 0.5)) {
        Picture whole;
        whole.kind = Picture::Kind::Number;
        whole.width = 0;
        number = renderNumber(value, whole);
        // plain digits: a page number is not grouped
        std::string plain;
        for (char c : number)
            if (c != ',')
                plain += c;
        number = plain;
    }
    return p.prefix + rightAligned(number, positions);
}

std::string twoDigits(int64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
    return text;
}

std::string renderDate(int32_t serial, const Picture& p)
{
    // Serial 0 stands for no date and prints as blanks of the full width.
    if (serial == 0)
        return blanks(p.width);
    char year[24];
    std::snprintf(year, sizeof year, "%04d", yearOf(serial));
    return twoDigits(dayOf(serial)) + p.separator + twoDigits(monthOf(serial)) + p.separator + year;
}

std::string renderTime(int32_t time, const Picture& p)
{
    // A time counts hundredths of a second from midnight, plus one: 1 is midnight and 0 means no
    // time. For 4530001, taking off the one and dividing by 100 gives 45300 seconds, which is
    // 12:35:00.
    if (time <= 0)
        return blanks(p.width);
    const int64_t seconds = (static_cast<int64_t>(time) - 1) / 100;
    return twoDigits(seconds / 3600) + p.separator + twoDigits(seconds / 60 % 60) + p.separator
        + twoDigits(seconds % 60);
}

std::string render(double value, const Picture& p)
{
    switch (p.kind) {
    case Picture::Kind::Number:
        return renderNumber(value, p);
    case Picture::Kind::PageNumber:
        return renderPage(value, p);
    case Picture::Kind::Date:
    case Picture::Kind::Time:
        // Written as a negated test so that NaN, which fails every comparison, also ends here.
        // Below 2e9 the casts to int32_t stay in range.
        if (!(std::fabs(value) < 2e9))
            return blanks(p.width); // no day or time that far out
        if (p.kind == Picture::Kind::Date)
            return renderDate(static_cast<int32_t>(value), p);
        return renderTime(static_cast<int32_t>(value), p);
    case Picture::Kind::String:
        // Cut to the width but not padded when shorter.
        return utf8Left(plainNumber(value), p.width);
    case Picture::Kind::Invalid:
        break;
    }
    return plainNumber(value);
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads "[-]1,234,567.89" (grouping optional, but when present in groups of
// three) or a plain "[-]1234.5"; the text has no surrounding blanks.
bool readNumber(const std::string& text, double& value)
{
    // Collects the number without its commas, which from_chars() would not accept: "-1,234.5"
    // becomes "-1234.5".
    std::string plain;
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        plain += text[i++];
    // Digits since the last comma, or since the start: "1234,567" is refused because four stand
    // before the comma.
    int groupDigits = 0;
    bool grouped = false;
    bool anyDigit = false;
    for (; i < text.size() && text[i] != '.'; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            plain += c;
            ++groupDigits;
            anyDigit = true;
        } else if (c == ',') {
            // 1 to 3 digits before the first comma, exactly 3 between commas
            if (!anyDigit || groupDigits > 3 || (grouped && groupDigits != 3))
                return false;
            grouped = true;
            groupDigits = 0;
        } else {
            return false;
        }
    }
    // The last group has no comma after it to trigger the check, so "1,23" is refused here.
    if (grouped && groupDigits != 3)
        return false;
    if (i < text.size()) {
        plain += text[i++]; // the point
        for (; i < text.size(); ++i) {
            if (!isDigit(text[i]))
                return false;
            plain += text[i];
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return false;
    // "-" and "." alone hold no digit and were refused above.
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The whole text must be used up, and a number outside the range of double is refused rather
    // than replaced by a limit.
    return res.ec == std::errc() && res.ptr == plain.data() + plain.size();
}

// "dd.mm.yyyy" with the picture's separator, a real calendar date.
bool readDate(const std::string& text, const Picture& p, double& value)
{
    if (text.size() != 10 || text[2] != p.separator || text[5] != p.separator)
        return false;
    int parts[3] = { 0, 0, 0 };
    const size_t from[3] = { 0, 3, 6 }, len[3] = { 2, 2, 4 };
    for (int k = 0; k < 3; ++k) {
        for (size_t j = from[k]; j < from[k] + len[k]; ++j) {
            if (!isDigit(text[j]))
                return false;
            parts[k] = parts[k] * 10 + (text[j] - '0');
        }
    }
    // The month is checked before dateSerial() sees it, and the upper limit of the day has to wait
    // until the month's length is known.
    if (parts[1] < 1 || parts[1] > 12 || parts[0] < 1)
        return false;
    const int32_t first = dateSerial(parts[1], 1, parts[2]);
    if (parts[0] > daysInMonth(first))
        return false;
    // Counts on from the first of the month: day 15 is first + 14.
    value = first + parts[0] - 1;
    return true;
}

// "hh.mm.ss" with the picture's separator.
bool readTime(const std::string& text, const Picture& p, double& value)
{
    if (text.size() != 8 || text[2] != p.separator || text[5] != p.separator)
        return false;
    int parts[3] = { 0, 0, 0 };
    for (int k = 0; k < 3; ++k) {
        const char a = text[static_cast<size_t>(k * 3)], b = text[static_cast<size_t>(k * 3 + 1)];
        if (!isDigit(a) || !isDigit(b))
            return false;
        parts[k] = (a - '0') * 10 + (b - '0');
    }
    if (parts[1] > 59 || parts[2] > 59)
        return false;
    // The inverse of renderTime(): 12:35:00 is 45300 seconds, giving 4530001. The added one keeps
    // midnight apart from 0, which means no time.
    value = (parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]) * 100.0 + 1.0;
    return true;
}

} // namespace

// Reads the kind from the first letter in either case; the '@' before it is optional. Fields are
// filled along the way, so each refusal returns a fresh Picture() instead of the half-filled p.
Picture Picture::parse(const std::string& text)
{
    Picture p;
    std::string t = text;
    if (!t.empty() && t[0] == '@')
        t.erase(0, 1);
    if (t.empty())
        return p;
    size_t at = 1;
    int count = 0;
    switch (lower(t[0])) {
    case 'n': {
        if (at < t.size() && t[at] == '-') {
            p.signPosition = true;
            ++at;
        }
        // A leading zero asks for zero filling only when another digit follows: "n05" is width 5
        // filled with zeros, while "n0" is read as width 0 and refused.
        if (at + 1 < t.size() && t[at] == '0' && isDigit(t[at + 1])) {
            p.zeroPad = true;
            ++at;
        }
        if (!readCount(t, at, p.width) || p.width == 0)
            return Picture();
        if (at < t.size() && t[at] == '.') {
            ++at;
            if (!readCount(t, at, p.decimals) || p.decimals > 18)
                return Picture();
        }
        if (at < t.size() && lower(t[at]) == 'b') {
            p.blankZero = true;
            ++at;
        }
        if (at != t.size())
            return Picture();
        p.kind = Kind::Number;
        return p;
    }
    case 'd':
        // Only picture number 6 is known for dates: "d6" and "d06" both take '/', and "d6." takes
        // the point.
        if (!readCount(t, at, count) || count != 6 || !readSeparator(t, at, '/', p.separator))
            return Picture();
        p.kind = Kind::Date;
        p.width = 10;
        return p;
    case 't':
        if (!readCount(t, at, count) || count != 4 || !readSeparator(t, at, ':', p.separator))
            return Picture();
        p.kind = Kind::Time;
        p.width = 8;
        return p;
    case 's':
        if (!readCount(t, at, p.width) || p.width == 0 || at != t.size())
            return Picture();
        p.kind = Kind::String;
        return p;
    case 'p': {
        // p<text><positions>p, the positions a run of '<' (blank when a
        // leading zero) and '#' (always a digit).
        if (t.size() < 3 || lower(t.back()) != 'p')
            return Picture();
        const std::string inner = t.substr(1, t.size() - 2);
        // The prefix ends at the first '<' or '#', so it cannot contain either of them.
        const size_t first = inner.find_first_of("<#");
        if (first == std::string::npos)
            return Picture();
        const std::string positions = inner.substr(first);
        if (positions.find_first_not_of("<#") != std::string::npos)
            return Picture();
        p.kind = Kind::PageNumber;
        p.prefix = inner.substr(0, first);
        // A single '#' anywhere in the run is enough to have page zero printed as a digit.
        p.blankZero = positions.find('#') == std::string::npos;
        p.width = utf8Length(p.prefix) + static_cast<int>(positions.size());
        return p;
    }
    default:
        return p;
    }
}

std::string formatNumber(double value, const std::string& picture)
{
    return render(value, Picture::parse(picture));
}

std::string formatDate(int32_t serial, const std::string& picture)
{
    return render(serial, Picture::parse(picture));
}

std::string formatTime(int32_t time, const std::string& picture)
{
    return render(time, Picture::parse(picture));
}

std::string formatNumber(double value, const Picture& picture)
{
    return render(value, picture);
}

std::string formatText(const std::string& text, const std::string& picture)
{
    return formatText(text, Picture::parse(picture));
}

std::string formatText(const std::string& text, const Picture& p)
{
    if (p.kind == Picture::Kind::String)
        return utf8Left(text, p.width);
    double value = 0;
    // The text must hold a plain number even for a date or time picture, where it is the serial or
    // time value. "1234.5" under "n10.2" becomes "1,234.50" with two blanks before it; text that
    // is no number comes back unchanged.
    if (p.kind != Picture::Kind::Invalid && readNumber(trimmed(text), value))
        return render(value, p);
    return text;
}

bool deformatNumber(const std::string& text, const std::string& picture, double& value)
{
    return deformatNumber(text, Picture::parse(picture), value);
}

// Sets value to 0 first, so it is defined on failure too. Blank text is no error: it reads as 0
// and returns true.
bool deformatNumber(const std::string& text, const Picture& p, double& value)
{
    value = 0;
    std::string body = text;
    // The prefix is taken off if it is there, after any leading blanks; a bare page number without
    // it is read as well.
    if (p.kind == Picture::Kind::PageNumber && !p.prefix.empty()) {
        const size_t first = body.find_first_not_of(' ');
        if (first != std::string::npos && body.compare(first, p.prefix.size(), p.prefix) == 0)
            body.erase(0, first + p.prefix.size());
    }
    body = trimmed(body);
    if (body.empty())
        return true;
    double read = 0;
    bool ok = false;
    switch (p.kind) {
    case Picture::Kind::Date:
        ok = readDate(body, p, read);
        break;
    case Picture::Kind::Time:
        ok = readTime(body, p, read);
        break;
    default:
        ok = readNumber(body, read);
        break;
    }
    if (ok)
        value = read == 0 ? 0.0 : read; // never a negative zero
    return ok;
}

double deformat(const std::string& text, const std::string& picture)
{
    return deformat(text, Picture::parse(picture));
}

// Drops the verdict, so 0 can mean zero, blank or unreadable text; callers that must tell them
// apart need deformatNumber().
double deformat(const std::string& text, const Picture& picture)
{
    double value = 0;
    deformatNumber(text, picture, value);
    return value;
}

// Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 prints as "0.3".
// Very large or small values come out with an exponent.
std::string plainNumber(double value)
{
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, res.ptr);
}

} // namespace tavro::platform
