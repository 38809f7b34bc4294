// The table layer: operations on one host table through its record buffer,
// over the calling thread's database connection (Qt SQL, SQLite or
// PostgreSQL). Failures are an error state that the caller tests after each
// operation. One instance per thread, bound to that thread's buffer.
#pragma once

#include "platform/export.h"

#include "host/records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavro::host {

struct TableError {
    enum class Kind { None, NotFound, Database, BadValue, NoStatement };
    Kind kind = Kind::None;
    std::string text; // the host's error text ("LIB.FECHA of row 17 is '2021-02-30', not a date")
    std::string driverMessage; // the database's own message, when the database said something
    // BadValue of next() on a table with a key: the row's key fields as
    // stored, in key order, as messages show them (control characters
    // escaped), so that the caller can name the row and go on past it.
    std::vector<std::string> rowKey;
    bool ok() const { return kind == Kind::None; }
};

// The rows of a table whose leading key fields hold given values, read by
// one statement so that many gets by the rest of the key need no further
// round trip (Table::readKeyRange, Table::get(range)). Each row is kept as a
// get of its key would read it, with the key texts as the database holds
// them, so that a get answered from the range finds the row the database
// would find. Filled by the table layer only.
template <class R> struct KeyRange {
    struct Row {
        // The key fields after the leading ones, as stored (trailing blanks
        // kept); plainText false when one of them is stored as no text (a
        // number, bytes, NULL), which only the database can compare.
        std::vector<std::string> rest;
        bool plainText = true;
        R record; // the row as the get of its key reads it
        TableError error; // BadValue when the get of its key could not read it
    };
    bool read = false; // false until a read succeeds
    std::vector<std::string> leading; // the leading key fields' values, as bound
    std::vector<Row> rows;
};

template <class R> class Table;

// A batch worker's first read of a statement on PostgreSQL: loans.get(),
// and in the same round trip the row of EMP whose EMPLEADO is the code in
// loans' buffer, which answers the thread's next get of EMP when it asks for
// that code (once; else that get asks the database). The answers are those
// of the two gets, their errors included: a missing or unreadable employee
// is said by the get of EMP, in its words. Without the statement prepared
// (prepareLoanWithEmployee), loans.get() alone.
TAVRO_EXPORT bool getLoanWithEmployee(Table<MSPRecord>& loans);
// Prepares getLoanWithEmployee's statement on the calling thread's
// connection, outside any transaction (batch_view: before a worker's reads
// begin); a database that refuses it is read by the gets alone.
TAVRO_EXPORT void prepareLoanWithEmployee();

template <class R> class TAVRO_EXPORT Table {
public:
    explicit Table(R& buffer);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    R& buffer() { return m_buffer; }
    void clearBuffer() { clearRecord(m_buffer); }

    // Get by the primary key: the key fields are set in the buffer (trailing
    // blanks do not count); the row is read into the buffer. NotFound when
    // no row has the key.
    bool get();
    // Reads into range every row whose first `leading` key fields equal the
    // buffer's (bound as get binds them), in one statement. On a failure the
    // range is left unread and error() says why.
    bool readKeyRange(size_t leading, KeyRange<R>& range);
    // The same as get(), answered from range when range holds the rows of
    // the buffer's leading key fields and the answer does not hang on how the
    // database compares texts (trailing blanks, case, a key stored as no
    // text, two rows of one key): then the database is asked by get().
    bool get(const KeyRange<R>& range);
    // Number of rows of the whole table; -1 on a database error.
    int64_t records();
    // Runs an SQL statement whose rows are read with next().
    bool setSql(const std::string& statement);
    // The key of each row of statement (which reads the key's columns), as
    // next() reads it, in the result's order. plain is false when a key
    // field is not stored as the text read (no text, trailing blanks, a
    // text cut at its width, a control character): the key read then does
    // not find its row again, and only the whole rows tell.
    bool keys(
        const std::string& statement, std::vector<std::vector<std::string>>& out, bool& plain);
    // Reads the next row of the statement into the buffer; false at the end
    // of the result (error kind None) or on a failure (error kind set). A row
    // that cannot be read (BadValue, named by its key where the table has
    // one) leaves the buffer as it was; the next call reads the row after it.
    bool next();
    // Adds a row from the buffer. A table whose key is ID gets the next ID.
    bool add();
    // Holds a row from the buffer back, to be added by addHeld() with the
    // other held rows: many rows then cost one transaction and a few round
    // trips instead of one transaction each. The buffer's ID is not set.
    void addLater();
    // addLater() for a buffer of one text field (the trace log's) that the
    // caller has just filled: its text ends at byte textEnd, blanks after
    // it, so the held row is not searched for its end.
    void addLater(size_t textEnd);
    // Adds the held rows in one transaction, in the order they were held (a
    // table whose key is ID numbers them on from its highest ID); all or
    // none. On a failure the rows stay held and error() says why.
    bool addHeld();
    size_t heldRows() const;
    // Forgets the held rows, once their loss has been reported.
    void dropHeld();

    const TableError& error() const { return m_error; }

private:
    friend bool getLoanWithEmployee(Table<MSPRecord>& loans);
    bool nextValues(); // the next row's values into the Impl's current
    bool keepRows(const std::string& statement);

    struct Impl;
    R& m_buffer;
    TableError m_error;
    std::unique_ptr<Impl> m_impl;
};

// The trace log holds its rows as texts (host/table.cpp).
template <> void Table<RRURecord>::addLater();
template <> void Table<RRURecord>::addLater(size_t textEnd);
template <> bool Table<RRURecord>::addHeld();
template <> size_t Table<RRURecord>::heldRows() const;
template <> void Table<RRURecord>::dropHeld();

extern template class Table<MSPRecord>;
extern template class Table<LIBRecord>;
extern template class Table<CMPRecord>;
extern template class Table<EMPRecord>;
extern template class Table<TNMRecord>;
extern template class Table<FPFRecord>;
extern template class Table<MAMRecord>;
extern template class Table<CPTRecord>;
extern template class Table<CPRRecord>;
extern template class Table<PCDRecord>;
extern template class Table<RRURecord>;
extern template class Table<VSVRecord>;

} // namespace tavro::host
