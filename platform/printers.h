// The printers the system knows (its CUPS queues) and its default printer,
// asked of the system at each call. Safe from any thread once the Qt
// application exists.
#pragma once

#include "platform/export.h"

#include <string>
#include <vector>

namespace platform {

TAVRO_EXPORT std::vector<std::string> systemPrinters();
// Empty when the system has no printer.
TAVRO_EXPORT std::string systemDefaultPrinter();
TAVRO_EXPORT bool isSystemPrinter(const std::string& name);

}  // namespace platform
