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

// numbered: the rows bind their IDs; else SQLite numbers them (the ID
// being the table's rowid).
std::string sqliteInsert(
    const char* table, const char* idColumn, const char* textColumn, size_t rows, bool numbered)
{
    std::string sql = std::string("INSERT INTO ") + table + " ("
        + (numbered ? std::string(idColumn) + ", " : std::string()) + textColumn + ") VALUES ";
    for (size_t i = 0; i < rows; ++i)
        sql += std::string(i ? ", " : "") + (numbered ? "(?, ?)" : "(?)");
    return sql;
}

TextRowsWrite insertSqliteRows(sqlite3* handle, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, bool numbered, QSqlError& error)
{
    const size_t count = rows.size();
    const int perRow = numbered ? 2 : 1;
    sqlite3_stmt* many = nullptr;
    sqlite3_stmt* one = nullptr;
    size_t start = 0; // the first byte of the next row's text
    for (size_t done = 0; done < count;) {
        const size_t n = count - done >= kRowsPerStatement ? kRowsPerStatement : 1;
        sqlite3_stmt*& statement = n == 1 ? one : many;
        if (!statement) {
            statement = keptSqliteStatement(
                sqliteInsert(table, idColumn, textColumn, n, numbered), error);
            if (!statement)
                return TextRowsWrite::Failed;
        }
        int code = SQLITE_OK;
        for (size_t k = 0; k < n && code == SQLITE_OK; ++k) {
            const size_t end = rows.ends[done + k];
            const int at = perRow * int(k) + 1;
            if (numbered)
                code = sqlite3_bind_int(statement, at, firstId + int32_t(done + k));
            if (code == SQLITE_OK)
                // The bytes stay where they are until the step has copied them.
                code = sqlite3_bind_text(statement, at + perRow - 1, rows.texts.data() + start,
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

// Whether the ID column is declared as the table's rowid: INTEGER PRIMARY
// KEY, the key alone, without AUTOINCREMENT.
bool idIsRowid(sqlite3* handle, const char* table, const char* idColumn, const char* textColumn)
{
    const char* type = nullptr;
    int key = 0, automatic = 0, textKey = 0;
    return sqlite3_table_column_metadata(
               handle, "main", table, idColumn, &type, nullptr, nullptr, &key, &automatic)
        == SQLITE_OK
        && key && !automatic && type && sqlite3_stricmp(type, "INTEGER") == 0
        && sqlite3_table_column_metadata(
               handle, "main", table, textColumn, nullptr, nullptr, nullptr, &textKey, nullptr)
        == SQLITE_OK
        && !textKey;
}

// Whether the row of rowid holds the ID id.
bool rowHoldsId(sqlite3* handle, const char* table, const char* idColumn, sqlite3_int64 id)
{
    QSqlError ignored;
    sqlite3_stmt* q = keptSqliteStatement(
        std::string("SELECT ") + idColumn + " FROM " + table + " WHERE rowid = ?", ignored);
    if (!q)
        return false;
    const bool holds = sqlite3_bind_int64(q, 1, id) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW
        && sqlite3_column_type(q, 0) == SQLITE_INTEGER && sqlite3_column_int64(q, 0) == id;
    sqlite3_reset(q);
    return holds;
}

TextRowsWrite insertSqlite(QSqlDatabase& db, const char* table, const char* idColumn,
    const char* textColumn, int32_t firstId, const TextRows& rows, QSqlError& error)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return TextRowsWrite::NotHere;
    if (idIsRowid(handle, table, idColumn, textColumn)
        && sqlite3_exec(handle, "SAVEPOINT tavro_rows", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // SQLite numbers new rows on from the highest rowid, here the
        // highest ID, which the caller's write lock keeps: the same numbers,
        // and a row appended without a search of the table for its place.
        // Rows numbered otherwise (a table the declaration misleads) are
        // taken back and numbered by the caller's IDs.
        QSqlError ignored;
        const sqlite3_int64 last = sqlite3_int64(firstId) + sqlite3_int64(rows.size()) - 1;
        const bool numbered
            = insertSqliteRows(handle, table, idColumn, textColumn, firstId, rows, false, ignored)
                == TextRowsWrite::Written
            && sqlite3_last_insert_rowid(handle) == last
            && rowHoldsId(handle, table, idColumn, last);
        if (!numbered)
            sqlite3_exec(handle, "ROLLBACK TO tavro_rows", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "RELEASE tavro_rows", nullptr, nullptr, nullptr);
        if (numbered)
            return TextRowsWrite::Written;
    }
    return insertSqliteRows(handle, table, idColumn, textColumn, firstId, rows, true, error);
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
