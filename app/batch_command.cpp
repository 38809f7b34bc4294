// tavro batch: the statements of many loans into one folder.
#include "app/batch_runner.h"
#include "app/choices.h"
#include "app/commands.h"
#include "app/loan_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavro::app {

int batchCommand(const Words& words, int& argc, char** argv)
{
    std::vector<std::string> valued = choiceOptions();
    valued.insert(valued.begin(), { "db", "employee", "out", "jobs" });
    CommandLine o("batch", valued, choiceFlags());
    int exitCode = 0;
    if (!parseCommand(o, words,
            std::string(
                "tavro batch --db DB [--employee CODE] --out DIR [--jobs N] [choices]\n"
                "Prints the statement of every loan (of one employee) into DIR as\n"
                "EMPLOYEE-LOAN.pdf, N statements at a time, and lists each loan with its\n"
                "GLOBALRESPONSE. Exit 0 when every statement was produced, 2 otherwise.\n\n")
                + kChoiceHelp,
            exitCode))
        return exitCode;
    if (!needDb(o))
        return kExitFailure;
    BatchPlan plan;
    plan.db = o.value("db");
    plan.out = o.value("out");
    if (plan.out.empty()) {
        fail("--out is required: the folder that receives the statements");
        return kExitFailure;
    }
    if (o.has("jobs") && !parseInt(o.value("jobs"), 1, 64, plan.jobs)) {
        fail("--jobs takes a whole number from 1 to 64");
        return kExitFailure;
    }
    std::string error;
    if (!checkDestination(o.value("destination"), error)) {
        fail(error);
        return kExitFailure;
    }
    if (mkdir(plan.out.c_str(), 0777) != 0 && errno != EEXIST) {
        fail("cannot create the folder " + plan.out + ": " + std::strerror(errno));
        return kExitFailure;
    }
    if (!openDatabase(o))
        return kExitFailure;
    std::vector<host::MSPRecord> loans;
    if (!readLoans(o.value("employee"), loans, error)) {
        fail(error);
        return kExitFailure;
    }
    // Every choice is handed on; the destination of each statement is its own PDF.
    for (const std::string& name : choiceOptions())
        if (o.has(name) && name != "destination" && name != "file" && name != "ui")
            plan.choiceWords.insert(plan.choiceWords.end(), { "--" + name, o.value(name) });
    for (const std::string& name : choiceFlags())
        if (o.has(name))
            plan.choiceWords.push_back("--" + name);
    return runBatch(plan, loans);
}

} // namespace tavro::app
