// The schedule engine seen through the module's entry point, as a host sees
// it: the statement lines and the trace of a loan, and a loan that cannot
// end, which returns with its message and prints the lines projected so far.
#include "host/database.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/ui.h"
#include "print/report.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

#include <QSqlQuery>
#include <QVariant>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tavro::test {
namespace {

using Entry = void (*)();

// Returns null when the library does not load or the symbol is not found; SetUp asserts on that
// before anything else.
Entry scheduleModuleEntry()
{
    // Resolved on the first call and kept, a null result included. The library handle is not
    // closed, so the pointer stays valid for the tests that follow.
    static Entry entry = [] {
        const char* build = std::getenv("TAVRO_BUILD_DIR");
        // Without TAVRO_BUILD_DIR the path is relative, build/lib/libtavro001.so, and depends on
        // the working directory of the run.
        const std::string path = std::string(build ? build : "build") + "/lib/libtavro001.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<Entry>(dlvsym(handle, "TAVRO", "F")) : Entry {};
    }();
    return entry;
}

// Reports success and discards the pages, so a statement runs to its end without a real printer.
class NoPrinter : public print::PagePrinter {
public:
    bool print(const std::vector<print::Page>&, const print::PrintJob&, std::string&) override
    {
        return true;
    }
};

// Day first, as the trace prints its dates; dateSerial takes the month first.
int32_t dmy(int day, int month, int year)
{
    return platform::dateSerial(month, day, year);
}

class ScheduleModuleTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // A failure or a skip in SetUp leaves out the test body, but TearDown still runs.
        ASSERT_NE(scheduleModuleEntry(), nullptr) << "libtavro001.so or its TAVRO@F not found";
        db = std::make_unique<TempDatabase>(GetParam());
        if (!db->available())
            GTEST_SKIP() << db->skipReason();
        insert(payrollTypeRecord("01"));
        insert(host::CMPRecord { "LIBR", "Libranza ordinaria", "", "", 0 });
        insert(employeeRecord("100", "01", "01"));
        insert(host::VSVRecord { "Tavro:Debug", "1", "", "Numerica" });
        // Only prepared here: runStatement inserts it, so a test can still change its fields.
        loan = loanRecord("100", "7");
        loan.CLASE_PRE = "LIBR";
        // 600000 at 250000 an installment gives three lines: 250000, 250000 and the remaining
        // 100000.
        loan.VALOR = 600000;
        loan.VLR_TOTAL = 600000;
        loan.Cuota = 250000;
        loan.AMORTIZACION = 30;
        loan.TIPO_CALEND = "C";
        loan.F_INICIO = dmy(1, 1, 2026);
        platform::DestinationChoice answer;
        answer.chosen = true;
        platform::installUi(std::make_unique<RecordingUi>(answer, true, shown));
        print::installPagePrinter(std::make_unique<NoPrinter>());
    }
    void TearDown() override
    {
        platform::installUi(platform::makeBatchUi({}));
        db.reset();
    }
    void runStatement()
    {
        ASSERT_TRUE(insert(loan));
        host::ThreadState& t = host::threadState();
        // The entry takes no arguments. The loan reaches it through the thread state: the two key
        // fields are set on a cleared buffer and get() must find the row just inserted.
        t.MSPTable.clearBuffer();
        t.MSP.EMPLEADO = "100";
        t.MSP.N_PRESTAMO = "7";
        ASSERT_TRUE(t.MSPTable.get());
        scheduleModuleEntry()();
        // Expected of both tests, so also when the projection stops with a message.
        EXPECT_EQ(t.GLOBALRESPONSE, 1);
    }
    std::vector<std::string> traceLinesWith(const std::string& label)
    {
        std::vector<std::string> lines;
        QSqlQuery q(host::connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LINEA FROM RRU ORDER BY ID")));
        while (q.next()) {
            std::string line = q.value(0).toString().toStdString();
            // Cuts trailing blanks only; leading ones stay and count in the comparisons. On a line
            // of blanks the search gives npos, npos + 1 is 0, and the whole line goes.
            line.erase(line.find_last_not_of(' ') + 1);
            if (line.find(label) != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    std::unique_ptr<TempDatabase> db;
    host::MSPRecord loan;
    RecordingUi::Shared shown;
};

TEST_P(ScheduleModuleTest, TraceOfTheStatementLines)
{
    // Dated before the loan starts. It adds no line of its own: the trace must hold exactly the
    // three projected ones.
    insert(ledgerRecord("100", "7", dmy(15, 12, 2025), 0)); // blank installment type
    runStatement();
    EXPECT_EQ(traceLinesWith("QLI FECHA"),
        (std::vector<std::string> {
            " ADD QLI FECHA 01.01.2026 VALOR CAPITAL 250000 VALOR INTERES 0 Saldo$ 600000",
            " ADD QLI FECHA 01.02.2026 VALOR CAPITAL 250000 VALOR INTERES 0 Saldo$ 600000",
            " ADD QLI FECHA 01.03.2026 VALOR CAPITAL 100000 VALOR INTERES 0 Saldo$ 600000",
        }));
    // Loc:DiaPrd is the length of the month just passed: 31 for January, 28 for February 2026, 31
    // for March. The date moves once more after the last installment.
    EXPECT_EQ(traceLinesWith("NUEVA FECHA"),
        (std::vector<std::string> { " NUEVA FECHA 01.02.2026 Loc:DiaPrd 31",
            " NUEVA FECHA 01.03.2026 Loc:DiaPrd 28", " NUEVA FECHA 01.04.2026 Loc:DiaPrd 31" }));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_EQ(shown.titles,
        (std::vector<std::string> { "Generando Reporte", "Buscando Libranza",
            "Generando Compromisos", "Generando Reporte" }));
}

TEST_P(ScheduleModuleTest, LoanThatCannotEndReturnsWithItsMessage)
{
    // With this value the trace shows Loc:DiaPrd 0 and the date still at 01.01.2026, so the
    // projection cannot advance.
    loan.AMORTIZACION = 256;
    // Its 500000 comes back twice: as Vlr_Cmp$ in the stop line and as the capital of the only
    // statement line.
    host::LIBRecord held = ledgerRecord("100", "7", dmy(1, 6, 2026), 500000);
    held.TP_CUOTA = "N";
    held.TP_CPTO = "C";
    insert(held);
    runStatement();
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("The projection of loan 7 stopped"), std::string::npos)
        << shown.messages[0];
    EXPECT_EQ(traceLinesWith("PROYECCION DETENIDA"),
        std::vector<std::string> {
            " PROYECCION DETENIDA F_Ini$ 01.01.2026 Acum_K$ 0 Vlr_Cmp$ 500000 Loc:DiaPrd 0" });
    // The statement is printed all the same, with the ledger's line.
    EXPECT_EQ(traceLinesWith("QLI FECHA"),
        std::vector<std::string> {
            "ADD QLI FECHA 01.06.2026 CONCEPTO      PAGADO   VALOR CAPITAL 500000" });
    EXPECT_EQ(shown.previews.size(), 1u);
}

// Each test runs once per backend, with the backend's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Databases, ScheduleModuleTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const auto& info) { return std::string(backendName(info.param)); });

} // namespace
} // namespace tavro::test
