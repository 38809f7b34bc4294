// tavro init: the host tables of a new database, and the demo company.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/demo_data.h"
#include "app/texts.h"
#include "host/audit.h"
#include "host/database.h"
#include "host/thread_state.h"
#include "mail/recipients.h"
#include "platform/translations.h"

#include <cstdio>

namespace tavro::app {

using mail::createRecipientsTable;
using mail::importRecipients;

// The steps build on each other: the options are parsed, the database is opened, the tables are
// created, and only then are the loans counted, since the count reads a table that the schema step
// provides. --force is looked at only inside the --demo branch.
int initCommand(const Words& words)
{
    CommandLine o("init");
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro init --db DB [--demo] [--force]\n"
                      "Creates the host tables that are missing, and the audit table AUDITORIA\n"
                      "(rows are only ever added to it). --demo adds the demo company; on a\n"
                      "database that already holds loans it refuses unless --force is given,\n"
                      "which first empties every host table (not AUDITORIA).\n")
                .toStdString(),
            exitCode))
        return exitCode;
    if (!openDatabase(o, host::OpenMode::Create))
        return kExitFailure;
    // The || chain stops at the first step that fails, so error holds that step's message and the
    // later tables are not attempted.
    std::string error;
    // The addresses of the statements sent by e-mail live beside the host tables.
    if (!host::createSchema(error) || !host::createAuditTable(error)
        || !createRecipientsTable(error)) {
        fail(error);
        return kExitFailure;
    }
    if (o.has("demo")) {
        // Only the loans are counted: with 0 of them the demo rows go in without --force and no
        // table is emptied.
        const int64_t loans = host::threadState().MSPTable.records();
        if (loans > 0 && !o.has("force")) {
            fail(Tavro::tr("the database already holds %1 loans; --demo would mix the demo company "
                           "into them. Use a new database, or --force to empty every host table "
                           "first")
                     .arg(loans)
                     .toStdString());
            return kExitFailure;
        }
        // A count above 0 gets this far only with --force, because the check above has already
        // returned otherwise.
        if (loans > 0 && !host::emptyTables(error)) {
            fail(error);
            return kExitFailure;
        }
        // The addresses are imported only after the demo rows went in, since loadDemoData returns
        // false once a row fails.
        if (!loadDemoData(error) || !importRecipients(demoRecipients(), error)) {
            fail(error);
            return kExitFailure;
        }
        std::printf("%s\n",
            Tavro::tr("demo company loaded into %1")
                .arg(QString::fromStdString(host::databaseLocation()))
                .toStdString()
                .c_str());
    } else {
        std::printf("%s\n",
            Tavro::tr("host tables ready in %1")
                .arg(QString::fromStdString(host::databaseLocation()))
                .toStdString()
                .c_str());
    }
    return 0;
}

} // namespace tavro::app
