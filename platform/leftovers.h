// Files and folders that must not outlive an interrupted run: the private
// folder of a report's page images, and output written under a temporary
// name. Each is registered while it exists (a Leftover object) and removed
// when the process is ended by SIGINT, SIGTERM or SIGHUP, or calls exit()
// from inside a call (a stop message answered "end"). Safe from any thread;
// removeLeftovers() is safe inside a signal handler.
#pragma once

#include "platform/export.h"

#include <string>

namespace tavro::platform {

// Registers a path for removal until it is destroyed or released. A folder
// is removed with everything in it.
class TAVRO_EXPORT Leftover {
public:
    Leftover() = default;
    explicit Leftover(const std::string& path);
    ~Leftover();
    Leftover(Leftover&& other) noexcept;
    Leftover& operator=(Leftover&& other) noexcept;
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;
    // The path is no longer removed (it became the finished output, or it is gone).
    void release();

private:
    int m_slot = -1;
};

// Removes every registered path now. Async-signal-safe.
TAVRO_EXPORT void removeLeftovers();

// SIGINT, SIGTERM and SIGHUP remove the registered paths, then end the
// process as the signal would have (a shell sees 128 + the signal number).
// A signal the process was started with ignored (nohup, a background job of
// a script) stays ignored.
TAVRO_EXPORT void removeLeftoversOnSignals();

// For a process that ends in its own time, such as a batch that waits for its
// workers: the three signals only call onSignal (async-signal-safe, may be
// null) and are remembered; the process reads terminationSignal() and, when
// it is ready, calls removeLeftovers() and ends. Replaces the handlers above.
TAVRO_EXPORT void deferTerminationSignals(void (*onSignal)(int signal));
// The termination signal received since deferTerminationSignals; 0 for none.
TAVRO_EXPORT int terminationSignal();

} // namespace tavro::platform
