// Many rows of a table keyed by an integer ID with one text column (the
// trace log, RRU), written straight through the database's own client
// library on the calling thread's connection: SQLite binds the UTF-8 bytes
// to a multi-row INSERT kept prepared across writes (and numbers the rows
// itself where the ID is the table's rowid), PostgreSQL takes the rows in
// one COPY. No value of a row is converted to a Qt type on the way,
// and the database stores the same bytes the table layer's INSERT stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QSqlDatabase;
class QSqlError;

namespace tavro::host {

// Rows held for one write: their texts one after the other (UTF-8, without
// trailing blanks), ends[k] the end of row k's text.
struct TextRows {
    std::string texts;
    std::vector<uint32_t> ends;

    size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    void clear()
    {
        texts.clear();
        ends.clear();
    }
    void add(const char* text, size_t length);
};

enum class TextRowsWrite {
    Written,
    Failed, // error says why; the caller's transaction is to be rolled back
    NotHere, // the connection cannot take them this way (a PostgreSQL result is still being read)
};

// Inserts the rows numbered firstId, firstId + 1, ... into table (ID
// column idColumn, text column textColumn) inside the transaction the
// caller has begun on db, the calling thread's connection.
TextRowsWrite insertTextRows(QSqlDatabase& db, bool postgres, const char* table,
    const char* idColumn, const char* textColumn, int32_t firstId, const TextRows& rows,
    QSqlError& error);

// SQLite: whether the transactions begun next on db keep every page they
// write in the cache until their commit (a write of the trace log holds
// some 10 MB at most, diagnostics/trace.h), rather than write pages out
// before it, which costs two more waits for the disk to sync the journal
// first. Set before the transaction begins. Nothing on PostgreSQL.
void keepNewPagesUntilCommit(QSqlDatabase& db, bool keep);

} // namespace tavro::host
