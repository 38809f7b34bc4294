// The host database: which database the process works on, and the calling
// thread's connection to it. A Qt SQL connection may only be used on the
// thread that opened it, so every thread gets its own, opened on first use
// and closed when the thread ends. Safe from any thread.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <functional>
#include <string>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class QString;
struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace tavro::host {

enum class OpenMode {
    Existing, // the database must be there and hold every host table and column
    Create, // tavro init: a SQLite file that is not there is created; no check yet
};

// Names the process's database: a SQLite file path, or a PostgreSQL URI
// ("postgresql://user@host:port/dbname?sslmode=require", every parameter
// libpq knows, and the PG... environment variables for what it leaves out).
// Opens a connection on the calling thread to check it and, for Existing,
// checks that every table and column the statement reads is there and of a
// usable type. False with a message that says what to do.
TAVRO_EXPORT bool openDatabase(
    const std::string& location, std::string& error, OpenMode mode = OpenMode::Existing);
// Drops the calling thread's connection, forgets a recorded failure of the
// database and connects again to the same database, after an outage; false
// with the reason.
TAVRO_EXPORT bool reconnectDatabase(std::string& error);
// Closes the calling thread's connection and forgets the location.
TAVRO_EXPORT void closeDatabase();
// The location as named, with a PostgreSQL password left out.
TAVRO_EXPORT const std::string& databaseLocation();
// A URI without its password (user:password@, ?password=), as libpq reads it;
// any other text as it is.
TAVRO_EXPORT std::string withoutPassword(const std::string& uri);
TAVRO_EXPORT bool isPostgres();

// The calling thread's open connection (opened on first use). An invalid
// connection when no database is named or it cannot be opened.
TAVRO_EXPORT QSqlDatabase& connection();
// Whether the database holds a table of this name, in any letter case.
TAVRO_EXPORT bool hasTable(const std::string& name);
// A SQLite database: the calling thread's connection, and its record
// connection (recordConnection()) once it opens, keep at most kib kilobytes
// of pages in their caches (PRAGMA cache_size); a batch worker's audit rows
// would otherwise fill SQLite's default 2 MB. A PostgreSQL database keeps
// its cache in the server; nothing is done.
TAVRO_EXPORT void keepPageCacheAt(int kib);
// Why the calling thread's connection is not open (empty when it is).
TAVRO_EXPORT std::string connectionError();
// A second connection of the calling thread to the same database, for the
// host application's own records (the audit, host/audit.h): it writes in
// transactions of its own, outside whatever transaction the statement's
// reads hold open on connection(). Opened on first use; error says why it
// is not open.
QSqlDatabase& recordConnection(std::string& error);
// The statement sql prepared on the calling thread's open connection and kept
// there until the connection closes, so that running it again with other
// values costs one round trip, not three (prepare, run, deallocate). The
// caller binds, runs, reads, and then finish()es it, so that no result stays
// open between operations. Null, with error set, when the prepare fails; a
// statement that failed to run can be forgotten and prepared anew.
QSqlQuery* keptStatement(const std::string& sql, QSqlError& error);
void forgetKeptStatement(const std::string& sql);
bool isKeptStatement(const std::string& sql);
// The same on the calling thread's record connection (recordConnection(),
// which must be open): a batch writes one audit row a statement with it.
QSqlQuery* keptRecordStatement(const std::string& sql, QSqlError& error);
void forgetKeptRecordStatement(const std::string& sql);
// The client library's own handle of an open connection: SQLite's, or
// libpq's; null for a connection of the other kind or a closed one.
sqlite3* sqliteHandle(QSqlDatabase& db);
pg_conn* postgresHandle(QSqlDatabase& db);
// The statement sql prepared by SQLite itself on the calling thread's open
// connection, kept there and finalized just before the connection closes.
// The caller binds, steps and resets it. Null, with error set, when the
// prepare fails.
sqlite3_stmt* keptSqliteStatement(const std::string& sql, QSqlError& error);
// A failure code of SQLite on handle as Qt's driver gives it: the library's
// message as the database text, the extended code as the native code.
QSqlError sqliteError(sqlite3* handle, int code, const QString& driverText);
// Queries whose rows are read one at a time over many operations (a SQLite
// statement stepped row by row, the fetches of a PostgreSQL cursor), kept on
// the calling thread's connection under a number until ended, and finished
// before the connection closes. findScan gives null for a number that the
// connection no longer keeps (it closed, or the scan ended).
// park, when given, is called by parkScans: it reads the scan's remaining
// rows into memory and ends it.
QSqlQuery* startScan(uint64_t& id, std::function<void()> park = {});
QSqlQuery* findScan(uint64_t id);
void endScan(uint64_t id);
// Before a write on a SQLite connection: every scan of the connection reads
// its remaining rows into memory and lets its statement go, so that the
// connection holds no read lock while it waits for the write lock (two
// programs that each hold one and wait for the other's would wait until
// the lock wait ends).
void parkScans();
// Sets up the calling thread's connection slot before the thread's tables
// are made, so that the connection is removed after them at thread end.
void prepareThreadConnection();

// Creates every host table that is not there yet, then checks the whole
// schema as an Existing open does.
TAVRO_EXPORT bool createSchema(std::string& error);
// Removes every row of every host table (for tests and demo loads).
TAVRO_EXPORT bool emptyTables(std::string& error);
// Removes every trace row (RRU), for the host application's tavro trace --clear.
TAVRO_EXPORT bool clearTrace(std::string& error);

// How long an operation waits for a SQLite database that another program
// holds locked: TAVRO_DB_WAIT seconds, 30 when unset.
int lockWaitMilliseconds();

// A failure of the database itself, not of one statement: the server gone,
// the file locked by another program past the wait, unreadable, full or
// read-only. The first one in the process is recorded and reported once,
// through the handler; every later table operation then fails at once with
// the same text, without asking the database again.
//
// True (and the failure recorded) when error, just returned by an operation
// on the calling thread's connection, is such a failure.
bool checkDatabaseFailure(const QSqlError& error);
// The same for the calling thread's record connection (PostgreSQL), when it
// was opened: one that cannot answer is a lost database.
bool checkRecordConnection();
// The recorded failure's message; empty while the database works.
TAVRO_EXPORT std::string databaseFailure();
// Records a failure with its message (the first one counts) and reports it.
void recordDatabaseFailure(const std::string& message);
// What reports the failure. The default shows the message as a message box
// and ends the process with exit status 1, as a stop message answered "end"
// does: nothing of a run whose data is gone may pass for a statement.
using DatabaseFailureHandler = void (*)(const std::string& message);
TAVRO_EXPORT void setDatabaseFailureHandler(DatabaseFailureHandler handler);
// The default handler, for a handler of the host application's own that
// does its part first.
TAVRO_EXPORT void endOnDatabaseFailure(const std::string& message);
// Forgets a recorded failure (for tests that go on with another database).
TAVRO_EXPORT void clearDatabaseFailure();

// The statement as the table layer runs it on table (a host table name):
// a trailing "ORDER BY" of plain columns also keeps rows with equal values
// in the order they were stored (keyless tables) or in key order, and on
// PostgreSQL sorts empty values first and texts by their bytes, as SQLite
// does. Any other statement is returned as it is.
TAVRO_EXPORT std::string orderedStatement(const std::string& statement, const char* table);

} // namespace tavro::host
