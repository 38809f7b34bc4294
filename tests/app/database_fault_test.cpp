// What tavro statement says, returns and leaves behind when the host
// database is at fault: a table of faults made on a fresh demo company, each
// run through the real application, then the faults that need a process of
// their own (a lock held by another program, a PostgreSQL server stopped in
// the middle of a statement, sixteen statements writing their trace at once).
#include "host/database.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavro::test {
namespace {

// Starts tavro with its output in log; the process id, or -1.
pid_t start(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> argv = { tavroPath() };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs = cStrings(argv);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(
        &files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargs[0], &files, nullptr, cargs.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Changes a database with SQL, through a connection of the test's own.
void change(const std::string& location, const std::string& sql)
{
    std::string error;
    ASSERT_TRUE(host::openDatabase(location, error, host::OpenMode::Create)) << error;
    EXPECT_TRUE(exec(sql));
    host::closeDatabase();
}

class DatabaseFaultTest : public ::testing::Test {
protected:
    // A fresh demo company in the test's folder.
    std::string demo(const std::string& name)
    {
        const std::string db = m_dir.file(name);
        const RunResult init = runTavro({ "init", "--db", db, "--demo" });
        EXPECT_EQ(init.exit, 0) << init.out;
        return db;
    }
    RunResult statement(const std::string& db, const std::string& pdf,
        const std::string& employee = "1020304050", const std::string& loan = "1001",
        const std::vector<std::string>& env = {})
    {
        return runTavro({ "statement", "--db", db, "--employee", employee, "--loan", loan,
                            "--destination", "Disco", "--file", pdf },
            env);
    }
    TempDir m_dir;
};

TEST_F(DatabaseFaultTest, EachFaultEndsWithItsStatusAndAMessageNamingIt)
{
    // Loan 1020304050/1001: class LIBR, payroll type QUIN, payment form N;
    // its lines print the concepts SEG1 (on many lines), PRIM and CESA.
    struct Case {
        const char* name;
        const char* sql; // made on the demo company before the run
        int exit;
        const char* message; // said once
        const char* notSaid; // never said; nullptr: nothing
        bool pdf; // a statement is delivered
    };
    const Case cases[] = {
        { "missing column", "ALTER TABLE MSP DROP COLUMN CUOTA", 1,
            "the table MSP has no column CUOTA (a number)", "GLOBALRESPONSE", false },
        { "missing table", "DROP TABLE PCD", 1, "there is no table PCD", "GLOBALRESPONSE", false },
        { "bad value in CMP", "UPDATE CMP SET TOPE_SEG = 'mucho' WHERE CLASE = 'LIBR'", 2,
            "CMP.TOPE_SEG of row with key CLASE 'LIBR' is 'mucho', not a number",
            "Clase de Prestamo no encontrado", false },
        { "bad value in EMP", "UPDATE EMP SET APELLIDOS = x'FF' WHERE EMPLEADO = '1020304050'", 2,
            "EMP.APELLIDOS of row with key EMPLEADO '1020304050' is 'xFF', not a text",
            "Empleado no localizado", false },
        { "bad value in TNM", "UPDATE TNM SET SEG_DIVISOR = 'dos' WHERE TIPO_NOM = 'QUIN'", 2,
            "TNM.SEG_DIVISOR of row with key TIPO_NOM 'QUIN' is 'dos', not a number",
            "Tipo de nomina no localizado", false },
        { "bad value in FPF", "UPDATE FPF SET DESCRIPCION = x'C328' WHERE FORMAPAGO = 'N'", 3,
            "FPF.DESCRIPCION of row with key FORMAPAGO 'N' is 'xC328', not a text", nullptr, true },
        { "bad value in CPT", "UPDATE CPT SET DESCRIPCION = x'00' WHERE CONCEPTO = 'SEG1'", 3,
            "CPT.DESCRIPCION of row with key CONCEPTO 'SEG1' is 'x00', not a text", nullptr, true },
        { "reference really missing", "DELETE FROM CMP WHERE CLASE = 'LIBR'", 2,
            "Clase de Prestamo no encontrado", nullptr, false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = demo("fault" + std::to_string(++n) + ".db");
        change(db, c.sql);
        const std::string pdf = m_dir.file("fault" + std::to_string(n) + ".pdf");
        const RunResult r = statement(db, pdf);
        EXPECT_EQ(r.exit, c.exit) << r.out;
        EXPECT_EQ(occurrences(r.out, c.message), 1u) << r.out;
        if (c.notSaid) {
            EXPECT_EQ(r.out.find(c.notSaid), std::string::npos) << r.out;
        }
        EXPECT_EQ(exists(pdf), c.pdf) << r.out;
    }
}

TEST_F(DatabaseFaultTest, ADatabaseThatIsNotThereIsNeverMade)
{
    const std::string db = m_dir.file("nomnia.db");
    const std::string pdf = m_dir.file("x.pdf");
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "statement", "--db", db, "--employee", "1", "--loan", "1",
              "--destination", "Disco", "--file", pdf },
            { "loans", "--db", db }, { "trace", "--db", db },
            { "var", "--db", db, "Tavro:Debug" } }) {
        SCOPED_TRACE(args[0]);
        const RunResult r = runTavro(args);
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find("the host database " + db + " does not exist"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("tavro init --db " + db), std::string::npos) << r.out;
        EXPECT_FALSE(exists(db));
    }
    const RunResult init = runTavro({ "init", "--db", db });
    EXPECT_EQ(init.exit, 0) << init.out;
    EXPECT_TRUE(exists(db)) << "tavro init makes it";
}

TEST_F(DatabaseFaultTest, ALockThatOutlastsTheWaitEndsTheRunAsALock)
{
    const std::string db = demo("ocupada.db");
    QSqlDatabase other
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
    other.setDatabaseName(QString::fromStdString(db));
    ASSERT_TRUE(other.open());
    {
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const std::string pdf = m_dir.file("ocupada.pdf");
        const RunResult r = statement(db, pdf, "1020304050", "1001", { "TAVRO_DB_WAIT=1" });
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_EQ(occurrences(r.out, "is locked by another program"), 1u) << r.out;
        EXPECT_EQ(r.out.find("not a SQLite database"), std::string::npos) << r.out;
        EXPECT_FALSE(exists(pdf));
        lock.exec(QStringLiteral("ROLLBACK"));
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    const RunResult again = statement(db, m_dir.file("libre.pdf"));
    EXPECT_EQ(again.exit, 0) << "free again: " << again.out;
}

TEST_F(DatabaseFaultTest, SixteenStatementsAtOnceLoseNoTraceRow)
{
    const std::string db = demo("concurrida.db");
    ASSERT_EQ(runTavro({ "var", "--db", db, "Tavro:Debug", "1" }).exit, 0);
    // The long demo loan: some 800 trace rows a statement.
    const std::vector<std::string> loan = { "--employee", "80123987", "--loan", "4001" };
    auto args = [&](const std::string& pdf) {
        std::vector<std::string> a
            = { "statement", "--db", db, "--destination", "Disco", "--file", pdf };
        a.insert(a.end(), loan.begin(), loan.end());
        return a;
    };
    const RunResult one = runTavro(args(m_dir.file("una.pdf")));
    ASSERT_EQ(one.exit, 0) << one.out;
    const RunResult trace = runTavro({ "trace", "--db", db });
    const size_t rowsOfOne = occurrences(trace.out, "\n");
    ASSERT_GT(rowsOfOne, 500u);
    ASSERT_EQ(runTavro({ "trace", "--db", db, "--clear" }).exit, 0);

    constexpr int kStatements = 16;
    std::vector<pid_t> running;
    for (int i = 0; i < kStatements; ++i)
        running.push_back(start(args(m_dir.file("s" + std::to_string(i) + ".pdf")),
            m_dir.file("s" + std::to_string(i) + ".log")));
    for (int i = 0; i < kStatements; ++i) {
        SCOPED_TRACE("statement " + std::to_string(i));
        ASSERT_GT(running[static_cast<size_t>(i)], 0);
        EXPECT_EQ(waitFor(running[static_cast<size_t>(i)]), 0)
            << contents(m_dir.file("s" + std::to_string(i) + ".log"));
    }
    const RunResult all = runTavro({ "trace", "--db", db });
    EXPECT_EQ(occurrences(all.out, "\n"), kStatements * rowsOfOne);
}

// A private PostgreSQL server of this test alone, since the test stops it.
class PostgresServer {
public:
    PostgresServer()
    {
        const RunResult r = runShell("bash " + script() + " start 2>&1");
        // The URI is the last line; the server's own words come before it.
        const size_t at = r.out.rfind("postgresql://");
        if (r.exit != 0 || at == std::string::npos)
            return;
        std::string uri = r.out.substr(at);
        uri = uri.substr(0, uri.find('\n'));
        m_uri = uri;
        m_dir = uri.substr(uri.find("host=") + 5);
        m_dir = m_dir.substr(0, m_dir.rfind('/'));
    }
    ~PostgresServer() { stop(); }
    const std::string& uri() const { return m_uri; }
    void stop()
    {
        if (m_dir.empty())
            return;
        runShell("bash " + script() + " stop " + shellQuote(m_dir) + " 2>&1");
        m_dir.clear();
    }

private:
    static std::string script()
    {
        return shellQuote(
            std::string(std::getenv("TAVRO_SOURCE_DIR")) + "/tests/support/pg_server.sh");
    }
    std::string m_uri;
    std::string m_dir;
};

TEST_F(DatabaseFaultTest, APostgresServerStoppedMidStatementEndsTheRunWithOneMessage)
{
    if (pgUri().empty())
        GTEST_SKIP() << "no PostgreSQL for this run: TAVRO_PG_URI is not set";
    PostgresServer server;
    ASSERT_FALSE(server.uri().empty()) << "the test's own PostgreSQL server did not start";
    const RunResult init = runTavro({ "init", "--db", server.uri(), "--demo" });
    ASSERT_EQ(init.exit, 0) << init.out;

    // The statement is held in its print phase, at the concepts, by a lock
    // that this test takes; the server stops while it waits there.
    std::string error;
    ASSERT_TRUE(host::openDatabase(server.uri(), error)) << error;
    ASSERT_TRUE(exec("BEGIN"));
    ASSERT_TRUE(exec("LOCK TABLE CPT IN ACCESS EXCLUSIVE MODE"));
    const std::string pdf = m_dir.file("perdida.pdf");
    const std::string log = m_dir.file("perdida.log");
    const pid_t pid = start({ "statement", "--db", server.uri(), "--employee", "1020304050",
                                "--loan", "1001", "--destination", "Disco", "--file", pdf },
        log);
    ASSERT_GT(pid, 0);
    // A loaded machine (or a sanitizer build) may take long to get there.
    bool waiting = false;
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 1200 && !waiting && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The server keeps one snapshot of its activity view per transaction,
        // and this connection sits inside the BEGIN that holds the lock: each
        // poll asks for a fresh one.
        ASSERT_TRUE(exec("SELECT pg_stat_clear_snapshot()"));
        waiting = countRows("SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock'") > 0;
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
    }
    EXPECT_TRUE(waiting) << "the statement never reached the concepts: " << contents(log);
    host::setDatabaseFailureHandler(
        [](const std::string&) {}); // this test's own connection goes too
    server.stop();
    if (!ended)
        status = waitFor(pid);
    host::closeDatabase();
    host::setDatabaseFailureHandler(nullptr);
    host::clearDatabaseFailure();

    const std::string out = contents(log);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(occurrences(out, "The connection to the host database"), 1u) << out;
    // The statement's audit record cannot go to the lost database; it is said.
    EXPECT_NE(out.find("The audit record of loan 1001 of employee 1020304050 was not written to "
                       "the table AUDITORIA"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("was lost"), std::string::npos) << out;
    EXPECT_EQ(out.find("GLOBALRESPONSE"), std::string::npos) << out;
    EXPECT_FALSE(exists(pdf)) << "no statement with blank concepts";
}

} // namespace
} // namespace tavro::test
