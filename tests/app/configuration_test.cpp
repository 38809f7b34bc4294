// The configuration as tavro reads it: the system's file, the user's file,
// the TAVRO_ variables and the command line, each over the one before;
// tavro config list --show-origin; the files and secret files it refuses.
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace tavro::test {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("home/.config/tavro"));
        db = dir.file("demo.db");
        ASSERT_EQ(runTavro({ "init", "--db", db, "--demo" }, isolated()).exit, 0);
    }

    // The machine's own files and variables left out: the system's file and
    // the user's are the test's.
    std::vector<std::string> isolated(std::vector<std::string> env = {}) const
    {
        env.insert(env.begin(),
            { "-u", "TAVRO_DB", "-u", "TAVRO_COMPANY", "-u", "TAVRO_DESTINATION",
                "TAVRO_SYSTEM_CONFIG=" + systemFile(),
                "XDG_CONFIG_HOME=" + dir.file("home/.config"), "HOME=" + dir.file("home") });
        return env;
    }
    std::string systemFile() const { return dir.file("etc-tavro.conf"); }
    std::string userFile() const { return dir.file("home/.config/tavro/tavro.conf"); }

    static void write(const std::string& path, const std::string& text, mode_t mode = 0644)
    {
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }

    RunResult tavro(const std::vector<std::string>& args, std::vector<std::string> env = {}) const
    {
        return runTavro(args, isolated(std::move(env)));
    }

    TempDir dir;
    std::string db;
};

// Each layer overrides the one before it, key by key, and says so.
TEST_F(ConfigurationTest, EachLayerOverridesTheOneBeforeAndShowsWhereEachValueComesFrom)
{
    write(systemFile(), "db = " + db + "\ncompany = Sistema\ncopies = 2\nmam = M1\n");
    write(userFile(), "company = Usuario\ncopies = 3\ndatabase = remembered-by-the-window.db\n");
    struct Case {
        const char* name;
        std::vector<std::string> env, args;
        std::string expected;
    } cases[] = {
        { "files alone", {}, {},
            "file:" + systemFile() + "\tdb=" + db + "\nfile:" + userFile() + "\tcopies=3\nfile:"
                + userFile() + "\tcompany=Usuario\nfile:" + systemFile() + "\tmam=M1\n" },
        { "a variable over the files", { "TAVRO_COMPANY=Entorno", "TAVRO_DESTINATION=Disco" }, {},
            "file:" + systemFile() + "\tdb=" + db + "\nenv:TAVRO_DESTINATION\tdestination=Disco\n"
                + "file:" + userFile() + "\tcopies=3\nenv:TAVRO_COMPANY\tcompany=Entorno\nfile:"
                + systemFile() + "\tmam=M1\n" },
        { "the command line over all", { "TAVRO_COMPANY=Entorno" },
            { "--company", "Linea", "--landscape" },
            "file:" + systemFile() + "\tdb=" + db + "\nfile:" + userFile()
                + "\tcopies=3\ncommand line\tlandscape=true\ncommand line\tcompany=Linea\nfile:"
                + systemFile() + "\tmam=M1\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = { "config", "list", "--show-origin" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = tavro(args, c.env);
        EXPECT_EQ(r.exit, 0) << r.out;
        EXPECT_EQ(r.out, c.expected);
    }
    const RunResult plain = tavro({ "config", "list" });
    EXPECT_EQ(plain.out, "db=" + db + "\ncopies=3\ncompany=Usuario\nmam=M1\n");
}

// The configured database and choices serve every command: no --db.
TEST_F(ConfigurationTest, CommandsTakeTheConfiguredDatabaseAndChoices)
{
    write(systemFile(), "db = " + db + "\ndestination = Disco\n");
    const RunResult loans = tavro({ "loans", "--employee", "80123987", "--format", "csv" });
    EXPECT_EQ(loans.exit, 0) << loans.out;
    EXPECT_NE(loans.out.find("80123987,4001"), std::string::npos) << loans.out;
    const RunResult statement = tavro({ "statement", "--employee", "80123987", "--loan", "4001",
        "--file", dir.file("s.pdf"), "--company", "Otra Empresa" });
    EXPECT_EQ(statement.exit, 0) << statement.out;
    EXPECT_NE(
        runShell("pdftotext " + shellQuote(dir.file("s.pdf")) + " -").out.find("Otra Empresa"),
        std::string::npos);
    // A batch's workers print with the same settings.
    write(userFile(), "font = \"Liberation Serif,8\"\n", 0600);
    const RunResult batch = tavro({ "batch", "--employee", "80123987", "--out", dir.file("out") });
    EXPECT_EQ(batch.exit, 0) << batch.out;
    EXPECT_NE(
        runShell("pdffonts " + shellQuote(dir.file("out/80123987-4001.pdf"))).out.find("Serif"),
        std::string::npos);
    // The e-mail settings too: the sender of a message written by --dry-run.
    write(userFile(), "mail-from = \"Nomina <nomina@example.com>\"\n", 0600);
    std::filesystem::create_directories(dir.file("eml"));
    const RunResult mail = tavro({ "statement", "--employee", "80123987", "--loan", "4001",
        "--destination", "Correo", "--dry-run", "--out", dir.file("eml") });
    EXPECT_EQ(mail.exit, 0) << mail.out;
    EXPECT_NE(readFile(dir.file("eml/80123987-4001.eml")).find("From: Nomina <nomina@example.com>"),
        std::string::npos);
    // A value from a file that a command refuses names the file.
    write(userFile(), "copies = many\n", 0600);
    const RunResult bad = tavro(
        { "statement", "--employee", "80123987", "--loan", "4001", "--file", dir.file("t.pdf") });
    EXPECT_EQ(bad.exit, 1);
    EXPECT_NE(bad.out.find("--copies takes a whole number from 1 to 999, not 'many' (--copies "
                           "comes from file:"
                  + userFile() + ")"),
        std::string::npos)
        << bad.out;
}

// Files that others may change, or read while they hold a password, and
// secret files that others may read, are refused with a message that says
// how to mend them; so are keys and switches tavro does not know.
TEST_F(ConfigurationTest, FilesThatOthersMayChangeOrReadASecretInAreRefused)
{
    const std::string secret = dir.file("db-password");
    struct Case {
        const char* name;
        std::string system, user;
        mode_t userMode;
        mode_t secretMode;
        std::string says; // empty: accepted
    } cases[] = {
        { "a system file others may read", "db = " + db + "\n", "", 0600, 0600, "" },
        { "a user file others may change", "", "company = X\n", 0666, 0600,
            "may be changed by others than its owner (mode 0666); tavro refuses it: chmod go-w" },
        { "a password in a URI others may read", "",
            "db = postgresql://tavro:secreto@localhost/payroll\n", 0644, 0600,
            "holds a password in db and others may read it (mode 0644)" },
        { "a secret file others may read", "",
            "db = postgresql://tavro@localhost/payroll\ndb-password-file = " + secret + "\n", 0600,
            0640, "the secret file " + secret + " may be read or changed by others" },
        { "an unknown key", "", "colour = blue\n", 0600, 0600,
            "has the unknown key 'colour'; the keys are db, db-password-file, destination" },
        { "a switch that is neither true nor false", "", "landscape = maybe\n", 0600, 0600,
            "sets landscape to 'maybe'; a switch is true or false" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(systemFile());
        std::filesystem::remove(userFile());
        if (!c.system.empty())
            write(systemFile(), c.system);
        if (!c.user.empty())
            write(userFile(), c.user, c.userMode);
        write(secret, "secreto\n", c.secretMode);
        const RunResult r = tavro({ "loans" });
        if (c.says.empty()) {
            EXPECT_EQ(r.exit, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("secreto"), std::string::npos) << "the password is never shown";
    }
}

// config list never shows a password, from wherever the URI comes.
TEST_F(ConfigurationTest, ConfigListShowsNoPassword)
{
    const RunResult r = tavro({ "config", "list", "--show-origin" },
        { "TAVRO_DB=postgresql://tavro:secreto@localhost/payroll?password=otro&sslmode=require" });
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.out, "env:TAVRO_DB\tdb=postgresql://tavro@localhost/payroll?sslmode=require\n");
}

// db-password-file gives a PostgreSQL server its password, which never
// reaches a message or a worker's command line.
TEST_F(ConfigurationTest, APasswordFileServesAPostgresDatabaseOnly)
{
    const std::string secret = dir.file("pw");
    write(secret, "secreto\n", 0600);
    const RunResult sqlite = tavro({ "loans", "--db", db, "--db-password-file", secret });
    EXPECT_EQ(sqlite.exit, 1);
    EXPECT_NE(sqlite.out.find("--db-password-file is for a PostgreSQL database"), std::string::npos)
        << sqlite.out;
    const RunResult twice = tavro(
        { "loans", "--db", "postgresql://u:otro@localhost/x", "--db-password-file", secret });
    EXPECT_EQ(twice.exit, 1);
    EXPECT_NE(twice.out.find("give the password once"), std::string::npos) << twice.out;
    EXPECT_EQ(twice.out.find("otro"), std::string::npos) << twice.out;
}

} // namespace
} // namespace tavro::test
