// The application's own texts: Tavro::tr() finds them in the catalogue
// context "Tavro" (lupdate reads them there), and q() gives a code, a path
// or a message held as UTF-8 bytes to QString::arg(). Safe from any thread.
#pragma once

#include "platform/translations.h"

#include <QString>

#include <string>

namespace tavro::app {

struct Tavro {
    TAVRO_DECLARE_TR_FUNCTIONS(Tavro)
};

inline QString q(const std::string& s)
{
    return platform::qs(s);
}

} // namespace tavro::app
