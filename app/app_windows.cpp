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
        // Beside the other libraries of tavro.
        void* handle = ::dlopen(privateLibraryPath(kLibrary).c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) {
            why = Tavro::tr("the windows of tavro cannot be loaded (%1); install tavro again, or "
                            "use --ui batch to answer from the command line")
                      .arg(QString::fromLocal8Bit(::dlerror()))
                      .toStdString();
            return;
        }
        using Entry = const AppWindows* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, kEntry));
        if (entry == nullptr) {
            why = Tavro::tr("%1 has no entry %2; install tavro again")
                      .arg(QLatin1String(kLibrary), QLatin1String(kEntry))
                      .toStdString();
            return;
        }
        windows = entry();
    });
    if (windows == nullptr)
        error = why;
    return windows;
}

bool windowSystemOffered(int argc, char** argv)
{
    std::string error;
    const AppWindows* w = appWindows(error);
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
