// Naming the host database: SQLite files and PostgreSQL URIs, the messages
// when they cannot be opened (never showing a password), and the schema.
#include "host/database.h"

#include "support/fixtures.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void TearDown() override { host::closeDatabase(); }
    tavro::test::TempDir m_dir;
};

TEST_F(DatabaseTest, ASqliteFileIsCreatedAndGetsTheTables)
{
    std::string error;
    const std::string path = m_dir.file("nueva.sqlite");
    ASSERT_TRUE(host::openDatabase(path, error)) << error;
    EXPECT_FALSE(host::isPostgres());
    EXPECT_EQ(host::databaseLocation(), path);
    ASSERT_TRUE(host::createSchema(error)) << error;
    ASSERT_TRUE(host::createSchema(error)) << "a second time finds them there: " << error;
    for (const char* table :
        { "MSP", "LIB", "CMP", "EMP", "TNM", "FPF", "MAM", "CPT", "CPR", "PCD", "RRU", "VSV" })
        EXPECT_EQ(tavro::test::countRows(std::string("SELECT * FROM ") + table), 0) << table;
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM sqlite_master WHERE type = 'table'"), 12);
}

TEST_F(DatabaseTest, UnusableSqliteFilesAreRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(host::openDatabase(m_dir.file("no/such/folder/x.sqlite"), error));
    EXPECT_NE(error.find("no/such/folder/x.sqlite"), std::string::npos) << error;
    EXPECT_NE(error.find("check"), std::string::npos) << error;

    const std::string junk = m_dir.file("junk.sqlite");
    std::ofstream(junk) << "this is a payroll export, not a database, padded to be long enough "
                           "that SQLite reads its header and finds it is not one of its own";
    EXPECT_FALSE(host::openDatabase(junk, error));
    EXPECT_NE(error.find("not a SQLite database"), std::string::npos) << error;

    EXPECT_FALSE(host::openDatabase("", error));
    EXPECT_NE(error.find("postgresql://"), std::string::npos) << error;

    // After a failed open nothing is named.
    EXPECT_FALSE(host::connection().isOpen());
    EXPECT_NE(host::connectionError().find("no host database"), std::string::npos);
}

TEST_F(DatabaseTest, APostgresPasswordIsNeverShown)
{
    struct Case {
        const char* name;
        std::string uri;
    };
    const Case cases[] = {
        { "no database name", "postgresql://cajero:s3cr3t0@/?host=/nonexistent" },
        { "bad port", "postgresql://cajero:s3cr3t0@/nomina?host=/nonexistent&port=abc" },
        { "no server there", "postgresql://cajero:s3cr3t0@/nomina?host=/nonexistent/socket/dir" },
        { "percent-encoded password", "postgresql://cajero:s3cr3t0%40x@/nomina?host=/nonexistent" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(host::openDatabase(c.uri, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("s3cr3t0"), std::string::npos) << error;
        EXPECT_EQ(host::databaseLocation().find("s3cr3t0"), std::string::npos);
    }
    std::string error;
    host::openDatabase("postgresql://cajero:s3cr3t0@/?host=/x", error);
    EXPECT_NE(error.find("names no database"), std::string::npos) << error;
    host::openDatabase("postgresql://cajero@/nomina?host=/x&port=abc", error);
    EXPECT_NE(error.find("not a port number"), std::string::npos) << error;
    host::openDatabase("postgresql://cajero@/nomina?host=/nonexistent/socket/dir", error);
    EXPECT_NE(error.find("check that the server runs"), std::string::npos) << error;
}

// The test server's URI with one part changed.
std::string changedUri(
    const std::string& base, const char* key, const QString& value, const QString& password = {})
{
    QUrl url(QString::fromStdString(base));
    QUrlQuery q(url);
    if (key) {
        q.removeAllQueryItems(QString::fromLatin1(key));
        q.addQueryItem(QString::fromLatin1(key), value);
        url.setQuery(q);
    }
    if (!password.isEmpty())
        url.setPassword(password);
    return url.toString().toStdString();
}

TEST_F(DatabaseTest, APostgresUriNamesUserPasswordSocketAndPort)
{
    const std::string base = tavro::test::pgUri();
    if (base.empty())
        GTEST_SKIP() << "no PostgreSQL server for this run: TAVRO_PG_URI is not set";
    std::string error;
    ASSERT_TRUE(host::openDatabase(base, error)) << error;
    EXPECT_TRUE(host::isPostgres());
    QSqlQuery q(host::connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_database(), current_user")) && q.next());
    const QString dbname = q.value(0).toString();
    EXPECT_EQ(base.find("/" + dbname.toStdString()) != std::string::npos, true);
    q = QSqlQuery();

    // The test server trusts its users: a password is passed and accepted,
    // and the location keeps it to itself.
    const std::string withPassword = changedUri(base, nullptr, {}, QStringLiteral("clave"));
    ASSERT_TRUE(host::openDatabase(withPassword, error)) << error;
    EXPECT_EQ(host::databaseLocation().find("clave"), std::string::npos);

    ASSERT_TRUE(host::openDatabase(changedUri(base, "port", QStringLiteral("5432")), error))
        << error;
    EXPECT_FALSE(host::openDatabase(changedUri(base, "port", QStringLiteral("5999")), error));
    EXPECT_NE(error.find("5999"), std::string::npos)
        << "libpq names the socket it tried: " << error;
}

TEST_F(DatabaseTest, ThePostgresSchemaUsesTheServersTypes)
{
    tavro::test::TempDatabase db(tavro::test::Backend::Postgres);
    if (!db.available())
        GTEST_SKIP() << db.skipReason();
    QSqlQuery q(host::connection());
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

} // namespace
