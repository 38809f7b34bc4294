// Stand-ins are "/dev/null/tavro-name-N~", N counting the long names of the
// process; the "~" ends the number, so that no stand-in is the start of another.
#include "host/file_names.h"

#include "platform/text.h"

#include <mutex>
#include <vector>

namespace tavro::host {
namespace {

constexpr const char* kPrefix = "/dev/null/tavro-name-";

std::mutex g_mutex;
std::vector<std::string> g_names; // g_names[N - 1] is the real name of stand-in N

std::string standIn(size_t number)
{
    return kPrefix + std::to_string(number) + "~";
}

} // namespace

std::string fileNameForSetting(const std::string& name, size_t width)
{
    // Trailing blanks never reach a file name: the setting is read without them.
    const std::string clipped = platform::clip(name);
    if (static_cast<size_t>(platform::utf8Length(clipped)) <= width)
        return name;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_names.size(); ++i)
        if (g_names[i] == clipped)
            return standIn(i + 1);
    g_names.push_back(clipped);
    return standIn(g_names.size());
}

std::string realFileName(const std::string& name)
{
    const std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return name;
    const size_t end = name.find('~', prefix.size());
    if (end == std::string::npos)
        return name;
    size_t number = 0;
    for (size_t i = prefix.size(); i < end; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return name;
        number = number * 10 + size_t(name[i] - '0');
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (number == 0 || number > g_names.size())
        return name;
    return g_names[number - 1] + name.substr(end + 1);
}

} // namespace tavro::host
