#include "print/printers.h"

#include <QPrinterInfo>

#include <mutex>

namespace tavro::platform {

std::vector<std::string> systemPrinters()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

namespace {

struct Known {
    std::mutex mutex;
    bool defaultAsked = false;
    std::string defaultName;
    bool namesAsked = false;
    QStringList names;
};

Known& known()
{
    static Known k;
    return k;
}

} // namespace

std::string systemDefaultPrinter()
{
    Known& k = known();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!k.defaultAsked) {
        k.defaultName = QPrinterInfo::defaultPrinterName().toStdString();
        k.defaultAsked = true;
    }
    return k.defaultName;
}

bool isSystemPrinter(const std::string& name)
{
    Known& k = known();
    std::lock_guard<std::mutex> lock(k.mutex);
    const QString queue = QString::fromStdString(name);
    if (k.namesAsked && k.names.contains(queue))
        return true;
    k.names = QPrinterInfo::availablePrinterNames();
    k.namesAsked = true;
    return k.names.contains(queue);
}

} // namespace tavro::platform
