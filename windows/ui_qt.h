// The window form of the window toolkit: real Qt Widgets windows for the
// destination dialog, the progress window "P1$PROGRESSWINDOW", the message
// box, the stop message and the preview viewer.
// Thread rule: every window lives on the GUI thread (the thread of the
// QApplication). A call made on the GUI thread runs its window there at once;
// a call made on another thread brings the window up on the GUI thread and
// waits for the answer, so the GUI thread must be running its event loop (or
// another modal window) while such a call is made. The progress window's
// calls from another thread are queued to the GUI thread in their order.
#pragma once

#include "platform/export.h"
#include "platform/ui.h"

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace tavro::windows {

// The window toolkit, or nullptr when the process has no QApplication
// (widgets cannot exist without one: create it before asking for windows).
// Install it with installUi(makeWindowUi()).
TAVRO_EXPORT std::unique_ptr<platform::Ui> makeWindowUi();
// The same, with the destination dialog opening on the choices of the
// command line: initial's destination, file, generic printer, copies, font
// and landscape. The printer that is current when the dialog comes up
// stands where initial names none, and the host's suggested file where it
// names no file.
TAVRO_EXPORT std::unique_ptr<platform::Ui> makeWindowUi(const platform::DestinationChoice& initial);

// Why no window can be shown in this environment, or empty when there is a
// display to try. The window system is the one Qt would take: -platform in
// args, else QT_QPA_PLATFORM, else the session's (X11 through DISPLAY,
// Wayland through WAYLAND_DISPLAY). A platform of another kind (offscreen,
// vnc, ...) is left to Qt. Cheap: looks at the environment only.
TAVRO_EXPORT std::string windowSystemProblem(int argc, char** argv);
// True when the window system asked for shows windows to nobody (Qt's
// offscreen and minimal platforms, as tests and batch scripts set them).
TAVRO_EXPORT bool headlessWindowSystem(int argc, char** argv);

// The QApplication of the window form, created on the calling thread, which
// becomes the GUI thread. argc must outlive the application. When no window
// can be shown (windowSystemProblem), noWindows is called with the reason and
// the result is nullptr. When Qt's window system cannot start after all (a
// display that is named but does not answer, a platform plugin that is not
// installed), Qt would abort the process from inside the QApplication;
// instead noWindows is called there with Qt's reason, and the process ends
// with exit status 1 when it returns.
TAVRO_EXPORT std::unique_ptr<QApplication> startWindowApplication(
    int& argc, char** argv, const std::function<void(const std::string& why)>& noWindows);

// Names of the windows and of their parts (QObject::objectName), for the
// tests that drive them as a user would.
namespace window_names {
inline constexpr char kDestinationDialog[] = "DestinationDialog";
inline constexpr char kProgressWindow[] = "P1$PROGRESSWINDOW";
inline constexpr char kThermometer[] = "?PROGRESS:THERMOMETER";
inline constexpr char kUserString[] = "?PROGRESS:USERSTRING";
inline constexpr char kPctText[] = "?PROGRESS:PCTTEXT";
inline constexpr char kCancel[] = "?PROGRESS:CANCEL";
inline constexpr char kPreviewViewer[] = "PreviewViewer";
} // namespace window_names

} // namespace tavro::windows
