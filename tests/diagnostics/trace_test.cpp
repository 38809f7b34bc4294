// The debug switch and the trace writer over a real SQLite file.
#include "diagnostics/trace.h"
#include "host/thread_state.h"
#include "support/fixtures.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace tavro::test {
namespace {

std::vector<std::string> traceRows()
{
    QSqlQuery q(host::connection());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT LINEA FROM RRU ORDER BY ID")));
    std::vector<std::string> rows;
    while (q.next())
        rows.push_back(q.value(0).toString().toStdString());
    return rows;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.available()) << db.skipReason(); }
    TempDatabase db;
    WorkingStorage ws{host::threadState()};
};

TEST_F(TraceTest, SwitchTakesTheLowEightBitsOfTheVariable)
{
    struct Case {
        const char* value;  // nullptr: the variable is missing
        int expected;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"255", 255}, {"256", 0}, {"257", 1},
                 {"3.9", 3}, {"abc", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        exec("DELETE FROM VSV");
        if (c.value)
            insert(host::VSVRecord{"Tavro:Debug", c.value, "", "Numerica"});
        ws.LOC.DEBUG = 99;
        diagnostics::readDebugSwitch(ws);
        EXPECT_EQ(ws.LOC.DEBUG, c.expected);
    }
    // Reading the switch writes nothing.
    EXPECT_EQ(countRows("SELECT * FROM VSV"), 1);
}

TEST_F(TraceTest, LinesAreBlankFilledOrCutTo1500AndKeepTheirOrder)
{
    const std::string longLine(1600, 'x');
    diagnostics::writeTrace(ws, "FILTRADO LIB first");
    diagnostics::writeTrace(ws, longLine);
    diagnostics::writeTrace(ws, " Vlr_Cmp$ 0 VlrFut$ 0");
    const auto rows = traceRows();
    ASSERT_EQ(rows.size(), 3u);
    // The table keeps texts without trailing blanks; the buffer held them.
    EXPECT_EQ(rows[0], "FILTRADO LIB first");
    EXPECT_EQ(rows[1], std::string(1500, 'x'));
    EXPECT_EQ(rows[2], " Vlr_Cmp$ 0 VlrFut$ 0");
    EXPECT_EQ(ws.RRU.LINEA.size(), 1500u);
    EXPECT_EQ(ws.RRU.LINEA.substr(0, 21), " Vlr_Cmp$ 0 VlrFut$ 0");
}

TEST(TraceValues, RealsShowAtMostFifteenDigitsWithoutExponentOrTrailingZeros)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {20000, "20000"}, {0.02, "0.02"}, {19712.53, "19712.53"}, {0, "0"}, {-0.0, "0"},
        {-250.5, "-250.5"}, {1e15, "1000000000000000"}, {0.1 + 0.2, "0.3"},
        {5.8e-11, "0.000000000058"}, {1234567.891, "1234567.891"}, {600000, "600000"},
        {0.24 / 365.25 * 30, "0.0197125256673511"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(diagnostics::real(c.value), c.text);
    }
}

TEST(TraceValues, DatesShowDayMonthYearAndBlankForZero)
{
    EXPECT_EQ(diagnostics::date(80358), "01.01.2021");
    EXPECT_EQ(diagnostics::date(80358.9), "01.01.2021");
    EXPECT_EQ(diagnostics::date(0), std::string(10, ' '));
    EXPECT_EQ(diagnostics::whole(-7), "-7");
}

}  // namespace
}  // namespace tavro::test
