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

#include <memory>

namespace platform {

// The window toolkit, or nullptr when the process has no QApplication
// (widgets cannot exist without one: create it before asking for windows).
// Install it with installUi(makeWindowUi()).
TAVRO_EXPORT std::unique_ptr<Ui> makeWindowUi();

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

} // namespace platform
