// The commands of the tavro host application. Each takes the words after
// its name and returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace tavro::app {

using Words = std::vector<std::string>;

int initCommand(const Words& words); // init_command.cpp
int statementCommand(const Words& words, int& argc, char** argv); // statement_command.cpp
int batchCommand(const Words& words, int& argc, char** argv); // batch_command.cpp
int loansCommand(const Words& words); // data_commands.cpp
int traceCommand(const Words& words); // data_commands.cpp
int varCommand(const Words& words); // data_commands.cpp
int auditCommand(const Words& words); // audit_command.cpp
int recipientsCommand(const Words& words); // recipients_command.cpp
int configCommand(const Words& words); // config_command.cpp
// usageWithoutDisplay: started without words, the text to print instead of
// a window where there is no display.
int windowCommand(const Words& words, int& argc, char** argv,
    const char* usageWithoutDisplay = nullptr); // window_command.cpp

} // namespace tavro::app
