/*
 * Loads the windows library through one guarded attempt per process and hands out the table of
 * functions it returns. Both windowSystemOffered and runWindowCommand go through appWindows, so
 * whichever runs first pays for the load. A failed load is not tried again: its reason is kept and
 * given to later callers too.
 */
#include "app/app_windows.h"

#include "app/module_loader.h"
#include "app/texts.h"

#include <dlfcn.h>

#include <cstdio>

#include <mutex>

namespace tavro::app {

namespace {

constexpr char kLibrary[] = "libtavroappwindows.so";
constexpr char kEntry[] = "tavro_app_windows";

} // namespace

const AppWindows* appWindows(std::string& error)
{
    static std::once_flag once;
    static const AppWindows* windows = nullptr;
    static std::string why;
    std::call_once(once, [] {
        using Entry = const AppWindows* (*)();
        if (void* entry = privateLibraryEntry(kLibrary, kEntry, RTLD_NOW | RTLD_GLOBAL,
                Tavro::tr("the windows of tavro cannot be loaded (%1); install tavro again, or "
                          "use --ui batch to answer from the command line"),
                why))
            windows = reinterpret_cast<Entry>(entry)();
    });
    // On success error keeps what the caller had in it.
    if (windows == nullptr)
        error = why;
    return windows;
}

bool windowSystemOffered(int argc, char** argv)
{
    std::string error;
    const AppWindows* w = appWindows(error);
    // The null test comes first, as both later tests call through the table.
    return w != nullptr && w->windowSystemProblem(argc, argv).empty()
        && !w->headlessWindowSystem(argc, argv);
}

int runWindowCommand(const Words& words, int& argc, char** argv, const char* usageWithoutDisplay)
{
    std::string error;
    const AppWindows* w = appWindows(error);
    if (w == nullptr) {
        std::fprintf(stderr, "tavro: %s\n", error.c_str());
        return 1;
    }
    return w->windowCommand(words, argc, argv, usageWithoutDisplay);
}

} // namespace tavro::app
