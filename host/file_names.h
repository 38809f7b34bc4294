// File names longer than the print setting that holds them. SYF:TMPFILE
// keeps 60 characters; a longer name that the user chose is kept here whole,
// and the setting gets a short stand-in for it. Every layer that opens a file
// named by the setting maps the name back with realFileName(), so the module
// works on the stand-in and the files land where the user said. A stand-in
// lies under /dev/null, where nothing can be created: a layer that forgot to
// map it back fails and writes nothing. Process-wide, like SYF; safe from
// any thread.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <string>

namespace tavro::host {

// The name itself when it fits into width characters, else its stand-in
// (the same name always gets the same stand-in).
TAVRO_EXPORT std::string fileNameForSetting(const std::string& name, size_t width);
// The real name of a name that starts with a stand-in ("stand-in001.wmf" is
// the real stem followed by "001.wmf"); any other name unchanged.
TAVRO_EXPORT std::string realFileName(const std::string& name);

} // namespace tavro::host
