// The installment date advance: sequences of installment dates on the "C"
// basis (31st rule, February adjustment) and on the others, the byte
// arithmetic of LOC:DIAPRD and the trace lines of the date arithmetic.
#include "schedule/calendar.h"
#include "schedule_fixture.h"

#include <tuple>

namespace tavro::test {
namespace {

using schedule::advanceInstallmentDate;

struct D {
    int day, month, year;
};

// One run of the date advance: each date in next is reached from the one before it, so an error in
// an early period shifts the later ones too.
struct Sequence {
    const char* name;
    const char* basis;
    int32_t amortizacion;
    D start;
    std::vector<D> next; // the installment dates that follow, in order
};

// On the "C" basis a period that would end on the 31st runs one day longer: 01.01.2021 plus 30
// days is 31.01, which becomes 01.02. A period starting in February before its last day and
// reaching or passing that day is shortened by 2 days, or by 1 in a leap year: 01.02.2021 plus 30
// days is 03.03, which becomes 01.03. From the 15th neither end falls on a 31st, so the dates
// drift back: 14.03 plus 30 days is 13.04.
const Sequence kSequences[] = {
    { "C 30 days from the 1st of January 2021", "C", 30, { 1, 1, 2021 },
        { { 1, 2, 2021 }, { 1, 3, 2021 }, { 1, 4, 2021 }, { 1, 5, 2021 }, { 1, 6, 2021 },
            { 1, 7, 2021 }, { 1, 8, 2021 }, { 1, 9, 2021 }, { 1, 10, 2021 }, { 1, 11, 2021 },
            { 1, 12, 2021 }, { 1, 1, 2022 }, { 1, 2, 2022 }, { 1, 3, 2022 } } },
    { "C 30 days over February of a leap year", "C", 30, { 1, 2, 2024 },
        { { 1, 3, 2024 }, { 1, 4, 2024 } } },
    { "C 15 days from the 16th of January 2024", "C", 15, { 16, 1, 2024 },
        { { 1, 2, 2024 }, { 16, 2, 2024 }, { 1, 3, 2024 }, { 16, 3, 2024 }, { 1, 4, 2024 },
            { 16, 4, 2024 }, { 1, 5, 2024 } } },
    { "C 30 days from the 15th moves back in 31-day months", "C", 30, { 15, 1, 2021 },
        { { 14, 2, 2021 }, { 14, 3, 2021 }, { 13, 4, 2021 }, { 13, 5, 2021 }, { 12, 6, 2021 } } },
    { "C 14 days reaching the end of February exactly", "C", 14, { 14, 2, 2021 },
        { { 26, 2, 2021 }, { 10, 3, 2021 } } },
    { "C 15 days: a period starting on the 28th of February is not shortened", "C", 15,
        { 15, 2, 2021 }, { { 28, 2, 2021 }, { 15, 3, 2021 } } },
    { "C 30 days from the 1st of December", "C", 30, { 1, 12, 2021 }, { { 1, 1, 2022 } } },
    { "360-day basis adds the days unchanged", "", 30, { 1, 1, 2021 },
        { { 31, 1, 2021 }, { 2, 3, 2021 } } },
    { "365.25-day basis adds the days unchanged", "J", 30, { 1, 2, 2021 },
        { { 3, 3, 2021 }, { 2, 4, 2021 } } },
};

class CalendarTest : public ScheduleTest { };

TEST_F(CalendarTest, InstallmentDateSequences)
{
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.name);
        // One working storage serves the whole table, so basis, days and start date are set anew
        // for each sequence.
        ws.MSP.TIPO_CALEND = s.basis;
        ws.MSP.AMORTIZACION = s.amortizacion;
        ws.regs->F_Ini = dmy(s.start.day, s.start.month, s.start.year);
        // F_Ini$ is not reset inside this loop; each call goes on from the date the last one left.
        for (const D& want : s.next) {
            advanceInstallmentDate(ws);
            // Comparing formatted dates makes a failure show two readable dates instead of two day
            // serials.
            EXPECT_EQ(platform::formatDate(static_cast<int32_t>(ws.regs->F_Ini), "D6."),
                platform::formatDate(dmy(want.day, want.month, want.year), "D6."));
        }
    }
}

TEST_F(CalendarTest, DaysOfEachPeriodOnTheCommercialCalendar)
{
    // From 16.01.2024 every 15 days: the period lengths LOC:DIAPRD takes.
    ws.MSP.TIPO_CALEND = "C";
    ws.MSP.AMORTIZACION = 15;
    ws.regs->F_Ini = dmy(16, 1, 2024);
    std::vector<int> days;
    for (int i = 0; i < 7; ++i) {
        advanceInstallmentDate(ws);
        days.push_back(ws.LOC.DIAPRD);
    }
    // 16 is 15 plus the day that carries 31.01 to 01.02, and again 31.03 to 01.04. 14 is the
    // period from 16.02, which would end on 02.03 and loses one day in the leap year 2024.
    EXPECT_EQ(days, (std::vector<int> { 16, 15, 14, 15, 16, 15, 15 }));
}

TEST_F(CalendarTest, FebruaryAdjustmentRegisters)
{
    // diasFeb is the number of days taken off the period: 30 minus the last day of February, so 2
    // or 1, when the period starts before that day and reaches it, and 0 otherwise. dayF is set in
    // either case.
    struct Case {
        const char* name;
        D start;
        int32_t amortizacion;
        int32_t diasFeb;
        int dayF;
    } cases[] = {
        { "common year, period over the 28th", { 1, 2, 2021 }, 30, 2, 28 },
        { "leap year, period over the 29th", { 1, 2, 2024 }, 30, 1, 29 },
        { "ends before the last day", { 1, 2, 2021 }, 15, 0, 28 },
        { "ends on the last day", { 14, 2, 2021 }, 14, 2, 28 },
        { "starts on the last day", { 28, 2, 2021 }, 15, 0, 28 },
    };
    ws.MSP.TIPO_CALEND = "C";
    // The cases run on the same registers, so the 0 expected after a leap-year 1 also shows that
    // DiasFeb$ is cleared and not left from the previous call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.MSP.AMORTIZACION = c.amortizacion;
        ws.regs->F_Ini = dmy(c.start.day, c.start.month, c.start.year);
        advanceInstallmentDate(ws);
        EXPECT_EQ(ws.regs->DiasFeb, c.diasFeb);
        EXPECT_EQ(ws.regs->MesIni, 2);
        EXPECT_EQ(ws.regs->DayF, c.dayF);
        EXPECT_EQ(ws.regs->FechaFeb, dmy(c.dayF, 2, c.start.year));
    }
}

TEST_F(CalendarTest, OutsideFebruaryTheFebruaryRegistersKeepTheirValues)
{
    ws.MSP.TIPO_CALEND = "C";
    ws.MSP.AMORTIZACION = 30;
    ws.regs->F_Ini = dmy(1, 2, 2021);
    advanceInstallmentDate(ws); // in February: sets DayF$, FechaFeb$, FechaFin$
    // Kept for comparison: the next period starts on 01.03 and has a different end, so an
    // unchanged value shows that the register wasn't written again.
    const double fechaFin = ws.regs->FechaFin;
    advanceInstallmentDate(ws); // from 01.03
    EXPECT_EQ(ws.regs->MesIni, 3);
    // DiasFeb$ is the exception to the kept values: it was 2 after the February call and must
    // return to 0, or the March period would be shortened as well.
    EXPECT_EQ(ws.regs->DiasFeb, 0);
    EXPECT_EQ(ws.regs->DayF, 28);
    EXPECT_EQ(ws.regs->FechaFin, fechaFin);
}

// The period length is kept modulo 256, both when AMORTIZACION is taken over and when the February
// days are subtracted. A wider type for LOC:DIAPRD would change these dates.
TEST_F(CalendarTest, DayCountIsAByte)
{
    struct Case {
        const char* name;
        const char* basis;
        int32_t amortizacion;
        D start;
        int diaprd;
        D next;
    } cases[] = {
        { "256 days wrap to 0 and the date stands", "", 256, { 1, 1, 2021 }, 0, { 1, 1, 2021 } },
        { "257 days wrap to 1", "", 257, { 1, 1, 2021 }, 1, { 2, 1, 2021 } },
        // 2 days from 26.02.2021 reach the 28th: shortened by 2 to nothing.
        { "2 days shortened to 0", "C", 2, { 26, 2, 2021 }, 0, { 26, 2, 2021 } },
        // 1 day from 27.02.2021: 1 - 2 wraps to 255.
        { "1 day shortened below 0 wraps to 255", "C", 1, { 27, 2, 2021 }, 255, { 9, 11, 2021 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.MSP.TIPO_CALEND = c.basis;
        ws.MSP.AMORTIZACION = c.amortizacion;
        ws.regs->F_Ini = dmy(c.start.day, c.start.month, c.start.year);
        advanceInstallmentDate(ws);
        // The length is checked after the adjustments, and the new date is the start plus exactly
        // this many days: 27.02.2021 plus 255 is 09.11.2021.
        EXPECT_EQ(ws.LOC.DIAPRD, c.diaprd);
        EXPECT_EQ(ws.regs->F_Ini, dmy(c.next.day, c.next.month, c.next.year));
    }
}

// The February line comes between the other two because it is written before the period is
// shortened: it still shows 30 days and the unadjusted end 03.03.2021, while the closing line
// shows 28 days and 01.03.2021. In March there is no such line, and the closing one shows 31 days,
// since 31.03 moved on to 01.04.
TEST_F(CalendarTest, TraceLinesInTheOrderOneThreeTwo)
{
    ws.LOC.DEBUG = 1;
    ws.MSP.TIPO_CALEND = "C";
    ws.MSP.AMORTIZACION = 30;
    ws.regs->F_Ini = dmy(1, 2, 2021);
    advanceInstallmentDate(ws); // February: lines 1, 3, 2
    advanceInstallmentDate(ws); // March: lines 1, 2
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            " Loc:DiaPrd 30 MSP:Amortizacion 30",
            "  DayF$ 28 FechaFeb$ 28.02.2021 FECHA INICIAL 01.02.2021 FECHA "
            "FINAL 03.03.2021 Loc:DiaPrd 30",
            " NUEVA FECHA 01.03.2021 Loc:DiaPrd 28",
            " Loc:DiaPrd 30 MSP:Amortizacion 30",
            " NUEVA FECHA 01.04.2021 Loc:DiaPrd 31",
        }));
}

// Uses the same February period that gives three lines with DEBUG at 1. The switch is not set
// here, as working storage starts with it at 0.
TEST_F(CalendarTest, NoTraceWithTheSwitchOff)
{
    ws.MSP.TIPO_CALEND = "C";
    ws.MSP.AMORTIZACION = 30;
    ws.regs->F_Ini = dmy(1, 2, 2021);
    advanceInstallmentDate(ws);
    EXPECT_TRUE(traceLines().empty());
}

} // namespace
} // namespace tavro::test
