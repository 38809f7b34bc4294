// The trace through the real application: its rows are in RRU when a stop
// message ends the application. (Sixteen statements tracing at once on one
// SQLite file: database_fault_test.cpp.)
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tavro::test {
namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class TraceRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = dir.file("demo.db");
        const RunResult init = runTavro({ "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out;
        ASSERT_EQ(runTavro({ "var", "--db", db, "Tavro:Debug", "1" }).exit, 0);
    }
    std::vector<std::string> statementArgs(const std::string& employee, const std::string& loan)
    {
        return { "statement", "--db", db, "--employee", employee, "--loan", loan, "--destination",
            "Disco", "--file", dir.file(employee + "-" + loan + ".pdf"), "--preview", "close" };
    }
    // The trace rows in RRU, in order.
    std::vector<std::string> trace()
    {
        const RunResult r = runTavro({ "trace", "--db", db });
        EXPECT_EQ(r.exit, 0) << r.out;
        return lines(r.out);
    }
    void clearTrace() { ASSERT_EQ(runTavro({ "trace", "--db", db, "--clear" }).exit, 0); }

    TempDir dir;
    std::string db;
};

size_t ledgerRowLines(const std::vector<std::string>& trace)
{
    return static_cast<size_t>(std::count_if(trace.begin(), trace.end(),
        [](const std::string& l) { return l.rfind("LIB:TP_CUOTA ", 0) == 0; }));
}

// A ledger row whose date is no date (the last row, so that every other row
// is read before it) stops the scan with a stop message; answered "end", the
// application ends there, and the trace of the rows read before it must
// already be in RRU.
TEST_F(TraceRunTest, TheTraceBeforeAStopMessageIsInRRUWhenTheUserEndsTheApplication)
{
    {
        std::string error;
        ASSERT_TRUE(host::openDatabase(db, error)) << error;
        ASSERT_TRUE(exec("INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, "
                         "TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('80123987', '4001', "
                         "'K01', '', 'N', 'C', '2099-02-30', 10, 0, 0)"));
        host::closeDatabase();
    }
    std::vector<std::string> args = statementArgs("80123987", "4001");
    args.insert(args.end(), { "--on-stop", "continue" });
    RunResult r = runTavro(args);
    ASSERT_NE(r.out.find("LIB.FECHA"), std::string::npos) << r.out;
    const std::vector<std::string> goneOn = trace();
    clearTrace();

    args.back() = "exit";
    r = runTavro(args);
    EXPECT_NE(r.exit, 0) << r.out;
    const std::vector<std::string> ended = trace();

    // What was written up to the stop is the start of the trace of the run
    // that went on, with every ledger row read before the bad one.
    ASSERT_GT(ended.size(), 1u);
    ASSERT_LE(ended.size(), goneOn.size());
    EXPECT_EQ(ended, std::vector<std::string>(goneOn.begin(), goneOn.begin() + ended.size()));
    EXPECT_EQ(ended.front().rfind("FILTRADO LIB ", 0), 0u) << ended.front();
    EXPECT_GT(ledgerRowLines(ended), 0u);
    EXPECT_EQ(ledgerRowLines(ended), ledgerRowLines(goneOn));
}

} // namespace
} // namespace tavro::test
