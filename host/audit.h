// The record of who printed what: one row of the table AUDITORIA for every
// statement, whatever delivered it (tavro statement, each statement of a
// batch, the clerk's window, a mail). Rows are only ever added: tavro init
// gives the table triggers that refuse an UPDATE or a DELETE (and, on
// PostgreSQL, a TRUNCATE), and nothing here changes a row.
//
// The table is the host application's, not the payroll host's: a database
// made by other tools may lack it and still prints. Where the row cannot be
// written (no table, a read-only database, the database lost) the record
// goes to the system journal instead, and the caller is told, so that it
// says so and ends with status 3: never silently.
//
// Safe from any thread: each uses its own connection (host/database.h).
#pragma once

#include "platform/export.h"

#include <string>
#include <vector>

namespace tavro::host {

// The table and its columns, in this order:
//   ID          integer, given by the database in insertion order
//   FECHA_HORA  text, UTC "2026-12-25T11:10:00.123Z"
//   USUARIO_SO  the operating-system user that ran the statement
//   MAQUINA     the machine's host name
//   USUARIO     the application user (GLO:USUARIO, --user)
//   EMPLEADO, N_PRESTAMO  the loan
//   DESTINO     Disco, MetaFile, Archivo, printer, Correo
//   SALIDA      the file's path, the printer's queue, the index of the page
//               images, the recipient's address
//   TRABAJO     integer, the printer's job number (0 when none)
//   PAGINAS     integer, pages of one copy (0 when nothing was made)
//   SHA256      the PDF's SHA-256 in lower-case hex (empty when none was made)
//   ESTADO      integer, the statement's exit status (0 delivered, 1 failed,
//               2 ended early, 3 incomplete)
constexpr const char* kAuditTable = "AUDITORIA";

struct AuditRecord {
    std::string time; // FECHA_HORA; appendAudit sets it when empty
    std::string osUser; // appendAudit sets it when empty
    std::string machine; // appendAudit sets it when empty
    std::string user;
    std::string employee;
    std::string loan;
    std::string destination;
    std::string target; // never a password, never a secret of any kind
    int job = 0;
    int pages = 0;
    std::string sha256;
    int status = 0;
};

// Appends record to AUDITORIA of the process's database, on the calling
// thread's connection, and notes in the calling thread's call record
// (host/outcome.h) that its audit record is written. True when the row is
// in the table. Otherwise the record goes to the system journal and the
// result is false, with message saying why the table took no row, where the
// record went (the journal, or, when that too fails, only message itself,
// which then holds the whole record) and what to do.
TAVRO_EXPORT bool appendAudit(AuditRecord record, std::string& message);

// Creates AUDITORIA and its triggers where they are missing (tavro init).
TAVRO_EXPORT bool createAuditTable(std::string& error);

// The rows of AUDITORIA in the order they were added: those from since on
// (a UTC date "2026-12-01" or time "2026-12-01T08:00", compared with
// FECHA_HORA as texts) and of one employee, each when not empty.
struct AuditFilter {
    std::string since;
    std::string employee;
};
TAVRO_EXPORT bool readAudit(
    const AuditFilter& filter, std::vector<AuditRecord>& rows, std::string& error);

// The record on one line, its fields as name="value" (quotes and
// backslashes escaped, control characters as \xNN), for the journal.
TAVRO_EXPORT std::string auditLine(const AuditRecord& record);

// Sends one message to the system journal as syslog(3) does (the socket
// /dev/log, facility user, priority warning, tag "tavro"), but tells
// whether it arrived: false with error when no journal takes it. The
// environment variable TAVRO_JOURNAL_SOCKET names another socket in place of
// /dev/log (a test's own).
TAVRO_EXPORT bool writeJournal(const std::string& message, std::string& error);

} // namespace tavro::host
