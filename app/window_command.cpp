// tavro window: the clerk's window (app/clerk_window.h), also what tavro
// does when it is started without words where there is a display, as from
// the desktop entry.
#include "app/clerk_window.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/statement_audit.h"
#include "app/statement_run.h"
#include "app/texts.h"
#include "host/outcome.h"
#include "platform/translations.h"
#include "platform/ui.h"
#include "windows/ui_qt.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>

namespace tavro::app {

// argc is taken by reference and handed on, since a Qt application object keeps a reference to it
// for as long as it lives. usageWithoutDisplay may be null: it only chooses what is printed when
// no window can be shown.
int windowCommand(const Words& words, int& argc, char** argv, const char* usageWithoutDisplay)
{
    CommandLine o("window");
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr(
                "tavro window [--db DB]\n"
                "Opens the clerk's window: find an employee by code or name, see the employee's\n"
                "loans and print the chosen statement through the statement's own windows.\n"
                "The window remembers the database it last opened; --db (or TAVRO_DB) opens\n"
                "another one, and the db of the configuration serves until one was opened.\n"
                "The same as tavro without words, where there is a display.\n")
                .toStdString(),
            exitCode))
        return exitCode;
    // Held before the window is made and, as locals end in reverse order, destroyed after it: a Qt
    // widget cannot exist without its application.
    const std::unique_ptr<QCoreApplication> app
        = startApplication(true, argc, argv, [usageWithoutDisplay](const std::string& why) {
              // With a usage text, the reason in why is dropped and that text alone goes to
              // stderr; the message about windows is for a null pointer.
              if (usageWithoutDisplay) {
                  std::fputs(usageWithoutDisplay, stderr);
                  return;
              }
              fail(Tavro::tr(
                  "cannot show windows: %1. Run tavro window in a desktop session; the other "
                  "commands need no windows (tavro --help)")
                       .arg(QString::fromStdString(why))
                       .toStdString());
          });
    if (!app)
        return kExitFailure;
    QCoreApplication::setApplicationName(QStringLiteral("tavro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavro"));
    platform::installUi(host::noteMessagesOf(windows::makeWindowUi(), recordEndedStatement));
    recordStatementsOnDatabaseFailure();

    // ~/.config/tavro/tavro.conf. The window opens --db or TAVRO_DB, else
    // the database it opened last, else the db of the configuration files.
    QSettings settings(QStringLiteral("tavro"), QStringLiteral("tavro"));
    const std::string origin = o.origin("db");
    const bool remembered = !settings.value(QStringLiteral("database")).toString().isEmpty();
    // rfind at position 0 tests for the prefix "env:" and nothing further on. With no database
    // remembered, a db from any origin counts as named; with one remembered and the db from a
    // configuration file, named is false and the window gets an empty string.
    const bool named = origin == "command line" || origin.rfind("env:", 0) == 0 || !remembered;
    ClerkWindow window(settings, named ? QString::fromStdString(o.value("db")) : QString());
    window.show();
    return app->exec();
}

} // namespace tavro::app
