/*
 * Builds command lines for sh, runs them through a pipe and gathers their output and the way they
 * ended. runTavro quotes the words with tavroCommand and hands the line to runShell, which waits
 * for the end before it returns.
 */
#include "support/run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavro::test {

std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string buildDir()
{
    const char* build = std::getenv("TAVRO_BUILD_DIR");
    return build ? build : "build";
}

std::string tavroPath()
{
    return buildDir() + "/bin/tavro";
}

RunResult runShell(const std::string& command)
{
    RunResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    // Reads to the end of the output before pclose(), or a command that fills the pipe would block
    // or be cut off.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    const int status = ::pclose(p);
    // The status is that of sh: when sh stays to wait for a program that SIGSEGV ends, exit is 128
    // + 11 = 139 and signal stays 0.
    if (status != -1 && WIFEXITED(status))
        r.exit = WEXITSTATUS(status);
    else if (status != -1 && WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

std::string tavroCommand(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::string cmd;
    if (!env.empty()) {
        cmd = "env";
        for (const std::string& e : env)
            cmd += " " + shellQuote(e);
        cmd += " ";
    }
    cmd += shellQuote(tavroPath());
    for (const std::string& a : args)
        cmd += " " + shellQuote(a);
    return cmd;
}

RunResult runTavro(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    return runShell(tavroCommand(args, env) + " 2>&1");
}

std::vector<char*> cStrings(std::vector<std::string>& words)
{
    std::vector<char*> array;
    for (std::string& w : words)
        array.push_back(w.data());
    array.push_back(nullptr);
    return array;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tavro::test
