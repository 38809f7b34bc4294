#include "schedule/accrual.h"

#include "diagnostics/trace.h"

namespace tavro::schedule {

using diagnostics::date;
using diagnostics::real;
using diagnostics::whole;

void accrueCommitments(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    QCPQueue& qcp = ws.QCP;
    r.VlrFut = 0;
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws,
            "Records(QCP) " + whole(qcp.count()) + " F_Ini$ " + date(r.F_Ini) + " Vlr_Cmp$ "
                + real(r.Vlr_Cmp));

    // Every entry is visited, released or not; a released one holds 0, and
    // adding and clearing 0 changes nothing, so without a trace to write such
    // an entry is passed over.
    const int32_t n = qcp.count();
    for (r.IdxQcp = 1; r.IdxQcp <= n; ++r.IdxQcp) {
        const QCPRecord& entry = qcp.at(r.IdxQcp);
        if (!ws.LOC.DEBUG && entry.VLRFUT == 0)
            continue;
        const int32_t due = dateSerialOf(entry.FECHA);
        if (ws.LOC.DEBUG)
            diagnostics::writeTrace(ws,
                " QCP:Fecha " + date(due) + " F_Ini$ " + date(r.F_Ini) + " QCP:VlrFut "
                    + real(entry.VLRFUT) + " VlrFut$ " + real(r.VlrFut));
        if (due <= r.F_Ini && entry.VLRFUT != 0) {
            qcp.get(r.IdxQcp);
            r.VlrFut = r.VlrFut + qcp.buffer.VLRFUT;
            qcp.buffer.VLRFUT = 0;
            qcp.put();
        }
    }
    // The buffer holds the last entry, as after reading each one in turn.
    if (n > 0)
        qcp.get(n);

    r.Vlr_Cmp = r.Vlr_Cmp - r.VlrFut;
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws, " Vlr_Cmp$ " + real(r.Vlr_Cmp) + " VlrFut$ " + real(r.VlrFut));
}

bool commitmentsOpen(const WorkingStorage& ws)
{
    for (int32_t i = 1; i <= ws.QCP.count(); ++i)
        if (ws.QCP.at(i).VLRFUT > 0)
            return true;
    return false;
}

} // namespace tavro::schedule
