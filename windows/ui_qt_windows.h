// The windows of the window toolkit, one file each (ui_qt_*.cpp), and the
// hand-over of a call to the GUI thread. Private to the windows library.
// Every function here runs on the GUI thread only; ui_qt.cpp brings calls
// of other threads there.
#pragma once

#include "platform/ui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class QDialog;
class QWidget;

namespace tavro::windows {

inline bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread and returns its result: directly when called
// there, else through the GUI thread's event queue, waiting for the answer.
template <typename F> std::invoke_result_t<F&> runOnGuiThread(F&& f)
{
    using R = std::invoke_result_t<F&>;
    if (onGuiThread())
        return f();
    QCoreApplication* app = QCoreApplication::instance();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            app, [&f] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(
            app, [&f, &result] { result.emplace(f()); }, Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}

// A window centred on the screen it is shown on (or the one under the
// active window), before it is shown.
void centreOnScreen(QWidget& window);
// Runs a modal window and returns its result. The window takes the keyboard
// as it comes up, also when the progress window was the last one shown.
int execActive(QDialog& dialog);

void showMessageBox(const std::string& text);
void showErrorMessage(const std::string& text);
bool showStopMessage(const std::string& text);
void showDestinationDialog(platform::DestinationChoice& choice);
std::unique_ptr<platform::ProgressWindow> makeProgressWindow(const std::string& title);
bool showPreview(const std::vector<std::string>& pageFiles);

} // namespace tavro::windows
