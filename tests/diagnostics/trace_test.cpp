// The debug switch and the trace writer over a real SQLite file.
#include "diagnostics/trace.h"
#include "host/outcome.h"
#include "host/thread_state.h"
#include "platform/ui.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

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
    WorkingStorage ws { host::threadState() };
};

TEST_F(TraceTest, SwitchTakesTheLowEightBitsOfTheVariable)
{
    struct Case {
        const char* value; // nullptr: the variable is missing
        int expected;
    } cases[] = { { nullptr, 0 }, { "0", 0 }, { "1", 1 }, { "255", 255 }, { "256", 0 },
        { "257", 1 }, { "3.9", 3 }, { "abc", 0 }, { "", 0 },
        // Numbers beyond a long: no cast that overflows (float-cast-overflow).
        { "1e300", 0 }, { "-1e300", 0 }, { "4611686018427387904", 0 }, { "1e18", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        exec("DELETE FROM VSV");
        if (c.value)
            insert(host::VSVRecord { "Tavro:Debug", c.value, "", "Numerica" });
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
    diagnostics::flushTrace(ws);
    const auto rows = traceRows();
    ASSERT_EQ(rows.size(), 3u);
    // The table keeps texts without trailing blanks; the buffer held them.
    EXPECT_EQ(rows[0], "FILTRADO LIB first");
    EXPECT_EQ(rows[1], std::string(1500, 'x'));
    EXPECT_EQ(rows[2], " Vlr_Cmp$ 0 VlrFut$ 0");
    EXPECT_EQ(ws.RRU.LINEA.size(), 1500u);
    EXPECT_EQ(ws.RRU.LINEA.substr(0, 21), " Vlr_Cmp$ 0 VlrFut$ 0");
}

// SQLite numbers the rows itself where RRU's ID is its rowid; a table whose
// declaration says so but whose ID is another column (INTEGER PRIMARY KEY
// DESC), or whose rowid numbers on from elsewhere (AUTOINCREMENT after a
// removed row), still gets the rows numbered on from its highest ID.
TEST_F(TraceTest, RowsAreNumberedOnFromTheHighestIdWhateverTheTableDeclares)
{
    const char* const declarations[] = {
        "ID INTEGER PRIMARY KEY, LINEA TEXT",
        "ID INTEGER PRIMARY KEY DESC, LINEA TEXT",
        "ID INTEGER PRIMARY KEY AUTOINCREMENT, LINEA TEXT",
        "ID INT PRIMARY KEY, LINEA TEXT",
        "ID INTEGER, LINEA TEXT",
    };
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        ASSERT_TRUE(exec("DROP TABLE RRU"));
        ASSERT_TRUE(exec(std::string("CREATE TABLE RRU (") + declaration + ")"));
        ASSERT_TRUE(exec("INSERT INTO RRU (ID, LINEA) VALUES (500, 'quitada')"));
        ASSERT_TRUE(exec("DELETE FROM RRU"));
        ASSERT_TRUE(exec("INSERT INTO RRU (ID, LINEA) VALUES (41, 'anterior')"));
        for (int i = 0; i < 300; ++i)
            diagnostics::writeTrace(ws, "linea " + std::to_string(i));
        diagnostics::flushTrace(ws);
        QSqlQuery q(host::connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, LINEA FROM RRU ORDER BY ID")));
        std::vector<std::string> rows, expected { "41 anterior" };
        while (q.next())
            rows.push_back(
                q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString());
        for (int i = 0; i < 300; ++i)
            expected.push_back(std::to_string(42 + i) + " linea " + std::to_string(i));
        EXPECT_EQ(rows, expected);
    }
}

// The trace of one statement on either database: rows written many thousand
// at a time, numbered on from the rows already there, none lost when a
// write fails.
class HeldTraceTest : public PerDatabaseTest {
protected:
    void SetUp() override
    {
        PerDatabaseTest::SetUp();
        host::beginCallOutcome();
    }
    void write(int from, int to)
    {
        for (int i = from; i < to; ++i)
            diagnostics::writeTrace(ws, "linea " + std::to_string(i));
    }
    // Every RRU row as "ID linea", in the order of ID.
    std::vector<std::string> numberedRows()
    {
        QSqlQuery q(host::connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ID, LINEA FROM RRU ORDER BY ID")));
        std::vector<std::string> rows;
        while (q.next())
            rows.push_back(
                q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString());
        return rows;
    }
    static std::vector<std::string> expected(int firstId, int from, int to)
    {
        std::vector<std::string> rows;
        for (int i = from; i < to; ++i)
            rows.push_back(std::to_string(firstId + i - from) + " linea " + std::to_string(i));
        return rows;
    }
    WorkingStorage ws { host::threadState() };
};

constexpr int kBatch = static_cast<int>(diagnostics::kTraceRowsPerWrite);

TEST_P(HeldTraceTest, ALongTraceIsWrittenEveryFewThousandRowsInItsOrder)
{
    ASSERT_TRUE(exec("INSERT INTO RRU (ID, LINEA) VALUES (41, 'an earlier statement')"));
    // A write comes at the latest every kBatch rows (sooner where a row has
    // waited its longest, as on a slow machine): the rows written are the
    // first ones in order, and fewer than kBatch are still held.
    write(0, 2 * kBatch);
    std::vector<std::string> rows = numberedRows();
    const size_t held = ws.host.RRUTable.heldRows();
    ASSERT_LT(held, static_cast<size_t>(kBatch));
    ASSERT_EQ(rows.size() + held, 2u * kBatch + 1);
    EXPECT_EQ(rows.front(), "41 an earlier statement");
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
        expected(42, 0, 2 * kBatch - static_cast<int>(held)));

    write(2 * kBatch, 2 * kBatch + 1000);
    diagnostics::finishTrace(ws);
    rows = numberedRows();
    ASSERT_EQ(rows.size(), 2u * kBatch + 1001);
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 1, rows.end()), expected(42, 0, 2 * kBatch + 1000));
    EXPECT_FALSE(host::callOutcome().failed());
}

TEST_P(HeldTraceTest, RowsThatCouldNotBeWrittenAreWrittenWithTheNextOnes)
{
    write(0, 10);
    diagnostics::flushTrace(ws);
    // RRU is gone while the statement runs: the write of the first full
    // batch fails and the rows stay held until the table is back.
    ASSERT_TRUE(exec("DROP TABLE RRU"));
    write(10, kBatch + 50);
    ASSERT_TRUE(exec("CREATE TABLE RRU (ID INTEGER PRIMARY KEY, LINEA TEXT)"));
    write(kBatch + 50, 2 * kBatch + 50);
    diagnostics::finishTrace(ws);
    EXPECT_EQ(numberedRows(), expected(1, 10, 2 * kBatch + 50));
    EXPECT_FALSE(host::callOutcome().failed());
}

// The rows go to the database without the table layer's conversions (a
// PostgreSQL COPY, whose text format escapes some bytes): every text comes
// back as the table layer stored it, bytes that are no UTF-8 as U+FFFD.
TEST_P(HeldTraceTest, EveryTextComesBackAsItWasTraced)
{
    const std::vector<std::pair<std::string, std::string>> lines = {
        { "C:\\nomina\\ \\N \\. fin", "C:\\nomina\\ \\N \\. fin" },
        { "tab\tcampo\tvalor", "tab\tcampo\tvalor" },
        { "dos\nlineas\r\nmas", "dos\nlineas\r\nmas" },
        { "Año señal € 💶 'comilla' \"doble\"", "Año señal € 💶 'comilla' \"doble\"" },
        { "byte \xFF suelto", "byte \xEF\xBF\xBD suelto" },
        { "  con blancos   ", "  con blancos" },
        { "", "" },
    };
    // Past a multi-row statement's width, so that both kinds of insert run.
    for (int round = 0; round < 40; ++round)
        for (const auto& [traced, stored] : lines)
            diagnostics::writeTrace(ws, traced);
    diagnostics::finishTrace(ws);
    std::vector<std::string> expectedRows;
    for (int round = 0; round < 40; ++round)
        for (const auto& [traced, stored] : lines)
            expectedRows.push_back(std::to_string(expectedRows.size() + 1) + " " + stored);
    EXPECT_EQ(numberedRows(), expectedRows);
    EXPECT_FALSE(host::callOutcome().failed());
}

// The statement does not need its trace: rows that cannot be written by the
// end of the call are said once in a message, which makes the call
// incomplete (exit 3), not failed.
TEST_P(HeldTraceTest, RowsThatCannotBeWrittenByTheEndOfTheCallAreSaidInOneMessage)
{
    RecordingUi::Shared shown;
    platform::installUi(host::noteMessagesOf(
        std::make_unique<RecordingUi>(platform::DestinationChoice {}, false, shown)));
    // Everything before is written; the 64 rows after it are held when RRU goes.
    write(0, kBatch + 44);
    diagnostics::flushTrace(ws);
    ASSERT_EQ(ws.host.RRUTable.heldRows(), 0u);
    ASSERT_TRUE(exec("DROP TABLE RRU"));
    write(kBatch + 44, kBatch + 108);
    diagnostics::finishTrace(ws);
    platform::installUi(platform::makeBatchUi({}));
    EXPECT_FALSE(host::callOutcome().failed());
    ASSERT_EQ(shown.messages.size(), 1u);
    const std::string text = shown.messages[0];
    EXPECT_NE(text.find("the trace was not written: 64 of its lines could not be added to RRU"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("RRU"), std::string::npos) << text;
    EXPECT_EQ(shown.errors, shown.messages) << "the application's own error, shown as one";
    EXPECT_EQ(host::runStatus(host::callOutcome(), 1), host::kRunIncomplete);
    // Forgotten once reported: the next call starts with nothing held.
    EXPECT_EQ(ws.host.RRUTable.heldRows(), 0u);
}

// A database that refuses every write holds no more than a few batches of
// rows while the statement runs: the rest are given up and counted.
TEST_P(HeldTraceTest, ADatabaseThatRefusesEveryWriteHoldsAFewBatchesAtMost)
{
    RecordingUi::Shared shown;
    platform::installUi(host::noteMessagesOf(
        std::make_unique<RecordingUi>(platform::DestinationChoice {}, false, shown)));
    ASSERT_TRUE(exec("DROP TABLE RRU"));
    write(0, 6 * kBatch + 5);
    EXPECT_LE(ws.host.RRUTable.heldRows(), 4 * kBatch);
    diagnostics::finishTrace(ws);
    platform::installUi(platform::makeBatchUi({}));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(
        shown.messages[0].find(std::to_string(6 * kBatch + 5) + " of its lines"), std::string::npos)
        << shown.messages[0];
    ASSERT_TRUE(exec("CREATE TABLE RRU (ID INTEGER PRIMARY KEY, LINEA TEXT)"));
}

INSTANTIATE_TEST_SUITE_P(Databases, HeldTraceTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

TEST(TraceValues, RealsShowAtMostFifteenDigitsWithoutExponentOrTrailingZeros)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 20000, "20000" },
        { 0.02, "0.02" },
        { 19712.53, "19712.53" },
        { 0, "0" },
        { -0.0, "0" },
        { -250.5, "-250.5" },
        { 1e15, "1000000000000000" },
        { 0.1 + 0.2, "0.3" },
        { 5.8e-11, "0.000000000058" },
        { 1234567.891, "1234567.891" },
        { 600000, "600000" },
        { 0.24 / 365.25 * 30, "0.0197125256673511" },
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

} // namespace
} // namespace tavro::test
