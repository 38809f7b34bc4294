// The printer properties live in one process-wide object behind a mutex.
// The device starts as the system's default printer (empty when the
// system has none).
#include "host/printer.h"

#include "platform/printers.h"

#include <mutex>

namespace host {

namespace {

std::mutex g_mutex;

PrinterProperties& properties()
{
    static PrinterProperties p = [] {
        PrinterProperties initial;
        initial.device = platform::systemDefaultPrinter();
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

} // namespace host
