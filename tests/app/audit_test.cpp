// The record of who printed what (AUDITORIA), as tavro writes it for a
// statement, for each statement of a batch, and to the system journal where
// the table cannot take the row; and tavro audit, which lists it. On SQLite
// and on the test PostgreSQL server.
//
// The journal is observed through TAVRO_JOURNAL_SOCKET: the test binds a
// datagram socket of its own, and tavro sends to it exactly what it sends
// to /dev/log otherwise.
#include "host/audit.h"
#include "support/cups_server.h"
#include "support/disk_faults.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tavro::test {
namespace {

// The digest is lowercase hex, the form the audit rows are compared in. A file that cannot be
// opened gives a text with its path instead of an empty string, so it can match neither a real
// digest nor the empty one of a statement that ended early.
std::string sha256Of(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable " + path;
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

// Counts pages with pdfinfo, independently of tavro's own count. Without a "Pages:" line, as for a
// missing or broken file, the result is -1, which fails both a check for more than 0 pages and a
// comparison with a recorded count.
int pdfPages(const std::string& path)
{
    const RunResult info = runShell("pdfinfo " + shellQuote(path) + " 2>&1");
    std::smatch m;
    if (std::regex_search(info.out, m, std::regex(R"(Pages:\s+(\d+))")))
        return std::stoi(m[1]);
    return -1;
}

// Looks up the effective user id, and falls back to the bare number when the system has no account
// entry for it, as can happen in a container.
std::string thisUser()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

std::string thisMachine()
{
    // The buffer starts zeroed and gethostname is told one byte less, so the name stays terminated
    // even if it is cut.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Reads the table in the test's own process through host::readAudit. A failed read is an EXPECT,
// because ASSERT cannot be used in a function that returns a value; the caller then still gets a
// vector, so tests assert its size before indexing it.
std::vector<host::AuditRecord> auditRows(const host::AuditFilter& filter = {})
{
    std::vector<host::AuditRecord> rows;
    std::string error;
    EXPECT_TRUE(host::readAudit(filter, rows, error)) << error;
    return rows;
}

// A datagram socket at a path of the test's folder, standing in for the
// journal's /dev/log.
class JournalSocket {
public:
    // Binding creates the socket file, so the object has to exist before tavro is started with
    // env(). A constructor cannot use ASSERT, so failure is kept in m_bound and each test asserts
    // bound() itself. The path has to fit sun_path with its terminator.
    explicit JournalSocket(const std::string& path)
        : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Closing a bound Unix socket leaves its file in the folder, so the path is unlinked as well.
    ~JournalSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    bool bound() const { return m_bound; }
    std::string env() const { return "TAVRO_JOURNAL_SOCKET=" + m_path; }
    // The messages received so far; the sender has ended, so they are all queued.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        char buffer[65536];
        ssize_t n = 0;
        // Each recv takes one whole datagram, so one entry in the result is one journal message.
        // MSG_DONTWAIT makes the empty queue end the loop with -1; without it the test would hang
        // after the last message.
        while ((n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            out.emplace_back(buffer, static_cast<size_t>(n));
        return out;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_bound = false;
};

// Each test gets a database of its own with the demo company, made by tavro init.
class AuditTest : public PerDatabaseTest {
protected:
    // A skip or return inside the base SetUp leaves only that function, so IsSkipped is asked
    // before m_db is used. The ASSERT on init keeps the test bodies from running on a database
    // without the demo rows.
    void SetUp() override
    {
        PerDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        db = m_db->location();
        const RunResult init = runTavro({ "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out;
    }
    // Runs tavro as a separate process on this test's database. The extra options follow --db, and
    // env holds NAME=value settings for that process.
    RunResult statement(const std::vector<std::string>& extra, std::vector<std::string> env = {})
    {
        std::vector<std::string> args = { "statement", "--db", db };
        args.insert(args.end(), extra.begin(), extra.end());
        return runTavro(args, env);
    }
    std::string db;
    TempDir dir;
};

// Three runs end in three different ways, with exit codes 0, 2 and 1, and the rows are expected in
// the order of the runs. The status in each row has to equal the exit code of its run.
TEST_P(AuditTest, EveryStatementAddsOneRowSayingWhoPrintedWhatAndHowItEnded)
{
    const std::string pdf = dir.file("1001.pdf");
    ASSERT_EQ(statement({ "--employee", "1020304050", "--loan", "1001", "--destination", "Disco",
                            "--file", pdf, "--user", "nomina1" })
                  .exit,
        0);
    // Ended early (a missing reference), and a loan that is not there.
    EXPECT_EQ(
        statement({ "--employee", "52789456", "--loan", "9001", "--user", "nomina1" }).exit, 2);
    EXPECT_EQ(
        statement({ "--employee", "1020304050", "--loan", "7777", "--user", "nomina2" }).exit, 1);

    const std::vector<host::AuditRecord> rows = auditRows();
    ASSERT_EQ(rows.size(), 3u);
    const host::AuditRecord& r = rows[0];
    EXPECT_EQ(r.user, "nomina1");
    EXPECT_EQ(r.osUser, thisUser());
    EXPECT_EQ(r.machine, thisMachine());
    EXPECT_EQ(r.employee, "1020304050");
    EXPECT_EQ(r.loan, "1001");
    EXPECT_EQ(r.destination, "Disco");
    // The row holds the absolute path, so the expected value goes through absolute() too.
    EXPECT_EQ(r.target, std::filesystem::absolute(pdf).string());
    EXPECT_EQ(r.pages, pdfPages(pdf));
    // Needed beside the equality above: had pdfinfo failed, two equal but meaningless counts could
    // otherwise pass.
    EXPECT_GT(r.pages, 0);
    EXPECT_EQ(r.sha256, sha256Of(pdf));
    EXPECT_EQ(r.status, 0);
    // The time is UTC with a fixed width and milliseconds, so comparing two of these strings as
    // text compares them in time.
    EXPECT_TRUE(std::regex_match(r.time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << r.time;

    EXPECT_EQ(rows[1].loan, "9001");
    EXPECT_EQ(rows[1].status, 2);
    EXPECT_EQ(rows[1].pages, 0);
    EXPECT_EQ(rows[1].sha256, "");
    EXPECT_EQ(rows[2].loan, "7777");
    EXPECT_EQ(rows[2].user, "nomina2");
    EXPECT_EQ(rows[2].status, 1);
    // Not strictly less: equal stamps are allowed, as the clock is recorded to the millisecond.
    EXPECT_LE(rows[0].time, rows[1].time);
    EXPECT_LE(rows[1].time, rows[2].time);
}

// Checks the audit rows against a second account of the same batch, the manifest. Rows are matched
// by employee and loan instead of by position, since three jobs run at once and no order is
// promised.
TEST_P(AuditTest, EachStatementOfABatchAddsItsRowWithTheFileTheManifestDescribes)
{
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const RunResult r = runTavro({ "batch", "--db", db, "--out", out, "--jobs", "3",
        "--destination", "Disco", "--user", "cierre" });
    // The demo company holds loans that end early: the worst status is 2.
    ASSERT_EQ(r.exit, 2) << r.out;
    std::map<std::string, QJsonObject> manifest; // by EMPLOYEE/LOAN
    std::istringstream lines(readFile(out + "/manifest.jsonl"));
    // The manifest holds one JSON object per line. Loan 1001 of employee 1020304050, for example,
    // is kept under "1020304050/1001".
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        manifest[o[QStringLiteral("employee")].toString().toStdString() + "/"
            + o[QStringLiteral("loan")].toString().toStdString()]
            = o;
    }
    const std::vector<host::AuditRecord> rows = auditRows();
    // Equal sizes, no key seen twice and each key present in the manifest together prove one row
    // per loan in both directions. The lower bound below keeps the loop from passing on an empty
    // or nearly empty batch.
    ASSERT_EQ(rows.size(), manifest.size());
    ASSERT_GT(rows.size(), 5u);
    std::set<std::string> seen;
    for (const host::AuditRecord& row : rows) {
        const std::string key = row.employee + "/" + row.loan;
        SCOPED_TRACE(key);
        EXPECT_TRUE(seen.insert(key).second) << "two rows for one loan";
        // Asserted before the lookup, because operator[] on the map would quietly add an empty
        // object for an unknown key.
        ASSERT_EQ(manifest.count(key), 1u);
        const QJsonObject& m = manifest[key];
        EXPECT_EQ(row.status, m[QStringLiteral("status")].toInt());
        EXPECT_EQ(row.user, "cierre");
        const QJsonArray files = m[QStringLiteral("files")].toArray();
        // A finished statement has exactly one file to describe; with any other status the
        // manifest lists none and the row has an empty digest.
        if (row.status == 0) {
            ASSERT_EQ(files.size(), 1);
            const QJsonObject f = files[0].toObject();
            EXPECT_EQ(row.destination, "Disco");
            // The manifest gives the file's name within the output folder, the row its whole path,
            // so the folder is put in front before comparing.
            EXPECT_EQ(row.target, out + "/" + f[QStringLiteral("name")].toString().toStdString());
            EXPECT_EQ(row.sha256, f[QStringLiteral("sha256")].toString().toStdString());
            EXPECT_EQ(row.pages, pdfPages(row.target));
        } else {
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(row.sha256, "");
        }
    }
}

// A stop message answered "end" ends the process at once; the statement's
// row is written before it goes, alone and in a batch.
TEST_P(AuditTest, AStatementEndedAtAStopMessageIsRecordedBeforeTheProcessEnds)
{
    if (postgres())
        GTEST_SKIP() << "a PostgreSQL date column takes no unreadable date to stop at";
    // The row is planted straight into the ledger, as SQLite stores the text of a date without
    // checking that the day exists. It belongs to loan 4001, so each run below meets it while
    // reading that loan.
    QSqlQuery plant(host::connection());
    ASSERT_TRUE(plant.exec(QStringLiteral(
        "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, VALOR, TP_CUOTA) VALUES ('80123987', "
        "'4001', '2026-02-30', 5, 'C')")));
    const std::string pdf = dir.file("s.pdf");
    const std::vector<std::string> loan
        = { "--employee", "80123987", "--loan", "4001", "--destination", "Disco", "--file", pdf };
    // The two single runs differ only in --on-stop, so the difference in their exit codes, 2 and
    // 3, comes from the answer to the stop message.
    std::vector<std::string> ending = loan;
    ending.insert(ending.end(), { "--on-stop", "exit" });
    EXPECT_EQ(statement(ending).exit, 2);
    EXPECT_EQ(statement(loan).exit, 3); // went on past the message: incomplete
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    // The batch is narrowed to this employee; the total of three rows below then shows that it
    // added exactly one.
    EXPECT_EQ(runTavro({ "batch", "--db", db, "--out", out, "--employee", "80123987",
                           "--destination", "Disco", "--on-stop", "exit" })
                  .exit,
        2);

    const std::vector<host::AuditRecord> rows = auditRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].status, 2);
    // The process ended at the message, so there is no delivered file to give a digest. The
    // incomplete statement in the next row does have one, and it has to match the PDF left by that
    // run.
    EXPECT_EQ(rows[0].sha256, "");
    EXPECT_EQ(rows[1].status, 3);
    EXPECT_EQ(rows[1].sha256, sha256Of(pdf));
    EXPECT_EQ(rows[2].status, 2);
    EXPECT_EQ(rows[2].loan, "4001");
}

// The changes are sent directly over the database connection, not through tavro, so what refuses
// them is the database itself.
TEST_P(AuditTest, RowsAreOnlyEverAdded)
{
    // A row has to exist before the changes are tried: a refusal raised per affected row would not
    // show on an empty table. Its status 2 is also what the last DELETE selects.
    ASSERT_EQ(statement({ "--employee", "52789456", "--loan", "9001" }).exit, 2);
    ASSERT_EQ(auditRows().size(), 1u);
    const char* changes[] = {
        "UPDATE AUDITORIA SET ESTADO = 0",
        "DELETE FROM AUDITORIA",
        "DELETE FROM AUDITORIA WHERE ESTADO = 2",
    };
    for (const char* sql : changes) {
        SCOPED_TRACE(sql);
        QSqlQuery q(host::connection());
        EXPECT_FALSE(q.exec(QString::fromLatin1(sql)));
        EXPECT_NE(q.lastError().text().toStdString().find("AUDITORIA only takes new rows"),
            std::string::npos)
            << q.lastError().text().toStdString();
    }
    // SQLite has no TRUNCATE. On PostgreSQL it is tried separately because it does not fire the
    // row triggers of a DELETE, so refusing DELETE does not by itself refuse this.
    if (postgres()) {
        QSqlQuery q(host::connection());
        EXPECT_FALSE(q.exec(QStringLiteral("TRUNCATE AUDITORIA")));
    }
    // Also tavro init --demo --force, which empties the host tables, keeps them.
    ASSERT_EQ(runTavro({ "init", "--db", db, "--demo", "--force" }).exit, 0);
    const std::vector<host::AuditRecord> rows = auditRows();
    ASSERT_EQ(rows.size(), 1u);
    // The surviving row still has its first status, so neither the refused UPDATE nor the forced
    // init altered it.
    EXPECT_EQ(rows[0].status, 2);
}

TEST_P(AuditTest, APrintedJobIsRecordedWithItsQueueAndJobNumber)
{
    CupsServer server;
    if (!server.available())
        GTEST_SKIP() << server.reason();
    // CUPS_SERVER points the child process at the test's own server, so the job does not reach a
    // printer of the machine.
    const RunResult r = statement(
        { "--employee", "80123987", "--loan", "4001", "--printer", "tavro-pdf", "--copies", "2" },
        { "CUPS_SERVER=" + server.socket() });
    ASSERT_EQ(r.exit, 0) << r.out;
    // CUPS handles a job after the client has handed it over, so tavro's exit does not mean the
    // job is done. The page log is read only after this wait.
    const std::string printed = server.awaitOutput(std::chrono::seconds(60));
    ASSERT_FALSE(printed.empty()) << "the queue wrote no PDF";
    const std::vector<host::AuditRecord> rows = auditRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].destination, "printer");
    EXPECT_EQ(rows[0].target, "tavro-pdf");
    // The job number CUPS gave, as its page log tells it.
    std::smatch m;
    // A page log line starts with the queue, the user and the job number; the pattern captures the
    // third.
    const std::string log = readFile(server.dir() + "/log/page_log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(tavro-pdf \S+ (\d+) )"))) << log;
    EXPECT_EQ(rows[0].job, std::stoi(m[1]));
    // Two copies of a statement of this many pages.
    EXPECT_EQ(rows[0].pages * 2, server.pageLogTotal());
    // The test compares no file with this digest; it checks just that one was recorded, by the 64
    // hex digits of a SHA-256.
    EXPECT_EQ(rows[0].sha256.size(), 64u);
}

TEST_P(AuditTest, ADatabaseWithoutTheTablePrintsAndTheRecordGoesToTheJournal)
{
    // Bound before tavro runs, since a datagram sent to a path with no socket is lost to the test.
    JournalSocket journal(dir.file("journal.sock"));
    ASSERT_TRUE(journal.bound());
    // A database made by another tool: the host tables and no AUDITORIA.
    QSqlQuery drop(host::connection());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE AUDITORIA")));

    // A password in the URI (the test server trusts its users and ignores
    // it) is named nowhere: not in the message, not in the journal.
    std::string location = db;
    // Turns "user@host" into "user:password@host", so the PostgreSQL location has to name a user.
    // On SQLite the location stays as it is.
    if (postgres())
        location.insert(location.find('@'), ":s3cr3t-clave");
    const std::string pdf = dir.file("s.pdf");
    const RunResult r
        = runTavro({ "statement", "--db", location, "--employee", "1020304050", "--loan", "1001",
                       "--destination", "Disco", "--file", pdf, "--user", "nomina1" },
            { journal.env() });
    // The exit code and the response differ on purpose here: GLOBALRESPONSE=1 says the statement
    // was produced, while exit 3 says something about the run is incomplete, here the row the
    // table did not take.
    EXPECT_EQ(r.exit, 3) << r.out;
    EXPECT_EQ(r.out.find("s3cr3t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GLOBALRESPONSE=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("was not written to the table AUDITORIA"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("it went to the system journal"), std::string::npos) << r.out;
    EXPECT_EQ(pdfPages(pdf) > 0, true);

    const std::vector<std::string> messages = journal.messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& m = messages[0];
    EXPECT_EQ(m.find("s3cr3t"), std::string::npos) << m;
    // The prefix is the classic syslog form. The number in angle brackets is facility times 8 plus
    // severity: 1 * 8 + 4 = 12, a user-level warning. The day of the month is padded with a space,
    // hence the space or digit before its last digit.
    EXPECT_TRUE(
        std::regex_search(m, std::regex(R"(^<12>\w{3} [ \d]\d \d\d:\d\d:\d\d tavro\[\d+\]: )")))
        << m;
    // The status in the record is 0 although tavro exited with 3: the record describes the
    // statement itself, not the trouble in storing the record.
    for (const std::string& field : std::vector<std::string> { "user=\"nomina1\"",
             "employee=\"1020304050\"", "loan=\"1001\"", "destination=\"Disco\"", "status=\"0\"",
             "os_user=\"" + thisUser() + "\"", "sha256=\"" + sha256Of(pdf) + "\"",
             "target=\"" + std::filesystem::absolute(pdf).string() + "\"" })
        EXPECT_NE(m.find(field), std::string::npos) << field << " in " << m;
}

// The last step of the fallback: with neither table nor journal, tavro's own output has to carry
// the fields, so the record can still be recovered from there.
TEST_P(AuditTest, WithNoJournalEitherTheMessageHoldsTheWholeRecord)
{
    QSqlQuery drop(host::connection());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE AUDITORIA")));
    // The path lies in the test's folder and nothing binds it, so sending there fails.
    const RunResult r = statement({ "--employee", "52789456", "--loan", "9001" },
        { "TAVRO_JOURNAL_SOCKET=" + dir.file("nobody-listens.sock") });
    // Ended early stays ended early: nothing was delivered to be incomplete.
    EXPECT_EQ(r.exit, 2) << r.out;
    EXPECT_NE(r.out.find("takes no message"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the record is only here: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("loan=\"9001\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status=\"2\""), std::string::npos) << r.out;
}

// A database the statement may read and not write: on SQLite a file on a
// disk mounted read-only, on PostgreSQL a session whose transactions are
// read-only.
TEST_P(AuditTest, AReadOnlyDatabasePrintsAndTheRecordGoesToTheJournal)
{
    std::string location = db;
    // Declared outside the branch so that the disk lives until the test ends; tavro runs and reads
    // from it after the branch is left.
    std::unique_ptr<SmallDisk> disk;
    if (postgres()) {
        // Adds a libpq option to the URI, with "&" if it already has a query and "?" if not.
        // Decoded, the value is "-c default_transaction_read_only=on": %20 is the space and %3D
        // the equals sign inside the value.
        location += (location.find('?') == std::string::npos ? "?" : "&")
            + std::string("options=-c%20default_transaction_read_only%3Don");
    } else {
        // The callback captures nothing and reaches the path through this static. It is assigned
        // in a separate statement, because an initializer would run only once and keep the first
        // path if the test were repeated in one process.
        static std::string source;
        source = db;
        disk = std::make_unique<SmallDisk>(
            dir.file("ro"), 8192, SmallDisk::Mode::ReadOnly, [](const std::string& path) {
                std::filesystem::copy_file(source, path + "/host.sqlite");
            });
        if (!disk->available())
            GTEST_SKIP() << disk->reason();
        location = disk->path() + "/host.sqlite";
    }
    JournalSocket journal(dir.file("journal.sock"));
    ASSERT_TRUE(journal.bound());
    const std::string pdf = dir.file("s.pdf");
    const RunResult r = runTavro({ "statement", "--db", location, "--employee", "80123987",
                                     "--loan", "4001", "--destination", "Disco", "--file", pdf },
        { journal.env() });
    // Same outcome as with the table missing: the statement is printed, and exit 3 tells that its
    // row could not be stored.
    EXPECT_EQ(r.exit, 3) << r.out;
    EXPECT_NE(r.out.find("GLOBALRESPONSE=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("it went to the system journal"), std::string::npos) << r.out;
    EXPECT_GT(pdfPages(pdf), 0);
    const std::vector<std::string> messages = journal.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("sha256=\"" + sha256Of(pdf) + "\""), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("loan=\"4001\""), std::string::npos) << messages[0];
}

// Rows of known times, added through the host as any delivery adds them.
TEST_P(AuditTest, TavroAuditListsTheRowsFromADateOnAndOfOneEmployeeInEachFormat)
{
    // The first two times are one millisecond apart across midnight, which puts the --since
    // boundary between them. The user names of the other two rows are chosen for the CSV checks:
    // one begins like a formula, one contains a comma.
    struct Row {
        const char* time;
        const char* employee;
        const char* user;
    } rows[] = {
        { "2026-11-30T23:59:59.999Z", "1020304050", "nomina1" },
        { "2026-12-01T00:00:00.000Z", "80123987", "=HYPERLINK(\"x\")" },
        { "2026-12-15T08:30:00.000Z", "1020304050", "Pérez, Ana" },
    };
    for (const Row& row : rows) {
        // The operating system user is not set here, yet the JSON check below expects the current
        // one, so appendAudit has to fill it in.
        host::AuditRecord r;
        r.time = row.time;
        r.employee = row.employee;
        r.loan = "1001";
        r.user = row.user;
        r.destination = "Disco";
        r.target = "/x/1001.pdf";
        r.pages = 2;
        r.sha256 = std::string(64, 'a');
        std::string message;
        ASSERT_TRUE(host::appendAudit(r, message)) << message;
    }
    // Runs tavro audit with the given filters and returns just the times of the listed rows. The
    // three times differ, so they identify the rows and also show their order.
    auto listed = [&](std::vector<std::string> options) {
        std::vector<std::string> args = { "audit", "--db", db, "--format", "json" };
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = runTavro(args);
        EXPECT_EQ(r.exit, 0) << r.out;
        std::vector<std::string> times;
        for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array())
            times.push_back(v.toObject()[QStringLiteral("FECHA_HORA")].toString().toStdString());
        return times;
    };
    using Times = std::vector<std::string>;
    const Times all = { rows[0].time, rows[1].time, rows[2].time };
    EXPECT_EQ(listed({}), all);
    // A bare date means its midnight and includes it: the row at exactly 00:00:00.000 is listed,
    // the one a millisecond earlier is not.
    EXPECT_EQ(listed({ "--since", "2026-12-01" }), Times(all.begin() + 1, all.end()));
    // Seconds may be left out and count as zero, so 08:30 still includes the row of 08:30:00.000;
    // one second later, in the next check, nothing is left.
    EXPECT_EQ(listed({ "--since", "2026-12-15T08:30" }), Times { rows[2].time });
    EXPECT_EQ(listed({ "--since", "2026-12-15T08:30:01" }), Times {});
    // The outer parentheses are needed because the preprocessor would take the comma inside the
    // braces as a separator between macro arguments.
    EXPECT_EQ(listed({ "--employee", "1020304050" }), (Times { rows[0].time, rows[2].time }));
    EXPECT_EQ(
        listed({ "--employee", "1020304050", "--since", "2026-12-01" }), Times { rows[2].time });

    const RunResult json = runTavro({ "audit", "--db", db, "--format", "json" });
    const QJsonObject first
        = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array()[0].toObject();
    EXPECT_EQ(first[QStringLiteral("PAGINAS")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("SALIDA")].toString(), QStringLiteral("/x/1001.pdf"));
    EXPECT_EQ(first[QStringLiteral("USUARIO_SO")].toString().toStdString(), thisUser());

    const RunResult csv = runTavro({ "audit", "--db", db, "--format", "csv" });
    ASSERT_EQ(csv.exit, 0) << csv.out;
    std::vector<std::string> lines;
    // Splitting at the newline leaves the carriage return on each line, which is why the expected
    // header ends in \r: the CSV uses CRLF line ends.
    std::istringstream in(csv.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One header and three rows, so lines[2] is the second row and lines[3] the third.
    ASSERT_EQ(lines.size(), 4u) << csv.out;
    EXPECT_EQ(lines[0],
        "FECHA_HORA,USUARIO_SO,MAQUINA,USUARIO,EMPLEADO,N_PRESTAMO,DESTINO,SALIDA,TRABAJO,"
        "PAGINAS,SHA256,ESTADO\r");
    // A formula is kept from a spreadsheet; a comma is quoted.
    EXPECT_NE(lines[2].find(",\"'=HYPERLINK(\"\"x\"\")\",80123987,"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find(",\"Pérez, Ana\",1020304050,"), std::string::npos) << lines[3];

    const RunResult table = runTavro({ "audit", "--db", db, "--employee", "80123987" });
    ASSERT_EQ(table.exit, 0) << table.out;
    // Two line ends: the heading and the single row of this employee.
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2) << table.out;
    // Looks for the first twelve digits of the digest right after the path, enough to show that
    // the two stand side by side.
    EXPECT_NE(table.out.find("/x/1001.pdf aaaaaaaaaaaa"), std::string::npos) << table.out;
}

TEST_P(AuditTest, TavroAuditRefusesWhatItCannotRead)
{
    // Each case has one wrong option: a month 13, a word, a space where the T belongs between date
    // and time, and an unknown format. The message has to name the option and what it accepts.
    struct Case {
        std::vector<std::string> options;
        const char* said;
    } cases[] = {
        { { "--since", "2026-13-01" }, "--since takes a UTC date" },
        { { "--since", "yesterday" }, "--since takes a UTC date" },
        { { "--since", "2026-12-01 08:30" }, "--since takes a UTC date" },
        { { "--format", "xml" }, "--format takes table, csv or json" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = { "audit", "--db", db };
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options.back());
        const RunResult r = runTavro(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    // Dropped only after the option cases, so that those run against a complete table and their
    // refusal can come from the option alone. The last run has valid options and fails for the
    // missing table.
    QSqlQuery drop(host::connection());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE AUDITORIA")));
    const RunResult r = runTavro({ "audit", "--db", db });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("run tavro init on the database to add it"), std::string::npos) << r.out;
}

// Each test above runs once per backend, with a fresh database each time; the tests ask postgres()
// where the two have to differ.
INSTANTIATE_TEST_SUITE_P(
    Databases, AuditTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

} // namespace
} // namespace tavro::test
