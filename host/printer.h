// The process's printer properties: the printer device that receives pages,
// print-to-file with its file name, and copies. Process-wide, shared by all
// threads; each access is atomic, a sequence of changes is not.
#pragma once

#include "platform/export.h"

#include <string>

namespace tavro::host {

struct PrinterProperties {
    std::string device; // printer name (a CUPS queue); empty: the system's default
    bool printToFile = false;
    std::string fileName; // PDF file when printToFile is on
    int copies = 1;
};

TAVRO_EXPORT PrinterProperties printerProperties();
TAVRO_EXPORT void setPrinterDevice(const std::string& device);
TAVRO_EXPORT void setPrintToFile(bool on);
TAVRO_EXPORT void setPrintFileName(const std::string& name);
TAVRO_EXPORT void setCopies(int copies);

} // namespace tavro::host
