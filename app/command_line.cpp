#include "app/command_line.h"

#include "app/texts.h"
#include "host/database.h"
#include "platform/translations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tavro::app {

namespace {

std::string s(const QString& q)
{
    return q.toStdString();
}

} // namespace

CommandLine::CommandLine(std::string command, std::vector<std::string> valued,
    std::vector<std::string> flags, std::vector<std::string> positional, size_t requiredPositional)
    : m_command(std::move(command))
    , m_valued(std::move(valued))
    , m_flags(std::move(flags))
    , m_positionalNames(std::move(positional))
    , m_requiredPositional(requiredPositional)
{
    // "-db x" reads as "--db x"; words of one dash are never bundles of letters.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(
        QCommandLineOption(QStringList { QStringLiteral("h"), QStringLiteral("help") }));
    for (const std::string& name : m_valued)
        m_parser.addOption(QCommandLineOption(q(name), QString(), QStringLiteral("value")));
    for (const std::string& name : m_flags)
        m_parser.addOption(QCommandLineOption(q(name)));
}

std::string CommandLine::optionList() const
{
    std::string list;
    for (const auto* names : { &m_valued, &m_flags })
        for (const std::string& name : *names)
            list += (list.empty() ? "--" : ", --") + name;
    return list;
}

bool CommandLine::parse(const std::vector<std::string>& words, std::string& error)
{
    QStringList arguments { q("tavro " + m_command) };
    for (const std::string& w : words)
        arguments << q(w);
    const std::string see = s(Tavro::tr("; see tavro %1 --help").arg(q(m_command)));
    if (!m_parser.parse(arguments)) {
        if (!m_parser.unknownOptionNames().isEmpty()) {
            error = s(Tavro::tr("unknown option --%1; tavro %2 takes %3")
                            .arg(m_parser.unknownOptionNames().first(), q(m_command),
                                q(optionList())))
                + see;
            return false;
        }
        // Qt's text is translated; name the option in our own words.
        error = s(m_parser.errorText()) + see;
        for (size_t i = 0; i < words.size() && words[i] != "--"; ++i) {
            const std::string& w = words[i];
            if (w.size() < 2 || w[0] != '-')
                continue;
            const std::string word = w.substr(w[1] == '-' ? 2 : 1);
            const size_t eq = word.find('=');
            const std::string name = word.substr(0, eq);
            const bool flag = name == "help" || name == "h"
                || std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
            if (flag && eq != std::string::npos) {
                error = s(Tavro::tr("option --%1 takes no value").arg(q(name))) + see;
                break;
            }
            if (!flag && eq == std::string::npos) {
                if (i + 1 == words.size()) {
                    error = s(Tavro::tr("option --%1 needs a value").arg(q(name))) + see;
                    break;
                }
                ++i; // the value, whatever it looks like
            }
        }
        return false;
    }
    if (helpAsked())
        return true;
    const QStringList found = m_parser.optionNames();
    for (const QString& name : found) {
        if (found.count(name) > 1) {
            error = s(Tavro::tr("option --%1 is given twice; give it once").arg(name));
            return false;
        }
    }
    for (const QString& word : m_parser.positionalArguments())
        m_positional.push_back(s(word));
    if (m_positional.size() > m_positionalNames.size()) {
        const std::string& word = m_positional[m_positionalNames.size()];
        if (m_positionalNames.empty())
            error = s(Tavro::tr("unexpected word '%1': tavro %2 takes only options (%3)")
                            .arg(q(word), q(m_command), q(optionList())))
                + see;
        else
            error = s(Tavro::tr("unexpected word '%1' after %2")
                            .arg(q(word), q(m_positionalNames.back())))
                + see;
        return false;
    }
    if (m_positional.size() < m_requiredPositional) {
        error = s(Tavro::tr("tavro %1 needs %2")
                        .arg(q(m_command), q(m_positionalNames[m_positional.size()])))
            + see;
        return false;
    }
    return true;
}

bool CommandLine::has(const std::string& name) const
{
    return m_parser.isSet(q(name));
}

std::string CommandLine::value(const std::string& name, const std::string& dflt) const
{
    return has(name) ? s(m_parser.value(q(name))) : dflt;
}

bool parseCommand(
    CommandLine& o, const std::vector<std::string>& words, const std::string& help, int& exitCode)
{
    std::string error;
    if (!o.parse(words, error)) {
        fail(error);
        exitCode = kExitFailure;
        return false;
    }
    if (o.helpAsked()) {
        std::fputs(help.c_str(), stdout);
        exitCode = 0;
        return false;
    }
    return true;
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "tavro: %s\n", message.c_str());
}

bool parseInt(const std::string& text, int lo, int hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool needDb(const CommandLine& o)
{
    if (o.value("db").empty()) {
        fail(s(Tavro::tr("--db is required: a SQLite file or a postgresql:// URI (see --help)")));
        return false;
    }
    return true;
}

bool openDatabase(const CommandLine& o, host::OpenMode mode)
{
    if (!needDb(o))
        return false;
    std::string error;
    if (!host::openDatabase(o.value("db"), error, mode)) {
        fail(error);
        return false;
    }
    return true;
}

} // namespace tavro::app
