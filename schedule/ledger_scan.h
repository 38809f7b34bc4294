// The ledger scan: reads the loan's rows of LIB in date order and turns each
// commitment row (a non-blank LIB:TP_CUOTA) into the statement line of its
// date in QLI and the commitment of its date in QCP, with Vlr_Cmp$ the total
// of the open commitments. One call's working storage, used on the calling
// thread only.
#pragma once

#include "record/working_storage.h"
#include "schedule/progress_report.h"

#include <string>

namespace tavro::schedule {

// The ledger statement of the loan in MSP, exactly as it is set on LIB.
std::string ledgerStatement(const WorkingStorage& ws);

// Runs once per statement, before the first installment date is set.
// Each row read is one item reported to `progress`.
void scanLedger(WorkingStorage& ws, ProgressReport& progress);

// Fills the QLI buffer from the LIB row buffer: the amount of the row's
// concept type (assigned, not added), the concept code cut to 4 and the paid
// marker "!" of a row with LIB:ACUM_PAG above 0.
void fillLine(WorkingStorage& ws);

} // namespace tavro::schedule
