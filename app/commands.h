// The commands of the tavro host application.
#pragma once

#include <string>
#include <vector>

namespace tavro::app {

std::string usage();
// Runs one command; the result is the process's exit status.
int run(const std::string& command, const std::vector<std::string>& words, int argc, char** argv);

}  // namespace tavro::app
