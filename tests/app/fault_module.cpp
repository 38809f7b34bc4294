// A statement module for the batch's fault tests, loaded through
// TAVRO_MODULE in place of the real one. Its TAVRO@F looks at the loan
// number in MSP: "CRASH" ends the process as a fault would, a number that
// begins with "HANG" never returns, any other loan is printed at once
// (GLOBALRESPONSE 1) without pages.
#include "host/thread_state.h"

#include <unistd.h>

#include <csignal>

extern "C" __attribute__((visibility("default"))) void TAVRO()
{
    host::ThreadState& t = host::threadState();
    if (t.MSP.N_PRESTAMO == "CRASH")
        std::raise(SIGSEGV);
    if (t.MSP.N_PRESTAMO.rfind("HANG", 0) == 0)
        for (;;)
            pause();
    t.GLOBALRESPONSE = 1;
}
