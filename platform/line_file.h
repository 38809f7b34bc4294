// Line-text file: a text file read and written one line at a time, as the
// module's per-thread ASC4 file. The file name is set before every open.
// Lines are written with a CR LF terminator, without trailing blanks.
// One instance per thread.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavro::platform {

class TAVRO_EXPORT LineFile {
public:
    enum class Access { ReadOnlyDenyAll, ReadWriteDenyWrite };

    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    std::string name; // the file name, at most 254 bytes; set before open

    // Opens an existing file (never creates one). Both modes lock the file
    // exclusively, so a second opener, in this process or another, fails.
    bool open(Access access);
    bool isOpen() const { return m_file != nullptr; }
    // Size in bytes of the open file; -1 when none is open.
    int64_t bytes() const;
    void close();
    // Creates (or empties) the named file; it is left closed.
    bool create();
    // Removes the named file (an instance that has it open keeps its handle).
    bool remove();
    // Appends one line to a file open for reading and writing: the text cut
    // to 255 characters, its trailing blanks dropped, then CR LF.
    bool add(const std::string& line);
    // Copies the named file to target, replacing an existing target.
    static bool copy(const std::string& source, const std::string& target);
    // The same, with the reason of a failure in error.
    static bool copy(const std::string& source, const std::string& target, std::string& error);
    // The bytes add() writes for a line that fits its record: the text
    // without its trailing blanks, then CR LF.
    static std::string lineText(const std::string& line);
    // The whole content of the named file; false with the reason in error.
    static bool read(const std::string& name, std::string& bytes, std::string& error);
    // Errno-style text of the last failure.
    const std::string& errorText() const { return m_error; }

private:
    std::FILE* m_file = nullptr;
    int m_fd = -1;
    std::string m_error;
};

} // namespace tavro::platform
