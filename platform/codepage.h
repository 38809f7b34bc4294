// Code page 1252 (the layout's and the page images' text encoding) to and
// from UTF-8 (the database's and the display lists'). Pure functions: safe
// from any thread.
#pragma once

#include "platform/export.h"

#include <string>

namespace tavro::platform {

// Every byte maps to a character; the five bytes 1252 leaves undefined
// (81, 8D, 8F, 90, 9D) map to the C1 controls of the same value.
TAVRO_EXPORT std::string cp1252ToUtf8(const std::string& bytes);
// Characters that 1252 cannot hold become '?'; invalid UTF-8 sequences too.
TAVRO_EXPORT std::string utf8ToCp1252(const std::string& text);

} // namespace tavro::platform
