// The commitment accrual: the commitments due on or before the installment
// date are released into VlrFut$ once, their entries set to 0, and Vlr_Cmp$
// lowered by what was released.
#include "schedule/accrual.h"
#include "schedule_fixture.h"

namespace tavro::test {
namespace {

using schedule::accrueCommitments;
using schedule::commitmentsOpen;

class AccrualTest : public ScheduleTest {
protected:
    // Queues one entry and raises Vlr_Cmp$ by the same amount, so that before an accrual Vlr_Cmp$
    // equals the sum of the open entries. A test that sets up entries without this helper has to
    // keep the two in step itself.
    void commitment(int32_t fecha, double amount)
    {
        ws.QCP.buffer.FECHA = dateText(fecha);
        ws.QCP.buffer.VLRFUT = amount;
        ws.QCP.add();
        ws.regs->Vlr_Cmp += amount;
    }
    std::vector<double> openAmounts() const
    {
        std::vector<double> amounts;
        // Queue positions count from 1, so the last entry is at count() itself.
        for (int32_t i = 1; i <= ws.QCP.count(); ++i)
            amounts.push_back(ws.QCP.at(i).VLRFUT);
        return amounts;
    }
};

TEST_F(AccrualTest, ReleasesWhatIsDueOnAndAroundTheInstallmentDate)
{
    // Commitments the day before, on, and the day after 15.03.2021.
    commitment(dmy(14, 3, 2021), 100);
    commitment(dmy(15, 3, 2021), 20);
    commitment(dmy(16, 3, 2021), 3);

    // The steps share one queue and build on each other, so their order matters. The 123 queued at
    // the start falls to 3 once 100 and 20 are released, then to 0.
    struct Step {
        const char* name;
        int32_t fIni;
        double vlrFut, vlrCmp;
        std::vector<double> open;
    } steps[] = {
        { "before every date", dmy(13, 3, 2021), 0, 123, { 100, 20, 3 } },
        { "the day before and the day itself", dmy(15, 3, 2021), 120, 3, { 0, 0, 3 } },
        { "the same date again releases nothing", dmy(15, 3, 2021), 0, 3, { 0, 0, 3 } },
        { "the last one, a day later", dmy(16, 3, 2021), 3, 0, { 0, 0, 0 } },
        { "after everything", dmy(1, 1, 2022), 0, 0, { 0, 0, 0 } },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ws.regs->F_Ini = s.fIni;
        accrueCommitments(ws);
        // VlrFut$ holds what this one call released, not a running total: it is 120 in the second
        // step and back to 0 in the third, where the same date finds those entries already at 0.
        EXPECT_EQ(ws.regs->VlrFut, s.vlrFut);
        EXPECT_EQ(ws.regs->Vlr_Cmp, s.vlrCmp);
        EXPECT_EQ(openAmounts(), s.open);
        // The index ends one past the last of the three entries even when nothing is due, so the
        // pass goes through the whole queue and doesn't stop at the first later date.
        EXPECT_EQ(ws.regs->IdxQcp, 4);
    }
}

TEST_F(AccrualTest, EverythingBeforeTheFirstInstallmentGoesAtOnce)
{
    commitment(dmy(1, 1, 2020), 10);
    commitment(dmy(1, 6, 2020), 20);
    commitment(dmy(31, 12, 2020), 30);
    ws.regs->F_Ini = dmy(1, 1, 2021);
    accrueCommitments(ws);
    EXPECT_EQ(ws.regs->VlrFut, 60);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 0);
    EXPECT_FALSE(commitmentsOpen(ws));
}

TEST_F(AccrualTest, OpenMeansAnEntryAboveZero)
{
    EXPECT_FALSE(commitmentsOpen(ws));
    commitment(dmy(1, 1, 2021), 0);
    EXPECT_FALSE(commitmentsOpen(ws));
    // A negative entry doesn't count as open.
    commitment(dmy(2, 1, 2021), -5);
    EXPECT_FALSE(commitmentsOpen(ws));
    // The entries now add up to -4.99, yet this one alone makes the queue open: each entry is
    // judged by itself, not by the sum.
    commitment(dmy(3, 1, 2021), 0.01);
    EXPECT_TRUE(commitmentsOpen(ws));
}

TEST_F(AccrualTest, EmptyQueueTrace)
{
    ws.LOC.DEBUG = 1;
    // Set directly, with no entry behind it, to show that an accrual over an empty queue leaves
    // the amount as it was.
    ws.regs->Vlr_Cmp = 7.5;
    ws.regs->F_Ini = dmy(1, 1, 2021);
    accrueCommitments(ws);
    EXPECT_EQ(ws.regs->VlrFut, 0);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 7.5);
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            "Records(QCP) 0 F_Ini$ 01.01.2021 Vlr_Cmp$ 7.5",
            " Vlr_Cmp$ 7.5 VlrFut$ 0",
        }));
}

TEST_F(AccrualTest, TraceShowsEachEntryWithTheSumBeforeIt)
{
    commitment(dmy(10, 1, 2021), 100.25);
    commitment(dmy(20, 1, 2021), 50);
    commitment(dmy(1, 2, 2021), 9);
    ws.LOC.DEBUG = 1;
    // The entry of 20.01.2021 is still released, as its date is not after F_Ini$.
    ws.regs->F_Ini = dmy(20, 1, 2021) + 0.75; // a fraction of a day is cut in the trace
    accrueCommitments(ws);
    // Each entry is traced before its amount is added, so the sum lags one line behind: 0, then
    // 100.25, then 150.25. The entry of 01.02.2021 is traced although it isn't due, and its 9 is
    // what stays in Vlr_Cmp$ from 159.25.
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            "Records(QCP) 3 F_Ini$ 20.01.2021 Vlr_Cmp$ 159.25",
            " QCP:Fecha 10.01.2021 F_Ini$ 20.01.2021 QCP:VlrFut 100.25 VlrFut$ 0",
            " QCP:Fecha 20.01.2021 F_Ini$ 20.01.2021 QCP:VlrFut 50 VlrFut$ 100.25",
            " QCP:Fecha 01.02.2021 F_Ini$ 20.01.2021 QCP:VlrFut 9 VlrFut$ 150.25",
            " Vlr_Cmp$ 9 VlrFut$ 150.25",
        }));
}

} // namespace
} // namespace tavro::test
