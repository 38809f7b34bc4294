#include "schedule/calendar.h"

#include "diagnostics/trace.h"
#include "host/services.h"
#include "platform/date.h"
#include "schedule/codes.h"

namespace tavro::schedule {

using diagnostics::date;
using diagnostics::real;
using diagnostics::whole;

void advanceInstallmentDate(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    ws.LOC.DIAPRD = static_cast<uint8_t>(ws.MSP.AMORTIZACION);
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws,
            " Loc:DiaPrd " + whole(ws.LOC.DIAPRD) + " MSP:Amortizacion "
                + whole(ws.MSP.AMORTIZACION));

    if (isCode(ws.MSP.TIPO_CALEND, "C")) {
        const int32_t start = wholeDays(r.F_Ini);
        // A period that would end on a 31st takes the start month's length
        // in place of 30 days: in a 31-day month it ends on the 1st.
        if (platform::dayOf(start + ws.LOC.DIAPRD) > 30) {
            const int32_t monthLength = platform::daysInMonth(start);
            ws.LOC.DIAPRD = static_cast<uint8_t>(ws.MSP.AMORTIZACION - 30 + monthLength);
        }
        adjustFebruary(ws);
        ws.LOC.DIAPRD = static_cast<uint8_t>(ws.LOC.DIAPRD - r.DiasFeb);
    }

    r.F_Ini = r.F_Ini + ws.LOC.DIAPRD;
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(
            ws, " NUEVA FECHA " + date(r.F_Ini) + " Loc:DiaPrd " + whole(ws.LOC.DIAPRD));
}

void adjustFebruary(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    r.DiasFeb = 0;
    const int32_t start = wholeDays(r.F_Ini);
    r.MesIni = platform::monthOf(start);
    if (r.MesIni != 2)
        return;

    r.DayF = host::O_LASTDAY(start);
    r.FechaFeb = platform::dateSerial(2, static_cast<int>(r.DayF), platform::yearOf(start));
    r.FechaFin = r.F_Ini + ws.LOC.DIAPRD;
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws,
            "  DayF$ " + real(r.DayF) + " FechaFeb$ " + date(r.FechaFeb) + " FECHA INICIAL "
                + date(r.F_Ini) + " FECHA FINAL " + date(r.FechaFin) + " Loc:DiaPrd "
                + whole(ws.LOC.DIAPRD));

    // A period starting on the last day of February itself is not shortened.
    if (r.F_Ini < r.FechaFeb && r.FechaFin >= r.FechaFeb)
        r.DiasFeb = 30 - static_cast<int32_t>(r.DayF);
}

} // namespace tavro::schedule
