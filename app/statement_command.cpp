// tavro statement: one loan's statement, printed in this process.
#include "app/choices.h"
#include "app/commands.h"
#include "app/statement_audit.h"
#include "app/statement_run.h"
#include "app/texts.h"
#include "host/outcome.h"
#include "platform/leftovers.h"
#include "platform/translations.h"
#include "windows/ui_qt.h"

#include <cstdio>

namespace tavro::app {

int statementCommand(const Words& words, int& argc, char** argv)
{
    std::vector<std::string> valued = choiceOptions();
    valued.insert(valued.begin(), { "db", "employee", "loan" });
    CommandLine o("statement", valued, choiceFlags());
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro statement --db DB --employee CODE --loan NUMBER [choices]\n"
                      "Prints the statement of one loan, then GLOBALRESPONSE=N (the module's\n"
                      "response: 1 produced, 2 ended early). The exit status says what a\n"
                      "script needs to know:\n"
                      "  0  delivered and nothing went wrong (also: the preview was closed\n"
                      "     without printing)\n"
                      "  1  the application or the delivery failed: bad request, database\n"
                      "     unusable or lost, output not written, printer refused the job\n"
                      "  2  ended early: a missing reference, no destination chosen, the\n"
                      "     stop message answered \"end\"\n"
                      "  3  delivered, but a message about the data was shown on the way:\n"
                      "     the statement is incomplete\n"
                      "SIGINT, SIGTERM and SIGHUP remove the page images and any partly\n"
                      "written output before the process ends.\n\n")
                    .toStdString()
                + choiceHelp(),
            exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    if (o.value("employee").empty() || o.value("loan").empty()) {
        fail(Tavro::tr("--employee and --loan are required: the loan to print").toStdString());
        return kExitFailure;
    }
    platform::BatchAnswers answers;
    std::string error;
    if (!readChoices(o, answers, error)) {
        fail(error);
        return kExitFailure;
    }
    // An interrupted run takes its page images and partial output with it.
    platform::removeLeftoversOnSignals();
    const bool windows = o.value("ui", "batch") == "window";
    const std::unique_ptr<QGuiApplication> app
        = startApplication(windows, argc, argv, [](const std::string& why) {
              fail(Tavro::tr(
                  "cannot show windows: %1. Run tavro in a desktop session, or use --ui batch to "
                  "answer from the command line")
                       .arg(QString::fromStdString(why))
                       .toStdString());
          });
    if (!app)
        return kExitFailure;
    if (!openDatabase(o))
        return kExitFailure;
    recordStatementsOnDatabaseFailure();

    // Every message the call shows is noted in its record, for the exit status.
    if (windows) {
        // The dialog opens on the choices of the command line.
        std::unique_ptr<platform::Ui> ui = platform::makeWindowUi(answers.destination);
        if (!ui) {
            fail(Tavro::tr("the window form is not available in this build; use --ui batch")
                     .toStdString());
            return kExitFailure;
        }
        platform::installUi(host::noteMessagesOf(std::move(ui), recordEndedStatement));
    } else {
        platform::installUi(
            host::noteMessagesOf(platform::makeBatchUi(answers), recordEndedStatement));
    }

    StatementRequest request = statementRequest(o);
    request.employee = o.value("employee");
    request.loan = o.value("loan");
    int response = 0;
    std::string auditMessage;
    if (!printStatement(request, response, error)) {
        fail(error);
        recordStatement(auditRecordOfCall(request, kExitFailure), auditMessage);
        if (!auditMessage.empty())
            fail(auditMessage);
        return kExitFailure;
    }
    // A failure the call did not show itself (page images not exported, the
    // database lost) is said here, once; a clerk at the windows sees it in one.
    const host::CallOutcome outcome = host::callOutcome();
    for (const host::CallFailure& failure : outcome.failures) {
        if (failure.shown)
            continue;
        fail(failure.text);
        if (windows)
            platform::ui().messageBox(failure.text);
    }
    std::printf("GLOBALRESPONSE=%d\n", response);
    std::fflush(stdout);
    // Who printed what, once the statement's status is known.
    const int status = recordStatement(
        auditRecordOfCall(request, host::runStatus(outcome, response)), auditMessage);
    if (!auditMessage.empty()) {
        fail(auditMessage);
        if (windows)
            platform::ui().messageBox(auditMessage);
    }
    return status;
}

} // namespace tavro::app
