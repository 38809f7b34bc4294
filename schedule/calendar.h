// The installment calendar: moves F_Ini$ from one installment date to the
// next by MSP:AMORTIZACION days, with the 31st rule and the February
// adjustment of the 30-day commercial calendar ("C" basis). LOC:DIAPRD is a
// byte, so every change to it wraps modulo 256. One call's working storage,
// used on the calling thread only.
#pragma once

#include "record/working_storage.h"

namespace tavro::schedule {

// Sets LOC:DIAPRD and moves F_Ini$ to the next installment date.
void advanceInstallmentDate(WorkingStorage& ws);

// On the "C" basis: DiasFeb# = the days February lacks to 30 when the period
// from F_Ini$ reaches the last day of February from before it, else 0.
void adjustFebruary(WorkingStorage& ws);

} // namespace tavro::schedule
