// The e-mail library, libtavromail.so (mail/mail_library.h), loaded the
// first time a statement is to be mailed: tavro statement --destination
// Correo and the batch workers of a mail batch. No other command loads it,
// nor qpdf, GMime and libcurl with it. Load and use from one thread.
#pragma once

#include "mail/mail_library.h"

#include <string>

namespace tavro::app {

// The library, loaded on the first call; null, with a message that says
// what to do, when it cannot be loaded.
const mail::MailLibrary* mailLibrary(std::string& error);

} // namespace tavro::app
