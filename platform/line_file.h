// Line-text file: a text file read and written one line at a time, as the
// module's per-thread ASC4 file. The file name is set before every open.
// Lines are written with a CR LF terminator, without trailing blanks.
// One instance per thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class LineFile {
public:
    enum class Access { ReadOnlyDenyAll, ReadWriteDenyWrite };

    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    std::string name;  // the file name, at most 254 bytes; set before open

    bool open(Access access);
    bool isOpen() const { return m_file != nullptr; }
    // Size in bytes of the open file; -1 when none is open.
    int64_t bytes() const;
    void close();
    // Creates (or empties) the named file; it is left closed.
    bool create();
    bool remove();
    // Appends one line (at most 255 characters) to the open file.
    bool add(const std::string& line);
    // Copies the named file to target, replacing an existing target.
    static bool copy(const std::string& source, const std::string& target);
    // Errno-style text of the last failure.
    const std::string& errorText() const { return m_error; }

private:
    std::FILE* m_file = nullptr;
    int m_fd = -1;
    std::string m_error;
};

}  // namespace platform
