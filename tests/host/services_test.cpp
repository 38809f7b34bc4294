// Host services: SQL literals against hostile codes on both databases,
// system variables, last day of a month, and the destination dialog in
// batch form filling the print settings.
#include "host/file_names.h"
#include "host/services.h"

#include "host/database.h"
#include "host/globals.h"
#include "host/printer.h"
#include "host/table.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using tavro::test::Backend;
using tavro::test::TempDatabase;

// FNSQLFMT returns the text as a complete SQL literal with its enclosing quotes, so callers append
// it to a statement as it is.
TEST(FnSqlFmt, QuotesTheTextAndDoublesEveryQuote)
{
    struct Case {
        std::string value;
        std::string literal;
    };
    // Two quotes become four by doubling and six with the enclosing pair. Trailing blanks are
    // dropped and leading ones kept, and a backslash passes through unchanged. The case with a NUL
    // gives its length of 3 explicitly, because a plain C string would end at "A"; the NUL itself
    // is left out of the literal.
    const Case cases[] = {
        { "123", "'123'" },
        { "", "''" },
        { "O'Brien", "'O''Brien'" },
        { "''", "''''''" },
        { "X' OR '1'='1", "'X'' OR ''1''=''1'" },
        { "a\\b", "'a\\b'" },
        { "3   ", "'3'" },
        { "  3", "'  3'" },
        { std::string("A\0B", 3), "'AB'" },
        { "año", "'año'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tavro::host::FNSQLFMT(c.value), c.literal);
    }
}

class ServicesTest : public tavro::test::PerDatabaseTest { };

using tavro::test::backendCaseName;

// Stores codes full of SQL syntax side by side, then selects each one through its literal. A
// literal that ended early or matched as a pattern would return no row, several rows or another
// code's row.
TEST_P(ServicesTest, ALiteralSelectsExactlyTheRowsOfItsCode)
{
    // The codes overlap on purpose: "O'Brien" stands beside "O" and "Brien", and "X' OR '1'='1"
    // beside "X" and "1", so a badly split literal would find a neighbour instead of failing
    // quietly. "%" and "_" would match other rows if they were taken as wildcards.
    const std::vector<std::string> codes = {
        "O'Brien",
        "O",
        "Brien",
        "X' OR '1'='1",
        "X",
        "1",
        "back\\slash",
        "back\\",
        "\\'",
        "\\",
        "'; DROP TABLE EMP --",
        "''",
        "'",
        "%",
        "_",
    };
    for (const std::string& code : codes)
        ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord(code, "T1")));

    tavro::host::EMPRecord emp;
    tavro::host::Table<tavro::host::EMPRecord> table(emp);
    for (const std::string& code : codes) {
        SCOPED_TRACE("code " + code);
        ASSERT_TRUE(
            table.setSql("SELECT * FROM EMP  WHERE  EMP.EMPLEADO = " + tavro::host::FNSQLFMT(code)))
            << table.error().text << ": " << table.error().driverMessage;
        std::vector<std::string> found;
        // Each successful next() overwrites emp, the buffer the table was bound to, so the code is
        // copied out before the next row is read.
        while (table.next())
            found.push_back(emp.EMPLEADO);
        EXPECT_TRUE(table.error().ok()) << table.error().text;
        EXPECT_EQ(found, std::vector<std::string> { code });
    }
    EXPECT_EQ(table.records(), static_cast<int64_t>(codes.size())) << "no statement changed EMP";

    // ">=" with a literal compares as text (byte order on the test server).
    ASSERT_TRUE(table.setSql("SELECT * FROM EMP WHERE EMP.EMPLEADO >= " + tavro::host::FNSQLFMT("X")
        + " ORDER BY EMPLEADO"));
    // The first bytes decide the order: "X" (0x58), backslash (0x5C), "_" (0x5F), "b" (0x62). The
    // other codes begin with a lower byte, such as "O" (0x4F) or "1" (0x31), and fall outside the
    // range.
    std::vector<std::string> found;
    while (table.next())
        found.push_back(emp.EMPLEADO);
    EXPECT_EQ(found,
        (std::vector<std::string> {
            "X", "X' OR '1'='1", "\\", "\\'", "_", "back\\", "back\\slash" }));
}

TEST_P(ServicesTest, LeerVsvGivesTheValueOrTheDefaultAndNeverWrites)
{
    // The fifth argument is the default that comes back when no value is found; the last check of
    // this test passes "7" there and gets "7".
    auto read = [](const std::string& name) {
        return tavro::host::LEERVSV(
            name, 0, "Visualizar libranza Tavro Constantes", "Numerica", "0", "", "");
    };
    EXPECT_EQ(read("Tavro:Debug"), "0");
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM VSV"), 0) << "a missing variable is not added";

    std::string error;
    ASSERT_TRUE(tavro::host::setSystemVariable("Tavro:Debug", "1", error)) << error;
    EXPECT_EQ(read("Tavro:Debug"), "1");
    // Trailing blanks of the name do not count, so this finds the same variable as the line
    // before.
    EXPECT_EQ(read("Tavro:Debug   "), "1");
    EXPECT_EQ(read("Tavro:Otra"), "0");
    // One variable is stored by now, so a name whose quotes changed the condition would give its
    // "1" instead of the default.
    EXPECT_EQ(read("X' OR '1'='1"), "0");

    ASSERT_TRUE(tavro::host::setSystemVariable("Tavro:Debug", "0", error)) << error;
    EXPECT_EQ(read("Tavro:Debug"), "0");
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM VSV"), 1) << "setting again replaces";

    // No VSV table at all: the default, and no table made.
    ASSERT_TRUE(tavro::test::exec("DROP TABLE VSV"));
    EXPECT_EQ(read("Tavro:Debug"), "0");
    EXPECT_EQ(tavro::host::LEERVSV("Tavro:Debug", 0, "", "", "7", "", ""), "7");
}

INSTANTIATE_TEST_SUITE_P(Databases, ServicesTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

TEST(LeerVsv, GivesTheDefaultWithoutADatabase)
{
    // An earlier test may have left a connection open; without closing it the default could come
    // from an empty table rather than from the missing database.
    tavro::host::closeDatabase();
    EXPECT_EQ(tavro::host::LEERVSV("Tavro:Debug", 0, "", "Numerica", "0", "", ""), "0");
}

// dateSerial takes month, day, year. The answer must depend on the month and year alone, so
// several days of each month are tried.
TEST(OLastDay, EveryMonthOfALeapAndACommonYear)
{
    const int days2024[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const int days2021[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    for (int month = 1; month <= 12; ++month) {
        for (int day : { 1, 15, 28 }) {
            SCOPED_TRACE("month " + std::to_string(month) + " day " + std::to_string(day));
            EXPECT_EQ(tavro::host::O_LASTDAY(tavro::platform::dateSerial(month, day, 2024)),
                days2024[month - 1]);
            EXPECT_EQ(tavro::host::O_LASTDAY(tavro::platform::dateSerial(month, day, 2021)),
                days2021[month - 1]);
        }
        // The last day itself must give its own month's length: 29 February 2024 answers 29, not
        // the 31 of March.
        EXPECT_EQ(
            tavro::host::O_LASTDAY(tavro::platform::dateSerial(month, days2024[month - 1], 2024)),
            days2024[month - 1]);
    }
    // The century rule: 1900 divides by 100 but not by 400 and has no 29 February, while 2000
    // divides by 400 and has one.
    EXPECT_EQ(tavro::host::O_LASTDAY(tavro::platform::dateSerial(2, 10, 1900)), 28);
    EXPECT_EQ(tavro::host::O_LASTDAY(tavro::platform::dateSerial(2, 10, 2000)), 29);
}

// Each case installs a batch toolkit with its answers and puts the default
// one back at the end.
class OGetDevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The printer and SYF are state of the host that outlives a test. The printer is
        // remembered for TearDown(), and SYF is reset so that a setting left by another test
        // cannot satisfy a check.
        m_savedPrinter = tavro::host::printerProperties().device;
        tavro::host::SYF = tavro::host::SYFGroup {};
    }
    void TearDown() override
    {
        tavro::platform::installUi(tavro::platform::makeBatchUi(tavro::platform::BatchAnswers {}));
        tavro::host::setPrinterDevice(m_savedPrinter);
    }
    // Makes the next O_GETDEV() receive this choice from a batch toolkit, so no window is needed.
    // It has to be called before O_GETDEV().
    void answer(const tavro::platform::DestinationChoice& choice)
    {
        tavro::platform::BatchAnswers answers;
        answers.destination = choice;
        tavro::platform::installUi(tavro::platform::makeBatchUi(answers));
    }
    std::string m_savedPrinter;
};

TEST_F(OGetDevTest, AChoiceFillsEverySetting)
{
    // Sets a known current printer, since the choice below names none and SAVPRINTER is expected
    // to hold the one in use before the call.
    tavro::host::setPrinterDevice("Oficina");
    tavro::platform::DestinationChoice c;
    c.destination = "Disco";
    c.file = "/tmp/estado.pdf";
    c.genericPrinter = "PDF";
    c.copies = 3;
    c.fontSelected = true;
    c.typeface = "Courier New";
    c.fontSize = 9;
    c.fontColor = 255;
    c.fontStyle = 700;
    c.landscape = true;
    answer(c);

    tavro::host::O_GETDEV();
    const tavro::host::SYFGroup& s = tavro::host::SYF;
    // Most texts are padded with blanks to the width of their setting: PROCESO to 25, DESTINO to
    // 9, TMPFILE to 60 (15 characters and 45 blanks), TYPEFACE to 20 and SAVPRINTER to 30.
    // GENPRINT is expected as given, without padding.
    EXPECT_EQ(s.PROCESO, "Impresion de Libranzas   ");
    EXPECT_EQ(s.DESTINO, "Disco    ");
    EXPECT_EQ(s.GENPRINT, "PDF");
    EXPECT_EQ(s.TMPFILE, "/tmp/estado.pdf" + std::string(45, ' '));
    EXPECT_EQ(s.NCOPIAS, 3);
    EXPECT_EQ(s.SLCFONT, 1);
    EXPECT_EQ(s.TYPEFACE, "Courier New         ");
    EXPECT_EQ(s.FONTSIZE, 9);
    EXPECT_EQ(s.FONTCOLOR, 255);
    EXPECT_EQ(s.FONTSTYLE, 700);
    EXPECT_EQ(s.LANDSCAPE, 1);
    EXPECT_EQ(s.SAVPRINTER, "Oficina" + std::string(23, ' '));
    EXPECT_EQ(tavro::host::printerProperties().device, "Oficina") << "no printer named: kept";
}

TEST_F(OGetDevTest, NoChoiceLeavesTheProcessBlank)
{
    // Filled beforehand, so that the blanks checked below must come from O_GETDEV() itself. A
    // caller can tell from a blank PROCESO that no destination was chosen.
    tavro::host::SYF.PROCESO = "Impresion de Libranzas   ";
    tavro::platform::DestinationChoice c;
    c.chosen = false;
    answer(c);
    tavro::host::O_GETDEV();
    EXPECT_EQ(tavro::host::SYF.PROCESO, std::string(25, ' '));
}

// SAVPRINTER must take the former device before the new one becomes current; in the other order it
// would hold "Nueva" and the former printer would be lost.
TEST_F(OGetDevTest, ANamedPrinterBecomesCurrentAndTheFormerOneIsSaved)
{
    tavro::host::setPrinterDevice("Anterior");
    tavro::platform::DestinationChoice c;
    c.destination = "";
    c.printer = "Nueva";
    answer(c);
    tavro::host::O_GETDEV();
    EXPECT_EQ(tavro::host::printerProperties().device, "Nueva");
    EXPECT_EQ(tavro::host::SYF.SAVPRINTER, "Anterior" + std::string(22, ' '));
    EXPECT_EQ(tavro::host::SYF.DESTINO, std::string(9, ' '));
    EXPECT_EQ(tavro::host::SYF.NCOPIAS, 1);
    EXPECT_EQ(tavro::host::SYF.SLCFONT, 0);
}

TEST_F(OGetDevTest, TextsLongerThanTheirSettingAreCut)
{
    tavro::platform::DestinationChoice c;
    c.destination = "MetaFileXYZ";
    // This is 60 characters but 61 bytes, as "é" takes two bytes in UTF-8. A width counted in
    // bytes would cut the "Z" or treat the name as too long.
    c.file = std::string(58, 'f') + "éZ";
    c.genericPrinter = std::string(40, 'g');
    c.typeface = std::string(25, 't');
    c.copies = 0;
    answer(c);
    tavro::host::O_GETDEV();
    EXPECT_EQ(tavro::host::SYF.DESTINO, "MetaFileX");
    EXPECT_EQ(tavro::host::SYF.TMPFILE, std::string(58, 'f') + "éZ") << "60 characters fit";
    EXPECT_EQ(tavro::host::SYF.GENPRINT, std::string(30, 'g'));
    EXPECT_EQ(tavro::host::SYF.TYPEFACE, std::string(20, 't'));
    EXPECT_EQ(tavro::host::SYF.NCOPIAS, 1) << "at least one copy";
}

// The dialog is offered a Disco file named after the loan being printed, in
// the user's documents folder, or the home folder when that is missing; a
// code cannot lead the name out of the folder.
TEST_F(OGetDevTest, DiscoIsOfferedAFileNamedAfterTheLoan)
{
    struct Case {
        const char* name;
        std::string employee;
        std::string loan;
        bool documentsFolder;
        std::string offered; // under the temporary home; empty: none offered
    };
    // In the case with path characters each "/" becomes "_", and so does the dot that starts the
    // name: "../../etc" gives "_._.._etc" and "a/b" gives "a_b". Trailing blanks of the codes are
    // dropped before they are joined with "-". With both codes empty no name is offered at all.
    const Case cases[] = {
        { "documents folder", "1020304050", "1001", true, "Documentos/1020304050-1001.pdf" },
        { "trailing blanks", "80123987  ", "4001 ", true, "Documentos/80123987-4001.pdf" },
        { "no documents folder", "1020304050", "1001", false, "1020304050-1001.pdf" },
        { "codes with path characters", "../../etc", "a/b", true, "Documentos/_._.._etc-a_b.pdf" },
        { "no loan loaded", "", "", true, "" },
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    // This file of the XDG user directories makes Documentos under the temporary home the
    // documents folder, whatever the language or setup of the machine running the test.
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
    // Closed before the first case, so that the setting is on disk when it is looked up.
    dirs.close();
    // Keeps "not set" apart from "set but empty", so that restore() can bring back either state.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto savedHome = saved("HOME");
    const auto savedConfig = saved("XDG_CONFIG_HOME");
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    // A value here would take the place of $HOME/.config, and the file written above would not be
    // read.
    unsetenv("XDG_CONFIG_HOME");
    // A reference to this thread's own loan record: writing the codes through it changes what
    // O_GETDEV() sees. The copy on the next line brings the record back at the end.
    tavro::host::MSPRecord& loan = tavro::host::threadState().MSP;
    const tavro::host::MSPRecord savedLoan = loan;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir documents(home.filePath(QStringLiteral("Documentos")));
        // The folder is made or removed for each case, since the third case deletes it and the
        // fourth needs it again.
        if (c.documentsFolder)
            ASSERT_TRUE(documents.mkpath(QStringLiteral(".")));
        else
            ASSERT_TRUE(documents.removeRecursively());
        loan.EMPLEADO = c.employee;
        loan.N_PRESTAMO = c.loan;
        tavro::test::RecordingUi::Shared seen;
        tavro::platform::DestinationChoice answer;
        // The test looks at what the dialog was offered, so the answer can be "nothing chosen".
        answer.chosen = false;
        tavro::platform::installUi(std::make_unique<tavro::test::RecordingUi>(answer, false, seen));
        tavro::host::O_GETDEV();
        ASSERT_EQ(seen.offered.size(), 1u);
        EXPECT_EQ(seen.offered[0].suggestedFile,
            c.offered.empty() ? std::string()
                              : home.filePath(QString::fromStdString(c.offered)).toStdString());
    }

    loan = savedLoan;
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("HOME", savedHome);
    restore("XDG_CONFIG_HOME", savedConfig);
}

// A file name longer than SYF:TMPFILE is never cut to another file: the
// setting holds a stand-in that every file layer maps back, the stem's
// page and index names included.
TEST_F(OGetDevTest, LongFileNamesAreKeptWholeByTheHost)
{
    // The folder alone is longer than the 60 characters of TMPFILE, so two of the names below are
    // far over the width; the third, 61 characters, is over by just one.
    const std::string folder
        = "/home/nomina/Documentos/Libranzas/2026/diciembre/" + std::string(200, 'd');
    for (const std::string& file :
        { folder + "/LIBRANZA", folder + "/Préstamo 1001.pdf", std::string(61, 'x') }) {
        SCOPED_TRACE(file);
        tavro::platform::DestinationChoice c;
        c.destination = "MetaFile";
        c.file = file;
        answer(c);
        tavro::host::O_GETDEV();
        ASSERT_EQ(tavro::platform::utf8Length(tavro::host::SYF.TMPFILE), 60u)
            << "the setting keeps its width";
        const std::string held = tavro::platform::clip(tavro::host::SYF.TMPFILE);
        EXPECT_NE(held, file);
        EXPECT_EQ(held.rfind("/dev/null/", 0), 0u) << "an unmapped stand-in creates nothing";
        EXPECT_EQ(tavro::host::realFileName(held), file);
        EXPECT_EQ(tavro::host::realFileName(held + "001.wmf"), file + "001.wmf");
        EXPECT_EQ(tavro::host::realFileName(held + ".wsy"), file + ".wsy");
        EXPECT_EQ(tavro::host::fileNameForSetting(file, 60), held) << "one name, one stand-in";
    }
    EXPECT_EQ(tavro::host::realFileName("/tmp/LIBRANZA001.wmf"), "/tmp/LIBRANZA001.wmf");
    EXPECT_EQ(tavro::host::realFileName("/dev/null/tavro-name-999~x"), "/dev/null/tavro-name-999~x")
        << "a stand-in the host never gave is left alone";
}

} // namespace

namespace {

// Regression: a server whose default reads backslashes in literals as
// escapes would let "\'" end a literal early; every host connection turns
// standard conforming strings on.
TEST(FnSqlFmtPostgres, BackslashesStayLiteralOnAServerThatDefaultsToEscapes)
{
    TempDatabase db(Backend::Postgres);
    if (!db.available())
        GTEST_SKIP() << db.skipReason();
    ASSERT_TRUE(tavro::test::exec(
        "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = off', "
        "current_database()); END $$"));
    std::string error;
    // A database default applies to sessions started after the change, so the connection is closed
    // and opened again. Kept open, it would go on with the old setting and the test would show
    // nothing.
    tavro::host::closeDatabase();
    ASSERT_TRUE(tavro::host::openDatabase(db.location(), error)) << error;

    // With escapes on, the literal '\''' made for a backslash and a quote would read as two quotes
    // and then lack its end. Read as a standard string it is the backslash and one quote.
    const std::vector<std::string> codes = { "\\'", "\\", "A\\' OR 1=1 --", "A" };
    for (const std::string& code : codes)
        ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord(code)));
    tavro::host::EMPRecord emp;
    tavro::host::Table<tavro::host::EMPRecord> table(emp);
    for (const std::string& code : codes) {
        SCOPED_TRACE("code " + code);
        ASSERT_TRUE(
            table.setSql("SELECT * FROM EMP  WHERE  EMP.EMPLEADO = " + tavro::host::FNSQLFMT(code)))
            << table.error().driverMessage;
        std::vector<std::string> found;
        while (table.next())
            found.push_back(emp.EMPLEADO);
        EXPECT_EQ(found, std::vector<std::string> { code });
    }
}

} // namespace
