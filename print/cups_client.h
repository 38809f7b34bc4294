// The CUPS client library, loaded the first time a printer is asked for or
// printed on, never before: with it come Avahi and D-Bus, which a statement
// to a file or a batch worker writing files has no use for. Safe from any
// thread.
#pragma once

#include <cups/cups.h>

#include <string>

namespace tavro::print {

// The functions of the CUPS client that printing uses.
struct CupsClient {
    int (*getDests2)(http_t* http, cups_dest_t** dests) = nullptr;
    void (*freeDests)(int count, cups_dest_t* dests) = nullptr;
    int (*addOption)(const char* name, const char* value, int count, cups_option_t** options)
        = nullptr;
    void (*freeOptions)(int count, cups_option_t* options) = nullptr;
    int (*printFile)(
        const char* printer, const char* file, const char* title, int count, cups_option_t* options)
        = nullptr;
    const char* (*lastErrorString)() = nullptr;
};

// The client, loaded once per process; null with an error that says what
// to install when the library cannot be loaded.
const CupsClient* cupsClient(std::string& error);

} // namespace tavro::print
