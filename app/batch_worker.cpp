#include "app/batch_worker.h"

#include "app/choices.h"
#include "app/command_line.h"
#include "app/mail_loader.h"
#include "app/mail_settings.h"
#include "app/module_loader.h"
#include "app/statement_audit.h"
#include "app/statement_run.h"
#include "batch/batch_manifest.h"
#include "host/batch_view.h"
#include "host/database.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "host/services.h"
#include "mail/mail_delivery.h"
#include "mail/mail_journal.h"
#include "platform/leftovers.h"
#include "platform/translations.h"
#include "platform/ui.h"

#include <QtGlobal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

namespace tavro::app {

using batch::decodeRequest;
using batch::decodeSetup;
using batch::describeFile;
using batch::encodeResult;
using batch::LoanRequest;
using batch::LoanResult;
using batch::StatementFile;
using batch::WorkerSetup;
using mail::MailDelivery;
using mail::MailJournal;
using mail::MailOutcome;
using mail::MailStaging;

namespace {

// The SQLite page cache of a worker, in KiB.
constexpr int kWorkerCacheKib = 256;

bool writeLine(const std::string& text)
{
    const std::string line = text + "\n";
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(kWorkerResultFd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The worker's one toolkit, installed once (an installed toolkit lives as
// long as the process): it answers each statement through that statement's
// batch toolkit, and says a word to the runner before a stop message
// answered "end" ends this process, so that the loan counts as ended early.
class WorkerUi : public platform::ForwardingUi {
public:
    // The toolkit of the next statement, and what to say if it ends the process.
    void answerWith(
        std::unique_ptr<platform::Ui> inner, std::function<void(const std::string&)> ending)
    {
        setInner(std::move(inner));
        m_ending = std::move(ending);
    }
    bool stopMessage(const std::string& text) override
    {
        const bool goOn = inner().stopMessage(text);
        if (!goOn)
            m_ending(text);
        return goOn;
    }

private:
    std::function<void(const std::string&)> m_ending;
};

// Identity of a file, to tell a file this statement wrote from one an
// earlier run left.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime {};
    off_t size = 0;
    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
    }
};

Stamp stamp(const std::string& path)
{
    struct stat st { };
    Stamp s;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.mtime = st.st_mtim;
        s.size = st.st_size;
    }
    return s;
}

// The files of a delivered statement: the PDF, or the index and the pages it lists.
bool listFiles(const std::string& destination, const std::string& name,
    std::vector<StatementFile>& files, std::string& error)
{
    std::vector<std::string> names;
    if (isDisco(destination)) {
        names.push_back(name + ".pdf");
    } else {
        std::ifstream index(name + ".wsy");
        std::string line;
        std::getline(index, line); // the report's frame, not a file
        while (std::getline(index, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                names.push_back(line);
        }
        names.push_back(name + ".wsy");
    }
    for (const std::string& n : names) {
        StatementFile f;
        if (!describeFile(".", n, f)) {
            error = platform::translate("Tavro", "the statement's file %1 cannot be read back")
                        .arg(QString::fromStdString(n))
                        .toStdString();
            return false;
        }
        files.push_back(f);
    }
    return true;
}

// Mails the statement printed into pdf; a dry run lists its .eml file.
MailOutcome mailStatement(MailDelivery& delivery, MailJournal* journal, const LoanRequest& loan,
    const std::string& pdf, LoanResult& result)
{
    struct stat st { };
    if (::stat(pdf.c_str(), &st) != 0) {
        result.status = host::kRunFailed;
        result.messages.push_back(
            platform::translate("Tavro", "the statement's PDF was not written; nothing was mailed")
                .toStdString());
        return {};
    }
    MailOutcome sent = delivery.deliver(
        loan.employee, loan.loan, host::GLO.EMPRESA, pdf, ".", loan.name, journal);
    if (!sent.delivered) {
        result.status = host::kRunFailed;
        result.messages.push_back(sent.error);
    } else if (!sent.emlFile.empty()) {
        StatementFile f;
        if (!describeFile(".", sent.emlFile, f)) {
            result.status = host::kRunFailed;
            result.messages.push_back(
                platform::translate("Tavro", "the message %1 cannot be read back")
                    .arg(QString::fromStdString(sent.emlFile))
                    .toStdString());
        } else {
            result.files.push_back(f);
        }
    }
    return sent;
}

// The audit record of a mailed statement: its recipient (or, dry run, its
// message file) and the protected PDF that went.
void auditMail(const StatementRequest& request, const MailOutcome& sent, LoanResult& result)
{
    host::AuditRecord record = auditRecordOfCall(request, result.status);
    record.destination = "Correo";
    record.target = sent.emlFile.empty() ? sent.recipient : sent.emlFile;
    if (!sent.attachmentSha256.empty())
        record.sha256 = sent.attachmentSha256;
    std::string message;
    result.status = recordStatement(record, message);
    if (!message.empty())
        result.messages.push_back(message);
}

// A database lost in the middle of a statement ends the worker at once, as
// in tavro statement, but with its own status: the runner then knows the
// statement is worth printing again. The message goes with the loan.
void endOnLostDatabase(const std::string& message)
{
    platform::ui().messageBox(message);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(kWorkerLostDatabase);
}

// The debug switch as the statement reads it: with it on, the statements
// write their trace rows, so they read outside any read-only transaction.
bool debugSwitchOn()
{
    const std::string value = host::LEERVSV("Tavro:Debug", 0, "", "", "0", "", "");
    const double number = std::strtod(value.c_str(), nullptr);
    return std::isfinite(number) && (static_cast<long long>(number) & 0xFF) != 0;
}

} // namespace

int batchWorkerCommand(const Words& words, int& argc, char** argv)
{
    // A worker whose runner is gone has no one to answer: it ends as a
    // signal from the runner ends it, taking the statement's page images
    // and partial output with it. A write into a pipe whose runner is gone
    // fails instead of ending the worker halfway through a file.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    platform::removeLeftoversOnSignals();
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> valued = choiceOptions();
    valued.insert(valued.begin(), { "out", "mail-journal", "snapshot", "msp-rows" });
    valued.insert(valued.end(), mailOptions().begin(), mailOptions().end());
    std::vector<std::string> flags = choiceFlags();
    flags.push_back("dry-run");
    CommandLine o("batch-worker", valued, flags);
    std::string error;
    if (!o.parse(words, error)) {
        fail(error);
        return kExitFailure;
    }
    // The first line from the runner says which database to open: a URI
    // with its password never stands on a command line that ps shows.
    WorkerSetup setup;
    std::string line;
    if (!std::getline(std::cin, line) || !decodeSetup(line, setup)) {
        fail(platform::translate("Tavro",
            "tavro batch-worker is started by tavro batch, which "
            "tells it the database on its standard input")
                 .toStdString());
        return kExitFailure;
    }
    // The runner may have gone before the death signal was asked for.
    if (::getppid() != static_cast<pid_t>(setup.runner))
        return kExitFailure;
    const std::string destination = o.value("destination");
    const bool files = isDisco(destination) || isMetaFile(destination);
    platform::BatchAnswers answers;
    if (!readChoices(o, files ? "x" : "", answers, error)) {
        fail(error);
        return kExitFailure;
    }
    // By e-mail: each statement printed to Disco in a private folder, then
    // mailed over the one connection this worker keeps.
    const bool mail = isMail(destination);
    MailSettings mailSettings;
    MailDelivery delivery;
    MailJournal journal;
    std::unique_ptr<MailStaging> staging;
    if (mail) {
        const mail::MailLibrary* mailer = nullptr;
        if (!readMailSettings(o, mailSettings, error) || (mailer = mailLibrary(error)) == nullptr
            || !delivery.start(*mailer, mailSettings, error)
            || (!mailSettings.dryRun && !journal.open(o.value("mail-journal"), error))) {
            fail(error);
            return kExitFailure;
        }
        staging = std::make_unique<MailStaging>();
        if (!staging->ok()) {
            fail(platform::translate(
                "Tavro", "cannot make a private folder for the statements to mail")
                     .toStdString());
            return kExitFailure;
        }
    }
    const std::unique_ptr<QCoreApplication> app = startApplication(false, argc, argv);
    // The runner opened the database a moment ago: one that cannot be opened
    // now is taken for lost, and the runner waits for it.
    if (!host::openDatabase(setup.db, error)) {
        fail(error);
        return kWorkerLostDatabase;
    }
    recordStatementsOnDatabaseFailure(&endOnLostDatabase);
    // The batch's reference rows are read once, and the progress total is
    // the runner's count of MSP, made when the batch began.
    host::keepReferenceRows(true);
    if (o.has("msp-rows")) {
        const std::string count = o.value("msp-rows");
        char* end = nullptr;
        const long long rows = std::strtoll(count.c_str(), &end, 10);
        if (end && *end == '\0' && rows >= 0)
            host::setKnownRecordCount("MSP", rows);
    }
    const std::string snapshot = o.value("snapshot");
    const bool readOnly = !debugSwitchOn();
    // Each loan's rows are read once in a batch: past the pages every
    // statement reads (the company, the concepts, the calendars), SQLite's
    // page cache (2 MB by default) would only fill with pages of loans
    // already printed, each allocated between the statement's own buffers,
    // where it keeps the heap from shrinking back. A small cache holds the
    // shared pages and reuses its buffers, so the worker's memory stays flat.
    host::keepPageCacheAt(kWorkerCacheKib);
    if (!loadModule(error)) {
        fail(error);
        return kExitFailure;
    }
    if (::chdir(o.value("out").c_str()) != 0) {
        fail(platform::translate("Tavro", "cannot work in %1: %2")
                 .arg(QString::fromStdString(o.value("out")),
                     QString::fromLocal8Bit(std::strerror(errno)))
                 .toStdString());
        return kExitFailure;
    }
    if (!writeLine("{\"ready\":true}"))
        return kExitFailure;

    StatementRequest request = statementRequest(o);

    auto ownUi = std::make_unique<WorkerUi>();
    WorkerUi* workerUi = ownUi.get();
    platform::installUi(std::move(ownUi));

    while (std::getline(std::cin, line)) {
        LoanRequest loan;
        if (!decodeRequest(line, loan)) {
            fail(platform::translate("Tavro", "the batch runner sent a request that is not one: %1")
                     .arg(QString::fromStdString(line))
                     .toStdString());
            return kExitFailure;
        }
        LoanResult result;
        result.employee = loan.employee;
        result.loan = loan.loan;
        const std::string file = isDisco(destination) ? loan.name + ".pdf"
            : isMetaFile(destination)                 ? loan.name
            : mail                                    ? staging->dir() + "/" + loan.name + ".pdf"
                                                      : "";
        if (mail)
            ::unlink(file.c_str()); // only this statement's PDF is mailed
        platform::BatchAnswers a;
        if (!readChoices(o, file, a, error)) {
            result.status = kExitFailure;
            result.messages.push_back(error);
            writeLine(encodeResult(loan.id, result));
            continue;
        }
        std::string auditMessage;
        a.progressLine = false;
        // Every message the call shows is noted in its record, for the status.
        workerUi->answerWith(
            host::noteMessagesOf(platform::makeBatchUi(a)), [&](const std::string& text) {
                LoanResult ended = result;
                ended.status = host::kRunEndedEarly;
                ended.messages.push_back(platform::translate(
                    "Tavro", "the stop message was answered \"end\" (--on-stop exit): %1")
                                             .arg(QString::fromStdString(text))
                                             .toStdString());
                recordStatement(auditRecordOfCall(request, ended.status), auditMessage);
                if (!auditMessage.empty())
                    ended.messages.push_back(auditMessage);
                writeLine(encodeResult(loan.id, ended));
            });
        const std::string key = isDisco(destination) ? file : file + ".wsy";
        const Stamp before = files ? stamp(key) : Stamp {};
        request.employee = loan.employee;
        request.loan = loan.loan;
        int response = 0;
        if (readOnly && !host::beginReads(snapshot, error)) {
            // No view of the batch's data: as good as a lost database.
            endOnLostDatabase(platform::translate(
                "Tavro", "the batch's view of the database cannot be opened: %1")
                                  .arg(QString::fromStdString(error))
                                  .toStdString());
        }
        if (!printStatement(request, response, error)) {
            result.status = host::kRunFailed;
            result.messages.push_back(error);
        } else {
            result.response = response;
            const host::CallOutcome& outcome = host::callOutcome();
            result.status = host::runStatus(outcome, response);
            // The messages the call showed are on standard error already.
            for (const host::CallFailure& failure : outcome.failures)
                if (!failure.shown)
                    result.messages.push_back(failure.text);
            // The files count only when this statement wrote them.
            const bool delivered
                = result.status == host::kRunDelivered || result.status == host::kRunIncomplete;
            const bool expected = isMetaFile(destination) || a.previewPrints;
            if (files && delivered && expected) {
                const Stamp after = stamp(key);
                if (!after.exists || after == before) {
                    result.status = host::kRunFailed;
                    result.messages.push_back(
                        platform::translate("Tavro", "the statement's file %1 was not written")
                            .arg(QString::fromStdString(key))
                            .toStdString());
                } else if (!listFiles(destination, loan.name, result.files, error)) {
                    result.status = host::kRunFailed;
                    result.messages.push_back(error);
                }
            }
            MailOutcome sent;
            if (mail && delivered)
                sent = mailStatement(
                    delivery, mailSettings.dryRun ? nullptr : &journal, loan, file, result);
            if (mail) {
                ::unlink(file.c_str());
                auditMail(request, sent, result);
            }
        }
        // The read-only transaction on the batch's snapshot goes on to the
        // next statement (the audit row goes on a connection of its own); a
        // statement that did not go cleanly may have spoilt it, so the next
        // one begins a fresh one.
        if (readOnly)
            host::endReads(result.status == host::kRunDelivered);
        // Who printed what, once the statement's status is known.
        result.status = recordStatement(auditRecordOfCall(request, result.status), auditMessage);
        // A statement whose audit row the database did not take because it
        // was lost meanwhile is not done: the worker ends as on any loss of
        // the database, and the runner prints it again once it is back.
        if (!auditMessage.empty())
            host::checkConnection();
        if (!auditMessage.empty())
            result.messages.push_back(auditMessage);
        std::fflush(stderr);
        if (!writeLine(encodeResult(loan.id, result)))
            return kExitFailure;
    }
    return 0;
}

} // namespace tavro::app
