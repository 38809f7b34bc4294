/*
 * Finds shared libraries on disk by their place relative to the running executable and opens them
 * with the dynamic loader. The statement module goes through modulePath, loadModule and
 * callModule, which share one cached entry pointer, so the search and the load are done until they
 * succeed once. Other private libraries go through privateLibraryPath and privateLibraryEntry,
 * which cache nothing here.
 */
#include "app/module_loader.h"

#include "app/texts.h"
#include "host/outcome.h"
#include "platform/translations.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace tavro::app {

std::string selfDirectory()
{
    char path[PATH_MAX];
    // readlink writes no closing zero, so one byte of the buffer is held back for the one set
    // below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // Without a readable link the search paths start from the working directory.
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

namespace {

// Where the module lies without TAVRO_MODULE. Installed, it is with the
// application's private libraries (PREFIX/lib/tavro beside PREFIX/bin); in
// the build tree, in BUILD/lib. /proc/self/exe has no symlinks, so ".." can
// be folded away and the paths read as the folders a user sees.
std::string installedLibrary(const char* name)
{
    return (std::filesystem::path(selfDirectory()) / ".." / TAVRO_PRIVATE_LIBDIR / name)
        .lexically_normal();
}

std::string builtLibrary(const char* name)
{
    // The path is folded as text, without looking at the disk, so it also works for a file that
    // does not exist: /b/bin/../lib/x.so becomes /b/lib/x.so.
    return (std::filesystem::path(selfDirectory()) / ".." / "lib" / name).lexically_normal();
}

std::string installedModule()
{
    return installedLibrary("libtavro001.so");
}

std::string builtModule()
{
    return builtLibrary("libtavro001.so");
}

const char* namedModule()
{
    const char* env = std::getenv("TAVRO_MODULE");
    // An empty TAVRO_MODULE counts as unset.
    return env && *env ? env : nullptr;
}

} // namespace

std::string privateLibraryPath(const char* name)
{
    // The host library is linked by the program, so the loader found it on
    // the program's run path: the other private libraries lie beside it.
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&host::callOutcome), &info) != 0
        && info.dli_fname != nullptr) {
        const std::filesystem::path beside
            = std::filesystem::path(info.dli_fname).parent_path() / name;
        if (access(beside.c_str(), F_OK) == 0)
            return beside.string();
    }
    const std::string installed = installedLibrary(name);
    if (access(installed.c_str(), F_OK) == 0)
        return installed;
    const std::string built = builtLibrary(name);
    if (access(built.c_str(), F_OK) == 0)
        return built;
    // A name without a slash leaves the search to dlopen's own library paths.
    return name;
}

void* privateLibraryEntry(
    const char* name, const char* entry, int mode, const QString& cannotLoad, std::string& why)
{
    void* handle = ::dlopen(privateLibraryPath(name).c_str(), mode);
    if (handle == nullptr) {
        // dlerror hands out its message once, so it is read before any other call to the loader.
        why = cannotLoad.arg(QString::fromLocal8Bit(::dlerror())).toStdString();
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (found == nullptr)
        why = Tavro::tr("%1 has no entry %2; install tavro again")
                  .arg(QLatin1String(name), QLatin1String(entry))
                  .toStdString();
    // The handle is not closed, so the library stays mapped and the returned address stays usable.
    return found;
}

std::string modulePath()
{
    if (const char* named = namedModule())
        return named;
    const std::string installed = installedModule();
    const std::string built = builtModule();
    // The build tree's module is taken only when it exists and the installed one does not. With
    // neither there, the installed path is returned and the load reports it.
    if (access(installed.c_str(), F_OK) != 0 && access(built.c_str(), F_OK) == 0)
        return built;
    return installed;
}

namespace {

using Entry = void (*)();
// Null until a load has fully succeeded; loadModule takes any other value as its sign that nothing
// is left to do.
Entry entry = nullptr;

} // namespace

bool loadModule(std::string& error)
{
    if (!entry) {
        const std::string path = modulePath();
        // RTLD_NOW resolves the module's functions here, so a missing one is reported as a load
        // error and does not end the process in the middle of a statement.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const QString why = QString::fromLocal8Bit(dlerror());
            if (namedModule())
                error = Tavro::tr("cannot load the statement module named by TAVRO_MODULE: %1 "
                                  "(name a module that exists, or unset TAVRO_MODULE to use the "
                                  "one installed with tavro)")
                            .arg(why)
                            .toStdString();
            else
                error = Tavro::tr("cannot load the statement module: %1 (looked for %2, where an "
                                  "installed tavro keeps it, and %3, where a build tree has it; "
                                  "reinstall tavro, or build the target tavro001 in the build "
                                  "tree, or name the module with TAVRO_MODULE)")
                            .arg(why, q(installedModule()), q(builtModule()))
                            .toStdString();
            return false;
        }
        // Asks for the symbol TAVRO in its version F. When it is missing, entry stays null and the
        // next call tries the load again.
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
