// The interest charge (rate of the period on the projected balance, whole
// units rounded half away from zero in decimal arithmetic, commitments taken
// off before "A" or after "V") and the insurance premium on the loan value.
#include "schedule/charges.h"
#include "schedule_fixture.h"

namespace tavro::test {
namespace {

using schedule::chargeInsurance;
using schedule::chargeInterest;

// Runs two charge routines over tables of cases and compares the figures they leave in ws.regs.
// Inputs travel through shared workspace records: loan data in MSP, payroll type settings in TNM,
// company settings in CMP and running balances in regs. Because one fixture serves a whole table,
// a case must overwrite what the one before it left there.
class ChargesTest : public ScheduleTest { };

TEST_F(ChargesTest, InterestOfThePeriod)
{
    // The rate is a yearly percentage: 24 / 100 / 360 x 30 = 0.02, and 1000000 x 0.02 = 20000.
    // With "A" the commitment goes first, so 900000 x 0.02 = 18000.
    struct Case {
        const char* name;
        double rate;
        int32_t days;
        const char* basis;
        const char* modalidad;
        double sldTtl, vlrFut;
        double vlrInt, sldTtlAfter, acumKAfter;
    } cases[] = {
        { "360-day year", 24, 30, "", "A", 1000000, 0, 20000, 1000000, 0 },
        { "any basis but J is a 360-day year", 24, 30, "C", "V", 1000000, 0, 20000, 1000000, 0 },
        { "365.25-day year rounds 19712.53 up", 24, 30, "J", "A", 1000000, 0, 19713, 1000000, 0 },
        { "A: commitments off before the interest", 24, 30, "", "A", 1000000, 100000, 18000, 900000,
            100000 },
        { "V: commitments off after the interest", 24, 30, "", "V", 1000000, 100000, 20000, 900000,
            100000 },
        { "no interest days", 24, 0, "", "A", 1000000, 0, 0, 1000000, 0 },
        { "no rate", 0, 30, "", "A", 1000000, 0, 0, 1000000, 0 },
        { "a negative product gives 0", 24, 30, "", "A", -1000000, 0, 0, -1000000, 0 },
        // 0.36 / 360 x 30 is 0.03 within 15 digits: 50 x 0.03 = 1.5 rounds to 2.
        { "exactly half rounds away from zero", 36, 30, "", "A", 50, 0, 2, 50, 0 },
        { "2.5 rounds to 3, not to the even 2", 12, 30, "", "A", 250, 0, 3, 250, 0 },
        { "just under a half rounds down", 12, 30, "", "A", 249, 0, 2, 249, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *ws.regs = Registers {};
        // The registers have just been reset, so Acum_K starts at 0 and its expected value is what
        // this one call added.
        ws.MSP.I = c.rate;
        ws.MSP.DIAS_INT = c.days;
        ws.MSP.TIPO_CALEND = c.basis;
        ws.MSP.MODALIDAD = c.modalidad;
        ws.regs->SldTtl = c.sldTtl;
        ws.regs->VlrFut = c.vlrFut;
        chargeInterest(ws);
        EXPECT_EQ(ws.regs->VlrInt, c.vlrInt);
        EXPECT_EQ(ws.regs->SldTtl, c.sldTtlAfter);
        EXPECT_EQ(ws.regs->Acum_K, c.acumKAfter);
        EXPECT_EQ(ws.regs->DiasInt, c.days);
    }
}

TEST_F(ChargesTest, RateOfThePeriod)
{
    ws.MSP.I = 24;
    ws.MSP.DIAS_INT = 30;
    ws.regs->SldTtl = 1000000;
    chargeInterest(ws);
    EXPECT_EQ(ws.regs->BaseAno, 360);
    EXPECT_DOUBLE_EQ(ws.regs->TasaPrd, 0.02);

    // Rate and days carry over from the first call; only the year basis changes.
    ws.MSP.TIPO_CALEND = "J";
    chargeInterest(ws);
    // 365.25 has an exact binary form and can be compared exactly, while the computed rate needs a
    // tolerance.
    EXPECT_EQ(ws.regs->BaseAno, 365.25);
    EXPECT_DOUBLE_EQ(ws.regs->TasaPrd, 0.24 / 365.25 * 30);
}

TEST_F(ChargesTest, InsurancePremium)
{
    // The 250 follows from 1000000 x 50 / 100 = 500000, times 2, divided by 4 x 1000. The loan
    // value must be strictly above the ceiling: 999999.99 still charges, 1000000 does not.
    struct Case {
        const char* name;
        double valor, factor, multB, multA, divisor, tope, sldTtl;
        double vlrSeg;
    } cases[] = {
        { "premium on the loan value", 1000000, 50, 1, 2, 4, 0, 1, 250 },
        { "the balance does not matter", 1000000, 50, 1, 2, 4, 0, 999999, 250 },
        { "loan value just above the ceiling", 1000000, 50, 1, 2, 4, 999999.99, 5, 250 },
        { "loan value equal to the ceiling", 1000000, 50, 1, 2, 4, 1000000, 5, 0 },
        { "no balance left", 1000000, 50, 1, 2, 4, 0, 0, 0 },
        { "negative balance", 1000000, 50, 1, 2, 4, 0, -1, 0 },
        { "payroll type without a divisor", 1000000, 50, 1, 2, 0, 0, 5, 0 },
        { "not rounded", 1000, 1, 1, 1, 3, 0, 5, 1000 * 0.01 / 3000.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.MSP.VALOR = c.valor;
        ws.MSP.FACTOR = c.factor;
        ws.TNM.SEG_MULT_B = c.multB;
        ws.TNM.SEG_MULT_A = c.multA;
        ws.TNM.SEG_DIVISOR = c.divisor;
        ws.CMP.TOPE_SEG = c.tope;
        ws.regs->SldTtl = c.sldTtl;
        // The registers are not reset as a whole here, so a 250 left by the previous case would
        // otherwise show up where 0 is expected.
        ws.regs->VlrSeg = 0;
        chargeInsurance(ws);
        EXPECT_DOUBLE_EQ(ws.regs->VlrSeg, c.vlrSeg);
    }
}

} // namespace
} // namespace tavro::test
