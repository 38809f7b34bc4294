/*
 * Gives each test its own place to work: a random temporary folder, a host database with schema
 * and emptied tables, and records with only their key fields filled. A TempDatabase takes either a
 * file in its folder or a newly created PostgreSQL database, then opens it as the host connection,
 * which the statement helpers and the tests share. Since there is one such connection, creating or
 * dropping a server database happens before the test's database is opened or after it is closed.
 * Set-up problems are recorded as test failures, except a missing server address, which is only
 * kept as a reason.
 */
#include "support/fixtures.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace tavro::test {

TempDir::TempDir()
{
    std::random_device rd;
    std::mt19937_64 gen(rd());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // create_directory returns false for a name that already exists, so a folder of another
    // process is never adopted; the loop draws a new number instead. After 100 misses m_path stays
    // empty, which the destructor takes as nothing to remove.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path p = base / ("tavro-test-" + std::to_string(gen() % 100000000000ULL));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            m_path = p.string();
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder under " << base.string();
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    // With an error code a failed removal is ignored rather than thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const
{
    return (std::filesystem::path(m_path) / name).string();
}

std::string pgUri()
{
    // getenv gives null for an unset variable, which must not reach std::string; unset and empty
    // both come back as empty.
    const char* uri = std::getenv("TAVRO_PG_URI");
    return uri ? std::string(uri) : std::string();
}

namespace {

bool openAndPrepare(const std::string& location, std::string* error)
{
    // The steps run in this order and stop at the first that fails, so the caller receives that
    // step's text.
    std::string e;
    if (!host::openDatabase(location, e, host::OpenMode::Create) || !host::createSchema(e)
        || !host::emptyTables(e)) {
        if (error)
            *error = e;
        return false;
    }
    return true;
}

} // namespace

bool openSqlite(const std::string& path, std::string* error)
{
    return openAndPrepare(path, error);
}

bool openPostgres(std::string* error)
{
    const std::string uri = pgUri();
    if (uri.empty()) {
        if (error)
            *error = "TAVRO_PG_URI is not set (start a server with tests/support/pg_server.sh)";
        return false;
    }
    return openAndPrepare(uri, error);
}

// Also used as the suffix of parameterized test names, where GoogleTest accepts only letters,
// digits and underscores.
const char* backendName(Backend backend)
{
    return backend == Backend::Postgres ? "PostgreSQL" : "SQLite";
}

namespace {

// The URI of another database on the server of base.
std::string withDatabase(const std::string& base, const std::string& dbname)
{
    QUrl url(QString::fromStdString(base));
    QUrlQuery query(url);
    // A dbname parameter would compete with the path set below, so it is dropped and the other
    // parameters stay: "/postgres?dbname=a&user=b" becomes "/tavro_t_12_1?user=b".
    if (query.hasQueryItem(QStringLiteral("dbname"))) {
        query.removeAllQueryItems(QStringLiteral("dbname"));
        url.setQuery(query);
    }
    url.setPath(QStringLiteral("/") + QString::fromStdString(dbname));
    return url.toString().toStdString();
}

// Opens base as the host connection, runs one statement and closes it again, so no test database
// may be in use during the call.
bool adminExec(const std::string& base, const std::string& sql, std::string* error)
{
    std::string e;
    if (!host::openDatabase(base, e, host::OpenMode::Create)) {
        if (error)
            *error = e;
        return false;
    }
    QSqlQuery q(host::connection());
    const bool ok = q.exec(QString::fromStdString(sql));
    if (!ok && error)
        *error = q.lastError().text().toStdString();
    // Qt wants no query left on a connection that is being closed; the error text is read before
    // this.
    q = QSqlQuery();
    host::closeDatabase();
    return ok;
}

std::atomic<int> g_pgDatabaseNumber { 0 };

} // namespace

TempDatabase::TempDatabase(Backend backend)
    : m_backend(backend)
{
    std::string error;
    if (backend == Backend::Postgres) {
        const std::string base = pgUri();
        if (base.empty()) {
            m_reason = "no PostgreSQL server for this run: TAVRO_PG_URI is not set "
                       "(tests/support/pg_server.sh start sets it)";
            return;
        }
        // Test processes run side by side on one server: each test gets a
        // database of its own.
        m_pgDatabase
            = "tavro_t_" + std::to_string(getpid()) + "_" + std::to_string(++g_pgDatabaseNumber);
        m_pgBase = base;
        // A process number can come round again, so a database left by an earlier run is dropped
        // first. FORCE ends sessions still connected to it.
        if (!adminExec(base, "DROP DATABASE IF EXISTS " + m_pgDatabase + " WITH (FORCE)", &error)
            || !adminExec(base, "CREATE DATABASE " + m_pgDatabase, &error)) {
            m_reason = "cannot make a PostgreSQL test database: " + error;
            // An empty name tells the destructor that there is nothing to drop. If only the
            // preparation below fails, the name stays and the database is still dropped.
            m_pgDatabase.clear();
            ADD_FAILURE() << m_reason;
            return;
        }
        m_location = withDatabase(base, m_pgDatabase);
    } else {
        m_location = m_dir.file("host.sqlite");
    }
    m_available = openAndPrepare(m_location, &error);
    if (!m_available) {
        m_reason = std::string("cannot prepare the ") + backendName(backend)
            + " test database: " + error;
        ADD_FAILURE() << m_reason;
    }
}

TempDatabase::~TempDatabase()
{
    // Closing comes first: PostgreSQL cannot drop the database a session is connected to, so the
    // drop goes through the base one. Members, m_dir among them, are destroyed only after this
    // body.
    host::closeDatabase();
    if (!m_pgDatabase.empty())
        adminExec(m_pgBase, "DROP DATABASE IF EXISTS " + m_pgDatabase + " WITH (FORCE)", nullptr);
}

bool exec(const std::string& sql)
{
    QSqlQuery q(host::connection());
    if (q.exec(QString::fromStdString(sql)))
        return true;
    ADD_FAILURE() << "statement failed: " << sql << "\n  " << q.lastError().text().toStdString();
    return false;
}

// Counts by stepping through the result, so the query must select the rows themselves: a SELECT
// COUNT(*) would give 1. A failed query gives -1, distinct from no rows.
long long countRows(const std::string& sql)
{
    QSqlQuery q(host::connection());
    q.setForwardOnly(true);
    if (!q.exec(QString::fromStdString(sql))) {
        ADD_FAILURE() << "query failed: " << sql << "\n  " << q.lastError().text().toStdString();
        return -1;
    }
    long long n = 0;
    while (q.next())
        ++n;
    return n;
}

host::MSPRecord loanRecord(const std::string& employee, const std::string& loan)
{
    host::MSPRecord r;
    host::clearRecord(r);
    r.EMPLEADO = employee;
    r.N_PRESTAMO = loan;
    return r;
}

host::EMPRecord employeeRecord(
    const std::string& employee, const std::string& tipoNom, const std::string& claseNom)
{
    host::EMPRecord r;
    host::clearRecord(r);
    r.EMPLEADO = employee;
    r.TIPO_NOM = tipoNom;
    r.CLASE_NOM = claseNom;
    return r;
}

host::CMPRecord loanClassRecord(const std::string& clase, const std::string& description)
{
    host::CMPRecord r;
    host::clearRecord(r);
    r.CLASE = clase;
    r.DESCRIPCION = description;
    return r;
}

host::TNMRecord payrollTypeRecord(const std::string& tipoNom)
{
    host::TNMRecord r;
    host::clearRecord(r);
    r.TIPO_NOM = tipoNom;
    return r;
}

// Only builds the record in memory; the caller inserts it. Fields not set here keep what
// clearRecord leaves.
host::LIBRecord ledgerRecord(
    const std::string& employee, const std::string& loan, int32_t fecha, double valor)
{
    host::LIBRecord r;
    host::clearRecord(r);
    r.EMPLEADO = employee;
    r.N_PRESTAMO = loan;
    r.FECHA = fecha;
    r.VALOR = valor;
    return r;
}

} // namespace tavro::test
