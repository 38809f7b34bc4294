// tavro batch run as a user runs it, on the demo company: worker processes
// that print loan after loan, every destination, the manifest, --resume,
// --shard, safe file names, faults of a worker, signals and the progress.
#include "host/services.h"
#include "host/thread_state.h"
#include "support/cups_server.h"
#include "support/disk_faults.h"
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The PIDs of the workers still running for a batch into out, by their
// command lines.
std::vector<pid_t> workersOf(const std::string& out)
{
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string cmdline = readFile(entry.path().string() + "/cmdline");
        if (cmdline.find(std::string("batch-worker") + '\0') != std::string::npos
            && cmdline.find('\0' + out + '\0') != std::string::npos)
            pids.push_back(std::stoi(entry.path().filename().string()));
    }
    return pids;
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
        // The folder holds the listed files, the manifest and the locks, nothing else.
        std::set<std::string> entries;
        for (const auto& e : fs::directory_iterator(out))
            entries.insert(e.path().filename().string());
        std::set<std::string> expected(c.files.begin(), c.files.end());
        expected.insert({ "manifest.jsonl", ".manifest.jsonl.lock", ".tavro-batch.lock" });
        EXPECT_EQ(entries, expected);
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
    const std::map<Loan, QJsonObject> before = byLoan(manifest(out + "/manifest.jsonl"));

    const Ran r = tavro(dir,
        { "batch", "--db", db, "--out", out, "--jobs", "2", "--destination", "Disco", "--resume" });
    EXPECT_EQ(r.exit, 2) << r.out << r.err;
    // The line of a loan printed again takes the place of its earlier one.
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    EXPECT_EQ(lines.size(), before.size());
    std::set<Loan> again;
    for (const QJsonObject& line : lines)
        if (line != before.at(loanOf(line)))
            again.insert(loanOf(line));
    // The two touched statements, and the three that ended early before.
    const std::set<Loan> expected = { { "79456123", "2001" }, { "80123987", "4001" },
        { "52789456", "9001" }, { "11111111", "9002" }, { "71234567", "9003" } };
    EXPECT_EQ(again, expected);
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
    const Ran r = tavro(dir,
        { "batch", "--db", db, "--out", out, "--jobs", "2", "--timeout", "15", "--preview",
            "close" },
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
    EXPECT_TRUE(workersOf(out).empty());
}

TEST_F(BatchTest, AWorkerThatCannotSetItselfUpStopsTheBatchWithTheReason)
{
    const std::string out = dir.file("out");
    const Ran r
        = tavro(dir, { "batch", "--db", db, "--out", out, "--jobs", "3", "--destination", "Disco" },
            { "TAVRO_MODULE=" + shellQuote(dir.file("no-such-module.so")) });
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("a batch worker could not start (ended with exit status 1): tavro: "
                         "cannot load the statement module"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("11 statements not printed"), std::string::npos) << r.err;
    EXPECT_TRUE(manifest(out + "/manifest.jsonl").empty());
    EXPECT_TRUE(workersOf(out).empty());
}

// A batch started apart from the test, whose HANG loans (fault module) say
// on a FIFO when a worker holds them; the other loans are printed by the real
// module, or at once without pages. A check that fails midway leaves no
// batch behind.
class HeldBatch {
public:
    enum class Others { Printed, WithoutPages };
    HeldBatch(const TempDir& dir, const std::string& name, const std::string& out,
        std::vector<std::string> args, Others others = Others::Printed)
        : m_out(out)
        , m_fifo(dir.file("held-" + name))
        , m_stdout(dir.file(name + ".out"))
        , m_err(dir.file(name + ".err"))
    {
        EXPECT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0) << m_fifo;
        // Open for reading before the batch starts, so the workers' writes never wait.
        m_fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        args.insert(args.begin(), tavroPath());
        std::vector<char*> argv = cStrings(args);
        std::vector<std::string> env = { "TAVRO_MODULE=" + faultModule(),
            "TAVRO_FAULT_HELD=" + m_fifo, "QT_QPA_PLATFORM=offscreen" };
        if (others == Others::Printed)
            env.push_back("TAVRO_FAULT_REAL=" + buildDir() + "/lib/libtavro001.so");
        std::vector<char*> envp = cStrings(env);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(
            &files, STDOUT_FILENO, m_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(
            &files, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &files, &attributes, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    ~HeldBatch()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_fd);
    }
    HeldBatch(const HeldBatch&) = delete;
    HeldBatch& operator=(const HeldBatch&) = delete;

    pid_t pid() const { return m_pid; }
    // The lines said on the FIFO until there are count of them, or the
    // runner is gone (and its workers with it), or three minutes passed.
    std::set<std::string> hear(size_t count)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (m_heard.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 100) > 0 && read() > 0)
                continue;
            if (p.revents & POLLHUP) {
                // No writer now: a worker that said its last word before it
                // ended has it in the FIFO.
                if (!running() && workers() == 0) {
                    read();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return m_heard;
    }
    bool running() const
    {
        siginfo_t info {};
        return m_pid > 0
            && ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == 0;
    }
    // The runner's end: its exit status, or minus the signal that ended it.
    int wait()
    {
        int status = 0;
        EXPECT_EQ(::waitpid(m_pid, &status, 0), m_pid);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    std::string out() const { return readFile(m_stdout); }
    std::string err() const { return readFile(m_err); }
    std::vector<pid_t> workerPids() const { return workersOf(m_out); }
    size_t workers() const { return workerPids().size(); }

private:
    // What the FIFO holds now, into m_heard line by line; the bytes read.
    ssize_t read()
    {
        char buffer[256];
        ssize_t all = 0;
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0; all += n)
            m_said.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = m_said.find('\n')) != std::string::npos;) {
            m_heard.insert(m_said.substr(0, end));
            m_said.erase(0, end + 1);
        }
        return all;
    }

    std::string m_out, m_fifo, m_stdout, m_err, m_said;
    std::set<std::string> m_heard;
    int m_fd = -1;
    pid_t m_pid = -1;
};

// What a batch into out leaves once it has ended: exactly one manifest line
// per loan, every file each line lists there with the recorded size and
// SHA-256, and no temporary of a statement.
void expectOneRecordPerLoan(const std::string& out, const std::vector<Loan>& loans)
{
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    std::multiset<Loan> recorded;
    for (const QJsonObject& line : lines) {
        if (!line.contains(QStringLiteral("employee")))
            continue; // a line of another kind
        recorded.insert(loanOf(line));
        for (const QJsonValue& v : line.value(QStringLiteral("files")).toArray()) {
            const QJsonObject f = v.toObject();
            const std::string path = out + "/" + str(f, "name");
            SCOPED_TRACE(path);
            EXPECT_EQ(sha256(path), str(f, "sha256"));
            EXPECT_EQ(static_cast<qint64>(fs::file_size(path)),
                f.value(QStringLiteral("size")).toInteger());
        }
    }
    EXPECT_EQ(recorded, std::multiset<Loan>(loans.begin(), loans.end()));
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_FALSE(e.path().filename().string().rfind(".tavro-", 0) == 0
            && e.path().extension() == ".part")
            << e.path() << " left";
}

TEST_F(BatchTest, SignalsReachTheWorkersAndWhatFinishedStaysRecorded)
{
    // Two loans that never end keep both workers busy once the others are printed.
    addLoans({ { "99999999", "HANG1" }, { "99999999", "HANG2" } });
    const size_t finishing = allLoans().size() - 2;
    for (int sig : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(sigabbrev_np(sig));
        const std::string out = dir.file(std::string("out-") + sigabbrev_np(sig));
        HeldBatch held(dir, sigabbrev_np(sig), out,
            { "batch", "--db", db, "--out", out, "--jobs", "2", "--preview", "close" },
            HeldBatch::Others::WithoutPages);
        // Hold until both workers are inside a HANG loan. A worker is handed
        // its next loan only once the runner has recorded its last one, so
        // then every other loan is in the manifest, however slowly the
        // workers started.
        ASSERT_EQ(held.hear(2), (std::set<std::string> { "HANG1", "HANG2" }))
            << "both workers are printing a HANG loan; " << held.err();
        ASSERT_EQ(manifest(out + "/manifest.jsonl").size(), finishing);
        ASSERT_EQ(held.workers(), 2u);
        kill(held.pid(), sig);
        EXPECT_EQ(held.wait(), 128 + sig);
        EXPECT_EQ(held.workers(), 0u);
        // Each held worker got the signal itself from the runner, not the
        // SIGKILL that ends workers still there 10 s later (that one leaves
        // no word). The batch waits for its workers, so their words are in.
        const std::string name = std::string(" SIG") + sigabbrev_np(sig);
        EXPECT_EQ(held.hear(4),
            (std::set<std::string> { "HANG1", "HANG2", "HANG1" + name, "HANG2" + name }));
        const std::string stopped = held.err();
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

// The batch fault table: each fault hits a batch of the demo loans and two
// loans that hang in the fault module (copies of a printable loan, so that
// the real module prints them on --resume); then --resume with the real
// module finishes the batch, and the manifest holds one line per loan that
// describes the files as they are.
TEST_F(BatchTest, AfterEachFaultResumeLeavesOneRecordPerLoanAndItsFiles)
{
    addLoans({ { "99999999", "HANG1" }, { "99999999", "HANG2" } });
    const std::vector<Loan> loans = allLoans();
    const std::vector<std::string> disco = { "--destination", "Disco" };
    auto batch = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = { "batch", "--db", db, "--out", out, "--jobs", "2" };
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        const char* name;
        std::vector<std::string> resumeChoices;
        const char* resumeSays; // on standard error, or nullptr
        // Does the fault to a batch into out; the batch's first run ends in it.
        std::function<void(const std::string& out)> fault;
    };
    const std::vector<std::string> metafile = { "--destination", "MetaFile", "--preview", "close" };
    const Case cases[] = {
        { "the runner is killed", disco,
            "removed 1 temporary files (.tavro-*.part) that stopped runs left in",
            [&](const std::string& out) {
                HeldBatch held(dir, "runner-kill", out, batch(out, disco));
                ASSERT_EQ(held.hear(2), (std::set<std::string> { "HANG1", "HANG2" })) << held.err();
                ::kill(held.pid(), SIGKILL);
                EXPECT_EQ(held.wait(), -SIGKILL);
                // The workers hear that their runner is gone and end.
                EXPECT_EQ(held.hear(4),
                    (std::set<std::string> { "HANG1", "HANG2", "HANG1 SIGTERM", "HANG2 SIGTERM" }));
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (held.workers() > 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EXPECT_EQ(held.workers(), 0u);
                // As a worker killed while it wrote a statement leaves it.
                std::ofstream(out + "/.tavro-a1b2c3d4e5.part") << "%PDF-1.4 cut";
            } },
        { "a worker is killed", disco, nullptr,
            [&](const std::string& out) {
                HeldBatch held(dir, "worker-kill", out, batch(out, disco));
                ASSERT_EQ(held.hear(2).size(), 2u) << held.err();
                // As the killed worker would leave the statement it wrote.
                std::ofstream(out + "/.tavro-f6g7h8i9j0.part") << "%PDF-1.4 cut";
                const std::vector<pid_t> workers = held.workerPids();
                ASSERT_FALSE(workers.empty());
                ::kill(workers.front(), SIGKILL);
                // Once the runner has recorded that loan, the other HANG
                // loan still holds on: end the batch.
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
                while (manifest(out + "/manifest.jsonl").size() < loans.size() - 1
                    && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ::kill(held.pid(), SIGTERM);
                EXPECT_EQ(held.wait(), 128 + SIGTERM) << held.err();
                EXPECT_NE(held.out().find("the worker printing this statement ended by signal 9"),
                    std::string::npos)
                    << held.out();
                EXPECT_NE(held.err().find("removed 1 temporary files (.tavro-*.part) of "
                                          "statements that did not finish"),
                    std::string::npos)
                    << held.err();
                EXPECT_FALSE(fs::exists(out + "/.tavro-f6g7h8i9j0.part"));
            } },
        { "a second batch into the same folder", disco, nullptr,
            [&](const std::string& out) {
                HeldBatch held(dir, "second", out, batch(out, disco));
                ASSERT_EQ(held.hear(2).size(), 2u) << held.err();
                const std::string before = readFile(out + "/manifest.jsonl");
                for (const bool resume : { false, true }) {
                    std::vector<std::string> args = batch(out, disco);
                    if (resume)
                        args.push_back("--resume");
                    const Ran second = tavro(dir, args);
                    EXPECT_EQ(second.exit, 1) << second.out << second.err;
                    char host[256] = {};
                    ::gethostname(host, sizeof host - 1);
                    EXPECT_NE(second.err.find("another batch is writing " + out
                                  + "/manifest.jsonl in this folder: PID "
                                  + std::to_string(held.pid()) + " on host " + host),
                        std::string::npos)
                        << second.err;
                    EXPECT_EQ(readFile(out + "/manifest.jsonl"), before);
                }
                ::kill(held.pid(), SIGINT);
                EXPECT_EQ(held.wait(), 128 + SIGINT) << held.err();
            } },
        { "SIGTERM while a worker is stopped", disco, nullptr,
            [&](const std::string& out) {
                HeldBatch held(dir, "stopped", out, batch(out, disco));
                ASSERT_EQ(held.hear(2).size(), 2u) << held.err();
                for (pid_t worker : held.workerPids())
                    ::kill(worker, SIGSTOP);
                ::kill(held.pid(), SIGTERM);
                EXPECT_EQ(held.wait(), 128 + SIGTERM) << held.err();
                // The runner let the stopped workers go on to take the
                // signal (a worker ended by the SIGKILL 10 s later says nothing).
                EXPECT_EQ(held.hear(4),
                    (std::set<std::string> { "HANG1", "HANG2", "HANG1 SIGTERM", "HANG2 SIGTERM" }));
            } },
        { "resume with other choices", metafile, nullptr,
            [&](const std::string& out) {
                const Ran first = tavro(dir, batch(out, disco));
                EXPECT_EQ(first.exit, 2) << first.err;
                const std::string before = readFile(out + "/manifest.jsonl");
                std::vector<std::string> args = batch(out, metafile);
                args.push_back("--resume");
                const Ran refused = tavro(dir, args);
                EXPECT_EQ(refused.exit, 1) << refused.out << refused.err;
                EXPECT_NE(refused.err.find("--resume: 10 delivered statements in the manifest were "
                                           "made with other choices (--destination Disco (now "
                                           "MetaFile)); run with the choices they were made with, "
                                           "add --redo-changed"),
                    std::string::npos)
                    << refused.err;
                EXPECT_EQ(readFile(out + "/manifest.jsonl"), before);
                args.push_back("--redo-changed");
                const Ran redone = tavro(dir, args);
                EXPECT_EQ(redone.exit, 2) << redone.out << redone.err;
                // The PDFs of the earlier choices went with their lines.
                for (const auto& e : fs::directory_iterator(out))
                    EXPECT_NE(e.path().extension(), ".pdf") << e.path();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string("out-") + std::to_string(&c - cases));
        c.fault(out);
        std::vector<std::string> args = batch(out, c.resumeChoices);
        args.push_back("--resume");
        const Ran resumed = tavro(dir, args);
        EXPECT_EQ(resumed.exit, 2) << resumed.out << resumed.err; // three loans miss a reference
        if (c.resumeSays)
            EXPECT_NE(resumed.err.find(c.resumeSays), std::string::npos) << resumed.err;
        expectOneRecordPerLoan(out, loans);
    }
}

// The disk of --out fills midway: the statements that no longer fit fail,
// no line of the manifest is cut, and once there is room --resume prints
// what is missing.
TEST_F(BatchTest, ADiskThatFillsMidBatchLosesNoRecordAndResumeFinishes)
{
    const std::string out = dir.file("small");
    // Room for a few of the demo's statements (about 16 KB each), not all.
    SmallDisk disk(out, 64);
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    const std::vector<std::string> args
        = { "batch", "--db", db, "--out", out, "--jobs", "2", "--destination", "Disco" };
    const Ran full = tavro(dir, args);
    EXPECT_EQ(full.exit, 1) << full.out << full.err;
    EXPECT_NE((full.out + full.err).find("is full"), std::string::npos) << full.out << full.err;
    const std::string written = readFile(out + "/manifest.jsonl");
    EXPECT_TRUE(written.empty() || written.back() == '\n') << written;
    const std::vector<QJsonObject> lines = manifest(out + "/manifest.jsonl");
    EXPECT_LT(std::count_if(lines.begin(), lines.end(),
                  [](const QJsonObject& o) { return str(o, "outcome") == "delivered"; }),
        8);
    ASSERT_EQ(::mount("tmpfs", out.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0)
        << std::strerror(errno);
    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    const Ran resumed = tavro(dir, resume);
    EXPECT_EQ(resumed.exit, 2) << resumed.out << resumed.err;
    expectOneRecordPerLoan(out, allLoans());
}

// The disk is full when a manifest line would need a new block: the part
// the disk took is taken back, the batch stops, and --resume finishes once
// there is room.
TEST_F(BatchTest, AManifestLineTheFullDiskCannotTakeWholeIsTakenBack)
{
    const std::string out = dir.file("small");
    SmallDisk disk(out, 256);
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    // A line of another kind (kept as it is) fills the manifest's first
    // block but for 96 bytes, less than any loan's line.
    const std::string pad = "{\"note\":\"" + std::string(4096 - 96 - 12, 'x') + "\"}\n";
    std::ofstream(out + "/manifest.jsonl") << pad;
    {
        std::ofstream filler(out + "/filler");
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) { }
    }
    const std::vector<std::string> args
        = { "batch", "--db", db, "--out", out, "--destination", "Disco", "--resume" };
    const Ran full = tavro(dir, args);
    EXPECT_EQ(full.exit, 1) << full.out << full.err;
    EXPECT_NE(full.err.find("writing the manifest " + out
                  + "/manifest.jsonl failed: No space "
                    "left on device"),
        std::string::npos)
        << full.err;
    EXPECT_EQ(readFile(out + "/manifest.jsonl"), pad);
    fs::remove(out + "/filler");
    const Ran resumed = tavro(dir, args);
    EXPECT_EQ(resumed.exit, 2) << resumed.out << resumed.err;
    EXPECT_EQ(resumed.err.find("cut short"), std::string::npos) << resumed.err;
    EXPECT_EQ(readFile(out + "/manifest.jsonl").rfind(pad, 0), 0u);
    expectOneRecordPerLoan(out, allLoans());
}

// A manifest whose last line was cut short (by a run killed while it wrote,
// or an older tavro on a full disk): --resume mends it before it appends,
// says so, and prints that loan again.
TEST_F(BatchTest, ATornLastLineIsMendedBeforeResumeAppends)
{
    const std::string out = dir.file("out");
    const std::vector<std::string> args
        = { "batch", "--db", db, "--out", out, "--destination", "Disco" };
    ASSERT_EQ(tavro(dir, args).exit, 2);
    const std::string path = out + "/manifest.jsonl";
    const std::string whole = readFile(path);
    const size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    const QJsonObject cut
        = QJsonDocument::fromJson(QByteArray::fromStdString(whole.substr(lastLine))).object();
    fs::resize_file(path, whole.size() - 40);
    std::vector<std::string> resume = args;
    resume.push_back("--resume");
    const Ran r = tavro(dir, resume);
    EXPECT_EQ(r.exit, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("the last line of the manifest " + path + " was cut short ("
                  + std::to_string(whole.size() - 40 - lastLine)
                  + " bytes of a record that an earlier run was writing when it stopped); it "
                    "was removed"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(str(cut, "employee") + " " + str(cut, "loan")), std::string::npos)
        << r.out;
    expectOneRecordPerLoan(out, allLoans());
    // The README's recipe for the loans that need a look, on this manifest.
    std::istringstream readme(
        readFile(std::string(std::getenv("TAVRO_SOURCE_DIR")) + "/README.md"));
    std::string recipe;
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("cat manifest-*-of-8.jsonl | jq ", 0) == 0)
            recipe = line;
    ASSERT_FALSE(recipe.empty()) << "the README has no jq recipe";
    recipe.replace(4, std::string("manifest-*-of-8.jsonl").size(), shellQuote(path));
    const RunResult listed = runShell(recipe + " | LC_ALL=C sort");
    EXPECT_EQ(listed.exit, 0) << listed.out;
    EXPECT_EQ(listed.out, "11111111\t9002\tended\n52789456\t9001\tended\n71234567\t9003\tended\n")
        << listed.out;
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
        { { "--ui", "window" }, "(--ui is an option of tavro statement)" },
        { { "--destination", "Disco", "--file", "../up" }, "--file in a batch is a prefix" },
        { { "--destination", "Disk" },
            "--destination takes Disco, MetaFile, Archivo, Correo or printer" },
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
    for (const auto& e : fs::directory_iterator(dir.file("linked")))
        EXPECT_TRUE(e.path().filename() == "manifest.jsonl" || e.path().extension() == ".lock")
            << e.path();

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
    // A row that cannot be read fails its own loan, in its own shard, named
    // by its key (a shard on a server reads the rows of its loans alone).
    ASSERT_TRUE(exec("UPDATE MSP SET VALOR = 1e21 WHERE N_PRESTAMO = 'S117'"));
    const std::string out = dir.file("out");
    std::multiset<Loan> printed;
    int unreadable = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::string shard = std::to_string(k) + "/4";
        SCOPED_TRACE(shard);
        const Ran r = tavro(dir,
            { "batch", "--db", db, "--out", out, "--shard", shard, "--destination", "Disco",
                "--jobs", "2" });
        EXPECT_TRUE(r.exit == 0 || r.exit == 1 || r.exit == 2) << r.out << r.err;
        const std::vector<QJsonObject> lines
            = manifest(out + "/manifest-" + std::to_string(k) + "-of-4.jsonl");
        EXPECT_FALSE(lines.empty());
        for (const QJsonObject& o : lines) {
            printed.insert(loanOf(o));
            if (loanOf(o).second != "S117")
                continue;
            ++unreadable;
            EXPECT_EQ(r.exit, 1);
            EXPECT_EQ(o.value(QStringLiteral("outcome")).toString().toStdString(), "failed");
            const std::string words
                = o.value(QStringLiteral("messages")).toArray().at(0).toString().toStdString();
            EXPECT_TRUE(words.find("MSP.VALOR") != std::string::npos
                && words.find("Correct the row in MSP") != std::string::npos)
                << words;
        }
    }
    EXPECT_EQ(unreadable, 1);
    ASSERT_TRUE(exec("UPDATE MSP SET VALOR = 1000 WHERE N_PRESTAMO = 'S117'"));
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

// The password of a PostgreSQL URI reaches the workers through their pipe:
// no command line or environment of the batch's processes shows it, while
// they print (the test server lets any password in).
TEST_P(BatchOnEachDatabaseTest, NoProcessOfTheBatchShowsThePassword)
{
    if (!postgres())
        GTEST_SKIP() << "a SQLite file has no password";
    TempDir dir;
    const std::string password = "Pw-of-the-payroll-7731";
    std::string db = m_db->location();
    db.insert(db.find('@', db.find("://")), ":" + password);
    const Ran init = tavro(dir, { "init", "--db", db, "--demo" });
    ASSERT_EQ(init.exit, 0) << init.out << init.err;
    addLoansHere({ { "99999999", "HANG1" }, { "99999999", "HANG2" } });
    const std::string out = dir.file("out");
    HeldBatch held(dir, "password", out,
        { "batch", "--db", db, "--out", out, "--jobs", "2", "--destination", "Disco" });
    ASSERT_EQ(held.hear(2).size(), 2u) << held.err();
    ASSERT_EQ(held.workers(), 2u);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        for (const char* part : { "/cmdline", "/environ" }) {
            const std::string text = readFile(entry.path().string() + part);
            EXPECT_EQ(text.find(password), std::string::npos) << entry.path() << part;
        }
    }
    const RunResult ps = runShell("ps -eo args");
    EXPECT_NE(ps.out.find("batch-worker"), std::string::npos) << ps.out;
    EXPECT_EQ(ps.out.find(password), std::string::npos) << ps.out;
    ::kill(held.pid(), SIGTERM);
    EXPECT_EQ(held.wait(), 128 + SIGTERM) << held.err();
    const std::string said = held.out() + held.err() + readFile(out + "/manifest.jsonl");
    EXPECT_EQ(said.find(password), std::string::npos) << said;
    EXPECT_NE(held.out().find("80123987 4001 delivered"), std::string::npos) << held.out();
}

INSTANTIATE_TEST_SUITE_P(, BatchOnEachDatabaseTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

} // namespace
} // namespace tavro::test
