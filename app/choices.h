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

// The choice options of tavro statement that take a value, and its choice
// flags (from the option table).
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
// Where the answers send the pages to a printer (every destination but
// Disco, when the preview prints), that the printer is there: printer (the
// --printer choice), or else the system's default. False with error listing
// the system's printers otherwise, so that a statement or a batch fails
// before a page is drawn.
bool printsOnPrinter(const platform::BatchAnswers& answers);
bool checkPrinter(
    const platform::BatchAnswers& answers, const std::string& printer, std::string& error);
// The destinations that write files: Disco (exactly so), MetaFile (in any letter case).
bool isDisco(const std::string& destination);
bool isMetaFile(const std::string& destination);

} // namespace tavro::app
