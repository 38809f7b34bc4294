// The statement module called like a host calls it: loaded with dlopen, its
// entry point TAVRO@F found by symbol and version, over a real SQLite file
// and a real PostgreSQL server.
#include "diagnostics/trace.h"
#include "host/database.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "host/printer.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/ui.h"
#include "print/report.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tavro::test {
namespace {

using Entry = void (*)();

Entry moduleEntry()
{
    static Entry entry = [] {
        const char* build = std::getenv("TAVRO_BUILD_DIR");
        const std::string path = std::string(build ? build : "build") + "/lib/libtavro001.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return Entry {};
        return reinterpret_cast<Entry>(dlvsym(handle, "TAVRO", "F"));
    }();
    return entry;
}

// A small company: one payroll type, class, payment form and employee, and
// one loan of six monthly installments.
void addCompany()
{
    insert(payrollTypeRecord("01"));
    insert(host::CMPRecord { "LIBR", "Libranza ordinaria", "INT1", "SEG1", 0 });
    insert(host::FPFRecord { "N", "Descuento por nomina" });
    insert(employeeRecord("100", "01", "01"));
    host::MSPRecord loan = loanRecord("100", "7");
    loan.CLASE_PRE = "LIBR";
    loan.FORMAPAGO = "N";
    loan.VALOR = 600000;
    loan.VLR_TOTAL = 600000;
    loan.Cuota = 100000;
    loan.AMORTIZACION = 30;
    loan.F_INICIO = platform::dateSerial(1, 1, 2026);
    insert(loan);
}

// Loads loan (employee, number) into the calling thread's MSP buffer.
bool loadLoan(const std::string& employee, const std::string& number)
{
    host::ThreadState& t = host::threadState();
    t.MSPTable.clearBuffer();
    t.MSP.EMPLEADO = employee;
    t.MSP.N_PRESTAMO = number;
    return t.MSPTable.get();
}

// Every row of every host table but RRU, as text, in a fixed order.
std::string snapshot()
{
    std::string out;
    for (const char* table :
        { "MSP", "LIB", "CMP", "EMP", "TNM", "FPF", "MAM", "CPT", "CPR", "PCD", "VSV" }) {
        QSqlQuery q(host::connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table))));
        std::vector<std::string> rows;
        while (q.next()) {
            std::string row;
            for (int i = 0; i < q.record().count(); ++i)
                row += q.value(i).toString().toStdString() + "|";
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        out += std::string(table) + ":\n";
        for (const auto& r : rows)
            out += r + "\n";
    }
    return out;
}

// Takes the flushed pages instead of a printer, from any thread.
class CountingPrinter : public print::PagePrinter {
public:
    explicit CountingPrinter(std::atomic<int>& jobs)
        : m_jobs(jobs)
    {
    }
    bool print(const std::vector<print::Page>&, const print::PrintJob&, std::string&) override
    {
        ++m_jobs;
        return true;
    }

private:
    std::atomic<int>& m_jobs;
};

class ModuleTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ASSERT_NE(moduleEntry(), nullptr) << "libtavro001.so or its TAVRO@F entry point not found";
        db = std::make_unique<TempDatabase>(GetParam());
        if (!db->available())
            GTEST_SKIP() << db->skipReason();
        addCompany();
        answer.chosen = true;
        answer.destination = "";
        useUi(true);
        print::installPagePrinter(std::make_unique<CountingPrinter>(printJobs));
    }
    void TearDown() override
    {
        platform::installUi(platform::makeBatchUi({}));
        static std::atomic<int> afterTests { 0 };
        print::installPagePrinter(std::make_unique<CountingPrinter>(afterTests));
        db.reset();
    }
    void useUi(bool previewPrints)
    {
        shared = std::make_unique<RecordingUi::Shared>();
        platform::installUi(std::make_unique<RecordingUi>(answer, previewPrints, *shared));
    }

    std::unique_ptr<TempDatabase> db;
    platform::DestinationChoice answer;
    std::unique_ptr<RecordingUi::Shared> shared;
    std::atomic<int> printJobs { 0 };
};

struct Outcome {
    const char* name;
    std::function<void()> arrange; // breaks the company or the choice
    bool noChoice;
    const char* message; // nullptr: none
    int response;
    bool requestKept; // GLOBALREQUEST as the host left it
    bool dateSet; // GLO:FECHA and GLO:HORA set to now
};

TEST_P(ModuleTest, EachWayOutEndsWithItsMessageAndResponse)
{
    const Outcome outcomes[] = {
        { "class missing", [] { exec("DELETE FROM CMP"); }, false,
            "Clase de Prestamo no encontrado", 2, true, false },
        { "employee missing", [] { exec("DELETE FROM EMP"); }, false, "Empleado no localizado", 2,
            true, false },
        { "payroll type missing", [] { exec("DELETE FROM TNM"); }, false,
            "Tipo de nomina no localizado", 2, true, false },
        { "no destination chosen", [] {}, true, nullptr, 2, true, true },
        { "statement produced", [] {}, false, nullptr, 1, false, true },
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.name);
        exec("DELETE FROM CMP");
        exec("DELETE FROM EMP");
        exec("DELETE FROM TNM");
        exec("DELETE FROM FPF");
        exec("DELETE FROM MSP");
        addCompany();
        o.arrange();
        answer.chosen = !o.noChoice;
        useUi(true);
        ASSERT_TRUE(loadLoan("100", "7"));
        host::ThreadState& t = host::threadState();
        t.GLOBALREQUEST = 77;
        t.GLOBALRESPONSE = 99;
        host::GLO.FECHA = 1;
        host::GLO.HORA = 1;

        moduleEntry()();

        EXPECT_EQ(t.GLOBALRESPONSE, o.response);
        EXPECT_EQ(t.GLOBALREQUEST, o.requestKept ? 77 : 0);
        if (o.message)
            EXPECT_EQ(shared->messages, std::vector<std::string> { o.message });
        else
            EXPECT_TRUE(shared->messages.empty());
        // The module's own messages keep their message box, not the error's.
        EXPECT_TRUE(shared->errors.empty());
        if (o.dateSet) {
            EXPECT_EQ(host::GLO.FECHA, platform::today());
            EXPECT_GT(host::GLO.HORA, 1);
        } else {
            EXPECT_EQ(host::GLO.FECHA, 1);
            EXPECT_EQ(host::GLO.HORA, 1);
        }
        // The dialog is asked only once the references are found.
        EXPECT_EQ(shared->destinationDialogs, o.message ? 0 : 1);
    }
}

TEST_P(ModuleTest, OnlyTheFirstFailingCheckShowsItsMessage)
{
    exec("DELETE FROM CMP");
    exec("DELETE FROM EMP");
    ASSERT_TRUE(loadLoan("100", "7"));
    moduleEntry()();
    EXPECT_EQ(shared->messages, std::vector<std::string> { "Clase de Prestamo no encontrado" });
    EXPECT_EQ(shared->destinationDialogs, 0);
    EXPECT_EQ(host::threadState().GLOBALRESPONSE, 2);
}

TEST_P(ModuleTest, MissingPaymentFormIsNoError)
{
    exec("DELETE FROM FPF");
    ASSERT_TRUE(loadLoan("100", "7"));
    moduleEntry()();
    EXPECT_TRUE(shared->messages.empty());
    EXPECT_EQ(host::threadState().GLOBALRESPONSE, 1);
    EXPECT_EQ(host::threadState().FPF.DESCRIPCION, "");
}

TEST_P(ModuleTest, LeavingThePreviewWithoutPrintingStillProducesTheStatement)
{
    useUi(false);
    ASSERT_TRUE(loadLoan("100", "7"));
    moduleEntry()();
    EXPECT_EQ(host::threadState().GLOBALRESPONSE, 1);
    EXPECT_EQ(host::threadState().GLOBALREQUEST, 0);
    EXPECT_EQ(printJobs, 0);
}

TEST_P(ModuleTest, TwoCallsInARowOnOneThread)
{
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(loadLoan("100", "7"));
        host::threadState().GLOBALRESPONSE = 0;
        moduleEntry()();
        EXPECT_EQ(host::threadState().GLOBALRESPONSE, 1);
    }
    EXPECT_TRUE(shared->messages.empty());
    EXPECT_EQ(shared->destinationDialogs, 2);
    EXPECT_EQ(printJobs, 2);
}

TEST_P(ModuleTest, CallsOnTwoThreadsEachSeeTheirOwnBuffers)
{
    // A second loan whose class is missing: the thread printing it must fail
    // its check while the other thread prints the good loan.
    host::MSPRecord broken = loanRecord("100", "8");
    broken.CLASE_PRE = "NONE";
    insert(broken);

    host::threadState().GLOBALRESPONSE = 0;
    int responses[2] = { 0, 0 };
    std::string loadErrors[2];
    auto run = [&](int i, const char* number) {
        if (!loadLoan("100", number)) {
            loadErrors[i] = host::threadState().MSPTable.error().text;
            return;
        }
        for (int round = 0; round < 3; ++round)
            moduleEntry()();
        responses[i] = host::threadState().GLOBALRESPONSE;
    };
    std::thread good(run, 0, "7");
    std::thread bad(run, 1, "8");
    good.join();
    bad.join();
    EXPECT_EQ(loadErrors[0], "");
    EXPECT_EQ(loadErrors[1], "");
    EXPECT_EQ(responses[0], 1);
    EXPECT_EQ(responses[1], 2);
    EXPECT_EQ(shared->messages, std::vector<std::string>(3, "Clase de Prestamo no encontrado"));
    // This thread's buffers were not touched by either call.
    EXPECT_EQ(host::threadState().GLOBALRESPONSE, 0);
}

TEST_P(ModuleTest, AStatementChangesNoTableButTheTrace)
{
    insert(host::VSVRecord { "Tavro:Debug", "1", "", "Numerica" });
    insert(ledgerRecord("100", "7", platform::dateSerial(1, 1, 2026), 100000));
    const std::string before = snapshot();
    ASSERT_TRUE(loadLoan("100", "7"));
    moduleEntry()();
    EXPECT_EQ(host::threadState().GLOBALRESPONSE, 1);
    EXPECT_EQ(snapshot(), before);
}

// A window toolkit that fails at one point of the call with an exception of
// a given kind, and otherwise answers like the recording one.
class FailingUi : public RecordingUi {
public:
    enum class At { ProjectionProgress, Preview };
    FailingUi(platform::DestinationChoice answer, Shared& shared, At at, std::function<void()> fail)
        : RecordingUi(std::move(answer), true, shared)
        , m_at(at)
        , m_fail(std::move(fail))
    {
    }
    std::unique_ptr<platform::ProgressWindow> createProgressWindow(
        const std::string& title) override
    {
        return std::make_unique<Window>(RecordingUi::createProgressWindow(title), *this);
    }
    bool preview(const std::vector<std::string>& pages) override
    {
        if (m_at == At::Preview)
            m_fail();
        return RecordingUi::preview(pages);
    }

private:
    class Window : public platform::ProgressWindow {
    public:
        Window(std::unique_ptr<platform::ProgressWindow> inner, FailingUi& ui)
            : m_inner(std::move(inner))
            , m_ui(ui)
        {
        }
        void open() override { m_inner->open(); }
        void setTitle(const std::string& title) override
        {
            if (m_ui.m_at == At::ProjectionProgress && title == "Generando Compromisos")
                m_ui.m_fail();
            m_inner->setTitle(title);
        }
        void setUserString(const std::string& text) override { m_inner->setUserString(text); }
        void redraw(int value) override { m_inner->redraw(value); }

    private:
        std::unique_ptr<platform::ProgressWindow> m_inner;
        FailingUi& m_ui;
    };

    At m_at;
    std::function<void()> m_fail;
};

// Whatever is thrown inside the call, the call ends there: nothing reaches the
// host, the "Disco" printer switch is undone, nothing is printed, and the
// response is the one the call had reached (2 in the projection, 1 once the
// statement lines are made).
TEST_P(ModuleTest, AFailureOfAnyKindEndsTheCallWithThePrinterRestored)
{
    struct Case {
        const char* name;
        FailingUi::At at;
        std::function<void()> fail;
        int response;
    };
    const Case cases[] = {
        { "a number thrown in the projection", FailingUi::At::ProjectionProgress, [] { throw 42; },
            2 },
        { "a standard exception in the projection", FailingUi::At::ProjectionProgress,
            [] { throw std::runtime_error("disk gone"); }, 2 },
        { "a text thrown at the preview", FailingUi::At::Preview, [] { throw "no screen"; }, 1 },
        { "a standard exception at the preview", FailingUi::At::Preview,
            [] { throw std::bad_alloc(); }, 1 },
    };
    TempDir dir;
    answer.destination = "Disco";
    answer.file = dir.file("out.pdf");
    answer.genericPrinter = "pdf-writer";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::setPrinterDevice("front-desk");
        host::setPrintToFile(false);
        shared = std::make_unique<RecordingUi::Shared>();
        platform::installUi(std::make_unique<FailingUi>(answer, *shared, c.at, c.fail));
        ASSERT_TRUE(loadLoan("100", "7"));
        host::threadState().GLOBALRESPONSE = 99;

        moduleEntry()();

        EXPECT_EQ(host::threadState().GLOBALRESPONSE, c.response);
        const host::PrinterProperties printer = host::printerProperties();
        EXPECT_EQ(printer.device, "front-desk");
        EXPECT_FALSE(printer.printToFile);
        EXPECT_EQ(printJobs, 0);
        ASSERT_TRUE(host::callOutcome().failed());
        EXPECT_NE(host::callOutcome().failures[0].text.find("the statement could not be completed"),
            std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ModuleTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const auto& info) { return std::string(backendName(info.param)); });

// The statements the PostgreSQL server ran for the calling thread's
// connection, read from the test server's log (server.log beside its data
// folder) with log_statement switched on for that session alone. Every
// statement logged is one round trip between the host and the server.
class ServerStatements {
public:
    // Switches the logging on; false (with why) when the log cannot be read.
    bool start(std::string& why)
    {
        QSqlQuery q(host::connection());
        if (!q.exec(QStringLiteral("SET log_statement = 'all'"))) {
            why = "cannot switch log_statement on: " + q.lastError().text().toStdString();
            return false;
        }
        q.exec(QStringLiteral("SHOW log_line_prefix"));
        if (!q.next() || !q.value(0).toString().contains(QStringLiteral("[%p]"))) {
            why = "the server's log lines do not name the process";
            return false;
        }
        q.exec(QStringLiteral("SHOW data_directory"));
        q.next();
        m_path = q.value(0).toString().toStdString() + "/../server.log";
        q.exec(QStringLiteral("SELECT pg_backend_pid()"));
        q.next();
        m_tag = "[" + q.value(0).toString().toStdString() + "] LOG:  statement: ";
        if (!std::ifstream(m_path)) {
            why = "cannot read the server's log " + m_path;
            return false;
        }
        mark();
        return true;
    }
    // From here on.
    void mark() { m_from = static_cast<std::streamoff>(std::filesystem::file_size(m_path)); }
    // The session's statements since the mark, in order. Names the kept
    // statements after the table they read or write ("EXECUTE CPT").
    std::vector<std::string> since()
    {
        std::ifstream log(m_path);
        std::string line;
        std::vector<std::string> out;
        std::streamoff at = 0;
        while (std::getline(log, line)) {
            const bool inWindow = at >= m_from;
            at += static_cast<std::streamoff>(line.size()) + 1;
            const size_t tag = line.find(m_tag);
            if (tag == std::string::npos)
                continue;
            const std::string text = line.substr(tag + m_tag.size());
            std::istringstream words(text);
            std::string verb, name;
            words >> verb >> name;
            std::smatch table;
            if (verb == "PREPARE"
                && std::regex_search(text, table, std::regex(" (FROM|INTO) (\\w+)")))
                m_tables[name] = table[2];
            if (!inWindow)
                continue;
            if (verb == "EXECUTE" || verb == "PREPARE" || verb == "DEALLOCATE")
                out.push_back(verb + " " + m_tables[name]);
            else
                out.push_back(text.substr(0, 40));
        }
        return out;
    }

private:
    std::string m_path;
    std::string m_tag;
    std::streamoff m_from = 0;
    std::map<std::string, std::string> m_tables; // prepared statement -> its table
};

size_t count(const std::vector<std::string>& statements, const std::string& what)
{
    return static_cast<size_t>(std::count(statements.begin(), statements.end(), what));
}

// A loan with a ledger of 30 lines on three concepts (one that CPT lacks),
// a payroll calendar for its year and deductions in some periods.
void addLedgerAndPayroll()
{
    insert(host::CPTRecord { "K01", "Cuota ordinaria" });
    insert(host::CPTRecord { "K02", "Abono extraordinario" });
    for (int i = 0; i < 30; ++i) {
        host::LIBRecord row
            = ledgerRecord("100", "7", platform::dateSerial(1, 1, 2025) + 7 * i, 10);
        row.TP_CUOTA = "N";
        row.TP_CPTO = "I";
        row.CPTO_ASOC = std::string("K0") + char('1' + i % 3);
        insert(row);
    }
    for (int month = 1; month <= 12; ++month) {
        const std::string mes = (month < 10 ? "0" : "") + std::to_string(month);
        const int32_t first = platform::dateSerial(month, 1, 2026);
        const int32_t next = month == 12 ? platform::dateSerial(1, 1, 2027)
                                         : platform::dateSerial(month + 1, 1, 2026);
        insert(host::CPRRecord { "01", "01", "2026", mes, "01", first, first + 14 });
        insert(host::CPRRecord { "01", "01", "2026", mes, "02", first + 15, next - 1 });
        if (month % 2 == 1)
            insert(host::PCDRecord { "01", "01", "100", "7", "2026", mes, "01", 0, 1000, 500 });
    }
}

// Round trips over PostgreSQL: each table's get runs one statement kept
// prepared on the connection, a concept is read once per statement, and the
// loan's payroll deductions once per statement.
class RoundTripTest : public ModuleTest { };

TEST_P(RoundTripTest, EachGetIsOneRoundTripAndConceptsAndDeductionsAreReadOncePerStatement)
{
    addLedgerAndPayroll();
    ServerStatements server;
    std::string why;
    if (!server.start(why))
        GTEST_SKIP() << why;

    struct Call {
        const char* name;
        size_t prepares; // at most: one per table read by key
    } calls[] = {
        { "the first statement on the connection", 7 },
        { "the next statement of a long-lived worker", 0 },
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadLoan("100", "7"));
        server.mark();
        moduleEntry()();
        ASSERT_EQ(host::threadState().GLOBALRESPONSE, 1);
        const std::vector<std::string> run = server.since();
        SCOPED_TRACE(::testing::PrintToString(run));

        EXPECT_LE(count(run, "PREPARE CMP") + count(run, "PREPARE EMP") + count(run, "PREPARE TNM")
                + count(run, "PREPARE FPF") + count(run, "PREPARE VSV") + count(run, "PREPARE CPT")
                + count(run, "PREPARE PCD"),
            c.prepares);
        for (const char* table : { "CMP", "EMP", "TNM", "FPF", "VSV", "CPT", "PCD" })
            EXPECT_LE(count(run, std::string("PREPARE ") + table), 1u) << table;
        EXPECT_EQ(std::count_if(run.begin(), run.end(),
                      [](const std::string& s) { return s.rfind("DEALLOCATE", 0) == 0; }),
            0);
        // 30 printed lines, three concepts.
        EXPECT_EQ(count(run, "EXECUTE CPT"), 3u);
        for (const char* table : { "CMP", "EMP", "TNM", "FPF", "VSV" })
            EXPECT_EQ(count(run, std::string("EXECUTE ") + table), 1u) << table;
        // The loan's deductions are read once, for all its installments.
        EXPECT_EQ(count(run, "EXECUTE PCD"), 1u);
        // Besides: the count of the loans, the ledger and the calendar of
        // the year.
        EXPECT_LE(run.size(), c.prepares + 5 + 3 + 3 + 1);
    }
}

TEST_P(RoundTripTest, TheTraceIsWrittenManyRowsToATransaction)
{
    addLedgerAndPayroll();
    insert(host::VSVRecord { "Tavro:Debug", "1", "", "Numerica" });
    ServerStatements server;
    std::string why;
    if (!server.start(why))
        GTEST_SKIP() << why;
    ASSERT_TRUE(loadLoan("100", "7"));
    server.mark();
    const auto began = std::chrono::steady_clock::now();
    moduleEntry()();
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(host::threadState().GLOBALRESPONSE, 1);
    const std::vector<std::string> run = server.since();
    const size_t rows = static_cast<size_t>(countRows("SELECT * FROM RRU"));
    SCOPED_TRACE(std::to_string(rows) + " rows: " + ::testing::PrintToString(run));
    ASSERT_GT(rows, 100u);

    // A transaction per kTraceRowsPerWrite rows, and one at the end of the
    // projection; on a slow machine also one each time a held row has
    // waited its longest, which cannot come more often than that wait.
    const size_t transactions = count(run, "BEGIN");
    const auto waits = static_cast<size_t>(took / diagnostics::kLongestTraceHold);
    EXPECT_LE(transactions, rows / diagnostics::kTraceRowsPerWrite + 1 + waits);
    EXPECT_EQ(count(run, "COMMIT"), transactions);
    // Each: the highest ID (prepared the first time) and the rows in one COPY.
    EXPECT_EQ(count(run, "COPY RRU (ID, LINEA) FROM STDIN"), transactions);
    EXPECT_EQ(count(run, "EXECUTE RRU"), transactions);
    EXPECT_LE(count(run, "PREPARE RRU"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Databases, RoundTripTest, ::testing::Values(Backend::Postgres),
    [](const auto& info) { return std::string(backendName(info.param)); });

TEST(ModuleSymbols, TheModuleExportsOnlyItsEntryPoint)
{
    const char* build = std::getenv("TAVRO_BUILD_DIR");
    const std::string cmd
        = std::string("nm -D --defined-only ") + (build ? build : "build") + "/lib/libtavro001.so";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> symbols;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        // "ADDRESS TYPE NAME": a lower-case type is a local symbol, which the
        // dynamic table may list (a sanitizer build does) but nobody can bind
        // to; u, v and w are global (unique, weak) all the same.
        std::istringstream fields(line);
        std::string address;
        std::string type;
        std::string name;
        fields >> address >> type >> name;
        if (name.empty()) {
            name = type;
            type = address;
        }
        const char t = type.empty() ? '?' : type[0];
        if (std::isupper(static_cast<unsigned char>(t)) || t == 'u' || t == 'v' || t == 'w')
            symbols.push_back(name);
    }
    pclose(p);
    // The version node itself shows as the absolute symbol F.
    std::vector<std::string> own;
    for (const auto& s : symbols)
        if (s != "F")
            own.push_back(s);
    EXPECT_EQ(own, std::vector<std::string> { "TAVRO@@F" });
}

} // namespace
} // namespace tavro::test
