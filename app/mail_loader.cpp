/*
 * Loads the e-mail library at most once per process and hands each caller the same pointer, or
 * null and the reason.
 */
#include "app/mail_loader.h"

#include "app/module_loader.h"
#include "app/texts.h"

#include <dlfcn.h>

#include <mutex>

namespace tavro::app {

const mail::MailLibrary* mailLibrary(std::string& error)
{
    static std::once_flag once;
    static const mail::MailLibrary* library = nullptr;
    static std::string why;
    // A failed attempt counts too: later calls do not try again but return null with the message
    // kept in why.
    std::call_once(once, [] {
        using Entry = const mail::MailLibrary* (*)();
        if (void* entry = privateLibraryEntry(mail::kMailLibraryFile, mail::kMailLibraryEntry,
                RTLD_NOW | RTLD_LOCAL,
                Tavro::tr("the e-mail delivery of tavro cannot be loaded (%1); install tavro "
                          "again"),
                why))
            library = reinterpret_cast<Entry>(entry)();
    });
    if (library == nullptr)
        error = why;
    return library;
}

} // namespace tavro::app
