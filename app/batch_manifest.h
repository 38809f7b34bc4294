// The batch's record of each loan: what the runner and a worker say to each
// other about a statement, and the manifest in --out that holds one JSON
// line per loan, written as the statements end. A line reads:
//
//   {"employee":"1020304050","loan":"1001","outcome":"delivered","status":0,
//    "response":1,"files":[{"name":"1020304050-1001.pdf","size":48213,
//    "sha256":"9f2c…"}],"messages":[],"started":"2026-12-24T03:10:11.204Z",
//    "seconds":0.031}
//
// status is the statement's exit status (0 delivered, 3 incomplete, 2 ended
// early, 1 failed); outcome says the same in a word, or "interrupted" when
// the batch was stopped while the statement ran. File names are relative to
// --out. Not thread-safe: one runner writes its manifest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavro::app {

struct StatementFile {
    std::string name; // relative to --out
    int64_t size = 0;
    std::string sha256; // lower-case hexadecimal
};

// One loan's statement as the batch saw it.
struct LoanResult {
    std::string employee, loan;
    std::string outcome; // delivered, incomplete, ended, failed, interrupted
    int status = 1; // 0, 3, 2 or 1
    int response = 0; // GLOBALRESPONSE; 0 when the module was not called
    std::vector<StatementFile> files;
    std::vector<std::string> messages;
    std::string started; // UTC, ISO 8601 with milliseconds
    double seconds = 0;
};

// The word of a status: delivered (0), incomplete (3), ended (2), failed (1).
const char* outcomeOf(int status);
// 0 < 3 < 2 < 1: the status of a batch is the worst of its statements'.
int worseStatus(int a, int b);

// Size and SHA-256 of a file in folder; false when it cannot be read.
bool describeFile(const std::string& folder, const std::string& name, StatementFile& file);

// A request to a worker: print this loan into files called name.
struct LoanRequest {
    int64_t id = 0;
    std::string employee, loan, name;
};
// A worker's answer: the result without the runner's own fields.
std::string encodeRequest(const LoanRequest& r);
bool decodeRequest(const std::string& line, LoanRequest& r);
std::string encodeResult(int64_t id, const LoanResult& r);
bool decodeResult(const std::string& line, int64_t& id, LoanResult& r);

// One manifest line (without the line end), and back.
std::string manifestLine(const LoanResult& r);
bool readManifestLine(const std::string& line, LoanResult& r);

// The manifest file of a batch, appended line by line as results come.
class Manifest {
public:
    ~Manifest();
    // Opens path for appending, or empties it first when fresh; never
    // follows a symbolic link. False with error.
    bool open(const std::string& path, bool fresh, std::string& error);
    // Appends one line with a single write; false with error.
    bool append(const LoanResult& r, std::string& error);
    // Flushes the lines to the disk.
    bool close(std::string& error);

private:
    int m_fd = -1;
    std::string m_path;
};

// The loans of an earlier manifest that need no new statement: the last line
// of each loan says delivered (status 0) and every file it lists is in
// folder with the recorded size and SHA-256. Keyed by employee and loan.
// False with error when the manifest exists but cannot be read.
bool completedLoans(const std::string& manifestPath, const std::string& folder,
    std::map<std::pair<std::string, std::string>, bool>& done, std::string& error);

} // namespace tavro::app
