// The words of one command of the tavro application, read with Qt's
// QCommandLineParser: options that take a value, flags and positional words,
// with errors that say what is wrong and what to do. Every command knows
// --help (also -h). A command of the option table (app/options.h) takes the
// options the table gives it, and a setting it does not find on the command
// line comes from the configuration (app/configuration.h). Also the few
// helpers that every command shares.
#pragma once

#include "host/database.h"

#include <QCommandLineParser>

#include <string>
#include <vector>

namespace tavro::app {

// Exit status of a command that could not do what it was asked.
constexpr int kExitFailure = 1;

struct ConfiguredValue;

class CommandLine {
public:
    // A command of the option table: its options and settings from there.
    // positional: the names of the positional words in order ("NAME",
    // "VALUE"), the last ones optional from requiredPositional on.
    explicit CommandLine(std::string command, std::vector<std::string> positional = {},
        size_t requiredPositional = 0);
    // command: "statement", for the messages. valued: options that take a
    // value; flags: options that take none; positional: the names of the
    // positional words in order ("NAME", "VALUE"), the last ones optional
    // from requiredPositional on.
    CommandLine(std::string command, std::vector<std::string> valued,
        std::vector<std::string> flags, std::vector<std::string> positional = {},
        size_t requiredPositional = 0);

    // False with error set for an unknown option, a missing or unexpected
    // value, an option given twice, or a word the command does not take.
    bool parse(const std::vector<std::string>& words, std::string& error);

    bool helpAsked() const { return m_parser.isSet(QStringLiteral("help")); }
    // Given on the command line, or set by the configuration (a flag set to true).
    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& dflt = {}) const;
    // Where the value of name comes from: "command line", a configuration
    // file ("file:/etc/tavro/tavro.conf") or variable ("env:TAVRO_DB");
    // empty when it is not set.
    std::string origin(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    const std::string& command() const { return m_command; }

private:
    std::string optionList() const;

    // On the command line.
    bool given(const std::string& name) const;
    // The configuration's value of a setting of this command, or nullptr.
    const ConfiguredValue* configured(const std::string& name) const;

    std::string m_command;
    bool m_configured = false; // a command of the table, which reads the configuration
    std::vector<std::string> m_valued, m_flags, m_positionalNames;
    size_t m_requiredPositional;
    QCommandLineParser m_parser;
    std::vector<std::string> m_positional;
};

// Parses a command's words and reads the configuration. False when the
// command is already done: a bad request or a configuration that is refused
// (exitCode 1, the error on standard error) or --help (exitCode 0, the help
// on standard output). help is the command's own text; the lines of its
// options follow it.
bool parseCommand(
    CommandLine& o, const std::vector<std::string>& words, const std::string& help, int& exitCode);

// "tavro: message" on standard error. A message that names an option whose
// value came from the configuration says so ("--copies comes from
// file:/etc/tavro/tavro.conf"), for the command that parseCommand read.
void fail(const std::string& message);

// A whole number from lo to hi, nothing else.
bool parseInt(const std::string& text, int lo, int hi, int& out);

// --db given; false after saying what is wrong.
bool needDb(const CommandLine& o);
// The database to open: --db, with the password of --db-password-file
// among its parameters. False with error for a password file that is
// refused or that a SQLite file or a URI with a password of its own is given.
bool databaseLocation(const CommandLine& o, std::string& location, std::string& error);
// --db given and the database opened on the calling thread, with the
// password of --db-password-file; false after saying what is wrong.
bool openDatabase(const CommandLine& o, host::OpenMode mode = host::OpenMode::Existing);

} // namespace tavro::app
