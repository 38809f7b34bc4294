/*
 * Keeps one text file open under an exclusive lock and appends CR LF lines to it; the static
 * helpers read or copy whole files without taking that lock. open() locks a raw descriptor and
 * then wraps it in a stdio stream: the stream decides whether the file counts as open, while the
 * descriptor serves the appends, the size query and the mode check. close() drops both together
 * and has to come before another open(). open(), create(), remove() and add() leave the reason of
 * a failure in m_error and clear it on success; bytes() only answers -1.
 */
#include "platform/line_file.h"

#include "platform/output_file.h"
#include "platform/picture.h"
#include "platform/translations.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::platform {
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

// Counted in bytes, as name.size() gives them, whereas kLongestLine is a number of characters
// handed to utf8Left().
constexpr size_t kLongestName = 254;
constexpr int kLongestLine = 255;

// what: a text with %1 for the file's name and %2 for the system's reason.
std::string failure(const QString& what, const std::string& name, int error)
{
    // The two-argument arg() fills both markers in one pass, so a file name that itself holds "%2"
    // is not replaced by the system's reason.
    return what.arg(qs(name), QString::fromLocal8Bit(std::strerror(error))).toStdString();
}

std::string nameProblem(const std::string& name)
{
    return (name.empty() ? Platform::tr("no file name is set")
                         : Platform::tr("file name '%1' is longer than 254 bytes").arg(qs(name)))
        .toStdString();
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno still tells the cause and part of the data may already be in the file.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

LineFile::~LineFile()
{
    close();
}

bool LineFile::open(Access access)
{
    // Opening over an open stream would lose the old handle, and its lock would stay held until
    // the process ends.
    if (isOpen()) {
        m_error = Platform::tr("'%1' is already open; close it first").arg(qs(name)).toStdString();
        return false;
    }
    if (name.empty() || name.size() > kLongestName) {
        m_error = nameProblem(name);
        return false;
    }
    // The file must exist: an open never creates it.
    const bool write = access == Access::ReadWriteDenyWrite;
    // O_APPEND sends each write to the end of the file wherever the stream's position is.
    // O_CLOEXEC keeps the descriptor, and the lock that goes with it, from programs started later.
    const int fd = ::open(name.c_str(), (write ? O_RDWR | O_APPEND : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        m_error = failure(Platform::tr("cannot open '%1': %2"), name, errno);
        return false;
    }
    // Both modes keep every other opener out (deny all, or deny the writers
    // that a read-write opener would be); an exclusive lock does both.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(fd);
        m_error = error == EWOULDBLOCK
            ? Platform::tr("'%1' is in use by another opener").arg(qs(name)).toStdString()
            : failure(Platform::tr("cannot lock '%1': %2"), name, error);
        return false;
    }
    m_file = ::fdopen(fd, write ? "r+" : "r");
    if (!m_file) {
        m_error = failure(Platform::tr("cannot open '%1': %2"), name, errno);
        ::close(fd);
        return false;
    }
    // Set only after the last step that can fail, so a failed open leaves the instance closed.
    m_fd = fd;
    m_error.clear();
    return true;
}

int64_t LineFile::bytes() const
{
    if (!isOpen())
        return -1;
    // Bytes still buffered in the stream must reach the file first, or fstat() would report too
    // small a size.
    std::fflush(m_file);
    struct stat st { };
    if (::fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

void LineFile::close()
{
    if (m_file)
        std::fclose(m_file); // closes the descriptor and with it the lock
    m_file = nullptr;
    m_fd = -1;
}

bool LineFile::create()
{
    // The instance gives up its open file even when the name is then refused.
    close();
    if (name.empty() || name.size() > kLongestName) {
        m_error = nameProblem(name);
        return false;
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_error = failure(Platform::tr("cannot create '%1': %2"), name, errno);
        return false;
    }
    ::close(fd);
    m_error.clear();
    return true;
}

bool LineFile::remove()
{
    if (::unlink(name.c_str()) != 0) {
        m_error = failure(Platform::tr("cannot remove '%1': %2"), name, errno);
        return false;
    }
    m_error.clear();
    return true;
}

bool LineFile::add(const std::string& line)
{
    if (!isOpen()) {
        m_error = Platform::tr("'%1' is not open; open it for writing before adding lines")
                      .arg(qs(name))
                      .toStdString();
        return false;
    }
    // The access mode is not stored in the instance; the descriptor itself is asked for it.
    const int mode = ::fcntl(m_fd, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
        m_error = Platform::tr("'%1' is open for reading only").arg(qs(name)).toStdString();
        return false;
    }
    // A record holds 255 characters; what is written is its text without the
    // trailing blanks, then CR LF.
    const std::string text = lineText(utf8Left(line, kLongestLine));
    // Keeps the order of bytes: the line goes straight to the descriptor, past the stream's
    // buffer.
    std::fflush(m_file);
    if (!writeAll(m_fd, text.data(), text.size())) {
        m_error = failure(Platform::tr("cannot write to '%1': %2"), name, errno);
        return false;
    }
    m_error.clear();
    return true;
}

std::string LineFile::lineText(const std::string& line)
{
    return clip(line) + "\r\n";
}

bool LineFile::read(const std::string& name, std::string& bytes, std::string& error)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = failure(Platform::tr("cannot open '%1': %2"), name, errno);
        return false;
    }
    // Cleared only after a successful open: a missing file leaves the caller's bytes alone, while
    // a later read error leaves the part read so far.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = failure(Platform::tr("cannot read '%1': %2"), name, errno);
            ::close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    error.clear();
    return true;
}

bool LineFile::copy(const std::string& source, const std::string& target)
{
    std::string error;
    return copy(source, target, error);
}

bool LineFile::copy(const std::string& source, const std::string& target, std::string& error)
{
    struct stat from {
    }, to {};
    // Device and inode together identify a file, so this also catches one file reached by two
    // paths or links. If either name cannot be examined, the normal copy goes on and reports its
    // own error.
    if (::stat(source.c_str(), &from) == 0 && ::stat(target.c_str(), &to) == 0
        && from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
        error.clear(); // a file copied onto itself is already its copy
        return true;
    }
    std::string bytes;
    if (!read(source, bytes, error))
        return false;
    // The copy is made whole beside the target and renamed into place: an
    // existing target is replaced, a symlink in its place not followed.
    OutputFile out(target);
    // The steps stop at the first failure; the destructor of out then removes a temporary that is
    // still there.
    if (!out.open() || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        error
            = Platform::tr("cannot write '%1': %2").arg(qs(target), qs(out.error())).toStdString();
        return false;
    }
    error.clear();
    return true;
}

} // namespace tavro::platform
