// Test helpers shared by every subsystem's tests: temporary folders, a
// temporary host database (a SQLite file, or the PostgreSQL server named by
// TAVRO_PG_URI) with the host tables created and empty, and one-line row
// inserts. Use on the thread that made the TempDatabase.
#pragma once

#include "host/database.h"
#include "host/records.h"
#include "host/table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavro::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path()/name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// The PostgreSQL URI of the test server (environment TAVRO_PG_URI), empty
// when no server was started for the run.
std::string pgUri();

// Names the SQLite file as the process's host database, creates the host
// tables and empties them. False with error set when that fails.
bool openSqlite(const std::string& path, std::string* error = nullptr);
// The same on the test PostgreSQL server's shared database (every test
// process sees it: prefer TempDatabase); false when TAVRO_PG_URI is unset.
bool openPostgres(std::string* error = nullptr);

enum class Backend { Sqlite, Postgres };
const char* backendName(Backend backend); // "SQLite", "PostgreSQL"

// The host database of one test: opened, tables created and emptied on
// construction, closed on destruction. On PostgreSQL each TempDatabase is a
// database of its own on the test server, dropped on destruction, so test
// processes that run at the same time do not meet. For PostgreSQL without TAVRO_PG_URI
// it is not available(): the test should GTEST_SKIP() << skipReason().
class TempDatabase {
public:
    explicit TempDatabase(Backend backend = Backend::Sqlite);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    Backend backend() const { return m_backend; }
    bool available() const { return m_available; }
    // Why the database is not available (no server, or the open failed).
    const std::string& skipReason() const { return m_reason; }
    const std::string& location() const { return m_location; }

private:
    Backend m_backend;
    bool m_available = false;
    std::string m_reason;
    std::string m_location;
    std::string m_pgBase; // the server's URI, for dropping m_pgDatabase
    std::string m_pgDatabase; // this test's own database on that server
    TempDir m_dir;
};

// A test run once on each database (TEST_P over Backend): the test database
// is made in SetUp and the test skipped when its server is not there.
class PerDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TempDatabase>(GetParam());
        if (!m_db->available())
            GTEST_SKIP() << m_db->skipReason();
    }
    void TearDown() override { m_db.reset(); }
    bool postgres() const { return GetParam() == Backend::Postgres; }
    std::unique_ptr<TempDatabase> m_db;
};

// Names a database test's cases "SQLite" and "PostgreSQL".
inline std::string backendCaseName(const ::testing::TestParamInfo<Backend>& info)
{
    return backendName(info.param);
}

// Runs a statement on the calling thread's connection (for rows the table
// layer would not write, such as a date text that is not a date). Adds a
// test failure and returns false when the database rejects it.
bool exec(const std::string& sql);
// The number of rows a query returns; -1 (and a test failure) on error.
long long countRows(const std::string& sql);

// Adds one row through the table layer; a test failure names the table and
// the error when the add fails.
template <class R> bool insert(const R& row)
{
    R buffer = row;
    host::Table<R> table(buffer);
    if (table.add())
        return true;
    ADD_FAILURE() << "adding a row to " << R::def().name << " failed: " << table.error().text
                  << " (" << table.error().driverMessage << ")";
    return false;
}

template <class R> bool insertAll(const std::vector<R>& rows)
{
    for (const R& row : rows)
        if (!insert(row))
            return false;
    return true;
}

// Records with their key (and the fields a test most often needs) set, the
// rest cleared, ready to insert or to load into a buffer.
host::MSPRecord loanRecord(const std::string& employee, const std::string& loan);
host::EMPRecord employeeRecord(const std::string& employee, const std::string& tipoNom = "01",
    const std::string& claseNom = "01");
host::CMPRecord loanClassRecord(const std::string& clase, const std::string& description = {});
host::TNMRecord payrollTypeRecord(const std::string& tipoNom);
host::LIBRecord ledgerRecord(
    const std::string& employee, const std::string& loan, int32_t fecha, double valor);

} // namespace tavro::test
