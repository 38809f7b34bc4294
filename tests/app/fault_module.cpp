// A statement module for the batch's fault tests, loaded through
// TAVRO_MODULE in place of the real one. Its TAVRO@F looks at the loan
// number in MSP: "CRASH" ends the process as a fault would, a number that
// begins with "HANG" never returns, any other loan is printed at once
// (GLOBALRESPONSE 1) without pages.
//
// With TAVRO_FAULT_HELD naming a FIFO that the test reads, a HANG loan
// writes its number and a newline there before it waits, so the test knows
// which loans are held in a worker and sends its signal only then.
#include "host/thread_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) void TAVRO()
{
    host::ThreadState& t = host::threadState();
    if (t.MSP.N_PRESTAMO == "CRASH")
        std::raise(SIGSEGV);
    if (t.MSP.N_PRESTAMO.rfind("HANG", 0) == 0) {
        if (const char* held = std::getenv("TAVRO_FAULT_HELD")) {
            // One short line: a FIFO takes it whole, never mixed with another worker's.
            const std::string line = t.MSP.N_PRESTAMO + "\n";
            const int fd = ::open(held, O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
            }
        }
        for (;;)
            pause();
    }
    t.GLOBALRESPONSE = 1;
}
