// The payroll payment lookup over a real calendar (SQLite and PostgreSQL):
// the period that contains the installment date (first and last day
// included, years before the date's never searched, month-then-period order
// deciding), the deduction record of the loan in it, and the calendar rows
// and the loan's deduction rows kept within a call giving the same answers
// as reading them anew.
#include "schedule/payroll_lookup.h"
#include "schedule_fixture.h"

namespace tavro::test {
namespace {

using schedule::lookUpPayrollPayment;
using schedule::PayrollCalendarCache;

// Fills a payroll calendar (CPR) and a deduction table (PCD), then asks lookUpPayrollPayment which
// period holds a date and what was deducted in it. The date goes in through regs.F_Ini and the
// answer comes back in six LOC fields, which the fixture's lookUp gathers into one comparable
// value. Most tests state the expected answer outright; others run the same date with and without
// a PayrollCalendarCache and require equal results. A cache stands for one call, so a test that
// wants fresh data creates a new one. The two builders here supply the table rows.
host::CPRRecord period(const std::string& ano, const std::string& mes, const std::string& periodo,
    int32_t from, int32_t to, const std::string& tipoNom = "01")
{
    host::CPRRecord r;
    host::clearRecord(r);
    r.TIPO_NOM = tipoNom;
    r.CLASE_NOM = "01";
    r.ANO = ano;
    r.MES = mes;
    r.PERIODO = periodo;
    r.F_INICIAL = from;
    r.F_FINAL = to;
    return r;
}

// Capital deducted is the difference between the two accumulated amounts: 500 before and 800 after
// mean 300. Payroll type, class and employee are fixed to the values the fixture's employee record
// carries, so only period and loan vary.
host::PCDRecord deduction(const std::string& ano, const std::string& mes,
    const std::string& periodo, double acumAnt, double acumAct, double vlrInt,
    const std::string& loan = "77")
{
    host::PCDRecord r;
    host::clearRecord(r);
    r.TIPO_NOM = "01";
    r.CLASE_NOM = "01";
    r.EMPLEADO = "E1";
    r.N_PRESTAMO = loan;
    r.ANO = ano;
    r.MES = mes;
    r.PERIODO = periodo;
    r.ACUM_ANT = acumAnt;
    r.ACUM_ACT = acumAct;
    r.VLR_INT = vlrInt;
    return r;
}

// The defaulted equality compares members one by one, the amounts exactly, so a period found
// without a deduction differs from no period at all.
struct Found {
    std::string ano, mes, periodo;
    int conpag;
    double pagint, pagcap;
    bool operator==(const Found&) const = default;
};

// googletest picks up this operator for its failure messages; without it a mismatch would be
// printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "'" << f.ano << "/" << f.mes << "/" << f.periodo << "' conpag " << f.conpag
              << " pagint " << f.pagint << " pagcap " << f.pagcap;
}

// Each test runs against both databases. The employee record set up here supplies the payroll type
// and class that restrict the calendar search.
class PayrollLookupTest : public ScheduleTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
    void SetUp() override
    {
        ScheduleTest::SetUp();
        loan();
        ws.EMP = employeeRecord("E1", "01", "01");
    }
    tavro::test::RecordingProgress progress;
    // Without a cache the lookup reads the database anew. The results are copied out of the
    // workspace, so a later lookup cannot alter an answer kept for comparison.
    Found lookUp(int32_t day, PayrollCalendarCache* cache = nullptr)
    {
        ws.regs->F_Ini = day;
        lookUpPayrollPayment(ws, progress, cache);
        return { ws.LOC.ANOPAG, ws.LOC.MESPAG, ws.LOC.PRDPAG, ws.LOC.CONPAG, ws.LOC.PAGINT,
            ws.LOC.PAGCAP };
    }
};

// The answer when no period holds the date: text fields blank-filled to their widths of 4, 2 and
// 2, and zero figures.
const Found kNone { "    ", "  ", "  ", 0, 0, 0 };

TEST_P(PayrollLookupTest, StatementKeepsItsDoubleBlanks)
{
    // The calendar is empty here; the call serves only to have the statement built, with its year
    // taken from the date.
    lookUp(dmy(10, 3, 2021));
    EXPECT_EQ(ws.regs->AnoIni, 2021);
    EXPECT_EQ(ws.LOC.SQL,
        "SELECT * FROM CPR  WHERE  CPR.TIPO_NOM = '01' AND  CPR.CLASE_NOM = "
        "'01' AND  CPR.ANO >= '2021' ORDER BY CPR.MES,CPR.PERIODO");
}

TEST_P(PayrollLookupTest, PeriodFoundOnItsFirstAndLastDay)
{
    // The row of the other payroll type covers the whole month as period 01. Were it not filtered
    // out, 16 March could be answered with period 01 instead of 02.
    ASSERT_TRUE(insertAll<host::CPRRecord>({
        period("2021", "03", "01", dmy(1, 3, 2021), dmy(15, 3, 2021)),
        period("2021", "03", "02", dmy(16, 3, 2021), dmy(31, 3, 2021)),
        period("2021", "03", "01", dmy(1, 3, 2021), dmy(31, 3, 2021), "02"), // another payroll type
    }));
    struct Case {
        const char* name;
        int32_t day;
        Found want;
    } cases[] = {
        { "the day before the first period", dmy(28, 2, 2021), kNone },
        { "first day of the first half", dmy(1, 3, 2021), { "2021", "03", "01", 0, 0, 0 } },
        { "last day of the first half", dmy(15, 3, 2021), { "2021", "03", "01", 0, 0, 0 } },
        { "first day of the second half", dmy(16, 3, 2021), { "2021", "03", "02", 0, 0, 0 } },
        { "last day of the second half", dmy(31, 3, 2021), { "2021", "03", "02", 0, 0, 0 } },
        { "the day after the last period", dmy(1, 4, 2021), kNone },
    };
    // The days share a cache and a year, so after the first lookup the kept rows must answer dates
    // inside, between and outside the periods.
    PayrollCalendarCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUp(c.day), c.want);
        EXPECT_EQ(lookUp(c.day, &cache), c.want);
    }
}

TEST_P(PayrollLookupTest, PeriodOfAnEarlierYearIsNeverFound)
{
    // Late December to early January, recorded under the December year.
    ASSERT_TRUE(insert(period("2020", "12", "02", dmy(16, 12, 2020), dmy(5, 1, 2021))));
    // The stored period does cover 3 January 2021, but the condition on the year, at least 2021,
    // leaves out a row recorded under 2020. The December date starts from 2020 and finds it.
    EXPECT_EQ(lookUp(dmy(3, 1, 2021)), kNone);
    EXPECT_EQ(lookUp(dmy(20, 12, 2020)), (Found { "2020", "12", "02", 0, 0, 0 }));
}

TEST_P(PayrollLookupTest, MonthThenPeriodOrderDecides)
{
    ASSERT_TRUE(insertAll<host::CPRRecord>({
        period("2021", "06", "02", dmy(1, 6, 2021), dmy(30, 6, 2021)),
        period("2021", "06", "01", dmy(10, 6, 2021), dmy(20, 6, 2021)),
        // A later year's January period comes before June of this year.
        period("2022", "01", "01", dmy(25, 6, 2021), dmy(31, 1, 2022)),
    }));
    // 15 June lies in both June periods and 01 sorts first; 5 June lies only in 02. 28 June lies
    // in June 02 and in the 2022 row, which wins because the order is by month and not by year.
    EXPECT_EQ(lookUp(dmy(15, 6, 2021)), (Found { "2021", "06", "01", 0, 0, 0 }));
    EXPECT_EQ(lookUp(dmy(5, 6, 2021)), (Found { "2021", "06", "02", 0, 0, 0 }));
    EXPECT_EQ(lookUp(dmy(28, 6, 2021)), (Found { "2022", "01", "01", 0, 0, 0 }));
}

TEST_P(PayrollLookupTest, DeductionRecordOfTheLoan)
{
    ASSERT_TRUE(insertAll<host::CPRRecord>({
        period("2021", "01", "01", dmy(1, 1, 2021), dmy(31, 1, 2021)),
        period("2021", "02", "01", dmy(1, 2, 2021), dmy(28, 2, 2021)),
        period("2021", "03", "01", dmy(1, 3, 2021), dmy(31, 3, 2021)),
        period("2021", "04", "01", dmy(1, 4, 2021), dmy(30, 4, 2021)),
    }));
    // The three rows of loan 77 cover a rise, no change and a fall of the accumulated capital. The
    // April row belongs to loan 78 and must not be taken for it.
    ASSERT_TRUE(insertAll<host::PCDRecord>({
        deduction("2021", "01", "01", 500, 800, 40), deduction("2021", "02", "01", 500, 500, 30),
        deduction("2021", "03", "01", 500, 400, 25),
        deduction("2021", "04", "01", 0, 900, 90, "78"), // another loan of the employee
    }));
    // CONPAG becomes 1 only when the difference is above 0: 800 - 500 = 300 sets it, while 0 and
    // -100 leave it at 0. Interest and the difference are still reported. The cases run in
    // sequence on one workspace, so figures from an earlier date must not linger.
    struct Case {
        const char* name;
        int32_t day;
        Found want;
    } cases[] = {
        { "capital deducted", dmy(10, 1, 2021), { "2021", "01", "01", 1, 40, 300 } },
        { "no capital deducted", dmy(10, 2, 2021), { "2021", "02", "01", 0, 30, 0 } },
        { "capital lowered", dmy(10, 3, 2021), { "2021", "03", "01", 0, 25, -100 } },
        { "period without a deduction of the loan", dmy(10, 4, 2021),
            { "2021", "04", "01", 0, 0, 0 } },
        { "no period: the last results go", dmy(10, 5, 2021), kNone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUp(c.day), c.want);
    }
}

TEST_P(PayrollLookupTest, KeptCalendarRowsGiveTheSameAnswers)
{
    // Two years of half-month periods with deductions in some of them.
    std::vector<host::CPRRecord> periods;
    std::vector<host::PCDRecord> deductions;
    for (int year = 2021; year <= 2022; ++year)
        for (int month = 1; month <= 12; ++month) {
            char mes[3];
            // The leading zero matters because months are compared and sorted as text, where "10"
            // would come before "2".
            std::snprintf(mes, sizeof mes, "%02d", month);
            const int32_t first = dmy(1, month, year);
            // Asking for the length of the month puts the end of the second half on the right day,
            // 28 for February 2021.
            const int32_t last = dmy(platform::daysInMonth(first), month, year);
            periods.push_back(period(std::to_string(year), mes, "01", first, first + 14));
            periods.push_back(period(std::to_string(year), mes, "02", first + 15, last));
            // Four months in each of two years get a deduction, in the second half only, and each
            // one raises the capital by 100, so CONPAG is 1 there.
            if (month % 3 == 0)
                deductions.push_back(deduction(
                    std::to_string(year), mes, "02", month * 10, month * 10 + 100, month));
        }
    ASSERT_TRUE(insertAll(periods));
    ASSERT_TRUE(insertAll(deductions));
    PayrollCalendarCache cache;
    int found = 0;
    // The range starts before the first period and ends after the last one, so dates without an
    // answer are compared too. A step of three days still lands several times in every half month.
    for (int32_t day = dmy(20, 12, 2020); day <= dmy(10, 1, 2023); day += 3) {
        SCOPED_TRACE(platform::formatDate(day, "D6."));
        const Found fresh = lookUp(day);
        const Found kept = lookUp(day, &cache);
        EXPECT_EQ(kept, fresh);
        found += fresh.conpag;
    }
    // Keeps the comparison from passing on empty answers alone: eight periods with deductions, hit
    // at least five times each, give 40 or more.
    EXPECT_GT(found, 10);
    // The years 2020 and 2023 count as well, although no period matches their dates.
    EXPECT_EQ(cache.results.size(), 4u); // one statement per year 2020..2023
}

// The loan's deduction rows, read once in a call, answer every installment
// as the fetch by key does: the same figures, the same stop messages.
TEST_P(PayrollLookupTest, KeptDeductionRowsGiveTheSameAnswersAsTheFetchByKey)
{
    // The last period is stored as "1" and its deduction likewise, to check that a key shorter
    // than its column matches in both ways of reading.
    ASSERT_TRUE(insertAll<host::CPRRecord>({
        period("2021", "01", "01", dmy(1, 1, 2021), dmy(15, 1, 2021)),
        period("2021", "01", "02", dmy(16, 1, 2021), dmy(31, 1, 2021)),
        period("2021", "02", "01", dmy(1, 2, 2021), dmy(14, 2, 2021)),
        period("2021", "02", "02", dmy(15, 2, 2021), dmy(28, 2, 2021)),
        period("2021", "03", "01", dmy(1, 3, 2021), dmy(15, 3, 2021)),
        period("2021", "03", "02", dmy(16, 3, 2021), dmy(31, 3, 2021)),
        period("2021", "04", "1", dmy(1, 4, 2021), dmy(30, 4, 2021)),
    }));
    ASSERT_TRUE(insertAll<host::PCDRecord>({
        deduction("2021", "01", "01", 500, 800, 40),
        deduction("2021", "02", "01", 500, 500, 30),
        deduction("2021", "03", "02", 0, 900, 90, "78"), // another loan of the employee
        deduction("2021", "04", "1", 900, 700, 25),
    }));
    // Stored by another tool, with a blank after the year.
    ASSERT_TRUE(exec("INSERT INTO PCD (TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, "
                     "PERIODO, ACUM_ANT, ACUM_ACT, VLR_INT) VALUES ('01', '01', 'E1', '77', "
                     "'2021 ', '02', '02', 0, 100, 10)"));
    // SQLite stores text in a numeric column, while PostgreSQL would refuse the insert, so the
    // unreadable row exists in one database only.
    if (GetParam() == Backend::Sqlite) {
        ASSERT_TRUE(exec("INSERT INTO PCD (TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, "
                         "PERIODO, ACUM_ANT, ACUM_ACT, VLR_INT) VALUES ('01', '01', 'E1', '77', "
                         "'2021', '03', '01', 0, 'mucho', 5)"));
    }

    // Some dates return to a period already looked up, so the kept rows must give a repeated
    // answer, and repeat the stop message for the unreadable one.
    struct Day {
        const char* name;
        int32_t day;
    } days[] = {
        { "capital deducted", dmy(10, 1, 2021) },
        { "a period without a deduction", dmy(20, 1, 2021) },
        { "no capital deducted", dmy(10, 2, 2021) },
        { "a deduction stored with a blank in its year", dmy(20, 2, 2021) },
        { "an unreadable deduction", dmy(10, 3, 2021) },
        { "a deduction of another loan only", dmy(20, 3, 2021) },
        { "a one-character period", dmy(10, 4, 2021) },
        { "the unreadable deduction again", dmy(12, 3, 2021) },
        { "the first deduction again", dmy(1, 1, 2021) },
        { "no period", dmy(10, 5, 2021) },
    };
    // Trailing blanks in the employee code must not change which rows match. Each spelling gets
    // its own cache and therefore its own reading of the rows.
    for (const char* employee : { "E1", "E1   " }) {
        SCOPED_TRACE(std::string("EMP:EMPLEADO '") + employee + "'");
        ws.EMP.EMPLEADO = employee;
        PayrollCalendarCache cache;
        for (const Day& d : days) {
            SCOPED_TRACE(d.name);
            // Stop messages pile up over the whole test, so the positions noted before each lookup
            // cut out the ones that belong to it.
            const size_t before = shown.stops.size();
            const Found fresh = lookUp(d.day);
            const std::vector<std::string> freshStops(
                shown.stops.begin() + before, shown.stops.end());
            const size_t between = shown.stops.size();
            EXPECT_EQ(lookUp(d.day, &cache), fresh);
            const std::vector<std::string> keptStops(
                shown.stops.begin() + between, shown.stops.end());
            EXPECT_EQ(keptStops, freshStops);
        }
        // Confirms that the kept rows were really read, so the equal answers did not come from two
        // fetches by key.
        EXPECT_TRUE(cache.deductions.read);
    }
    // The eight messages are two employee spellings, times two dates in the unreadable period,
    // times a lookup without and one with the cache.
    if (GetParam() == Backend::Sqlite) {
        // Each fetch that reaches the unreadable row says so, and only those.
        ASSERT_EQ(shown.stops.size(), 8u);
        EXPECT_NE(shown.stops[0].find("PCD.ACUM_ACT"), std::string::npos) << shown.stops[0];
        EXPECT_NE(shown.stops[0].find("'mucho'"), std::string::npos) << shown.stops[0];
    } else {
        EXPECT_TRUE(shown.stops.empty());
    }
}

// The deduction rows are kept for one call: the next call reads them anew.
TEST_P(PayrollLookupTest, DeductionRowsAreReadAgainByTheNextCall)
{
    ASSERT_TRUE(insert(period("2021", "01", "01", dmy(1, 1, 2021), dmy(31, 1, 2021))));
    ASSERT_TRUE(insert(period("2021", "02", "01", dmy(1, 2, 2021), dmy(28, 2, 2021))));
    ASSERT_TRUE(insert(deduction("2021", "01", "01", 0, 300, 40)));
    // The first lookup with this cache reads the deduction rows and leaves them in it.
    PayrollCalendarCache call;
    EXPECT_EQ(lookUp(dmy(10, 1, 2021), &call), (Found { "2021", "01", "01", 1, 40, 300 }));

    // Both a changed and an added row follow, so the next call must notice new figures as well as
    // a new key.
    ASSERT_TRUE(exec("UPDATE PCD SET ACUM_ACT = 500"));
    ASSERT_TRUE(insert(deduction("2021", "02", "01", 500, 600, 30)));
    PayrollCalendarCache nextCall;
    // The new cache sees the update, 500 - 0 = 500, where the old rows would give 300. The row
    // added for February gives 600 - 500 = 100.
    EXPECT_EQ(lookUp(dmy(10, 1, 2021), &nextCall), (Found { "2021", "01", "01", 1, 40, 500 }));
    EXPECT_EQ(lookUp(dmy(10, 2, 2021), &nextCall), (Found { "2021", "02", "01", 1, 30, 100 }));
}

// A calendar date that is not a date used to end the search without a word.
TEST_P(PayrollLookupTest, UnreadableCalendarRowIsAStopMessage)
{
    if (GetParam() == Backend::Postgres)
        GTEST_SKIP() << "a PostgreSQL date column holds only dates";
    // The unreadable February row sorts between two good months, so one search can end before it
    // and another must run into it.
    ASSERT_TRUE(insert(period("2021", "01", "01", dmy(1, 1, 2021), dmy(31, 1, 2021))));
    ASSERT_TRUE(exec("INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, "
                     "F_FINAL) VALUES ('01', '01', '2021', '02', '01', '2021-02-01', 'soon')"));
    ASSERT_TRUE(insert(period("2021", "03", "01", dmy(1, 3, 2021), dmy(31, 3, 2021))));

    EXPECT_EQ(lookUp(dmy(10, 1, 2021)), (Found { "2021", "01", "01", 0, 0, 0 }));
    EXPECT_TRUE(shown.stops.empty()); // the search ended before the bad row

    PayrollCalendarCache cache;
    // March has a period of its own, but the search stops at the bad row before reaching it, so
    // the answer is no payment.
    EXPECT_EQ(lookUp(dmy(10, 3, 2021)), kNone);
    EXPECT_EQ(lookUp(dmy(10, 3, 2021), &cache), kNone);
    // Rows read before the bad one stay usable in the cache, so January is still answered after a
    // failed search for March.
    EXPECT_EQ(lookUp(dmy(10, 1, 2021), &cache), (Found { "2021", "01", "01", 0, 0, 0 }));
    // Within one call the row is reported once, whichever dates reach it.
    EXPECT_EQ(lookUp(dmy(11, 3, 2021), &cache), kNone);
    // One message comes from the lookup without a cache and one from the cached call, although two
    // of its dates, 10 and 11 March, reached the bad row.
    ASSERT_EQ(shown.stops.size(), 2u);
    EXPECT_EQ(shown.stops[0], shown.stops[1]);
    EXPECT_NE(shown.stops[0].find("CPR.F_FINAL"), std::string::npos) << shown.stops[0];
    EXPECT_NE(shown.stops[0].find("soon"), std::string::npos) << shown.stops[0];
}

// A deduction whose amount is not a number used to count as no deduction.
TEST_P(PayrollLookupTest, UnreadableDeductionIsAStopMessage)
{
    if (GetParam() == Backend::Postgres)
        GTEST_SKIP() << "a PostgreSQL real column holds only numbers";
    ASSERT_TRUE(insert(period("2021", "01", "01", dmy(1, 1, 2021), dmy(31, 1, 2021))));
    ASSERT_TRUE(exec("INSERT INTO PCD (TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, "
                     "PERIODO, ACUM_ANT, ACUM_ACT, VLR_INT) VALUES ('01', '01', 'E1', '77', "
                     "'2021', '01', '01', 0, 'mucho', 5)"));
    // The period itself was found and stays in the answer; only the figures are 0, including the
    // interest, although its stored value of 5 is readable.
    EXPECT_EQ(lookUp(dmy(10, 1, 2021)), (Found { "2021", "01", "01", 0, 0, 0 }));
    ASSERT_EQ(shown.stops.size(), 1u);
    EXPECT_NE(shown.stops[0].find("PCD.ACUM_ACT"), std::string::npos) << shown.stops[0];
    EXPECT_NE(shown.stops[0].find("mucho"), std::string::npos) << shown.stops[0];
}

TEST_P(PayrollLookupTest, RejectedStatementIsAStopMessageAndNoPayment)
{
    // With the table gone the statement fails as a whole, unlike a single bad row in the middle of
    // a result.
    ASSERT_TRUE(exec("DROP TABLE CPR"));
    PayrollCalendarCache cache;
    EXPECT_EQ(lookUp(dmy(10, 1, 2021)), kNone);
    EXPECT_EQ(lookUp(dmy(10, 1, 2021), &cache), kNone);
    EXPECT_EQ(lookUp(dmy(11, 1, 2021), &cache), kNone);
    // Every lookup asks the database again and says so.
    ASSERT_EQ(shown.stops.size(), 3u);
    // A failed statement is not kept: the two lookups sharing a cache each add a message, and the
    // cache still holds no results.
    EXPECT_NE(shown.stops[2].find("CPR"), std::string::npos) << shown.stops[2];
    EXPECT_TRUE(cache.results.empty());
}

// The same prefix is used for the ledger suite; the fixture name keeps the two sets of test names
// apart.
INSTANTIATE_TEST_SUITE_P(Databases, PayrollLookupTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const ::testing::TestParamInfo<Backend>& info) {
        return std::string(backendName(info.param));
    });

} // namespace
} // namespace tavro::test
