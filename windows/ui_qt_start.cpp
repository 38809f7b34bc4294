// Starting the window form: whether this environment has a display, and a
// QApplication whose window system failing to start ends the process with a
// reason instead of Qt's abort.
//
// Qt reports a window system that cannot start with qFatal from inside the
// QApplication constructor: the platform plugin's own warnings first
// ("could not connect to display :7", in category qt.qpa.xcb), then the
// fatal text that blames the installation. The message handler installed
// while the application is made holds the qt.qpa warnings back, and on the
// fatal text hands them to the caller and ends the process itself; once the
// application stands, the held warnings go on to the handler that was there
// before.
#include "windows/ui_qt.h"

#include "platform/translations.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace tavro::windows {

using platform::translate;

namespace {

// The platform names Qt is asked for, in the order it tries them; empty when
// it is left to Qt's default. Entries are "name" or "name:options".
QStringList requestedPlatforms(int argc, char** argv)
{
    QByteArray request;
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith("--"))
            arg.remove(0, 1);
        if (arg == "-platform" && i + 1 < argc)
            request = argv[i + 1];
    }
    if (request.isEmpty())
        request = qgetenv("QT_QPA_PLATFORM");
    QStringList names;
    for (const QString& entry : QString::fromLocal8Bit(request).split(QLatin1Char(';'))) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool hasX11Display()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool hasWaylandDisplay()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // Without WAYLAND_DISPLAY a client looks for the compositor's default socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

struct StartTrap {
    std::function<void(const std::string&)> noWindows;
    QtMessageHandler previous = nullptr;
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    std::vector<Held> held;
};
StartTrap* g_trap = nullptr;

void passOn(QtMessageHandler previous, QtMsgType type, const char* category, const QString& text)
{
    QMessageLogContext context(nullptr, 0, nullptr, category);
    if (previous) {
        previous(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

// Qt's own reason: the platform plugins' warnings, without the line that
// only says the plugin was found but could not be loaded.
std::string reasonOf(const StartTrap& trap, const QString& fatal)
{
    QStringList reasons;
    for (const StartTrap::Held& h : trap.held) {
        const QString text = h.text.trimmed();
        if (!text.isEmpty()
            && !text.startsWith(QLatin1String("Could not load the Qt platform plugin")))
            reasons.append(text);
    }
    if (reasons.isEmpty())
        reasons.append(fatal.section(QLatin1Char('\n'), 0, 0).trimmed());
    return translate("WindowSystem", "the window system cannot start: %1")
        .arg(reasons.join(QStringLiteral("; ")))
        .toStdString();
}

void trapStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartTrap& trap = *g_trap;
    if (type == QtFatalMsg) {
        trap.noWindows(reasonOf(trap, text));
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(1);
    }
    const bool platformMessage
        = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    if (platformMessage && type != QtDebugMsg) {
        trap.held.push_back({ type, QByteArray(context.category), text });
        return;
    }
    passOn(trap.previous, type, context.category, text);
}

} // namespace

std::string windowSystemProblem(int argc, char** argv)
{
    const QStringList platforms = requestedPlatforms(argc, argv);
    if (platforms.isEmpty()) {
        if (hasX11Display() || hasWaylandDisplay())
            return {};
        return translate(
            "WindowSystem", "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")
            .toStdString();
    }
    for (const QString& name : platforms) {
        if (name == QLatin1String("xcb")) {
            if (hasX11Display())
                return {};
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (hasWaylandDisplay())
                return {};
        } else {
            return {}; // offscreen, vnc, eglfs ...: Qt knows best
        }
    }
    return translate("WindowSystem",
        "there is no display for the window system %1 (DISPLAY and WAYLAND_DISPLAY are not set)")
        .arg(platforms.join(QLatin1Char(';')))
        .toStdString();
}

bool headlessWindowSystem(int argc, char** argv)
{
    const QStringList platforms = requestedPlatforms(argc, argv);
    return !platforms.isEmpty()
        && std::all_of(platforms.begin(), platforms.end(), [](const QString& p) {
               return p == QLatin1String("offscreen") || p.startsWith(QLatin1String("minimal"));
           });
}

std::unique_ptr<QApplication> startWindowApplication(
    int& argc, char** argv, const std::function<void(const std::string& why)>& noWindows)
{
    const std::string problem = windowSystemProblem(argc, argv);
    if (!problem.empty()) {
        noWindows(problem);
        return nullptr;
    }
    StartTrap trap;
    trap.noWindows = noWindows;
    g_trap = &trap;
    trap.previous = qInstallMessageHandler(trapStartMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(trap.previous);
    g_trap = nullptr;
    for (const StartTrap::Held& h : trap.held)
        passOn(trap.previous, h.type, h.category.constData(), h.text);
    return app;
}

} // namespace tavro::windows
