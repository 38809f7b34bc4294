// The words of one command of the tavro application, read with Qt's
// QCommandLineParser: options that take a value, flags and positional words,
// with errors that say what is wrong and what to do. Every command knows
// --help (also -h). Also the few helpers that every command shares.
#pragma once

#include "host/database.h"

#include <QCommandLineParser>

#include <string>
#include <vector>

namespace tavro::app {

// Exit status of a command that could not do what it was asked.
constexpr int kExitFailure = 1;

class CommandLine {
public:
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
    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& dflt = {}) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    const std::string& command() const { return m_command; }

private:
    std::string optionList() const;

    std::string m_command;
    std::vector<std::string> m_valued, m_flags, m_positionalNames;
    size_t m_requiredPositional;
    QCommandLineParser m_parser;
    std::vector<std::string> m_positional;
};

// Parses a command's words. False when the command is already done: a bad
// request (exitCode 1, the error on standard error) or --help (exitCode 0,
// the help on standard output).
bool parseCommand(
    CommandLine& o, const std::vector<std::string>& words, const std::string& help, int& exitCode);

// "tavro: message" on standard error.
void fail(const std::string& message);

// A whole number from lo to hi, nothing else.
bool parseInt(const std::string& text, int lo, int hi, int& out);

// --db given; false after saying what is wrong.
bool needDb(const CommandLine& o);
// --db given and the database opened on the calling thread; false after
// saying what is wrong.
bool openDatabase(const CommandLine& o, host::OpenMode mode = host::OpenMode::Existing);

} // namespace tavro::app
