#include "schedule/projection.h"

#include "diagnostics/trace.h"
#include "platform/date.h"
#include "platform/translations.h"
#include "schedule/accrual.h"
#include "schedule/calendar.h"
#include "schedule/charges.h"
#include "schedule/codes.h"
#include "schedule/ledger_scan.h"
#include "schedule/payroll_lookup.h"

namespace tavro::schedule {

namespace {

struct Statement {
    TAVRO_DECLARE_TR_FUNCTIONS(Statement)
};

using platform::qs;

using diagnostics::date;
using diagnostics::real;
using diagnostics::whole;

// The text of a trace line is built only when the switch is on: with it
// off, a pass writes nothing and formats nothing.
template <typename Text> void trace(WorkingStorage& ws, Text&& text)
{
    if (ws.LOC.DEBUG)
        diagnostics::writeTrace(ws, text());
}

bool inCalendar(double serial)
{
    return serial >= platform::kFirstFiveDigitSerial && serial <= platform::kLastFiveDigitSerial;
}

// Why a projection cannot end; None while it can go on.
enum class Stall { None, NoStartDate, NoProgress, BeyondCalendar };

// The message box of a projection that cannot end, saying why and what to do.
std::string stallMessage(const WorkingStorage& ws, Stall stall, double passDate)
{
    const Registers& r = *ws.regs;
    QString why;
    switch (stall) {
    case Stall::NoStartDate:
        why = Statement::tr("its first installment date (MSP.F_INICIO) is empty or lies outside "
                            "the dates 15.05.1828 to 11.10.2074");
        break;
    case Stall::NoProgress:
        why = Statement::tr("the installment of %1 paid no capital and the installment date did "
                            "not move (%2 days for MSP.AMORTIZACION %3), so every further "
                            "installment would be the same")
                  .arg(
                      qs(date(passDate)), qs(whole(ws.LOC.DIAPRD)), qs(whole(ws.MSP.AMORTIZACION)));
        break;
    case Stall::BeyondCalendar:
    case Stall::None:
        why = Statement::tr("after the installment of %1 the next installment date lies beyond "
                            "11.10.2074, the last date of the calendar, with %2 still to pay")
                  .arg(qs(date(passDate)), qs(real(ws.MSP.VALOR - r.Acum_K)));
        break;
    }
    return Statement::tr("The projection of loan %1 stopped: %2. The statement shows the "
                         "installments projected up to there; check the loan's installment "
                         "(MSP.CUOTA), its days between installments (MSP.AMORTIZACION) and its "
                         "open commitments in LIB.")
        .arg(qs(platform::clip(ws.MSP.N_PRESTAMO)), why)
        .toStdString();
}

// Looked at after the date advance of a pass. A pass that moved neither the
// date nor the capital leaves the next pass exactly the same, and so on for
// ever. A date outside the five digits no longer sorts in the statement; it
// stops the projection unless the next pass would end it anyway.
Stall stallAfterPass(const WorkingStorage& ws, double passDate, double passCapital)
{
    const Registers& r = *ws.regs;
    if (r.F_Ini == passDate && r.Acum_K == passCapital)
        return inCalendar(passDate) ? Stall::NoProgress : Stall::NoStartDate;
    if (inCalendar(r.F_Ini))
        return Stall::None;
    const bool balanceLeft = ws.MSP.VALOR - r.Acum_K > 0 && ws.MSP.Cuota != 0;
    if (!balanceLeft)
        return Stall::None;
    return inCalendar(passDate) ? Stall::BeyondCalendar : Stall::NoStartDate;
}

void setUp(WorkingStorage& ws, ProgressReport& progress)
{
    Registers& r = *ws.regs;
    // LOC:CONPAG keeps its entry value 0: the first installment never takes
    // payroll's figures.
    ws.LOC.PAGINT = 0;
    ws.LOC.PAGCAP = 0;
    ws.QCP.clear();
    r.Saldo = ws.MSP.VLR_TOTAL - ws.MSP.VLR_PAGADO;
    r.Acum_K = 0;
    scanLedger(ws, progress);
    r.F_Ini = ws.MSP.F_INICIO;
}

// The capital of the installment, within the balance. While commitments are
// open and alone cover what would remain, the installment carries no capital.
void limitCapital(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    if (commitmentsOpen(ws) && r.Vlr_Cmp > r.SldTtl - r.Cuota) {
        r.Cuota = 0;
        return;
    }
    if (r.Cuota > r.SldTtl)
        r.Cuota = r.SldTtl;
    // An installment that does not even cover its interest settles the balance.
    if (r.Cuota <= 0)
        r.Cuota = r.SldTtl;
}

void settleInterest(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    r.VlrInt = 0;
    r.Interes = 0;
    if (!isBlank(ws.CMP.CPTO_INT)
        && (isCode(ws.MSP.MODALIDAD, "A") || isCode(ws.MSP.MODALIDAD, "V"))) {
        if (ws.LOC.CONPAG)
            r.VlrInt = ws.LOC.PAGINT;
        else
            chargeInterest(ws);
        r.Interes = 1;
    }
    trace(ws, [&] {
        return " Interes# " + whole(r.Interes) + " Acum_K$ " + real(r.Acum_K) + " VlrFut$ "
            + real(r.VlrFut) + " VlrInt$ " + real(r.VlrInt);
    });
    // Without interest the commitments that fell due go straight into the
    // capital; with payroll's interest they enter neither register.
    if (r.Interes == 0)
        r.Acum_K = r.Acum_K + r.VlrFut;
}

void enterLine(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    QLIRecord& line = ws.QLI.buffer;
    line.CONCEPTO = std::string(4, ' ');
    line.V_M = 0;
    line.VAL_POR = " ";
    line.PAGADO = r.Saldo < r.SldTtl ? "!" : " ";
    trace(ws, [&] {
        return " Cuota$ " + real(r.Cuota) + " VlrInt$ " + real(r.VlrInt) + " SldTtl$ "
            + real(r.SldTtl) + " Saldo$ " + real(r.Saldo);
    });

    // Insurance alone never makes a line.
    if (r.Cuota + r.VlrInt > 0) {
        const char* label = " ADD QLI FECHA ";
        if (!ws.QLI.add()) {
            ws.QLI.put();
            label = " PUT QLI FECHA ";
        }
        trace(ws, [&] {
            return label + date(dateSerialOf(line.FECHA)) + " VALOR CAPITAL " + real(line.V_K)
                + " VALOR INTERES " + real(line.V_I) + " Saldo$ " + real(r.Saldo);
        });
    }
}

// One installment; false when the balance is used up or there is no
// installment to project.
bool projectInstallment(WorkingStorage& ws, ProgressReport& progress)
{
    Registers& r = *ws.regs;
    QLIRecord& line = ws.QLI.buffer;

    progress.item("Generando Compromisos");
    accrueCommitments(ws);

    r.SldTtl = ws.MSP.VALOR - r.Acum_K;
    trace(ws, [&] {
        return " F_Ini$ " + date(r.F_Ini) + " SldTtl$ " + real(r.SldTtl) + " MSP:Valor "
            + real(ws.MSP.VALOR) + " Acum_k$ " + real(r.Acum_K) + " MSP:Cuota "
            + real(ws.MSP.Cuota);
    });
    if (!(r.SldTtl > 0) || ws.MSP.Cuota == 0)
        return false;

    settleInterest(ws);

    line.FECHA = dateText(r.F_Ini);
    line.V_I = r.VlrInt;
    r.Cuota = ws.MSP.Cuota - r.VlrInt;
    trace(ws, [&] {
        return " Cuota$ " + real(r.Cuota) + " MSP:Cuota " + real(ws.MSP.Cuota) + " VlrInt$ "
            + real(r.VlrInt) + " Loc:ConPag " + whole(ws.LOC.CONPAG) + " Loc:PagCap "
            + real(ws.LOC.PAGCAP);
    });
    if (ws.LOC.CONPAG && ws.LOC.PAGCAP > 0)
        r.Cuota = ws.LOC.PAGCAP;
    trace(ws, [&] {
        return " Cuota$ " + real(r.Cuota) + " SldTtl$ " + real(r.SldTtl) + " Vlr_Cmp$ "
            + real(r.Vlr_Cmp);
    });

    limitCapital(ws);
    line.V_K = r.Cuota;
    r.VlrSeg = 0;
    if (!isBlank(ws.CMP.CPTO_SEG) && ws.MSP.FACTOR > 0)
        chargeInsurance(ws);
    line.V_S = r.VlrSeg;

    enterLine(ws);
    r.Acum_K = r.Acum_K + line.V_K;
    return true;
}

} // namespace

void runProjection(WorkingStorage& ws, ProgressReport& progress)
{
    diagnostics::readDebugSwitch(ws);
    setUp(ws, progress);

    Registers& r = *ws.regs;
    PayrollCalendarCache calendar;
    for (;;) {
        const double passDate = r.F_Ini;
        const double passCapital = r.Acum_K;
        if (!projectInstallment(ws, progress)) {
            diagnostics::flushTrace(ws);
            return;
        }
        advanceInstallmentDate(ws);

        const Stall stall = stallAfterPass(ws, passDate, passCapital);
        if (stall != Stall::None) {
            trace(ws, [&] {
                return " PROYECCION DETENIDA F_Ini$ "
                    + (inCalendar(r.F_Ini) ? date(r.F_Ini) : real(r.F_Ini)) + " Acum_K$ "
                    + real(r.Acum_K) + " Vlr_Cmp$ " + real(r.Vlr_Cmp) + " Loc:DiaPrd "
                    + whole(ws.LOC.DIAPRD);
            });
            diagnostics::flushTrace(ws);
            progress.message(stallMessage(ws, stall, passDate));
            return;
        }
        lookUpPayrollPayment(ws, progress, &calendar);
    }
}

} // namespace tavro::schedule
