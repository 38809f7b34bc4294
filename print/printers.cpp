#include "print/printers.h"

#include "print/cups_client.h"

#include <algorithm>
#include <mutex>

namespace tavro::print {

namespace {

// A destination's name as the queues are named for printing: the queue, and
// "queue/instance" for an instance of lpoptions.
std::string destinationName(const cups_dest_t& dest)
{
    std::string name = dest.name;
    if (dest.instance != nullptr)
        name.append(1, '/').append(dest.instance);
    return name;
}

// The destinations the CUPS client knows (the server's queues, with the
// user's and the system's lpoptions); the default one in defaultName. None
// when the client library is not installed.
std::vector<std::string> askCups(std::string* defaultName)
{
    std::string error;
    const CupsClient* cups = cupsClient(error);
    if (cups == nullptr)
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    names.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        names.push_back(destinationName(dests[i]));
        if (defaultName != nullptr && dests[i].is_default && defaultName->empty())
            *defaultName = names.back();
    }
    cups->freeDests(count, dests);
    return names;
}

struct Known {
    std::mutex mutex;
    bool defaultAsked = false;
    std::string defaultName;
    bool namesAsked = false;
    std::vector<std::string> names;
};

Known& known()
{
    static Known k;
    return k;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::vector<std::string> systemPrinters()
{
    return askCups(nullptr);
}

std::string systemDefaultPrinter()
{
    Known& k = known();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!k.defaultAsked) {
        askCups(&k.defaultName);
        k.defaultAsked = true;
    }
    return k.defaultName;
}

bool isSystemPrinter(const std::string& name)
{
    Known& k = known();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.namesAsked && contains(k.names, name))
        return true;
    k.names = askCups(nullptr);
    k.namesAsked = true;
    return contains(k.names, name);
}

} // namespace tavro::print

void tavro_each_printer(void (*each)(const char* name, int isDefault, void* context), void* context)
{
    const std::string byDefault = tavro::print::systemDefaultPrinter();
    for (const std::string& name : tavro::print::systemPrinters())
        each(name.c_str(), name == byDefault ? 1 : 0, context);
}
