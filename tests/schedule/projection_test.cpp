// The projection phase over a real SQLite host database: the loop's exits,
// the capital limits, payroll's figures, the stop of a loan that cannot end,
// and the whole trace of a small loan worked out by hand.
#include "schedule/projection.h"
#include "schedule_fixture.h"

namespace tavro::test {
namespace {

using schedule::runProjection;

struct Line {
    int32_t fecha;
    double vK, vI, vS;
    std::string pagado;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << platform::formatDate(l.fecha, "D6.") << " K " << l.vK << " I " << l.vI << " S "
              << l.vS << " '" << l.pagado << "'";
}

class ProjectionTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        host::MSPRecord& m = loan();
        m.F_INICIO = dmy(1, 1, 2021);
        m.VALOR = 1000;
        m.VLR_TOTAL = 1000;
        m.VLR_PAGADO = 100; // Saldo$ 900: a line above it is marked "!"
        m.Cuota = 300;
        m.AMORTIZACION = 30;
        m.DIAS_INT = 30;
        m.TIPO_CALEND = "";
        m.MODALIDAD = "A";
        ws.EMP = employeeRecord("E1", "01", "01");
        ws.CMP = loanClassRecord("L1");
    }
    // Interest at 12 % a year: 1 % for a 30-day period on the 360-day year.
    void withInterest()
    {
        ws.CMP.CPTO_INT = "INT";
        ws.MSP.I = 12;
    }
    void commitment(int32_t fecha, double valor)
    {
        ASSERT_TRUE(insert(ledgerRow(fecha, "N", "C", valor)));
    }
    std::vector<Line> lines() const
    {
        std::vector<Line> all;
        for (int32_t i = 1; i <= ws.QLI.count(); ++i) {
            const QLIRecord& l = ws.QLI.at(i);
            all.push_back({ dateSerialOf(l.FECHA), l.V_K, l.V_I, l.V_S, l.PAGADO });
        }
        return all;
    }
};

TEST_F(ProjectionTest, NoInstallmentMeansNoProjectedLine)
{
    switchTraceOn();
    ws.MSP.Cuota = 0;
    runProjection(ws, progress);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            "FILTRADO LIB SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E1' AND  "
            "LIB.N_PRESTAMO = '77' ORDER BY LIB.FECHA",
            "Records(QCP) 0 F_Ini$ 01.01.2021 Vlr_Cmp$ 0",
            " Vlr_Cmp$ 0 VlrFut$ 0",
            " F_Ini$ 01.01.2021 SldTtl$ 1000 MSP:Valor 1000 Acum_k$ 0 "
            "MSP:Cuota 0",
        }));
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(ProjectionTest, NoLoanValueMeansNoProjectedLine)
{
    for (double valor : { 0.0, -500.0 }) {
        SCOPED_TRACE(valor);
        ws.QLI.clear();
        ws.MSP.VALOR = valor;
        runProjection(ws, progress);
        EXPECT_TRUE(lines().empty());
    }
}

// The last installment, larger than the balance and with no commitment open,
// used to be held at 0 by the commitment limit, and the loop never ended.
TEST_F(ProjectionTest, LastInstallmentCutToTheBalanceEndsTheLoop)
{
    runProjection(ws, progress);
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 1, 2021), 300, 0, 0, "!" },
            { dmy(31, 1, 2021), 300, 0, 0, " " },
            { dmy(2, 3, 2021), 300, 0, 0, " " },
            { dmy(1, 4, 2021), 100, 0, 0, " " },
        }));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_EQ(ws.regs->Acum_K, 1000);
    // Four installments and the pass that ends.
    EXPECT_EQ(progress.items, std::vector<std::string>(5, "Generando Compromisos"));
}

TEST_F(ProjectionTest, WithoutInterestTheCommitmentsGoStraightIntoTheCapital)
{
    // MODALIDAD neither A nor V, or a class without interest: no interest.
    for (const char* how : { "modalidad", "class" }) {
        SCOPED_TRACE(how);
        ws.QLI.clear();
        ws.MSP.I = 12;
        ws.CMP.CPTO_INT = std::string(how) == "class" ? "" : "INT";
        ws.MSP.MODALIDAD = std::string(how) == "class" ? "A" : "X";
        ASSERT_TRUE(exec("DELETE FROM LIB"));
        commitment(dmy(15, 1, 2021), 200);
        runProjection(ws, progress);
        // 31.01: the 200 due enter Acum_K$ while SldTtl$ stays 700 for the pass.
        EXPECT_EQ(lines(),
            (std::vector<Line> {
                { dmy(1, 1, 2021), 300, 0, 0, "!" },
                { dmy(15, 1, 2021), 200, 0, 0, " " },
                { dmy(31, 1, 2021), 300, 0, 0, " " },
                { dmy(2, 3, 2021), 200, 0, 0, " " },
            }));
    }
}

TEST_F(ProjectionTest, InterestAboveTheInstallmentSettlesTheWholeBalance)
{
    withInterest();
    ws.MSP.Cuota = 5; // the interest of 10 leaves -5 of capital
    runProjection(ws, progress);
    EXPECT_EQ(lines(), (std::vector<Line> { { dmy(1, 1, 2021), 1000, 10, 0, "!" } }));
}

TEST_F(ProjectionTest, OpenCommitmentsHoldTheCapitalAtZero)
{
    withInterest();
    commitment(dmy(1, 3, 2021), 900);
    runProjection(ws, progress);
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 1, 2021), 0, 10, 0, "!" },
            { dmy(31, 1, 2021), 0, 10, 0, "!" },
            { dmy(1, 3, 2021), 900, 0, 0, " " },
            // "A": the 900 due leave the balance before its interest.
            { dmy(2, 3, 2021), 100, 1, 0, " " },
        }));
}

TEST_F(ProjectionTest, HeldInstallmentWithoutInterestAddsNoLineButTheDateMoves)
{
    commitment(dmy(1, 3, 2021), 800);
    runProjection(ws, progress);
    // 01.01 and 31.01 carry nothing. On 02.03 the 800 enter the capital and
    // the installment is taken from the pass's balance of 1000, above Saldo$.
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 3, 2021), 800, 0, 0, " " },
            { dmy(2, 3, 2021), 300, 0, 0, "!" },
        }));
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(ProjectionTest, PayrollFiguresReplaceTheComputedOnes)
{
    withInterest();
    ASSERT_TRUE(insertAll<host::CPRRecord>({
        [] {
            host::CPRRecord r;
            host::clearRecord(r);
            r.TIPO_NOM = "01", r.CLASE_NOM = "01", r.ANO = "2021", r.MES = "01", r.PERIODO = "01";
            r.F_INICIAL = dmy(1, 1, 2021), r.F_FINAL = dmy(31, 1, 2021);
            return r;
        }(),
    }));
    host::PCDRecord d;
    host::clearRecord(d);
    d.TIPO_NOM = "01", d.CLASE_NOM = "01", d.EMPLEADO = "E1", d.N_PRESTAMO = "77";
    d.ANO = "2021", d.MES = "01", d.PERIODO = "01";
    d.ACUM_ANT = 100, d.ACUM_ACT = 350, d.VLR_INT = 7;
    ASSERT_TRUE(insert(d));
    runProjection(ws, progress);
    // 01.01 is the first installment: computed although payroll deducted in
    // its period. 31.01 lies in the same period and takes payroll's 250 and 7.
    const std::vector<Line> all = lines();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], (Line { dmy(1, 1, 2021), 290, 10, 0, "!" }));
    EXPECT_EQ(all[1], (Line { dmy(31, 1, 2021), 250, 7, 0, " " }));
    EXPECT_EQ(all[2].vI, 5); // 1000 - 540 = 460 at 1 %, rounded half away from zero
}

TEST_F(ProjectionTest, ProjectedLineOnALedgerDateIsASecondLine)
{
    commitment(dmy(31, 1, 2021), 50);
    runProjection(ws, progress);
    const std::vector<Line> all = lines();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1], (Line { dmy(31, 1, 2021), 50, 0, 0, " " })); // the ledger's line
    EXPECT_EQ(all[2], (Line { dmy(31, 1, 2021), 300, 0, 0, " " })); // then the installment
}

TEST_F(ProjectionTest, InsurancePerInstallment)
{
    ws.CMP.CPTO_SEG = "SEG";
    ws.MSP.FACTOR = 10;
    ws.TNM.SEG_MULT_A = 1;
    ws.TNM.SEG_MULT_B = 2;
    ws.TNM.SEG_DIVISOR = 1;
    ws.MSP.Cuota = 600;
    runProjection(ws, progress);
    // (10 / 100 x 1000) x 2 x 1 / 1000 = 0.2 on each installment.
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 1, 2021), 600, 0, 0.2, "!" },
            { dmy(31, 1, 2021), 400, 0, 0.2, " " },
        }));
}

TEST_F(ProjectionTest, CommitmentsThatUseUpTheBalanceCarryNoPremium)
{
    withInterest();
    ws.CMP.CPTO_SEG = "SEG";
    ws.MSP.FACTOR = 10;
    ws.TNM.SEG_MULT_A = 1;
    ws.TNM.SEG_MULT_B = 1;
    ws.TNM.SEG_DIVISOR = 1;
    // Due on the first installment: "A" takes the 1000 off the balance
    // before the interest, leaving nothing to insure or to pay.
    commitment(dmy(1, 1, 2021), 1000);
    runProjection(ws, progress);
    EXPECT_EQ(lines(), (std::vector<Line> { { dmy(1, 1, 2021), 1000, 0, 0, " " } }));
    EXPECT_EQ(ws.regs->VlrSeg, 0);
    EXPECT_EQ(ws.regs->Acum_K, 1000);
}

TEST_F(ProjectionTest, LoanThatCannotEndStopsWithItsMessage)
{
    // 256 days are 0 in the byte: the date stands, and the open commitment
    // of 900 holds every installment at 0.
    switchTraceOn();
    ws.MSP.AMORTIZACION = 256;
    commitment(dmy(1, 6, 2021), 900);
    runProjection(ws, progress);
    EXPECT_EQ(lines(), (std::vector<Line> { { dmy(1, 6, 2021), 900, 0, 0, " " } }));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0],
        "The projection of loan 77 stopped: the installment of 01.01.2021 paid no capital "
        "and the installment date did not move (0 days for MSP.AMORTIZACION 256), so every "
        "further installment would be the same. The statement shows the installments "
        "projected up to there; check the loan's installment (MSP.CUOTA), its days between "
        "installments (MSP.AMORTIZACION) and its open commitments in LIB.");
    const std::vector<std::string> trace = traceLines();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(),
        " PROYECCION DETENIDA F_Ini$ 01.01.2021 Acum_K$ 0 Vlr_Cmp$ 900 "
        "Loc:DiaPrd 0");
    EXPECT_EQ(progress.items,
        (std::vector<std::string> { "Buscando Libranza", "Generando Compromisos" }));
}

TEST_F(ProjectionTest, StandingDateWithCapitalPaidStillEnds)
{
    ws.MSP.AMORTIZACION = 256;
    runProjection(ws, progress);
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 1, 2021), 300, 0, 0, "!" },
            { dmy(1, 1, 2021), 300, 0, 0, " " },
            { dmy(1, 1, 2021), 300, 0, 0, " " },
            { dmy(1, 1, 2021), 100, 0, 0, " " },
        }));
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(ProjectionTest, InstallmentDatesBeyondTheCalendarStop)
{
    ws.MSP.F_INICIO = dmy(1, 9, 2074);
    ws.MSP.Cuota = 100;
    runProjection(ws, progress);
    // 01.10.2074 + 30 days is past 11.10.2074, the last five-digit serial.
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 9, 2074), 100, 0, 0, "!" },
            { dmy(1, 10, 2074), 100, 0, 0, " " },
        }));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("after the installment of 01.10.2074 the next installment "
                                     "date lies beyond 11.10.2074"),
        std::string::npos)
        << shown.messages[0];
    EXPECT_NE(shown.messages[0].find("with 800 still to pay"), std::string::npos)
        << shown.messages[0];
}

TEST_F(ProjectionTest, LoanPaidOffAtTheEndOfTheCalendarNeedsNoMessage)
{
    ws.MSP.F_INICIO = dmy(1, 9, 2074);
    ws.MSP.Cuota = 500;
    runProjection(ws, progress);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(ProjectionTest, LoanWithoutFirstInstallmentDateStops)
{
    ws.MSP.F_INICIO = 0;
    runProjection(ws, progress);
    EXPECT_EQ(lines().size(), 1u);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("its first installment date (MSP.F_INICIO) is empty"),
        std::string::npos)
        << shown.messages[0];
}

// The same on both databases.
class WholeTraceTest : public ProjectionTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

// The trace of a whole small loan, every line worked out by hand:
// value 1000, installment 400, 12 % a year on 30 days of the 360-day year,
// "A" timing, the "C" calendar from 01.01.2021, a commitment of 100 on
// 15.01.2021, payroll deducting 350 of capital and 9 of interest in March,
// Saldo$ 900.
TEST_P(WholeTraceTest, SmallLoan)
{
    switchTraceOn();
    withInterest();
    ws.MSP.Cuota = 400;
    ws.MSP.TIPO_CALEND = "C";
    ws.CMP.CPTO_SEG = "SEG";
    ws.MSP.FACTOR = 10;
    ws.TNM.SEG_MULT_A = 1;
    ws.TNM.SEG_MULT_B = 1;
    ws.TNM.SEG_DIVISOR = 1;
    commitment(dmy(15, 1, 2021), 100);
    host::CPRRecord march;
    host::clearRecord(march);
    march.TIPO_NOM = "01", march.CLASE_NOM = "01", march.ANO = "2021", march.MES = "03";
    march.PERIODO = "01", march.F_INICIAL = dmy(1, 3, 2021), march.F_FINAL = dmy(31, 3, 2021);
    ASSERT_TRUE(insert(march));
    host::PCDRecord paid;
    host::clearRecord(paid);
    paid.TIPO_NOM = "01", paid.CLASE_NOM = "01", paid.EMPLEADO = "E1", paid.N_PRESTAMO = "77";
    paid.ANO = "2021", paid.MES = "03", paid.PERIODO = "01";
    paid.ACUM_ANT = 0, paid.ACUM_ACT = 350, paid.VLR_INT = 9;
    ASSERT_TRUE(insert(paid));

    runProjection(ws, progress);

    const std::vector<std::string> expected = {
        "FILTRADO LIB SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E1' AND  LIB.N_PRESTAMO = '77' "
        "ORDER BY LIB.FECHA",
        "LIB:TP_CUOTA N LIB:FECHA 15.01.2021 LIB:ACUM_PAG 0 LIB:Valor 100 Lib:tp_cpto C "
        "lib:cpto_asoc K01",
        "ADD QLI FECHA 15.01.2021 CONCEPTO K01  PAGADO   VALOR CAPITAL 100",
        // 01.01.2021: the commitment is not due; 1 % of 1000 is 10.
        "Records(QCP) 1 F_Ini$ 01.01.2021 Vlr_Cmp$ 100",
        " QCP:Fecha 15.01.2021 F_Ini$ 01.01.2021 QCP:VlrFut 100 VlrFut$ 0",
        " Vlr_Cmp$ 100 VlrFut$ 0",
        " F_Ini$ 01.01.2021 SldTtl$ 1000 MSP:Valor 1000 Acum_k$ 0 MSP:Cuota 400",
        " Interes# 1 Acum_K$ 0 VlrFut$ 0 VlrInt$ 10",
        " Cuota$ 390 MSP:Cuota 400 VlrInt$ 10 Loc:ConPag 0 Loc:PagCap 0",
        " Cuota$ 390 SldTtl$ 1000 Vlr_Cmp$ 100",
        " Cuota$ 390 VlrInt$ 10 SldTtl$ 1000 Saldo$ 900",
        " ADD QLI FECHA 01.01.2021 VALOR CAPITAL 390 VALOR INTERES 10 Saldo$ 900",
        " Loc:DiaPrd 30 MSP:Amortizacion 30",
        " NUEVA FECHA 01.02.2021 Loc:DiaPrd 31",
        // 01.02.2021: the 100 fall due and leave the balance before the
        // interest: 1 % of 510 is 5.1, rounded to 5.
        "Records(QCP) 1 F_Ini$ 01.02.2021 Vlr_Cmp$ 100",
        " QCP:Fecha 15.01.2021 F_Ini$ 01.02.2021 QCP:VlrFut 100 VlrFut$ 0",
        " Vlr_Cmp$ 0 VlrFut$ 100",
        " F_Ini$ 01.02.2021 SldTtl$ 610 MSP:Valor 1000 Acum_k$ 390 MSP:Cuota 400",
        " Interes# 1 Acum_K$ 490 VlrFut$ 100 VlrInt$ 5",
        " Cuota$ 395 MSP:Cuota 400 VlrInt$ 5 Loc:ConPag 0 Loc:PagCap 0",
        " Cuota$ 395 SldTtl$ 510 Vlr_Cmp$ 0",
        " Cuota$ 395 VlrInt$ 5 SldTtl$ 510 Saldo$ 900",
        " ADD QLI FECHA 01.02.2021 VALOR CAPITAL 395 VALOR INTERES 5 Saldo$ 900",
        " Loc:DiaPrd 30 MSP:Amortizacion 30",
        "  DayF$ 28 FechaFeb$ 28.02.2021 FECHA INICIAL 01.02.2021 FECHA FINAL 03.03.2021 "
        "Loc:DiaPrd 30",
        " NUEVA FECHA 01.03.2021 Loc:DiaPrd 28",
        // 01.03.2021: payroll's 9 and 350; the capital is cut to the 115 left.
        "Records(QCP) 1 F_Ini$ 01.03.2021 Vlr_Cmp$ 0",
        " QCP:Fecha 15.01.2021 F_Ini$ 01.03.2021 QCP:VlrFut 0 VlrFut$ 0",
        " Vlr_Cmp$ 0 VlrFut$ 0",
        " F_Ini$ 01.03.2021 SldTtl$ 115 MSP:Valor 1000 Acum_k$ 885 MSP:Cuota 400",
        " Interes# 1 Acum_K$ 885 VlrFut$ 0 VlrInt$ 9",
        " Cuota$ 391 MSP:Cuota 400 VlrInt$ 9 Loc:ConPag 1 Loc:PagCap 350",
        " Cuota$ 350 SldTtl$ 115 Vlr_Cmp$ 0",
        " Cuota$ 115 VlrInt$ 9 SldTtl$ 115 Saldo$ 900",
        " ADD QLI FECHA 01.03.2021 VALOR CAPITAL 115 VALOR INTERES 9 Saldo$ 900",
        " Loc:DiaPrd 30 MSP:Amortizacion 30",
        " NUEVA FECHA 01.04.2021 Loc:DiaPrd 31",
        // 01.04.2021: nothing left.
        "Records(QCP) 1 F_Ini$ 01.04.2021 Vlr_Cmp$ 0",
        " QCP:Fecha 15.01.2021 F_Ini$ 01.04.2021 QCP:VlrFut 0 VlrFut$ 0",
        " Vlr_Cmp$ 0 VlrFut$ 0",
        " F_Ini$ 01.04.2021 SldTtl$ 0 MSP:Valor 1000 Acum_k$ 1000 MSP:Cuota 400",
    };
    const std::vector<std::string> actual = traceLines();
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        SCOPED_TRACE("trace line " + std::to_string(i + 1));
        EXPECT_EQ(i < actual.size() ? actual[i] : "(missing)",
            i < expected.size() ? expected[i] : "(extra)");
    }
    EXPECT_EQ(lines(),
        (std::vector<Line> {
            { dmy(1, 1, 2021), 390, 10, 0.1, "!" },
            { dmy(15, 1, 2021), 100, 0, 0, " " },
            { dmy(1, 2, 2021), 395, 5, 0.1, " " },
            { dmy(1, 3, 2021), 115, 9, 0.1, " " },
        }));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_TRUE(shown.stops.empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, WholeTraceTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const ::testing::TestParamInfo<Backend>& info) {
        return std::string(backendName(info.param));
    });

} // namespace
} // namespace tavro::test
