/*
 * Keeps the mail recipients in a SQL table through Qt's SQL classes, on the connection that
 * connection() returns. Each public function returns false when a statement fails and puts a
 * translated text in error. Replacing rows runs inside one transaction of its own; the two readers
 * share one row conversion, so their SELECT lists must name the same columns in the same order.
 */
#include "host/recipient_table.h"

#include "host/database.h"
#include "platform/translations.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavro::host {

namespace {

struct Host {
    TAVRO_DECLARE_TR_FUNCTIONS(Host)
};

// Returns false in every case, so that a caller can fill error and leave in one return statement.
bool tableError(const QSqlError& e, const QString& what, std::string& error)
{
    error = Host::tr("%1 failed: %2; run tavro init on the database to create the table "
                     "CORREO_EMPLEADO, or give --recipients FILE.csv")
                .arg(what, e.text())
                .toStdString();
    return false;
}

// Reads by position: 0 EMPLEADO, 1 CORREO, 2 CLAVE. The query must stand on a row. A NULL CLAVE
// becomes an empty password.
RecipientRow rowOf(const QSqlQuery& query)
{
    return { query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
        query.value(2).toString().toStdString() };
}

} // namespace

bool createRecipientTable(std::string& error)
{
    QSqlQuery query(connection());
    // An existing table is left as it is, with its rows, so a second run succeeds too.
    if (query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CORREO_EMPLEADO (EMPLEADO "
                                  "VARCHAR(20) PRIMARY KEY, CORREO VARCHAR(254) NOT NULL, "
                                  "CLAVE VARCHAR(100))")))
        return true;
    // tableError is not used here: its advice is to create this very table.
    error = Host::tr("cannot create the table CORREO_EMPLEADO: %1")
                .arg(query.lastError().text())
                .toStdString();
    return false;
}

bool replaceRecipients(const std::vector<RecipientRow>& rows, std::string& error)
{
    QSqlDatabase& db = connection();
    const QString writing = Host::tr("writing CORREO_EMPLEADO");
    if (!db.transaction())
        return tableError(db.lastError(), writing, error);
    // Both statements are prepared once and run again for each row. Deleting first frees the
    // primary key, without which the insert would fail for a known employee. It also settles
    // duplicates in rows: with employee 17 given twice, the second pass deletes what the first
    // inserted, and the later address stays.
    QSqlQuery remove(db), insert(db);
    if (!remove.prepare(QStringLiteral("DELETE FROM CORREO_EMPLEADO WHERE EMPLEADO = ?"))
        || !insert.prepare(QStringLiteral(
            "INSERT INTO CORREO_EMPLEADO (EMPLEADO, CORREO, CLAVE) VALUES (?, ?, ?)"))) {
        // The insert is tried only after the removal succeeded, so a valid error on remove is the
        // cause; otherwise it lies with insert.
        const QSqlError e = remove.lastError().isValid() ? remove.lastError() : insert.lastError();
        db.rollback();
        return tableError(e, writing, error);
    }
    for (const RecipientRow& r : rows) {
        remove.addBindValue(QString::fromStdString(r.employee));
        insert.addBindValue(QString::fromStdString(r.employee));
        insert.addBindValue(QString::fromStdString(r.address));
        // No password is stored as NULL, not as an empty text; rowOf turns it back into an empty
        // string.
        insert.addBindValue(r.password.empty() ? QVariant() : QString::fromStdString(r.password));
        if (!remove.exec() || !insert.exec()) {
            const QSqlError e
                = remove.lastError().isValid() ? remove.lastError() : insert.lastError();
            db.rollback();
            return tableError(e, writing, error);
        }
    }
    if (!db.commit()) {
        // Copied before the rollback, which can replace the connection's last error.
        const QSqlError e = db.lastError();
        db.rollback();
        return tableError(e, writing, error);
    }
    return true;
}

bool readRecipients(std::vector<RecipientRow>& rows, std::string& error)
{
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral(
            "SELECT EMPLEADO, CORREO, CLAVE FROM CORREO_EMPLEADO ORDER BY EMPLEADO")))
        return tableError(query.lastError(), Host::tr("reading CORREO_EMPLEADO"), error);
    // Cleared only once the query has run, so a failed query leaves the caller's rows untouched.
    rows.clear();
    while (query.next())
        rows.push_back(rowOf(query));
    return true;
}

bool findRecipient(const std::string& employee, RecipientRow& row, bool& found, std::string& error)
{
    QSqlQuery query(connection());
    query.prepare(
        QStringLiteral("SELECT EMPLEADO, CORREO, CLAVE FROM CORREO_EMPLEADO WHERE EMPLEADO = ?"));
    query.addBindValue(QString::fromStdString(employee));
    if (!query.exec())
        return tableError(query.lastError(), Host::tr("reading CORREO_EMPLEADO"), error);
    // A missing employee is no error: the result is true and row keeps its earlier content.
    found = query.next();
    if (found)
        row = rowOf(query);
    return true;
}

} // namespace tavro::host
