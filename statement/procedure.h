// The statement procedure TAVRO001: one call prints the statement of the loan
// that the host left in the calling thread's MSP buffer and leaves the outcome
// in that thread's GLOBALRESPONSE (1 produced, 2 ended early). Runs entirely
// on the calling thread; calls on different threads are independent.
#pragma once

#include "record/working_storage.h"

namespace tavro {

// The whole call: set-up, checks, destination, phases, exit step, release.
// No exception leaves it: a failure anywhere ends the call with the printer
// restored and the response the flow had reached (2 before the print phase),
// and is shown on standard error and noted in the host's call outcome.
void runStatement() noexcept;

// The steps between the set-up and the exit step: the reference checks, the
// destination, the projection, the print phase and the close. It returns
// early when a check fails or no destination is chosen; ws.ResponseCode says
// how far it came (0 not started, 2 destination chosen, 1 lines projected).
void produceStatement(WorkingStorage& ws);

// The messages of the three reference checks.
inline constexpr const char* kClassMissing = "Clase de Prestamo no encontrado";
inline constexpr const char* kEmployeeMissing = "Empleado no localizado";
inline constexpr const char* kPayrollTypeMissing = "Tipo de nomina no localizado";

} // namespace tavro
