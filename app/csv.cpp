/*
 * Turns a text into one CSV field, guarding before quoting so that the apostrophe falls inside the
 * quotes: =1,2 becomes "'=1,2".
 */
#include "app/csv.h"

#include <cstring>

namespace tavro::app {

std::string csvField(std::string text, bool guarded)
{
    if (guarded && !text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr)
        text.insert(0, 1, '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string q = "\"";
    for (char c : text)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

} // namespace tavro::app
