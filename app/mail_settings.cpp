/*
 * Gathers the settings for mailing statements from the command line and, for options not given
 * there, from TAVRO_ environment variables. readMailSettings fills a MailSettings and stops at the
 * first bad value with a message; mailWords turns the filled struct back into option words under
 * the same names. The password is read from a private file and is left out of those words, which
 * carry only the file's path. mailOptions and mailFlags pick the names of the mail options out of
 * the program's option tables.
 */
#include "app/mail_settings.h"

#include "app/options.h"
#include "app/texts.h"
#include "platform/translations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tavro::app {

namespace {

// smtp-url becomes TAVRO_SMTP_URL. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string envName(const std::string& option)
{
    std::string name = "TAVRO_";
    for (char c : option)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Anchors a relative path to the current directory, so that it still names the same file when the
// words from mailWords are used from another one. An empty path stays empty, which the checks
// below read as not set.
std::string absolute(const std::string& path)
{
    if (path.empty())
        return path;
    return std::filesystem::absolute(path).lexically_normal().string();
}

// Accepts a number above 0 and up to 100000 with nothing after it: 0.5 passes, 30x does not. rate
// may be overwritten even when the result is false.
bool parseRate(const std::string& text, double& rate)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno when a value is out of range but does not clear it, so a stale error would
    // reject a good number.
    errno = 0;
    rate = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && rate > 0 && rate <= 100000;
}

// The address of a From setting: what stands between < and >, or the whole.
std::string addressOf(const std::string& from)
{
    const size_t open = from.rfind('<');
    const size_t close = from.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return from.substr(open + 1, close - open - 1);
    return from;
}

} // namespace

// Mail options that take a value, as declared for the statement command; the list is built on the
// first call and kept.
const std::vector<std::string>& mailOptions()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Option* o : optionsOf("statement"))
            if (o->group == Group::Mail && o->value)
                n.push_back(o->name);
        return n;
    }();
    return names;
}

// The counterpart for mail options without a value, taken from the batch command's options
// instead.
const std::vector<std::string>& mailFlags()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Option* o : optionsOf("batch"))
            if (o->group == Group::Mail && !o->value)
                n.push_back(o->name);
        return n;
    }();
    return names;
}

bool isMail(const std::string& destination)
{
    return destination == "Correo";
}

// Keeps the same precedence as setting: a variable that is set but empty counts as not given.
bool settingGiven(const CommandLine& o, const std::string& name)
{
    if (o.has(name))
        return true;
    const char* env = std::getenv(envName(name).c_str());
    return env && *env;
}

std::string setting(const CommandLine& o, const std::string& name, const std::string& dflt)
{
    if (o.has(name))
        return o.value(name);
    if (const char* env = std::getenv(envName(name).c_str()); env && *env)
        return env;
    return dflt;
}

// Takes the first line of the file as the secret. The checks run on the open descriptor, not the
// path, so the file checked is the one read even if the path is replaced in between.
bool readSecretFile(const std::string& path, std::string& secret, std::string& error)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = Tavro::tr("cannot read the secret file %1: %2")
                    .arg(q(path), QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // 077 covers the permission bits of group and others: modes 600 and 400 pass, while 640 leaves
    // 040 and is refused.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
        ::close(fd);
        error = Tavro::tr("the secret file %1 may be read or changed by others (mode %2); make it "
                          "yours alone: chmod 600 %1")
                    .arg(q(path), QString::number(st.st_mode & 0777, 8))
                    .toStdString();
        return false;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The size is tested before each append, so text stops growing within one buffer of 65536
    // bytes.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // The line ending is not part of the secret; without one, end is npos and substr takes the
    // whole text.
    const size_t end = text.find_first_of("\r\n");
    secret = text.substr(0, end);
    if (secret.empty()) {
        error = Tavro::tr("the secret file %1 is empty; put the password on its first line")
                    .arg(q(path))
                    .toStdString();
        return false;
    }
    return true;
}

// dry-run is read first because it lifts the checks on the SMTP URL and the reading of the
// password; the sender, the certificate file and the numbers are checked either way.
bool readMailSettings(const CommandLine& o, MailSettings& s, std::string& error)
{
    s.dryRun = o.has("dry-run");
    s.smtpUrl = setting(o, "smtp-url");
    s.user = setting(o, "smtp-user");
    s.passwordFile = absolute(setting(o, "smtp-password-file"));
    s.caFile = absolute(setting(o, "smtp-ca-file"));
    s.from = setting(o, "mail-from");
    s.recipientsFile = absolute(setting(o, "recipients"));
    if (!s.dryRun) {
        if (s.smtpUrl.empty()) {
            error = Tavro::tr("--destination Correo needs --smtp-url (smtp://HOST:PORT or "
                              "smtps://HOST:PORT), or --dry-run to write the messages only")
                        .toStdString();
            return false;
        }
        if (s.smtpUrl.rfind("smtp://", 0) != 0 && s.smtpUrl.rfind("smtps://", 0) != 0) {
            error = Tavro::tr("--smtp-url takes smtp://HOST[:PORT] or smtps://HOST[:PORT], not "
                              "'%1'")
                        .arg(q(s.smtpUrl))
                        .toStdString();
            return false;
        }
        if (s.smtpUrl.find('@') != std::string::npos) {
            error = Tavro::tr("--smtp-url names no account or password; give the account with "
                              "--smtp-user and the password in --smtp-password-file")
                        .toStdString();
            return false;
        }
    }
    if (!s.passwordFile.empty() && s.user.empty()) {
        error = Tavro::tr("--smtp-password-file needs --smtp-user, the account it belongs to")
                    .toStdString();
        return false;
    }
    // In a dry run the password file is not opened, so it need not exist.
    if (!s.passwordFile.empty() && !s.dryRun && !readSecretFile(s.passwordFile, s.password, error))
        return false;
    if (!s.caFile.empty() && ::access(s.caFile.c_str(), R_OK) != 0) {
        error = Tavro::tr("cannot read the certificate authorities file %1 (--smtp-ca-file)")
                    .arg(q(s.caFile))
                    .toStdString();
        return false;
    }
    // The bare address serves this check only; s.from keeps the display name as given.
    const std::string fromAddress = addressOf(s.from);
    if (s.from.empty() || fromAddress.find('@') == std::string::npos) {
        error = Tavro::tr("--destination Correo needs --mail-from, the sender's address ('Nomina "
                          "<nomina@example.com>' or nomina@example.com)")
                    .toStdString();
        return false;
    }
    // An empty text skips the parse and leaves the value s already holds; the rate, retries and
    // backoff below work the same way.
    const std::string timeout = setting(o, "smtp-timeout");
    if (!timeout.empty() && !parseInt(timeout, 1, 3600, s.timeoutSeconds)) {
        error = Tavro::tr("--smtp-timeout takes a number of seconds from 1 to 3600, not '%1'")
                    .arg(q(timeout))
                    .toStdString();
        return false;
    }
    const std::string rate = setting(o, "mail-rate");
    if (!rate.empty() && !parseRate(rate, s.ratePerMinute)) {
        error = Tavro::tr("--mail-rate takes the messages a minute, a number above 0, not '%1'")
                    .arg(q(rate))
                    .toStdString();
        return false;
    }
    const std::string retries = setting(o, "mail-retries");
    if (!retries.empty() && !parseInt(retries, 0, 10, s.retries)) {
        error = Tavro::tr("--mail-retries takes a whole number from 0 to 10, not '%1'")
                    .arg(q(retries))
                    .toStdString();
        return false;
    }
    const std::string backoff = setting(o, "mail-backoff");
    if (!backoff.empty() && !parseInt(backoff, 0, 600, s.backoffSeconds)) {
        error = Tavro::tr("--mail-backoff takes a number of seconds from 0 to 600, not '%1'")
                    .arg(q(backoff))
                    .toStdString();
        return false;
    }
    const std::string rule = setting(o, "pdf-password-rule", "employee");
    if (rule == "employee") {
        s.rule = PdfPasswordRule::EmployeeCode;
    } else if (rule == "recipients") {
        s.rule = PdfPasswordRule::RecipientsColumn;
    } else {
        error = Tavro::tr("--pdf-password-rule takes employee or recipients, not '%1'")
                    .arg(q(rule))
                    .toStdString();
        return false;
    }
    return true;
}

// Empty settings are left out, so a reader of the words sees them as not given on the command
// line. The timeout, retries, backoff and password rule are written even when they hold their
// defaults.
std::vector<std::string> mailWords(const MailSettings& s)
{
    std::vector<std::string> words;
    auto add = [&words](const char* name, const std::string& value) {
        if (!value.empty())
            words.insert(words.end(), { std::string("--") + name, value });
    };
    add("smtp-url", s.smtpUrl);
    add("smtp-user", s.user);
    add("smtp-password-file", s.passwordFile);
    add("smtp-ca-file", s.caFile);
    add("smtp-timeout", std::to_string(s.timeoutSeconds));
    add("mail-from", s.from);
    // A rate of 0 or less stands for not set and would be refused by parseRate. Six significant
    // digits print the upper limit as 100000, while 33.33333333 is passed on as 33.3333.
    if (s.ratePerMinute > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.6g", s.ratePerMinute);
        add("mail-rate", rate);
    }
    add("mail-retries", std::to_string(s.retries));
    add("mail-backoff", std::to_string(s.backoffSeconds));
    add("recipients", s.recipientsFile);
    add("pdf-password-rule",
        s.rule == PdfPasswordRule::EmployeeCode ? std::string("employee") : "recipients");
    if (s.dryRun)
        words.push_back("--dry-run");
    return words;
}

} // namespace tavro::app
