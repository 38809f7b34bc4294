// The batch's record of each loan: what the runner and a worker say to each
// other about a statement, and the manifest in --out that holds one JSON
// line per loan, written as the statements end. A line reads:
//
//   {"employee":"1020304050","loan":"1001","outcome":"delivered","status":0,
//    "response":1,"files":[{"name":"1020304050-1001.pdf","size":48213,
//    "sha256":"9f2c…"}],"messages":[],"started":"2026-12-24T03:10:11.204Z",
//    "seconds":0.031,"choices":{"destination":"Disco"}}
//
// status is the statement's exit status (0 delivered, 3 incomplete, 2 ended
// early, 1 failed); outcome says the same in a word, or "interrupted" when
// the batch was stopped while the statement ran. File names are relative to
// --out. choices are those of the run that printed the statement, as
// Choices holds them. Readers skip the fields they do not know, so a record
// may grow new ones. The later line of a loan counts; a run that ends leaves
// one line per loan. A statement that was printed again because the
// database was lost under it also has "retries":N, the times it was begun
// again, and a message for each. Not thread-safe: one runner writes its manifest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavro::batch {

// The choices that shape a statement's files, by option name without the
// dashes: a flag has the value "" (true in the manifest). Options not given,
// or given empty, are left out: they are the defaults.
using Choices = std::map<std::string, std::string>;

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
    Choices choices;
    bool choicesKnown = false; // false for a record without choices (older tavro)
    int retries = 0; // times printed again after the database was lost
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
// What a worker is told first on its standard input: the database it
// opens, and the runner's PID, to tell whether the runner is still there.
struct WorkerSetup {
    std::string db;
    int64_t runner = 0;
};
std::string encodeSetup(const WorkerSetup& s);
bool decodeSetup(const std::string& line, WorkerSetup& s);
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
    // follows a symbolic link. A last line without its line end (a record
    // cut short when an earlier run stopped) is removed first, and notice
    // says so. False with error.
    bool open(const std::string& path, bool fresh, std::string& notice, std::string& error);
    // Appends one line with a single write and syncs it to the disk. A line
    // that cannot be written whole is taken back, so the file never ends in
    // part of a record; false with error.
    bool append(const LoanResult& r, std::string& error);
    // Syncs and closes the file, then leaves one line per loan (its last) in
    // place of the lines of loans printed again, written aside and renamed
    // over the manifest. False with error when the lines could not be saved;
    // notice says when the manifest was kept as appended.
    bool close(std::string& notice, std::string& error);

private:
    int m_fd = -1;
    std::string m_path;
};

using LoanKey = std::pair<std::string, std::string>; // employee, loan

// What an earlier manifest says of its loans, for --resume: the last line of
// each loan, and those that need no new statement: the last line says
// delivered (status 0) and every file it lists is in folder with the
// recorded size and SHA-256. Those whose choices differ from now (or are not
// recorded) are in changed, not in done.
struct EarlierRun {
    std::map<LoanKey, LoanResult> last;
    std::map<LoanKey, bool> done;
    std::vector<LoanKey> changed;
};
// False with error when the manifest exists but cannot be read; no manifest
// is a run that did nothing.
bool readEarlierRun(const std::string& manifestPath, const std::string& folder, const Choices& now,
    EarlierRun& run, std::string& error);

// The choices of then that differ from now, as options: "--destination
// MetaFile (now Disco), --file P (now not given)".
std::string choiceDifferences(const Choices& then, const Choices& now);

} // namespace tavro::batch
