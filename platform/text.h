// Texts of fixed width as the host and the module keep them: blank-filled to
// their width, read without their trailing blanks, cut by UTF-8 characters
// (a byte that starts no well-formed sequence counts as one character and
// is never split). Pure functions: safe from any thread.
#pragma once

#include "platform/export.h"

#include <string>
#include <string_view>

namespace tavro::platform {

// The text without its trailing blanks, as a view of the text.
inline std::string_view clipped(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}
// The text without its trailing blanks.
TAVRO_EXPORT std::string clip(const std::string& text);

// Number of UTF-8 characters in a text, and the text cut to n characters.
TAVRO_EXPORT int utf8Length(const std::string& text);
TAVRO_EXPORT std::string utf8Left(const std::string& text, int n);
// The text cut to n characters and filled with blanks to n.
TAVRO_EXPORT std::string fixedText(const std::string& text, int n);

// A text from outside (the database, a file) as a message shows it: each
// control character (C0, DEL, and C1 written as UTF-8) as \xHH or \u00HH,
// so that no byte of the data can move the cursor, change the colours or
// start a line of its own on the terminal that shows the message. Other
// characters, and bytes that are no UTF-8, stay as they are.
TAVRO_EXPORT std::string printable(const std::string& text);

} // namespace tavro::platform
