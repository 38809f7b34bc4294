// The choices of a statement: the command-line options that answer the
// destination dialog, the preview and the stop message when no window is
// shown (tavro statement and tavro batch take the same ones).
#pragma once

#include "app/command_line.h"
#include "app/statement_run.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace tavro::app {

// The help lines of the choices, the same under every command that takes them.
extern const char* const kChoiceHelp;
// kChoiceHelp in the user's language.
std::string choiceHelp();
// The choice options that take a value, and the choice flags.
const std::vector<std::string>& choiceOptions();
const std::vector<std::string>& choiceFlags();

// A --destination word that the statement knows; false with error otherwise.
bool checkDestination(const std::string& word, std::string& error);

// The batch answers from the choices; false with error for a choice that
// cannot be used as given.
bool readChoices(const CommandLine& o, platform::BatchAnswers& answers, std::string& error);
// The same with file in place of --file: a batch names each statement's files.
bool readChoices(const CommandLine& o, const std::string& file, platform::BatchAnswers& answers,
    std::string& error);
// The statement's settings among the choices (--mam, --company, --user,
// --printer), those not given left to their defaults; employee and loan
// are the caller's to set.
StatementRequest statementRequest(const CommandLine& o);
// The destinations that write files: Disco (exactly so), MetaFile (in any letter case).
bool isDisco(const std::string& destination);
bool isMetaFile(const std::string& destination);

} // namespace tavro::app
