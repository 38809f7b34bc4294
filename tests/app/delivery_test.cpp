// What tavro statement says, returns and leaves on disk when the delivery
// meets a fault: a table of faults made in the test's own folder, each row
// run through the real application on the demo company. Every run gets a
// private TMPDIR, so that the page images it leaves behind can be counted.
#include "support/cups_server.h"
#include "support/disk_faults.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// A started tavro: the signals a test sends act as they would on a terminal
// (a background job of a script starts with SIGINT ignored; here every
// termination signal has its default action).
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        std::vector<std::string> argv = { tavroPath() };
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs = cStrings(argv);
        // The test's variables replace the inherited ones of the same name.
        std::vector<std::string> envStrings = env;
        for (char** e = environ; *e; ++e) {
            const std::string inherited = *e;
            const std::string name = inherited.substr(0, inherited.find('=') + 1);
            bool replaced = false;
            for (const std::string& mine : env)
                replaced = replaced || mine.compare(0, name.size(), name) == 0;
            if (!replaced)
                envStrings.push_back(inherited);
        }
        std::vector<char*> cenv = cStrings(envStrings);

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, pipeFds[1], STDERR_FILENO);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int s : { SIGINT, SIGTERM, SIGHUP })
            sigaddset(&defaults, s);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&m_pid, cargs[0], &files, &attr, cargs.data(), cenv.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        ::close(pipeFds[1]);
        m_out = pipeFds[0];
    }
    ~Process()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    void send(int signal) { ::kill(m_pid, signal); }

    RunResult wait()
    {
        RunResult r;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_out, buffer, sizeof buffer)) > 0)
            r.out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (WIFEXITED(status))
            r.exit = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            r.signal = WTERMSIG(status);
        return r;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names under a folder, recursively, relative to it (empty for a missing folder).
std::vector<std::string> tree(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isRegular(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const std::string kEarlier = "%PDF-1.4 the earlier good statement\n";

class DeliveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->file("demo.db");
        Process init({ "init", "--db", db, "--demo" }, {});
        const RunResult r = init.wait();
        ASSERT_EQ(r.exit, 0) << r.out;
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        m_tmp = m_dir.file("tmp");
        fs::create_directory(m_tmp);
    }

    // The statement of the long demo loan (three pages) with these choices.
    RunResult statement(
        const std::vector<std::string>& choices, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> args
            = { "statement", "--db", db, "--employee", "80123987", "--loan", "4001" };
        args.insert(args.end(), choices.begin(), choices.end());
        std::vector<std::string> fullEnv = { "TMPDIR=" + m_tmp };
        fullEnv.insert(fullEnv.end(), env.begin(), env.end());
        Process p(args, fullEnv);
        return p.wait();
    }

    static TempDir* dir;
    static std::string db;
    TempDir m_dir;
    std::string m_tmp; // the run's TMPDIR: its page images live here while it runs
};
TempDir* DeliveryTest::dir = nullptr;
std::string DeliveryTest::db;

struct Fault {
    const char* name;
    // Makes the fault under base; returns the choices of the run, or empty
    // with skip set when the machine does not allow the fault.
    std::function<std::vector<std::string>(const std::string& base, std::string& skip)> make;
    int exit;
    std::string says; // in what the run printed; empty: no message
    // What is on disk afterwards; adds a test failure when it is not so.
    std::function<void(const std::string& base)> after;
};

std::vector<std::unique_ptr<SmallDisk>> g_disks;

// A small disk at base/disk holding the earlier statement, filled so that
// no statement fits any more.
std::string fullDisk(const std::string& base, std::string& skip)
{
    g_disks.push_back(std::make_unique<SmallDisk>(base + "/disk", 64));
    if (!g_disks.back()->available()) {
        skip = g_disks.back()->reason();
        return {};
    }
    std::ofstream(base + "/disk/s.pdf") << kEarlier;
    std::ofstream(base + "/disk/P.wsy") << "earlier index\r\n";
    std::ofstream fill(base + "/disk/fill", std::ios::binary);
    const std::string block(1024, '\0');
    while (fill.write(block.data(), block.size()) && fill.flush()) { }
    fill.close();
    // Leave a few KB: the statement starts to be written, then meets the full disk.
    fs::resize_file(base + "/disk/fill", fs::file_size(base + "/disk/fill") - 8 * 1024);
    return base + "/disk";
}

TEST_F(DeliveryTest, EachFaultGivesItsStatusMessageAndLeavesNoPartialOutput)
{
    const std::vector<Fault> faults = {
        { "full disk, Disco",
            [](const std::string& base, std::string& skip) -> std::vector<std::string> {
                const std::string disk = fullDisk(base, skip);
                if (disk.empty())
                    return {};
                return { "--destination", "Disco", "--file", disk + "/s.pdf" };
            },
            1, "the disk that holds",
            [](const std::string& base) {
                EXPECT_EQ(contents(base + "/disk/s.pdf"), kEarlier) << "the earlier file stays";
                EXPECT_EQ(
                    tree(base + "/disk"), (std::vector<std::string> { "P.wsy", "fill", "s.pdf" }));
            } },
        { "full disk, MetaFile",
            [](const std::string& base, std::string& skip) -> std::vector<std::string> {
                const std::string disk = fullDisk(base, skip);
                if (disk.empty())
                    return {};
                return { "--destination", "MetaFile", "--file", disk + "/P", "--preview", "close" };
            },
            1, "the disk that holds",
            [](const std::string& base) {
                EXPECT_EQ(contents(base + "/disk/P.wsy"), "earlier index\r\n");
                EXPECT_EQ(
                    tree(base + "/disk"), (std::vector<std::string> { "P.wsy", "fill", "s.pdf" }));
            } },
        { "full device as the file",
            [](const std::string& base, std::string& skip) -> std::vector<std::string> {
                skip = makeFullDevice(base + "/full");
                if (!skip.empty())
                    return {};
                return { "--destination", "Disco", "--file", base + "/full" };
            },
            1, "the device '",
            [](const std::string& base) {
                EXPECT_TRUE(fs::is_character_file(base + "/full")) << "the device is not replaced";
                EXPECT_EQ(tree(base), (std::vector<std::string> { "full" }));
            } },
        { "missing folder, Disco",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                return { "--destination", "Disco", "--file", base + "/no/such/s.pdf" };
            },
            1, "/no/such' does not exist",
            [](const std::string& base) { EXPECT_EQ(tree(base), std::vector<std::string> {}); } },
        { "missing folder, MetaFile",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                return { "--destination", "MetaFile", "--file", base + "/no/such/P", "--preview",
                    "close" };
            },
            1, "/no/such' does not exist",
            [](const std::string& base) { EXPECT_EQ(tree(base), std::vector<std::string> {}); } },
        { "folder in the file's place",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                fs::create_directory(base + "/s.pdf");
                return { "--destination", "Disco", "--file", base + "/s.pdf" };
            },
            1, "/s.pdf' is a folder",
            [](const std::string& base) {
                EXPECT_TRUE(fs::is_directory(base + "/s.pdf"));
                EXPECT_EQ(tree(base), std::vector<std::string> { "s.pdf" });
            } },
        { "read-only target",
            [](const std::string& base, std::string& skip) -> std::vector<std::string> {
                g_disks.push_back(
                    std::make_unique<SmallDisk>(base + "/ro", 256, SmallDisk::Mode::ReadOnly,
                        [](const std::string& p) { std::ofstream(p + "/s.pdf") << kEarlier; }));
                if (!g_disks.back()->available()) {
                    skip = g_disks.back()->reason();
                    return {};
                }
                return { "--destination", "Disco", "--file", base + "/ro/s.pdf" };
            },
            1, "is on a read-only disk",
            [](const std::string& base) { EXPECT_EQ(contents(base + "/ro/s.pdf"), kEarlier); } },
        { "planted symlink at the first page image",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                std::ofstream(base + "/victim") << "not a page";
                fs::create_symlink(base + "/victim", base + "/P001.wmf");
                return { "--destination", "MetaFile", "--file", base + "/P", "--preview", "close" };
            },
            0, "",
            [](const std::string& base) {
                EXPECT_EQ(contents(base + "/victim"), "not a page") << "the link was not followed";
                EXPECT_TRUE(isRegular(base + "/P001.wmf")) << "the link was replaced by the page";
                EXPECT_EQ(tree(base),
                    (std::vector<std::string> {
                        "P.wsy", "P001.wmf", "P002.wmf", "P003.wmf", "victim" }));
            } },
        { "planted symlink at the PDF",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                std::ofstream(base + "/victim") << "not a statement";
                fs::create_symlink(base + "/victim", base + "/s.pdf");
                return { "--destination", "Disco", "--file", base + "/s.pdf" };
            },
            0, "",
            [](const std::string& base) {
                EXPECT_EQ(contents(base + "/victim"), "not a statement");
                EXPECT_TRUE(isRegular(base + "/s.pdf"));
                EXPECT_EQ(contents(base + "/s.pdf").rfind("%PDF-", 0), 0u);
            } },
        { "existing statement replaced whole",
            [](const std::string& base, std::string&) -> std::vector<std::string> {
                std::ofstream(base + "/s.pdf") << kEarlier;
                return { "--destination", "Disco", "--file", base + "/s.pdf" };
            },
            0, "",
            [](const std::string& base) {
                const std::string pdf = contents(base + "/s.pdf");
                EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
                EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
                EXPECT_EQ(tree(base), std::vector<std::string> { "s.pdf" });
            } },
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TempDir place;
        std::string skip;
        const std::vector<std::string> choices = f.make(place.path(), skip);
        if (choices.empty()) {
            std::cout << "[ SKIPPED  ] row '" << f.name << "': " << skip << "\n";
            continue;
        }
        const RunResult r = statement(choices);
        EXPECT_EQ(r.exit, f.exit) << r.out;
        EXPECT_NE(r.out.find("GLOBALRESPONSE=1"), std::string::npos)
            << "the module's response stays as it is: " << r.out;
        if (f.says.empty()) {
            EXPECT_EQ(r.out, "GLOBALRESPONSE=1\n");
        } else {
            EXPECT_NE(r.out.find(f.says), std::string::npos) << r.out;
        }
        f.after(place.path());
        EXPECT_EQ(tree(m_tmp), std::vector<std::string> {}) << "no page images are left behind";
        g_disks.clear();
    }
}

// The exit status tells a script what the module's response alone cannot.
TEST_F(DeliveryTest, ExitStatusSaysDeliveredIncompleteEndedEarlyOrFailed)
{
    // A second database whose ledger has a row that cannot be read.
    const std::string bad = m_dir.file("bad.db");
    fs::copy_file(db, bad);
    ASSERT_EQ(std::system(("sqlite3 '" + bad
                  + "' \"INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, "
                    "VALOR, TP_CUOTA) VALUES ('80123987', '4001', "
                    "'2026-02-30', 5, 'C')\"")
                              .c_str()),
        0)
        << "sqlite3 is needed to plant the bad row";
    struct Case {
        const char* name;
        std::string db;
        std::vector<std::string> choices;
        int exit;
        const char* response; // nullptr: none printed (the process ended at the stop message)
        const char* says;
        bool pdfWritten;
    } cases[] = {
        { "delivered", db, { "--destination", "Disco" }, 0, "GLOBALRESPONSE=1", nullptr, true },
        { "preview closed without printing", db, { "--destination", "Disco", "--preview", "close" },
            0, "GLOBALRESPONSE=1", nullptr, false },
        { "no destination chosen", db, { "--destination", "Disco", "--no-choice" }, 2,
            "GLOBALRESPONSE=2", nullptr, false },
        { "unreadable ledger row, go on", bad, { "--destination", "Disco" }, 3, "GLOBALRESPONSE=1",
            "LIB.FECHA of row 3 is '2026-02-30', not a date", true },
        { "unreadable ledger row, end", bad, { "--destination", "Disco", "--on-stop", "exit" }, 2,
            nullptr, "LIB.FECHA of row 3 is '2026-02-30', not a date", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        std::vector<std::string> args = { "statement", "--db", c.db, "--employee", "80123987",
            "--loan", "4001", "--file", out.file("s.pdf") };
        args.insert(args.end(), c.choices.begin(), c.choices.end());
        Process p(args, { "TMPDIR=" + m_tmp });
        const RunResult r = p.wait();
        EXPECT_EQ(r.exit, c.exit) << r.out;
        if (c.response) {
            EXPECT_NE(r.out.find(c.response), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("GLOBALRESPONSE"), std::string::npos) << r.out;
        }
        if (c.says) {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
        EXPECT_EQ(isRegular(out.file("s.pdf")), c.pdfWritten);
        EXPECT_EQ(tree(out.path()),
            c.pdfWritten ? std::vector<std::string> { "s.pdf" } : std::vector<std::string> {});
        EXPECT_EQ(tree(m_tmp), std::vector<std::string> {}) << "no page images are left behind";
    }
}

// A run ended by SIGTERM, SIGINT or SIGHUP takes its private page images
// with it. The run is held at its export: the first page's file is a FIFO
// that nobody reads, so the pages are made and the run waits.
TEST_F(DeliveryTest, SignalMidRunRemovesThePageImages)
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        TempDir out;
        ASSERT_EQ(::mkfifo(out.file("s001.wmf").c_str(), 0600), 0);
        Process p({ "statement", "--db", db, "--employee", "80123987", "--loan", "4001",
                      "--destination", "MetaFile", "--file", out.file("s"), "--preview", "close" },
            { "TMPDIR=" + m_tmp });
        // Wait until the three page images are there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto pages = [&] {
            size_t n = 0;
            for (const std::string& name : tree(m_tmp))
                n += name.size() > 4 && name.compare(name.size() - 4, 4, ".wmf") == 0;
            return n;
        };
        while (pages() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(pages(), 3u) << "the run did not reach its delivery";
        p.send(signal);
        const RunResult r = p.wait();
        EXPECT_EQ(r.signal, signal) << "ended as the signal ends a process: " << r.out;
        EXPECT_EQ(tree(m_tmp), std::vector<std::string> {}) << "the page images went with the run";
        EXPECT_TRUE(fs::is_fifo(out.file("s001.wmf")));
    }
}

// A file of any length the system accepts, while the module's setting for
// it keeps 60 characters.
TEST_F(DeliveryTest, LongPathsReachTheirFiles)
{
    TempDir out;
    std::string folder = out.path();
    for (int i = 0; i < 6; ++i)
        folder += "/Libranzas de diciembre " + std::to_string(i) + std::string(30, 'x');
    fs::create_directories(folder);
    RunResult r = statement({ "--destination", "Disco", "--file", folder + "/Préstamo 4001.pdf" });
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(contents(folder + "/Préstamo 4001.pdf").rfind("%PDF-", 0), 0u);
    r = statement(
        { "--destination", "MetaFile", "--file", folder + "/LIBRANZA", "--preview", "close" });
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(contents(folder + "/LIBRANZA.wsy"),
        "#REPORT,AT(354,1604,7781,8875),PAPER(256,8500,11000)#DETAIL,AT(,,,240)\r\n" + folder
            + "/LIBRANZA001.wmf\r\n" + folder + "/LIBRANZA002.wmf\r\n" + folder
            + "/LIBRANZA003.wmf\r\n");
    EXPECT_EQ(tree(folder),
        (std::vector<std::string> { "LIBRANZA.wsy", "LIBRANZA001.wmf", "LIBRANZA002.wmf",
            "LIBRANZA003.wmf", "Préstamo 4001.pdf" }));
}

// On a real queue: the job is named after the statement, and a queue that
// refuses jobs makes the run fail.
TEST_F(DeliveryTest, PrinterJobIsNamedAndARefusalFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the private CUPS server needs root";
    CupsServer server;
    if (!server.available())
        GTEST_SKIP() << server.reason();
    const std::string env = "CUPS_SERVER=" + server.socket();
    RunResult r = statement({ "--printer", "tavro-pdf", "--copies", "2" }, { env });
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_FALSE(server.awaitOutput(std::chrono::seconds(60)).empty());
    EXPECT_EQ(server.jobNames(),
        std::vector<std::string> { "Libranza 4001 - HERNANDEZ GOMEZ JORGE ELIECER (80123987)" });

    server.command("cupsreject tavro-pdf");
    r = statement({ "--printer", "tavro-pdf" }, { env });
    EXPECT_EQ(r.exit, 1) << r.out;
    EXPECT_NE(r.out.find("The printer 'tavro-pdf' refused the job"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not accepting jobs"), std::string::npos) << r.out;
    EXPECT_EQ(tree(m_tmp), std::vector<std::string> {}) << "the job's private file went too";
}

// The PDF names the statement and says what made it, as author and creator.
TEST_F(DeliveryTest, PdfCarriesTheStatementsNameAndItsMaker)
{
    TempDir out;
    const RunResult r = statement({ "--destination", "Disco", "--file", out.file("s.pdf") });
    ASSERT_EQ(r.exit, 0) << r.out;
    const RunResult info = runShell("pdfinfo " + shellQuote(out.file("s.pdf")) + " 2>&1");
    ASSERT_EQ(info.exit, 0) << info.out;
    const std::string& text = info.out;
    EXPECT_NE(
        text.find("Title:           Libranza 4001 - HERNANDEZ GOMEZ JORGE ELIECER (80123987)\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Author:          Tavro\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Creator:         Tavro\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Pages:           3\n"), std::string::npos) << text;
}

} // namespace
} // namespace tavro::test
