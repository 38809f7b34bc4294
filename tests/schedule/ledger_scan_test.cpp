// The ledger scan over a real SQLite ledger: which rows become statement
// lines and commitments, what each line holds, the row value that replaces
// LIB:VALOR after the row's trace line, and the trace lines themselves.
#include "schedule/ledger_scan.h"
#include "schedule_fixture.h"

namespace tavro::test {
namespace {

using schedule::scanLedger;

// Stores ledger rows in a database, runs scanLedger over them and checks what it leaves in the
// workspace. A row travels from the LIB table into the ws.LIB record, then into the statement
// queue QLI and the commitment queue QCP, while Vlr_Cmp keeps the running total. Trace lines,
// progress items and stop messages are recorded along the way and compared as text. The statement
// below is what the scan must build for the loan the fixture sets up, and several tests reuse it.
const std::string kStatement = "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E1' AND  "
                               "LIB.N_PRESTAMO = '77' ORDER BY LIB.FECHA";

// Parameterised by database, so each test body runs once for SQLite and once for PostgreSQL and
// must hold for both unless it skips itself.
class LedgerScanTest : public ScheduleTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
    // The base set-up has to run before loan(), which puts employee E1 and loan 77, the keys in
    // kStatement, into the workspace.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        loan();
    }
    // Rows go in before the scan reads them. A failed insert returns from this helper only, so the
    // scan is skipped and the calling test goes on to its own checks.
    void scan(const std::vector<host::LIBRecord>& rows, bool traced = false)
    {
        ASSERT_TRUE(insertAll(rows));
        ws.LOC.DEBUG = traced ? 1 : 0;
        scanLedger(ws, progress);
    }
    // Queue positions count from 1, which is why the table tests compare case i with line i + 1.
    const QLIRecord& line(int position) const { return ws.QLI.at(position); }
};

TEST_P(LedgerScanTest, StatementKeepsItsDoubleBlanks)
{
    EXPECT_EQ(schedule::ledgerStatement(ws), kStatement);
    // The trailing blank is clipped before quoting, and the apostrophe is doubled so that it stays
    // inside the SQL literal.
    ws.MSP.EMPLEADO = "O'Hara ";
    ws.MSP.N_PRESTAMO = "12-3";
    EXPECT_EQ(schedule::ledgerStatement(ws),
        "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'O''Hara' AND  LIB.N_PRESTAMO = '12-3'"
        " ORDER BY LIB.FECHA");
}

TEST_P(LedgerScanTest, LoanWithoutLedgerRows)
{
    // Rows of another loan of the employee and of another employee's loan 77.
    host::LIBRecord other = ledgerRow(dmy(1, 3, 2021), "N", "C", 100);
    // One row differs only in the loan and the other only in the employee, so both conditions of
    // the statement are needed to leave the result empty.
    other.N_PRESTAMO = "78";
    host::LIBRecord stranger = ledgerRow(dmy(1, 3, 2021), "N", "C", 100);
    stranger.EMPLEADO = "E2";
    scan({ other, stranger }, true);
    EXPECT_EQ(ws.QLI.count(), 0);
    EXPECT_EQ(ws.QCP.count(), 0);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 0);
    EXPECT_EQ(ws.LOC.SQL, kStatement);
    // The filter line is traced even when no row follows it; progress is reported per row, so it
    // stays empty.
    EXPECT_EQ(traceLines(), std::vector<std::string> { "FILTRADO LIB " + kStatement });
    EXPECT_TRUE(progress.items.empty());
}

TEST_P(LedgerScanTest, BlankInstallmentTypeOnlyTracesAndCounts)
{
    scan({ ledgerRow(dmy(1, 3, 2021), "", "C", 100) }, true);
    EXPECT_EQ(ws.QLI.count(), 0);
    EXPECT_EQ(ws.QCP.count(), 0);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 0);
    // The row is still read and reported although it creates neither a line nor a commitment.
    EXPECT_EQ(progress.items, std::vector<std::string> { "Buscando Libranza" });
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> { "FILTRADO LIB " + kStatement,
            "LIB:TP_CUOTA   LIB:FECHA 01.03.2021 LIB:ACUM_PAG 0 "
            "LIB:Valor 100 Lib:tp_cpto C lib:cpto_asoc K01" }));
}

TEST_P(LedgerScanTest, CapitalInterestAndInsuranceOfOneDateMakeOneLine)
{
    scan({ ledgerRow(dmy(1, 3, 2021), "N", "C", 100), ledgerRow(dmy(1, 3, 2021), "N", "I", 20),
        ledgerRow(dmy(1, 3, 2021), "N", "S", 5, 0, "SEG9") });
    ASSERT_EQ(ws.QLI.count(), 1);
    EXPECT_EQ(line(1).FECHA, dateText(dmy(1, 3, 2021)));
    EXPECT_EQ(line(1).V_K, 100);
    EXPECT_EQ(line(1).V_I, 20);
    EXPECT_EQ(line(1).V_S, 5);
    EXPECT_EQ(line(1).V_M, 0);
    EXPECT_EQ(line(1).CONCEPTO, "SEG9"); // from the last row of the date
    EXPECT_EQ(line(1).VAL_POR, " ");
    EXPECT_EQ(line(1).PAGADO, " ");
    // Every commitment row of the date enters the date's entry and Vlr_Cmp$.
    ASSERT_EQ(ws.QCP.count(), 1);
    EXPECT_EQ(ws.QCP.at(1).VLRFUT, 125);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 125);
    EXPECT_EQ(progress.items, std::vector<std::string>(3, "Buscando Libranza"));
}

TEST_P(LedgerScanTest, InterestRowThenCapitalRowOnOneDate)
{
    // The first row of a date adds the line, with capital still 0; the next row of that date
    // updates it, so the trace shows ADD and then PUT with capital 100.
    scan({ ledgerRow(dmy(1, 3, 2021), "N", "I", 20, 0, "INT1"),
             ledgerRow(dmy(1, 3, 2021), "N", "C", 100, 0, "CAP1") },
        true);
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            "FILTRADO LIB " + kStatement,
            "LIB:TP_CUOTA N LIB:FECHA 01.03.2021 LIB:ACUM_PAG 0 LIB:Valor 20 Lib:tp_cpto I "
            "lib:cpto_asoc INT1",
            "ADD QLI FECHA 01.03.2021 CONCEPTO INT1 PAGADO   VALOR CAPITAL 0",
            "LIB:TP_CUOTA N LIB:FECHA 01.03.2021 LIB:ACUM_PAG 0 LIB:Valor 100 Lib:tp_cpto C "
            "lib:cpto_asoc CAP1",
            "PUT QLI FECHA 01.03.2021 CONCEPTO CAP1 PAGADO   VALOR CAPITAL 100",
        }));
}

TEST_P(LedgerScanTest, PaidAmountReplacesTheValueAfterTheTraceLine)
{
    // The row's trace line is written before the paid amount takes over, so it shows 80 while the
    // line, the commitment and LIB.VALOR hold 50.
    scan({ ledgerRow(dmy(5, 4, 2021), "N", "C", 80, 50) }, true);
    ASSERT_EQ(ws.QLI.count(), 1);
    EXPECT_EQ(line(1).V_K, 50);
    EXPECT_EQ(line(1).PAGADO, "!");
    EXPECT_EQ(ws.QCP.at(1).VLRFUT, 50);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 50);
    EXPECT_EQ(ws.LIB.VALOR, 50);
    EXPECT_EQ(traceLines(),
        (std::vector<std::string> {
            "FILTRADO LIB " + kStatement,
            "LIB:TP_CUOTA N LIB:FECHA 05.04.2021 LIB:ACUM_PAG 50 LIB:Valor 80 Lib:tp_cpto C "
            "lib:cpto_asoc K01",
            "ADD QLI FECHA 05.04.2021 CONCEPTO K01  PAGADO ! VALOR CAPITAL 50",
        }));
}

TEST_P(LedgerScanTest, RowValueAndPaidMarker)
{
    // A paid amount counts only when above 0, and it is not capped at the row's value: 95.5
    // replaces 80.
    struct Case {
        const char* name;
        double valor, acumPag, value;
        const char* pagado;
    } cases[] = {
        { "nothing paid", 80, 0, 80, " " },
        { "a negative paid amount does not count", 80, -10, 80, " " },
        { "a paid amount replaces the value", 80, 50, 50, "!" },
        { "a paid amount above the value", 80, 95.5, 95.5, "!" },
    };
    int month = 1;
    std::vector<host::LIBRecord> rows;
    // A month of its own gives each case a separate line, and date order keeps the lines in the
    // order of the table.
    for (const Case& c : cases)
        rows.push_back(ledgerRow(dmy(1, month++, 2021), "N", "C", c.valor, c.acumPag));
    scan(rows);
    ASSERT_EQ(ws.QLI.count(), 4);
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(line(i + 1).V_K, cases[i].value);
        EXPECT_EQ(line(i + 1).PAGADO, cases[i].pagado);
        EXPECT_EQ(ws.QCP.at(i + 1).VLRFUT, cases[i].value);
        total += cases[i].value;
    }
    // The sum is 80 + 80 + 50 + 95.5 = 305.5, which binary doubles hold exactly, so an exact
    // comparison works.
    EXPECT_EQ(ws.regs->Vlr_Cmp, total);
}

TEST_P(LedgerScanTest, LineFillByConceptType)
{
    // "P" matters only for capital, where the second value 70 is shown and VAL_POR is copied; on
    // other types the line keeps a blank VAL_POR. Concepts are fitted to four characters, padded
    // or cut.
    struct Case {
        const char* name;
        const char* tpCpto;
        const char* valPor;
        const char* cptoAsoc;
        double vK, vI, vS;
        const char* lineValPor;
        const char* concepto;
    } cases[] = {
        { "capital", "C", "", "K01", 100, 0, 0, " ", "K01 " },
        { "M is capital", "M", "V", "M1", 100, 0, 0, "V", "M1  " },
        { "blank type is capital", "", "", "", 100, 0, 0, " ", "    " },
        { "P takes the second value", "C", "P", "K01", 70, 0, 0, "P", "K01 " },
        { "interest", "I", "P", "INTE", 0, 100, 0, " ", "INTE" },
        { "insurance", "S", "", "S", 0, 0, 100, " ", "S   " },
        { "another type fills no amount", "X", "P", "XY", 0, 0, 0, " ", "XY  " },
        { "a concept is cut to 4", "C", "", "ABCDEFG", 100, 0, 0, " ", "ABCD" },
    };
    int day = 1;
    std::vector<host::LIBRecord> rows;
    for (const Case& c : cases) {
        // Different days keep the rows from merging into one line. Values of 100 and 70 on every
        // row make it visible which of the two a line took.
        host::LIBRecord r = ledgerRow(dmy(day++, 6, 2021), "N", c.tpCpto, 100, 0, c.cptoAsoc);
        r.VAL_POR = c.valPor;
        r.VALOR2 = 70;
        rows.push_back(r);
    }
    scan(rows);
    ASSERT_EQ(ws.QLI.count(), 8);
    for (int i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line(i + 1).V_K, c.vK);
        EXPECT_EQ(line(i + 1).V_I, c.vI);
        EXPECT_EQ(line(i + 1).V_S, c.vS);
        EXPECT_EQ(line(i + 1).VAL_POR, c.lineValPor);
        EXPECT_EQ(line(i + 1).CONCEPTO, c.concepto);
        // The commitment takes the row value whatever the line shows.
        EXPECT_EQ(ws.QCP.at(i + 1).VLRFUT, 100);
    }
    // Eight rows of 100 each, including the "P" row whose line shows 70 and the "X" row whose line
    // shows no amount.
    EXPECT_EQ(ws.regs->Vlr_Cmp, 800);
}

TEST_P(LedgerScanTest, SeveralCommitmentRowsOnOneDate)
{
    // Vlr_Cmp$ must stay the sum of the QCP amounts, however the rows fall.
    scan({ ledgerRow(dmy(1, 3, 2021), "N", "C", 100), ledgerRow(dmy(1, 3, 2021), "N", "C", 40),
        ledgerRow(dmy(1, 3, 2021), "", "C", 999), ledgerRow(dmy(1, 4, 2021), "N", "C", 7, 2),
        ledgerRow(dmy(1, 4, 2021), "N", "X", 3) });
    // The blank-type row of 999 leaves no mark on its date. The commitments are 100 + 40 = 140 for
    // March and, with the paid 2 replacing 7, 2 + 3 = 5 for April, 145 together.
    ASSERT_EQ(ws.QLI.count(), 2);
    EXPECT_EQ(line(1).V_K, 40); // amounts are assigned: the last capital row wins
    EXPECT_EQ(line(2).V_K, 2);
    EXPECT_EQ(line(2).PAGADO, " "); // from the last row of the date
    ASSERT_EQ(ws.QCP.count(), 2);
    EXPECT_EQ(ws.QCP.at(1).VLRFUT, 140);
    EXPECT_EQ(ws.QCP.at(2).VLRFUT, 5);
    EXPECT_EQ(ws.regs->Vlr_Cmp, 145);
}

TEST_P(LedgerScanTest, LinesInDateOrder)
{
    // Inserted out of date order, with amounts numbered by date, so a scan in insertion order
    // would give 3, 1, 2.
    scan({ ledgerRow(dmy(1, 5, 2021), "N", "C", 3), ledgerRow(dmy(1, 1, 2021), "N", "C", 1),
        ledgerRow(dmy(1, 3, 2021), "N", "C", 2) });
    ASSERT_EQ(ws.QLI.count(), 3);
    EXPECT_EQ(line(1).FECHA, dateText(dmy(1, 1, 2021)));
    EXPECT_EQ(line(2).FECHA, dateText(dmy(1, 3, 2021)));
    EXPECT_EQ(line(3).FECHA, dateText(dmy(1, 5, 2021)));
    EXPECT_EQ(ws.QCP.at(1).VLRFUT, 1);
    EXPECT_EQ(ws.QCP.at(3).VLRFUT, 3);
}

// A ledger date that is not a date used to end the scan without a word.
TEST_P(LedgerScanTest, UnreadableRowIsAStopMessageNotAShortLedger)
{
    if (GetParam() == Backend::Postgres)
        GTEST_SKIP() << "a PostgreSQL date column holds only dates";
    // Readable rows stand on both sides of the bad one. The single line expected at the end shows
    // that the January row was kept and the March row was not reached.
    ASSERT_TRUE(insert(ledgerRow(dmy(1, 1, 2021), "N", "C", 10)));
    ASSERT_TRUE(exec("INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, "
                     "TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('E1', '77', 'K01', '', "
                     "'N', 'C', '2021-02-30', 20, 0, 0)"));
    ASSERT_TRUE(insert(ledgerRow(dmy(1, 3, 2021), "N", "C", 30)));
    scanLedger(ws, progress);
    // An assertion rather than an expectation, because the next checks index the first message.
    ASSERT_EQ(shown.stops.size(), 1u);
    EXPECT_NE(shown.stops[0].find("LIB.FECHA"), std::string::npos) << shown.stops[0];
    EXPECT_NE(shown.stops[0].find("2021-02-30"), std::string::npos) << shown.stops[0];
    EXPECT_NE(shown.stops[0].find("up to the row before it"), std::string::npos) << shown.stops[0];
    // The stop message went out through the progress report the scan was handed.
    EXPECT_EQ(progress.stops, shown.stops);
    EXPECT_EQ(ws.QLI.count(), 1);
}

TEST_P(LedgerScanTest, RejectedStatementIsAStopMessage)
{
    // Without the table the database refuses the statement itself, before a row can be read.
    ASSERT_TRUE(exec("DROP TABLE LIB"));
    scanLedger(ws, progress);
    ASSERT_EQ(shown.stops.size(), 1u);
    // The error text, one blank, the driver's own message.
    host::Table<host::LIBRecord> again(state.LIB);
    // Sending the same statement again yields the driver's own wording, so the expected message
    // need not be spelled out for each database.
    ASSERT_FALSE(again.setSql(kStatement));
    EXPECT_EQ(shown.stops[0], again.error().text + " " + again.error().driverMessage);
    EXPECT_NE(again.error().driverMessage.find("LIB"), std::string::npos);
    EXPECT_EQ(ws.QLI.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, LedgerScanTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const ::testing::TestParamInfo<Backend>& info) {
        // The returned text becomes part of the test's name, and googletest accepts only letters,
        // digits and underscores there.
        return std::string(backendName(info.param));
    });

} // namespace
} // namespace tavro::test
