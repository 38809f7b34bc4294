/*
 * Lets one batch at a time write a manifest, by flock on two files in the output folder. acquire
 * takes the manifest's lock exclusively and then the folder's shared, and keeps both descriptors
 * open, as the locks last no longer than these. removeTemporaries needs the folder descriptor from
 * acquire and briefly makes its lock exclusive to sweep leftovers. The destructor closes whatever
 * acquire opened, also after it failed.
 */
#include "batch/batch_lock.h"

#include "batch/texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tavro::batch {

namespace {

constexpr const char* kFolderLock = ".tavro-batch.lock";

QString why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// No O_TRUNC: the file is opened before its lock is won, and emptying it would wipe the name of
// the run that holds it. O_CLOEXEC keeps the descriptor out of programs started later, which could
// otherwise keep the lock alive after this process.
int openLockFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// "PID HOST" of the run that holds the lock file fd, as it wrote it.
std::string holderOf(int fd)
{
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string said(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    // Control characters are masked because the text ends up in an error message.
    for (char& c : said)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return said;
}

bool isTemporary(const char* name)
{
    // The 12 is ".tavro-" (7) plus ".part" (5), so something must stand between them:
    // ".tavro-7.part" (13) matches, ".tavro-.part" does not, nor does the folder's lock file.
    const size_t n = std::strlen(name);
    return std::strncmp(name, ".tavro-", 7) == 0 && n > 12
        && std::strcmp(name + n - 5, ".part") == 0;
}

} // namespace

std::string lockFileName(const std::string& manifestName)
{
    return "." + manifestName + ".lock";
}

BatchLock::~BatchLock()
{
    if (m_manifestFd >= 0) {
        // Still held: nobody reads a name that no longer runs. The file
        // itself stays, since a run may have it open to lock it.
        if (m_held && ::ftruncate(m_manifestFd, 0) != 0) { }
        ::close(m_manifestFd);
    }
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool BatchLock::acquire(const std::string& out, const std::string& manifestName, std::string& error)
{
    m_out = out;
    const std::string path = out + "/" + lockFileName(manifestName);
    m_manifestFd = openLockFile(path);
    if (m_manifestFd < 0) {
        error
            = Tavro::tr("cannot make the lock file %1: %2").arg(q(path), why(errno)).toStdString();
        return false;
    }
    if (::flock(m_manifestFd, LOCK_EX | LOCK_NB) != 0) {
        const int failed = errno;
        if (failed != EWOULDBLOCK) {
            error = Tavro::tr("cannot lock %1: %2").arg(q(path), why(failed)).toStdString();
            return false;
        }
        const std::string holder = holderOf(m_manifestFd);
        const size_t blank = holder.find(' ');
        error = (blank == std::string::npos
                ? Tavro::tr("another batch is writing %1 in this folder (it has not said who it is "
                            "yet); wait for it to end, or stop it")
                      .arg(q(out + "/" + manifestName))
                : Tavro::tr("another batch is writing %1 in this folder: PID %2 on host %3; wait "
                            "for it to end, or stop it")
                      .arg(q(out + "/" + manifestName), q(holder.substr(0, blank)),
                          q(holder.substr(blank + 1))))
                    .toStdString();
        return false;
    }
    // Set only once the lock is won, so that the destructor of a refused run does not empty the
    // holder's text.
    m_held = true;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        std::strcpy(host, "?");
    const std::string holder = std::to_string(::getpid()) + " " + host + "\n";
    // Emptied first, since a killed run leaves its text behind and a shorter new one would keep
    // the old tail.
    if (::ftruncate(m_manifestFd, 0) != 0
        || ::pwrite(m_manifestFd, holder.data(), holder.size(), 0)
            != static_cast<ssize_t>(holder.size())) {
        // The lock holds all the same; a second run would only not know our name.
    }
    const std::string folder = out + "/" + kFolderLock;
    m_folderFd = openLockFile(folder);
    if (m_folderFd < 0 || ::flock(m_folderFd, LOCK_SH) != 0) {
        error = Tavro::tr("cannot lock %1: %2").arg(q(folder), why(errno)).toStdString();
        return false;
    }
    return true;
}

// Call it after acquire and before this batch's own workers write: the exclusive lock keeps out
// other batches, not our own temporaries.
int BatchLock::removeTemporaries()
{
    if (m_folderFd < 0)
        return 0;
    // A conversion that fails gives up the shared lock: it is taken again.
    if (::flock(m_folderFd, LOCK_EX | LOCK_NB) != 0) {
        ::flock(m_folderFd, LOCK_SH);
        return 0;
    }
    int removed = 0;
    if (DIR* d = ::opendir(m_out.c_str())) {
        const int dirFd = ::dirfd(d);
        while (const dirent* e = ::readdir(d))
            if (isTemporary(e->d_name) && ::unlinkat(dirFd, e->d_name, 0) == 0)
                ++removed;
        ::closedir(d);
    }
    ::flock(m_folderFd, LOCK_SH);
    return removed;
}

} // namespace tavro::batch
