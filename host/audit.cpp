// AUDITORIA is written with one bound INSERT per record, outside the table
// layer: a row that cannot be added must never end the process as a lost
// database does (host/database.h), since the statement is already out; it
// goes to the journal instead. The journal is reached the way syslog(3)
// reaches it, a datagram on /dev/log, but written here so that a journal
// that is not there is seen and said, which syslog(3) keeps quiet about.
#include "host/audit.h"

#include "host/database.h"
#include "host/outcome.h"
#include "platform/translations.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tavro::host {

namespace {

struct Host {
    TAVRO_DECLARE_TR_FUNCTIONS(Host)
};

using platform::qs;

constexpr const char* kColumns = "FECHA_HORA, USUARIO_SO, MAQUINA, USUARIO, EMPLEADO, N_PRESTAMO, "
                                 "DESTINO, SALIDA, TRABAJO, PAGINAS, SHA256, ESTADO";

std::string nowUtc()
{
    return QDateTime::currentDateTimeUtc()
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

// The effective user's name from the password database, not from the
// environment, which the user sets; its number when it has no name.
std::string osUser()
{
    const uid_t uid = ::geteuid();
    struct passwd pw { };
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string machineName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string reason(const QSqlError& e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.section(QLatin1Char('\n'), 0, 0).simplified().toStdString();
}

// The SQL that makes the table and keeps it append-only. SQLite numbers
// the rows itself (AUTOINCREMENT: an ID is never given twice); PostgreSQL
// by an identity column.
std::vector<std::string> createStatements(bool postgres)
{
    const std::string columns = " FECHA_HORA TEXT NOT NULL, USUARIO_SO TEXT, MAQUINA TEXT, "
                                "USUARIO TEXT, EMPLEADO TEXT, N_PRESTAMO TEXT, DESTINO TEXT, "
                                "SALIDA TEXT, TRABAJO INTEGER, PAGINAS INTEGER, SHA256 TEXT, "
                                "ESTADO INTEGER)";
    if (!postgres)
        return {
            "CREATE TABLE IF NOT EXISTS AUDITORIA (ID INTEGER PRIMARY KEY AUTOINCREMENT," + columns,
            "CREATE TRIGGER IF NOT EXISTS AUDITORIA_SIN_CAMBIOS BEFORE UPDATE ON AUDITORIA "
            "BEGIN SELECT RAISE(ABORT, 'AUDITORIA only takes new rows'); END",
            "CREATE TRIGGER IF NOT EXISTS AUDITORIA_SIN_BORRADO BEFORE DELETE ON AUDITORIA "
            "BEGIN SELECT RAISE(ABORT, 'AUDITORIA only takes new rows'); END",
        };
    return {
        "CREATE TABLE IF NOT EXISTS AUDITORIA (ID BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
            + columns,
        "CREATE OR REPLACE FUNCTION AUDITORIA_SOLO_AGREGAR() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'AUDITORIA only takes new rows'; END $$",
        "CREATE OR REPLACE TRIGGER AUDITORIA_SIN_CAMBIOS BEFORE UPDATE OR DELETE ON AUDITORIA "
        "FOR EACH ROW EXECUTE FUNCTION AUDITORIA_SOLO_AGREGAR()",
        "CREATE OR REPLACE TRIGGER AUDITORIA_SIN_VACIAR BEFORE TRUNCATE ON AUDITORIA "
        "FOR EACH STATEMENT EXECUTE FUNCTION AUDITORIA_SOLO_AGREGAR()",
    };
}

// Adds the row; false with the database's reason.
bool insertRow(const AuditRecord& r, std::string& why)
{
    // Its message is the run's own, said once already.
    if (!databaseFailure().empty()) {
        why = Host::tr("the database failed during the statement").toStdString();
        return false;
    }
    // Not the statement's connection: a batch worker reads there inside a
    // read-only transaction, which takes no row and which a refused
    // statement would spoil.
    // The statement's connection lets go of the rows it is reading (and of
    // the read lock they hold on a SQLite file), which this write, on
    // another connection, would otherwise wait for.
    if (!isPostgres())
        parkScans();
    QSqlDatabase& db = recordConnection(why);
    if (!db.isOpen()) {
        if (why.empty())
            why = Host::tr("no database is open").toStdString();
        return false;
    }
    // Kept prepared on the connection: a batch writes a row a statement,
    // each in one round trip instead of three (prepare, run, deallocate).
    static const std::string sql = std::string("INSERT INTO AUDITORIA (") + kColumns
        + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    QSqlError error;
    QSqlQuery* q = keptRecordStatement(sql, error);
    if (!q) {
        why = reason(error);
        return false;
    }
    int i = 0;
    for (const std::string* text : { &r.time, &r.osUser, &r.machine, &r.user, &r.employee, &r.loan,
             &r.destination, &r.target })
        q->bindValue(i++, qs(*text));
    q->bindValue(i++, r.job);
    q->bindValue(i++, r.pages);
    q->bindValue(i++, qs(r.sha256));
    q->bindValue(i++, r.status);
    const bool added = q->exec();
    if (!added)
        why = reason(q->lastError());
    q->finish();
    // One that failed is prepared anew for the next row (the table may
    // have been made again meanwhile).
    if (!added)
        forgetKeptRecordStatement(sql);
    return added;
}

bool sendTo(int type, const std::string& path, const std::string& datagram, int& error)
{
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return false;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // A stream socket takes the messages one after another, each ended by a NUL.
        const size_t size = datagram.size() + (type == SOCK_STREAM ? 1 : 0);
        ssize_t n = 0;
        do
            n = ::send(fd, datagram.c_str(), size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        sent = n == static_cast<ssize_t>(size);
    }
    error = sent ? 0 : errno;
    ::close(fd);
    return sent;
}

} // namespace

bool writeJournal(const std::string& message, std::string& error)
{
    const char* own = std::getenv("TAVRO_JOURNAL_SOCKET");
    const std::string path = own && *own ? own : "/dev/log";
    // <12>: facility user (1) * 8 + priority warning (4), then the time as
    // syslog(3) writes it, the tag and the process.
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    const std::string datagram
        = std::string("<12>") + stamp + " tavro[" + std::to_string(::getpid()) + "]: " + message;
    int code = 0;
    if (sendTo(SOCK_DGRAM, path, datagram, code))
        return true;
    if (code == EPROTOTYPE && sendTo(SOCK_STREAM, path, datagram, code))
        return true;
    error = Host::tr("the system journal %1 takes no message (%2)")
                .arg(qs(path), QString::fromLocal8Bit(std::strerror(code)))
                .toStdString();
    return false;
}

std::string auditLine(const AuditRecord& r)
{
    auto field = [](const char* name, const std::string& value) {
        std::string out = std::string(name) + "=\"";
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20 || u == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", u);
                out += hex;
            } else {
                out += c;
            }
        }
        return out + "\"";
    };
    return field("time", r.time) + " " + field("os_user", r.osUser) + " "
        + field("machine", r.machine) + " " + field("user", r.user) + " "
        + field("employee", r.employee) + " " + field("loan", r.loan) + " "
        + field("destination", r.destination) + " " + field("target", r.target) + " "
        + field("job", std::to_string(r.job)) + " " + field("pages", std::to_string(r.pages)) + " "
        + field("sha256", r.sha256) + " " + field("status", std::to_string(r.status));
}

bool appendAudit(AuditRecord record, std::string& message)
{
    if (record.time.empty())
        record.time = nowUtc();
    if (record.osUser.empty())
        record.osUser = osUser();
    if (record.machine.empty())
        record.machine = machineName();
    noteAudited();
    std::string why;
    if (insertRow(record, why))
        return true;

    const QString table
        = Host::tr("The audit record of loan %1 of employee %2 was not written to "
                   "the table AUDITORIA of %3 (%4)")
              .arg(qs(record.loan), qs(record.employee), qs(databaseLocation()), qs(why));
    const QString mend = Host::tr("Run tavro init on the database to add the table, or give this "
                                  "user the right to add rows to it.");
    std::string journalError;
    if (writeJournal(
            "audit record not in AUDITORIA (" + why + "): " + auditLine(record), journalError)) {
        message = Host::tr("%1; it went to the system journal. %2").arg(table, mend).toStdString();
    } else {
        message = Host::tr("%1, and %2; the record is only here: %3. %4")
                      .arg(table, qs(journalError), qs(auditLine(record)), mend)
                      .toStdString();
    }
    return false;
}

bool createAuditTable(std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    for (const std::string& sql : createStatements(isPostgres())) {
        QSqlQuery q(db);
        if (!q.exec(qs(sql))) {
            error = Host::tr("cannot create the audit table AUDITORIA: %1")
                        .arg(qs(reason(q.lastError())))
                        .toStdString();
            return false;
        }
    }
    return true;
}

bool readAudit(const AuditFilter& filter, std::vector<AuditRecord>& rows, std::string& error)
{
    QSqlDatabase& db = connection();
    if (!db.isOpen()) {
        error = connectionError();
        return false;
    }
    QString sql = QStringLiteral("SELECT %1 FROM AUDITORIA").arg(QLatin1String(kColumns));
    QStringList conditions;
    if (!filter.since.empty())
        conditions << QStringLiteral("FECHA_HORA >= ?");
    if (!filter.employee.empty())
        conditions << QStringLiteral("EMPLEADO = ?");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ID");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = Host::tr("reading the audit table AUDITORIA failed: %1; run tavro init on the "
                         "database to add it")
                    .arg(qs(reason(q.lastError())))
                    .toStdString();
        return false;
    }
    if (!filter.since.empty())
        q.addBindValue(qs(filter.since));
    if (!filter.employee.empty())
        q.addBindValue(qs(filter.employee));
    if (!q.exec()) {
        error = Host::tr("reading the audit table AUDITORIA failed: %1; run tavro init on the "
                         "database to add it")
                    .arg(qs(reason(q.lastError())))
                    .toStdString();
        return false;
    }
    while (q.next()) {
        AuditRecord r;
        int c = 0;
        for (std::string* text : { &r.time, &r.osUser, &r.machine, &r.user, &r.employee, &r.loan,
                 &r.destination, &r.target })
            *text = q.value(c++).toString().toStdString();
        r.job = q.value(c++).toInt();
        r.pages = q.value(c++).toInt();
        r.sha256 = q.value(c++).toString().toStdString();
        r.status = q.value(c++).toInt();
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid()) {
        error = Host::tr("reading the audit table AUDITORIA failed: %1")
                    .arg(qs(reason(q.lastError())))
                    .toStdString();
        return false;
    }
    return true;
}

} // namespace tavro::host
