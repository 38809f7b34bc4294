// The printer properties live in one process-wide object behind a mutex.
// The device starts as the system's default printer (empty when the
// system has none).
#include "host/printer.h"

#include <QPrinterInfo>

#include <mutex>

namespace host {

namespace {

std::mutex g_mutex;

PrinterProperties& properties()
{
    static PrinterProperties p = [] {
        PrinterProperties initial;
        initial.device = defaultPrinter();
        return initial;
    }();
    return p;
}

} // namespace

PrinterProperties printerProperties()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return properties();
}

void setPrinterDevice(const std::string& device)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    properties().device = device;
}

void setPrintToFile(bool on)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    properties().printToFile = on;
}

void setPrintFileName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    properties().fileName = name;
}

void setCopies(int copies)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    properties().copies = copies < 1 ? 1 : copies;
}

std::vector<std::string> availablePrinters()
{
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        names.push_back(n.toStdString());
    return names;
}

std::string defaultPrinter()
{
    return QPrinterInfo::defaultPrinterName().toStdString();
}

} // namespace host
