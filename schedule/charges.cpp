#include "schedule/charges.h"

#include "platform/decimal.h"
#include "schedule/codes.h"

namespace tavro::schedule {

namespace {

void takeCommitmentsIntoCapital(Registers& r)
{
    r.SldTtl = r.SldTtl - r.VlrFut;
    r.Acum_K = r.Acum_K + r.VlrFut;
}

} // namespace

void chargeInterest(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    const bool anticipated = isCode(ws.MSP.MODALIDAD, "A");
    if (anticipated)
        takeCommitmentsIntoCapital(r);

    r.DiasInt = ws.MSP.DIAS_INT;
    r.BaseAno = isCode(ws.MSP.TIPO_CALEND, "J") ? 365.25 : 360;
    r.TasaPrd = ws.MSP.I / 100 / r.BaseAno * r.DiasInt;
    // The product enters decimal arithmetic through its 15 significant
    // digits, so 1000000 x 0.019999999999999997 is 20000, not 19999.
    r.VlrInt = platform::roundReal(r.SldTtl * r.TasaPrd, 1);
    if (r.VlrInt <= 0)
        r.VlrInt = 0;

    if (isCode(ws.MSP.MODALIDAD, "V"))
        takeCommitmentsIntoCapital(r);
}

void chargeInsurance(WorkingStorage& ws)
{
    Registers& r = *ws.regs;
    if (!(ws.CMP.TOPE_SEG < ws.MSP.VALOR && r.SldTtl > 0))
        return;
    // The formula divides by the payroll type's divisor; without one there
    // is no premium to charge.
    if (ws.TNM.SEG_DIVISOR == 0)
        return;
    r.VlrSeg = ((ws.MSP.FACTOR / 100) * ws.MSP.VALOR) * ws.TNM.SEG_MULT_B * ws.TNM.SEG_MULT_A
        / (ws.TNM.SEG_DIVISOR * 1000);
}

} // namespace tavro::schedule
