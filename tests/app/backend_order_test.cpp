// One ledger, one statement, on every backend: a ledger of many rows on few
// dates, some without a date, stored in a shuffled order into SQLite, into
// PostgreSQL as tavro init makes its tables, and into PostgreSQL as another
// tool would (no insertion-order column); the statements (their text) and
// traces of the three must be the same, with the ledger read in date order,
// rows of one date in the order they were stored and rows without a date
// first.
#include "host/database.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>

namespace tavro::test {
namespace {

// The ledger of loan 1020304050/7001 of the demo company, in the order it is
// stored: rows on four dates and rows without one, shuffled with a fixed seed.
// Every row has its own VALOR, which the trace shows.
std::vector<host::LIBRecord> shuffledLedger()
{
    const int32_t dates[] = { 0, 80420, 80451, 80479, 80510 }; // 0: no date
    const char* concepts[] = { "CAP1", "INT1", "SEG1", "PRIM", "CESA" };
    const char* types[] = { "C", "I", "S" };
    std::vector<host::LIBRecord> rows;
    int k = 0;
    for (int32_t date : dates)
        for (int i = 0; i < 7; ++i, ++k) {
            host::LIBRecord r = ledgerRecord("1020304050", "7001", date, 10000 + 137 * k);
            r.CPTO_ASOC = concepts[k % 5];
            r.TP_CPTO = types[k % 3];
            r.TP_CUOTA = (k % 4 == 0) ? " " : (k % 4 == 1 ? "E" : "N");
            r.ACUM_PAG = (k % 3 == 0) ? r.VALOR : 0;
            rows.push_back(r);
        }
    std::mt19937 random(2026);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// The rows as the ledger scan must read them: by date, no date first, rows
// of one date in stored order.
std::vector<std::string> expectedValues(std::vector<host::LIBRecord> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
        [](const host::LIBRecord& a, const host::LIBRecord& b) { return a.FECHA < b.FECHA; });
    std::vector<std::string> values;
    for (const auto& r : rows)
        values.push_back(std::to_string(static_cast<long long>(r.VALOR)));
    return values;
}

// The VALOR of each ledger row in the trace, in the order the scan read them.
std::vector<std::string> tracedValues(const std::string& trace)
{
    std::vector<std::string> values;
    const std::regex row("^LIB:TP_CUOTA .* LIB:Valor ([0-9.]+) ");
    std::istringstream lines(trace);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, row))
            values.push_back(m[1]);
    return values;
}

struct Statement {
    std::string text; // the PDF's text, the print date and time masked
    std::string trace;
};

// Loads the demo company and the shuffled ledger into the database named,
// prints the statement of loan 7001 with the trace on, and reads it back.
Statement printOn(const std::string& location, const std::string& pdf, bool withoutOrderColumn)
{
    Statement s;
    const RunResult init = runTavro({ "init", "--db", location, "--demo" });
    EXPECT_EQ(init.exit, 0) << init.out;
    std::string error;
    EXPECT_TRUE(host::openDatabase(location, error)) << error;
    if (withoutOrderColumn) {
        EXPECT_TRUE(exec("ALTER TABLE LIB DROP COLUMN ORDEN_INGRESO"));
    }
    host::MSPRecord loan = loanRecord("1020304050", "7001");
    loan.DESCRIPCION = "Libranza de orden";
    loan.CLASE_PRE = "LIBR";
    loan.F_PRESTAMO = 80400;
    loan.F_APROBADO = 80403;
    loan.F_INICIO = 80420;
    loan.VALOR = loan.VLR_TOTAL = 3000000;
    loan.PLAZO = 12;
    loan.AMORTIZACION = 30;
    loan.MODALIDAD = "V";
    loan.I = 18;
    loan.DIAS_INT = 30;
    loan.Cuota = 280000;
    loan.FACTOR = 0.3;
    loan.TIPO_CALEND = "N";
    loan.FORMAPAGO = "N";
    EXPECT_TRUE(insert(loan));
    EXPECT_TRUE(insertAll(shuffledLedger()));
    host::closeDatabase();
    EXPECT_EQ(runTavro({ "var", "--db", location, "Tavro:Debug", "1" }).exit, 0);
    const RunResult run = runTavro({ "statement", "--db", location, "--employee", "1020304050",
        "--loan", "7001", "--destination", "Disco", "--file", pdf });
    EXPECT_EQ(run.exit, 0) << run.out;
    s.text = runShell("pdftotext -raw " + shellQuote(pdf) + " - 2>&1").out;
    s.text = std::regex_replace(
        s.text, std::regex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}(\\.[0-9]{4})?"), "DATE");
    s.trace = runTavro({ "trace", "--db", location }).out;
    return s;
}

TEST(BackendOrderTest, OneShuffledLedgerPrintsOneStatementOnEveryBackend)
{
    if (pgUri().empty())
        GTEST_SKIP() << "no PostgreSQL for this run: TAVRO_PG_URI is not set";
    TempDir dir;
    const std::vector<std::string> expected = expectedValues(shuffledLedger());
    struct Case {
        const char* name;
        Backend backend;
        bool withoutOrderColumn;
    };
    const Case cases[] = {
        { "SQLite", Backend::Sqlite, false },
        { "PostgreSQL made by tavro init", Backend::Postgres, false },
        { "PostgreSQL made by another tool", Backend::Postgres, true },
    };
    std::vector<Statement> printed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // An empty database of its own, which tavro init fills.
            TempDatabase db(c.backend);
            ASSERT_TRUE(db.available()) << db.skipReason();
            host::closeDatabase();
            printed.push_back(printOn(db.location(),
                dir.file(std::to_string(printed.size()) + ".pdf"), c.withoutOrderColumn));
        }
        EXPECT_EQ(tracedValues(printed.back().trace), expected);
        EXPECT_NE(printed.back().text.find("Libranza de orden"), std::string::npos);
    }
    for (size_t i = 1; i < printed.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(printed[i].text, printed[0].text);
        EXPECT_EQ(printed[i].trace, printed[0].trace);
    }
}

} // namespace
} // namespace tavro::test
