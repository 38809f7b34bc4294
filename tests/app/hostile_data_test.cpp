// Data a payroll database should not hold, and users who may only read it,
// through the real application: every value a figure cannot hold is refused
// by table, column, key and value on each backend and column type; one
// unreadable loan fails alone in a list or a batch; text of the database
// reaches no terminal raw; a trace that cannot be written does not keep the
// statement from its destination.
#include "host/database.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace tavro::test {
namespace {

constexpr const char* kLoanKey = "row with key EMPLEADO '1020304050', N_PRESTAMO '1001'";
constexpr const char* kThisLoan = "EMPLEADO = '1020304050' AND N_PRESTAMO = '1001'";

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

// Changes a database with SQL, through a connection of the test's own.
void change(const std::string& location, const std::vector<std::string>& sql)
{
    std::string error;
    ASSERT_TRUE(host::openDatabase(location, error)) << error;
    for (const std::string& s : sql)
        EXPECT_TRUE(exec(s)) << s;
    host::closeDatabase();
}

RunResult statement(const std::string& db, const std::string& pdf,
    const std::string& employee = "1020304050", const std::string& loan = "1001")
{
    return runTavro({ "statement", "--db", db, "--employee", employee, "--loan", loan,
        "--destination", "Disco", "--file", pdf });
}

// The demo company in a database of its own on the backend.
class DemoDatabase {
public:
    explicit DemoDatabase(Backend backend)
        : m_db(backend)
    {
        if (!m_db.available())
            return;
        host::closeDatabase();
        const RunResult init = runTavro({ "init", "--db", m_db.location(), "--demo" });
        EXPECT_EQ(init.exit, 0) << init.out;
    }
    bool available() const { return m_db.available(); }
    const std::string& skipReason() const { return m_db.skipReason(); }
    const std::string& location() const { return m_db.location(); }

private:
    TempDatabase m_db;
};

struct HostileCase {
    const char* name;
    Backend backend;
    std::vector<std::string> sql; // made on the demo company before the run
    int exit;
    std::string says; // once, whole
    std::string saysToo; // also, after it (the rest of a long value cut out)
    bool pdf;
};

// NaN, the infinities and magnitudes no figure holds, as each backend and
// column type stores them: refused like a text that is no number, never
// printed as "inf" or as another number.
TEST(HostileValueTest, EveryValueAFigureCannotHoldIsABadValueNamedByItsKey)
{
    const std::string tooLarge = "more than an amount can be";
    const std::string msp = std::string("UPDATE MSP SET %s WHERE ") + kThisLoan;
    auto update
        = [&](const std::string& set) { return std::regex_replace(msp, std::regex("%s"), set); };
    auto bad = [&](const std::string& column, const std::string& value) {
        return "MSP." + column + " of " + kLoanKey + " is '" + value + "'";
    };
    const std::string numeric = "ALTER TABLE MSP ALTER COLUMN VALOR TYPE numeric";
    const HostileCase cases[] = {
        { "SQLite REAL, infinity", Backend::Sqlite, { update("VALOR = 9e999") }, 1,
            bad("VALOR", "inf") + ", not a number", "", false },
        { "SQLite REAL, minus infinity in CUOTA", Backend::Sqlite, { update("CUOTA = -9e999") }, 1,
            bad("CUOTA", "-inf") + ", not a number", "", false },
        { "SQLite REAL, 1e300", Backend::Sqlite, { update("VALOR = 1e300") }, 1,
            bad("VALOR", "1e+300") + ", " + tooLarge, "", false },
        { "SQLite REAL, 1e300 as the rate", Backend::Sqlite, { update("I = 1e300") }, 1,
            bad("I", "1e+300") + ", " + tooLarge, "", false },
        { "SQLite text, NaN", Backend::Sqlite, { update("VALOR = 'NaN'") }, 1,
            bad("VALOR", "NaN") + ", not a number", "", false },
        { "SQLite REAL, infinity in a ledger row", Backend::Sqlite,
            { std::string("UPDATE LIB SET VALOR = 9e999 WHERE ") + kThisLoan }, 3,
            "is 'inf', not a number; the statement shows the ledger only up to the row before it",
            "", true },
        { "PostgreSQL double precision, NaN", Backend::Postgres, { update("VALOR = 'NaN'") }, 1,
            bad("VALOR", "nan") + ", not a number", "", false },
        { "PostgreSQL double precision, infinity", Backend::Postgres,
            { update("VALOR = 'Infinity'") }, 1, bad("VALOR", "inf") + ", not a number", "",
            false },
        { "PostgreSQL double precision, minus infinity in CUOTA", Backend::Postgres,
            { update("CUOTA = '-Infinity'") }, 1, bad("CUOTA", "-inf") + ", not a number", "",
            false },
        { "PostgreSQL double precision, 1e300 as the rate", Backend::Postgres,
            { update("I = 1e300") }, 1, bad("I", "1e+300") + ", " + tooLarge, "", false },
        { "PostgreSQL numeric, NaN", Backend::Postgres, { numeric, update("VALOR = 'NaN'") }, 1,
            bad("VALOR", "NaN") + ", not a number", "", false },
        { "PostgreSQL numeric, infinity", Backend::Postgres,
            { numeric, update("VALOR = 'Infinity'") }, 1,
            bad("VALOR", "Infinity") + ", not a number", "", false },
        // The driver's own conversion made this NULL, printed as a blank 0.
        { "PostgreSQL numeric, -9e999", Backend::Postgres, { numeric, update("VALOR = -9e999") }, 1,
            std::string("MSP.VALOR of ") + kLoanKey + " is '-9000000000", "000', " + tooLarge,
            false },
        { "PostgreSQL numeric, 1e300", Backend::Postgres, { numeric, update("VALOR = 1e300") }, 1,
            std::string("MSP.VALOR of ") + kLoanKey + " is '1000000000", "000', " + tooLarge,
            false },
    };
    TempDir dir;
    int n = 0;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoDatabase db(c.backend);
        if (!db.available()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << db.skipReason() << "\n";
            continue;
        }
        change(db.location(), c.sql);
        const std::string pdf = dir.file(std::to_string(++n) + ".pdf");
        const RunResult r = statement(db.location(), pdf);
        EXPECT_EQ(r.exit, c.exit) << r.out;
        EXPECT_EQ(occurrences(r.out, c.says), 1u) << r.out;
        if (!c.saysToo.empty()) {
            EXPECT_NE(r.out.find(c.saysToo, r.out.find(c.says)), std::string::npos) << r.out;
        }
        EXPECT_EQ(exists(pdf), c.pdf) << r.out;
        if (c.pdf) {
            const std::string text = runShell("pdftotext -raw " + shellQuote(pdf) + " -").out;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        }
    }
}

// An amount wider than its picture renders in full; the value to pay, the
// sum of the totals, was held at the decimal arithmetic's largest magnitude
// (170,141,183,460,469,000,000) once the totals passed it.
TEST(HostileValueTest, AValueToPayBeyondTheDecimalRangeIsTheSumOfTheTotals)
{
    DemoDatabase db(Backend::Sqlite);
    change(
        db.location(), { std::string("UPDATE MSP SET VALOR = 9e19, I = 1e5 WHERE ") + kThisLoan });
    TempDir dir;
    const std::string pdf = dir.file("ancho.pdf");
    const RunResult r = statement(db.location(), pdf);
    EXPECT_EQ(r.exit, 0) << r.out;
    const std::string text = runShell("pdftotext -raw " + shellQuote(pdf) + " -").out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Valor a Pagar : ([0-9,]+)"))) << text;
    EXPECT_NE(m[1].str(), "170,141,183,460,469,000,000") << text;
    // The value lent (9e19 at the demo loan's rate of 1e5 per cent) is
    // repaid with an interest far larger than itself: its figure, in full.
    EXPECT_GT(m[1].length(), std::string("170,141,183,460,469,000,000").size()) << text;
}

// One unreadable row of MSP, whose bad value carries a terminal's escape:
// the list and the batch go on past it, name it by its key with the escape
// written out, and end with the worst status. (Both ended at the row, with
// exit 1 and nothing listed or printed, naming it "row 1" and writing the
// ESC byte to the terminal.)
TEST(HostileValueTest, OneUnreadableLoanFailsAloneInTheListAndTheBatch)
{
    DemoDatabase db(Backend::Sqlite);
    change(db.location(),
        { std::string("UPDATE MSP SET VALOR = 'mal' || char(27) || '[2J' WHERE ") + kThisLoan,
            "UPDATE MSP SET DESCRIPCION = 'Vivienda' || char(27) || ']0;x' || char(7) "
            "WHERE N_PRESTAMO = '2001'" });
    const std::string named
        = std::string("MSP.VALOR of ") + kLoanKey + " is 'mal\\x1B[2J', not a number";

    const RunResult list = runTavro({ "loans", "--db", db.location() });
    EXPECT_EQ(list.exit, 1) << list.out;
    EXPECT_EQ(occurrences(list.out, named), 1u) << list.out;
    EXPECT_NE(list.out.find("Vivienda\\x1B]0;x\\x07"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x1B'), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x07'), std::string::npos) << list.out;
    for (const char* other : { "1002", "5001", "2001", "4001" })
        EXPECT_NE(list.out.find(other), std::string::npos) << other << "\n" << list.out;

    TempDir dir;
    const std::string out = dir.file("lote");
    const RunResult batch
        = runTavro({ "batch", "--db", db.location(), "--out", out, "--destination", "Disco" });
    EXPECT_EQ(batch.exit, 1) << batch.out;
    EXPECT_EQ(occurrences(batch.out, named), 1u) << batch.out;
    EXPECT_EQ(batch.out.find('\x1B'), std::string::npos) << batch.out;
    EXPECT_NE(batch.out.find("1020304050 1001 failed"), std::string::npos) << batch.out;
    EXPECT_FALSE(exists(out + "/1020304050-1001.pdf"));
    for (const char* other : { "1020304050-1002", "1032456789-5001", "79456123-2001" })
        EXPECT_TRUE(exists(out + "/" + other + ".pdf")) << other << "\n" << batch.out;
    const std::string manifest = readFile(out + "/manifest.jsonl");
    EXPECT_NE(manifest.find("\"1001\""), std::string::npos) << manifest;
}

// A user who may only read the database: the statement is delivered, and
// one message says that its trace was not written and why (exit 3). Under
// root, whom no permission stops, the runs are made as the user nobody.
class ReadOnlyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(m_dir.path().c_str(), 0777);
        m_out = m_dir.file("salida");
        ::mkdir(m_out.c_str(), 0777);
        ::chmod(m_out.c_str(), 0777);
    }
    RunResult statementAsReader(const std::string& db, const std::string& pdf)
    {
        const std::vector<std::string> args = { "statement", "--db", db, "--employee", "1020304050",
            "--loan", "1001", "--destination", "Disco", "--file", pdf };
        const std::string as
            = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        return runShell(as + tavroCommand(args, { "HOME=" + m_out }) + " 2>&1");
    }
    void expectDeliveredWithoutTrace(const RunResult& r, const std::string& pdf, const char* why)
    {
        EXPECT_EQ(r.exit, 3) << r.out;
        EXPECT_EQ(occurrences(r.out, "the trace was not written"), 1u) << r.out;
        EXPECT_NE(r.out.find(why), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("GLOBALRESPONSE=1"), std::string::npos) << r.out;
        EXPECT_TRUE(exists(pdf)) << r.out;
    }
    TempDir m_dir;
    std::string m_out;
};

TEST_F(ReadOnlyTest, ASqliteFileOrFolderThatMayOnlyBeReadPrintsWithoutItsTrace)
{
    struct Case {
        const char* name;
        const char* folder; // in the test's folder
        mode_t fileMode, folderMode;
    };
    const Case cases[] = {
        { "read-only file", "archivo", 0444, 0777 },
        { "read-only folder", "carpeta", 0666, 0555 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_dir.file(c.folder);
        ::mkdir(folder.c_str(), 0777);
        const std::string db = folder + "/nomina.db";
        ASSERT_EQ(runTavro({ "init", "--db", db, "--demo" }).exit, 0);
        ASSERT_EQ(runTavro({ "var", "--db", db, "Tavro:Debug", "1" }).exit, 0);
        ::chmod(db.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        const std::string pdf = m_out + "/" + std::to_string(++n) + ".pdf";
        const RunResult r = statementAsReader(db, pdf);
        expectDeliveredWithoutTrace(r, pdf, "readonly database");
        ::chmod(folder.c_str(), 0777);
    }
}

TEST_F(ReadOnlyTest, APostgresRoleThatMayOnlySelectPrintsWithoutItsTrace)
{
    DemoDatabase db(Backend::Postgres);
    if (!db.available())
        GTEST_SKIP() << db.skipReason();
    const std::string role = "tavro_lector_" + std::to_string(::getpid());
    change(db.location(),
        { "CREATE ROLE " + role + " LOGIN",
            "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role,
            "UPDATE VSV SET VALOR = '1' WHERE NOMBRE = 'Tavro:Debug'" });
    ASSERT_EQ(runTavro({ "var", "--db", db.location(), "Tavro:Debug", "1" }).exit, 0);
    const std::string uri = db.location();
    const size_t at = uri.find('@');
    const size_t user = uri.find("://") + 3;
    ASSERT_NE(at, std::string::npos) << uri;
    const std::string asReader = uri.substr(0, user) + role + uri.substr(at);
    const std::string pdf = m_out + "/lector.pdf";
    const RunResult r = statementAsReader(asReader, pdf);
    expectDeliveredWithoutTrace(r, pdf, "permission denied");
    change(db.location(), { "DROP OWNED BY " + role, "DROP ROLE " + role });
}

} // namespace
} // namespace tavro::test
