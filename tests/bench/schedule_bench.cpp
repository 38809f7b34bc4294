// The projection phase of a long loan: 360 monthly installments on the "C"
// calendar, 2000 ledger rows, a 30-year half-month payroll calendar and
// payroll deductions in its first 100 periods. On SQLite, and on PostgreSQL
// when TAVRO_PG_URI names a server (tests/support/pg_server.sh).
#include "host/database.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/ui.h"
#include "record/working_storage.h"
#include "schedule/ledger_scan.h"
#include "schedule/payroll_lookup.h"
#include "schedule/projection.h"
#include "support/fixtures.h"

#include <QSqlDatabase>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using tavro::test::Backend;

// The progress the real flow keeps, without a window: every item counts
// against a phase of one expected item.
class CountingProgress final : public tavro::schedule::ProgressReport {
public:
    explicit CountingProgress(tavro::WorkingStorage& ws)
        : ws_(ws)
    {
        ws_.progress.startPhase(1);
    }
    void item(const std::string&) override { ws_.progress.count(); }
    void message(const std::string& text) override { tavro::platform::ui().messageBox(text); }
    void stop(const std::string& text) override { tavro::platform::stopMessage(text); }

private:
    tavro::WorkingStorage& ws_;
};

// The loan E1/77, its employee and class, and the rows of LIB, CPR and PCD.
void fillLongLoan(tavro::host::ThreadState& state)
{
    tavro::host::MSPRecord& m = state.MSP;
    tavro::host::clearRecord(m);
    m.EMPLEADO = "E1";
    m.N_PRESTAMO = "77";
    m.CLASE_PRE = "L1";
    m.F_INICIO = tavro::platform::dateSerial(1, 1, 2025);
    m.VALOR = 10000000;
    m.VLR_TOTAL = 10000000;
    m.I = 12;
    m.DIAS_INT = 30;
    m.AMORTIZACION = 30;
    m.TIPO_CALEND = "C";
    m.MODALIDAD = "A";
    m.FACTOR = 0.5;
    // The level installment of 360 months at 1 % a month.
    m.Cuota = 102861.26;

    state.EMP = tavro::test::employeeRecord("E1", "01", "01");
    state.CMP = tavro::test::loanClassRecord("L1");
    state.CMP.CPTO_INT = "INT";
    state.CMP.CPTO_SEG = "SEG";
    state.TNM = tavro::test::payrollTypeRecord("01");
    state.TNM.SEG_DIVISOR = 1;
    state.TNM.SEG_MULT_A = 1;
    state.TNM.SEG_MULT_B = 1;

    QSqlDatabase& db = tavro::host::connection();
    db.transaction();
    tavro::host::Table<tavro::host::MSPRecord> msp(m);
    msp.add();
    // Ledger: 2000 rows over 1000 dates of the four years before the loan
    // starts, one commitment and one row without installment type each.
    tavro::host::LIBRecord lib;
    tavro::host::Table<tavro::host::LIBRecord> ledger(lib);
    const int32_t ledgerStart = tavro::platform::dateSerial(1, 1, 2021);
    static const char* const concepts[] = { "C", "I", "S" };
    for (int i = 0; i < 2000; ++i) {
        lib = tavro::test::ledgerRecord("E1", "77", ledgerStart + (i / 2) * 1 + (i / 2) / 3, 10);
        lib.TP_CUOTA = i % 2 == 0 ? "N" : " ";
        lib.TP_CPTO = concepts[i % 3];
        lib.CPTO_ASOC = "K01";
        ledger.add();
    }
    // Thirty years of half-month periods, and deductions in the first 100.
    tavro::host::CPRRecord cpr;
    tavro::host::Table<tavro::host::CPRRecord> calendar(cpr);
    tavro::host::PCDRecord pcd;
    tavro::host::Table<tavro::host::PCDRecord> deductions(pcd);
    int periods = 0;
    for (int year = 2025; year < 2055; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int half = 1; half <= 2; ++half) {
                char mes[3], prd[3];
                std::snprintf(mes, sizeof mes, "%02d", month);
                std::snprintf(prd, sizeof prd, "%02d", half);
                const int32_t first = tavro::platform::dateSerial(month, 1, year);
                tavro::host::clearRecord(cpr);
                cpr.TIPO_NOM = "01";
                cpr.CLASE_NOM = "01";
                cpr.ANO = std::to_string(year);
                cpr.MES = mes;
                cpr.PERIODO = prd;
                cpr.F_INICIAL = half == 1 ? first : first + 15;
                cpr.F_FINAL
                    = half == 1 ? first + 14 : first + tavro::platform::daysInMonth(first) - 1;
                calendar.add();
                if (periods++ < 100) {
                    tavro::host::clearRecord(pcd);
                    pcd.TIPO_NOM = "01";
                    pcd.CLASE_NOM = "01";
                    pcd.EMPLEADO = "E1";
                    pcd.N_PRESTAMO = "77";
                    pcd.ANO = cpr.ANO;
                    pcd.MES = mes;
                    pcd.PERIODO = prd;
                    pcd.ACUM_ANT = periods * 1000.0;
                    pcd.ACUM_ACT = periods * 1000.0 + 2800;
                    pcd.VLR_INT = 100000 - periods * 10.0;
                    deductions.add();
                }
            }
    db.commit();
}

void projection(benchmark::State& bench, Backend backend)
{
    tavro::test::TempDatabase db(backend);
    if (!db.available()) {
        bench.SkipWithError(db.skipReason().c_str());
        return;
    }
    tavro::host::ThreadState state;
    fillLongLoan(state);
    int lines = 0;
    for (auto _ : bench) {
        tavro::WorkingStorage ws(state);
        ws.regs = std::make_unique<tavro::Registers>();
        CountingProgress progress(ws);
        tavro::schedule::runProjection(ws, progress);
        lines = ws.QLI.count();
        benchmark::DoNotOptimize(lines);
    }
    bench.counters["lines"] = lines;
}

// The parts of the phase: the ledger scan alone, and the payroll lookups of
// the 360 monthly installment dates with the calendar rows kept per
// statement (as the projection does) or read anew for every date.
void ledgerScan(benchmark::State& bench)
{
    tavro::test::TempDatabase db(Backend::Sqlite);
    tavro::host::ThreadState state;
    fillLongLoan(state);
    for (auto _ : bench) {
        tavro::WorkingStorage ws(state);
        ws.regs = std::make_unique<tavro::Registers>();
        CountingProgress progress(ws);
        tavro::schedule::scanLedger(ws, progress);
        benchmark::DoNotOptimize(ws.QLI.count());
    }
}

void payrollLookups(benchmark::State& bench, bool keepRows)
{
    tavro::test::TempDatabase db(Backend::Sqlite);
    tavro::host::ThreadState state;
    fillLongLoan(state);
    for (auto _ : bench) {
        tavro::WorkingStorage ws(state);
        ws.regs = std::make_unique<tavro::Registers>();
        tavro::schedule::PayrollCalendarCache cache;
        CountingProgress progress(ws);
        int found = 0;
        for (int month = 1; month <= 360; ++month) {
            ws.regs->F_Ini = tavro::platform::dateSerial(month, 1, 2025);
            tavro::schedule::lookUpPayrollPayment(ws, progress, keepRows ? &cache : nullptr);
            found += ws.LOC.CONPAG;
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_LedgerScan_SQLite(benchmark::State& bench)
{
    ledgerScan(bench);
}
void BM_PayrollLookups_KeptRows_SQLite(benchmark::State& bench)
{
    payrollLookups(bench, true);
}
void BM_PayrollLookups_ReadAnew_SQLite(benchmark::State& bench)
{
    payrollLookups(bench, false);
}

void BM_Projection_SQLite(benchmark::State& bench)
{
    projection(bench, Backend::Sqlite);
}
void BM_Projection_PostgreSQL(benchmark::State& bench)
{
    projection(bench, Backend::Postgres);
}

} // namespace

BENCHMARK(BM_Projection_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Projection_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerScan_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayrollLookups_KeptRows_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayrollLookups_ReadAnew_SQLite)->Unit(benchmark::kMillisecond);
