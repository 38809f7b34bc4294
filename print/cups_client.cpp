/*
 * Loads the CUPS library on the first call and keeps the outcome, a filled table or a failure
 * text, so that later calls repeat it without trying again.
 */
#include "print/cups_client.h"

#include <dlfcn.h>

#include <mutex>

namespace tavro::print {
namespace {

// F is deduced from the table's field, so the field's signature must match the library's function;
// nothing checks it.
template <typename F> bool take(void* library, const char* name, F& f)
{
    f = reinterpret_cast<F>(::dlsym(library, name));
    return f != nullptr;
}

} // namespace

const CupsClient* cupsClient(std::string& error)
{
    static std::once_flag once;
    static CupsClient client;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        // The library stays open, since the table's pointers lead into it.
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            failure = std::string("the CUPS client library libcups.so.2 cannot be loaded (")
                + (why ? why : "not found") + "); install the libcups2 package";
            return;
        }
        // The chain stops at the first missing name; a partly filled table is not handed out.
        loaded = take(library, "cupsGetDests2", client.getDests2)
            && take(library, "cupsFreeDests", client.freeDests)
            && take(library, "cupsAddOption", client.addOption)
            && take(library, "cupsFreeOptions", client.freeOptions)
            && take(library, "cupsPrintFile", client.printFile)
            && take(library, "cupsLastErrorString", client.lastErrorString);
        if (!loaded)
            failure = "the CUPS client library libcups.so.2 lacks a function printing needs; "
                      "install a current libcups2 package";
    });
    if (!loaded) {
        error = failure;
        return nullptr;
    }
    return &client;
}

} // namespace tavro::print
