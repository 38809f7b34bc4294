// tavro audit: the record of who printed what (AUDITORIA, host/audit.h), in
// the order it was written, as a table to read, CSV or JSON.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/csv.h"
#include "app/texts.h"
#include "host/audit.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <cstdio>
#include <regex>

namespace tavro::app {

namespace {

// Fills with spaces up to n, counting by platform::utf8Length and not by bytes, which printf's own
// width would count. Text of n or more comes back whole, so nothing is cut and the columns after
// it move right. That test also keeps n - length from wrapping around, as both are unsigned.
std::string padded(const std::string& text, size_t n)
{
    const size_t length = static_cast<size_t>(platform::utf8Length(text));
    return length >= n ? text : text + std::string(n - length, ' ');
}

// --since: a UTC date, or a date and time to the minute or the second.
bool validSince(const std::string& since)
{
    std::smatch m;
    // The whole text must match: 2026-12-01T08:30 gives 2026-12-01 in group 1 and 08:30 in group
    // 2, without the T. Static, so the expression is compiled once.
    static const std::regex form(R"((\d{4}-\d\d-\d\d)(?:T(\d\d:\d\d(?::\d\d)?))?)");
    if (!std::regex_match(since, m, form))
        return false;
    // The pattern counts digits only; 2026-02-30 passes it and is refused here.
    if (!QDate::fromString(QString::fromStdString(m[1]), Qt::ISODate).isValid())
        return false;
    // Without a time group 2 is unmatched and the date is enough. With one, 25:00 has the right
    // form but is no time of day.
    return !m[2].matched || QTime::fromString(QString::fromStdString(m[2]), Qt::ISODate).isValid();
}

} // namespace

// The options are checked before the database is opened, and all rows are read before the first is
// printed, so a failed read leaves no half-written list on standard output.
int auditCommand(const Words& words)
{
    CommandLine o("audit");
    int exitCode = 0;
    if (!parseCommand(o, words,
            Tavro::tr("tavro audit --db DB [--since DATE] [--employee CODE] [--format "
                      "table|csv|json]\n"
                      "Lists the audit record of the statements (the table AUDITORIA), oldest "
                      "first:\n"
                      "when (UTC), the system user and machine, the application user (--user), "
                      "the loan,\n"
                      "the destination and where the statement went (file, printer and job, "
                      "address),\n"
                      "its pages, the PDF's SHA-256 and the exit status.\n")
                .toStdString(),
            exitCode))
        return exitCode;
    const std::string format = o.value("format", "table");
    if (format != "table" && format != "csv" && format != "json") {
        fail(Tavro::tr("--format takes table, csv or json, not '%1'").arg(q(format)).toStdString());
        return kExitFailure;
    }
    host::AuditFilter filter;
    filter.since = o.value("since");
    filter.employee = o.value("employee");
    // Tested only when given: without --since the filter stays empty, which validSince would
    // refuse.
    if (o.has("since") && !validSince(filter.since)) {
        fail(Tavro::tr("--since takes a UTC date such as 2026-12-01, or a time such as "
                       "2026-12-01T08:30, not '%1'")
                 .arg(q(filter.since))
                 .toStdString());
        return kExitFailure;
    }
    if (!openDatabase(o))
        return kExitFailure;
    std::vector<host::AuditRecord> rows;
    std::string error;
    if (!host::readAudit(filter, rows, error)) {
        fail(error);
        return kExitFailure;
    }
    if (format == "json") {
        QJsonArray list;
        for (const host::AuditRecord& r : rows) {
            QJsonObject row;
            // The keys are the column names of the CSV form. QJsonObject keeps its keys sorted, so
            // the order of these lines is not the order printed. The job, the pages and the status
            // stay JSON numbers.
            row[QStringLiteral("FECHA_HORA")] = q(r.time);
            row[QStringLiteral("USUARIO_SO")] = q(r.osUser);
            row[QStringLiteral("MAQUINA")] = q(r.machine);
            row[QStringLiteral("USUARIO")] = q(r.user);
            row[QStringLiteral("EMPLEADO")] = q(r.employee);
            row[QStringLiteral("N_PRESTAMO")] = q(r.loan);
            row[QStringLiteral("DESTINO")] = q(r.destination);
            row[QStringLiteral("SALIDA")] = q(r.target);
            row[QStringLiteral("TRABAJO")] = r.job;
            row[QStringLiteral("PAGINAS")] = r.pages;
            row[QStringLiteral("SHA256")] = q(r.sha256);
            row[QStringLiteral("ESTADO")] = r.status;
            list.append(row);
        }
        std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }
    if (format == "csv") {
        // The header is printed even when there are no rows. Its names must keep the order of the
        // arguments below; text goes through csvField, the numbers are written bare.
        std::printf("FECHA_HORA,USUARIO_SO,MAQUINA,USUARIO,EMPLEADO,N_PRESTAMO,DESTINO,SALIDA,"
                    "TRABAJO,PAGINAS,SHA256,ESTADO\r\n");
        for (const host::AuditRecord& r : rows)
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s,%d,%d,%s,%d\r\n", csvField(r.time).c_str(),
                csvField(r.osUser).c_str(), csvField(r.machine).c_str(), csvField(r.user).c_str(),
                csvField(r.employee).c_str(), csvField(r.loan).c_str(),
                csvField(r.destination).c_str(), csvField(r.target).c_str(), r.job, r.pages,
                csvField(r.sha256).c_str(), r.status);
        return 0;
    }
    // The table: the SHA-256's first 12 digits, which tell files apart at a glance.
    std::printf("%s %s %s %s %s %s %7s %6s  %s\n", padded("FECHA_HORA", 24).c_str(),
        padded("USUARIO_SO@MAQUINA", 20).c_str(), padded("USUARIO", 12).c_str(),
        padded("EMPLEADO", 12).c_str(), padded("N_PRESTAMO", 10).c_str(),
        padded("DESTINO", 8).c_str(), "PAGINAS", "ESTADO", "SALIDA / SHA256");
    for (const host::AuditRecord& r : rows) {
        // The last column joins up to three parts: target lp, job 41 and a digest give "lp #41
        // 1a2b3c4d5e6f". It has no padding because nothing follows it. A job of 0 or less and an
        // empty digest are left out.
        std::string target = r.target;
        if (r.job > 0)
            target += " #" + std::to_string(r.job);
        if (!r.sha256.empty())
            target += " " + r.sha256.substr(0, 12);
        std::printf("%s %s %s %s %s %s %7d %6d  %s\n", padded(r.time, 24).c_str(),
            padded(r.osUser + "@" + r.machine, 20).c_str(), padded(r.user, 12).c_str(),
            padded(r.employee, 12).c_str(), padded(r.loan, 10).c_str(),
            padded(r.destination, 8).c_str(), r.pages, r.status, target.c_str());
    }
    return 0;
}

} // namespace tavro::app
