// The application's windows: the Qt windows of the statement, the clerk's
// window and the window system's start, in a library of their own
// (libtavroappwindows.so, over libtavrowindows.so and Qt Widgets) that tavro
// loads the first time a window is asked for. A statement to a file, the
// batch and the data commands never load it, nor Qt Widgets.
// Load and use from the main thread.
#pragma once

#include "app/commands.h"
#include "platform/ui.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

namespace tavro::app {

struct AppWindows {
    // Why no window can be shown here, or empty (windows/ui_qt.h).
    std::string (*windowSystemProblem)(int argc, char** argv);
    bool (*headlessWindowSystem)(int argc, char** argv);
    // The QApplication of the windows; null after noWindows was called.
    std::unique_ptr<QCoreApplication> (*startWindowApplication)(
        int& argc, char** argv, const std::function<void(const std::string& why)>& noWindows);
    // The window toolkit; initial: the choices the destination dialog opens on.
    std::unique_ptr<platform::Ui> (*makeWindowUi)(const platform::DestinationChoice* initial);
    // tavro window (window_command.cpp).
    int (*windowCommand)(
        const Words& words, int& argc, char** argv, const char* usageWithoutDisplay);
};

// The windows library, loaded on the first call; null, with a message that
// says what to do, when it cannot be loaded.
const AppWindows* appWindows(std::string& error);

// Whether tavro started without words opens the clerk's window: there is a
// display to try, and it shows windows to somebody (not offscreen). False,
// the windows library not loaded, when it cannot be loaded.
bool windowSystemOffered(int argc, char** argv);
// tavro window through the windows library; exit status 1, with the reason,
// when it cannot be loaded.
int runWindowCommand(
    const Words& words, int& argc, char** argv, const char* usageWithoutDisplay = nullptr);

} // namespace tavro::app
