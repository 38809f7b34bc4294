// Per-thread host state: each thread has its own record buffers, tables and
// connection; connections go when their thread ends; trace rows added from
// several threads at once keep distinct, increasing numbers.
#include "host/database.h"
#include "host/thread_state.h"
#include "support/fixtures.h"

#include <QSqlDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

using tavro::test::Backend;

class ThreadStateTest : public tavro::test::PerDatabaseTest { };

using tavro::test::backendCaseName;

TEST_P(ThreadStateTest, EachThreadHasItsOwnBuffersAndConnection)
{
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("A", "QA")));
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("B", "QB")));
    tavro::host::threadState().EMP.EMPLEADO = "main";

    struct Seen {
        tavro::host::ThreadState* state = nullptr;
        QString connection;
        bool got = false;
        std::string tipoNom;
        std::string employeeAfter;
    };
    Seen seen[2];
    std::barrier both(2);
    auto work = [&](int i, const char* employee) {
        tavro::host::ThreadState& ts = tavro::host::threadState();
        seen[i].state = &ts;
        seen[i].connection = tavro::host::connection().connectionName();
        ts.EMP.EMPLEADO = employee;
        both.arrive_and_wait(); // both buffers are set before either reads
        seen[i].got = ts.EMPTable.get();
        seen[i].tipoNom = ts.EMP.TIPO_NOM;
        both.arrive_and_wait();
        seen[i].employeeAfter = ts.EMP.EMPLEADO;
    };
    std::thread a(work, 0, "A");
    std::thread b(work, 1, "B");
    a.join();
    b.join();

    EXPECT_NE(seen[0].state, seen[1].state);
    EXPECT_NE(seen[0].state, &tavro::host::threadState());
    EXPECT_NE(seen[0].connection, seen[1].connection);
    EXPECT_NE(seen[0].connection, tavro::host::connection().connectionName());
    EXPECT_TRUE(seen[0].got);
    EXPECT_TRUE(seen[1].got);
    EXPECT_EQ(seen[0].tipoNom, "QA");
    EXPECT_EQ(seen[1].tipoNom, "QB");
    EXPECT_EQ(seen[0].employeeAfter, "A");
    EXPECT_EQ(seen[1].employeeAfter, "B");
    EXPECT_EQ(tavro::host::threadState().EMP.EMPLEADO, "main");

    // The threads' connections went with them.
    for (const Seen& s : seen)
        EXPECT_FALSE(QSqlDatabase::connectionNames().contains(s.connection))
            << s.connection.toStdString();
}

TEST_P(ThreadStateTest, TraceRowsFromSeveralThreadsGetDistinctIncreasingNumbers)
{
    // Even threads add each row by itself, odd threads hold rows back and add
    // them sixteen at a time, as the trace does: the numbers interleave, and
    // neither way loses or reorders a row.
    constexpr int threads = 8;
    constexpr int linesEach = 60;
    constexpr int heldEach = 16;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &failures] {
            tavro::host::ThreadState& ts = tavro::host::threadState();
            const bool held = t % 2 == 1;
            int last = 0;
            for (int i = 0; i < linesEach; ++i) {
                ts.RRU.LINEA = "hilo " + std::to_string(t) + " linea " + std::to_string(i);
                if (held) {
                    ts.RRUTable.addLater();
                    if ((i + 1) % heldEach == 0 && !ts.RRUTable.addHeld())
                        ++failures;
                    continue;
                }
                if (!ts.RRUTable.add() || ts.RRU.ID <= last)
                    ++failures;
                last = ts.RRU.ID;
            }
            if (held && (!ts.RRUTable.addHeld() || ts.RRUTable.heldRows() != 0))
                ++failures;
        });
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(failures.load(), 0);

    tavro::host::ThreadState& ts = tavro::host::threadState();
    ASSERT_TRUE(ts.RRUTable.setSql("SELECT * FROM RRU ORDER BY ID"));
    std::set<int32_t> ids;
    std::map<std::string, int> lastOfThread;
    int32_t expectedId = 0;
    while (ts.RRUTable.next()) {
        EXPECT_EQ(ts.RRU.ID, ++expectedId) << "numbers run 1, 2, 3 ... without gaps";
        ids.insert(ts.RRU.ID);
        // Each thread's lines come in the order it added them.
        const std::string thread = ts.RRU.LINEA.substr(0, ts.RRU.LINEA.find(" linea"));
        const int line = std::stoi(ts.RRU.LINEA.substr(ts.RRU.LINEA.rfind(' ') + 1));
        auto it = lastOfThread.find(thread);
        if (it != lastOfThread.end()) {
            EXPECT_GT(line, it->second);
        }
        lastOfThread[thread] = line;
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(threads * linesEach));
}

INSTANTIATE_TEST_SUITE_P(Databases, ThreadStateTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

} // namespace
