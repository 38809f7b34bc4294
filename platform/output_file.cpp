/*
 * Writes output either to a temporary file beside its target, renamed into place at the end, or
 * straight into a device, pipe or descriptor. The order of calls is open(), then write() as often
 * as needed, then commit(), which runs finish() itself. open() sets m_direct to choose between the
 * two ways, and direct output skips both the sync and the rename. The first failure stays in
 * m_error: later writes refuse to run, and commit() then abandons the file. The destructor
 * abandons whatever was not committed.
 */
#include "platform/output_file.h"

#include "platform/translations.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::platform {
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

// "out/a.pdf" gives "out", "/a.pdf" gives "/", and a bare "a.pdf" gives ".", the current folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The name lies in the target's own folder because rename() cannot move a file to another file
// system.
std::string temporaryName(const std::string& folder)
{
    // One generator for each thread, so no lock is needed; the random seed makes a clash between
    // processes unlikely, and open() retries if one occurs.
    static thread_local std::mt19937_64 random { std::random_device {}() };
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".tavro-";
    for (int i = 0; i < 10; ++i)
        name += digits[random() % (sizeof digits - 1)];
    // The root folder is left out here, or the path would begin with two slashes.
    return (folder == "/" ? std::string() : folder) + "/" + name + ".part";
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name a descriptor
// the process already has, whatever is behind it; -1 for any other name.
int descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string prefix : { "/dev/fd/", "/proc/self/fd/" }) {
        // At most six digits may follow the prefix, which keeps fd at 999999 or below and the int
        // from overflowing.
        if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()
            || path.size() > prefix.size() + 6)
            continue;
        int fd = 0;
        for (size_t i = prefix.size(); i < path.size(); ++i) {
            // One character that is no digit makes it an ordinary path: "/dev/fd/3x" gives -1.
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

} // namespace

std::string fileErrorText(int error, const std::string& folder)
{
    switch (error) {
    case ENOENT: {
        // A folder that is there but takes no new files (/proc, /sys) says
        // ENOENT as well.
        struct stat st { };
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return Platform::tr("the folder '%1' takes no new files (it is a view of the system, "
                                "not a disk); choose a folder on a disk")
                .arg(qs(folder))
                .toStdString();
        return Platform::tr("the folder '%1' does not exist; create it or choose another folder")
            .arg(qs(folder))
            .toStdString();
    }
    case ENOTDIR:
        return Platform::tr("'%1' is not a folder; choose a file in an existing folder")
            .arg(qs(folder))
            .toStdString();
    case EACCES:
    case EPERM:
        return Platform::tr("there is no permission to write in the folder '%1'; choose another "
                            "folder or ask for write access")
            .arg(qs(folder))
            .toStdString();
    case EROFS:
        return Platform::tr("the folder '%1' is on a read-only disk; choose another folder")
            .arg(qs(folder))
            .toStdString();
    case ENOSPC:
    case EDQUOT:
        return Platform::tr("the disk that holds '%1' is full (%2); free some space or choose "
                            "another disk")
            .arg(qs(folder), QString::fromLocal8Bit(std::strerror(error)))
            .toStdString();
    case ENAMETOOLONG:
        return Platform::tr("the name is longer than the system accepts (%1); choose a shorter "
                            "name")
            .arg(QString::fromLocal8Bit(std::strerror(error)))
            .toStdString();
    default:
        return Platform::tr("%1 (in '%2')")
            .arg(QString::fromLocal8Bit(std::strerror(error)), qs(folder))
            .toStdString();
    }
}

// Members are set in the order they are declared, m_target before m_folder, so folderOf() reads
// the path already moved in. Changing that order in the class would break this.
OutputFile::OutputFile(std::string target, unsigned permissions)
    : m_target(std::move(target))
    , m_folder(folderOf(m_target))
    , m_permissions(permissions)
{
}

OutputFile::~OutputFile()
{
    if (!m_committed)
        abandon();
}

// Records only the first cause, so a later error from cleaning up cannot hide it. It returns false
// whatever happens, which lets callers write "return fail(...)".
bool OutputFile::fail(const std::string& what, int error)
{
    // A full device gets its own text, since advice to free space in a folder would not fit; the
    // general text below is then skipped because m_error is set.
    if (m_error.empty() && m_direct && (error == ENOSPC || error == EDQUOT))
        m_error = Platform::tr("the device '%1' is full (%2); name a file or another device")
                      .arg(qs(m_target), QString::fromLocal8Bit(std::strerror(error)))
                      .toStdString();
    if (m_error.empty())
        m_error = what.empty() ? fileErrorText(error, m_folder)
                               : what + ": " + fileErrorText(error, m_folder);
    return false;
}

bool OutputFile::open()
{
    if (m_target.empty()) {
        m_error = Platform::tr("no file name was given; name the file that receives the output")
                      .toStdString();
        return false;
    }
    // Stays zeroed when the target does not exist yet, so no permissions are copied to the new
    // file further down.
    struct stat st { };
    // lstat() looks at a link itself: a link to a folder is not refused here, and the rename later
    // replaces the link.
    if (::lstat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            m_error = Platform::tr("'%1' is a folder; name a file, not a folder")
                          .arg(qs(m_target))
                          .toStdString();
            return false;
        }
        // A descriptor the process has (/dev/stdout) goes on where the
        // descriptor stands, whatever is behind it.
        if (const int fd = descriptorNamed(m_target); fd >= 0) {
            // Works on a duplicate, numbered 3 or higher, so that finish() and abandon() close
            // only this copy and the process keeps its own descriptor.
            m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (m_fd < 0)
                return fail("", errno);
            m_direct = true;
            return true;
        }
        // A device or a pipe cannot be replaced: the bytes go into it, also
        // through a link.
        struct stat resolved { };
        // A link that leads nowhere fails stat() and counts as no stream; it is replaced like a
        // regular file.
        const bool followed = S_ISLNK(st.st_mode) && ::stat(m_target.c_str(), &resolved) == 0;
        const bool stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)
            || (followed && (S_ISCHR(resolved.st_mode) || S_ISFIFO(resolved.st_mode)));
        if (stream) {
            // If the name was no link a moment ago, the open must not follow one that has appeared
            // since.
            const int nofollow = S_ISLNK(st.st_mode) ? 0 : O_NOFOLLOW;
            m_fd = ::open(m_target.c_str(), O_WRONLY | nofollow | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0)
                return fail("", errno);
            m_direct = true;
            return true;
        }
    }
    // Only a name that is already taken is worth another try with new random letters; any other
    // error ends the loop at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = temporaryName(m_folder);
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            static_cast<mode_t>(m_permissions));
        if (m_fd >= 0) {
            m_temporary = name;
            // Registered as soon as the file exists, before any bytes go into it.
            m_leftover = Leftover(name);
            // A file that is replaced keeps its permissions.
            if (S_ISREG(st.st_mode))
                ::fchmod(m_fd, st.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST)
            return fail("", errno);
    }
    return fail("", EEXIST);
}

bool OutputFile::write(const void* data, size_t size)
{
    if (failed())
        return false;
    if (m_fd < 0) {
        m_error = Platform::tr("'%1' is not open for writing").arg(qs(m_target)).toStdString();
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("", errno);
        }
        // A write that takes nothing without an error would repeat forever, so it counts as a full
        // disk.
        if (n == 0)
            return fail("", ENOSPC);
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::finish()
{
    // A second call finds the descriptor closed and only repeats the verdict, so commit() may
    // follow an explicit finish().
    if (m_fd < 0)
        return !failed();
    // Devices and pipes need not sync; a regular file must be on the disk
    // before its name says it is complete.
    if (!m_direct && ::fsync(m_fd) != 0 && !failed())
        fail("", errno);
    // close() can be the first to report a delayed write error, so its result counts. It also runs
    // after an earlier failure, or the descriptor would leak.
    if (::close(m_fd) != 0 && !failed())
        fail("", errno);
    m_fd = -1;
    return !failed();
}

bool OutputFile::commit()
{
    if (!finish()) {
        abandon();
        return false;
    }
    if (m_direct) {
        m_committed = true;
        return true;
    }
    // There is no temporary if open() was not called or did not succeed, or if abandon() or an
    // earlier commit() has already used it up.
    if (m_temporary.empty()) {
        m_error = Platform::tr("'%1' was not opened").arg(qs(m_target)).toStdString();
        return false;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
            m_error = Platform::tr("'%1' is a folder; name a file, not a folder")
                          .arg(qs(m_target))
                          .toStdString();
        else
            fail("", error);
        abandon();
        return false;
    }
    // From here the file bears its final name; with the temporary name cleared, a later abandon()
    // has nothing to delete.
    m_temporary.clear();
    m_leftover.release();
    m_committed = true;
    // One sync a file: its bytes are on the disk before the name says it is
    // complete, and the folder is not synced after the rename. A crash right
    // after may lose the new name and leave the earlier file (or none), never
    // a partial one; a batch's manifest then finds the file missing and
    // prints the statement again on resume.
    return true;
}

// May be called repeatedly, since each part is reset once it is dealt with. m_error is kept, so
// the cause can still be read afterwards.
void OutputFile::abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_leftover.release();
}

std::string outputFileProblem(const std::string& target)
{
    struct stat st { };
    // stat() follows links, so a link to a device passes as well. An empty name goes on to the
    // probe, whose open() has the message for it.
    if (!target.empty() && ::stat(target.c_str(), &st) == 0
        && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        return {};
    OutputFile probe(target, 0600);
    if (!probe.open())
        return probe.error();
    probe.abandon();
    return {};
}

} // namespace tavro::platform
