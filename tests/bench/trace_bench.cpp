// The trace writer alone: 4,096 rows of a typical line (one accrual line,
// the kind that makes up most of a long ledger's trace) written to RRU and
// flushed, as text already built and built from its values. On SQLite, and
// on PostgreSQL when TAVRO_PG_URI names a server. The rows per second are
// what a statement with the trace on pays on top of its own work.
#include "diagnostics/trace.h"
#include "host/thread_state.h"
#include "record/working_storage.h"
#include "support/fixtures.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tavro::test::Backend;

constexpr int kRows = 4096;

void traceRows(benchmark::State& bench, Backend backend, bool buildLines)
{
    tavro::test::TempDatabase db(backend);
    if (!db.available()) {
        bench.SkipWithError(db.skipReason().c_str());
        return;
    }
    tavro::host::ThreadState state;
    tavro::WorkingStorage ws(state);
    const std::string built = " QCP:Fecha 05.02.2024 F_Ini$ 01.03.2031 QCP:VlrFut 10 VlrFut$ 1250";
    for (auto _ : bench) {
        for (int i = 0; i < kRows; ++i) {
            if (buildLines) {
                using namespace tavro::diagnostics;
                writeTrace(ws,
                    " QCP:Fecha " + date(80358 + i) + " F_Ini$ " + date(84000) + " QCP:VlrFut "
                        + real(10) + " VlrFut$ " + real(i * 10.0));
            } else {
                tavro::diagnostics::writeTrace(ws, built);
            }
        }
        tavro::diagnostics::flushTrace(ws);
        bench.PauseTiming();
        QSqlQuery(tavro::host::connection()).exec(QStringLiteral("DELETE FROM RRU"));
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * kRows);
}

void BM_TraceRows_SQLite(benchmark::State& bench)
{
    traceRows(bench, Backend::Sqlite, false);
}
void BM_TraceRowsBuilt_SQLite(benchmark::State& bench)
{
    traceRows(bench, Backend::Sqlite, true);
}
void BM_TraceRows_PostgreSQL(benchmark::State& bench)
{
    traceRows(bench, Backend::Postgres, false);
}

} // namespace

BENCHMARK(BM_TraceRows_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceRowsBuilt_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceRows_PostgreSQL)->Unit(benchmark::kMillisecond);
