// The commitment accrual: releases the commitments of QCP that have fallen
// due by the installment date F_Ini$. VlrFut$ takes their sum, their entries
// are set to 0 (a released entry stays in the queue) and Vlr_Cmp$ is lowered
// by the sum, so that Vlr_Cmp$ stays the total of the open entries. One
// call's working storage, used on the calling thread only.
#pragma once

#include "record/working_storage.h"

namespace tavro::schedule {

// Once per projected installment. Leaves IdxQcp# at the entry count + 1.
void accrueCommitments(WorkingStorage& ws);

// True while some QCP entry still holds an amount above 0.
bool commitmentsOpen(const WorkingStorage& ws);

} // namespace tavro::schedule
