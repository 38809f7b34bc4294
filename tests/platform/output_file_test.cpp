// Output written whole or not at all, into every kind of place a clerk or a
// script may name; and the leftovers an interrupted process removes.
#include "platform/leftovers.h"
#include "platform/output_file.h"

#include "support/disk_faults.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tavro::platform::OutputFile;
using tavro::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so the tests compare the
// result with non-empty text. Binary mode keeps the bytes as they are on disk.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a folder, the temporaries included.
std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted to compare with fixed
    // lists. Iterating over a folder that does not exist throws.
    std::sort(out.begin(), out.end());
    return out;
}

// Writes bytes through an output file into target; the error, empty when it was committed.
std::string writeWhole(const std::string& target, const std::string& bytes)
{
    OutputFile out(target);
    if (!out.open())
        return out.error();
    // The result of each write is not looked at: a failure on the way must still be known to
    // commit(), whose result decides. The 204800 bytes of kNew go in 50 writes, the 27 bytes of
    // kEarlier in one, and empty bytes in none.
    for (size_t at = 0; at < bytes.size(); at += 4096)
        out.write(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
    if (!out.commit())
        return out.error();
    return {};
}

const std::string kEarlier = "the earlier good statement\n";
const std::string kNew(200 * 1024, 'x'); // larger than the small disk

// Each case sets up one kind of place, writes kNew to it and compares three things: the error,
// what the target holds afterwards and the folder around it. What a case leaves elsewhere, such as
// the file behind the symlink, is checked after the loop.
TEST(OutputFileTest, FaultsLeaveTheEarlierFileAndNoPartialFile)
{
    TempDir dir;
    struct Case {
        const char* name;
        // Makes the place; returns the target, or empty with skip set.
        std::function<std::string(std::string& skip)> place;
        std::string says; // in the error; empty: committed
        std::string targetAfter; // what the target holds afterwards; "-": does not exist
    };
    // The disks stay until the end of the test, because their files are read after place() has
    // returned. Declared after dir, they are destroyed before the temporary folder that holds
    // them.
    std::vector<std::unique_ptr<tavro::test::SmallDisk>> disks;
    const Case cases[] = {
        { "missing folder", [&](std::string&) { return dir.file("no/such/folder/s.pdf"); },
            "the folder '" + dir.file("no/such/folder") + "' does not exist", "-" },
        { "folder in the file's place",
            [&](std::string&) {
                fs::create_directory(dir.file("taken.pdf"));
                return dir.file("taken.pdf");
            },
            "'" + dir.file("taken.pdf") + "' is a folder", "" },
        { "full disk keeps the earlier file",
            [&](std::string& skip) {
                disks.push_back(std::make_unique<tavro::test::SmallDisk>(dir.file("small"), 64));
                if (!disks.back()->available()) {
                    skip = disks.back()->reason();
                    return std::string();
                }
                // The temporary stream is flushed and closed at the end of this statement, so the
                // earlier file is complete before kNew is tried.
                std::ofstream(dir.file("small/s.pdf")) << kEarlier;
                return dir.file("small/s.pdf");
            },
            "the disk that holds '" + dir.file("small") + "' is full", kEarlier },
        { "read-only disk",
            [&](std::string& skip) {
                disks.push_back(std::make_unique<tavro::test::SmallDisk>(dir.file("ro"), 64,
                    tavro::test::SmallDisk::Mode::ReadOnly,
                    [](const std::string& p) { std::ofstream(p + "/s.pdf") << kEarlier; }));
                if (!disks.back()->available()) {
                    skip = disks.back()->reason();
                    return std::string();
                }
                return dir.file("ro/s.pdf");
            },
            "the folder '" + dir.file("ro") + "' is on a read-only disk", kEarlier },
        { "full device",
            [&](std::string& skip) {
                fs::create_directory(dir.file("dev"));
                skip = tavro::test::makeFullDevice(dir.file("dev/full"));
                return skip.empty() ? dir.file("dev/full") : std::string();
            },
            "the device '" + dir.file("dev/full") + "' is full", "" },
        { "planted symlink is replaced, its target untouched",
            [&](std::string&) {
                // If the link were followed, victim would hold kNew and link/s.pdf would still be
                // a link; both are checked.
                fs::create_directory(dir.file("link"));
                std::ofstream(dir.file("victim")) << kEarlier;
                fs::create_symlink(dir.file("victim"), dir.file("link/s.pdf"));
                return dir.file("link/s.pdf");
            },
            "", kNew },
        { "existing file replaced whole",
            [&](std::string&) {
                fs::create_directory(dir.file("ok"));
                // Mode 0640 differs from the 0644 a new file gets under the common umask of 022,
                // so permissions kept from the replaced file can be told from fresh ones.
                std::ofstream(dir.file("ok/s.pdf")) << kEarlier;
                ::chmod(dir.file("ok/s.pdf").c_str(), 0640);
                return dir.file("ok/s.pdf");
            },
            "", kNew },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string skip;
        const std::string target = c.place(skip);
        if (target.empty()) {
            std::cout << "[ SKIPPED  ] case '" << c.name << "': " << skip << "\n";
            continue;
        }
        const std::string error = writeWhole(target, kNew);
        if (c.says.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
        struct stat st { };
        // lstat() does not follow links, so a symlink left at the target fails the S_ISREG check
        // below even when it leads to a regular file with the right content.
        const bool exists = ::lstat(target.c_str(), &st) == 0;
        if (c.targetAfter == "-") {
            EXPECT_FALSE(exists);
        } else if (!c.targetAfter.empty()) {
            ASSERT_TRUE(exists && S_ISREG(st.st_mode));
            EXPECT_EQ(contents(target), c.targetAfter);
        }
        // No temporary is left beside the target.
        const std::string folder = fs::path(target).parent_path().string();
        if (fs::is_directory(folder)) {
            for (const std::string& n : names(folder))
                EXPECT_EQ(n.find(".part"), std::string::npos) << n;
        }
    }
    EXPECT_EQ(contents(dir.file("victim")), kEarlier);
    EXPECT_TRUE(fs::is_directory(dir.file("taken.pdf")));
    struct stat st { };
    ASSERT_EQ(::stat(dir.file("ok/s.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
    // The device exists here when its case was not skipped. A rename onto it would have left a
    // regular file in its place.
    if (fs::exists(dir.file("dev/full"))) {
        EXPECT_TRUE(fs::is_character_file(dir.file("dev/full"))) << "the device is not replaced";
    }
}

// A window that takes a file name asks before any work: the answer is the
// message the writing itself would give, and asking leaves nothing behind.
TEST(OutputFileTest, AProblemFoundBeforeWritingIsTheOneTheWritingGives)
{
    TempDir dir;
    std::ofstream(dir.file("plain")) << kEarlier;
    fs::create_directory(dir.file("taken.pdf"));
    fs::create_directory(dir.file("good"));
    struct Case {
        const char* name;
        std::string target;
        std::string says; // empty: no problem
    } cases[] = {
        { "missing folder", dir.file("no/such/s.pdf"),
            "the folder '" + dir.file("no/such") + "' does not exist" },
        { "a file where the folder should be", dir.file("plain/s.pdf"),
            "'" + dir.file("plain") + "' is not a folder" },
        { "folder in the file's place", dir.file("taken.pdf"),
            "'" + dir.file("taken.pdf") + "' is a folder" },
        { "a view of the system", "/proc/s.pdf", "the folder '/proc' takes no new files" },
        { "no name", "", "no file name was given" },
        { "a good folder", dir.file("good/s.pdf"), "" },
        { "a device", "/dev/null", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = tavro::platform::outputFileProblem(c.target);
        if (c.says.empty()) {
            EXPECT_EQ(problem, "");
            // Places without a problem are not written to, so whatever appears in the good folder
            // can come from asking alone.
            continue;
        }
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        // The whole message must match, not just the part in says, and the attempt with kEarlier
        // shows that a real write is refused as well.
        EXPECT_EQ(problem, writeWhole(c.target, kEarlier));
    }
    EXPECT_EQ(names(dir.file("good")), std::vector<std::string> {}) << "nothing left by asking";
    EXPECT_EQ(names(dir.path()), (std::vector<std::string> { "good", "plain", "taken.pdf" }));
}

TEST(OutputFileTest, AbandonedFileLeavesNothing)
{
    TempDir dir;
    std::ofstream(dir.file("s.pdf")) << kEarlier;
    {
        // The inner scope ends without commit(), so the destructor has to remove the temporary and
        // leave the target alone.
        OutputFile out(dir.file("s.pdf"));
        ASSERT_TRUE(out.open()) << out.error();
        ASSERT_TRUE(out.write("half", 4));
        // Two names: the target s.pdf and the temporary. Without this check, an output file that
        // put nothing beside the target would pass the test too.
        ASSERT_EQ(names(dir.path()).size(), 2u) << "the temporary sits beside the target";
    }
    EXPECT_EQ(names(dir.path()), std::vector<std::string> { "s.pdf" });
    EXPECT_EQ(contents(dir.file("s.pdf")), kEarlier);
}

// What cannot be replaced is written straight into: a descriptor the
// process has, by its name, and a pipe, also through a link; nothing is
// created beside them.
TEST(OutputFileTest, DescriptorsAndPipesAreWrittenStraightInto)
{
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("links"));
    fs::create_symlink(dir.file("fifo"), dir.file("links/s.pdf"));
    // The 18 bytes fit in a pipe's buffer, so the write can finish before the same thread gets
    // round to reading them.
    const std::string bytes = "%PDF-1.4 straight\n";
    struct Case {
        const char* name;
        std::string target;
        int readFd; // where the bytes come out
    };
    // Opening a FIFO for writing waits until a reader exists, so the reader is opened first;
    // O_NONBLOCK lets that open return at once without a writer. It stays open between cases,
    // which keeps written bytes in the FIFO after the writer closes.
    const int fifoReader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    const Case cases[] = {
        { "descriptor by /dev/fd", "/dev/fd/" + std::to_string(fds[1]), fds[0] },
        { "descriptor by /proc/self/fd", "/proc/self/fd/" + std::to_string(fds[1]), fds[0] },
        { "FIFO", dir.file("fifo"), fifoReader },
        { "link to a FIFO", dir.file("links/s.pdf"), fifoReader },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeWhole(c.target, bytes), "");
        char buffer[256];
        const ssize_t n = ::read(c.readFd, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, n > 0 ? size_t(n) : 0), bytes);
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("links/s.pdf"))) << "the link stays";
    EXPECT_EQ(names(dir.file("links")), std::vector<std::string> { "s.pdf" });
    // fcntl() with F_GETFD fails on a closed descriptor, so this shows that committing to
    // "/dev/fd/N" did not close N itself.
    EXPECT_NE(::fcntl(fds[1], F_GETFD), -1) << "the process's own descriptor stays open";
    ::close(fifoReader);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A process ended by a signal, or by exit() inside a call, removes what is
// registered; a signal it was started with ignored stays ignored.
TEST(LeftoversTest, SignalsAndExitRemoveTheRegisteredPaths)
{
    struct Case {
        const char* name;
        int signal; // 0: the child calls exit(2)
        bool ignoredAtStart;
        bool removed;
    } cases[] = {
        { "SIGTERM", SIGTERM, false, true },
        { "SIGINT", SIGINT, false, true },
        { "SIGHUP", SIGHUP, false, true },
        { "exit inside a call", 0, false, true },
        { "SIGHUP under nohup", SIGHUP, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir.file("pages"));
        std::ofstream(dir.file("pages/page0001.wmf")) << "page";
        fs::create_directory(dir.file("pages/deeper"));
        std::ofstream(dir.file("pages/deeper/x")) << "x";
        std::ofstream(dir.file(".tavro-part")) << "partial";
        // Registered before the fork: the child inherits the table.
        tavro::platform::Leftover folder(dir.file("pages"));
        tavro::platform::Leftover partial(dir.file(".tavro-part"));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child sets the disposition first, since removeLeftoversOnSignals() can learn that a
        // signal is ignored only if it already is. It ends by exit(), _exit() or the signal and
        // never returns to the test loop; none of these run the destructors of dir and the two
        // leftovers.
        if (pid == 0) {
            ::signal(c.signal ? c.signal : SIGTERM, c.ignoredAtStart ? SIG_IGN : SIG_DFL);
            tavro::platform::removeLeftoversOnSignals();
            if (c.signal == 0)
                std::exit(2);
            ::raise(c.signal);
            ::_exit(0); // survived an ignored signal
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Removal must not turn the death by signal into a plain exit: the parent sees the signal
        // itself in the status, as a shell would.
        if (c.signal != 0 && !c.ignoredAtStart) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
                << "ended as the signal would have";
        } else {
            EXPECT_TRUE(WIFEXITED(status));
        }
        // folder and partial are still alive in the parent here, so what is gone was removed by
        // the child.
        EXPECT_EQ(fs::exists(dir.file("pages")), !c.removed);
        EXPECT_EQ(fs::exists(dir.file(".tavro-part")), !c.removed);
    }
}

} // namespace

namespace {

// volatile sig_atomic_t is a type a signal handler may write. The child sets its own copy after
// the fork, so the parent's stays 0 and the next child starts from 0.
volatile sig_atomic_t g_hookSignal = 0;
void recordHook(int signal)
{
    g_hookSignal = signal;
}

// A process that ends in its own time (a batch waiting for its workers) gets
// the signal through its hook and keeps its files until it removes them.
TEST(LeftoversTest, DeferredSignalsAreOnlyRecordedUntilTheProcessIsReady)
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        fs::create_directory(dir.file("pages"));
        std::ofstream(dir.file("pages/page0001.wmf")) << "page";
        tavro::platform::Leftover folder(dir.file("pages"));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(signal, SIG_DFL);
            // The signal was just put back to its default, so without the hook the raise would
            // kill the child. raise() returns after the handler has run, so the checks that follow
            // need no waiting.
            tavro::platform::deferTerminationSignals(recordHook);
            ::raise(signal);
            // Still running: the hook saw it, the process knows it, the files are there.
            const bool recorded
                = g_hookSignal == signal && tavro::platform::terminationSignal() == signal;
            const bool kept = ::access((dir.path() + "/pages/page0001.wmf").c_str(), F_OK) == 0;
            tavro::platform::removeLeftovers();
            const bool removed = ::access((dir.path() + "/pages").c_str(), F_OK) != 0;
            ::_exit(recorded && kept && removed ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A failed EXPECT in the child would be noted in the child's memory and not reach the
        // parent. Its exit code carries the result instead: 0 when all three checks held, 1
        // otherwise.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "hook, record and the later removal";
        EXPECT_FALSE(fs::exists(dir.file("pages")));
    }
}

} // namespace
