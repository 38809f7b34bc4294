/*
 * Turns what the calling thread's call left in its outcome into an audit record and appends it at
 * most once. A normal end, a stop message and a lost database all go through auditRecordOfCall and
 * then recordStatement. The outcome must still be that of the statement recorded, so recording
 * comes before the thread's next printStatement. The ending used after a database failure is
 * shared by the whole process.
 */
#include "app/statement_audit.h"

#include "app/command_line.h"
#include "host/database.h"
#include "host/outcome.h"

#include <QFileInfo>

#include <atomic>

namespace tavro::app {

host::AuditRecord auditRecordOfCall(const StatementRequest& request, int status)
{
    const host::CallOutcome& outcome = host::callOutcome();
    host::AuditRecord r;
    r.user = statementUser(request);
    r.employee = request.employee;
    r.loan = request.loan;
    r.destination = outcome.destination;
    r.status = status;
    // With nothing delivered, the target, job, pages and hash keep their defaults.
    if (!outcome.delivered.empty()) {
        const host::Delivery& d = outcome.delivered.back();
        r.target = d.target;
        // A file is named whole: the record outlives the folder it was printed from.
        const QString upper = QString::fromStdString(r.destination).toUpper();
        // A printer's queue name stays as it is, since it is no path. For Disco, "out/a.pdf"
        // printed from /srv becomes "/srv/out/a.pdf".
        if (!r.target.empty()
            && (upper == QStringLiteral("DISCO") || upper == QStringLiteral("METAFILE")))
            r.target = QFileInfo(QString::fromStdString(r.target)).absoluteFilePath().toStdString();
        r.job = d.job;
        r.pages = d.pages;
        r.sha256 = d.sha256;
    }
    return r;
}

int recordStatement(const host::AuditRecord& record, std::string& message)
{
    message.clear();
    if (host::callOutcome().audited)
        return record.status;
    if (host::appendAudit(record, message))
        return record.status;
    // Only a clean delivery is downgraded; a status such as kRunFailed already says something
    // worse.
    return record.status == host::kRunDelivered ? host::kRunIncomplete : record.status;
}

void recordEndedStatement(const std::string&)
{
    std::string message;
    recordStatement(auditRecordOfCall(currentStatement(), host::kRunEndedEarly), message);
    if (!message.empty())
        fail(message);
}

namespace {
// Held outside the handler, whose lambda captures nothing.
std::atomic<host::DatabaseFailureHandler> g_endAfterRecord { &host::endOnDatabaseFailure };
}

void recordStatementsOnDatabaseFailure(host::DatabaseFailureHandler end)
{
    // Stored before the handler is installed, so a failure finds its ending set.
    g_endAfterRecord.store(end ? end : &host::endOnDatabaseFailure);
    host::setDatabaseFailureHandler([](const std::string& failure) {
        // None, while the database is being opened.
        if (!currentStatement().employee.empty()) {
            std::string message;
            recordStatement(auditRecordOfCall(currentStatement(), host::kRunFailed), message);
            if (!message.empty())
                fail(message);
        }
        g_endAfterRecord.load()(failure);
    });
}

} // namespace tavro::app
