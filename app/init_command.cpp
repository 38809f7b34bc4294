// tavro init: the host tables of a new database, and the demo company.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/demo_data.h"
#include "host/database.h"
#include "host/thread_state.h"

#include <cstdio>

namespace tavro::app {

int initCommand(const Words& words)
{
    CommandLine o("init", { "db" }, { "demo", "force" });
    int exitCode = 0;
    if (!parseCommand(o, words,
            "tavro init --db DB [--demo] [--force]\n"
            "Creates the host tables that are missing. --demo adds the demo company;\n"
            "on a database that already holds loans it refuses unless --force is given,\n"
            "which first empties every host table.\n",
            exitCode))
        return exitCode;
    if (!openDatabase(o, host::OpenMode::Create))
        return kExitFailure;
    std::string error;
    if (!host::createSchema(error)) {
        fail(error);
        return kExitFailure;
    }
    if (o.has("demo")) {
        const int64_t loans = host::threadState().MSPTable.records();
        if (loans > 0 && !o.has("force")) {
            fail("the database already holds " + std::to_string(loans)
                + " loans; --demo would mix the demo company into them. Use a new database, or "
                  "--force to empty every host table first");
            return kExitFailure;
        }
        if (loans > 0 && !host::emptyTables(error)) {
            fail(error);
            return kExitFailure;
        }
        if (!loadDemoData(error)) {
            fail(error);
            return kExitFailure;
        }
        std::printf("demo company loaded into %s\n", host::databaseLocation().c_str());
    } else {
        std::printf("host tables ready in %s\n", host::databaseLocation().c_str());
    }
    return 0;
}

} // namespace tavro::app
