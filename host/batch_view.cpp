#include "host/batch_view.h"

#include "host/database.h"
#include "host/table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <map>
#include <mutex>

namespace tavro::host {

namespace {

std::atomic<bool> g_keepReferences { false };
std::atomic<uint64_t> g_keptGeneration { 0 };
std::mutex g_countsMutex;
std::map<std::string, int64_t> g_counts; // guarded by g_countsMutex

// The read transaction of the calling thread: none, one for the statement,
// or one on the batch's snapshot that goes on to the next statement.
enum class Reads { None, Statement, Snapshot };
thread_local Reads t_reads = Reads::None;

// Runs a statement of the transaction's own; a failure of the database is
// recorded as one.
bool run(const QString& sql, std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    error = q.lastError().text().toStdString();
    checkDatabaseFailure(q.lastError());
    return false;
}

// An exported snapshot's name is hexadecimal digits and dashes
// ("00000003-0000001B-1"); anything else is not one and goes into no statement.
bool snapshotName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')
                || c == '-'))
            return false;
    return true;
}

} // namespace

void keepReferenceRows(bool keep)
{
    ++g_keptGeneration;
    g_keepReferences.store(keep);
}

uint64_t keptRowsGeneration()
{
    return g_keptGeneration.load(std::memory_order_relaxed);
}

bool keepingReferenceRows()
{
    return g_keepReferences.load(std::memory_order_relaxed);
}

void setKnownRecordCount(const char* table, int64_t rows)
{
    std::lock_guard<std::mutex> lock(g_countsMutex);
    if (rows < 0)
        g_counts.erase(table);
    else
        g_counts[table] = rows;
}

bool knownRecordCount(const char* table, int64_t& rows)
{
    std::lock_guard<std::mutex> lock(g_countsMutex);
    auto it = g_counts.find(table);
    if (it == g_counts.end())
        return false;
    rows = it->second;
    return true;
}

bool beginBatchView(std::string& snapshot, std::string& error)
{
    snapshot.clear();
    if (!isPostgres())
        return true;
    if (!run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), error))
        return false;
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("SELECT pg_export_snapshot()")) || !q.next()) {
        error = q.lastError().text().toStdString();
        checkDatabaseFailure(q.lastError());
        QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    snapshot = q.value(0).toString().toStdString();
    return true;
}

void endBatchView()
{
    if (isPostgres() && connection().isOpen())
        QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
}

bool beginReads(const std::string& snapshot, std::string& error)
{
    if (t_reads != Reads::None)
        return true;
    // A SQLite reader in a transaction would hold off every writer of the
    // file (the workers' audit rows, another program) until it ends: its
    // statements read as a single statement does.
    if (!isPostgres())
        return true;
    if (!snapshot.empty() && !snapshotName(snapshot)) {
        error = "'" + snapshot + "' is not the name of an exported snapshot";
        return false;
    }
    // Before the transaction: a statement the database refuses would end it.
    if (keepingReferenceRows())
        prepareLoanWithEmployee();
    // The transaction and its snapshot in one round trip.
    QString begin = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!snapshot.empty())
        begin += QStringLiteral("; SET TRANSACTION SNAPSHOT '%1'")
                     .arg(QString::fromStdString(snapshot));
    if (!run(begin, error)) {
        QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    t_reads = snapshot.empty() ? Reads::Statement : Reads::Snapshot;
    return true;
}

void endReads(bool keepSnapshot)
{
    if (t_reads == Reads::None || (t_reads == Reads::Snapshot && keepSnapshot))
        return;
    t_reads = Reads::None;
    QSqlDatabase& db = connection();
    if (db.isOpen())
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

void checkConnection()
{
    QSqlDatabase& db = connection();
    QSqlQuery q(db);
    if (!db.isOpen() || !q.exec(QStringLiteral("SELECT 1")))
        checkDatabaseFailure(q.lastError());
    // The audit row's connection may have been lost alone (a server that
    // shut down between the statement's reads and its row).
    else
        checkRecordConnection();
}

} // namespace tavro::host
