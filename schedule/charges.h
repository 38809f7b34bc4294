// The interest and insurance charges of one projected installment.
// Interest: the period's rate on the projected balance SldTtl$, rounded to
// whole units in decimal arithmetic; the commitments that fell due (VlrFut$)
// leave SldTtl$ and enter Acum_K$ before ("A") or after ("V") the interest is
// computed. Insurance: a premium on the loan value, the same on every
// installment it applies to, not rounded. One call's working storage, used
// on the calling thread only.
#pragma once

#include "record/working_storage.h"

namespace tavro::schedule {

// Run by the projection when the loan class carries interest, MSP:MODALIDAD
// is "A" or "V" and payroll gave no figures. Sets VlrInt$ (never negative),
// DiasInt$, BaseAno$ and TasaPrd$; moves VlrFut$ from SldTtl$ to Acum_K$.
void chargeInterest(WorkingStorage& ws);

// Run by the projection after it set VlrSeg$ to 0, when the loan class
// carries insurance and MSP:FACTOR > 0. Sets VlrSeg$ when the loan value is
// above CMP:TOPE_SEG and a balance is left; a payroll type whose
// TNM:SEG_DIVISOR is 0 carries no premium.
void chargeInsurance(WorkingStorage& ws);

} // namespace tavro::schedule
