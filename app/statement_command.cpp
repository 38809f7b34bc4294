// tavro statement: one loan's statement, printed in this process.
#include "app/choices.h"
#include "app/commands.h"
#include "app/statement_run.h"
#include "platform/ui_qt.h"

#include <cstdio>

namespace tavro::app {

int statementCommand(const Words& words, int& argc, char** argv)
{
    std::vector<std::string> valued = choiceOptions();
    valued.insert(valued.begin(), { "db", "employee", "loan" });
    CommandLine o("statement", valued, choiceFlags());
    int exitCode = 0;
    if (!parseCommand(o, words,
            std::string("tavro statement --db DB --employee CODE --loan NUMBER [choices]\n"
                        "Prints the statement of one loan and ends with GLOBALRESPONSE=1 (exit 0)\n"
                        "or GLOBALRESPONSE=2 when it ended early (exit 2).\n\n")
                + kChoiceHelp,
            exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    if (o.value("employee").empty() || o.value("loan").empty()) {
        fail("--employee and --loan are required: the loan to print");
        return kExitFailure;
    }
    platform::BatchAnswers answers;
    std::string error;
    if (!readChoices(o, answers, error)) {
        fail(error);
        return kExitFailure;
    }
    const bool windows = o.value("ui", "batch") == "window";
    const std::unique_ptr<QGuiApplication> app = startApplication(windows, argc, argv);
    if (!openDatabase(o))
        return kExitFailure;

    if (windows) {
        std::unique_ptr<platform::Ui> ui = platform::makeWindowUi();
        if (!ui) {
            fail("the window form is not available in this build; use --ui batch");
            return kExitFailure;
        }
        platform::installUi(std::move(ui));
    } else {
        platform::installUi(platform::makeBatchUi(answers));
    }

    StatementRequest request;
    request.employee = o.value("employee");
    request.loan = o.value("loan");
    if (o.has("mam"))
        request.mam = o.value("mam");
    if (o.has("company"))
        request.company = o.value("company");
    if (o.has("user"))
        request.user = o.value("user");
    if (o.has("printer"))
        request.printer = o.value("printer");
    int response = 0;
    if (!printStatement(request, response, error)) {
        fail(error);
        return kExitFailure;
    }
    std::printf("GLOBALRESPONSE=%d\n", response);
    std::fflush(stdout);
    return response == 1 ? 0 : 2;
}

} // namespace tavro::app
