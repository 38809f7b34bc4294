// The host database: which database the process works on, and the calling
// thread's connection to it. A Qt SQL connection may only be used on the
// thread that opened it, so every thread gets its own, opened on first use
// and closed when the thread ends. Safe from any thread.
#pragma once

#include <string>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace host {

// Names the process's database: a SQLite file path, or a PostgreSQL URI
// "postgresql://user@host:port/dbname" or
// "postgresql://user@/dbname?host=/socket/dir". Opens a connection on the
// calling thread to check it; false with a message that says what to do.
bool openDatabase(const std::string& location, std::string& error);
// Closes the calling thread's connection and forgets the location.
void closeDatabase();
// The location as named, with a PostgreSQL password left out.
const std::string& databaseLocation();
bool isPostgres();

// The calling thread's open connection (opened on first use). An invalid
// connection when no database is named or it cannot be opened.
QSqlDatabase& connection();
// Why the calling thread's connection is not open (empty when it is).
std::string connectionError();
// The statement sql prepared on the calling thread's open connection and kept
// there until the connection closes, so that running it again with other
// values costs one round trip, not three (prepare, run, deallocate). The
// caller binds, runs, reads, and then finish()es it, so that no result stays
// open between operations. Null, with error set, when the prepare fails; a
// statement that failed to run can be forgotten and prepared anew.
QSqlQuery* keptStatement(const std::string& sql, QSqlError& error);
void forgetKeptStatement(const std::string& sql);
// Sets up the calling thread's connection slot before the thread's tables
// are made, so that the connection is removed after them at thread end.
void prepareThreadConnection();

// Creates every host table that is not there yet.
bool createSchema(std::string& error);
// Removes every row of every host table (for tests and demo loads).
bool emptyTables(std::string& error);
// Removes every trace row (RRU), for the host application's tavro trace --clear.
bool clearTrace(std::string& error);

} // namespace host
