#include "app/module_loader.h"

#include "app/texts.h"
#include "platform/translations.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tavro::app {

std::string selfDirectory()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

std::string modulePath()
{
    if (const char* env = std::getenv("TAVRO_MODULE"); env && *env)
        return env;
    // Installed, the module lies with the application's private libraries
    // (PREFIX/lib/tavro beside PREFIX/bin); in the build tree, in BUILD/lib.
    const std::string installed = selfDirectory() + "/../" TAVRO_PRIVATE_LIBDIR "/libtavro001.so";
    const std::string built = selfDirectory() + "/../lib/libtavro001.so";
    if (access(installed.c_str(), F_OK) != 0 && access(built.c_str(), F_OK) == 0)
        return built;
    return installed;
}

namespace {

using Entry = void (*)();
Entry entry = nullptr;

} // namespace

bool loadModule(std::string& error)
{
    if (!entry) {
        const std::string path = modulePath();
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = Tavro::tr("cannot load the statement module: %1 (build it, or name it with "
                              "TAVRO_MODULE)")
                        .arg(QString::fromLocal8Bit(dlerror()))
                        .toStdString();
            return false;
        }
        entry = reinterpret_cast<Entry>(dlvsym(handle, "TAVRO", "F"));
        if (!entry) {
            error
                = Tavro::tr("the module %1 has no entry point TAVRO@F").arg(q(path)).toStdString();
            dlclose(handle);
            return false;
        }
    }
    return true;
}

bool callModule(std::string& error)
{
    if (!loadModule(error))
        return false;
    entry();
    return true;
}

} // namespace tavro::app
