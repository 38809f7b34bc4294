// A statement module for the batch's fault tests, loaded through
// TAVRO_MODULE in place of the real one. Its TAVRO@F looks at the loan
// number in MSP: "CRASH" ends the process as a fault would, a number that
// begins with "HANG" never returns, any other loan is printed at once
// (GLOBALRESPONSE 1) without pages, or by the module that
// TAVRO_FAULT_REAL names (the real one), so that a batch of faults also
// delivers real statements.
//
// With TAVRO_FAULT_HELD naming a FIFO that the test reads, a HANG loan
// writes its number and a newline there before it waits, so the test knows
// which loans are held in a worker and sends its signal only then. When
// SIGINT, SIGTERM or SIGHUP reaches that worker, it writes "NUMBER SIGNAME"
// and a newline there too, then ends as the worker's own handler has it;
// a worker ended by SIGKILL says nothing.
#include "host/thread_state.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

const char* g_held = nullptr; // the FIFO's path
char g_loan[64]; // the held loan's number, NUL-terminated
struct sigaction g_before[3]; // the worker's own handlers of kSignals
constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

// One short line: a FIFO takes it whole, never mixed with another worker's.
void say(const char* text, size_t size)
{
    const int fd = ::open(g_held, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, text, size);
        ::close(fd);
    }
}

// Async-signal-safe: the line is put together in a fixed buffer.
void onSignal(int sig)
{
    const int saved = errno;
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    char line[96];
    size_t n = 0;
    for (const char* p = g_loan; *p && n < 60; ++p)
        line[n++] = *p;
    line[n++] = ' ';
    for (const char* p = name; *p; ++p)
        line[n++] = *p;
    line[n++] = '\n';
    say(line, n);
    // The worker's handler ends the process as the signal would.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == sig)
            ::sigaction(sig, &g_before[i], nullptr);
    errno = saved;
    ::raise(sig);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void TAVRO()
{
    tavro::host::ThreadState& t = tavro::host::threadState();
    if (t.MSP.N_PRESTAMO == "CRASH")
        std::raise(SIGSEGV);
    if (t.MSP.N_PRESTAMO.rfind("HANG", 0) == 0) {
        if ((g_held = std::getenv("TAVRO_FAULT_HELD"))) {
            std::snprintf(g_loan, sizeof g_loan, "%s", t.MSP.N_PRESTAMO.c_str());
            // In place before the test hears that the loan is held.
            for (size_t i = 0; i < std::size(kSignals); ++i) {
                struct sigaction action { };
                action.sa_handler = onSignal;
                sigemptyset(&action.sa_mask);
                ::sigaction(kSignals[i], &action, &g_before[i]);
            }
            const std::string line = t.MSP.N_PRESTAMO + "\n";
            say(line.data(), line.size());
        }
        for (;;)
            pause();
    }
    if (const char* real = std::getenv("TAVRO_FAULT_REAL")) {
        static void (*const entry)() = [real] {
            void* handle = ::dlopen(real, RTLD_NOW | RTLD_LOCAL);
            return handle ? reinterpret_cast<void (*)()>(::dlvsym(handle, "TAVRO", "F")) : nullptr;
        }();
        if (entry) {
            entry();
            return;
        }
    }
    t.GLOBALRESPONSE = 1;
}
