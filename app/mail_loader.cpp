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
    std::call_once(once, [] {
        // Beside the other libraries of tavro.
        void* handle
            = ::dlopen(privateLibraryPath(mail::kMailLibraryFile).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = Tavro::tr("the e-mail delivery of tavro cannot be loaded (%1); install tavro "
                            "again")
                      .arg(QString::fromLocal8Bit(::dlerror()))
                      .toStdString();
            return;
        }
        using Entry = const mail::MailLibrary* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, mail::kMailLibraryEntry));
        if (entry == nullptr) {
            why = Tavro::tr("%1 has no entry %2; install tavro again")
                      .arg(QLatin1String(mail::kMailLibraryFile),
                          QLatin1String(mail::kMailLibraryEntry))
                      .toStdString();
            return;
        }
        library = entry();
    });
    if (library == nullptr)
        error = why;
    return library;
}

} // namespace tavro::app
