// The registered paths live in a fixed table of slots, so that a signal
// handler can walk it without allocating or locking. A slot goes
// free -> filling -> ready (path valid) -> free; the handler takes a ready
// slot as removing while it removes the path.
#include "platform/leftovers.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavro::platform {
namespace {

// A MetaFile export stages each of its up to 999 copies and the index at
// once, beside the page folder and a print file.
constexpr int kSlots = 1024;
constexpr size_t kPathBytes = 4096;

enum SlotState : int { kFree, kFilling, kReady, kRemoving };

struct Slot {
    std::atomic<int> state { kFree };
    char path[kPathBytes];
};

Slot g_slots[kSlots];
std::atomic<int> g_signal { 0 };
void (*g_onSignal)(int) = nullptr;
constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Removes the entry name of the folder dirfd, a folder with what it holds.
// Folders deeper than a few levels are left: the page folder is flat.
void removeAt(int dirfd, const char* name, int depth)
{
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT)
        return;
    if (depth > 8)
        return;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            struct Entry {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entry*>(buffer + at);
            at += e->reclen;
            if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0)
                continue;
            removeAt(fd, e->name, depth + 1);
        }
    }
    ::close(fd);
    ::unlinkat(dirfd, name, AT_REMOVEDIR);
}

void removeAtExit()
{
    removeLeftovers();
}

void onTerminationSignal(int signal)
{
    const int saved = errno;
    removeLeftovers();
    // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
    ::raise(signal);
    errno = saved;
}

void onDeferredSignal(int signal)
{
    const int saved = errno;
    g_signal.store(signal);
    if (g_onSignal)
        g_onSignal(signal);
    errno = saved;
}

void install(void (*handler)(int), int flags)
{
    for (int signal : kSignals) {
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

Leftover::Leftover(const std::string& path)
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(removeAtExit); });
    if (path.empty() || path.size() >= kPathBytes)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(kReady);
            m_slot = i;
            return;
        }
    }
}

Leftover::~Leftover()
{
    release();
}

Leftover::Leftover(Leftover&& other) noexcept
    : m_slot(other.m_slot)
{
    other.m_slot = -1;
}

Leftover& Leftover::operator=(Leftover&& other) noexcept
{
    if (this != &other) {
        release();
        m_slot = other.m_slot;
        other.m_slot = -1;
    }
    return *this;
}

void Leftover::release()
{
    if (m_slot < 0)
        return;
    Slot& slot = g_slots[m_slot];
    // A handler that is removing the path ends the process; wait it out.
    int expected = kReady;
    while (!slot.state.compare_exchange_weak(expected, kFree)) {
        if (expected == kFree)
            break;
        expected = kReady;
    }
    m_slot = -1;
}

void removeLeftovers()
{
    for (Slot& slot : g_slots) {
        int expected = kReady;
        if (!slot.state.compare_exchange_strong(expected, kRemoving))
            continue;
        removeAt(AT_FDCWD, slot.path, 0);
        slot.state.store(kFree);
    }
}

void removeLeftoversOnSignals()
{
    install(onTerminationSignal, SA_RESETHAND | SA_NODEFER);
}

void deferTerminationSignals(void (*onSignal)(int))
{
    g_onSignal = onSignal;
    install(onDeferredSignal, SA_RESTART);
}

int terminationSignal()
{
    return g_signal.load();
}

} // namespace tavro::platform
