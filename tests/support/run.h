// Running programs from a test as a user's shell would: any command line,
// and the tavro of the build under test (TAVRO_BUILD_DIR), with what they
// printed and how they ended. Safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace tavro::test {

// How a program ended and what was read from it.
struct RunResult {
    int exit = -1; // its exit status; -1 when it did not exit
    int signal = 0; // the signal that ended it, 0 when it exited
    std::string out;
};

// s as one word for sh, whatever it holds: it's -> 'it'\''s'.
std::string shellQuote(const std::string& s);

// The build under test (TAVRO_BUILD_DIR) and its tavro.
std::string buildDir();
std::string tavroPath();

// Runs command through sh exactly as written; out is its standard output
// (the command says 2>&1 to have its errors there too).
RunResult runShell(const std::string& command);

// The command line that runs tavro with args, every word quoted; with env
// words, through env(1) ("-u DISPLAY", "NAME=value").
std::string tavroCommand(
    const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// Runs tavro; out holds its standard output and standard error together.
RunResult runTavro(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// words as the null-terminated array that exec and posix_spawn take; it
// points into words, which must outlive it.
std::vector<char*> cStrings(std::vector<std::string>& words);

// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace tavro::test
