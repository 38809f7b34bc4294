// The projection phase: reads the debug switch, runs the ledger scan once,
// then walks the installment dates from MSP.F_INICIO until the projected
// balance is used up, one statement line per installment in QLI.
// A projection that cannot end (a pass that moved neither the installment
// date nor the capital, or an installment date outside the five-digit date
// range) stops with a trace line and a message box; the statement then shows
// the lines projected so far. One call's working storage, calling thread only.
#pragma once

#include "record/working_storage.h"
#include "schedule/progress_report.h"

namespace tavro::schedule {

// Each ledger row and each pass is one item reported to `progress`.
void runProjection(WorkingStorage& ws, ProgressReport& progress);

} // namespace tavro::schedule
