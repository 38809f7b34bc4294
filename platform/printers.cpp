/*
 * Answers each call from QPrinterInfo and holds no list of its own, converting names between
 * QString and UTF-8; the membership test matches whole names, case included.
 */
#include "platform/printers.h"

#include <QPrinterInfo>

namespace platform {

std::vector<std::string> systemPrinters()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

std::string systemDefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName().toStdString();
}

bool isSystemPrinter(const std::string& name)
{
    return QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(name));
}

}  // namespace platform
