// The entry of libtavroappwindows.so: what app_windows.h hands the program.
#include "app/app_windows.h"

#include "windows/ui_qt.h"

#include <QApplication>

namespace {

std::unique_ptr<QCoreApplication> startWindows(
    int& argc, char** argv, const std::function<void(const std::string&)>& noWindows)
{
    return tavro::windows::startWindowApplication(argc, argv, noWindows);
}

// A table member has one signature, so null stands for no choices and leads to the call without an
// argument; otherwise the choices are passed by dereferencing.
std::unique_ptr<tavro::platform::Ui> makeUi(const tavro::platform::DestinationChoice* initial)
{
    return initial != nullptr ? tavro::windows::makeWindowUi(*initial)
                              : tavro::windows::makeWindowUi();
}

// Filled by position: the order must stay that of the members of AppWindows.
const tavro::app::AppWindows kWindows {
    &tavro::windows::windowSystemProblem,
    &tavro::windows::headlessWindowSystem,
    &startWindows,
    &makeUi,
    &tavro::app::windowCommand,
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by the text in kEntry.
extern "C" __attribute__((visibility("default"))) const tavro::app::AppWindows* tavro_app_windows()
{
    return &kWindows;
}
