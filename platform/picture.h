// Display pictures: how a value becomes text and a formatted text a value.
//
//   n[-][0]W[.D][b|B]  numbers: W characters, D decimals, ',' groups thousands,
//                      '0' after 'n' pads with leading zeros (n03), 'b'/'B'
//                      blank when zero, '-' keeps a sign position. A negative
//                      value gets a leading '-' in any case; a value wider than
//                      W renders in full (the text grows to the left), so that
//                      it reads back unchanged. Fewer decimals than the value
//                      round half away from zero.
//   d6. D6.            a date serial as dd.mm.yyyy; serial 0 renders blank.
//   t4.                a time of day as hh.mm.ss; time 0 renders blank.
//   sN                 text cut to N characters (UTF-8 aware), not filled.
//   p<text><<<#p       page number: the text, then the number in as many
//                      positions as '<' and '#' signs, leading zeros blank.
//
// Pure functions: safe from any thread.
#pragma once

#include "platform/export.h"

#include "platform/text.h" // the fixed-width texts the pictures cut and fill

#include <cstdint>
#include <string>

namespace tavro::platform {

// A parsed picture. Parsing an unknown picture gives kind Invalid.
struct TAVRO_EXPORT Picture {
    enum class Kind { Invalid, Number, Date, Time, String, PageNumber };
    Kind kind = Kind::Invalid;
    int width = 0; // characters of the rendered text (numbers, strings, pages)
    int decimals = 0; // numbers
    bool blankZero = false;
    bool signPosition = false;
    bool zeroPad = false;
    std::string prefix; // page number: text before the number
    char separator = 0; // dates and times: the character between the parts

    static Picture parse(const std::string& text);
};

// Renders a number through an "n" picture (or a page number through a "p"
// picture, or a serial through "d"/"t" pictures).
TAVRO_EXPORT std::string formatNumber(double value, const std::string& picture);
// Renders a date serial through a "d6."/"D6." picture; 0 gives blanks.
TAVRO_EXPORT std::string formatDate(int32_t serial, const std::string& picture);
// Renders a time of day through "t4.".
TAVRO_EXPORT std::string formatTime(int32_t time, const std::string& picture);
// Renders a text through an "s" picture.
TAVRO_EXPORT std::string formatText(const std::string& text, const std::string& picture);

// The same through a picture parsed once, for callers that render one
// picture many times.
TAVRO_EXPORT std::string formatNumber(double value, const Picture& picture);
TAVRO_EXPORT std::string formatText(const std::string& text, const Picture& picture);

// Reads a number back from a text rendered with an "n" picture: grouping and
// blanks removed; an all-blank text is 0. Returns false (and value 0) when
// the text holds anything else.
TAVRO_EXPORT bool deformatNumber(
    const std::string& text, const std::string& picture, double& value);
TAVRO_EXPORT bool deformatNumber(const std::string& text, const Picture& picture, double& value);
// Convenience form that yields 0 for an unreadable text.
TAVRO_EXPORT double deformat(const std::string& text, const std::string& picture);
TAVRO_EXPORT double deformat(const std::string& text, const Picture& picture);

// The shortest plain text of a real, at most 15 significant digits ("%.15g"):
// a value shown without a usable picture.
TAVRO_EXPORT std::string plainNumber(double value);

} // namespace tavro::platform
