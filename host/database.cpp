// Which database the process works on is one process-wide target, guarded by
// a mutex and numbered by a generation. Each thread keeps its own Qt SQL
// connection in a thread_local slot: opened on the first use after the
// target changed, removed when the thread ends. The target also holds what
// the schema check found: which columns hold texts, and how each keyless
// table gives its rows in the order they were stored.
#include "host/database.h"

#include "host/records.h"
#include "platform/translations.h"
#include "platform/ui.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtGlobal>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tavro::host {

namespace {

// The insertion-order column that tavro init gives LIB on PostgreSQL, whose
// rows have no order of their own there.
constexpr const char* kOrderColumn = "ORDEN_INGRESO";

struct TableSchema {
    std::map<std::string, bool> textColumns; // lower-case column name -> holds texts
    // What gives a keyless table's stored order: "rowid" on SQLite,
    // ORDEN_INGRESO or else the row's place "ctid" on PostgreSQL.
    std::string orderColumn;
};
using Schema = std::map<std::string, TableSchema>; // by table name, upper case

struct Target {
    std::string location; // as named, without a password
    bool postgres = false;
    QString pgUser, pgPassword, pgDbname, pgHost; // from the URI
    QString pgOptions; // every other connection parameter, as the driver takes them
    QString sqlitePath;
    bool createFile = false; // the opening connection may create the SQLite file
    uint64_t generation = 0;
    std::shared_ptr<const Schema> schema;
};

std::mutex g_mutex;
Target g_target;
uint64_t g_generation = 0;
std::atomic<uint64_t> g_connectionNumber { 0 };

std::mutex g_failureMutex;
std::string g_failure; // guarded by g_failureMutex; g_failed says it is set
std::atomic<bool> g_failed { false };

} // namespace

void endOnDatabaseFailure(const std::string& message)
{
    platform::ui().errorMessage(message);
    // What the driver says while the dead connection's statements go is no
    // news after the message: one message, then the end.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(1);
}
namespace {

std::atomic<DatabaseFailureHandler> g_failureHandler { &endOnDatabaseFailure };

struct ThreadConnection {
    QString name;
    uint64_t generation = UINT64_MAX;
    QSqlDatabase db;
    std::string error;
    // Statements prepared on db, by their text; they go before db closes.
    std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> kept;
    // Queries read row by row (startScan), by their number; they go before db closes.
    struct Scan {
        std::unique_ptr<QSqlQuery> query;
        std::function<void()> park;
    };
    std::unordered_map<uint64_t, Scan> scans;
    uint64_t lastScan = 0;
    // SQLite statements prepared through the client library on db; they are
    // finalized before db closes, which SQLite refuses while any is left.
    std::unordered_map<std::string, sqlite3_stmt*> native;

    ~ThreadConnection() { drop(); }
    void drop()
    {
        scans.clear();
        kept.clear();
        for (const auto& [sql, statement] : native)
            sqlite3_finalize(statement);
        native.clear();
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

// The thread's second connection, for the application's own records.
ThreadConnection& recordThreadConnection()
{
    thread_local ThreadConnection c;
    return c;
}

Target currentTarget()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_target;
}

struct Host {
    TAVRO_DECLARE_TR_FUNCTIONS(Host)
};

using platform::qs;

std::string str(const QString& s)
{
    return s.toStdString();
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The items of a URI's query ("a=1&b=2"), as written.
std::vector<std::string> queryItems(const std::string& uri)
{
    std::vector<std::string> items;
    const size_t query = uri.find('?');
    if (query == std::string::npos)
        return items;
    size_t at = query + 1;
    while (at <= uri.size()) {
        size_t end = uri.find('&', at);
        if (end == std::string::npos)
            end = uri.size();
        if (end > at)
            items.push_back(uri.substr(at, end - at));
        at = end + 1;
    }
    return items;
}

std::string itemName(const std::string& item)
{
    return item.substr(0, item.find('='));
}

// The URI without its password, as libpq reads it: the user information
// runs from "://" to the first "@" or "/", its password from the first ":";
// a "password" parameter of the query goes as well.
std::string uriWithoutPassword(const std::string& uri)
{
    std::string shown = uri.substr(0, uri.find('?'));
    const size_t start = shown.find("://");
    if (start != std::string::npos) {
        const size_t info = start + 3;
        const size_t stop = shown.find_first_of("@/", info);
        if (stop != std::string::npos && shown[stop] == '@') {
            const size_t colon = shown.find(':', info);
            if (colon != std::string::npos && colon < stop)
                shown.erase(colon, stop - colon);
        }
    }
    std::string kept;
    for (const std::string& item : queryItems(uri))
        if (lower(itemName(item)) != "password")
            kept += (kept.empty() ? "?" : "&") + item;
    return shown + kept;
}

// A part of the URI, percent-decoded as libpq decodes it; false for a
// broken escape or an escaped NUL, which libpq refuses too.
bool uriDecoded(const std::string& part, std::string& out)
{
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] == '%'
            && (i + 2 >= part.size() || !std::isxdigit(static_cast<unsigned char>(part[i + 1]))
                || !std::isxdigit(static_cast<unsigned char>(part[i + 2]))
                || (part[i + 1] == '0' && part[i + 2] == '0')))
            return false;
    out = QByteArray::fromPercentEncoding(QByteArray::fromStdString(part)).toStdString();
    return true;
}

// A value in the quotes of a libpq connection string.
QString conninfoQuoted(const std::string& value)
{
    QString v = QString::fromStdString(value);
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// The URI read the way libpq reads it (psql's own reading):
// postgresql://[user[:password]@][host][:port][,host[:port]...][/dbname][?key=value&...].
// The parts become connection parameters; the query's parameters come after
// them and so take precedence, as in libpq. libpq itself then refuses a
// parameter it does not know or a value it cannot take (sslmode=bogus) and
// takes the PG... environment variables for what the URI leaves out. The
// host adds, after the options of the URI or PGOPTIONS, what its SQL needs:
// the server reads a backslash in a literal as an ordinary character (set at
// connection start, before the driver looks at it to quote bound texts, and
// as FNSQLFMT's literals need), and no NOTICEs ("already exists, skipping").
bool preparePgTarget(const std::string& uri, Target& t, std::string& error)
{
    t.location = uriWithoutPassword(uri);
    auto refuse = [&](const std::string& why) {
        error = str(Host::tr("the PostgreSQL URI '%1' cannot be read: %2; write it as "
                             "postgresql://user@host:port/dbname?parameter=value")
                        .arg(qs(t.location), qs(why)));
        return false;
    };
    std::string rest = uri.substr(uri.find("://") + 3);
    const size_t queryAt = rest.find('?');
    const std::string query = queryAt == std::string::npos ? "" : rest.substr(queryAt + 1);
    rest = rest.substr(0, queryAt);
    std::string user, password, dbname, hosts, ports;
    bool anyPort = false;
    const size_t infoEnd = rest.find_first_of("@/");
    if (infoEnd != std::string::npos && rest[infoEnd] == '@') {
        const std::string info = rest.substr(0, infoEnd);
        const size_t colon = info.find(':');
        if (!uriDecoded(info.substr(0, colon), user)
            || (colon != std::string::npos && !uriDecoded(info.substr(colon + 1), password)))
            return refuse(str(Host::tr("a percent-escape of the user or password is broken")));
        rest = rest.substr(infoEnd + 1);
    }
    const size_t slash = rest.find('/');
    const std::string hostspec = rest.substr(0, slash);
    if (slash != std::string::npos && !uriDecoded(rest.substr(slash + 1), dbname))
        return refuse(str(Host::tr("a percent-escape of the database name is broken")));
    if (!hostspec.empty()) {
        size_t at = 0;
        while (at <= hostspec.size()) {
            size_t end = hostspec.find(',', at);
            if (end == std::string::npos)
                end = hostspec.size();
            std::string entry = hostspec.substr(at, end - at), host, port;
            size_t portAt = std::string::npos;
            if (!entry.empty() && entry[0] == '[') {
                const size_t close = entry.find(']');
                if (close == std::string::npos)
                    return refuse(str(Host::tr("an IPv6 address lacks its ']'")));
                host = entry.substr(1, close - 1);
                if (close + 1 < entry.size()) {
                    if (entry[close + 1] != ':')
                        return refuse(str(Host::tr("a ':' must follow the IPv6 address' ']'")));
                    portAt = close + 1;
                }
            } else {
                portAt = entry.find(':');
                if (!uriDecoded(entry.substr(0, portAt), host))
                    return refuse(str(Host::tr("a percent-escape of the host is broken")));
            }
            if (portAt != std::string::npos) {
                port = entry.substr(portAt + 1);
                anyPort = true;
            }
            hosts += (at ? "," : "") + host;
            ports += (at ? "," : "") + port;
            at = end + 1;
        }
    }

    QString options;
    auto add = [&](const std::string& key, const std::string& value) {
        options += (options.isEmpty() ? QString() : QStringLiteral(";"))
            + QString::fromStdString(key) + QLatin1Char('=') + conninfoQuoted(value);
    };
    // The parts go through the driver's own quoting, which keeps any
    // character; the options go through a list that it splits at ';'.
    t.pgUser = QString::fromStdString(user);
    t.pgPassword = QString::fromStdString(password);
    t.pgDbname = QString::fromStdString(dbname);
    t.pgHost = QString::fromStdString(hosts);
    if (anyPort)
        add("port", ports);
    std::string userOptions;
    bool haveOptions = false, haveTimeout = false;
    for (const std::string& item : queryItems(uri)) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            return refuse(str(Host::tr("the parameter '%1' has no '='").arg(qs(item))));
        std::string key, value;
        if (!uriDecoded(item.substr(0, eq), key) || !uriDecoded(item.substr(eq + 1), value))
            return refuse(str(Host::tr("a percent-escape of the parameter '%1' is broken")
                                  .arg(qs(item.substr(0, eq)))));
        if (key == "password")
            t.pgPassword = QString::fromStdString(value);
        if (value.find(';') != std::string::npos && key != "password")
            return refuse(
                str(Host::tr("the value of %1 holds a ';', which the driver cannot pass on")
                        .arg(qs(key))));
        if (key == "ssl" && value == "true") {
            key = "sslmode";
            value = "require";
        }
        if (key == "options") {
            userOptions = value;
            haveOptions = true;
            continue;
        }
        haveTimeout = haveTimeout || key == "connect_timeout";
        if (key != "password")
            add(key, value);
    }
    if (!haveOptions)
        if (const char* env = std::getenv("PGOPTIONS"))
            userOptions = env;
    if (!userOptions.empty())
        userOptions += " ";
    add("options",
        userOptions + "-c standard_conforming_strings=on -c client_min_messages=warning");
    if (!haveTimeout && !std::getenv("PGCONNECT_TIMEOUT"))
        add("connect_timeout", "10");
    t.pgOptions = options;
    return true;
}

// A SQLite file named as a URI, whose mode says whether the file may be
// created; "%", "?" and "#" are what a URI path cannot hold as they are.
QString sqliteUri(const QString& path, bool create)
{
    QString encoded;
    for (const QChar c : path) {
        if (c == QLatin1Char('%') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            encoded += QLatin1Char('%')
                + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            encoded += c;
    }
    return QStringLiteral("file:") + encoded
        + (create ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw"));
}

int sqliteCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : 0;
}

bool isLockCode(int code)
{
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// What the database said, on one line: its first, without the statement
// it quotes ("LINE 1: ...") or the hints that follow.
std::string why(const QSqlError& e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    text = text.section(QLatin1Char('\n'), 0, 0).simplified();
    if (text.endsWith(QStringLiteral("()")))
        text.chop(2);
    return str(text.trimmed());
}

std::string lockedMessage(const std::string& location)
{
    return str(Host::tr("The host database %1 is locked by another program, longer than the %2 "
                        "seconds the statement waits for it. Print the statement again when that "
                        "program has finished (TAVRO_DB_WAIT sets the wait in seconds).")
                   .arg(qs(location), QString::number(lockWaitMilliseconds() / 1000)));
}

// The message for a SQLite failure that leaves the database unusable for
// the run, or empty for a failure of one statement only.
std::string sqliteFailure(const std::string& location, const QSqlError& e)
{
    const int code = sqliteCode(e);
    if (isLockCode(code))
        return lockedMessage(location);
    const QString cause = qs(why(e));
    switch (code) {
    case 8: // SQLITE_READONLY
        // A file (or folder) the user may only read fails the write alone:
        // the statement only reads, and the trace says it was not written.
        return {};
    case 13: // SQLITE_FULL
        return str(Host::tr("The host database %1 cannot grow: the disk is full (%2). Make room "
                            "and print the statement again.")
                       .arg(qs(location), cause));
    case 7: // SQLITE_NOMEM
    case 10: // SQLITE_IOERR
    case 11: // SQLITE_CORRUPT
    case 14: // SQLITE_CANTOPEN
    case 15: // SQLITE_PROTOCOL
    case 26: // SQLITE_NOTADB
        return str(Host::tr("The host database %1 can no longer be read (%2). The statement was "
                            "not completed; check the file and print it again.")
                       .arg(qs(location), cause));
    default:
        return {};
    }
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
    // A keyless table keeps its rows in stored order: SQLite numbers them
    // (rowid); on PostgreSQL a column numbers them.
    if (d.key.empty() && postgres)
        s += std::string(", ") + kOrderColumn + " BIGINT GENERATED ALWAYS AS IDENTITY";
    if (!d.key.empty() && !integerKey) {
        s += ", PRIMARY KEY (";
        for (size_t i = 0; i < d.key.size(); ++i)
            s += (i ? ", " : "") + std::string(d.key[i]);
        s += ")";
    }
    s += ")";
    return s;
}

// One host table as the host reads it: its columns and their types, its key.
struct TableInfo {
    const char* name;
    std::vector<std::pair<const char*, ColumnType>> columns;
    std::vector<const char*> key;
    std::string (*create)(bool postgres);
};

template <class R> TableInfo tableInfo()
{
    TableInfo t { R::def().name, {}, R::def().key, &createStatement<R> };
    for (const auto& c : R::def().columns)
        t.columns.emplace_back(c.name, c.type);
    return t;
}

const std::vector<TableInfo>& hostTables()
{
    static const std::vector<TableInfo> all
        = { tableInfo<MSPRecord>(), tableInfo<LIBRecord>(), tableInfo<CMPRecord>(),
              tableInfo<EMPRecord>(), tableInfo<TNMRecord>(), tableInfo<FPFRecord>(),
              tableInfo<MAMRecord>(), tableInfo<CPTRecord>(), tableInfo<CPRRecord>(),
              tableInfo<PCDRecord>(), tableInfo<RRURecord>(), tableInfo<VSVRecord>() };
    return all;
}

const TableInfo* findTable(const std::string& name)
{
    for (const TableInfo& t : hostTables())
        if (lower(t.name) == lower(name))
            return &t;
    return nullptr;
}

std::string typeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Text:
        return str(Host::tr("a text"));
    case ColumnType::Date:
        return str(Host::tr("a date"));
    case ColumnType::Real:
        return str(Host::tr("a number"));
    case ColumnType::Integer:
        return str(Host::tr("a whole number"));
    }
    return "";
}

// Whether a PostgreSQL column type (as format_type writes it) can hold what
// the host reads from the column. Dates may also be kept as ISO texts.
bool pgTypeFits(ColumnType t, const std::string& type)
{
    auto starts = [&](const char* p) { return type.rfind(p, 0) == 0; };
    const bool text = starts("text") || starts("character");
    const bool number = starts("double precision") || starts("real") || starts("numeric")
        || starts("integer") || starts("bigint") || starts("smallint");
    switch (t) {
    case ColumnType::Text:
        return text;
    case ColumnType::Date:
        return text || starts("date") || starts("timestamp");
    case ColumnType::Real:
    case ColumnType::Integer:
        return number;
    }
    return false;
}

const char* pgTypeAdvice(ColumnType t)
{
    switch (t) {
    case ColumnType::Text:
        return "text or varchar";
    case ColumnType::Date:
        return "date";
    case ColumnType::Real:
        return "double precision or numeric";
    case ColumnType::Integer:
        return "integer";
    }
    return "";
}

// Reads the tables' columns; problems gets one text for each table or column
// the statement reads that is missing or of a type that cannot hold it. On
// SQLite a column's declared type binds nothing: each value is checked as it
// is read.
bool readSchema(QSqlDatabase& db, bool postgres, Schema& schema, std::vector<std::string>& problems,
    std::string& error)
{
    // name (lower case) -> (column lower case -> type as the database names it)
    std::map<std::string, std::map<std::string, std::string>> found;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (postgres) {
        // to_regclass finds each table as an unquoted name in the statements
        // would: folded to lower case, through the search path.
        std::string names;
        for (const TableInfo& t : hostTables())
            names += std::string(names.empty() ? "" : ", ") + "'" + t.name + "'";
        if (!q.exec(QString::fromStdString(
                "SELECT lower(n.name), a.attname, format_type(a.atttypid, a.atttypmod) "
                "FROM unnest(ARRAY["
                + names
                + "]) AS n(name) "
                  "JOIN pg_attribute a ON a.attrelid = to_regclass(n.name) "
                  "AND a.attnum > 0 AND NOT a.attisdropped"))) {
            error = why(q.lastError());
            return false;
        }
        while (q.next())
            found[str(q.value(0).toString())][lower(str(q.value(1).toString()))]
                = str(q.value(2).toString());
    } else {
        for (const TableInfo& t : hostTables()) {
            if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)))) {
                error = why(q.lastError());
                return false;
            }
            while (q.next())
                found[lower(t.name)][lower(str(q.value(1).toString()))]
                    = str(q.value(2).toString());
        }
    }
    for (const TableInfo& t : hostTables()) {
        const auto table = found.find(lower(t.name));
        if (table == found.end()) {
            problems.push_back(str(Host::tr("there is no table %1").arg(QLatin1String(t.name))));
            continue;
        }
        TableSchema& ts = schema[t.name];
        for (const auto& [column, type] : table->second)
            ts.textColumns[column] = postgres ? pgTypeFits(ColumnType::Text, type) : false;
        for (const auto& [name, type] : t.columns) {
            const auto column = table->second.find(lower(name));
            if (column == table->second.end()) {
                problems.push_back(
                    str(Host::tr("the table %1 has no column %2 (%3)")
                            .arg(QLatin1String(t.name), qs(name), qs(typeName(type)))));
            } else if (postgres && !pgTypeFits(type, column->second)) {
                problems.push_back(
                    str(Host::tr("%1.%2 is of type %3, which cannot hold %4 (make it %5)")
                            .arg(QLatin1String(t.name), qs(name), qs(column->second),
                                qs(typeName(type)), QLatin1String(pgTypeAdvice(type)))));
            }
        }
        if (t.key.empty()) {
            if (!postgres) {
                QSqlQuery probe(db);
                if (probe.exec(
                        QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(QLatin1String(t.name))))
                    ts.orderColumn = "rowid";
            } else {
                ts.orderColumn = table->second.count(lower(kOrderColumn)) ? kOrderColumn : "ctid";
            }
        }
    }
    return true;
}

std::string schemaMessage(const std::string& location, const std::vector<std::string>& problems)
{
    std::string text;
    for (size_t i = 0; i < problems.size(); ++i)
        text += (i ? "; " : "") + problems[i];
    return str(Host::tr("the host database %1 lacks what the statement reads: %2. Add them with "
                        "the host's tools (the README lists every table and column); tavro init "
                        "--db DB creates the tables that are missing")
                   .arg(qs(location), qs(text)));
}

// Waits for another connection's lock on the SQLite file in short steps:
// 50 microseconds, doubling to at most 2 milliseconds, for as long as the
// lock wait allows. SQLite's own timeout sleeps 1, 2, 5, 10 ... 100
// milliseconds, so a batch's workers, which each hold the file's write lock
// for a fraction of a millisecond to record a statement, spent most of
// their time asleep after the lock was free again.
int waitForLock(void* limit, int attempt)
{
    thread_local std::chrono::steady_clock::time_point started;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        started = now;
    const auto allowed = std::chrono::milliseconds(reinterpret_cast<intptr_t>(limit));
    if (now - started >= allowed)
        return 0;
    const int step = std::min(2000, 50 << std::min(attempt, 6));
    std::this_thread::sleep_for(std::chrono::microseconds(step));
    return 1;
}

bool openConnection(ThreadConnection& c, const Target& t)
{
    c.drop();
    c.error.clear();
    c.generation = t.generation;
    if (t.location.empty()) {
        c.error = str(Host::tr("no host database is named: open one with a SQLite file path or "
                               "a PostgreSQL URI first"));
        return false;
    }
    const QString driver = t.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        c.error = str(t.postgres ? Host::tr("the PostgreSQL driver of Qt (QPSQL) is not "
                                            "installed: install the package libqt6sql6-psql")
                                 : Host::tr("the SQLite driver of Qt (QSQLITE) is not installed: "
                                            "install the package libqt6sql6-sqlite"));
        return false;
    }
    if (!t.postgres && !t.createFile) {
        // Opening never makes a database: a mistyped path is an error, not
        // a new empty file.
        struct stat st { };
        const std::string path = str(t.sqlitePath);
        if (stat(path.c_str(), &st) != 0) {
            c.error = str(Host::tr("the host database %1 does not exist: check the path, or "
                                   "create a new database with tavro init --db %1")
                              .arg(qs(t.location)));
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            c.error = str(Host::tr("the host database %1 is a folder: name the SQLite database "
                                   "file in it")
                              .arg(qs(t.location)));
            return false;
        }
    }
    c.name = QStringLiteral("tavro-host-%1").arg(++g_connectionNumber);
    c.db = QSqlDatabase::addDatabase(driver, c.name);
    if (t.postgres) {
        // Empty parts are left to libpq's defaults and the PG... variables.
        if (!t.pgDbname.isEmpty())
            c.db.setDatabaseName(t.pgDbname);
        if (!t.pgUser.isEmpty())
            c.db.setUserName(t.pgUser);
        if (!t.pgPassword.isEmpty())
            c.db.setPassword(t.pgPassword);
        if (!t.pgHost.isEmpty())
            c.db.setHostName(t.pgHost);
        c.db.setConnectOptions(t.pgOptions);
        // Numbers come as the server's text, which the table layer reads:
        // the driver's own conversion makes a NUMERIC beyond a real's range
        // (-9e999) NULL, which would read as a silent 0.
        c.db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    } else {
        c.db.setDatabaseName(sqliteUri(t.sqlitePath, t.createFile));
        c.db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    }
    if (!c.db.open()) {
        c.error = str((t.postgres ? Host::tr("cannot open the host database %1: %2; check that "
                                             "the server runs and the URI's user, host, "
                                             "database and parameters")
                                  : Host::tr("cannot open the host database %1: %2; check the "
                                             "file's path and permissions"))
                          .arg(qs(t.location), qs(why(c.db.lastError()))));
        c.drop();
        return false;
    }
    // Other connections to the same file, in this process or another, take
    // turns at writing: wait for theirs instead of failing at once.
    if (sqlite3* handle = t.postgres ? nullptr : sqliteHandle(c.db))
        sqlite3_busy_handler(
            handle, waitForLock, reinterpret_cast<void*>(intptr_t(lockWaitMilliseconds())));
    QSqlQuery q(c.db);
    if (t.postgres) {
        // A pooler may drop startup options: check that the setting holds.
        if (!q.exec(QStringLiteral("SHOW standard_conforming_strings")) || !q.next()
            || q.value(0).toString() != QStringLiteral("on")) {
            c.error = str(Host::tr("the PostgreSQL server of %1 does not keep "
                                   "standard_conforming_strings on, which the host's SQL literals "
                                   "need; connect to the server directly, not through a pooler "
                                   "that drops startup options")
                              .arg(qs(t.location)));
            q = QSqlQuery();
            c.drop();
            return false;
        }
    } else if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const int code = sqliteCode(q.lastError());
        if (isLockCode(code))
            c.error = lockedMessage(t.location);
        else if (code == 26) // SQLITE_NOTADB
            c.error = str(Host::tr("the file %1 is not a SQLite database (%2); name a SQLite "
                                   "database file")
                              .arg(qs(t.location), qs(why(q.lastError()))));
        else
            c.error = str(Host::tr("cannot read the host database %1: %2; check the file and its "
                                   "permissions")
                              .arg(qs(t.location), qs(why(q.lastError()))));
        q = QSqlQuery();
        c.drop();
        return false;
    }
    return true;
}

void setSchema(uint64_t generation, std::shared_ptr<const Schema> schema)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_target.generation == generation)
        g_target.schema = std::move(schema);
}

// Reads the schema over the calling thread's connection and keeps it with
// the target; false with the message when something the statement reads is
// not there.
bool checkSchema(const Target& t, std::string& error)
{
    ThreadConnection& c = threadConnection();
    auto schema = std::make_shared<Schema>();
    std::vector<std::string> problems;
    std::string why;
    if (!readSchema(c.db, t.postgres, *schema, problems, why)) {
        error = str(Host::tr("cannot read the tables of the host database %1: %2")
                        .arg(qs(t.location), qs(why)));
        return false;
    }
    if (!problems.empty()) {
        error = schemaMessage(t.location, problems);
        return false;
    }
    setSchema(t.generation, std::move(schema));
    return true;
}

void forgetTarget(uint64_t generation)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_target.generation == generation) {
        g_target = Target {};
        g_target.generation = ++g_generation;
    }
}

// Plain column names, "LIB.FECHA" or "FECHA", separated by commas: the only
// ORDER BY lists the table layer extends.
bool plainColumnList(const std::string& text, std::vector<std::string>& columns)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    auto identifier = [&](std::string& out) {
        const size_t start = i;
        if (i >= text.size()
            || !(std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            return false;
        while (i < text.size()
            && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        out = text.substr(start, i - start);
        return true;
    };
    while (true) {
        skipBlanks();
        std::string name;
        if (!identifier(name))
            return false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (!identifier(name))
                return false;
        }
        columns.push_back(name);
        skipBlanks();
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

bool wordAt(const std::string& s, size_t at, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    if (at + n > s.size())
        return false;
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(s[at + k])) != word[k])
            return false;
    auto isWordChar
        = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    return (at == 0 || !isWordChar(s[at - 1])) && (at + n == s.size() || !isWordChar(s[at + n]));
}

} // namespace

std::string withoutPassword(const std::string& uri)
{
    return uriWithoutPassword(uri);
}

bool openDatabase(const std::string& location, std::string& error, OpenMode mode)
{
    Target t;
    if (location.empty()) {
        error = str(Host::tr("no database given: name a SQLite file, or a PostgreSQL URI such as "
                             "postgresql://user@host/dbname"));
        return false;
    }
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        t.postgres = true;
        if (!preparePgTarget(location, t, error))
            return false;
    } else {
        t.location = location;
        t.sqlitePath = QString::fromStdString(location);
        t.createFile = mode == OpenMode::Create;
    }
    clearDatabaseFailure();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        t.generation = ++g_generation;
        g_target = t;
        // Only this first connection may make the file; the others open it.
        g_target.createFile = false;
    }
    ThreadConnection& c = threadConnection();
    if (!openConnection(c, t)) {
        error = c.error;
        forgetTarget(t.generation);
        return false;
    }
    if (mode == OpenMode::Existing && !checkSchema(t, error)) {
        c.drop();
        forgetTarget(t.generation);
        return false;
    }
    return true;
}

bool reconnectDatabase(std::string& error)
{
    ThreadConnection& c = threadConnection();
    c.drop();
    clearDatabaseFailure();
    if (connection().isOpen())
        return true;
    error = c.error;
    return false;
}

void closeDatabase()
{
    threadConnection().drop();
    recordThreadConnection().drop();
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

bool hasTable(const std::string& name)
{
    return connection().tables().contains(QString::fromStdString(name), Qt::CaseInsensitive);
}

namespace {

// The page cache the calling thread's connections keep (KiB; 0: SQLite's own).
int& pageCacheKib()
{
    thread_local int kib = 0;
    return kib;
}

void setPageCache(QSqlDatabase& db, int kib)
{
    if (kib > 0 && db.isOpen()) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
    }
}

} // namespace

void keepPageCacheAt(int kib)
{
    if (isPostgres())
        return;
    // The record connection too (the audit rows of a batch), once it opens.
    pageCacheKib() = kib;
    setPageCache(connection(), kib);
    if (recordThreadConnection().db.isOpen())
        setPageCache(recordThreadConnection().db, kib);
}

std::string connectionError()
{
    return threadConnection().error;
}

QSqlDatabase& recordConnection(std::string& error)
{
    ThreadConnection& c = recordThreadConnection();
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        generation = g_target.generation;
    }
    if (c.generation != generation || !c.db.isOpen()) {
        openConnection(c, currentTarget());
        if (!isPostgres())
            setPageCache(c.db, pageCacheKib());
    }
    error = c.error;
    return c.db;
}

namespace {

QSqlQuery* keptOn(ThreadConnection& c, QSqlDatabase& db, const std::string& sql, QSqlError& error)
{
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

} // namespace

QSqlQuery* keptStatement(const std::string& sql, QSqlError& error)
{
    return keptOn(threadConnection(), connection(), sql, error);
}

void forgetKeptStatement(const std::string& sql)
{
    threadConnection().kept.erase(sql);
}

bool isKeptStatement(const std::string& sql)
{
    return threadConnection().kept.count(sql) != 0;
}

QSqlQuery* keptRecordStatement(const std::string& sql, QSqlError& error)
{
    ThreadConnection& c = recordThreadConnection();
    return keptOn(c, c.db, sql, error);
}

void forgetKeptRecordStatement(const std::string& sql)
{
    recordThreadConnection().kept.erase(sql);
}

sqlite3_stmt* keptSqliteStatement(const std::string& sql, QSqlError& error)
{
    QSqlDatabase& db = connection();
    ThreadConnection& c = threadConnection();
    const auto it = c.native.find(sql);
    if (it != c.native.end())
        return it->second;
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        error = QSqlError(QStringLiteral("Unable to execute statement"),
            QStringLiteral("no SQLite connection"), QSqlError::ConnectionError);
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(
        handle, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        error = sqliteError(handle, code, QStringLiteral("Unable to execute statement"));
        sqlite3_finalize(statement);
        return nullptr;
    }
    return c.native.emplace(sql, statement).first->second;
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || std::strcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

pg_conn* postgresHandle(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt names the type by the typedef or by the struct, as its version has it.
    if (!v.isValid()
        || (std::strcmp(v.typeName(), "PGconn*") != 0
            && std::strcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(v.constData());
}

QSqlError sqliteError(sqlite3* handle, int code, const QString& driverText)
{
    // As the driver of Qt words it: the library's message, the extended code.
    return QSqlError(driverText,
        QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code)),
        QSqlError::StatementError,
        QString::number(handle ? sqlite3_extended_errcode(handle) : code));
}

QSqlQuery* startScan(uint64_t& id, std::function<void()> park)
{
    QSqlDatabase& db = connection();
    ThreadConnection& c = threadConnection();
    id = ++c.lastScan;
    ThreadConnection::Scan scan { std::make_unique<QSqlQuery>(db), std::move(park) };
    return c.scans.emplace(id, std::move(scan)).first->second.query.get();
}

QSqlQuery* findScan(uint64_t id)
{
    ThreadConnection& c = threadConnection();
    const auto it = c.scans.find(id);
    return it == c.scans.end() ? nullptr : it->second.query.get();
}

void endScan(uint64_t id)
{
    threadConnection().scans.erase(id);
}

void parkScans()
{
    ThreadConnection& c = threadConnection();
    std::vector<uint64_t> ids;
    for (const auto& [id, scan] : c.scans)
        if (scan.park)
            ids.push_back(id);
    // Each park ends its scan, which leaves the map.
    for (uint64_t id : ids) {
        const auto it = c.scans.find(id);
        if (it != c.scans.end()) {
            const std::function<void()> park = it->second.park;
            park();
        }
    }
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
    const Target t = currentTarget();
    for (const TableInfo& table : hostTables()) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromStdString(table.create(t.postgres)))) {
            error = str(Host::tr("cannot create the table %1: %2")
                            .arg(QLatin1String(table.name), qs(why(q.lastError()))));
            return false;
        }
    }
    // The ledger has no key, and each statement reads one loan's rows of it:
    // without an index that read goes through every loan's rows.
    QSqlQuery index(db);
    if (!index.exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS LIB_PRESTAMO ON LIB (EMPLEADO, N_PRESTAMO)"))) {
        error = str(Host::tr("cannot create the index of the ledger LIB: %1")
                        .arg(qs(why(index.lastError()))));
        return false;
    }
    return checkSchema(t, error);
}

bool emptyTables(std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    for (const TableInfo& table : hostTables()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table.name))) {
            error = str(Host::tr("cannot empty the table %1: %2")
                            .arg(QLatin1String(table.name), qs(why(q.lastError()))));
            return false;
        }
    }
    return true;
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
    error = str(Host::tr("emptying RRU failed: %1").arg(q.lastError().databaseText()));
    return false;
}

int lockWaitMilliseconds()
{
    if (const char* env = std::getenv("TAVRO_DB_WAIT"); env && *env) {
        char* end = nullptr;
        const long seconds = std::strtol(env, &end, 10);
        if (*end == '\0' && seconds >= 0 && seconds <= 3600)
            return static_cast<int>(seconds * 1000);
    }
    return 30000;
}

bool checkRecordConnection()
{
    if (g_failed.load())
        return true;
    const Target t = currentTarget();
    if (t.location.empty() || !t.postgres)
        return false;
    ThreadConnection& c = recordThreadConnection();
    if (c.name.isEmpty())
        return false;
    QSqlQuery probe(c.db);
    if (c.db.isOpen() && probe.exec(QStringLiteral("SELECT 1")))
        return false;
    recordDatabaseFailure(str(Host::tr("The connection to the host database %1 was lost (%2). The "
                                       "statement was not completed; print it again when the "
                                       "database server is back.")
                                  .arg(qs(t.location), qs(why(probe.lastError())))));
    return true;
}

bool checkDatabaseFailure(const QSqlError& error)
{
    if (g_failed.load())
        return true;
    const Target t = currentTarget();
    if (t.location.empty())
        return false;
    std::string message;
    if (t.postgres) {
        // The driver tells a dropped connection from a refused statement by
        // nothing reliable; a connection that cannot even answer this is gone.
        ThreadConnection& c = threadConnection();
        QSqlQuery probe(c.db);
        if (c.db.isOpen() && probe.exec(QStringLiteral("SELECT 1")))
            return false;
        // A transaction that a failed statement aborted answers so, alive.
        if (probe.lastError().nativeErrorCode() == QStringLiteral("25P02"))
            return false;
        message = str(Host::tr("The connection to the host database %1 was lost (%2). The "
                               "statement was not completed; print it again when the database "
                               "server is back.")
                          .arg(qs(t.location), qs(why(error))));
    } else {
        message = sqliteFailure(t.location, error);
        if (message.empty())
            return false;
    }
    recordDatabaseFailure(message);
    return true;
}

std::string databaseFailure()
{
    if (!g_failed.load())
        return {};
    std::lock_guard<std::mutex> lock(g_failureMutex);
    return g_failure;
}

void recordDatabaseFailure(const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(g_failureMutex);
        if (g_failed.load())
            return;
        g_failure = message;
        g_failed.store(true);
    }
    if (DatabaseFailureHandler handler = g_failureHandler.load())
        handler(message);
}

void setDatabaseFailureHandler(DatabaseFailureHandler handler)
{
    g_failureHandler.store(handler ? handler : &endOnDatabaseFailure);
}

void clearDatabaseFailure()
{
    std::lock_guard<std::mutex> lock(g_failureMutex);
    g_failure.clear();
    g_failed.store(false);
}

std::string orderedStatement(const std::string& statement, const char* table)
{
    const TableInfo* info = findTable(table);
    if (!info)
        return statement;
    // The last ORDER BY outside quoted texts and names.
    size_t orderAt = std::string::npos, listAt = 0;
    char quote = 0;
    for (size_t i = 0; i < statement.size(); ++i) {
        const char ch = statement[i];
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (wordAt(statement, i, "ORDER")) {
            size_t j = i + 5;
            while (j < statement.size() && std::isspace(static_cast<unsigned char>(statement[j])))
                ++j;
            if (j > i + 5 && wordAt(statement, j, "BY")) {
                orderAt = i;
                listAt = j + 2;
            }
        }
    }
    std::vector<std::string> columns;
    if (orderAt == std::string::npos || quote
        || !plainColumnList(statement.substr(listAt), columns))
        return statement;

    const Target t = currentTarget();
    const TableSchema* schema = nullptr;
    if (t.schema) {
        const auto found = t.schema->find(info->name);
        if (found != t.schema->end())
            schema = &found->second;
    }
    // Rows with equal values: a keyed table's in key order, a keyless
    // table's in the order they were stored.
    std::vector<std::string> tieBreak;
    if (!info->key.empty()) {
        for (const char* k : info->key)
            tieBreak.push_back(k);
    } else if (schema) {
        if (!schema->orderColumn.empty())
            tieBreak.push_back(schema->orderColumn);
    } else {
        tieBreak.push_back(t.postgres ? "ctid" : "rowid");
    }
    std::vector<std::string> added;
    for (const std::string& k : tieBreak) {
        bool present = false;
        for (const std::string& c : columns)
            present = present || lower(c) == lower(k);
        if (!present)
            added.push_back(k);
    }
    if (!t.postgres) {
        std::string s = statement;
        for (const std::string& k : added)
            s += ", " + k;
        return s;
    }
    // PostgreSQL sorts empty values last and texts by the database's
    // collation; SQLite, whose order the statements were written for, sorts
    // them first and by their bytes.
    auto isText = [&](const std::string& column) {
        if (schema) {
            const auto found = schema->textColumns.find(lower(column));
            if (found != schema->textColumns.end())
                return found->second;
            return false;
        }
        for (const auto& [name, type] : info->columns)
            if (lower(name) == lower(column))
                return type == ColumnType::Text;
        return false;
    };
    const std::string list = statement.substr(listAt);
    std::string s = statement.substr(0, listAt);
    size_t at = 0;
    bool first = true;
    // Each column keeps its place and spelling in the list.
    for (const std::string& c : columns) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(at, end - at);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back())))
            item.pop_back();
        s += (first ? "" : ",") + item + (isText(c) ? " COLLATE \"C\"" : "") + " NULLS FIRST";
        first = false;
        at = end + 1;
    }
    for (const std::string& k : added)
        s += ", " + k + (isText(k) ? " COLLATE \"C\"" : "") + " NULLS FIRST";
    return s;
}

} // namespace tavro::host
