// tavro batch: the statements of many loans into one folder, through
// worker processes that live for the whole batch.
#include "app/choices.h"
#include "app/commands.h"
#include "app/loan_list.h"
#include "app/mail_settings.h"
#include "app/module_loader.h"
#include "app/texts.h"
#include "batch/batch_lock.h"
#include "batch/batch_manifest.h"
#include "batch/batch_names.h"
#include "batch/batch_runner.h"
#include "host/batch_view.h"
#include "host/thread_state.h"
#include "mail/mail_journal.h"
#include "platform/translations.h"

#include <QStringList>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace tavro::app {

using batch::BatchLoan;
using batch::BatchLock;
using batch::BatchPlan;
using batch::choiceDifferences;
using batch::Choices;
using batch::EarlierRun;
using batch::LoanKey;
using batch::LoanResult;
using batch::readEarlierRun;
using batch::runBatch;
using batch::safePrefix;
using batch::shardOf;
using batch::statementName;
using batch::worseStatus;
using mail::JournalEntry;
using mail::MailJournal;

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translators and leaves the literal as it is.
// batchCommand translates it when it runs, once a language can be in place, which is too early to
// expect when constants are initialized.
const char* const kBatchHelp = QT_TRANSLATE_NOOP("Tavro",
    "tavro batch --db DB [--employee CODE] --out DIR [--jobs N] [--shard K/N] [--resume]\n"
    "            [--redo-changed] [--timeout SECONDS] [--retry-for SECONDS] [choices]\n"
    "Prints the statement of every loan (of one employee) with N worker processes that\n"
    "each print one statement after another. With --destination Disco each statement is\n"
    "DIR/EMPLOYEE-LOAN.pdf, with MetaFile DIR/EMPLOYEE-LOAN001.wmf ... and\n"
    "DIR/EMPLOYEE-LOAN.wsy; otherwise the pages go to the printer. Codes with other\n"
    "characters than letters, digits and '_' are written with '_' and a checksum of the\n"
    "codes: EMPLOYEE_X-LOAN~1a2b3c4d5e6f.\n"
    "DIR/manifest.jsonl (manifest-K-of-N.jsonl for a shard) gets one JSON line per\n"
    "loan as it ends, synced to the disk; a run that ends keeps one line per loan. One\n"
    "batch at a time writes a manifest: a second one ends at once (1), naming the\n"
    "first's PID and host. SIGINT, SIGTERM, SIGHUP: the workers get 10 s to end, then\n"
    "SIGKILL. Each statement ends with the status of tavro statement; the batch\n"
    "ends with the worst of them (0 < 3 < 2 < 1), or 128 + the signal that stopped it.\n"
    "Progress goes to standard error; standard output lists the loans (on a terminal\n"
    "only those that did not go cleanly) and a summary.\n"
    "With --destination Correo each statement is mailed to its employee (the settings\n"
    "below); DIR/mail-journal.jsonl records each message before it is sent and once the\n"
    "server took it. --resume sends only what was not sent; a message whose fate is\n"
    "unknown (the batch stopped while the server answered) is reported and sent again\n"
    "only with --resend-unknown. --dry-run writes DIR/EMPLOYEE-LOAN.eml and sends nothing.\n");

// The choices of this run that shape its files (batch_manifest.h), each
// written one way: the destination as the statement reads it.
Choices shapingChoices(const CommandLine& o)
{
    // These decide whether a statement is delivered, not what its files hold.
    static const std::set<std::string> unshaped = { "preview", "on-stop", "no-choice", "ui" };
    // The result is compared with the choices recorded by an earlier run, so two ways of writing
    // one choice must come out the same here, or --resume would take delivered loans for changed
    // ones.
    Choices c;
    for (const std::string& name : choiceOptions()) {
        // An option given with an empty value counts as one not given.
        if (!o.has(name) || unshaped.count(name) || o.value(name).empty())
            continue;
        std::string value = o.value(name);
        if (name == "destination") {
            if (value == "printer")
                continue; // the default
            // Each spelling isMetaFile accepts becomes MetaFile, and archivo or ARCHIVO becomes
            // Archivo. Other destinations are kept as they were typed.
            if (isMetaFile(value))
                value = "MetaFile";
            else if (QString::fromStdString(value).compare(
                         QStringLiteral("Archivo"), Qt::CaseInsensitive)
                == 0)
                value = "Archivo";
        }
        c[name] = value;
    }
    // A flag has no value, so its presence is recorded with an empty one. It cannot be mistaken
    // for an option, since options with empty values were left out above.
    for (const std::string& name : choiceFlags())
        if (o.has(name) && !unshaped.count(name))
            c[name] = "";
    return c;
}

// Why --resume cannot go on with the loans made with other choices.
std::string changedChoices(const EarlierRun& earlier, const Choices& now)
{
    // Keyed by the text of the difference, so loans that differ in the same way are told once,
    // with their number.
    std::map<std::string, size_t> differences; // how many loans differ so
    for (const LoanKey& key : earlier.changed) {
        // Each key in changed must also be in last; at() throws otherwise.
        const LoanResult& r = earlier.last.at(key);
        ++differences[r.choicesKnown
                ? choiceDifferences(r.choices, now)
                : Tavro::tr("their choices are not recorded (an older tavro made them)")
                      .toStdString()];
    }
    QStringList said;
    // With a single kind of difference the total in the message already counts it. With two, say 3
    // and 2 loans, the message starts with 5 and goes on "3 of them: ...; 2 of them: ...".
    for (const auto& [text, loans] : differences)
        said << (differences.size() == 1
                ? q(text)
                : Tavro::tr("%1 of them: %2").arg(QString::number(loans), q(text)));
    return Tavro::tr("--resume: %1 delivered statements in the manifest were made with other "
                     "choices (%2); run with the choices they were made with, add "
                     "--redo-changed to print them again with these, or leave out --resume to "
                     "start anew")
        .arg(QString::number(earlier.changed.size()), said.join(QStringLiteral("; ")))
        .toStdString();
}

// N is read first because it is the upper bound for K: 2/8 gives n = 8, then k = 2 within 1 to 8,
// while 9/8 fails on K. Text without a slash fails before either number is read. After a failure n
// may already be set, so the caller must not use the values.
bool parseShard(const std::string& text, int& k, int& n)
{
    const size_t slash = text.find('/');
    return slash != std::string::npos && parseInt(text.substr(slash + 1), 1, 1000000, n)
        && parseInt(text.substr(0, slash), 1, n, k);
}

} // namespace

// Works from the cheap checks to the costly ones: options, the folder, the lock, the view of the
// database, the manifest and journal of an earlier run, then the list of loans for runBatch. A
// failure in any of these steps reports its reason and returns before a worker is started.
int batchCommand(const Words& words, int& argc, char** argv)
{
    CommandLine o("batch");
    int exitCode = 0;
    if (!parseCommand(o, words, platform::translate("Tavro", kBatchHelp).toStdString(), exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    BatchPlan plan;
    plan.program = selfDirectory() + "/tavro";
    plan.say = &fail;
    std::string out = o.value("out");
    if (out.empty()) {
        fail(Tavro::tr("--out is required: the folder that receives the statements").toStdString());
        return kExitFailure;
    }
    if (o.has("jobs") && !parseInt(o.value("jobs"), 1, 64, plan.jobs)) {
        fail(Tavro::tr("--jobs takes a whole number from 1 to 64, not '%1'")
                 .arg(q(o.value("jobs")))
                 .toStdString());
        return kExitFailure;
    }
    if (o.has("timeout") && !parseInt(o.value("timeout"), 1, 86400, plan.timeoutSeconds)) {
        fail(Tavro::tr("--timeout takes a number of seconds from 1 to 86400, not '%1'")
                 .arg(q(o.value("timeout")))
                 .toStdString());
        return kExitFailure;
    }
    if (o.has("retry-for") && !parseInt(o.value("retry-for"), 0, 86400, plan.retrySeconds)) {
        fail(Tavro::tr("--retry-for takes a number of seconds from 0 to 86400, not '%1'")
                 .arg(q(o.value("retry-for")))
                 .toStdString());
        return kExitFailure;
    }
    // Without --shard this is shard 1 of 1, and the tests on shards > 1 below leave every loan in.
    int shard = 1, shards = 1;
    if (o.has("shard") && !parseShard(o.value("shard"), shard, shards)) {
        fail(Tavro::tr("--shard takes K/N with 1 <= K <= N, for example 2/8, not '%1'")
                 .arg(q(o.value("shard")))
                 .toStdString());
        return kExitFailure;
    }
    // The prefix becomes part of file names inside the folder, so a path separator in it would
    // lead elsewhere. An empty prefix is the usual case and adds nothing to the names.
    const std::string prefix = o.value("file");
    if (!safePrefix(prefix)) {
        fail(Tavro::tr("--file in a batch is a prefix of every file name, made of letters, "
                       "digits, '_' and '-', not '%1'; the folder is --out")
                 .arg(q(prefix))
                 .toStdString());
        return kExitFailure;
    }
    std::string error;
    const std::string destination = o.value("destination");
    platform::BatchAnswers answers;
    if (!readChoices(
            o, isDisco(destination) || isMetaFile(destination) ? "x" : "", answers, error)) {
        fail(error);
        return kExitFailure;
    }
    const bool mail = isMail(destination);
    MailSettings mailSettings;
    if (mail && !readMailSettings(o, mailSettings, error)) {
        fail(error);
        return kExitFailure;
    }
    mailSettings.resendUnknown = o.has("resend-unknown");
    // Makes the last folder of the path alone; its parent must exist. EEXIST is no failure here,
    // since a run may go on in its old folder, but a plain file of that name gives it as well,
    // which is why the kind is checked next.
    if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        fail(Tavro::tr("cannot create the folder %1: %2")
                 .arg(q(out), QString::fromLocal8Bit(std::strerror(errno)))
                 .toStdString());
        return kExitFailure;
    }
    // stat follows symbolic links, so a link to a folder is accepted.
    struct stat st { };
    if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail(Tavro::tr("--out %1 is not a folder; name a folder for the statements")
                 .arg(q(out))
                 .toStdString());
        return kExitFailure;
    }
    // Made absolute so that the paths built from it mean the same whatever the working folder of
    // the process that uses them.
    plan.out = std::filesystem::absolute(out).lexically_normal().string();
    // With the password of --db-password-file: the workers have it
    // through their pipe, never on a command line.
    if (!databaseLocation(o, plan.db, error)) {
        fail(error);
        return kExitFailure;
    }
    // Only a file's path is made absolute. A PostgreSQL address would get the working folder put
    // before it, and normalizing would reduce its double slash to one.
    if (plan.db.rfind("postgresql://", 0) != 0 && plan.db.rfind("postgres://", 0) != 0)
        plan.db = std::filesystem::absolute(plan.db).lexically_normal().string();
    // The option decides, not the number of shards: --shard 2/8 gives manifest-2-of-8.jsonl, and
    // --shard 1/1 gives manifest-1-of-1.jsonl and not manifest.jsonl. A shard is therefore resumed
    // with the same K/N. With names of their own, shards can share one folder.
    plan.manifest = plan.out + "/"
        + (o.has("shard")
                ? "manifest-" + std::to_string(shard) + "-of-" + std::to_string(shards) + ".jsonl"
                : std::string("manifest.jsonl"));
    plan.freshManifest = !o.has("resume");
    if (o.has("redo-changed") && !o.has("resume")) {
        fail(Tavro::tr("--redo-changed goes with --resume: without it every loan is printed anew")
                 .toStdString());
        return kExitFailure;
    }
    // Must be set before the earlier run is read, which compares its loans with these choices.
    plan.choices = shapingChoices(o);
    // Held until the batch ends: before the manifest is read or emptied.
    BatchLock lock;
    // The lock goes by the manifest's bare name: for the folder /x/out, 6 characters long, the
    // text from position 7 on is manifest.jsonl.
    if (!lock.acquire(plan.out, plan.manifest.substr(plan.out.size() + 1), error)) {
        fail(error);
        return kExitFailure;
    }
    // The plan has only a pointer. The lock is a local of this function and so outlives runBatch.
    plan.lock = &lock;
    // Opened after the lock is held, so a second batch on the same manifest ends without touching
    // the database.
    if (!openDatabase(o))
        return kExitFailure;
    // The batch's one view of the data: the loans, the count of MSP that is
    // every statement's progress total, and (on PostgreSQL) the snapshot the
    // workers read on, so that every statement sees the data as it stood now.
    if (!host::beginBatchView(plan.snapshot, error)) {
        fail(Tavro::tr("cannot begin the batch's reading of the database: %1")
                 .arg(q(error))
                 .toStdString());
        return kExitFailure;
    }
    std::vector<host::MSPRecord> rows;
    std::vector<UnreadableLoan> unreadable;
    // A shard reads the whole rows of its own loans alone.
    const auto mine = [shard, shards](const std::string& employee, const std::string& loan) {
        return shardOf(employee, loan, shards) == shard;
    };
    // For a single shard an empty function is passed and no row is held back by its key. Rows that
    // cannot be read are gathered in unreadable, so one bad row does not end the batch.
    if (!readLoans(o.value("employee"), rows, error, &unreadable,
            shards > 1 ? std::function<bool(const std::string&, const std::string&)>(mine)
                       : nullptr)) {
        fail(error);
        return kExitFailure;
    }
    plan.mspRows = host::threadState().MSPTable.records();
    EarlierRun earlier;
    // Without --resume earlier stays empty, and the steps that use it below do nothing. It is read
    // under the lock, while no other batch writes this manifest.
    if (o.has("resume") && !readEarlierRun(plan.manifest, plan.out, plan.choices, earlier, error)) {
        fail(error);
        return kExitFailure;
    }
    if (!earlier.changed.empty() && !o.has("redo-changed")) {
        fail(changedChoices(earlier, plan.choices));
        return kExitFailure;
    }
    // Reached with entries only under --redo-changed. The files each of these loans had are handed
    // on with the plan, by loan.
    for (const LoanKey& key : earlier.changed)
        plan.replaced[key] = earlier.last.at(key).files;
    const std::map<LoanKey, bool>& done = earlier.done;

    // What the mail journal says was sent, or may have been.
    std::map<std::pair<std::string, std::string>, JournalEntry> journal;
    // Named by the same rule as the manifest, so a resumed shard finds its own journal.
    const std::string journalPath = plan.out + "/"
        + (o.has("shard") ? "mail-journal-" + std::to_string(shard) + "-of-"
                    + std::to_string(shards) + ".jsonl"
                          : std::string("mail-journal.jsonl"));
    // A dry run does not read the journal. The map then stays empty and no loan is left out
    // because of it.
    const bool sending = mail && !mailSettings.dryRun;
    if (sending && !MailJournal::read(journalPath, journal, error)) {
        fail(error);
        return kExitFailure;
    }
    if (sending && !o.has("resume") && !journal.empty()) {
        fail(Tavro::tr("%1 records the messages of an earlier run (%2 statements); a new run "
                       "would mail them again. Finish that run with --resume, or give a new "
                       "--out folder for a new one")
                 .arg(q(journalPath))
                 .arg(journal.size())
                 .toStdString());
        return kExitFailure;
    }
    size_t unknown = 0;

    std::vector<BatchLoan> loans;
    std::set<std::string> names;
    // The order of the tests matters: the shard first, then what the journal says, and the
    // manifest last. A loan that passes them all goes on the list.
    for (const host::MSPRecord& m : rows) {
        if (shards > 1 && shardOf(m.EMPLEADO, m.N_PRESTAMO, shards) != shard)
            continue;
        // Finds nothing unless this run sends mail, as the journal is read in that case alone.
        const auto sent = journal.find({ m.EMPLEADO, m.N_PRESTAMO });
        if (sent != journal.end() && sent->second.state == "sent") {
            ++plan.skipped;
            continue;
        }
        // With --resend-unknown such a loan falls through. The manifest test below does not hold
        // it back either, since the run is sending, so its message goes on the list again.
        if (sent != journal.end() && sent->second.state == "sending"
            && !mailSettings.resendUnknown) {
            // Counted apart from the skipped loans: those are settled, while these change the exit
            // status at the end.
            ++unknown;
            std::printf("%s\n",
                Tavro::tr("unknown  %1 %2: the message to %3 (Message-ID <%4>) went to the server "
                          "as the earlier run stopped, and may have been received; not sent "
                          "again (--resend-unknown sends it)")
                    .arg(q(m.EMPLEADO), q(m.N_PRESTAMO), q(sent->second.to),
                        q(sent->second.messageId))
                    .toStdString()
                    .c_str());
            continue;
        }
        // Mail that is sent goes by the journal alone: a manifest line of a dry run
        // in the same folder says nothing about what the server took.
        if (done.count({ m.EMPLEADO, m.N_PRESTAMO }) && !sending) {
            ++plan.skipped;
            continue;
        }
        // With the prefix june and the statement name 12-34 the loan gets june-12-34; without a
        // prefix it stays 12-34.
        BatchLoan l { m.EMPLEADO, m.N_PRESTAMO,
            (prefix.empty() ? "" : prefix + "-") + statementName(m.EMPLEADO, m.N_PRESTAMO), {} };
        // Names differ by construction; two that met all the same would overwrite.
        if (!names.insert(l.name).second)
            l.refusal = Tavro::tr("another loan of this batch has the file name %1; print this "
                                  "one alone with tavro statement")
                            .arg(q(l.name))
                            .toStdString();
        loans.push_back(l);
    }
    // A row of MSP that cannot be read fails its loan, named by its key;
    // the other loans are printed.
    for (const UnreadableLoan& u : unreadable) {
        // Only the key of such a row is needed to find its shard, so the failure is told by the
        // one shard that owns the loan.
        if (shards > 1 && shardOf(u.employee, u.loan, shards) != shard)
            continue;
        loans.push_back({ u.employee, u.loan,
            (prefix.empty() ? "" : prefix + "-") + statementName(u.employee, u.loan),
            Tavro::tr("%1; the loan was not printed. Correct the row in MSP and print it again "
                      "(--resume prints the loans not delivered).")
                .arg(q(u.error))
                .toStdString() });
    }
    // The options go on as they were typed, not in the form shapingChoices gives them. --file is
    // left out because each loan has its own name, which already holds the prefix.
    for (const std::string& name : choiceOptions())
        if (name != "file" && name != "ui" && o.has(name))
            plan.workerWords.insert(plan.workerWords.end(), { "--" + name, o.value(name) });
    for (const std::string& name : choiceFlags())
        if (o.has(name))
            plan.workerWords.push_back("--" + name);
    // Before a worker starts: the statements must have a printer to go to.
    if (!checkPrinter(answers, o.value("printer"), error)) {
        fail(error);
        return kExitFailure;
    }
    if (mail) {
        // The pace is the batch's: each worker keeps its share of it.
        MailSettings worker = mailSettings;
        // With 60 messages a minute and --jobs 4 each worker gets 15. The copy leaves the batch's
        // own settings as they were.
        worker.ratePerMinute = mailSettings.ratePerMinute / plan.jobs;
        const std::vector<std::string> words = mailWords(worker);
        plan.workerWords.insert(plan.workerWords.end(), words.begin(), words.end());
        // All workers get the same journal path, the one this run has just read.
        plan.workerWords.insert(plan.workerWords.end(), { "--mail-journal", journalPath });
    }
    // The lines printed above must be out before other processes start: text left in the buffer
    // would appear late, and a forked child could write it a second time.
    std::fflush(stdout);
    int status = runBatch(plan, loans);
    if (unknown > 0) {
        std::printf("%s\n",
            Tavro::tr("%1 statements of unknown fate were not sent again; ask the employees, or "
                      "run again with --resume --resend-unknown")
                .arg(unknown)
                .toStdString()
                .c_str());
        // Statements left in doubt keep the batch from ending as a clean one: if all the others
        // gave 0, the status is still 1.
        status = worseStatus(status, 1);
    }
    return status;
}

} // namespace tavro::app
