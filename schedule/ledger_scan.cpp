#include "schedule/ledger_scan.h"

#include "diagnostics/trace.h"
#include "host/services.h"
#include "platform/picture.h"
#include "schedule/codes.h"

namespace tavro::schedule {

using diagnostics::date;
using diagnostics::real;

namespace {

// Texts of the statement lines in the trace: the date read back from the
// line's key, the concept with all its 4 characters.
std::string lineTrace(const char* label, const QLIRecord& line)
{
    return label + date(dateSerialOf(line.FECHA)) + " CONCEPTO " + line.CONCEPTO + " PAGADO "
        + line.PAGADO + " VALOR CAPITAL " + real(line.V_K);
}

void lineStep(WorkingStorage& ws)
{
    QLIRecord& line = ws.QLI.buffer;
    line.FECHA = dateText(ws.LIB.FECHA);
    if (!ws.QLI.lookup()) {
        line.V_K = line.V_I = line.V_S = line.V_M = 0;
        line.VAL_POR = " ";
        line.CONCEPTO = std::string(4, ' ');
        fillLine(ws);
        ws.QLI.add();
        if (ws.LOC.DEBUG)
            diagnostics::writeTrace(ws, lineTrace("ADD QLI FECHA ", line));
    } else {
        fillLine(ws);
        ws.QLI.put();
        if (ws.LOC.DEBUG)
            diagnostics::writeTrace(ws, lineTrace("PUT QLI FECHA ", line));
    }
}

// Every commitment row of a date adds its value to the date's entry and to
// Vlr_Cmp$, so that Vlr_Cmp$ stays the sum of the QCP amounts.
void commitmentStep(WorkingStorage& ws)
{
    QCPRecord& entry = ws.QCP.buffer;
    const double value = ws.LIB.VALOR;
    entry.FECHA = dateText(ws.LIB.FECHA);
    if (!ws.QCP.lookup()) {
        entry.VLRFUT = value;
        ws.QCP.add();
    } else {
        entry.VLRFUT = entry.VLRFUT + value;
        ws.QCP.put();
    }
    ws.regs->Vlr_Cmp = ws.regs->Vlr_Cmp + value;
}

} // namespace

std::string ledgerStatement(const WorkingStorage& ws)
{
    return "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = " + host::FNSQLFMT(ws.MSP.EMPLEADO) + " AND "
        + " LIB.N_PRESTAMO = " + host::FNSQLFMT(ws.MSP.N_PRESTAMO) + " ORDER BY LIB.FECHA";
}

void scanLedger(WorkingStorage& ws, ProgressReport& progress)
{
    host::Table<host::LIBRecord>& table = ws.host.LIBTable;
    ws.regs->Vlr_Cmp = 0;
    storeStatement(ws, ledgerStatement(ws));
    const std::string statement = platform::clip(ws.LOC.SQL);
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws, "FILTRADO LIB " + statement);
    if (!table.setSql(statement)) {
        diagnostics::flushTrace(ws);
        progress.stop(table.error().text + " " + table.error().driverMessage);
    }

    host::LIBRecord& row = ws.LIB;
    while (table.next()) {
        progress.item("Buscando Libranza");
        if (ws.LOC.DEBUG)
            diagnostics::writeTrace(ws,
                "LIB:TP_CUOTA " + row.TP_CUOTA + " LIB:FECHA " + date(row.FECHA) + " LIB:ACUM_PAG "
                    + real(row.ACUM_PAG) + " LIB:Valor " + real(row.VALOR) + " Lib:tp_cpto "
                    + row.TP_CPTO + " lib:cpto_asoc " + row.CPTO_ASOC);
        // The row value: what was paid, when anything was.
        if (row.ACUM_PAG > 0)
            row.VALOR = row.ACUM_PAG;
        if (isBlank(row.TP_CUOTA))
            continue;
        lineStep(ws);
        commitmentStep(ws);
    }

    // A row that cannot be read ends the ledger there; the user must know
    // that the statement lacks the rows from it on.
    if (table.error().kind == host::TableError::Kind::BadValue) {
        diagnostics::flushTrace(ws);
        progress.stop(table.error().text
            + "; the statement shows the ledger only up to the row before it."
              " Correct the row in LIB and print the statement again.");
    }
}

void fillLine(WorkingStorage& ws)
{
    const host::LIBRecord& row = ws.LIB;
    QLIRecord& line = ws.QLI.buffer;
    if (isCode(row.TP_CPTO, "C") || isCode(row.TP_CPTO, "M") || isBlank(row.TP_CPTO)) {
        line.V_K = isCode(row.VAL_POR, "P") ? row.VALOR2 : row.VALOR;
        line.VAL_POR = row.VAL_POR.empty() ? std::string(" ") : platform::utf8Left(row.VAL_POR, 1);
    } else if (isCode(row.TP_CPTO, "I")) {
        line.V_I = row.VALOR;
    } else if (isCode(row.TP_CPTO, "S")) {
        line.V_S = row.VALOR;
    }
    line.CONCEPTO = platform::fixedText(row.CPTO_ASOC, 4);
    line.PAGADO = row.ACUM_PAG > 0 ? "!" : " ";
}

} // namespace tavro::schedule
