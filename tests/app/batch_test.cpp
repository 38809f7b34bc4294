// tavro batch run as a user runs it, on the demo company: worker processes
// that print loan after loan, every destination, the manifest, --resume,
// --shard, safe file names, faults of a worker, signals and the progress.
#include "host/services.h"
#include "host/thread_state.h"
#include "support/cups_server.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavro::test {
namespace {

namespace fs = std::filesystem;
using Loan = std::pair<std::string, std::string>; // employee, loan

std::string faultModule()
{
    return buildDir() + "/lib/libtavro_fault_module.so";
}

struct Ran {
    int exit = -1;
    std::string out, err;
};

// A whole tavro process; env holds NAME=VALUE words put before it.
Ran tavro(const TempDir& dir, const std::vector<std::string>& args,
    const std::vector<std::string>& env = {})
{
    std::string cmd;
    for (const std::string& e : env)
        cmd += e + " ";
    cmd += shellQuote(tavroPath());
    for (const std::string& a : args)
        cmd += " " + shellQuote(a);
    cmd += " >" + shellQuote(dir.file("run.out")) + " 2>" + shellQuote(dir.file("run.err"));
    const int status = std::system(cmd.c_str());
    Ran r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir.file("run.out"));
    r.err = readFile(dir.file("run.err"));
    return r;
}

std::vector<QJsonObject> manifest(const std::string& path)
{
    std::vector<QJsonObject> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        EXPECT_TRUE(d.isObject()) << "not a JSON line: " << line;
        lines.push_back(d.object());
    }
    return lines;
}

std::string str(const QJsonObject& o, const char* key)
{
    return o.value(QString::fromLatin1(key)).toString().toStdString();
}

Loan loanOf(const QJsonObject& o)
{
    return { str(o, "employee"), str(o, "loan") };
}

std::map<Loan, QJsonObject> byLoan(const std::vector<QJsonObject>& lines)
{
    std::map<Loan, QJsonObject> m;
    for (const QJsonObject& o : lines)
        m[loanOf(o)] = o;
    return m;
}

std::string sha256(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex().toStdString();
}

// The statement's text as pdftotext reads it, with the time of the run masked.
std::string pdfText(const std::string& pdf)
{
    return std::regex_replace(runShell("pdftotext -raw " + shellQuote(pdf) + " - 2>&1").out,
        std::regex(R"(\b\d{2}\.\d{2}\.\d{2}\b)"), "TIME");
}

// The workers still running for a batch into out, by their command lines.
int workersOf(const std::string& out)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string cmdline = readFile(entry.path().string() + "/cmdline");
        if (cmdline.find(std::string("batch-worker") + '\0') != std::string::npos
            && cmdline.find(out) != std::string::npos)
            ++count;
    }
    return count;
}

// Copies of a demo loan (1020304050/1002, no interest, one page) under
// other codes, with their employee row, on the calling thread's connection.
void addLoansHere(const std::vector<Loan>& loans)
{
    exec("CREATE TEMP TABLE m AS SELECT * FROM MSP WHERE EMPLEADO = '1020304050' AND "
         "N_PRESTAMO = '1002'");
    exec("CREATE TEMP TABLE e AS SELECT * FROM EMP WHERE EMPLEADO = '1020304050'");
    std::set<std::string> employees;
    for (const auto& [employee, loan] : loans) {
        exec("UPDATE m SET EMPLEADO = " + host::FNSQLFMT(employee)
            + ", N_PRESTAMO = " + host::FNSQLFMT(loan));
        exec("INSERT INTO MSP SELECT * FROM m");
        if (employees.insert(employee).second && employee != "1020304050") {
            exec("UPDATE e SET EMPLEADO = " + host::FNSQLFMT(employee));
            exec("INSERT INTO EMP SELECT * FROM e");
        }
    }
    exec("DROP TABLE m");
    exec("DROP TABLE e");
}

// Every loan of MSP, on the calling thread's connection.
std::vector<Loan> loansHere()
{
    std::vector<Loan> loans;
    host::ThreadState& t = host::threadState();
    EXPECT_TRUE(t.MSPTable.setSql("SELECT * FROM MSP ORDER BY EMPLEADO, N_PRESTAMO"));
    while (t.MSPTable.next())
        loans.push_back({ t.MSP.EMPLEADO, t.MSP.N_PRESTAMO });
    return loans;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = dir.file("demo.db");
        const Ran init = tavro(dir, { "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out << init.err;
    }

    void addLoans(const std::vector<Loan>& loans)
    {
        std::string error;
        ASSERT_TRUE(host::openDatabase(db, error)) << error;
        addLoansHere(loans);
        host::closeDatabase();
    }

    // Loan 1020304050/BADLIB: a copy of 1002 whose ledger holds a row with
    // a date that is not one, so its statement is incomplete (status 3).
    void addIncompleteLoan()
    {
        addLoans({ { "1020304050", "BADLIB" } });
        std::string error;
        ASSERT_TRUE(host::openDatabase(db, error)) << error;
        exec("INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, "
             "FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('1020304050', 'BADLIB', 'K01', '', 'N', "
             "'C', '2021-02-30', 10, 0, 0)");
        host::closeDatabase();
    }

    std::vector<Loan> allLoans()
    {
        std::string error;
        EXPECT_TRUE(host::openDatabase(db, error)) << error;
        const std::vector<Loan> loans = loansHere();
        host::closeDatabase();
        return loans;
    }

    TempDir dir;
    std::string db;
};

TEST_F(BatchTest, EveryStatementOfAWorkerIsTheStatementPrintedAlone)
{
    // A ledger row that is not a date: delivered with a message, status 3.
    addIncompleteLoan();
    const std::string out = dir.file("out");
    const Ran batch = tavro(dir,
        { "batch", "--db", db, "--out", out, "--jobs", "3", "--destination", "Disco", "--company",
            "Lacteos del Norte" });
    // Three demo loans miss a reference: ended early, the worst status here.
    EXPECT_EQ(batch.exit, 2) << batch.out << batch.err;
    const std::map<Loan, QJsonObject> lines = byLoan(manifest(out + "/manifest.jsonl"));
    const std::vector<Loan> loans = allLoans();
    ASSERT_EQ(lines.size(), loans.size()) << batch.out;
    for (const Loan& loan : loans) {
        SCOPED_TRACE(loan.first + "/" + loan.second);
        const std::string alone = dir.file("alone.pdf");
        fs::remove(alone);
        const Ran r = tavro(dir,
            { "statement", "--db", db, "--employee", loan.first, "--loan", loan.second,
                "--destination", "Disco", "--file", alone, "--company", "Lacteos del Norte" });
        const QJsonObject& line = lines.at(loan);
        EXPECT_EQ(line.value(QStringLiteral("status")).toInt(), r.exit) << r.out << r.err;
        if (r.exit != 0)
            continue;
        const std::string name = loan.first + "-" + loan.second + ".pdf";
        EXPECT_EQ(pdfText(out + "/" + name), pdfText(alone));
    }
}

TEST_F(BatchTest, TheBatchEndsWithTheWorstStatusOfItsStatements)
{
    addIncompleteLoan();
    struct Case {
        const char* employee;
        int exit;
    } cases[] = {
        { "80123987", 0 }, // delivered
        { "1020304050", 3 }, // delivered, and BADLIB incomplete
        { "11111111", 2 }, // ended early: the employee is missing
        { "", 2 }, // all of them: ended early is worse than incomplete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.employee);
        std::vector<std::string> args = { "batch", "--db", db, "--out",
            dir.file(std::string("out-") + c.employee), "--destination", "Disco", "--jobs", "2" };
        if (*c.employee)
            args.insert(args.end(), { "--employee", c.employee });
        const Ran r = tavro(dir, args);
        EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    }
}

TEST_F(BatchTest, EachDestinationWritesItsFilesAndTheManifestDescribesThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> choices;
        std::vector<std::string> files; // of loan 80123987/4001, in the manifest's order
    } cases[] = {
        { "Disco", { "--destination", "Disco" }, { "80123987-4001.pdf" } },
        { "Disco with a prefix", { "--destination", "Disco", "--file", "dic-2026" },
            { "dic-2026-80123987-4001.pdf" } },
        { "MetaFile", { "--destination", "MetaFile", "--preview", "close" },
            { "80123987-4001001.wmf", "80123987-4001002.wmf", "80123987-4001003.wmf",
                "80123987-4001.wsy" } },
        { "metafile in small letters", { "--destination", "metafile", "--preview", "close" },
            { "80123987-4001001.wmf", "80123987-4001002.wmf", "80123987-4001003.wmf",
                "80123987-4001.wsy" } },
        { "printer, preview closed", { "--preview", "close" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string("out-") + std::to_string(&c - cases));
        std::vector<std::string> args
            = { "batch", "--db", db, "--out", out, "--employee", "80123987" };
        args.insert(args.end(), c.choices.begin(), c.choices.end());
        const Ran r = tavro(dir, args);
        EXPECT_EQ(r.exit, 0) << r.out << r.err;
        const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(str(lines[0], "outcome"), "delivered");
        const QJsonArray files = lines[0].value(QStringLiteral("files")).toArray();
        std::vector<std::string> names;
        for (const QJsonValue& v : files) {
            const QJsonObject f = v.toObject();
            names.push_back(str(f, "name"));
            const std::string path = out + "/" + names.back();
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_EQ(f.value(QStringLiteral("size")).toInteger(),
                static_cast<qint64>(fs::file_size(path)));
            EXPECT_EQ(str(f, "sha256"), sha256(path));
        }
        EXPECT_EQ(names, c.files);
        // The folder holds the listed files and the manifest, nothing else.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(out))
            ++entries;
        EXPECT_EQ(entries, c.files.size() + 1);
        EXPECT_NE(r.out.find("tavro batch: 1 of 1 statements"), std::string::npos) << r.out;
    }
}

// The private CUPS server of tests/support/cups_server.sh: a queue whose
// jobs arrive as PDF files, one per job.
TEST_F(BatchTest, APrinterQueueGetsOneJobPerStatement)
{
    CupsServer server;
    if (!server.available())
        GTEST_SKIP() << server.reason();
    const std::string cups = server.dir();

    const std::string out = dir.file("out");
    const Ran r = tavro(dir,
        { "batch", "--db", db, "--out", out, "--employee", "1020304050", "--printer", "tavro-pdf",
            "--jobs", "2" },
        { "CUPS_SERVER=" + shellQuote(server.socket()) });
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(str(line, "outcome"), "delivered");
        EXPECT_TRUE(line.value(QStringLiteral("files")).toArray().isEmpty());
    }
    // The queue writes each job as a PDF of its own.
    size_t pdfs = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pdfs < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pdfs = 0;
        for (const auto& e : fs::directory_iterator(cups + "/out"))
            pdfs += e.path().extension() == ".pdf";
    }
    EXPECT_EQ(pdfs, 2u) << readFile(cups + "/log/error_log");
}

TEST_F(BatchTest, ResumeRedoesOnlyTheLoansWhoseFilesAreMissingOrChanged)
{
    const std::string out = dir.file("out");
    ASSERT_EQ(
        tavro(dir, { "batch", "--db", db, "--out", out, "--jobs", "2", "--destination", "Disco" })
            .exit,
        2);
    fs::remove(out + "/79456123-2001.pdf");
    std::ofstream(out + "/80123987-4001.pdf", std::ios::app) << "changed";
    const size_t before = manifest(out + "/manifest.jsonl").size();

    const Ran r = tavro(dir,
        { "batch", "--db", db, "--out", out, "--jobs", "2", "--destination", "Disco", "--resume" });
    EXPECT_EQ(r.exit, 2) << r.out << r.err;
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    std::set<Loan> again;
    for (size_t i = before; i < lines.size(); ++i)
        again.insert(loanOf(lines[i]));
    // The two touched statements, and the three that ended early before.
    const std::set<Loan> expected = { { "79456123", "2001" }, { "80123987", "4001" },
        { "52789456", "9001" }, { "11111111", "9002" }, { "71234567", "9003" } };
    EXPECT_EQ(again, expected);
    EXPECT_EQ(lines.size() - before, expected.size());
    EXPECT_NE(r.out.find("; 6 done before"), std::string::npos) << r.out;
    EXPECT_EQ(sha256(out + "/80123987-4001.pdf"),
        str(byLoan(lines)
                .at({ "80123987", "4001" })
                .value(QStringLiteral("files"))
                .toArray()[0]
                .toObject(),
            "sha256"));
}

TEST_F(BatchTest, FileNamesStayInsideOutAndApartWhateverTheCodes)
{
    const std::vector<Loan> odd = {
        { "../../escaped", "1" },
        { "a/b", "1" },
        { "a b", "1" },
        { "a_b", "1" },
        { "A-B", "C" },
        { "A", "B-C" },
        { "..", "..." },
        { ".", "/" },
        { "Ñandú", "7" },
        { "N_and_", "7" },
    };
    addLoans(odd);
    const std::string out = dir.file("box/out");
    fs::create_directories(out);
    const Ran r = tavro(
        dir, { "batch", "--db", db, "--out", out, "--destination", "Disco", "--jobs", "3" });
    EXPECT_EQ(r.exit, 2) << r.out << r.err; // the demo loans that miss a reference
    const std::map<Loan, QJsonObject> lines = byLoan(manifest(out + "/manifest.jsonl"));
    std::set<std::string> names;
    for (const Loan& loan : odd) {
        SCOPED_TRACE(loan.first + " / " + loan.second);
        ASSERT_TRUE(lines.count(loan));
        const QJsonObject& line = lines.at(loan);
        EXPECT_EQ(str(line, "outcome"), "delivered");
        const QJsonArray files = line.value(QStringLiteral("files")).toArray();
        ASSERT_EQ(files.size(), 1);
        const std::string name = str(files[0].toObject(), "name");
        EXPECT_TRUE(std::regex_match(name, std::regex(R"([A-Za-z0-9_][A-Za-z0-9_~-]*\.pdf)")))
            << name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_TRUE(fs::is_regular_file(out + "/" + name));
    }
    // Plain codes keep their name; nothing was written beside or above out.
    EXPECT_TRUE(names.count("a_b-1.pdf"));
    EXPECT_TRUE(fs::is_regular_file(out + "/1020304050-1001.pdf"));
    for (const auto& e : fs::recursive_directory_iterator(dir.file("box")))
        if (e.path() != fs::path(out)) {
            EXPECT_EQ(e.path().parent_path(), fs::path(out)) << e.path();
        }
    EXPECT_FALSE(fs::exists(dir.file("escaped")));
}

TEST_F(BatchTest, AWorkerThatDiesOrHangsFailsItsLoanAloneAndIsReplaced)
{
    // The fault module ends its process for loan CRASH, never returns for
    // HANG, and prints any other loan at once.
    addLoans({ { "1020304050", "CRASH" }, { "1020304050", "HANG" } });
    const std::string out = dir.file("out");
    // A worker's start counts against the timeout: on a loaded machine under
    // the sanitizers a start alone can take seconds, so the limit leaves room
    // for it and only the HANG loan outlasts it.
    const Ran r
        = tavro(dir, { "batch", "--db", db, "--out", out, "--jobs", "2", "--timeout", "15" },
            { "TAVRO_MODULE=" + shellQuote(faultModule()) });
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    const std::map<Loan, QJsonObject> loans = byLoan(lines);
    EXPECT_EQ(lines.size(), loans.size());
    EXPECT_EQ(loans.size(), allLoans().size());
    struct Case {
        Loan loan;
        const char* says;
    } faults[] = {
        { { "1020304050", "CRASH" }, "the worker printing this statement ended" },
        { { "1020304050", "HANG" }, "the statement took longer than 15 s; its worker was stopped" },
    };
    for (const Case& c : faults) {
        SCOPED_TRACE(c.loan.second);
        const QJsonObject& line = loans.at(c.loan);
        EXPECT_EQ(str(line, "outcome"), "failed");
        EXPECT_EQ(line.value(QStringLiteral("status")).toInt(), 1);
        const QJsonArray messages = line.value(QStringLiteral("messages")).toArray();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_NE(messages.last().toString().toStdString().find(c.says), std::string::npos);
    }
    for (const auto& [loan, line] : loans)
        if (loan.second != "CRASH" && loan.second != "HANG") {
            SCOPED_TRACE(loan.first + "/" + loan.second);
            EXPECT_EQ(str(line, "outcome"), "delivered");
        }
    EXPECT_EQ(workersOf(out), 0);
}

TEST_F(BatchTest, AWorkerThatCannotSetItselfUpStopsTheBatchWithTheReason)
{
    const std::string out = dir.file("out");
    const Ran r = tavro(dir, { "batch", "--db", db, "--out", out, "--jobs", "3" },
        { "TAVRO_MODULE=" + shellQuote(dir.file("no-such-module.so")) });
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("a batch worker could not start (ended with exit status 1): tavro: "
                         "cannot load the statement module"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("11 statements not printed"), std::string::npos) << r.err;
    EXPECT_TRUE(manifest(out + "/manifest.jsonl").empty());
    EXPECT_EQ(workersOf(out), 0);
}

TEST_F(BatchTest, SignalsReachTheWorkersAndWhatFinishedStaysRecorded)
{
    // Two loans that never end keep both workers busy once the others are printed.
    addLoans({ { "99999999", "HANG1" }, { "99999999", "HANG2" } });
    const size_t finishing = allLoans().size() - 2;
    for (int sig : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(sigabbrev_np(sig));
        const std::string out = dir.file(std::string("out-") + sigabbrev_np(sig));
        const std::string err = dir.file("signal.err");
        // The HANG loans say on this FIFO that a worker holds them. It is open
        // for reading before the batch starts, so their writes never wait.
        const std::string held = dir.file(std::string("held-") + sigabbrev_np(sig));
        ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
        const int heldFd = ::open(held.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(heldFd, 0);
        std::vector<std::string> args
            = { tavroPath(), "batch", "--db", db, "--out", out, "--jobs", "2" };
        std::vector<char*> argv = cStrings(args);
        std::vector<std::string> env = { "TAVRO_MODULE=" + faultModule(),
            "QT_QPA_PLATFORM=offscreen", "TAVRO_FAULT_HELD=" + held };
        std::vector<char*> envp = cStrings(env);
        // A launcher that leaves SIGINT ignored would test nothing.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(
            &files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        // A check that fails before the signal leaves no batch behind (its
        // workers end with it).
        struct Reaper {
            pid_t pid;
            int fd;
            ~Reaper()
            {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
                ::close(fd);
            }
        } reaper { pid, heldFd };

        // Hold until both workers are inside a HANG loan. A worker is handed
        // its next loan only once the runner has recorded its last one, so
        // then every other loan is in the manifest, however slowly the
        // workers started.
        std::string said;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        auto running = [pid] {
            siginfo_t info {};
            return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                && info.si_pid == 0;
        };
        while (std::count(said.begin(), said.end(), '\n') < 2
            && std::chrono::steady_clock::now() < until && running()) {
            pollfd p { heldFd, POLLIN, 0 };
            char buffer[64];
            ssize_t n = 0;
            if (::poll(&p, 1, 100) > 0 && (n = ::read(heldFd, buffer, sizeof buffer)) > 0)
                said.append(buffer, static_cast<size_t>(n));
            else if (n == 0 && (p.revents & POLLHUP))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        auto lineSet = [](const std::string& text) {
            std::set<std::string> set;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                set.insert(line);
            return set;
        };
        ASSERT_EQ(lineSet(said), (std::set<std::string> { "HANG1", "HANG2" }))
            << "both workers are printing a HANG loan; " << readFile(err);
        ASSERT_EQ(manifest(out + "/manifest.jsonl").size(), finishing);
        ASSERT_EQ(workersOf(out), 2);
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        reaper.pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_EQ(workersOf(out), 0);
        // Each held worker got the signal itself from the runner, not the
        // SIGKILL that ends workers still there 10 s later (that one leaves
        // no word). The batch waits for its workers, so their words are in.
        std::string heard;
        char buffer[64];
        for (ssize_t n; (n = ::read(heldFd, buffer, sizeof buffer)) > 0;)
            heard.append(buffer, static_cast<size_t>(n));
        const std::string name = std::string(" SIG") + sigabbrev_np(sig);
        EXPECT_EQ(lineSet(heard), (std::set<std::string> { "HANG1" + name, "HANG2" + name }));
        const std::string stopped = readFile(err);
        EXPECT_NE(stopped.find(std::string("stopped by SIG") + sigabbrev_np(sig) + ": "
                      + std::to_string(finishing)
                      + " statements finished, 2 interrupted, 0 "
                        "not begun; run the same command with "
                        "--resume"),
            std::string::npos)
            << stopped;
        const std::map<Loan, QJsonObject> lines = byLoan(manifest(out + "/manifest.jsonl"));
        EXPECT_EQ(lines.size(), finishing + 2);
        EXPECT_EQ(str(lines.at({ "99999999", "HANG1" }), "outcome"), "interrupted");
        EXPECT_EQ(str(lines.at({ "99999999", "HANG2" }), "outcome"), "interrupted");
    }
}

TEST_F(BatchTest, ProgressIsABarOnATerminalAndPlainLinesOtherwise)
{
    // Not a terminal: one plain line at the end, every loan listed.
    Ran plain
        = tavro(dir, { "batch", "--db", db, "--out", dir.file("plain"), "--destination", "Disco" });
    EXPECT_EQ(plain.err.find('\r'), std::string::npos) << plain.err;
    EXPECT_TRUE(std::regex_search(
        plain.err, std::regex(R"(tavro batch: 11/11  100%  [0-9.]+/s  0:0\d in all)")))
        << plain.err;
    EXPECT_NE(
        plain.out.find("1020304050 1001 delivered (status 0, GLOBALRESPONSE=1)"), std::string::npos)
        << plain.out;

    // A terminal: the bar drawn in place, and only the loans that did not go cleanly.
    // Enough loans, one worker, that drawing at every statement would show.
    std::vector<Loan> extra;
    for (int i = 0; i < 40; ++i)
        extra.push_back({ "1020304050", "S" + std::to_string(100 + i) });
    addLoans(extra);
    const auto began = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string out = dir.file("tty");
        execl(tavroPath().c_str(), "tavro", "batch", "--db", db.c_str(), "--out", out.c_str(),
            "--destination", "Disco", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        shown.append(buffer, static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(WEXITSTATUS(status), 2) << shown;
    EXPECT_TRUE(std::regex_search(
        shown, std::regex(R"(\r\[#{20}\]  51/51  100%  [0-9.]+/s  0:0\d in all)")))
        << shown;
    // At most four drawings a second, and the last one.
    size_t drawings = 0;
    for (size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1))
        ++drawings;
    EXPECT_LE(static_cast<double>(drawings), 4 * seconds + 2) << seconds << " s\n" << shown;
    EXPECT_EQ(shown.find("delivered (status 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("11111111 9002 ended (status 2, GLOBALRESPONSE=2)"), std::string::npos)
        << shown;
}

TEST_F(BatchTest, BadBatchRequestsSayWhatToDo)
{
    std::ofstream(dir.file("a-file")) << "x";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        { { "--shard", "5/4" }, "--shard takes K/N with 1 <= K <= N" },
        { { "--shard", "0/4" }, "--shard takes K/N" },
        { { "--shard", "two" }, "--shard takes K/N" },
        { { "--jobs", "0" }, "--jobs takes a whole number from 1 to 64, not '0'" },
        { { "--timeout", "soon" }, "--timeout takes a number of seconds" },
        { { "--ui", "window" }, "--ui window is for tavro statement" },
        { { "--destination", "Disco", "--file", "../up" }, "--file in a batch is a prefix" },
        { { "--destination", "Disk" }, "--destination takes Disco, MetaFile, Archivo or printer" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = { "batch", "--db", db, "--out", dir.file("bad") };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = tavro(dir, args);
        EXPECT_EQ(r.exit, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("bad/manifest.jsonl")));
    }
    // A manifest planted as a link is not written through.
    fs::create_directories(dir.file("linked"));
    std::ofstream(dir.file("elsewhere")) << "kept\n";
    fs::create_symlink(dir.file("elsewhere"), dir.file("linked/manifest.jsonl"));
    const Ran linked = tavro(
        dir, { "batch", "--db", db, "--out", dir.file("linked"), "--destination", "Disco" });
    EXPECT_EQ(linked.exit, 1);
    EXPECT_NE(linked.err.find("(it is a symbolic link; remove it)"), std::string::npos)
        << linked.err;
    EXPECT_EQ(readFile(dir.file("elsewhere")), "kept\n");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.file("linked")), fs::directory_iterator {}), 1);

    const Ran r = tavro(dir, { "batch", "--db", db, "--out", dir.file("a-file") });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
}

// The shards of one database, SQLite or the PostgreSQL server that every
// machine of a month-end run would share.
class BatchOnEachDatabaseTest : public PerDatabaseTest { };

TEST_P(BatchOnEachDatabaseTest, FourShardsPrintEveryLoanExactlyOnce)
{
    TempDir dir;
    const std::string db = m_db->location();
    const Ran init = tavro(dir, { "init", "--db", db, "--demo" });
    ASSERT_EQ(init.exit, 0) << init.out << init.err;
    std::vector<Loan> extra;
    for (int i = 0; i < 40; ++i)
        extra.push_back({ "1020304050", "S" + std::to_string(100 + i) });
    addLoansHere(extra);
    const std::string out = dir.file("out");
    std::multiset<Loan> printed;
    for (int k = 1; k <= 4; ++k) {
        const std::string shard = std::to_string(k) + "/4";
        SCOPED_TRACE(shard);
        const Ran r = tavro(dir,
            { "batch", "--db", db, "--out", out, "--shard", shard, "--destination", "Disco",
                "--jobs", "2" });
        EXPECT_TRUE(r.exit == 0 || r.exit == 2) << r.out << r.err;
        const std::vector<QJsonObject> lines
            = manifest(out + "/manifest-" + std::to_string(k) + "-of-4.jsonl");
        EXPECT_FALSE(lines.empty());
        for (const QJsonObject& o : lines)
            printed.insert(loanOf(o));
    }
    const std::vector<Loan> loans = loansHere();
    ASSERT_EQ(loans.size(), 11u + 40u);
    EXPECT_EQ(printed, std::multiset<Loan>(loans.begin(), loans.end()));
    // A shard takes the same loans however often it runs.
    const Ran again = tavro(dir,
        { "batch", "--db", db, "--out", dir.file("again"), "--shard", "3/4", "--destination",
            "Disco" });
    std::set<Loan> first, second;
    for (const QJsonObject& o : manifest(out + "/manifest-3-of-4.jsonl"))
        first.insert(loanOf(o));
    for (const QJsonObject& o : manifest(dir.file("again") + "/manifest-3-of-4.jsonl"))
        second.insert(loanOf(o));
    EXPECT_EQ(first, second) << again.err;
}

INSTANTIATE_TEST_SUITE_P(, BatchOnEachDatabaseTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

} // namespace
} // namespace tavro::test
