// The projection phase: reads the debug switch, runs the ledger scan once,
// then walks the installment dates from MSP.F_INICIO until the projected
// balance is used up, one statement line per installment in QLI.
#pragma once

#include "statement/working_storage.h"

namespace tavro::schedule {

void runProjection(WorkingStorage& ws);

}  // namespace tavro::schedule
