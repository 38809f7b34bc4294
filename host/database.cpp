// Which database the process works on is one process-wide target, guarded by
// a mutex and numbered by a generation. Each thread keeps its own Qt SQL
// connection in a thread_local slot: opened on the first use after the
// target changed, removed when the thread ends.
#include "host/database.h"

#include "host/records.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace host {

namespace {

struct PgParams {
    QString user, password, host, dbname;
    int port = -1;
};

struct Target {
    std::string location; // as named, without a password
    bool postgres = false;
    PgParams pg;
    QString sqlitePath;
    uint64_t generation = 0;
};

std::mutex g_mutex;
Target g_target;
uint64_t g_generation = 0;
std::atomic<uint64_t> g_connectionNumber { 0 };

struct ThreadConnection {
    QString name;
    uint64_t generation = UINT64_MAX;
    QSqlDatabase db;
    std::string error;
    // Statements prepared on db, by their text; they go before db closes.
    std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> kept;

    ~ThreadConnection() { drop(); }
    void drop()
    {
        kept.clear();
        if (name.isEmpty())
            return;
        if (db.isOpen())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

ThreadConnection& threadConnection()
{
    thread_local ThreadConnection c;
    return c;
}

Target currentTarget()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_target;
}

std::string str(const QString& s)
{
    return s.toStdString();
}

// postgresql://[user[:password]@][host][:port]/dbname[?host=/socket/dir&port=N&user=U]
bool parsePgUri(const std::string& uri, PgParams& pg, std::string& shown, std::string& error)
{
    const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
    // The URI without its password, for every message about it.
    QUrl safe = url;
    safe.setPassword(QString());
    shown = str(safe.toString(QUrl::RemovePassword));
    if (!url.isValid()) {
        error = "the PostgreSQL URI '" + shown + "' cannot be read (" + str(url.errorString())
            + "); write it as postgresql://user@host:port/dbname or "
              "postgresql://user@/dbname?host=/socket/dir";
        return false;
    }
    pg.user = url.userName(QUrl::FullyDecoded);
    pg.password = url.password(QUrl::FullyDecoded);
    pg.host = url.host(QUrl::FullyDecoded);
    pg.port = url.port(-1);
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    pg.dbname = path;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QStringLiteral("host")) {
            pg.host = item.second;
        } else if (item.first == QStringLiteral("port")) {
            bool ok = false;
            pg.port = item.second.toInt(&ok);
            if (!ok || pg.port <= 0 || pg.port > 65535) {
                error = "the port '" + str(item.second) + "' of the PostgreSQL URI '" + shown
                    + "' is not a port number";
                return false;
            }
        } else if (item.first == QStringLiteral("user")) {
            pg.user = item.second;
        } else if (item.first == QStringLiteral("dbname")) {
            pg.dbname = item.second;
        } else if (item.first == QStringLiteral("password")) {
            pg.password = item.second;
        }
    }
    if (pg.dbname.isEmpty()) {
        error = "the PostgreSQL URI '" + shown
            + "' names no database: add it after the host, as in "
              "postgresql://user@host/dbname";
        return false;
    }
    return true;
}

bool openConnection(ThreadConnection& c, const Target& t)
{
    c.drop();
    c.error.clear();
    c.generation = t.generation;
    if (t.location.empty()) {
        c.error = "no host database is named: open one with a SQLite file path or a "
                  "PostgreSQL URI first";
        return false;
    }
    const QString driver = t.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        c.error = t.postgres ? "the PostgreSQL driver of Qt (QPSQL) is not installed: install "
                               "the package libqt6sql6-psql"
                             : "the SQLite driver of Qt (QSQLITE) is not installed: install "
                               "the package libqt6sql6-sqlite";
        return false;
    }
    c.name = QStringLiteral("tavro-host-%1").arg(++g_connectionNumber);
    c.db = QSqlDatabase::addDatabase(driver, c.name);
    if (t.postgres) {
        c.db.setDatabaseName(t.pg.dbname);
        if (!t.pg.user.isEmpty())
            c.db.setUserName(t.pg.user);
        if (!t.pg.password.isEmpty())
            c.db.setPassword(t.pg.password);
        if (!t.pg.host.isEmpty())
            c.db.setHostName(t.pg.host);
        if (t.pg.port > 0)
            c.db.setPort(t.pg.port);
        // Set at connection start, before the driver looks at how the server
        // reads backslashes: the driver's own quoting of bound texts follows
        // what it sees then, and FNSQLFMT's literals take a backslash as an
        // ordinary character. NOTICEs ("already exists, skipping") are no
        // news for the host.
        c.db.setConnectOptions(
            QStringLiteral("connect_timeout=10;options='-c standard_conforming_strings=on "
                           "-c client_min_messages=warning'"));
    } else {
        c.db.setDatabaseName(t.sqlitePath);
        // Other threads hold their own connections to the same file: wait for
        // their writes instead of failing at once.
        c.db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!c.db.open()) {
        const QString why = c.db.lastError().databaseText().isEmpty()
            ? c.db.lastError().text()
            : c.db.lastError().databaseText();
        c.error = "cannot open the host database " + t.location + ": " + str(why.simplified())
            + (t.postgres ? "; check that the server runs and the URI's user, host and "
                            "database"
                          : "; check the file's path and permissions");
        c.drop();
        return false;
    }
    QSqlQuery q(c.db);
    if (t.postgres) {
        // A pooler may drop startup options: check that the setting holds.
        if (!q.exec(QStringLiteral("SHOW standard_conforming_strings")) || !q.next()
            || q.value(0).toString() != QStringLiteral("on")) {
            c.error = "the PostgreSQL server of " + t.location
                + " does not keep standard_conforming_strings on, which the host's SQL "
                  "literals need; connect to the server directly, not through a pooler "
                  "that drops startup options";
            q = QSqlQuery();
            c.drop();
            return false;
        }
    } else if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        c.error = "the file " + t.location + " is not a SQLite database ("
            + str(q.lastError().databaseText()) + "); name a SQLite database file or a new file";
        q = QSqlQuery();
        c.drop();
        return false;
    }
    return true;
}

template <class R> std::string createStatement(bool postgres)
{
    const TableDef<R>& d = R::def();
    std::string s = std::string("CREATE TABLE IF NOT EXISTS ") + d.name + " (";
    const bool integerKey = d.key.size() == 1 && d.columns.front().type == ColumnType::Integer
        && std::string(d.columns.front().name) == d.key.front();
    bool first = true;
    for (const auto& c : d.columns) {
        if (!first)
            s += ", ";
        first = false;
        s += c.name;
        switch (c.type) {
        case ColumnType::Text:
            s += " TEXT";
            break;
        case ColumnType::Date:
            s += " DATE";
            break;
        case ColumnType::Real:
            s += postgres ? " DOUBLE PRECISION" : " REAL";
            break;
        case ColumnType::Integer:
            s += " INTEGER";
            break;
        }
        if (integerKey && std::string(c.name) == d.key.front())
            s += " PRIMARY KEY";
    }
    if (!d.key.empty() && !integerKey) {
        s += ", PRIMARY KEY (";
        for (size_t i = 0; i < d.key.size(); ++i)
            s += (i ? ", " : "") + std::string(d.key[i]);
        s += ")";
    }
    s += ")";
    return s;
}

template <class F> bool forEachTable(F f)
{
    return f(MSPRecord::def().name, createStatement<MSPRecord>)
        && f(LIBRecord::def().name, createStatement<LIBRecord>)
        && f(CMPRecord::def().name, createStatement<CMPRecord>)
        && f(EMPRecord::def().name, createStatement<EMPRecord>)
        && f(TNMRecord::def().name, createStatement<TNMRecord>)
        && f(FPFRecord::def().name, createStatement<FPFRecord>)
        && f(MAMRecord::def().name, createStatement<MAMRecord>)
        && f(CPTRecord::def().name, createStatement<CPTRecord>)
        && f(CPRRecord::def().name, createStatement<CPRRecord>)
        && f(PCDRecord::def().name, createStatement<PCDRecord>)
        && f(RRURecord::def().name, createStatement<RRURecord>)
        && f(VSVRecord::def().name, createStatement<VSVRecord>);
}

} // namespace

bool openDatabase(const std::string& location, std::string& error)
{
    Target t;
    if (location.empty()) {
        error = "no database given: name a SQLite file, or a PostgreSQL URI such as "
                "postgresql://user@host/dbname";
        return false;
    }
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        t.postgres = true;
        if (!parsePgUri(location, t.pg, t.location, error))
            return false;
    } else {
        t.location = location;
        t.sqlitePath = QString::fromStdString(location);
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        t.generation = ++g_generation;
        g_target = t;
    }
    ThreadConnection& c = threadConnection();
    if (!openConnection(c, t)) {
        error = c.error;
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_target.generation == t.generation) {
            g_target = Target {};
            g_target.generation = ++g_generation;
        }
        return false;
    }
    return true;
}

void closeDatabase()
{
    threadConnection().drop();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_target = Target {};
    g_target.generation = ++g_generation;
}

const std::string& databaseLocation()
{
    thread_local std::string location;
    location = currentTarget().location;
    return location;
}

bool isPostgres()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_target.postgres;
}

QSqlDatabase& connection()
{
    ThreadConnection& c = threadConnection();
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        generation = g_target.generation;
    }
    if (c.generation != generation || !c.db.isOpen())
        openConnection(c, currentTarget());
    return c.db;
}

std::string connectionError()
{
    return threadConnection().error;
}

QSqlQuery* keptStatement(const std::string& sql, QSqlError& error)
{
    QSqlDatabase& db = connection();
    ThreadConnection& c = threadConnection();
    auto it = c.kept.find(sql);
    if (it != c.kept.end())
        return it->second.get();
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(QString::fromStdString(sql))) {
        error = q->lastError();
        return nullptr;
    }
    return c.kept.emplace(sql, std::move(q)).first->second.get();
}

void forgetKeptStatement(const std::string& sql)
{
    threadConnection().kept.erase(sql);
}

void prepareThreadConnection()
{
    threadConnection();
}

bool createSchema(std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    const bool pg = isPostgres();
    return forEachTable([&](const char* name, std::string (*create)(bool)) {
        QSqlQuery q(db);
        if (q.exec(QString::fromStdString(create(pg))))
            return true;
        error = std::string("cannot create the table ") + name + ": "
            + str(q.lastError().databaseText());
        return false;
    });
}

bool emptyTables(std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    return forEachTable([&](const char* name, std::string (*)(bool)) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(name)))
            return true;
        error = std::string("cannot empty the table ") + name + ": "
            + str(q.lastError().databaseText());
        return false;
    });
}

bool clearTrace(std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("DELETE FROM RRU")))
        return true;
    error = "emptying RRU failed: " + str(q.lastError().databaseText());
    return false;
}

} // namespace host
