#include "host/text_rows.h"

#include "host/database.h"

#include <QSqlError>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace tavro::host {

void TextRows::add(const char* text, size_t length)
{
    texts.append(text, length);
    ends.push_back(static_cast<uint32_t>(texts.size()));
}

namespace {

const QString kUnableToExecute = QStringLiteral("Unable to execute statement");

// SQLite: rows go kRowsPerStatement to a step of one INSERT kept prepared
// on the connection; the rest one at a time.
constexpr size_t kRowsPerStatement = 256;

std::string sqliteInsert(
    const char* table, const char* idColumn, const char* textColumn, size_t rows)
{
    std::string sql
        = std::string("INSERT INTO ") + table + " (" + idColumn + ", " + textColumn + ") VALUES ";
    for (size_t i = 0; i < rows; ++i)
        sql += i ? ", (?, ?)" : "(?, ?)";
    return sql;
}

TextRowsWrite insertSqliteRows(sqlite3* handle, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, QSqlError& error);

TextRowsWrite insertSqlite(QSqlDatabase& db, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, QSqlError& error)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return TextRowsWrite::NotHere;
    return insertSqliteRows(handle, table, idColumn, textColumn, firstId, rows, error);
}

TextRowsWrite insertSqliteRows(sqlite3* handle, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, QSqlError& error)
{
    const size_t count = rows.size();
    sqlite3_stmt* many = nullptr;
    sqlite3_stmt* one = nullptr;
    size_t start = 0; // the first byte of the next row's text
    for (size_t done = 0; done < count;) {
        const size_t n = count - done >= kRowsPerStatement ? kRowsPerStatement : 1;
        sqlite3_stmt*& statement = n == 1 ? one : many;
        if (!statement) {
            statement = keptSqliteStatement(sqliteInsert(table, idColumn, textColumn, n), error);
            if (!statement)
                return TextRowsWrite::Failed;
        }
        int code = SQLITE_OK;
        for (size_t k = 0; k < n && code == SQLITE_OK; ++k) {
            const size_t end = rows.ends[done + k];
            code = sqlite3_bind_int(statement, int(2 * k + 1), firstId + int32_t(done + k));
            if (code == SQLITE_OK)
                // The bytes stay where they are until the step has copied them.
                code = sqlite3_bind_text(statement, int(2 * k + 2), rows.texts.data() + start,
                    int(end - start), SQLITE_STATIC);
            start = end;
        }
        if (code == SQLITE_OK)
            code = sqlite3_step(statement);
        const bool ok = code == SQLITE_DONE;
        if (!ok)
            error = sqliteError(handle, code, kUnableToExecute);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (!ok)
            return TextRowsWrite::Failed;
        done += n;
    }
    return TextRowsWrite::Written;
}

QSqlError postgresError(PGconn* conn, const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(conn);
    return QSqlError(kUnableToExecute, QString::fromUtf8(message).trimmed(),
        QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// Reads every result the connection still has for the last command; the
// status of the first, and error set when it failed.
bool lastResultOk(PGconn* conn, QSqlError& error)
{
    bool ok = true;
    bool first = true;
    while (PGresult* r = PQgetResult(conn)) {
        if (first && PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            error = postgresError(conn, r);
        }
        first = false;
        PQclear(r);
    }
    if (first) {
        ok = false;
        error = postgresError(conn, nullptr);
    }
    return ok;
}

// A text as COPY's text format reads it: a backslash, tab, newline and
// carriage return escaped; every other byte as it is.
void appendCopyText(std::string& out, const char* text, size_t length)
{
    size_t plain = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const char* escaped = c == '\\' ? "\\\\"
            : c == '\t'                 ? "\\t"
            : c == '\n'                 ? "\\n"
            : c == '\r'                 ? "\\r"
                                        : nullptr;
        if (!escaped)
            continue;
        out.append(text + plain, i - plain);
        out.append(escaped, 2);
        plain = i + 1;
    }
    out.append(text + plain, length - plain);
}

TextRowsWrite insertPostgres(QSqlDatabase& db, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, QSqlError& error)
{
    PGconn* conn = postgresHandle(db);
    // Qt's driver leaves the end of a query it read row by row on the
    // connection, and reads it away before it sends the next one. Every
    // query of the table layer is finished by now (its operations finish
    // their results), so that end is read away here, as the driver would.
    if (conn && PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
    // Only on a connection that waits for the next command inside the
    // caller's transaction; a text holding a NUL, which COPY cannot carry,
    // goes the table layer's way.
    if (!conn || PQtransactionStatus(conn) != PQTRANS_INTRANS
        || std::memchr(rows.texts.data(), '\0', rows.texts.size()) != nullptr)
        return TextRowsWrite::NotHere;
    const std::string sql
        = std::string("COPY ") + table + " (" + idColumn + ", " + textColumn + ") FROM STDIN";
    PGresult* started = PQexec(conn, sql.c_str());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        error = postgresError(conn, started);
        PQclear(started);
        return TextRowsWrite::Failed;
    }
    PQclear(started);
    // The rows go in pieces of about 256 KiB: "ID\tLINEA\n" each.
    constexpr size_t kPiece = 256 * 1024;
    std::string piece;
    piece.reserve(kPiece + 4096);
    bool sent = true;
    size_t start = 0;
    char number[16];
    for (size_t k = 0; k < rows.size() && sent; ++k) {
        const int length = std::snprintf(number, sizeof number, "%d\t", firstId + int32_t(k));
        piece.append(number, size_t(length));
        const size_t end = rows.ends[k];
        appendCopyText(piece, rows.texts.data() + start, end - start);
        piece += '\n';
        start = end;
        if (piece.size() >= kPiece || k + 1 == rows.size()) {
            sent = PQputCopyData(conn, piece.data(), int(piece.size())) == 1;
            piece.clear();
        }
    }
    if (!sent) {
        error = postgresError(conn, nullptr);
        PQputCopyEnd(conn, "the rows could not be sent");
        QSqlError ignored;
        lastResultOk(conn, ignored);
        return TextRowsWrite::Failed;
    }
    if (PQputCopyEnd(conn, nullptr) != 1) {
        error = postgresError(conn, nullptr);
        QSqlError ignored;
        lastResultOk(conn, ignored);
        return TextRowsWrite::Failed;
    }
    return lastResultOk(conn, error) ? TextRowsWrite::Written : TextRowsWrite::Failed;
}

} // namespace

void keepNewPagesUntilCommit(QSqlDatabase& db, bool keep)
{
    if (sqlite3* handle = sqliteHandle(db))
        sqlite3_exec(handle, keep ? "PRAGMA cache_spill = OFF" : "PRAGMA cache_spill = ON", nullptr,
            nullptr, nullptr);
}

TextRowsWrite insertTextRows(QSqlDatabase& db, bool postgres, const char* table,
    const char* idColumn, const char* textColumn, int32_t firstId, const TextRows& rows,
    QSqlError& error)
{
    if (rows.empty())
        return TextRowsWrite::Written;
    return postgres ? insertPostgres(db, table, idColumn, textColumn, firstId, rows, error)
                    : insertSqlite(db, table, idColumn, textColumn, firstId, rows, error);
}

} // namespace tavro::host
