// What a batch reads once for all its statements, and the one view of the
// data that its statements share. A month end prints every loan on one
// month's data: the reference rows (calendars, system variables, MAM, CMP,
// TNM, FPF, CPT) and the row count of MSP are the same for every loan, so a
// batch worker reads them when first needed and keeps them; only the loan's
// own rows (MSP, EMP, the ledger LIB, the deductions PCD) are read for each
// statement.
//
// On PostgreSQL the runner opens a read-only transaction for the batch and
// exports its snapshot (pg_export_snapshot()); each worker reads inside a
// read-only transaction on that snapshot (SET TRANSACTION SNAPSHOT), so every
// worker of a batch sees the data as it stood when the batch began, and the
// rows a worker keeps are the rows every later read would find. On SQLite
// the statements read as a single statement does, outside any transaction,
// since a reader in one would hold off every writer of the file.
//
// The switches are process-wide and set before the first statement; the
// kept rows and the transaction are the calling thread's.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>

namespace tavro::host {

// Keeps the reference rows for the rest of the process: the gets of CMP,
// TNM, FPF, MAM and CPT, the statements on CPR and MAM and LEERVSV's
// variables are answered from what their first read found (a row, no row,
// or a row that cannot be read; a failure of the database is not kept).
// Each call forgets what was kept before.
TAVRO_EXPORT void keepReferenceRows(bool keep);
bool keepingReferenceRows();
// Moves on at every keepReferenceRows(): what was kept under another is forgotten.
uint64_t keptRowsGeneration();

// records() of table answers rows instead of counting (rows < 0: counts again).
TAVRO_EXPORT void setKnownRecordCount(const char* table, int64_t rows);
bool knownRecordCount(const char* table, int64_t& rows);

// The runner: begins the batch's read-only transaction on the calling
// thread's connection and, on PostgreSQL, exports its snapshot into
// snapshot (empty on SQLite, whose runner keeps no transaction open). The
// reads of the thread until endBatchView() see that snapshot.
TAVRO_EXPORT bool beginBatchView(std::string& snapshot, std::string& error);
TAVRO_EXPORT void endBatchView();

// A worker, around each statement: its reads go inside a read-only
// transaction, on the batch's snapshot when there is one. endReads(true)
// keeps a transaction on the snapshot open for the next statement;
// endReads(false) ends it (before the statement writes anything). A failure
// to begin is a failure of the database, reported as such (databaseFailure()).
TAVRO_EXPORT bool beginReads(const std::string& snapshot, std::string& error);
TAVRO_EXPORT void endReads(bool keepSnapshot);
// Asks the calling thread's connections (the statement's, then the audit
// rows') whether the database still answers; one that is gone is recorded
// and reported as a failure of the database.
TAVRO_EXPORT void checkConnection();

} // namespace tavro::host
