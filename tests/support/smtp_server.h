// The mail server of one test (tests/support/smtp_server.py): a real SMTP
// server on the loopback address with STARTTLS (or TLS from the start, or
// neither), AUTH, 4xx and 5xx answers for chosen recipients and a stop
// after some messages; started on construction, ended with its folder on
// destruction. What it received is read back from its folder.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace tavro::test {

namespace smtp_detail {

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace smtp_detail

struct SmtpOptions {
    std::string mode = "starttls"; // starttls, smtps or plain
    bool auth = true; // AUTH required, as user "nomina" with password()
    std::vector<std::string> tempfail; // ADDRESS=N: N answers 451 first
    std::vector<std::string> permfail; // ADDRESS: answered 550
    int stopAfter = -1; // the server goes away after this many messages
};

class SmtpServer {
public:
    static const char* user() { return "nomina"; }
    static const char* password() { return "Smtp-Zq7!pass-0931"; }

    explicit SmtpServer(const SmtpOptions& options = {})
    {
        char pattern[] = "/tmp/tavro-smtp-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_reason = "cannot make a folder for the mail server";
            return;
        }
        m_dir = pattern;
        m_passwordFile = m_dir + "/smtp-password";
        {
            std::ofstream(m_passwordFile) << password() << "\n";
            ::chmod(m_passwordFile.c_str(), 0600);
        }
        std::vector<std::string> words
            = { "/usr/bin/python3", script(), m_dir, "--mode", options.mode };
        if (options.auth)
            words.insert(words.end(), { "--user", user(), "--password-file", m_passwordFile });
        for (const std::string& t : options.tempfail)
            words.insert(words.end(), { "--tempfail", t });
        for (const std::string& p : options.permfail)
            words.insert(words.end(), { "--permfail", p });
        if (options.stopAfter >= 0)
            words.insert(words.end(), { "--stop-after", std::to_string(options.stopAfter) });
        int out[2];
        if (::pipe(out) != 0) {
            m_reason = "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string errPath = m_dir + "/server.err";
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            m_pid = -1;
            m_reason = "cannot start python3 for the mail server";
            return;
        }
        // The port is its first line, once it listens (a loaded machine may take a while).
        std::string line;
        pollfd p { out[0], POLLIN, 0 };
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 60000) > 0) {
            char buffer[64];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
        if (m_port <= 0)
            m_reason = "the mail server did not start: " + smtp_detail::readWhole(errPath);
    }

    ~SmtpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    bool available() const { return m_port > 0; }
    const std::string& reason() const { return m_reason; }
    const std::string& dir() const { return m_dir; }
    std::string url(const std::string& scheme = "smtp") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port);
    }
    std::string caFile() const { return m_dir + "/cert.pem"; }
    const std::string& passwordFile() const { return m_passwordFile; }
    // The options that send through this server as its user.
    std::vector<std::string> mailArgs(const std::string& scheme = "smtp") const
    {
        return { "--smtp-url", url(scheme), "--smtp-user", user(), "--smtp-password-file",
            m_passwordFile, "--smtp-ca-file", caFile(), "--mail-from",
            "Nómina Andina <nomina@example.com>" };
    }

    // Every message accepted so far, in order: the envelope, the decoded
    // headers, the body, the attachments (name, type, saved) and the
    // command lines of every process at that moment.
    std::vector<QJsonObject> messages() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            if (e.path().extension() == ".json")
                names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        std::vector<QJsonObject> out;
        for (const std::string& n : names)
            out.push_back(
                QJsonDocument::fromJson(QByteArray::fromStdString(smtp_detail::readWhole(n)))
                    .object());
        return out;
    }
    // The connections on which a message was begun.
    int connections() const
    {
        return std::atoi(smtp_detail::readWhole(m_dir + "/connections").c_str());
    }
    // A file the server saved (an attachment, an .eml).
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

private:
    static std::string script()
    {
        if (const char* source = std::getenv("TAVRO_SOURCE_DIR"))
            return std::string(source) + "/tests/support/smtp_server.py";
        return (std::filesystem::path(__FILE__).parent_path() / "smtp_server.py").string();
    }

    std::string m_dir, m_passwordFile, m_reason;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace tavro::test
