// The printer properties live in one process-wide object behind a mutex.
// The device starts empty, which names the system's default printer without
// asking the system for it: a statement that goes to a file or to page
// images never loads the printing system, and the page printer looks the
// default up when pages really go to a printer.
#include "host/printer.h"

#include <mutex>

namespace tavro::host {

namespace {

std::mutex g_mutex;

PrinterProperties& properties()
{
    static PrinterProperties p;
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

} // namespace tavro::host
