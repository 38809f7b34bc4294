// tavro statement: one loan's statement, printed in this process.
#include "app/app_windows.h"
#include "app/choices.h"
#include "app/commands.h"
#include "app/mail_loader.h"
#include "app/mail_settings.h"
#include "app/statement_audit.h"
#include "app/statement_run.h"
#include "app/texts.h"
#include "batch/batch_names.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "mail/mail_delivery.h"
#include "platform/leftovers.h"
#include "platform/translations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace tavro::app {

using batch::statementName;
using mail::MailDelivery;
using mail::MailOutcome;
using mail::MailStaging;

namespace {

// The file is the process's standard output: /dev/stdout, /dev/fd/1, or a
// name of the same file or device.
bool namesStandardOutput(const std::string& file)
{
    struct stat named {
    }, out {};
    return !file.empty() && ::stat(file.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0
        && named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

// The batch form's answers, with the printer they lead to checked once the
// destination dialog is answered: after the module has checked the loan's
// references and before it draws a page. A printer the system does not
// have leaves the dialog without a choice, so the call ends there, and the
// failure makes the run's status 1.
class PrinterCheckingUi : public platform::ForwardingUi {
public:
    PrinterCheckingUi(std::unique_ptr<platform::Ui> inner, const platform::BatchAnswers& answers)
        : ForwardingUi(std::move(inner))
        , m_answers(answers)
    {
    }
    void chooseDestination(platform::DestinationChoice& choice) override
    {
        inner().chooseDestination(choice);
        platform::BatchAnswers chosen = m_answers;
        chosen.destination = choice;
        std::string error;
        if (!checkPrinter(chosen, choice.printer, error)) {
            host::noteFailure(error);
            choice.chosen = false;
        }
    }

private:
    platform::BatchAnswers m_answers;
};

} // namespace

int statementCommand(const Words& words, int& argc, char** argv)
{
    CommandLine o("statement");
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
                      "written output before the process ends.\n"
                      "With --destination Correo the statement is mailed to the employee as a\n"
                      "PDF protected by a password; --dry-run --out DIR writes the message as\n"
                      "DIR/EMPLOYEE-LOAN.eml instead.\n")
                .toStdString(),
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
    const bool windows = o.value("ui", "batch") == "window";
    // By e-mail: printed to Disco in a private folder, then mailed from there.
    const bool mail = isMail(o.value("destination"));
    MailSettings mailSettings;
    const mail::MailLibrary* mailer = nullptr;
    std::unique_ptr<MailStaging> staging;
    std::string pdf;
    const std::string name = statementName(o.value("employee"), o.value("loan"));
    if (mail) {
        if (windows) {
            fail(Tavro::tr("--destination Correo answers from the command line; in the clerk's "
                           "window use Send by e-mail")
                     .toStdString());
            return kExitFailure;
        }
        if (!readMailSettings(o, mailSettings, error)) {
            fail(error);
            return kExitFailure;
        }
        // Loaded before a page is drawn: a statement that cannot be mailed is not printed.
        mailer = mailLibrary(error);
        if (mailer == nullptr) {
            fail(error);
            return kExitFailure;
        }
        struct stat st { };
        if (mailSettings.dryRun
            && (o.value("out").empty() || ::stat(o.value("out").c_str(), &st) != 0
                || !S_ISDIR(st.st_mode))) {
            fail(Tavro::tr("--dry-run needs --out DIR, an existing folder for the message")
                     .toStdString());
            return kExitFailure;
        }
        staging = std::make_unique<MailStaging>();
        if (!staging->ok()) {
            fail(Tavro::tr("cannot make a private folder for the statement to mail").toStdString());
            return kExitFailure;
        }
        pdf = staging->dir() + "/" + name + ".pdf";
    }
    if (!readChoices(o, mail ? pdf : o.value("file"), answers, error)) {
        fail(error);
        return kExitFailure;
    }
    // "--file -" is standard output, which then carries the PDF alone: the
    // response line goes to standard error, as it does when --file names
    // the standard output otherwise (/dev/stdout).
    if (!mail && o.value("file") == "-") {
        if (!isDisco(answers.destination.destination)) {
            fail(Tavro::tr("--file - (standard output) is for --destination Disco, the PDF; "
                           "MetaFile writes several files")
                     .toStdString());
            return kExitFailure;
        }
        if (::isatty(STDOUT_FILENO)) {
            fail(Tavro::tr("--file - writes the PDF to standard output, which is a terminal; send "
                           "it to a file (> statement.pdf) or a program (| lp)")
                     .toStdString());
            return kExitFailure;
        }
        answers.destination.file = "/dev/stdout";
    }
    const bool responseToStderr
        = isDisco(answers.destination.destination) && namesStandardOutput(answers.destination.file);
    // An interrupted run takes its page images and partial output with it.
    platform::removeLeftoversOnSignals();
    const std::unique_ptr<QCoreApplication> app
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
        std::string loadError;
        const AppWindows* w = appWindows(loadError);
        if (w == nullptr) {
            fail(loadError);
            return kExitFailure;
        }
        std::unique_ptr<platform::Ui> ui = w->makeWindowUi(&answers.destination);
        if (!ui) {
            fail(Tavro::tr("the window form is not available in this build; use --ui batch")
                     .toStdString());
            return kExitFailure;
        }
        platform::installUi(host::noteMessagesOf(std::move(ui), recordEndedStatement));
    } else {
        platform::installUi(host::noteMessagesOf(
            std::make_unique<PrinterCheckingUi>(platform::makeBatchUi(answers), answers),
            recordEndedStatement));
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
            platform::ui().errorMessage(failure.text);
    }
    int status = host::runStatus(outcome, response);
    std::string mailTarget, mailSha256; // for the audit record
    if (mail && (status == host::kRunDelivered || status == host::kRunIncomplete)) {
        MailDelivery delivery;
        struct stat st { };
        MailOutcome sent;
        if (::stat(pdf.c_str(), &st) != 0)
            sent.error = Tavro::tr("the statement's PDF was not written; nothing was mailed")
                             .toStdString();
        else if (!delivery.start(*mailer, mailSettings, error))
            sent.error = error;
        else
            sent = delivery.deliver(request.employee, request.loan, host::GLO.EMPRESA, pdf,
                o.value("out"), name, nullptr);
        mailTarget = mailSettings.dryRun && sent.delivered ? o.value("out") + "/" + sent.emlFile
                                                           : sent.recipient;
        mailSha256 = sent.attachmentSha256;
        if (!sent.delivered) {
            fail(sent.error);
            status = host::kRunFailed;
        } else if (mailSettings.dryRun) {
            std::printf("%s\n",
                Tavro::tr("message to %1 written to %2 (nothing sent)")
                    .arg(q(sent.recipient), q(o.value("out") + "/" + sent.emlFile))
                    .toStdString()
                    .c_str());
        } else {
            std::printf("%s\n",
                Tavro::tr("sent to %1 (Message-ID <%2>)")
                    .arg(q(sent.recipient), QString::fromStdString(sent.messageId))
                    .toStdString()
                    .c_str());
        }
    }
    std::fprintf(responseToStderr ? stderr : stdout, "GLOBALRESPONSE=%d\n", response);
    std::fflush(responseToStderr ? stderr : stdout);
    // Who printed what, once the statement's status is known; a mailed
    // statement names its recipient and the protected PDF that went.
    host::AuditRecord record = auditRecordOfCall(request, status);
    if (mail) {
        record.destination = "Correo";
        record.target = mailTarget;
        if (!mailSha256.empty())
            record.sha256 = mailSha256;
    }
    status = recordStatement(record, auditMessage);
    if (!auditMessage.empty()) {
        fail(auditMessage);
        if (windows)
            platform::ui().errorMessage(auditMessage);
    }
    return status;
}

} // namespace tavro::app
