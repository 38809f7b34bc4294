// tavro recipients: the addresses that statements are mailed to, in the
// table CORREO_EMPLEADO (recipients.h).
#include "app/command_line.h"
#include "app/commands.h"
#include "app/texts.h"
#include "mail/recipients.h"

#include <cstdio>

namespace tavro::app {

using mail::createRecipientsTable;
using mail::importRecipients;
using mail::listRecipients;
using mail::readRecipientsFile;
using mail::Recipient;

namespace {

// Only marked for translation here; the lookup happens in recipientsCommand, whose context "Tavro"
// must match this one or the English text is shown.
const char* const kRecipientsHelp = QT_TRANSLATE_NOOP("Tavro",
    "tavro recipients import --db DB FILE.csv\n"
    "tavro recipients list   --db DB\n"
    "import adds or replaces the addresses of the employees of FILE.csv in the table\n"
    "CORREO_EMPLEADO (tavro init creates it): a header line, then one line per employee,\n"
    "with the columns EMPLEADO,CORREO and, for --pdf-password-rule recipients, CLAVE\n"
    "(the password of the employee's PDFs; the file must then be readable by you alone).\n"
    "Nothing is written when a line is wrong. list shows each employee's address and\n"
    "whether a password is kept, never the password.\n");

} // namespace

// Settles every question about the words before the database is opened, so a mistyped command
// fails without a connection. Each failure prints one message and returns kExitFailure.
int recipientsCommand(const Words& words)
{
    CommandLine o("recipients", { "ACTION", "FILE" }, 1);
    int exitCode = 0;
    if (!parseCommand(
            o, words, platform::translate("Tavro", kRecipientsHelp).toStdString(), exitCode))
        return exitCode;
    // With no word given the action is empty, which the next test refuses like an unknown one.
    const std::string action = o.positional().empty() ? std::string() : o.positional()[0];
    if (action != "import" && action != "list") {
        fail(Tavro::tr("tavro recipients takes import FILE.csv or list, not '%1'")
                 .arg(q(action))
                 .toStdString());
        return kExitFailure;
    }
    // The action counts as a positional too: "import a.csv" makes 2, "import" alone makes 1.
    if (action == "import" && o.positional().size() < 2) {
        fail(Tavro::tr("tavro recipients import needs the CSV file to read").toStdString());
        return kExitFailure;
    }
    if (action == "list" && o.positional().size() > 1) {
        fail(Tavro::tr("tavro recipients list takes no file").toStdString());
        return kExitFailure;
    }
    if (!openDatabase(o))
        return kExitFailure;
    std::string error;
    if (action == "import") {
        std::vector<Recipient> rows;
        bool hasPasswords = false;
        // The order matters: the file is read first, so one that cannot be read stops the chain
        // before the table is created or a row written. Whichever step fails leaves its reason in
        // error.
        if (!readRecipientsFile(o.positional()[1], rows, hasPasswords, error)
            || !createRecipientsTable(error) || !importRecipients(rows, error)) {
            fail(error);
            return kExitFailure;
        }
        std::printf("%s\n",
            Tavro::tr("%1 addresses imported into CORREO_EMPLEADO")
                .arg(rows.size())
                .toStdString()
                .c_str());
        return 0;
    }
    std::vector<Recipient> rows;
    if (!listRecipients(rows, error)) {
        fail(error);
        return kExitFailure;
    }
    // Kept as named strings because the loop below prints through their c_str().
    const std::string yes = Tavro::tr("yes").toStdString();
    const std::string no = Tavro::tr("no").toStdString();
    // The headings are the column names of the CSV file, so they are not translated. The widths
    // pad but do not cut: an address over 40 bytes pushes its CLAVE to the right.
    std::printf("%-14s %-40s %s\n", "EMPLEADO", "CORREO", "CLAVE");
    for (const Recipient& r : rows)
        std::printf("%-14s %-40s %s\n", r.employee.c_str(), r.address.c_str(),
            r.password.empty() ? no.c_str() : yes.c_str());
    return 0;
}

} // namespace tavro::app
