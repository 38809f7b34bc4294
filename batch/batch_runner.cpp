/*
 * Prints a list of loan statements through a pool of child processes and returns the batch's exit
 * status. The loop in Runner::run hands idle workers one loan at a time through a pipe, waits in
 * poll, and reads messages and results back without blocking; a worker's end shows as end of file
 * on its result pipe. Each loan that ends goes through finish(), which records, counts and lists
 * it. m_signal and m_fatal stop further requests while running statements end, and m_lostSince
 * holds requests back until probe() reaches the database again.
 */
#include "batch/batch_runner.h"

#include "batch/batch_lock.h"
#include "batch/batch_manifest.h"
#include "batch/batch_progress.h"
#include "batch/texts.h"
#include "host/batch_view.h"
#include "host/database.h"
#include "platform/leftovers.h"
#include "platform/translations.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <set>

extern char** environ;

namespace tavro::batch {

namespace {

using Clock = std::chrono::steady_clock;

// The batch's exit status when it could not go on.
constexpr int kExitFailure = 1;

// How the plan says a message (BatchPlan::say), set for the one run.
void (*g_say)(const std::string& message) = nullptr;

// Carries plain notices as well as errors, so calling it stops nothing: a caller that must end the
// batch also returns or sets m_fatal.
void fail(const std::string& message)
{
    if (g_say)
        g_say(message);
    else
        std::fprintf(stderr, "tavro: %s\n", message.c_str());
}

// The self-pipe that a signal handler writes its signal number into.
int g_signalPipe[2] = { -1, -1 };

// Does no more than write one byte, because a handler may interrupt any other call and write() is
// among the few functions allowed there. run() reads the byte back and acts on it in its loop.
void onSignal(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The interrupted code may be about to test errno, as the EINTR loops below do, so a failed
    // write here must not change it.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// A pipe whose both ends are above the standard descriptors and the
// worker's result descriptor, so that placing them in a child never lands
// a descriptor on itself.
bool highPipe(int fds[2])
{
    int raw[2];
    // Close-on-exec keeps these ends out of the other workers. A worker that inherited the write
    // end of another's request pipe would hold that pipe open, and closing it in the runner would
    // no longer end the other's input.
    if (::pipe2(raw, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // Takes the lowest free descriptor from 10 upward; the raw one is closed whether or not
        // that worked, and a failure shows as -1 in the check after the loop.
        fds[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        ::close(raw[i]);
    }
    return fds[0] >= 0 && fds[1] >= 0;
}

// Leaves -1 behind, so a second call does nothing and the loops can tell a closed pipe by its
// sign.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string utcNow()
{
    // Seconds and milliseconds come from one reading of the clock; two readings could fall on
    // either side of a full second. 7 s and 45 ms end in "07.045Z".
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()
        % 1000;
    std::tm tm {};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms));
    return full;
}

// A code as it may stand in a line of the listing: control characters shown as '?'.
std::string shown(const std::string& code)
{
    // An empty code would leave a gap in the listing, so it appears as two quotes. Bytes from 0x80
    // up stay as they are, which keeps UTF-8 text whole.
    std::string s = code.empty() ? "''" : code;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

std::string describeEnd(int waitStatus)
{
    // waitpid() is called without options and so reports only processes that have ended, by a
    // signal or by an exit: these two cases cover it.
    if (WIFSIGNALED(waitStatus))
        return Tavro::tr("ended by signal %1 (%2)")
            .arg(QString::number(WTERMSIG(waitStatus)),
                QString::fromLocal8Bit(strsignal(WTERMSIG(waitStatus))))
            .toStdString();
    return Tavro::tr("ended with exit status %1").arg(WEXITSTATUS(waitStatus)).toStdString();
}

// Removes the files of a loan's earlier statement that its new one does not
// name, each only while it is still as that statement left it.
void removeReplaced(const std::string& out, const std::vector<StatementFile>& before,
    const std::vector<StatementFile>& now)
{
    std::set<std::string> kept;
    for (const StatementFile& f : now)
        kept.insert(f.name);
    for (const StatementFile& f : before) {
        StatementFile there;
        // A name with a slash or a leading dot is passed over, so the path built below names a
        // plain entry of the output directory. A file whose checksum differs was changed since and
        // stays.
        if (kept.count(f.name) || f.name.empty() || f.name.find('/') != std::string::npos
            || f.name[0] == '.' || !describeFile(out, f.name, there) || there.sha256 != f.sha256)
            continue;
        ::unlink((out + "/" + f.name).c_str());
    }
}

// One child process with the runner's ends of its pipes. start() fills it in, dispatch() gives it
// a loan, and ended() closes the pipes and sets pid back to -1. A slot is reused by assigning a
// fresh Worker, which closes nothing itself, so ended() has to come first.
struct Worker {
    pid_t pid = -1;
    int requestFd = -1; // the worker's standard input
    int resultFd = -1; // its descriptor 3
    int messageFd = -1; // its standard output and error
    bool ready = false;
    bool hung = false; // stopped for taking too long
    // Bytes read but not used yet. A result may arrive in pieces and counts only once its newline
    // is there.
    std::string results, messages;
    std::optional<size_t> loan; // the loan it prints now
    // When the current loan was handed over or, before the first one, when the process was
    // started; the timeout is measured from here in both cases.
    Clock::time_point started;
    std::string startedUtc;
    uint64_t view = 0; // the database connection it was started on (Runner::m_view)
};

// State of a single run. The plan and the loans are held by reference and must outlive it, and
// loans are known throughout by their index in m_loans.
class Runner {
public:
    Runner(const BatchPlan& plan, const std::vector<BatchLoan>& loans)
        : m_plan(plan)
        , m_loans(loans)
        , m_stdoutTerminal(::isatty(STDOUT_FILENO) == 1)
        , m_progress(loans.size(), stderr, ::isatty(STDERR_FILENO) == 1)
    {
    }

    int run();

private:
    bool start(Worker& w);
    void dispatch();
    void readResults(Worker& w);
    void readMessages(Worker& w);
    void ended(Worker& w);
    void finish(size_t index, LoanResult r);
    void stopAll(int sig);
    std::vector<std::string> takeMessages(Worker& w);
    // Counts loans still to be handed out, including those to be printed again; a loan that a
    // worker holds is not among them.
    bool remaining() const { return m_next < m_loans.size() || !m_again.empty(); }
    void lose(const std::string& why, Clock::time_point now);
    void probe(Clock::time_point now);

    const BatchPlan& m_plan;
    const std::vector<BatchLoan>& m_loans;
    bool m_stdoutTerminal;
    BatchProgress m_progress;
    Manifest m_manifest;
    std::deque<Worker> m_workers;
    // The first loan never handed out. It only moves forward, so a loan that needs another try
    // goes through m_again instead.
    size_t m_next = 0;
    // Loans that went through finish(), refused and interrupted ones included; the rest of m_loans
    // is what the closing messages call not begun or not printed.
    size_t m_done = 0;
    int m_status = 0;
    int m_counts[4] = { 0, 0, 0, 0 }; // by status 0, 1, 2, 3
    size_t m_interrupted = 0;
    int m_signal = 0; // the signal that stops the batch
    // The first cause is kept: later failures look whether it is empty before they set it. Once it
    // is set no loan is handed out, but statements already being printed may end.
    std::string m_fatal; // why the batch cannot go on
    Clock::time_point m_stopAt;
    Clock::time_point m_begin = Clock::now();

    // A lost database: since when, when it is asked next, the pause before
    // the next ask after that (doubling up to kLongestPause). Each loss
    // starts a new view; workers of an older one end after their statement.
    std::optional<Clock::time_point> m_lostSince;
    Clock::time_point m_nextProbe;
    Clock::duration m_pause {};
    uint64_t m_view = 0;
    std::string m_snapshot;
    std::deque<size_t> m_again; // loans cut short by the loss, printed first
    std::map<size_t, std::vector<std::string>> m_retried; // loan -> a note per retry
};

constexpr Clock::duration kFirstPause = std::chrono::milliseconds(500);
constexpr Clock::duration kLongestPause = std::chrono::seconds(10);

// Expects a fresh Worker and fills it in. On failure it sets m_fatal and returns false; on success
// the worker still gets no loan until its ready line has been read.
bool Runner::start(Worker& w)
{
    int request[2], result[2], message[2];
    if (!highPipe(request) || !highPipe(result) || !highPipe(message)) {
        m_fatal = Tavro::tr("cannot make the pipes of a batch worker: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)))
                      .toStdString();
        return false;
    }
    const std::string self = m_plan.program;
    std::vector<std::string> args = { self, "batch-worker", "--out", m_plan.out };
    if (!m_snapshot.empty())
        args.insert(args.end(), { "--snapshot", m_snapshot });
    if (m_plan.mspRows >= 0)
        args.insert(args.end(), { "--msp-rows", std::to_string(m_plan.mspRows) });
    args.insert(args.end(), m_plan.workerWords.begin(), m_plan.workerWords.end());
    // These pointers lead into the strings of args, so args must not change between here and
    // posix_spawn().
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The copies made by dup2 do not carry the close-on-exec flag, so of all the pipe descriptors
    // the worker keeps only these four. Output and errors share one pipe and keep their order.
    posix_spawn_file_actions_adddup2(&files, request[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, message[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, message[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, result[1], kWorkerResultFd);
    // Workers get their signals from the runner alone, not from the terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, and run() ignores SIGPIPE; without this reset
    // the workers would ignore it too.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    const int spawned
        = posix_spawn(&w.pid, self.c_str(), &files, &attributes, argv.data(), environ);
    // The worker's ends are closed in the runner next. While the runner itself held the write end
    // of the result pipe, the worker's exit would never show there as end of file.
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ::close(request[0]);
    ::close(result[1]);
    ::close(message[1]);
    // posix_spawn() returns its error number instead of setting errno, which is why the message is
    // made from spawned.
    if (spawned != 0) {
        ::close(request[1]);
        ::close(result[0]);
        ::close(message[0]);
        m_fatal = Tavro::tr("cannot start the batch worker %1: %2")
                      .arg(q(self), QString::fromLocal8Bit(std::strerror(spawned)))
                      .toStdString();
        return false;
    }
    w.requestFd = request[1];
    // The database goes first, through the pipe: one short line into an
    // empty pipe goes in whole.
    const std::string setup = encodeSetup({ m_plan.db, static_cast<int64_t>(::getpid()) }) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(w.requestFd, setup.data(), setup.size());
    // The two ends that the runner reads become non-blocking, so that a silent worker cannot hold
    // up the loop that serves the others.
    w.resultFd = result[0];
    w.messageFd = message[0];
    ::fcntl(w.resultFd, F_SETFL, O_NONBLOCK);
    ::fcntl(w.messageFd, F_SETFL, O_NONBLOCK);
    w.started = Clock::now(); // its set-up counts against the timeout too
    w.view = m_view;
    return true;
}

// Gives each idle worker at most one loan. It is called on every turn of the loop and returns at
// once when no loan may be handed out.
void Runner::dispatch()
{
    for (Worker& w : m_workers) {
        // A loan refused before printing ends here, without a worker.
        while (m_next < m_loans.size() && !m_loans[m_next].refusal.empty()) {
            LoanResult r;
            r.messages.push_back(m_loans[m_next].refusal);
            r.started = utcNow();
            finish(m_next++, std::move(r));
        }
        if (!remaining() || m_signal || !m_fatal.empty() || m_lostSince)
            return;
        // A worker must have reported ready, hold no loan, still have its input open and belong to
        // the present database view; one from before a loss would print from a connection that is
        // gone.
        if (!w.ready || w.loan || w.requestFd < 0 || w.view != m_view)
            continue;
        size_t index = m_next;
        // Loans cut short by a lost database go first and leave m_next alone, since it has already
        // passed them.
        if (!m_again.empty()) {
            index = m_again.front();
            m_again.pop_front();
        } else {
            ++m_next;
        }
        const BatchLoan& l = m_loans[index];
        const std::string line
            = encodeRequest({ static_cast<int64_t>(index), l.employee, l.loan, l.name }) + "\n";
        // Output gathered while the worker was idle belongs to no statement and must not be listed
        // under this one.
        w.messages.clear();
        w.loan = index;
        w.started = Clock::now();
        w.startedUtc = utcNow();
        // One short line into an empty pipe: it goes in whole. A worker that
        // is gone shows up as the end of its results.
        [[maybe_unused]] const ssize_t n = ::write(w.requestFd, line.data(), line.size());
    }
}

// Reads what is waiting in the pipe, then empties w.messages into lines.
std::vector<std::string> Runner::takeMessages(Worker& w)
{
    readMessages(w);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < w.messages.size()) {
        size_t end = w.messages.find('\n', start);
        // A last line without a newline still counts, as when a worker dies in the middle of
        // writing: "a\nb" gives "a" and "b".
        if (end == std::string::npos)
            end = w.messages.size();
        std::string line = w.messages.substr(start, end - start);
        start = end + 1;
        // Qt's notes about its own set-up are not the statement's messages.
        if (line.empty() || line.rfind("QStandardPaths:", 0) == 0)
            continue;
        lines.push_back(line);
    }
    w.messages.clear();
    return lines;
}

void Runner::readMessages(Worker& w)
{
    char buffer[4096];
    while (w.messageFd >= 0) {
        const ssize_t n = ::read(w.messageFd, buffer, sizeof buffer);
        if (n > 0) {
            w.messages.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes mean that no process holds the write end any more. An empty pipe that is
        // still open gives an error instead, and the descriptor stays for the next turn.
        if (n == 0)
            closeFd(w.messageFd);
        return;
    }
}

// Takes in all that is waiting, then handles whole lines. End of file only closes resultFd here;
// run() sees that and calls ended(), after the lines that came before it were handled.
void Runner::readResults(Worker& w)
{
    char buffer[4096];
    while (w.resultFd >= 0) {
        const ssize_t n = ::read(w.resultFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0) {
            closeFd(w.resultFd);
            break;
        }
        w.results.append(buffer, static_cast<size_t>(n));
    }
    size_t end;
    while ((end = w.results.find('\n')) != std::string::npos) {
        const std::string line = w.results.substr(0, end);
        w.results.erase(0, end + 1);
        if (!w.ready) {
            // Until the ready line has come, no line is taken as a result, and the set-up messages
            // read so far are dropped with each.
            w.ready = line == "{\"ready\":true}";
            w.messages.clear();
            continue;
        }
        int64_t id = -1;
        LoanResult r;
        if (!w.loan || !decodeResult(line, id, r) || id != static_cast<int64_t>(*w.loan))
            continue; // not an answer to what it was asked
        // Everything the worker wrote before its result is in the pipe already.
        const std::vector<std::string> messages = takeMessages(w);
        r.messages.insert(r.messages.begin(), messages.begin(), messages.end());
        r.started = w.startedUtc;
        r.seconds = std::chrono::duration<double>(Clock::now() - w.started).count();
        // The index is copied before the reset because *w.loan is not valid after it.
        const size_t index = *w.loan;
        w.loan.reset();
        finish(index, std::move(r));
    }
}

// Reaps a worker whose result pipe is at its end and settles the loan it held, if any: the loan is
// queued again after a lost database, or finished as interrupted, timed out or failed. The caller
// decides on a replacement.
void Runner::ended(Worker& w)
{
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) { }
    readMessages(w);
    // With a negative retrySeconds a lost database is treated like any other end of a worker.
    const bool lost = WIFEXITED(status) && WEXITSTATUS(status) == kWorkerLostDatabase
        && m_plan.retrySeconds >= 0;
    if (!w.ready) {
        // A worker that cannot set itself up would fail every loan alike.
        std::vector<std::string> said = takeMessages(w);
        std::string why;
        for (const std::string& line : said)
            why += (why.empty() ? "" : "; ") + line;
        if (lost && m_fatal.empty() && !m_signal)
            lose(why, Clock::now());
        else if (m_fatal.empty() && !m_signal)
            m_fatal = Tavro::tr("a batch worker could not start (%1)")
                          .arg(w.hung ? Tavro::tr("it did not set itself up within %1 s")
                                            .arg(m_plan.timeoutSeconds)
                                      : q(describeEnd(status)))
                          .toStdString()
                + (why.empty() ? std::string() : ": " + why);
    } else if (w.loan && lost && !m_signal && m_fatal.empty()) {
        // Cut short by the database: printed again from the start, first of all.
        const std::vector<std::string> said = takeMessages(w);
        std::string why;
        for (const std::string& line : said)
            why += (why.empty() ? "" : "; ") + line;
        m_retried[*w.loan].push_back(
            Tavro::tr("the database was lost while this statement was printed (%1); it was "
                      "printed again from the start once the database was back")
                .arg(q(why))
                .toStdString());
        m_again.push_back(*w.loan);
        w.loan.reset();
        lose(why, Clock::now());
    } else if (w.loan) {
        LoanResult r;
        const BatchLoan& l = m_loans[*w.loan];
        r.employee = l.employee;
        r.loan = l.loan;
        r.messages = takeMessages(w);
        r.started = w.startedUtc;
        r.seconds = std::chrono::duration<double>(Clock::now() - w.started).count();
        // A worker stopped for its timeout is reported as such even when a signal is ending the
        // batch too.
        if (m_signal && !w.hung) {
            r.outcome = "interrupted";
        } else if (w.hung) {
            r.messages.push_back(Tavro::tr("the statement took longer than %1 s; its worker was "
                                           "stopped (--timeout sets the limit)")
                                     .arg(m_plan.timeoutSeconds)
                                     .toStdString());
        } else {
            r.messages.push_back(Tavro::tr("the worker printing this statement %1")
                                     .arg(q(describeEnd(status)))
                                     .toStdString());
        }
        const size_t index = *w.loan;
        w.loan.reset();
        finish(index, std::move(r));
    }
    closeFd(w.requestFd);
    closeFd(w.resultFd);
    closeFd(w.messageFd);
    w.pid = -1;
}

// Starts the waiting for a lost database. Several workers may report the same loss; only the first
// report sets the times and the view, so later ones do not put off the deadline.
void Runner::lose(const std::string& why, Clock::time_point now)
{
    if (m_lostSince)
        return;
    m_lostSince = now;
    m_pause = kFirstPause;
    // With retrySeconds at 0 the first ask is due at once, and it is also the last.
    m_nextProbe
        = now + std::min<Clock::duration>(m_pause, std::chrono::seconds(m_plan.retrySeconds));
    // The workers' connections are gone with it: each ends after the
    // statement it prints; new ones start once the database answers.
    ++m_view;
    if (m_stdoutTerminal)
        m_progress.clear();
    fail(Tavro::tr("the database was lost (%1); the statements it cut short are "
                   "printed again once it is back, waited for up to %2 s (--retry-for)")
             .arg(q(why), QString::number(m_plan.retrySeconds))
             .toStdString());
}

// Asks for the database once. Success starts workers on the new snapshot; failure either sets the
// next ask or, at the deadline, ends the batch.
void Runner::probe(Clock::time_point now)
{
    std::string why;
    std::string snapshot;
    // A new connection alone is not enough: the workers started below are given the new snapshot,
    // so m_lostSince is cleared only when both calls have succeeded.
    if (host::reconnectDatabase(why) && host::beginBatchView(snapshot, why)) {
        const double away = std::chrono::duration<double>(now - *m_lostSince).count();
        m_lostSince.reset();
        m_snapshot = snapshot;
        fail(Tavro::tr("the database is back after %1 s; the batch goes on")
                 .arg(QString::number(away, 'f', 1))
                 .toStdString());
        // Only slots whose worker has ended are filled here. One still printing on the old view is
        // replaced in run() after it ends.
        for (Worker& w : m_workers)
            if (w.pid <= 0 && m_fatal.empty() && remaining())
                start(w = Worker {});
        return;
    }
    const Clock::time_point bound = *m_lostSince + std::chrono::seconds(m_plan.retrySeconds);
    if (now >= bound) {
        m_fatal = Tavro::tr("the database has been away for more than %1 s (--retry-for): %2")
                      .arg(QString::number(m_plan.retrySeconds), q(why))
                      .toStdString();
        // The statements it cut short stay undelivered, for --resume.
        while (!m_again.empty()) {
            const size_t index = m_again.front();
            m_again.pop_front();
            // Dropped before finish(), which would otherwise count a retry and add the note that
            // the statement was printed again.
            m_retried.erase(index);
            LoanResult r;
            r.messages.push_back(
                Tavro::tr("the database was lost while this statement was printed, and was not "
                          "back within %1 s (--retry-for): %2")
                    .arg(QString::number(m_plan.retrySeconds), q(why))
                    .toStdString());
            finish(index, std::move(r));
        }
        return;
    }
    // Asks follow after 0.5, 1, 2, 4, 8 and then every 10 s. The bound cuts the last pause short,
    // so that one ask still falls on the deadline.
    m_pause = std::min(m_pause * 2, kLongestPause);
    m_nextProbe = std::min(now + m_pause, bound);
}

// The one place where a loan is settled, whether printed, refused, failed or interrupted. It must
// be called once per loan, since it moves the counters and appends to the manifest.
void Runner::finish(size_t index, LoanResult r)
{
    const BatchLoan& l = m_loans[index];
    r.employee = l.employee;
    r.loan = l.loan;
    // Each note stands for one loss, so their number is the number of retries; they go ahead of
    // the statement's own messages.
    if (auto retried = m_retried.find(index); retried != m_retried.end()) {
        r.retries = static_cast<int>(retried->second.size());
        r.messages.insert(r.messages.begin(), retried->second.begin(), retried->second.end());
        m_retried.erase(retried);
    }
    // An interrupted loan stays out of m_status and m_counts, because the exit status then comes
    // from the signal and the summary leaves such loans out.
    if (r.outcome == "interrupted") {
        r.status = kExitFailure;
        ++m_interrupted;
    } else {
        r.outcome = outcomeOf(r.status);
        m_status = worseStatus(m_status, r.status);
        // A status outside 0 to 3 is counted with the failures, at index 1, and so stays inside
        // the array.
        ++m_counts[r.status >= 0 && r.status <= 3 ? r.status : 1];
    }
    ++m_done;
    r.choices = m_plan.choices;
    r.choicesKnown = true;
    std::string error;
    if (!m_manifest.append(r, error)) {
        if (m_fatal.empty())
            m_fatal = error;
    } else if (r.status == 0 || r.status == 3) {
        // Earlier files go only after the manifest has taken the new result, and only for status 0
        // or 3; after a failed append they stay in place.
        const auto earlier = m_plan.replaced.find({ r.employee, r.loan });
        if (earlier != m_plan.replaced.end())
            removeReplaced(m_plan.out, earlier->second, r.files);
    }
    // On a terminal the bar stays readable: only the loans that did not go
    // cleanly are listed there; the manifest holds them all.
    if (!m_stdoutTerminal || r.status != 0) {
        if (m_stdoutTerminal)
            m_progress.clear();
        std::printf("%s %s %s (status %d", shown(r.employee).c_str(), shown(r.loan).c_str(),
            r.outcome.c_str(), r.status);
        if (r.response != 0)
            std::printf(", GLOBALRESPONSE=%d", r.response);
        std::printf(")\n");
        for (const std::string& m : r.messages)
            std::printf("    %s\n", m.c_str());
        std::fflush(stdout);
    }
}

// Signals the workers that have not been reaped. It does not wait for them: run() notices their
// end through the pipes.
void Runner::stopAll(int sig)
{
    for (Worker& w : m_workers)
        if (w.pid > 0) {
            ::kill(w.pid, sig);
            // A stopped worker takes its signal only once it goes on.
            if (sig != SIGKILL)
                ::kill(w.pid, SIGCONT);
        }
}

// Opens the manifest, starts the workers, loops until none is left, then sums up and picks the
// exit status. A failure before the loop returns at once, with no worker started.
int Runner::run()
{
    std::string error, notice;
    if (!m_manifest.open(m_plan.manifest, m_plan.freshManifest, notice, error)) {
        fail(error);
        return kExitFailure;
    }
    if (!notice.empty())
        fail(notice);
    // This has to come before the first worker starts, so that no temporary of this run can be
    // among those removed.
    if (m_plan.lock) {
        if (const int removed = m_plan.lock->removeTemporaries())
            fail(
                Tavro::tr("removed %1 temporary files (.tavro-*.part) that stopped runs left in %2")
                    .arg(QString::number(removed), q(m_plan.out))
                    .toStdString());
    }
    if (!highPipe(g_signalPipe)) {
        fail(Tavro::tr("cannot make a pipe: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno)))
                 .toStdString());
        return kExitFailure;
    }
    ::fcntl(g_signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    // The batch ends in its own time: after its workers, with what they finished.
    platform::deferTerminationSignals(onSignal);
    // Writing to a worker that has just died then fails with an error instead of ending the whole
    // batch.
    std::signal(SIGPIPE, SIG_IGN);

    m_snapshot = m_plan.snapshot;
    // More workers than loans would have nothing to do: 8 jobs for 3 loans start 3 workers, and an
    // empty list starts none, which ends the loop on its first turn.
    const size_t workers = std::min<size_t>(static_cast<size_t>(m_plan.jobs), m_loans.size());
    for (size_t i = 0; i < workers && m_fatal.empty(); ++i) {
        m_workers.emplace_back();
        if (!start(m_workers.back()))
            m_workers.pop_back();
    }

    while (true) {
        dispatch();
        const bool busy = std::any_of(
            m_workers.begin(), m_workers.end(), [](const Worker& w) { return w.loan.has_value(); });
        const bool more = remaining() && !m_signal && m_fatal.empty();
        if (!more && !busy) {
            // Nothing left to ask: the workers end at the end of their input.
            for (Worker& w : m_workers)
                closeFd(w.requestFd);
        }
        // A worker whose connection went with a lost database ends once idle.
        for (Worker& w : m_workers)
            if (w.view != m_view && !w.loan)
                closeFd(w.requestFd);
        const bool alive = std::any_of(
            m_workers.begin(), m_workers.end(), [](const Worker& w) { return w.pid > 0; });
        // While a lost database is waited for there may be no worker at all; the loop then goes on
        // only to reach the next probe().
        if (!alive && !(m_lostSince && more))
            break;

        // poll() only shortens the wait, and its answer is not looked at: each pipe is read
        // without blocking anyway. The limit of 250 ms keeps timeouts, probes and the progress
        // display going when nothing arrives.
        std::vector<pollfd> fds;
        fds.push_back({ g_signalPipe[0], POLLIN, 0 });
        for (const Worker& w : m_workers) {
            if (w.resultFd >= 0)
                fds.push_back({ w.resultFd, POLLIN, 0 });
            if (w.messageFd >= 0)
                fds.push_back({ w.messageFd, POLLIN, 0 });
        }
        ::poll(fds.data(), fds.size(), 250);

        unsigned char sig = 0;
        // The read end does not block, so this stops once the pipe is empty. The first signal is
        // passed on to the workers and remembered for the exit status.
        while (::read(g_signalPipe[0], &sig, 1) == 1) {
            if (m_signal) {
                stopAll(SIGKILL); // a second signal: no more waiting
            } else {
                m_signal = sig;
                m_stopAt = Clock::now();
                stopAll(sig);
            }
        }
        const Clock::time_point now = Clock::now();
        for (Worker& w : m_workers) {
            if (w.pid <= 0)
                continue;
            readMessages(w);
            readResults(w);
            // Only the end of the result pipe counts as the worker's end; its message pipe may
            // close earlier or later.
            if (w.resultFd < 0) {
                ended(w);
                // A worker lost while loans remain is replaced (once the
                // database answers, when that is what it lost).
                if (remaining() && !m_signal && m_fatal.empty() && !m_lostSince)
                    start(w = Worker {});
                continue;
            }
            // Covers set-up as well as printing. The kill closes the worker's pipes, so a later
            // turn settles its loan through ended(), where hung selects the message.
            if ((w.loan || !w.ready) && !w.hung
                && now - w.started > std::chrono::seconds(m_plan.timeoutSeconds)) {
                w.hung = true;
                ::kill(w.pid, SIGKILL);
            }
        }
        // Workers get ten seconds after the first signal to end by themselves.
        if (m_signal && now - m_stopAt > std::chrono::seconds(10))
            stopAll(SIGKILL);
        if (m_lostSince && !m_signal && m_fatal.empty() && now >= m_nextProbe)
            probe(now);
        m_progress.update(m_done, now);
    }
    m_progress.finish(m_done);

    const double seconds = std::chrono::duration<double>(Clock::now() - m_begin).count();
    // m_done includes interrupted loans, so they are taken off: with 100 loans settled and 3 of
    // them interrupted it says 97 of 100. The counts are listed in the order 0, 3, 2, 1.
    QString summary = Tavro::tr("tavro batch: %1 of %2 statements in %3 s: %4 delivered, %5 "
                                "incomplete, %6 ended early, %7 failed")
                          .arg(QString::number(m_done - m_interrupted),
                              QString::number(m_loans.size()), QString::number(seconds, 'f', 1),
                              QString::number(m_counts[0]), QString::number(m_counts[3]),
                              QString::number(m_counts[2]), QString::number(m_counts[1]));
    if (m_plan.skipped)
        summary += Tavro::tr("; %1 done before").arg(m_plan.skipped);
    summary += Tavro::tr("; manifest %1").arg(q(m_plan.manifest));
    std::printf("%s\n", summary.toStdString().c_str());
    std::fflush(stdout);
    notice.clear();
    // A failure to close the manifest makes the batch fail, unless an earlier cause is already
    // held.
    if (!m_manifest.close(notice, error) && m_fatal.empty())
        m_fatal = error;
    if (!notice.empty())
        fail(notice);
    // A worker killed in this run leaves its statement's temporary behind.
    if (m_plan.lock) {
        if (const int removed = m_plan.lock->removeTemporaries())
            fail(Tavro::tr("removed %1 temporary files (.tavro-*.part) of statements that did not "
                           "finish")
                     .arg(removed)
                     .toStdString());
    }
    host::endBatchView();
    // A signal outranks a fatal error, and both outrank the statements' own statuses. 128 plus the
    // number is the shell's convention: SIGINT, number 2, gives 130.
    if (m_signal) {
        fail(
            Tavro::tr("stopped by SIG%1: %2 statements finished, %3 interrupted, %4 not begun; "
                      "run the same command with --resume to finish")
                .arg(QLatin1String(sigabbrev_np(m_signal)), QString::number(m_done - m_interrupted),
                    QString::number(m_interrupted), QString::number(m_loans.size() - m_done))
                .toStdString());
        return 128 + m_signal;
    }
    if (!m_fatal.empty()) {
        fail(m_fatal
            + Tavro::tr("; %1 statements not printed (--resume goes on once the cause is gone)")
                  .arg(QString::number(m_loans.size() - m_done))
                  .toStdString());
        return kExitFailure;
    }
    return m_status;
}

} // namespace

int runBatch(const BatchPlan& plan, const std::vector<BatchLoan>& loans)
{
    // Set before the Runner exists, because fail() is a free function and reads this global rather
    // than the plan.
    g_say = plan.say;
    return Runner(plan, loans).run();
}

} // namespace tavro::batch
