// Faulty places to write into, made inside a test's own folder: a small
// tmpfs that fills up, a tmpfs mounted read-only, and a full device (a
// character device with the numbers of the system's full device, which takes
// no byte). Each needs root and a kernel that lets the test mount or make
// nodes; where it cannot, available() is false and reason() says why, and
// the test skips that case. Never the system's /dev/full itself: a rename
// into place would replace it.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tavro::test {

class SmallDisk {
public:
    enum class Mode { Writable, ReadOnly };

    // Mounts a tmpfs of kilobytes at path (an empty folder is made there).
    // A read-only disk first gets the files that prepare() writes.
    SmallDisk(const std::string& path, int kilobytes, Mode mode = Mode::Writable,
        void (*prepare)(const std::string& path) = nullptr)
        : m_path(path)
    {
        if (::geteuid() != 0) {
            m_reason = "mounting a tmpfs needs root";
            return;
        }
        ::mkdir(path.c_str(), 0755);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
        if (prepare)
            prepare(path);
        if (mode == Mode::ReadOnly
            && ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str())
                != 0) {
            m_reason = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
            return;
        }
        m_available = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return m_available; }
    const std::string& reason() const { return m_reason; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_mounted = false;
    bool m_available = false;
    std::string m_reason;
};

// Makes a full device at path (character device 1, 7). Empty on success,
// else why it cannot be made here.
inline std::string makeFullDevice(const std::string& path)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        return std::string("cannot make a device node here: ") + std::strerror(errno);
    return {};
}

} // namespace tavro::test
