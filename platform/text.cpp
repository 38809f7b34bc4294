#include "platform/text.h"

namespace tavro::platform {

namespace {

// Length of the UTF-8 character at text[i]: 1 for ASCII and for any byte
// that does not start a well-formed sequence, so a stray byte of another
// code page counts as one character and is never split.
size_t charLength(const std::string& text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    if (i + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    }
    return n;
}

} // namespace

int utf8Length(const std::string& text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); i += charLength(text, i))
        ++count;
    return count;
}

std::string utf8Left(const std::string& text, int n)
{
    size_t i = 0;
    for (int count = 0; i < text.size() && count < n; ++count)
        i += charLength(text, i);
    return text.substr(0, i);
}

std::string fixedText(const std::string& text, int n)
{
    std::string cut = utf8Left(text, n);
    const int missing = n - utf8Length(cut);
    if (missing > 0)
        cut.append(static_cast<size_t>(missing), ' ');
    return cut;
}

std::string clip(const std::string& text)
{
    return std::string(clipped(text));
}

} // namespace tavro::platform

namespace tavro::platform {

std::string printable(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else if (b == 0xC2 && i + 1 < text.size()
            && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: CSI (U+009B) alone starts a terminal sequence.
            const auto c = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace tavro::platform
