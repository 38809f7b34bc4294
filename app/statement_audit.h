// The audit record of a statement printed in this process (host/audit.h):
// made from the call record of the calling thread (host/outcome.h) when the
// call has ended and its exit status is known, and appended once per call.
// Every way of printing a statement ends with recordStatement: tavro
// statement, the batch worker after each statement, the clerk's window.
// A delivery of its own (a mail) that writes its record first, through
// host::appendAudit or recordStatement, keeps the later one from adding a
// second.
#pragma once

#include "app/statement_run.h"
#include "host/audit.h"
#include "host/database.h"

#include <string>

namespace tavro::app {

// The record of the call that just ended on the calling thread, with the
// statement's exit status: the application user, the loan, the destination
// chosen in the call's dialog and the last thing it delivered (its file or
// printer queue and job, its pages, the PDF's SHA-256). Time, system user
// and machine are filled as the record is appended.
host::AuditRecord auditRecordOfCall(const StatementRequest& request, int status);

// Appends record unless the calling thread's call already has its record.
// Returns the exit status to end with: status, or 3 (the statement is out,
// but its record is not where it belongs) in place of 0 when the table took
// no row; message then says what happened and what to do, else it is empty.
int recordStatement(const host::AuditRecord& record, std::string& message);

// For a stop message answered "end", which ends the process at once: the
// record of the statement being printed on the calling thread (the last
// request given to printStatement), with status 2, and the message of a
// record that went elsewhere on standard error. Give it to
// host::noteMessagesOf as its ending.
void recordEndedStatement(const std::string& stopText);

// Has a failure of the database (host/database.h), which ends the process,
// first record the statement being printed on the calling thread, with
// status 1: its row cannot go to the lost database, so it goes to the
// journal, and the message says so. Then end ends the process (a batch
// worker ends with a status of its own, for its runner).
void recordStatementsOnDatabaseFailure(
    host::DatabaseFailureHandler end = &host::endOnDatabaseFailure);

} // namespace tavro::app
