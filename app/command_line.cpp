/*
 * Answers what one command was asked to do: a setting typed on the command line wins, then the
 * configuration's, then the default the caller passes. A CommandLine is built with its option
 * names, filled by one call of parse, and then asked through has, value and origin. parseCommand
 * answers --help before it reads the configuration, and records the command last, so that fail can
 * name the file or variable behind a bad value. That record is a plain pointer, so the CommandLine
 * must outlive every later call of fail. The database helpers ask through value and has, and so
 * accept configured settings as well as typed ones.
 */
#include "app/command_line.h"

#include "app/configuration.h"
#include "app/mail_settings.h"
#include "app/options.h"
#include "app/texts.h"
#include "host/database.h"
#include "platform/translations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tavro::app {

namespace {

std::string s(const QString& q)
{
    return q.toStdString();
}

// The command that parseCommand read, for fail().
const CommandLine* g_current = nullptr;

// An option takes a value exactly when its value text in the table is set, so one call with true
// and one with false split a command's options into two lists without overlap.
std::vector<std::string> tableNames(const std::string& command, bool valued)
{
    std::vector<std::string> names;
    for (const Option* o : optionsOf(command))
        if ((o->value != nullptr) == valued)
            names.push_back(o->name);
    return names;
}

// The value with every byte outside the URI's unreserved set escaped.
std::string percentEncoded(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes above 127 from turning negative, which isalnum and the index into
    // hex both need. A space (0x20) leaves as %20, and an ñ, the UTF-8 bytes C3 B1, as %C3%B1.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

// command is copied into the delegated call, not moved: tableNames reads it in the same argument
// list, and C++ leaves the order of evaluation there open.
CommandLine::CommandLine(
    std::string command, std::vector<std::string> positional, size_t requiredPositional)
    : CommandLine(command, tableNames(command, true), tableNames(command, false),
        std::move(positional), requiredPositional)
{
    // Without this mark configured() returns nullptr at once, so a command built from explicit
    // lists sees only its command line.
    m_configured = true;
}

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
    // help goes to the parser alone and into neither name list, so optionList does not show it and
    // has("help") does not see it; helpAsked is the way to ask.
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
    // QCommandLineParser takes the first word for the program's name and skips it, so one is put
    // before the command's own words.
    QStringList arguments { q("tavro " + m_command) };
    for (const std::string& w : words)
        arguments << q(w);
    const std::string see = s(Tavro::tr("; see tavro %1 --help").arg(q(m_command)));
    if (!m_parser.parse(arguments)) {
        // The parser fails for unknown options as well as for missing or surplus values; the
        // unknown ones are told first, and only the first of them.
        if (!m_parser.unknownOptionNames().isEmpty()) {
            const QString name = m_parser.unknownOptionNames().first();
            error = s(Tavro::tr("unknown option --%1; tavro %2 takes %3")
                          .arg(name, q(m_command), q(optionList())));
            // An option known to another command probably means the wrong command was typed, so
            // the first command that has it is named as a hint.
            for (const std::string& other : commandNames())
                if (other != m_command && findOption(other, s(name))) {
                    error += s(Tavro::tr(" (--%1 is an option of tavro %2)").arg(name, q(other)));
                    break;
                }
            error += see;
            return false;
        }
        // Qt's text is translated; name the option in our own words.
        error = s(m_parser.errorText()) + see;
        // Walks the words again as the parser did to find the one that broke: "--" ends the
        // options, and words without a dash are passed over. In "--copies=3" the name is "copies"
        // and the = shows that a value is present. If no culprit turns up, the parser's own text
        // stays.
        for (size_t i = 0; i < words.size() && words[i] != "--"; ++i) {
            const std::string& w = words[i];
            if (w.size() < 2 || w[0] != '-')
                continue;
            const std::string word = w.substr(w[1] == '-' ? 2 : 1);
            const size_t eq = word.find('=');
            const std::string name = word.substr(0, eq);
            // help and h are tested by hand because m_flags does not hold them.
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
    // Help ends the parse before duplicates and positional words are judged, so --help works even
    // where a required word is missing.
    if (helpAsked())
        return true;
    // optionNames repeats a name for each time it was typed, so a count above one means a
    // duplicate.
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
        // The first surplus word: with the names NAME and VALUE and three words typed, this is
        // index 2, reported as unexpected after VALUE.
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
    // The number of words present is also the index of the first missing name, so
    // requiredPositional must not exceed the number of names.
    if (m_positional.size() < m_requiredPositional) {
        error = s(Tavro::tr("tavro %1 needs %2")
                        .arg(q(m_command), q(m_positionalNames[m_positional.size()])))
            + see;
        return false;
    }
    return true;
}

const ConfiguredValue* CommandLine::configured(const std::string& name) const
{
    if (!m_configured)
        return nullptr;
    // A setting of None keeps an option out of the configuration's reach; it counts only when
    // typed.
    const Option* o = findOption(m_command, name);
    if (!o || o->setting == Setting::None)
        return nullptr;
    const ConfiguredValue* v = configuredValue(name);
    // An empty value and "false" both read as not set, so a flag can be switched off in the
    // configuration by writing false.
    return v && !v->value.empty() && v->value != "false" ? v : nullptr;
}

bool CommandLine::given(const std::string& name) const
{
    // QCommandLineParser warns about a name it was not given.
    const bool defined = std::find(m_valued.begin(), m_valued.end(), name) != m_valued.end()
        || std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
    return defined && m_parser.isSet(q(name));
}

bool CommandLine::has(const std::string& name) const
{
    return given(name) || configured(name);
}

std::string CommandLine::value(const std::string& name, const std::string& dflt) const
{
    // An option typed with an empty value still wins: the result is empty, and neither the
    // configuration nor dflt is tried.
    if (given(name))
        return s(m_parser.value(q(name)));
    if (const ConfiguredValue* v = configured(name))
        return v->value;
    return dflt;
}

// Looks in the same order as value, so it names the source that value used. fail compares the text
// "command line" literally; change both together.
std::string CommandLine::origin(const std::string& name) const
{
    if (given(name))
        return "command line";
    const ConfiguredValue* v = configured(name);
    return v ? v->origin : std::string();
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
        std::string text = help;
        // Trailing newlines go first, so exactly one blank line stands between the command's text
        // and its options.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        text += "\n\n" + optionHelp(o.command());
        std::fputs(text.c_str(), stdout);
        exitCode = 0;
        return false;
    }
    // Read only after --help is dealt with, so the help can be shown even when the configuration
    // would be refused.
    if (!loadConfiguration(error)) {
        fail(error);
        exitCode = kExitFailure;
        return false;
    }
    g_current = &o;
    return true;
}

void fail(const std::string& message)
{
    std::string text = message;
    // "--copies takes ..., not 'x'" where x came from a file names the file.
    if (g_current) {
        for (const Option* o : optionsOf(g_current->command())) {
            const std::string word = std::string("--") + o->name;
            bool named = false;
            // A hit counts only when the option's name ends there: "--db" inside
            // "--db-password-file" is followed by a dash, so the search moves on to the next hit.
            for (size_t at = message.find(word); at != std::string::npos && !named;
                 at = message.find(word, at + 1)) {
                const size_t end = at + word.size();
                named = end == message.size()
                    || !(std::isalnum(static_cast<unsigned char>(message[end]))
                        || message[end] == '-');
            }
            if (!named)
                continue;
            const std::string origin = g_current->origin(o->name);
            if (!origin.empty() && origin != "command line")
                text += s(Tavro::tr(" (%1 comes from %2)").arg(q(word), q(origin)));
        }
    }
    std::fprintf(stderr, "tavro: %s\n", text.c_str());
}

bool parseInt(const std::string& text, int lo, int hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno and never clears it. The range is checked while the
    // number is still a long, and out changes only on success.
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

bool databaseLocation(const CommandLine& o, std::string& location, std::string& error)
{
    location = o.value("db");
    if (!o.has("db-password-file"))
        return true;
    // Anything without one of these two prefixes is taken for the name of a SQLite file.
    const bool uri
        = location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
    if (!uri) {
        error = s(Tavro::tr("--db-password-file is for a PostgreSQL database; %1 is a SQLite "
                            "file, which has no password")
                      .arg(q(location)));
        return false;
    }
    // If taking the password out changes the location, the URI carried one of its own.
    if (host::withoutPassword(location) != location) {
        error = s(Tavro::tr("--db names a password and --db-password-file another; give the "
                            "password once, in the file"));
        return false;
    }
    // Escaping keeps an & in the password from starting a new parameter: a&b is appended as
    // password=a%26b, after ? when the URI has no parameters yet and after & when it has.
    std::string password;
    if (!readSecretFile(o.value("db-password-file"), password, error))
        return false;
    // The host takes the password as libpq does, from the URI's parameters,
    // and never shows it.
    location += (location.find('?') == std::string::npos ? "?" : "&") + std::string("password=")
        + percentEncoded(password);
    return true;
}

// Each step that fails is reported here, so a caller only has to return its exit status.
bool openDatabase(const CommandLine& o, host::OpenMode mode)
{
    if (!needDb(o))
        return false;
    std::string location, error;
    if (!databaseLocation(o, location, error)) {
        fail(error);
        return false;
    }
    if (!host::openDatabase(location, error, mode)) {
        fail(error);
        return false;
    }
    return true;
}

} // namespace tavro::app
