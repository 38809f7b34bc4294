#include "schedule/accrual.h"

#include "diagnostics/trace.h"

#include <string>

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
    // With the trace on, a line for every entry (most of a long ledger's
    // trace): built in one buffer, the pass's date written once.
    const int32_t n = qcp.count();
    const std::string passDate = ws.LOC.DEBUG ? date(r.F_Ini) : std::string();
    std::string line;
    for (r.IdxQcp = 1; r.IdxQcp <= n; ++r.IdxQcp) {
        const QCPRecord& entry = qcp.at(r.IdxQcp);
        if (!ws.LOC.DEBUG && entry.VLRFUT == 0)
            continue;
        const int32_t due = dateSerialOf(entry.FECHA);
        if (ws.LOC.DEBUG) {
            line.assign(" QCP:Fecha ");
            line += date(due);
            line += " F_Ini$ ";
            line += passDate;
            line += " QCP:VlrFut ";
            line += real(entry.VLRFUT);
            line += " VlrFut$ ";
            line += real(r.VlrFut);
            diagnostics::writeTrace(ws, line);
        }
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
