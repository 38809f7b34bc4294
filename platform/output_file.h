// A file of output written whole or not at all. The bytes go into a new
// file under a temporary name in the target's folder, created so that
// nothing already there is opened or followed (O_EXCL, O_NOFOLLOW); every
// write is checked, and only a complete file, synced to the disk, is renamed
// into place. An existing file of the same name is then replaced whole; a
// symlink in its place is replaced by the file, and what it points to is not
// touched; a folder in its place is an error. A failed or abandoned file
// leaves the earlier one as it was and no partial file. While the temporary
// exists it is registered as a leftover (platform/leftovers.h).
//
// A target that is a device or a FIFO (also through a link), or names a
// descriptor of the process (/dev/stdout, /dev/fd/N), cannot be replaced:
// the bytes are written straight into it, each write checked.
//
// One instance per thread; the messages name the target and the cause.
#pragma once

#include "platform/export.h"
#include "platform/leftovers.h"

#include <cstddef>
#include <string>

namespace tavro::platform {

class TAVRO_EXPORT OutputFile {
public:
    // permissions: of a new file, before the umask; 0600 for a private one.
    explicit OutputFile(std::string target, unsigned permissions = 0666);
    ~OutputFile(); // abandons a file that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary (or opens the device). False with error().
    bool open();
    // Appends bytes. After the first failure every later write fails too,
    // so a caller may test only the last step.
    bool write(const void* data, size_t size);
    // Syncs and closes the temporary, keeping it for commit().
    bool finish();
    // finish(), then renames the temporary over the target (the folder is not
    // synced: one sync a file).
    bool commit();
    // Removes the temporary; the target stays as it was.
    void abandon();

    const std::string& target() const { return m_target; }
    // What went wrong, in words: "the disk that holds '/x' is full".
    const std::string& error() const { return m_error; }
    bool failed() const { return !m_error.empty(); }

private:
    bool fail(const std::string& what, int error);

    std::string m_target;
    std::string m_folder;
    unsigned m_permissions;
    std::string m_temporary; // empty when writing straight into a device
    Leftover m_leftover;
    int m_fd = -1;
    bool m_direct = false;
    bool m_committed = false;
    std::string m_error;
};

// Why a file could not be written into folder, from the errno of the failure.
TAVRO_EXPORT std::string fileErrorText(int error, const std::string& folder);

// Why OutputFile(target) could not be opened, in its words, or empty when it
// can: its own open() tried at once and abandoned, so a window that takes a
// file name finds a missing, read-only or forbidden folder (or a folder in the
// file's place) before any work, with the same message the writing would
// give. A device or a pipe is not opened (a pipe would wait for its reader).
TAVRO_EXPORT std::string outputFileProblem(const std::string& target);

} // namespace tavro::platform
