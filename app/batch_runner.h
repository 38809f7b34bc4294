// The batch runner: prints the statements of many loans, each in a process
// of its own, at most jobs at a time, and lists each loan with its outcome.
#pragma once

#include "host/records.h"

#include <string>
#include <vector>

namespace tavro::app {

struct BatchPlan {
    std::string db; // as given with --db
    std::string out; // the folder that receives the statements
    int jobs = 1;
    std::vector<std::string> choiceWords; // choices handed on to every statement
};

// Runs every loan; the result is the batch's exit status: 0 when every
// statement was produced, 2 otherwise, 1 when a statement could not be started.
int runBatch(const BatchPlan& plan, const std::vector<host::MSPRecord>& loans);

} // namespace tavro::app
