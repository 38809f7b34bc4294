// The one table of the tavro application's options: which commands take
// each one, whether it takes a value, its line of --help, whether it is also
// a setting of the configuration (a key of tavro.conf and a TAVRO_...
// variable), and what bash completion offers for its value. The parser,
// every command's --help and the configuration read it; the manual page and
// the completion script are held to it by tests/app/options_test.cpp.
// Adding an option is adding a row. Safe from any thread (constant data).
#pragma once

#include <string>
#include <vector>

namespace tavro::app {

// What an option is besides a word of the command line.
enum class Setting {
    None, // only on the command line
    Value, // also a key of the configuration files and a TAVRO_ variable
    Uri, // a Value that may hold a password (user:password@, ?password=):
         // refused in a configuration file that others may read
    Path, // a Value naming a file; a leading ~/ is the home folder
    SecretFile, // a Path to a file that holds one secret: refused when others may read it
};

// What bash completion offers for the option's value.
enum class Completion {
    None, // a value of the user's own
    File,
    Folder,
    Words, // the words of Option::words
    Printer, // the system's printers
    Employee, // the employees of --db
    Loan, // the loans of --db (of --employee)
};

// Where --help lists an option.
enum class Group {
    Command, // the command's own
    Choice, // the statement's choices, which answer its windows
    Mail, // the settings of --destination Correo
};

struct Option {
    const char* name; // "db": --db, the key db, the variable TAVRO_DB
    const char* value; // the value's name in --help ("DB"); nullptr for a flag
    const char* commands; // the commands that take it, separated by blanks
    const char* help; // its --help text (context Tavro), lines after the first
                      // indented by the caller
    Setting setting = Setting::None;
    Completion completion = Completion::None;
    const char* words = nullptr; // for Completion::Words, separated by blanks
    Group group = Group::Command; // the heading it is listed under in --help
};

// Every row, in --help order. An option that means one thing to one command
// and another to another (--file) has a row for each.
const std::vector<Option>& optionTable();
// The commands a user types, in the order of the usage.
const std::vector<std::string>& commandNames();
// The row of name under command; nullptr when the command does not take it.
const Option* findOption(const std::string& command, const std::string& name);
// The rows of command, in table order.
std::vector<const Option*> optionsOf(const std::string& command);
// The settings: the rows that are also keys of the configuration, one per
// name, in table order.
std::vector<const Option*> settings();
// TAVRO_ and the name in capitals with '_' for '-': db -> TAVRO_DB.
std::string environmentName(const std::string& name);
// The --help lines of command's options in the user's language: the
// choices and the e-mail settings under headings of their own after the
// others.
std::string optionHelp(const std::string& command);

} // namespace tavro::app
