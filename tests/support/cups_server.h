// The private CUPS server of the tests (tests/support/cups_server.sh) with
// its one cups-pdf queue "tavro-pdf": started by a test that needs a real
// print queue, stopped with its folder when the test ends. Needs root.
#pragma once

#include "support/run.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavro::test {

namespace cups_detail {

inline std::string script()
{
    if (const char* source = std::getenv("TAVRO_SOURCE_DIR"))
        return std::string(source) + "/tests/support/cups_server.sh";
    return (std::filesystem::path(__FILE__).parent_path() / "cups_server.sh").string();
}

} // namespace cups_detail

// The private CUPS server of one test: started on construction when the
// machine allows, stopped with its folder on destruction.
class CupsServer {
public:
    CupsServer()
    {
        char pattern[] = "/tmp/tavro-cups-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_reason = "cannot make a folder for the CUPS server";
            return;
        }
        m_dir = pattern;
        const RunResult started = runShell(
            "bash " + shellQuote(cups_detail::script()) + " start " + shellQuote(m_dir) + " 2>&1");
        const std::string& out = started.out;
        std::smatch m;
        if (started.exit != 0 || !std::regex_search(out, m, std::regex("CUPS_SERVER=([^\n]+)"))) {
            m_reason = "the private CUPS server is not available: " + out;
            return;
        }
        m_socket = m[1];
        m_out = m_dir + "/out";
        m_available = true;
    }
    ~CupsServer()
    {
        if (!m_dir.empty())
            runShell("bash " + shellQuote(cups_detail::script()) + " stop " + shellQuote(m_dir)
                + " 2>&1");
    }
    bool available() const { return m_available; }
    const std::string& reason() const { return m_reason; }
    const std::string& socket() const { return m_socket; }
    const std::string& dir() const { return m_dir; }

    // The PDF the queue wrote, once it is complete; empty after the timeout.
    std::string awaitOutput(std::chrono::seconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (pageLogTotal() >= 0) {
                for (const auto& entry : std::filesystem::directory_iterator(m_out))
                    if (entry.path().extension() == ".pdf")
                        return entry.path().string();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return {};
    }

    // CUPS's page log counts the impressions of the job: pages times copies.
    int pageLogTotal() const
    {
        std::ifstream in(m_dir + "/log/page_log");
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        std::smatch m;
        if (std::regex_search(s, m, std::regex(R"(tavro-pdf \S+ \d+ \[[^\]]*\] total (\d+))")))
            return std::stoi(m[1]);
        return -1;
    }

    // Runs a CUPS command (cupsreject, lpstat, ...) against this server.
    std::string command(const std::string& line) const
    {
        return runShell("CUPS_SERVER=" + shellQuote(m_socket) + " " + line + " 2>&1").out;
    }
    // The job names of the page log, in order.
    std::vector<std::string> jobNames() const
    {
        std::ifstream in(m_dir + "/log/page_log");
        std::vector<std::string> names;
        std::string line;
        // printer user job [time] total impressions billing host job-name media sides
        static const std::regex entry(R"(^\S+ \S+ \d+ \[[^\]]*\] total \d+ \S+ \S+ (.*) \S+ \S+$)");
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_match(line, m, entry))
                names.push_back(m[1]);
        }
        return names;
    }

private:
    bool m_available = false;
    std::string m_reason;
    std::string m_dir, m_socket, m_out;
};

} // namespace tavro::test
