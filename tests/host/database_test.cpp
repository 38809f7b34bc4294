// Naming the host database: SQLite files and PostgreSQL URIs, the messages
// when they cannot be opened (never showing a password), the schema and its
// check, locks, a lost connection, and how statements keep stored order.
#include "host/database.h"

#include "host/table.h"
#include "support/fixtures.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <QSqlError>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using TableErrorKind = tavro::host::TableError::Kind;

// Opens, fills, checks and loses the host's database on real SQLite files and, where one is at
// hand, a real PostgreSQL server. The database named by openDatabase is state that the host keeps
// between calls: connection(), databaseLocation() and createSchema() all work on the one last
// opened. DatabaseTest therefore starts with only a temporary folder, lets each test open what it
// needs and closes it afterwards. SchemaCheckTest instead gets a database per backend through m_db
// and runs every case on both. In OpenMode::Create an incomplete schema is accepted, while a plain
// open refuses it, so the tests use the first to prepare and the second to judge.
class DatabaseTest : public ::testing::Test {
protected:
    // Runs before m_dir is destroyed, so no connection still holds a file in that folder, and the
    // next test begins with no database named.
    void TearDown() override { tavro::host::closeDatabase(); }
    tavro::test::TempDir m_dir;
};

TEST_F(DatabaseTest, ASqliteFileIsCreatedAndGetsTheTables)
{
    std::string error;
    const std::string path = m_dir.file("nueva.sqlite");
    // Create is needed because the file is not there yet; the default mode refuses a missing file,
    // as OpeningNeverCreatesADatabase shows.
    ASSERT_TRUE(tavro::host::openDatabase(path, error, tavro::host::OpenMode::Create)) << error;
    EXPECT_FALSE(tavro::host::isPostgres());
    EXPECT_EQ(tavro::host::databaseLocation(), path);
    ASSERT_TRUE(tavro::host::createSchema(error)) << error;
    ASSERT_TRUE(tavro::host::createSchema(error)) << "a second time finds them there: " << error;
    for (const char* table :
        { "MSP", "LIB", "CMP", "EMP", "TNM", "FPF", "MAM", "CPT", "CPR", "PCD", "RRU", "VSV" })
        EXPECT_EQ(tavro::test::countRows(std::string("SELECT * FROM ") + table), 0) << table;
    // The same 12 as the names listed above, so a table made beyond that list fails here even
    // though each listed one is present and empty.
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM sqlite_master WHERE type = 'table'"), 12);
}

TEST_F(DatabaseTest, UnusableSqliteFilesAreRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(tavro::host::openDatabase(m_dir.file("no/such/folder/x.sqlite"), error));
    EXPECT_NE(error.find("no/such/folder/x.sqlite"), std::string::npos) << error;
    EXPECT_NE(error.find("check"), std::string::npos) << error;

    const std::string junk = m_dir.file("junk.sqlite");
    // The unnamed stream is destroyed at the end of the statement, which writes the text out
    // before the open below. The text is 130 characters, longer than the 100 bytes of a SQLite
    // header, so the refusal comes from the contents and not from a file that is too short.
    std::ofstream(junk) << "this is a payroll export, not a database, padded to be long enough "
                           "that SQLite reads its header and finds it is not one of its own";
    EXPECT_FALSE(tavro::host::openDatabase(junk, error));
    EXPECT_NE(error.find("not a SQLite database"), std::string::npos) << error;

    // An empty name is refused too, and the message must show the URI form so that the user learns
    // what can be given.
    EXPECT_FALSE(tavro::host::openDatabase("", error));
    EXPECT_NE(error.find("postgresql://"), std::string::npos) << error;

    // After a failed open nothing is named.
    EXPECT_FALSE(tavro::host::connection().isOpen());
    // The reason for having no connection must be that none is named, not the text of the last
    // open that failed.
    EXPECT_NE(tavro::host::connectionError().find("no host database"), std::string::npos);
}

TEST_F(DatabaseTest, APostgresPasswordIsNeverShown)
{
    struct Case {
        const char* name;
        std::string uri;
    };
    // Each URI fails for another reason, since each kind of failure may quote a different part of
    // the URI in its message. The password is placed in the user part, percent-encoded, in a query
    // parameter and next to an escape that cannot be decoded.
    const Case cases[] = {
        { "no database name", "postgresql://cajero:s3cr3t0@/?host=/nonexistent" },
        { "bad port", "postgresql://cajero:s3cr3t0@/nomina?host=/nonexistent&port=abc" },
        { "no server there", "postgresql://cajero:s3cr3t0@/nomina?host=/nonexistent/socket/dir" },
        { "percent-encoded password", "postgresql://cajero:s3cr3t0%40x@/nomina?host=/nonexistent" },
        { "password parameter", "postgresql://cajero@/nomina?host=/nonexistent&password=s3cr3t0" },
        { "refused parameter", "postgresql://cajero:s3cr3t0@/nomina?host=/x&sslmode=bogus" },
        { "broken escape", "postgresql://cajero:s3cr3t0%4@/nomina?host=/x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(tavro::host::openDatabase(c.uri, error));
        EXPECT_FALSE(error.empty());
        // Searching for the common stem catches both spellings of the encoded case: s3cr3t0%40x as
        // written and s3cr3t0@x once decoded.
        EXPECT_EQ(error.find("s3cr3t0"), std::string::npos) << error;
        // The location is asked for after the failed open as well, because it is a second way for
        // the text of the URI to reach a message.
        EXPECT_EQ(tavro::host::databaseLocation().find("s3cr3t0"), std::string::npos);
    }
    // Hiding the password must not cost the useful part of the message: the bad value with its
    // option, and the advice to check the server, still have to come through. Only the text
    // matters here, so the result of the open is not looked at.
    std::string error;
    tavro::host::openDatabase("postgresql://cajero@/nomina?host=/x&port=abc", error);
    EXPECT_NE(error.find("\"abc\" for connection option \"port\""), std::string::npos) << error;
    tavro::host::openDatabase("postgresql://cajero@/nomina?host=/nonexistent/socket/dir", error);
    EXPECT_NE(error.find("check that the server runs"), std::string::npos) << error;
}

// The test server's URI with one part changed.
std::string changedUri(
    const std::string& base, const char* key, const QString& value, const QString& password = {})
{
    QUrl url(QString::fromStdString(base));
    QUrlQuery q(url);
    // A null key leaves the query as it is, for callers that change only the password.
    if (key) {
        // The old value goes first; otherwise the URI would carry the key twice. A base with
        // port=5432 changed to 5999 ends with port=5999 alone.
        q.removeAllQueryItems(QString::fromLatin1(key));
        q.addQueryItem(QString::fromLatin1(key), value);
        url.setQuery(q);
    }
    // An empty password means "leave the one in the base", so this helper cannot be used to blank
    // a password.
    if (!password.isEmpty())
        url.setPassword(password);
    // QUrl::toString keeps the password in its result, which toDisplayString would take out; the
    // test that passes one depends on that.
    return url.toString().toStdString();
}

TEST_F(DatabaseTest, APostgresUriNamesUserPasswordSocketAndPort)
{
    const std::string base = tavro::test::pgUri();
    if (base.empty())
        GTEST_SKIP() << "no PostgreSQL server for this run: TAVRO_PG_URI is not set";
    std::string error;
    ASSERT_TRUE(tavro::host::openDatabase(base, error, tavro::host::OpenMode::Create)) << error;
    EXPECT_TRUE(tavro::host::isPostgres());
    QSqlQuery q(tavro::host::connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_database(), current_user")) && q.next());
    const QString dbname = q.value(0).toString();
    // Compares the name the server reports with the URI, which proves that the path part chose the
    // database and not some default of libpq.
    EXPECT_EQ(base.find("/" + dbname.toStdString()) != std::string::npos, true);
    // Lets go of the connection before the next openDatabase replaces it: a live QSqlQuery keeps
    // using the Qt connection it was made on.
    q = QSqlQuery();

    // The test server trusts its users: a password is passed and accepted,
    // and the location keeps it to itself.
    const std::string withPassword = changedUri(base, nullptr, {}, QStringLiteral("clave"));
    ASSERT_TRUE(tavro::host::openDatabase(withPassword, error, tavro::host::OpenMode::Create))
        << error;
    EXPECT_EQ(tavro::host::databaseLocation().find("clave"), std::string::npos);

    // Needs the test server to listen on 5432 and nothing to answer on 5999. On a Unix socket the
    // port is part of the socket's file name, so the refusal below can be recognised by its
    // number.
    ASSERT_TRUE(tavro::host::openDatabase(
        changedUri(base, "port", QStringLiteral("5432")), error, tavro::host::OpenMode::Create))
        << error;
    EXPECT_FALSE(tavro::host::openDatabase(
        changedUri(base, "port", QStringLiteral("5999")), error, tavro::host::OpenMode::Create));
    EXPECT_NE(error.find("5999"), std::string::npos)
        << "libpq names the socket it tried: " << error;
}

TEST_F(DatabaseTest, ThePostgresSchemaUsesTheServersTypes)
{
    tavro::test::TempDatabase db(tavro::test::Backend::Postgres);
    if (!db.available())
        GTEST_SKIP() << db.skipReason();
    QSqlQuery q(tavro::host::connection());
    // The names are in lower case because PostgreSQL folds unquoted identifiers, so a table
    // created as MSP is listed as msp. The ORDER BY makes the rows come in the order of the
    // expected list, which is compared element by element.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT table_name, column_name, data_type FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND column_name IN "
        "('f_inicio', 'valor', 'plazo', 'empleado', 'id') AND table_name IN ('msp', 'rru') "
        "ORDER BY table_name, column_name")));
    std::vector<std::string> got;
    while (q.next())
        got.push_back((q.value(0).toString() + QLatin1Char('.') + q.value(1).toString()
            + QLatin1Char(' ') + q.value(2).toString())
                          .toStdString());
    const std::vector<std::string> expected = { "msp.empleado text", "msp.f_inicio date",
        "msp.plazo integer", "msp.valor double precision", "rru.id integer" };
    EXPECT_EQ(got, expected);
}

TEST_F(DatabaseTest, OpeningNeverCreatesADatabase)
{
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::string folder = m_dir.file("carpeta");
    // The folder has to exist beforehand, so that its case tests a path that is there but is no
    // file.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const Case cases[] = {
        { "mistyped file", m_dir.file("nomnia.db"), "does not exist" },
        { "missing folder", m_dir.file("no/such/folder/x.db"), "does not exist" },
        { "a folder", folder, "is a folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(tavro::host::openDatabase(c.path, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The advice to run init is expected only where init could help; a folder in the way is
        // not cured by it.
        if (std::string(c.name) != "a folder") {
            EXPECT_NE(error.find("tavro init --db " + c.path), std::string::npos) << error;
        }
        // The keyword struct is required, because the function stat hides the type of the same
        // name. After the refusal only the folder made by the test may exist; the mistyped path
        // must still be absent.
        struct stat st { };
        EXPECT_EQ(stat(c.path.c_str(), &st) == 0, std::string(c.name) == "a folder")
            << "nothing is made at " << c.path;
    }
    // A thread of its own does not make the file either once it is gone.
    std::string error;
    const std::string path = m_dir.file("hecha.db");
    ASSERT_TRUE(tavro::host::openDatabase(path, error, tavro::host::OpenMode::Create)) << error;
    ASSERT_TRUE(tavro::host::createSchema(error)) << error;
    // This second open, without Create, is the one in force when the thread below asks for its
    // connection.
    ASSERT_TRUE(tavro::host::openDatabase(path, error)) << error;
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // Starts as true so that the expectation holds only if the thread really stored a false; the
    // join makes that write visible here.
    bool opened = true;
    std::thread([&] { opened = tavro::host::connection().isOpen(); }).join();
    EXPECT_FALSE(opened);
    struct stat st { };
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(DatabaseTest, AFileNameIsTakenAsItIsWrittenWhateverItsCharacters)
{
    // Several of these characters mean something in a URI: # starts a fragment, ? a query, and %41
    // decodes to A. If the path were treated as one, "p%41.db" would be made as "pA.db" and the
    // stat below would not find it.
    for (const char* name : { "con espacio.db", "n#1.db", "que?.db", "p%41.db", "año ñ.db" }) {
        SCOPED_TRACE(name);
        const std::string path = m_dir.file(name);
        std::string error;
        ASSERT_TRUE(tavro::host::openDatabase(path, error, tavro::host::OpenMode::Create)) << error;
        ASSERT_TRUE(tavro::host::createSchema(error)) << error;
        // Closing makes the open at the end of the loop find the file again by its name, instead
        // of profiting from a connection already there.
        tavro::host::closeDatabase();
        struct stat st { };
        EXPECT_EQ(stat(path.c_str(), &st), 0) << "made under its own name";
        EXPECT_TRUE(tavro::host::openDatabase(path, error)) << error;
    }
}

TEST_F(DatabaseTest, ALockThatOutlastsTheWaitIsReportedAsALock)
{
    std::string error;
    const std::string path = m_dir.file("ocupada.db");
    ASSERT_TRUE(tavro::host::openDatabase(path, error, tavro::host::OpenMode::Create)) << error;
    ASSERT_TRUE(tavro::host::createSchema(error)) << error;
    // The host lets go of the file first, so that the other connection can take its exclusive
    // lock.
    tavro::host::closeDatabase();
    {
        // Another program holds the file: an exclusive transaction.
        QSqlDatabase other
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            << lock.lastError().text().toStdString();
        // Set around this one open only, so that the test does not sit through the usual wait and
        // later opens keep it.
        setenv("TAVRO_DB_WAIT", "1", 1);
        EXPECT_FALSE(tavro::host::openDatabase(path, error));
        unsetenv("TAVRO_DB_WAIT");
        EXPECT_NE(error.find("is locked by another program"), std::string::npos) << error;
        // A locked file cannot be read either, so the message must not mistake it for a file that
        // is no database.
        EXPECT_EQ(error.find("not a SQLite database"), std::string::npos) << error;
        lock.exec(QStringLiteral("ROLLBACK"));
        // Qt wants every query and every copy of a connection gone before removeDatabase. The
        // query is emptied here, and the end of the block destroys the variable other before the
        // removal that follows it.
        lock = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_TRUE(tavro::host::openDatabase(path, error)) << "free again: " << error;
}

TEST_F(DatabaseTest, PostgresTakesEveryLibpqParameterAndRefusesBadOnes)
{
    const std::string base = tavro::test::pgUri();
    if (base.empty())
        GTEST_SKIP() << "no PostgreSQL server for this run: TAVRO_PG_URI is not set";
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* env; // NAME=VALUE set while the case runs
        const char* applicationName; // expected; nullptr: the open is refused
        const char* message; // in the refusal
    };
    // The applicationName column decides what a case expects: null means that the open is refused
    // with the given message, while an empty string means that it succeeds with no application
    // name set. The latter needs a base URI that sets none itself.
    const Case cases[] = {
        { "sslmode that a socket ignores", "sslmode", "prefer", nullptr, "", nullptr },
        { "sslmode require", "sslmode", "require", nullptr, "", nullptr },
        { "parameter of the URI", "application_name", "nomina%20central", nullptr, "nomina central",
            nullptr },
        { "environment variable", nullptr, nullptr, "PGAPPNAME=desde el entorno",
            "desde el entorno", nullptr },
        { "URI before environment", "application_name", "uri", "PGAPPNAME=entorno", "uri",
            nullptr },
        { "options of the URI", "options", "-c%20application_name%3Dopciones", nullptr, "opciones",
            nullptr },
        { "invalid sslmode", "sslmode", "bogus", nullptr, nullptr, "sslmode" },
        { "unknown parameter", "frobnicate", "1", nullptr, nullptr, "frobnicate" },
        { "invalid timeout", "connect_timeout", "soon", nullptr, nullptr, "connect_timeout" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string uri = base;
        // Joined with an ampersand, so the base URI must already have a query part; the values are
        // already percent-encoded in the table.
        if (c.key)
            uri += std::string("&") + c.key + "=" + c.value;
        std::string envName;
        if (c.env) {
            // Split at the first equals sign: "PGAPPNAME=desde el entorno" gives the name
            // PGAPPNAME and the value "desde el entorno".
            const std::string e = c.env;
            envName = e.substr(0, e.find('='));
            setenv(envName.c_str(), e.substr(e.find('=') + 1).c_str(), 1);
        }
        std::string error;
        const bool opened = tavro::host::openDatabase(uri, error, tavro::host::OpenMode::Create);
        // Cleared before any assertion can leave the test, so a failing case does not pass its
        // variable on to the next ones.
        if (!envName.empty())
            unsetenv(envName.c_str());
        if (!c.applicationName) {
            EXPECT_FALSE(opened);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(opened) << error;
        QSqlQuery q(tavro::host::connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_setting('application_name'), "
                                          "current_setting('standard_conforming_strings')"))
            && q.next());
        EXPECT_EQ(q.value(0).toString().toStdString(), c.applicationName);
        // Asked in every accepted case, above all the one with options in the URI: what the user
        // gives there must be added to the host's settings and not replace them.
        EXPECT_EQ(q.value(1).toString().toStdString(), "on") << "the host's own options stay";
    }
}

// The database of one test, on each backend.
class SchemaCheckTest : public tavro::test::PerDatabaseTest { };

TEST_P(SchemaCheckTest, WhatTheStatementReadsMustBeThere)
{
    struct Case {
        const char* name;
        const char* change; // SQL run on a complete database
        const char* message; // in the refusal
        bool postgresOnly;
    };
    const Case cases[] = {
        { "missing column", "ALTER TABLE MSP DROP COLUMN CUOTA",
            "the table MSP has no column CUOTA (a number)", false },
        { "missing table", "DROP TABLE PCD", "there is no table PCD", false },
        { "missing key column", "ALTER TABLE CMP DROP COLUMN TOPE_SEG",
            "the table CMP has no column TOPE_SEG", false },
        { "text where a number goes", "ALTER TABLE TNM ALTER COLUMN SEG_DIVISOR TYPE TEXT",
            "TNM.SEG_DIVISOR is of type text, which cannot hold a number", true },
        { "number where a text goes", "ALTER TABLE EMP ALTER COLUMN TIPO_NOM TYPE INTEGER USING 0",
            "EMP.TIPO_NOM is of type integer, which cannot hold a text", true },
        { "bytes where a date goes", "ALTER TABLE LIB ALTER COLUMN FECHA TYPE BYTEA USING NULL",
            "LIB.FECHA is of type bytea, which cannot hold a date", true },
    };
    const std::string location = m_db->location();
    for (const Case& c : cases) {
        // These changes use ALTER COLUMN ... TYPE, which SQLite does not have.
        if (c.postgresOnly && !postgres())
            continue;
        SCOPED_TRACE(c.name);
        std::string error;
        // A plain open would check the schema, and at this point it may be incomplete; Create lets
        // the test reach the database and complete it.
        ASSERT_TRUE(tavro::host::openDatabase(location, error, tavro::host::OpenMode::Create))
            << error;
        ASSERT_TRUE(tavro::host::createSchema(error)) << error;
        ASSERT_TRUE(tavro::test::exec(c.change));
        EXPECT_FALSE(tavro::host::openDatabase(location, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // tavro init puts back a missing table, not a column.
        ASSERT_TRUE(tavro::host::openDatabase(location, error, tavro::host::OpenMode::Create))
            << error;
        // createSchema succeeds only for the dropped table, which it can make again. A table that
        // exists without one of its columns, or with a wrong type, stays as it is and is reported.
        EXPECT_EQ(tavro::host::createSchema(error), std::string(c.name) == "missing table")
            << error;
        // Undo: a fresh complete schema for the next case.
        const std::string table
            = std::string(c.change).substr(std::string(c.change).find("TABLE ") + 6, 3);
        // The name is the three letters after "TABLE ", so "DROP TABLE PCD" gives PCD; a case on a
        // table with a longer name would break this. Dropping the whole table is what lets
        // createSchema restore a changed column. IF EXISTS covers a table that is not there.
        ASSERT_TRUE(tavro::test::exec("DROP TABLE IF EXISTS " + table));
        ASSERT_TRUE(tavro::host::createSchema(error)) << error;
    }
    std::string error;
    EXPECT_TRUE(tavro::host::openDatabase(location, error)) << "complete again: " << error;
}

// Another program drops a column while statements run: the rows read after
// it are no rows with a blank there.
TEST_P(SchemaCheckTest, AColumnGoneAfterTheOpenIsAnErrorNotABlank)
{
    std::string error;
    ASSERT_TRUE(tavro::host::openDatabase(m_db->location(), error)) << error;
    tavro::host::CMPRecord row = tavro::test::loanClassRecord("LB", "Libre inversion");
    // A real amount, so that reading it back as a blank would be a silent change of data and not a
    // harmless default.
    row.TOPE_SEG = 500000;
    ASSERT_TRUE(tavro::test::insert(row));
    tavro::host::CMPRecord cmp;
    tavro::host::Table<tavro::host::CMPRecord> table(cmp);
    cmp.CLASE = "LB";
    // One good read first: the failures below are then due to the dropped column, not to the key
    // or the row.
    ASSERT_TRUE(table.get()) << table.error().text;
    ASSERT_TRUE(tavro::test::exec("ALTER TABLE CMP DROP COLUMN TOPE_SEG"));
    // Reading by key and reading through a statement are separate ways to a row, and both have to
    // notice the missing column.
    for (const char* how : { "get", "statement" }) {
        SCOPED_TRACE(how);
        cmp.CLASE = "LB";
        const bool read = std::string(how) == "get"
            ? table.get()
            : table.setSql("SELECT * FROM CMP") && table.next();
        EXPECT_FALSE(read);
        // The kind tells this apart from a row that is not found and from a lost database, which
        // is reported as Database in the test further down.
        EXPECT_EQ(table.error().kind, TableErrorKind::BadValue);
        EXPECT_NE(
            table.error().text.find("the table CMP has no column TOPE_SEG"), std::string::npos)
            << table.error().text;
    }
}

TEST_P(SchemaCheckTest, OrderByAlsoKeepsStoredOrderAndEmptyValuesFirst)
{
    std::string error;
    ASSERT_TRUE(tavro::host::openDatabase(m_db->location(), error)) << error;
    struct Case {
        const char* name;
        const char* table;
        const char* statement;
        const char* sqlite; // as run on SQLite
        const char* postgres; // as run on PostgreSQL
    };
    // Ties are settled by adding what the clause leaves out: ordering CPR by MES and PERIODO gains
    // TIPO_NOM, CLASE_NOM and ANO, while MSP ordered by its two columns gains nothing. LIB falls
    // back on rowid in SQLite and on ORDEN_INGRESO in PostgreSQL, which has no rowid. PostgreSQL
    // also sorts nulls last and text by locale unless told otherwise, hence NULLS FIRST on each
    // column and COLLATE "C" on the text ones, but not on the date. A clause with its own
    // direction, or the words inside a literal, is left untouched.
    const Case cases[] = {
        { "ledger", "LIB", "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'a' ORDER BY LIB.FECHA",
            "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'a' ORDER BY LIB.FECHA, rowid",
            "SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'a' ORDER BY LIB.FECHA NULLS FIRST, "
            "ORDEN_INGRESO NULLS FIRST" },
        { "calendar", "CPR",
            "SELECT * FROM CPR WHERE CPR.ANO >= '2021' ORDER BY CPR.MES,CPR.PERIODO",
            "SELECT * FROM CPR WHERE CPR.ANO >= '2021' ORDER BY CPR.MES,CPR.PERIODO, TIPO_NOM, "
            "CLASE_NOM, ANO",
            "SELECT * FROM CPR WHERE CPR.ANO >= '2021' ORDER BY CPR.MES COLLATE \"C\" NULLS FIRST,"
            "CPR.PERIODO COLLATE \"C\" NULLS FIRST, TIPO_NOM COLLATE \"C\" NULLS FIRST, CLASE_NOM "
            "COLLATE \"C\" NULLS FIRST, ANO COLLATE \"C\" NULLS FIRST" },
        { "whole key", "MSP", "SELECT * FROM MSP ORDER BY EMPLEADO, N_PRESTAMO",
            "SELECT * FROM MSP ORDER BY EMPLEADO, N_PRESTAMO",
            "SELECT * FROM MSP ORDER BY EMPLEADO COLLATE \"C\" NULLS FIRST, N_PRESTAMO COLLATE "
            "\"C\" NULLS FIRST" },
        { "ORDER BY inside a literal", "LIB",
            "SELECT * FROM LIB WHERE LIB.EMPLEADO = 'x ORDER BY y'",
            "SELECT * FROM LIB WHERE LIB.EMPLEADO = 'x ORDER BY y'",
            "SELECT * FROM LIB WHERE LIB.EMPLEADO = 'x ORDER BY y'" },
        { "a direction of its own", "LIB", "SELECT * FROM LIB ORDER BY FECHA DESC",
            "SELECT * FROM LIB ORDER BY FECHA DESC", "SELECT * FROM LIB ORDER BY FECHA DESC" },
        { "no order", "LIB", "SELECT * FROM LIB", "SELECT * FROM LIB", "SELECT * FROM LIB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tavro::host::orderedStatement(c.statement, c.table),
            postgres() ? c.postgres : c.sqlite);
        // and the database takes it
        QSqlQuery q(tavro::host::connection());
        // Matching text alone would not show that the added columns exist, so the rewritten
        // statement is also run.
        EXPECT_TRUE(
            q.exec(QString::fromStdString(tavro::host::orderedStatement(c.statement, c.table))))
            << q.lastError().text().toStdString();
    }
}

// Kept at file level because recordReport is a plain function with nowhere else to leave what it
// was told.
std::string g_reported;
int g_reports = 0;
// Keeps the last message and counts the calls, since a repeated report with the same text could
// not be seen from the message alone.
void recordReport(const std::string& message)
{
    g_reported = message;
    ++g_reports;
}

TEST_P(SchemaCheckTest, ALostDatabaseIsReportedOnceAndEveryLaterOperationFails)
{
    std::string error;
    ASSERT_TRUE(tavro::host::openDatabase(m_db->location(), error)) << error;
    ASSERT_TRUE(tavro::test::insert(tavro::test::loanClassRecord("LB", "Libre inversion")));
    // Reset here because the test runs once per backend in the same process, and the count must
    // start from zero each time.
    g_reports = 0;
    tavro::host::setDatabaseFailureHandler(&recordReport);
    if (postgres()) {
        // The server ends this connection, as a stop of the server does.
        QSqlDatabase killer
            = QSqlDatabase::cloneDatabase(tavro::host::connection(), QStringLiteral("killer"));
        ASSERT_TRUE(killer.open());
        // The process id has to be asked on the host's own connection, as it names the session to
        // end; the cloned connection then ends it from outside.
        QSqlQuery pid(tavro::host::connection());
        ASSERT_TRUE(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        QSqlQuery kill(killer);
        ASSERT_TRUE(
            kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));
        kill = QSqlQuery();
        killer.close();
    } else {
        // Another program overwrites the file with something that is no database.
        std::ofstream(m_db->location(), std::ios::trunc) << std::string(4096, 'x');
    }
    tavro::host::CMPRecord cmp;
    tavro::host::Table<tavro::host::CMPRecord> table(cmp);
    // The first get discovers the loss and causes the report. The next two must fail with the very
    // same text and without another report, so the count is still 1 after three failures.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        cmp.CLASE = "LB";
        EXPECT_FALSE(table.get());
        EXPECT_EQ(table.error().kind, TableErrorKind::Database);
        EXPECT_EQ(table.error().text, g_reported);
    }
    EXPECT_EQ(g_reports, 1) << g_reported;
    EXPECT_NE(g_reported.find(postgres() ? "was lost" : "can no longer be read"), std::string::npos)
        << g_reported;
    EXPECT_EQ(tavro::host::databaseFailure(), g_reported);
    // The failure outlasts the connection, so both the handler and the failure are cleared or
    // later tests in this process would inherit them. On SQLite no connection named killer was
    // made, and removing an unknown name does nothing.
    tavro::host::setDatabaseFailureHandler(nullptr);
    QSqlDatabase::removeDatabase(QStringLiteral("killer"));
    tavro::host::clearDatabaseFailure();
}

// Also covers the TEST_P written further down: GoogleTest pairs tests with their parameters at run
// time, not in the order of the source.
INSTANTIATE_TEST_SUITE_P(Databases, SchemaCheckTest,
    ::testing::Values(tavro::test::Backend::Sqlite, tavro::test::Backend::Postgres),
    tavro::test::backendCaseName);

} // namespace

namespace {

// What the clerk's window and the batch worker ask of the host instead of
// holding the connection: a table by name in any letter case, and the page
// cache of a worker's SQLite connection.
TEST_P(SchemaCheckTest, TablesAreFoundInAnyCaseAndTheSqlitePageCacheIsKeptSmall)
{
    // PostgreSQL stores these names in lower case and SQLite as they were written, so an exact
    // comparison would miss one of the two spellings on one of the backends.
    EXPECT_TRUE(tavro::host::hasTable("MSP"));
    EXPECT_TRUE(tavro::host::hasTable("emp"));
    EXPECT_FALSE(tavro::host::hasTable("NOMINA_VIEJA"));

    tavro::host::keepPageCacheAt(256);
    QSqlQuery q(tavro::host::connection());
    if (postgres()) {
        // Nothing was sent that could leave the connection unusable.
        EXPECT_TRUE(tavro::host::hasTable("MSP"));
        return;
    }
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA cache_size")) && q.next());
    // SQLite reads a negative cache_size as KiB and a positive one as a number of pages, so 256
    // has to come back as -256. The setting belongs to a connection, which is why it is asked on
    // the host's own.
    EXPECT_EQ(q.value(0).toInt(), -256);
}

} // namespace
