// Whole statements in one process, through the module's entry procedure on
// SQLite: a loan lent at 12 % and repaid weekly from 1950 with the level
// installment that makes exactly 12, 360 or 3,600 lines (the loans of
// tests/bench/bench_db.sh), printed to a PDF file; and the loan with a
// 1,000-row ledger with the trace off and on. Each prints its figure and its
// goal; the goals against the ReportLab peer are whole-process figures,
// measured by tests/bench/single_statement.sh.
#include "host/globals.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/ui.h"
#include "statement/procedure.h"
#include "support/fixtures.h"

#include <QSqlDatabase>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using tavro::test::TempDatabase;

// The employee, payroll type, class and payment form of the loans, and one
// loan; lines 0 makes the ledger loan.
void addLoan(int lines, double cuota)
{
    tavro::host::ThreadState& t = tavro::host::threadState();
    QSqlDatabase& db = tavro::host::connection();
    db.transaction();
    tavro::host::EMPRecord emp = tavro::test::employeeRecord("BENCH1", "BN", "BN");
    emp.APELLIDOS = "PRUEBA LARGA";
    emp.NOMBRES = "DE RENDIMIENTO";
    tavro::test::insert(emp);
    tavro::host::TNMRecord tnm = tavro::test::payrollTypeRecord("BN");
    tnm.SEG_DIVISOR = tnm.SEG_MULT_A = tnm.SEG_MULT_B = 1;
    tavro::test::insert(tnm);
    tavro::host::CMPRecord cmp = tavro::test::loanClassRecord("EDUC", "Credito educativo");
    cmp.CPTO_INT = "INT3";
    cmp.CPTO_SEG = "SEG1";
    tavro::test::insert(cmp);
    tavro::test::insert(tavro::host::FPFRecord { "N", "Descuento por nomina" });
    tavro::test::insert(tavro::host::MAMRecord { "01", "Nomina de Empleados" });

    tavro::host::MSPRecord m
        = tavro::test::loanRecord("BENCH1", lines ? "L" + std::to_string(lines) : "LEDGER");
    m.DESCRIPCION = "Prestamo de prueba";
    m.CLASE_PRE = "EDUC";
    m.F_PRESTAMO = tavro::platform::dateSerial(12, 1, 1949);
    m.F_APROBADO = tavro::platform::dateSerial(12, 5, 1949);
    m.F_INICIO = tavro::platform::dateSerial(1, 2, 1950);
    m.VALOR = m.VLR_TOTAL = lines ? lines * 1000.0 : 17000;
    m.PLAZO = lines;
    m.AMORTIZACION = 7;
    m.MODALIDAD = "A";
    m.I = 12;
    m.DIAS_INT = 7;
    m.Cuota = cuota;
    m.FACTOR = 0.5;
    m.TIPO_CALEND = "N";
    m.FORMAPAGO = "N";
    if (!lines) {
        // 1,000 ledger rows on 500 dates before the installments start.
        m.F_INICIO = tavro::platform::dateSerial(1, 7, 1952);
        for (int i = 0; i < 500; ++i) {
            const int32_t date = tavro::platform::dateSerial(1, 2, 1950) + i + i / 3;
            tavro::host::LIBRecord commitment
                = tavro::test::ledgerRecord("BENCH1", "LEDGER", date, 10);
            commitment.TP_CUOTA = "N";
            commitment.TP_CPTO = "C";
            commitment.CPTO_ASOC = "K01";
            tavro::test::insert(commitment);
            tavro::host::LIBRecord other = commitment;
            other.TP_CUOTA = "";
            other.TP_CPTO = "I";
            tavro::test::insert(other);
        }
    }
    tavro::test::insert(m);
    db.commit();
    t.MSP = m;
}

// The statement of the loan in t.MSP to a PDF file, answered as
// `tavro statement --destination Disco --file PATH --preview print` would.
bool printStatement(const std::string& pdf)
{
    tavro::platform::BatchAnswers answers;
    answers.destination.destination = "Disco";
    answers.destination.file = pdf;
    answers.progressLine = false;
    tavro::platform::installUi(tavro::platform::makeBatchUi(answers));
    tavro::host::GLO.EMPRESA = "Industrias Andinas S.A.S.";
    tavro::host::GLO.USUARIO = "demo";
    tavro::host::MSPRecord loan = tavro::host::threadState().MSP;
    tavro::runStatement();
    tavro::host::threadState().MSP = loan;
    return tavro::host::threadState().GLOBALRESPONSE == 1;
}

void statement(benchmark::State& bench, int lines, double cuota, const char* goal)
{
    TempDatabase db;
    addLoan(lines, cuota);
    const std::string pdf = db.location() + ".pdf";
    for (auto _ : bench) {
        if (!printStatement(pdf)) {
            bench.SkipWithError("the statement was not produced");
            return;
        }
    }
    bench.counters["lines"] = lines;
    // Seconds per printed line, shown with its SI prefix (u: microseconds).
    bench.counters["per_line"] = benchmark::Counter(double(lines) * double(bench.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.SetLabel(goal);
    std::remove(pdf.c_str());
}

void BM_Statement_12_Lines(benchmark::State& bench)
{
    statement(bench, 12, 1016, "goal: reported; whole process vs the peer in single_statement.sh");
}
void BM_Statement_360_Lines(benchmark::State& bench)
{
    statement(bench, 360, 1480, "goal (whole process): at most 1/4 of the ReportLab peer");
}
void BM_Statement_3600_Lines(benchmark::State& bench)
{
    statement(bench, 3600, 8401.95, "goal (whole process): at most 1/2 of the ReportLab peer");
}

// The ledger loan with the trace off and on, in turn: the figure is the
// time of each and their ratio, the goal a ratio of at most 3.
void BM_Ledger1000_TraceOnVsOff(benchmark::State& bench)
{
    TempDatabase db;
    addLoan(0, 1016);
    const std::string pdf = db.location() + ".pdf";
    using Clock = std::chrono::steady_clock;
    double off = 0, on = 0;
    for (auto _ : bench) {
        for (const char* value : { "0", "1" }) {
            bench.PauseTiming();
            tavro::test::exec("DELETE FROM RRU");
            tavro::test::exec("DELETE FROM VSV WHERE NOMBRE = 'Tavro:Debug'");
            tavro::test::exec(std::string("INSERT INTO VSV (NOMBRE, VALOR, DESCRIPCION, TIPO) "
                                          "VALUES ('Tavro:Debug', '")
                + value + "', '', 'Numerica')");
            bench.ResumeTiming();
            const auto start = Clock::now();
            if (!printStatement(pdf)) {
                bench.SkipWithError("the statement was not produced");
                return;
            }
            (value[0] == '0' ? off : on)
                += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    const double n = double(bench.iterations());
    bench.counters["off_ms"] = off / n;
    bench.counters["on_ms"] = on / n;
    bench.counters["on_over_off"] = off > 0 ? on / off : 0;
    bench.SetLabel(on <= 3 * off ? "goal: trace on at most 3 x off: met"
                                 : "goal: trace on at most 3 x off: MISSED");
    std::remove(pdf.c_str());
}

} // namespace

BENCHMARK(BM_Statement_12_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement_360_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement_3600_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ledger1000_TraceOnVsOff)->Unit(benchmark::kMillisecond)->Iterations(2);
