// The e-mail delivery's own texts, in the application's catalogue context "Tavro"
// (as app/texts.h), and q() for a code, a path or a message held as UTF-8
// bytes given to QString::arg(). Safe from any thread.
#pragma once

#include "platform/translations.h"

#include <QString>

#include <string>

namespace tavro::mail {

struct Tavro {
    TAVRO_DECLARE_TR_FUNCTIONS(Tavro)
};

inline QString q(const std::string& s)
{
    return platform::qs(s);
}

} // namespace tavro::mail
