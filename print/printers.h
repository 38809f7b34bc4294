// The printers the system knows (its CUPS destinations: the server's queues
// and the instances of lpoptions) and its default printer, asked of the CUPS
// client library. Each question reaches for a server, so the default printer
// and the queues a print checks against are asked for once per process; a
// name not among them asks again, so a queue set up while the process runs
// is still found. The full listing (for the destination dialog) is asked
// anew at each call. Safe from any thread.
#pragma once

#include "platform/export.h"

#include <string>
#include <vector>

namespace tavro::print {

TAVRO_EXPORT std::vector<std::string> systemPrinters();
// Empty when the system has no printer.
TAVRO_EXPORT std::string systemDefaultPrinter();
TAVRO_EXPORT bool isSystemPrinter(const std::string& name);

} // namespace tavro::print

// The same for a program that finds it with dlsym (the application checks
// the printer of a statement before it is drawn, without linking this
// library): each printer's name in turn, isDefault 1 for the default one.
extern "C" TAVRO_EXPORT void tavro_each_printer(
    void (*each)(const char* name, int isDefault, void* context), void* context);
