// tavro loans, tavro trace and tavro var: what the host database holds.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/csv.h"
#include "app/loan_list.h"
#include "app/texts.h"
#include "host/database.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tavro::app {

namespace {

// The text filled with blanks to n UTF-8 characters; a longer one stays whole.
std::string padded(const std::string& text, size_t n)
{
    // Counts characters, not bytes: "Peña" is 5 bytes but 4 characters, so padding to 6 adds 2
    // blanks, where printf's own width would add 1 and shift the columns.
    const size_t length = static_cast<size_t>(platform::utf8Length(text));
    return length >= n ? text : text + std::string(n - length, ' ');
}

// The end of a list of loans: the rows that could not be read are named
// after it, which holds every other loan, and the status says that the list
// is not whole.
int listEnd(const std::vector<UnreadableLoan>& unreadable)
{
    // stdout may be buffered, so the list is pushed out before the messages about the missing
    // rows.
    std::fflush(stdout);
    for (const UnreadableLoan& u : unreadable)
        fail(Tavro::tr("%1; the loan is not in the list. Correct the row in MSP.")
                 .arg(q(u.error))
                 .toStdString());
    return unreadable.empty() ? 0 : kExitFailure;
}

} // namespace

// Checks the format before opening the database and reads all loans before printing, so a bad
// format or a failed read leaves no partial list. Each of the three outputs then ends in listEnd,
// which settles the status.
int loansCommand(const Words& words)
{
    CommandLine o("loans");
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro loans --db DB [--employee CODE] [--format table|csv|csv-raw|json]\n"
                      "Lists the loans of the MSP table (of one employee) in key order: employee, "
                      "loan,\n"
                      "class, value and description, under a header of the column names. CSV "
                      "fields are\n"
                      "quoted where needed, the value is a plain number; JSON objects are keyed "
                      "by the\n"
                      "column names.\n")
                .toStdString(),
            exitCode))
        return exitCode;
    const std::string format = o.value("format", "table");
    if (format != "table" && format != "csv" && format != "csv-raw" && format != "json") {
        fail(Tavro::tr("--format takes table, csv, csv-raw or json, not '%1'")
                 .arg(q(format))
                 .toStdString());
        return kExitFailure;
    }
    if (!openDatabase(o))
        return kExitFailure;
    std::vector<host::MSPRecord> loans;
    std::vector<UnreadableLoan> unreadable;
    std::string error;
    // Single rows that cannot be read are collected in unreadable and reported after the list; a
    // false result ends the command without a list.
    if (!readLoans(o.value("employee"), loans, error, &unreadable)) {
        fail(error);
        return kExitFailure;
    }
    if (format == "json") {
        QJsonArray rows;
        for (const host::MSPRecord& m : loans) {
            // QJsonObject keeps its keys sorted, so CLASE_PRE is written first whatever the order
            // of these assignments. Readers must go by name, not by position.
            QJsonObject row;
            row[QStringLiteral("EMPLEADO")] = q(m.EMPLEADO);
            row[QStringLiteral("N_PRESTAMO")] = q(m.N_PRESTAMO);
            row[QStringLiteral("CLASE_PRE")] = q(m.CLASE_PRE);
            row[QStringLiteral("VALOR")] = m.VALOR;
            row[QStringLiteral("DESCRIPCION")] = q(m.DESCRIPCION);
            rows.append(row);
        }
        // Without loans this prints an empty array, so the output is still valid JSON.
        std::fputs(QJsonDocument(rows).toJson(QJsonDocument::Indented).constData(), stdout);
        return listEnd(unreadable);
    }
    if (format == "csv" || format == "csv-raw") {
        // VALOR is a number the program writes, never a formula: a negative
        // one stays a number.
        const bool guarded = format == "csv";
        // Written even when no loan follows, so a reader always finds the column names. The names
        // stand in the order of the fields in the loop below.
        std::printf("EMPLEADO,N_PRESTAMO,CLASE_PRE,VALOR,DESCRIPCION\r\n");
        for (const host::MSPRecord& m : loans)
            std::printf("%s,%s,%s,%s,%s\r\n", csvField(m.EMPLEADO, guarded).c_str(),
                csvField(m.N_PRESTAMO, guarded).c_str(), csvField(m.CLASE_PRE, guarded).c_str(),
                platform::plainNumber(m.VALOR).c_str(), csvField(m.DESCRIPCION, guarded).c_str());
        return listEnd(unreadable);
    }
    // The widths 20, 12, 9 and 15 must match those of the rows below. A longer text is not cut but
    // pushes the rest of its line to the right, and the description comes last because it has no
    // width.
    std::printf("%s %s %s %15s  %s\n", padded("EMPLEADO", 20).c_str(),
        padded("N_PRESTAMO", 12).c_str(), padded("CLASE_PRE", 9).c_str(), "VALOR", "DESCRIPCION");
    // A table is read on a terminal: no text of the database may drive it.
    for (const host::MSPRecord& m : loans)
        std::printf("%s %s %s %15s  %s\n", padded(platform::printable(m.EMPLEADO), 20).c_str(),
            padded(platform::printable(m.N_PRESTAMO), 12).c_str(),
            padded(platform::printable(m.CLASE_PRE), 9).c_str(),
            platform::formatNumber(m.VALOR, "n15.2").c_str(),
            platform::printable(m.DESCRIPCION).c_str());
    return listEnd(unreadable);
}

// With --clear the rows are emptied and nothing is printed. Otherwise each row is printed as it is
// read, so a read error can follow lines already written; the exit status tells whether the trace
// is whole.
int traceCommand(const Words& words)
{
    CommandLine o("trace");
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro trace --db DB [--clear]\n"
                      "Prints the trace rows (RRU) in the order they were written, or empties "
                      "them.\n"
                      "The trace is written while the system variable Tavro:Debug is nonzero:\n"
                      "  tavro var --db DB Tavro:Debug 1\n")
                .toStdString(),
            exitCode))
        return exitCode;
    if (!openDatabase(o))
        return kExitFailure;
    std::string error;
    if (o.has("clear")) {
        if (!host::clearTrace(error)) {
            fail(error);
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    // A query has no order of its own, so the order of writing comes from sorting by ID.
    if (!t.RRUTable.setSql("SELECT * FROM RRU ORDER BY ID")) {
        fail(Tavro::tr("reading RRU failed: %1 %2")
                 .arg(q(t.RRUTable.error().text), q(t.RRUTable.error().driverMessage))
                 .toStdString());
        return kExitFailure;
    }
    // Each next() puts a row into the thread's shared RRU record, where the following one
    // overwrites it, so the line is printed at once.
    while (t.RRUTable.next())
        std::printf("%s\n", platform::clip(t.RRU.LINEA).c_str());
    // The loop ends both after the last row and on a failure; only the table's error tells the two
    // apart.
    if (!t.RRUTable.error().ok()) {
        fail(t.RRUTable.error().text);
        return kExitFailure;
    }
    return 0;
}

// The number of words chooses the action: NAME alone prints the variable, NAME and VALUE set it.
// Setting prints nothing on success.
int varCommand(const Words& words)
{
    CommandLine o("var", { "NAME", "VALUE" }, 1);
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro var --db DB NAME [VALUE]\n"
                      "Prints the system variable NAME, or sets it to VALUE.\n"
                      "  Tavro:Debug  nonzero: the statement writes its trace (see tavro trace)\n"
                      "  Empresa      the company name printed on the statements\n")
                .toStdString(),
            exitCode))
        return exitCode;
    if (!openDatabase(o))
        return kExitFailure;
    const std::string& name = o.positional()[0];
    std::string error;
    if (o.positional().size() == 2) {
        if (!host::setSystemVariable(name, o.positional()[1], error)) {
            fail(error);
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    // get() takes its key from the VSV record and leaves the row found there. The buffer is
    // cleared before NOMBRE is filled in, since clearing afterwards would wipe the key.
    t.VSVTable.clearBuffer();
    t.VSV.NOMBRE = name;
    if (!t.VSVTable.get()) {
        // A variable that is not there is an error with a failing status, so a script can tell it
        // from one whose value is empty.
        fail(Tavro::tr("system variable %1 is not set; set it with: tavro var --db DB %1 VALUE")
                 .arg(q(name))
                 .toStdString());
        return kExitFailure;
    }
    std::printf("%s\n", t.VSV.VALOR.c_str());
    return 0;
}

} // namespace tavro::app
