// The tavro host application run as a user runs it, on the demo company.
#include "support/cups_server.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavro::test {
namespace {

// Runs the tavro program in separate processes and judges it by what a user sees: the exit code,
// the printed text and the files left behind. CliTest builds one demo database before its first
// test and shares it, so tests that change loan rows make a database of their own and the one that
// changes a variable sets it back to 0. Commands go through runTavro, or through runShell where
// the streams or the program's place matter. Exit 0 goes with response 1, exit 2 with a statement
// that ended without being produced, and exit 1 with a request or a system that could not serve
// it.
std::string pdfText(const std::string& pdf)
{
    // The lone "-" sends the text to standard output, and -layout keeps the columns apart. With
    // 2>&1 a complaint of pdftotext lands in the returned text, where a failing test can find it.
    return runShell("pdftotext -layout " + shellQuote(pdf) + " - 2>&1").out;
}

// The members are static because the suite functions run outside any test object. Tests share the
// database and the folder, so a new test needs file names of its own and must leave the demo rows
// as they were.
class CliTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The assertion ends only this function, with
    // dir already set, so the teardown still has its folder to delete.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        // The database lives inside the temporary folder, so the folder must exist first and last
        // until the suite ends.
        db = dir->file("demo.db");
        const RunResult init = runTavro({ "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out;
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static TempDir* dir;
    static std::string db;
};
TempDir* CliTest::dir = nullptr;
std::string CliTest::db;

TEST_F(CliTest, EachDemoLoanEndsWithItsResponseAndMessage)
{
    // Each row is one loan of the demo data with the outcome it was made for. The three refused
    // loans fail for different reasons yet share exit 2, so the message is what tells them apart.
    struct Case {
        const char* employee;
        const char* loan;
        int exit;
        const char* message; // on standard error; nullptr: none
    } cases[] = {
        { "1020304050", "1001", 0, nullptr },
        { "1032456789", "5001", 0, nullptr }, // payment form missing: no error
        { "52789456", "9001", 2, "Clase de Prestamo no encontrado" },
        { "11111111", "9002", 2, "Empleado no localizado" },
        { "71234567", "9003", 2, "Tipo de nomina no localizado" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.employee) + "/" + c.loan);
        // The file is named after the loan so that each row has its own. With one common name, the
        // PDF of 1001 would still be there when the row of 9001 checks that nothing was written.
        const std::string pdf = dir->file(std::string(c.loan) + ".pdf");
        const RunResult r = runTavro({ "statement", "--db", db, "--employee", c.employee, "--loan",
            c.loan, "--destination", "Disco", "--file", pdf });
        EXPECT_EQ(r.exit, c.exit) << r.out;
        // The response line uses other numbers than the exit code: 1 for a statement produced and
        // 2 for one that was not. Loan 1001 exits 0 and prints GLOBALRESPONSE=1, while 9001 exits
        // 2 and prints GLOBALRESPONSE=2.
        EXPECT_NE(
            r.out.find("GLOBALRESPONSE=" + std::to_string(c.exit == 0 ? 1 : 2)), std::string::npos)
            << r.out;
        // A message on standard error is found in r.out because it carries both streams. A row
        // with nullptr makes no check on the text.
        if (c.message) {
            EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        // A statement is written only when it was produced.
        EXPECT_EQ(std::ifstream(pdf).good(), c.exit == 0);
    }
}

TEST_F(CliTest, DiscoWritesTheWholeStatementIntoThePdf)
{
    const std::string pdf = dir->file("disco.pdf");
    const RunResult r = runTavro(
        { "statement", "--db", db, "--employee", "80123987", "--loan", "4001", "--destination",
            "Disco", "--file", pdf, "--company", "Lacteos del Norte", "--user", "nomina1" });
    // Fatal, because without a PDF each text check below would fail and bury the real cause.
    ASSERT_EQ(r.exit, 0) << r.out;
    const std::string text = pdfText(pdf);
    // The company and the user are the values of the options above, while the borrower's name
    // comes from the database. "Señores" and "crédito" also prove that accented letters can be
    // read back from the PDF as text, not just seen.
    for (const char* expected :
        { "Lacteos del Norte", "Impresion de Libranzas", "nomina1", "HERNANDEZ GOMEZ JORGE ELIECER",
            "Consolidacion de deudas", "Pagina", "Totales ..", "Señores", "crédito" }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos);
    }
    // The long loan's lines fill the first two pages (38 and 50 lines at
    // most) and the closing band goes on to a third.
    size_t pages = 0;
    // pdftotext closes each page with a form feed, the last one too, so the number of form feeds
    // is the number of pages. The search goes on at at + 1, since starting at the same place again
    // would find the same one for ever.
    for (size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f', at + 1))
        ++pages;
    EXPECT_EQ(pages, 3u);
}

TEST_F(CliTest, NoChoiceAndClosedPreviewWriteNothing)
{
    // Both runs name this same file, so the single check at the end covers them both.
    const std::string pdf = dir->file("none.pdf");
    RunResult r = runTavro({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
        "--destination", "Disco", "--file", pdf, "--no-choice" });
    // Declining the choice ends the statement as not produced: exit 2 with response 2, though the
    // loan itself is a good one.
    EXPECT_EQ(r.exit, 2) << r.out;
    EXPECT_NE(r.out.find("GLOBALRESPONSE=2"), std::string::npos);
    // Closing the preview counts as success, unlike declining the choice: exit 0 and response 1,
    // yet no PDF appears even though --file names one.
    r = runTavro({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
        "--destination", "Disco", "--file", pdf, "--preview", "close" });
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("GLOBALRESPONSE=1"), std::string::npos);
    EXPECT_FALSE(std::ifstream(pdf).good());
}

TEST_F(CliTest, MetaFileWritesNumberedPagesAndTheIndex)
{
    // For MetaFile the --file value is a stem, not a file: the index adds ".wsy" to it and the
    // pages add "001.wmf", "002.wmf" and so on.
    const std::string stem = dir->file("LIBRANZA");
    const RunResult r = runTavro({ "statement", "--db", db, "--employee", "80123987", "--loan",
        "4001", "--destination", "MetaFile", "--file", stem, "--preview", "close" });
    ASSERT_EQ(r.exit, 0) << r.out;
    std::ifstream index(stem + ".wsy");
    // The index is read in one piece, not line by line, so that the comparison also covers the CR
    // LF line ends and anything left over at the end.
    std::stringstream lines;
    lines << index.rdbuf();
    // After the header line comes one line for each page with the full path of its image, in page
    // order. Loan 4001 gives three, as many as its PDF has pages. They are written even though the
    // preview is closed, which for Disco would leave no file.
    EXPECT_EQ(lines.str(),
        "#REPORT,AT(354,1604,7781,8875),PAPER(256,8500,11000)#DETAIL,AT(,,,240)\r\n" + stem
            + "001.wmf\r\n" + stem + "002.wmf\r\n" + stem + "003.wmf\r\n");
    // The index could name pages that were not written, so the last of them is looked for on disk.
    EXPECT_TRUE(std::ifstream(stem + "003.wmf").good());
}

TEST_F(CliTest, TraceAndVariablesThroughTheApplication)
{
    // Setting, reading back and using the variable are three separate runs of the program, so the
    // value has to be kept in the database between them. It must be set before the statement whose
    // trace is read below.
    ASSERT_EQ(runTavro({ "var", "--db", db, "Tavro:Debug", "1" }).exit, 0);
    RunResult r = runTavro({ "var", "--db", db, "Tavro:Debug" });
    EXPECT_EQ(r.out, "1\n");
    // Emptied after the variable is set and before the statement runs, so that the first line read
    // later belongs to this statement.
    ASSERT_EQ(runTavro({ "trace", "--db", db, "--clear" }).exit, 0);
    r = runTavro({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1002",
        "--preview", "close" });
    ASSERT_EQ(r.exit, 0) << r.out;
    r = runTavro({ "trace", "--db", db });
    // rfind with position 0 can match only at the very start, so the result 0 means "begins with".
    // The query is compared to the letter, double spaces included, because the trace shows it just
    // as it was put together.
    EXPECT_EQ(r.out.rfind("FILTRADO LIB SELECT * FROM LIB  WHERE  LIB.EMPLEADO = '1020304050' AND  "
                          "LIB.N_PRESTAMO = '1002' ORDER BY LIB.FECHA\n",
                  0),
        0u)
        << r.out.substr(0, 300);
    // These values may stand anywhere in the trace, so only their presence counts, not their line.
    EXPECT_NE(r.out.find(" F_Ini$ 16.08.2026 SldTtl$ 1200000"), std::string::npos);
    // The variable lives in the shared database, so the 1 set above would otherwise stay on for
    // the tests that follow.
    ASSERT_EQ(runTavro({ "var", "--db", db, "Tavro:Debug", "0" }).exit, 0);
}

TEST_F(CliTest, BadRequestsSayWhatToDo)
{
    // Each row breaks one rule and gives a piece of the sentence that must name it. The array is
    // built when the test runs, after the suite setup, so db and dir already hold their values in
    // the rows.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        { { "statement", "--db", "x.db" }, "--employee and --loan are required" },
        { { "statement", "--employee", "1", "--loan", "2" }, "--db is required" },
        { { "statement", "--db", "", "--employee", "1020304050", "--loan", "4711" },
            "--db is required" },
        { { "statement", "--db", db, "--employee", "1020304050", "--loan", "4711" },
            "is not in the MSP table" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--copies", "0" },
            "--copies takes" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--preview", "maybe" },
            "--preview takes" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--destination", "Disco" },
            "needs --file" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--font", "Arial" },
            "--font takes" },
        { { "statement", "--db", db, "--bogus" }, "unknown option --bogus" },
        { { "statement", "--db", db, "--db", db, "--employee", "1", "--loan", "2" },
            "--db is given twice" },
        { { "statement", "--db" }, "option --db needs a value" },
        { { "statement", "--landscape=yes", "--db", db }, "option --landscape takes no value" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "now" },
            "unexpected word 'now'" },
        { { "trace", "--db", db, "--clear", "all" }, "unexpected word 'all'" },
        { { "var", "--db", db }, "tavro var needs NAME" },
        { { "var", "--db", db, "Tavro:Debug", "1", "2" }, "unexpected word '2' after VALUE" },
        { { "init", "--db", db, "--demo" }, "already holds" },
        { { "frobnicate" },
            "unknown command 'frobnicate'; the commands are init, statement, batch" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--destination", "Disk" },
            "--destination takes Disco, MetaFile, Archivo, Correo or printer, not 'Disk'" },
        { { "statement", "--db", db, "--employee", "1", "--loan", "2", "--destination", "disco" },
            "Disco is written with a capital D" },
        { { "batch", "--db", db, "--out", dir->file("refused"), "--destination", "fax" },
            "--destination takes Disco" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = runTavro(c.args);
        // A request that cannot be carried out exits with 1, which keeps it apart from the 2 of a
        // statement that was accepted and then refused.
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Where the pages would go to a printer that the system does not have (or
// to none at all), the statement ends at the destination dialog, before a
// page is drawn, and a batch before a worker starts, with the system's
// printers listed; a PDF or page images that are not printed need no printer.
TEST_F(CliTest, APrinterDestinationWithoutThePrinterFailsBeforeAnyPage)
{
    // CUPS_SERVER names a socket path in the temporary folder where no server listens. The CUPS
    // client then finds no printers, whatever the machine running the test has set up.
    const std::vector<std::string> noPrinter = { "CUPS_SERVER=" + dir->file("no-cups") };
    const std::string pages = dir->file("pages-without-printer");
    // The folder must be there beforehand, or the MetaFile rows could stop at a missing folder
    // instead of at the missing printer.
    std::filesystem::create_directories(pages);
    struct Case {
        // These are only the choices added to the common statement. The order of the rows matters:
        // the MetaFile row that must fail comes before the one with --preview close, which writes
        // P.wsy. The other way round, the failing row would find that index and take it for its
        // own.
        std::vector<std::string> args;
        int exit;
        // Read only for rows that exit with 1; the others leave it empty.
        const char* says;
    } cases[] = {
        { {}, 1, "the statement would go to a printer, and no printer is set up on this system" },
        { { "--destination", "printer" }, 1, "no printer is set up on this system" },
        { { "--destination", "Archivo" }, 1, "no printer is set up on this system" },
        { { "--printer", "Contabilidad" }, 1,
            "the printer 'Contabilidad' is not known to the system, which has no printer set up" },
        { { "--destination", "MetaFile", "--file", pages + "/P" }, 1,
            "or keep the page images alone with --preview close" },
        { { "--destination", "MetaFile", "--file", pages + "/P", "--preview", "close" }, 0, "" },
        { { "--preview", "close" }, 0, "" },
        { { "--no-choice" }, 2, "" },
        { { "--destination", "Disco", "--file", dir->file("np.pdf") }, 0, "" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args
            = { "statement", "--db", db, "--employee", "80123987", "--loan", "4001" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The common part has seven words, so args[7] is the first added choice: the row for
        // --printer is labelled "--printer Contabilidad". A row that adds nothing has no args[7],
        // hence the test of the size.
        SCOPED_TRACE(args.size() > 7 ? args[7] + " " + args.back() : "no choices");
        const RunResult r = runTavro(args, noPrinter);
        EXPECT_EQ(r.exit, c.exit) << r.out;
        if (c.exit == 1) {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
            // The exit code is 1 as for a bad request, but here the statement had already begun,
            // so it still reports its response.
            EXPECT_NE(r.out.find("GLOBALRESPONSE=2"), std::string::npos)
                << "the call ended at the destination dialog: " << r.out;
            // The same path is checked after each failing row, also for rows that name no file,
            // which costs nothing and catches a stray index.
            EXPECT_FALSE(std::filesystem::exists(pages + "/P.wsy")) << "no page was drawn";
        }
    }
    // The counterpart of the checks above: it shows that P.wsy is the name a successful run really
    // writes, so its absence there meant something.
    EXPECT_TRUE(std::filesystem::exists(pages + "/P.wsy")) << "the run with --preview close";
    // A batch to a printer starts no worker and writes no manifest.
    const RunResult batch
        = runTavro({ "batch", "--db", db, "--out", dir->file("to-printer") }, noPrinter);
    EXPECT_EQ(batch.exit, 1) << batch.out;
    EXPECT_NE(batch.out.find("no printer is set up on this system"), std::string::npos)
        << batch.out;
    EXPECT_FALSE(std::filesystem::exists(dir->file("to-printer/manifest.jsonl")));

    // On a system with printers, an unknown one is refused with their list.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the private CUPS server needs root";
    // The checks without a printer have run by now, so a skip here leaves out only the part that
    // needs a real server.
    CupsServer server;
    if (!server.available())
        GTEST_SKIP() << server.reason();
    // CUPS_SERVER now names the socket of the test's own server, so the list in the message holds
    // that server's one printer, tavro-pdf, and none of the machine's.
    const RunResult unknown = runTavro({ "statement", "--db", db, "--employee", "80123987",
                                           "--loan", "4001", "--printer", "Contabilidad" },
        { "CUPS_SERVER=" + server.socket() });
    EXPECT_EQ(unknown.exit, 1) << unknown.out;
    EXPECT_NE(unknown.out.find("the printer 'Contabilidad' is not known to the system; the "
                               "printers: tavro-pdf; or write a PDF file"),
        std::string::npos)
        << unknown.out;
}

// "--file -" is the standard output, for the PDF alone, and the response
// line then goes to standard error; so it does where --file names the
// standard output otherwise. A folder that takes no files is named so.
TEST_F(CliTest, StandardOutputAsTheFileAndTheRealCauseOfAnUnwritableFolder)
{
    // Built as shell text and not run through runTavro, because here the two streams must be sent
    // to two separate files.
    const std::string statement = tavroCommand({ "statement", "--db", db, "--employee", "80123987",
        "--loan", "4001", "--destination", "Disco" });
    for (const char* file : { "-", "/dev/stdout" }) {
        SCOPED_TRACE(file);
        // Both rounds use the same two names. The shell's ">" empties a file before the program
        // starts, so nothing of the first round is left for the second.
        const std::string pdf = dir->file("stdout.pdf"), err = dir->file("stderr.txt");
        const RunResult r = runShell(statement + " --file " + shellQuote(file) + " >"
            + shellQuote(pdf) + " 2>" + shellQuote(err));
        EXPECT_EQ(r.exit, 0);
        const std::string bytes = readFile(pdf);
        // The signature must be at byte 0: a single word printed before the PDF would move it.
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
        // "%%EOF" and its line feed make six characters, so the last six bytes must be just these.
        // A response line sent to the wrong stream would stand here instead.
        EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n") << "nothing after the PDF";
        // Compared as a whole, so a warning beside the response line fails the test as well.
        EXPECT_EQ(readFile(err), "GLOBALRESPONSE=1\n");
        EXPECT_NE(pdfText(pdf).find("HERNANDEZ GOMEZ JORGE ELIECER"), std::string::npos);
    }
    // A program that took "-" for an ordinary name would have made a file called that in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists("-"));
    // In these rows the file cannot be used as asked, and the message must name the real cause:
    // the wrong destination, a folder that takes no files, or a folder that is not there.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        { { "--destination", "MetaFile", "--file", "-" },
            "--file - (standard output) is for --destination Disco" },
        { { "--destination", "Disco", "--file", "/proc/x.pdf" },
            "the folder '/proc' takes no new files (it is a view of the system, not a disk)" },
        { { "--destination", "Disco", "--file", dir->file("missing/x.pdf") },
            "does not exist; create it or choose another folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args
            = { "statement", "--db", db, "--employee", "80123987", "--loan", "4001" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = runTavro(args);
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST_F(CliTest, AModuleThatCannotBeLoadedSaysWhereItLookedAndWhatToDo)
{
    // A copy of tavro with no module beside it, as an installation that lost it.
    const std::string moved = dir->file("moved");
    // The program goes into a folder named bin because it looks for its module relative to its own
    // place: from moved/bin it tries moved/lib/tavro and then moved/lib, the two paths expected
    // below.
    std::filesystem::create_directories(moved + "/bin");
    std::filesystem::copy_file(tavroPath(), moved + "/bin/tavro");
    // Only the arguments, already quoted for the shell, because each case puts another program or
    // environment in front. The 2>&1 at the end brings the error message into r.out.
    const std::string statement = " statement --db " + shellQuote(db)
        + " --employee 1020304050 --loan 1001 --destination Disco --file "
        + shellQuote(dir->file("unloaded.pdf")) + " 2>&1";
    // No file of this name is ever made, so naming it in TAVRO_MODULE must fail.
    const std::string named = dir->file("no-such-module.so");
    // Gives the program with its environment but no arguments, to which the common statement is
    // added. The language variables that would outrank LANG are removed, so that lang alone
    // decides between the English and the Spanish text.
    auto withModule = [&](const char* lang) {
        return tavroCommand({},
                   { "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANGUAGE", lang,
                       "TAVRO_MODULE=" + named })
            + statement;
    };
    // The loader's reason between the two pieces is the C library's own text.
    struct Case {
        const char* name;
        std::string command;
        // The message up to the loader's reason and the message after it, each compared to the
        // letter.
        std::string before, after;
    } cases[] = {
        { "installed copy without its module",
            "env -u TAVRO_MODULE " + shellQuote(moved + "/bin/tavro") + statement,
            "tavro: cannot load the statement module: " + moved + "/lib/tavro/libtavro001.so: ",
            " (looked for " + moved
                + "/lib/tavro/libtavro001.so, where an installed tavro keeps it, "
                  "and "
                + moved
                + "/lib/libtavro001.so, where a build tree has it; reinstall tavro, or build the "
                  "target tavro001 in the build tree, or name the module with TAVRO_MODULE)\n" },
        { "TAVRO_MODULE names no file", withModule("LANG=C"),
            "tavro: cannot load the statement module named by TAVRO_MODULE: " + named + ": ",
            " (name a module that exists, or unset TAVRO_MODULE to use the one installed with "
            "tavro)\n" },
        { "the same in Spanish", withModule("LANG=es_CO.UTF-8"),
            "tavro: no se puede cargar el módulo del estado de cuenta indicado con TAVRO_MODULE: "
                + named + ": ",
            " (indique un módulo que exista, o quite TAVRO_MODULE para usar el que se instaló con "
            "tavro)\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.command);
        EXPECT_EQ(r.exit, 1) << r.out;
        const size_t begins = r.out.find(c.before);
        ASSERT_NE(begins, std::string::npos) << r.out;
        // The search starts behind the first piece, so the two must come in this order with the
        // reason between them. The second piece ends in a line feed, so the first line feed
        // counted from begins has to be its last character.
        const size_t ends = r.out.find(c.after, begins + c.before.size());
        ASSERT_NE(ends, std::string::npos) << r.out;
        // One line: the reason holds no line break.
        EXPECT_EQ(r.out.find('\n', begins), ends + c.after.size() - 1) << r.out;
        // The cases share this file name, and as none of them may write it, finding it after one
        // of them is a failure.
        EXPECT_FALSE(std::filesystem::exists(dir->file("unloaded.pdf")));
    }
}

TEST_F(CliTest, LoansAreListedUnderAHeaderAsATableCsvOrJson)
{
    // A description with a comma and quotes, which CSV must quote.
    const std::string loansDb = dir->file("loans.db");
    // A database of its own, because the next step rewrites a loan's description that the tests on
    // the shared one may print.
    ASSERT_EQ(runTavro({ "init", "--db", loansDb, "--demo" }).exit, 0);
    std::string error;
    // The test process opens the database itself to change a row, and closes it again before tavro
    // reads the file from another process.
    ASSERT_TRUE(host::openDatabase(loansDb, error)) << error;
    exec("UPDATE MSP SET DESCRIPCION = 'Vivienda \"La Loma\", lote 2' WHERE EMPLEADO = '80123987'");
    host::closeDatabase();
    // The same loan in each format. The table groups the digits and adds decimals for a reader,
    // 15,000,000.00, while csv and json give the bare number 15000000. CSV ends its lines with CR
    // LF, wraps the description in quotes and doubles those inside it; JSON escapes them with a
    // backslash and puts its keys in alphabetical order.
    struct Case {
        const char* format;
        std::string expected;
    } cases[] = {
        { "table",
            "EMPLEADO             N_PRESTAMO   CLASE_PRE           VALOR  DESCRIPCION\n"
            "80123987             4001         LIBR        15,000,000.00  Vivienda \"La Loma\", "
            "lote 2\n" },
        { "csv",
            "EMPLEADO,N_PRESTAMO,CLASE_PRE,VALOR,DESCRIPCION\r\n"
            "80123987,4001,LIBR,15000000,\"Vivienda \"\"La Loma\"\", lote 2\"\r\n" },
        { "json",
            "[\n    {\n        \"CLASE_PRE\": \"LIBR\",\n        \"DESCRIPCION\": \"Vivienda "
            "\\\"La Loma\\\", lote 2\",\n        \"EMPLEADO\": \"80123987\",\n        "
            "\"N_PRESTAMO\": \"4001\",\n        \"VALOR\": 15000000\n    }\n]\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const RunResult r = runTavro(
            { "loans", "--db", loansDb, "--employee", "80123987", "--format", c.format });
        EXPECT_EQ(r.exit, 0);
        // The whole output is compared, so a second loan or a changed column width would also
        // show.
        EXPECT_EQ(r.out, c.expected);
    }
    // The table is the default; every loan of the demo company is listed.
    const RunResult all = runTavro({ "loans", "--db", loansDb });
    EXPECT_EQ(all.out.rfind("EMPLEADO ", 0), 0u) << all.out;
    // One line for the header and one for each of the eleven demo loans, twelve line feeds in all.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1 + 11);
    const RunResult bad = runTavro({ "loans", "--db", loansDb, "--format", "xml" });
    EXPECT_EQ(bad.exit, 1);
    EXPECT_NE(
        bad.out.find("--format takes table, csv, csv-raw or json, not 'xml'"), std::string::npos);
}

// A description typed into the payroll as "=HYPERLINK(...)" opened from the
// CSV in a spreadsheet would run as a formula: csv marks every text cell that
// begins as a formula does with a leading "'", csv-raw keeps the bytes.
TEST_F(CliTest, CsvGuardsCellsThatASpreadsheetWouldTakeForAFormula)
{
    // Rewritten again and again by the loop below, so it is kept apart from the shared database.
    const std::string loansDb = dir->file("formula.db");
    ASSERT_EQ(runTavro({ "init", "--db", loansDb, "--demo" }).exit, 0);
    struct Case {
        // The text as it is stored. The mark goes in before the CSV quoting, so in a quoted cell
        // it stands inside the quotes. A carriage return makes quotes necessary and a tab does
        // not. The last two rows must come out unchanged: an equals sign further on in the text is
        // harmless, and a leading apostrophe is not doubled.
        const char* description;
        const char* csv; // the cell in --format csv
        const char* raw; // the cell in --format csv-raw
    } cases[] = {
        { "=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"",
            "\"=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"" },
        { "+1+2", "'+1+2", "+1+2" },
        { "-2+3", "'-2+3", "-2+3" },
        { "@SUM(A1)", "'@SUM(A1)", "@SUM(A1)" },
        { "\tcmd", "'\tcmd", "\tcmd" },
        { "\rcmd", "\"'\rcmd\"", "\"\rcmd\"" },
        { "Vivienda = casa", "Vivienda = casa", "Vivienda = casa" },
        { "'ya citado", "'ya citado", "'ya citado" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::string error;
        ASSERT_TRUE(host::openDatabase(loansDb, error)) << error;
        QSqlQuery update(host::connection());
        // The description is bound as a value and not written into the SQL text, since it holds
        // quotes, tabs and carriage returns.
        update.prepare(
            QStringLiteral("UPDATE MSP SET DESCRIPCION = ? WHERE EMPLEADO = '80123987'"));
        update.addBindValue(QString::fromStdString(c.description));
        ASSERT_TRUE(update.exec());
        host::closeDatabase();
        for (const char* format : { "csv", "csv-raw" }) {
            const std::string cell = std::string(format) == "csv" ? c.csv : c.raw;
            const RunResult r = runTavro(
                { "loans", "--db", loansDb, "--employee", "80123987", "--format", format });
            EXPECT_EQ(r.exit, 0);
            // Only the last cell differs from row to row; the rest of the output is fixed, so the
            // comparison also shows that the guard leaves the other columns alone.
            EXPECT_EQ(r.out,
                "EMPLEADO,N_PRESTAMO,CLASE_PRE,VALOR,DESCRIPCION\r\n80123987,4001,LIBR,15000000,"
                    + cell + "\r\n")
                << format;
        }
    }
    // A negative value is a number the program wrote, not a formula.
    std::string error;
    ASSERT_TRUE(host::openDatabase(loansDb, error)) << error;
    // -5 begins with the same sign as the text "-2+3", which does get the mark above. What counts
    // is that VALOR is a number and not text.
    exec("UPDATE MSP SET VALOR = -5, DESCRIPCION = 'x' WHERE EMPLEADO = '80123987'");
    host::closeDatabase();
    EXPECT_EQ(
        runTavro({ "loans", "--db", loansDb, "--employee", "80123987", "--format", "csv" }).out,
        "EMPLEADO,N_PRESTAMO,CLASE_PRE,VALOR,DESCRIPCION\r\n80123987,4001,LIBR,-5,x\r\n");
}

TEST_F(CliTest, VersionAndHelpOnStandardOutput)
{
    // Help is asked for without the options the commands otherwise insist on, so it has to be
    // answered before they are checked.
    struct Case {
        std::vector<std::string> args;
        // Only the beginning is fixed: "tavro 1." leaves the rest of the version open, and the
        // help texts may grow.
        const char* begins;
    } cases[] = {
        { { "--version" }, "tavro 1." },
        { { "-h" }, "usage: tavro COMMAND" },
        { { "--help" }, "usage: tavro COMMAND" },
        { { "statement", "-h" }, "tavro statement --db DB" },
        { { "batch", "--help" }, "tavro batch --db DB" },
        { { "var", "-h" }, "tavro var --db DB NAME [VALUE]" },
        { { "window", "--help" }, "tavro window [--db DB]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const RunResult r = runTavro(c.args);
        EXPECT_EQ(r.exit, 0) << r.out;
        // Checks for a match at position 0, so nothing may be printed ahead of the text.
        EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out;
    }
}

// What tavro init says names the database without a PostgreSQL password:
// a terminal, a log or a script's output is no place for it.
TEST(CliPostgres, InitNamesTheDatabaseWithoutItsPassword)
{
    const std::string uri = pgUri();
    if (uri.empty())
        GTEST_SKIP() << "no PostgreSQL server for this run: TAVRO_PG_URI is not set";
    // The password is put in before the "@", behind the user name: user@host becomes
    // user:WORD@host. This needs an address that names a user and has no password yet, hence the
    // check that an "@" is there.
    const size_t at = uri.find('@');
    ASSERT_NE(at, std::string::npos) << uri;
    const std::string withPassword = uri.substr(0, at) + ":s3cr3t-word" + uri.substr(at);
    const RunResult r = runTavro({ "init", "--db", withPassword });
    // The password is made up, so this run can succeed only on a server that does not ask for one.
    EXPECT_EQ(r.exit, 0) << r.out;
    // Proves that the database was named at all. Without it, an output that says nothing would
    // pass the check for the password below.
    EXPECT_NE(r.out.find("host tables ready in postgresql://"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("s3cr3t-word"), std::string::npos) << r.out;
}

// Where no window can be shown, what asked for windows ends with exit 1 and
// says why; tavro alone prints the usage, as in any terminal.
TEST_F(CliTest, WithoutADisplayWindowsSayWhy)
{
    // Each "-u" removes one variable. All three must go, since any of them could lead Qt to a
    // platform on a desktop machine.
    const std::vector<std::string> noDisplay
        = { "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM" };
    // Here a display is named but none is expected to answer at :97, and xcb is forced so that Qt
    // really tries to connect. This takes another path to failure than having no display set.
    const std::vector<std::string> silentDisplay
        = { "-u", "WAYLAND_DISPLAY", "DISPLAY=:97", "QT_QPA_PLATFORM=xcb" };
    const std::vector<std::string> noPlugin = { "QT_QPA_PLATFORM=nosuchplatform" };
    const std::vector<std::string> statement = { "statement", "--db", db, "--employee",
        "1020304050", "--loan", "1001", "--ui", "window" };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Put in front of the program, so besides variables it can hold a command that wraps it,
        // as "timeout", "120" does in the offscreen row.
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        { "tavro alone", {}, noDisplay, "usage: tavro COMMAND" },
        // A window nobody sees would wait for ever: timeout ends it if it comes.
        { "tavro alone, offscreen", {}, { "QT_QPA_PLATFORM=offscreen", "timeout", "120" },
            "usage: tavro COMMAND" },
        { "window, no display", { "window" }, noDisplay,
            "cannot show windows: there is no display" },
        { "statement, no display", statement, noDisplay, "or use --ui batch" },
        { "window, a display that does not answer", { "window" }, silentDisplay,
            "could not connect to display :97" },
        { "statement, a display that does not answer", statement, silentDisplay,
            "could not connect to display :97" },
        { "statement, no such platform plugin", statement, noPlugin,
            "Could not find the Qt platform plugin \"nosuchplatform\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runTavro(c.args, c.env);
        // Left to itself, Qt ends the process with an abort when no platform can be started. Exit
        // 1 shows that the program noticed the failure and ended on its own terms.
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // The word belongs to Qt's own advice for this failure, which would mislead a user whose
        // only trouble is a missing display.
        EXPECT_EQ(r.out.find("Reinstalling"), std::string::npos) << r.out;
        // No statement was begun, so no response may be reported either, not even the 2 of a
        // refusal.
        EXPECT_EQ(r.out.find("GLOBALRESPONSE"), std::string::npos) << r.out;
    }
}

// The application's own texts come in the language of the locale; the
// module's messages are the system's and read the same in every language.
TEST_F(CliTest, OwnTextsInTheLocalesLanguageTheModulesAsTheyAre)
{
    // Asking for a window without a display is a quick way to make the application print a text of
    // its own.
    const std::vector<std::string> statement = { "statement", "--db", db, "--employee",
        "1020304050", "--loan", "1001", "--ui", "window" };
    // Removes what could choose a display or a language on the machine running the test, so that a
    // case starts from nothing but its own settings.
    const std::vector<std::string> clean = { "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
        "QT_QPA_PLATFORM", "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES" };
    struct Case {
        const char* name;
        // The rows follow the usual gettext order: LANGUAGE comes first, then LC_ALL, then LANG,
        // except that LANGUAGE is ignored when the locale is C. So "en:es" gives English under a
        // Spanish LANG, while LANGUAGE=es under LANG=C changes nothing.
        std::vector<std::string> locale;
        const char* says;
    } cases[] = {
        { "es_CO.UTF-8", { "LANG=es_CO.UTF-8" },
            "tavro: no se pueden mostrar ventanas: no hay pantalla" },
        { "C", { "LANG=C" }, "tavro: cannot show windows: there is no display" },
        { "LANGUAGE does not count under C", { "LANG=C", "LANGUAGE=es" },
            "tavro: cannot show windows" },
        { "LANGUAGE first", { "LANG=es_CO.UTF-8", "LANGUAGE=en:es" },
            "tavro: cannot show windows" },
        { "LC_ALL before LANG", { "LANG=C", "LC_ALL=es_ES.UTF-8" }, "tavro: no se pueden mostrar" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = clean;
        // The settings must follow the "-u" pairs, because env reads its options only up to the
        // first assignment.
        env.insert(env.end(), c.locale.begin(), c.locale.end());
        const RunResult r = runTavro(statement, env);
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;

        // A loan whose employee is missing: the module's own message.
        const RunResult m
            = runTavro({ "statement", "--db", db, "--employee", "11111111", "--loan", "9002",
                           "--destination", "Disco", "--file", dir->file("x.pdf") },
                env);
        EXPECT_EQ(m.exit, 2) << m.out;
        // The same Spanish words are expected in each row, also where the application itself
        // speaks English.
        EXPECT_NE(m.out.find("Empleado no localizado"), std::string::npos) << m.out;
    }
}

// The libraries each process of a run loaded, by the dynamic loader's own
// account (LD_DEBUG=libs, one log a process under prefix): for each process,
// the files whose initialisers it called.
std::vector<std::vector<std::string>> loadedLibraries(const std::string& folder)
{
    std::vector<std::vector<std::string>> processes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The loader adds a dot and the process number to the name it is given, so the log of
        // process 4711 is "ld.4711". Other files in the folder are passed over.
        if (entry.path().filename().string().rfind("ld.", 0) != 0)
            continue;
        std::vector<std::string> libraries;
        std::istringstream log(readFile(entry.path().string()));
        const std::string mark = "calling init: ";
        for (std::string line; std::getline(log, line);) {
            // The log mixes searches, candidates and initialisers. Only a "calling init: " line
            // means that the library was really loaded; what follows the mark is its path.
            // Libraries opened later, such as plugins, are logged in the same way.
            const size_t at = line.find(mark);
            if (at != std::string::npos)
                libraries.push_back(line.substr(at + mark.size()));
        }
        // A process whose log shows no initialiser still adds an empty list, so the size of the
        // result is the number of logs.
        processes.push_back(libraries);
    }
    return processes;
}

// A statement to a file and a batch's workers write their files without the
// window system: no process of theirs loads Qt Gui, Widgets or D-Bus, the
// D-Bus library, a Qt platform plugin or the CUPS client (which brings
// Avahi and D-Bus), whatever the machine's speed.
TEST_F(CliTest, FilesAreWrittenWithoutTheWindowSystem)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        size_t processes; // at least
    };
    const std::string pages = dir->file("nogui-pages");
    std::filesystem::create_directories(pages);
    const Case cases[] = {
        { "statement to Disco",
            { "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
                "--destination", "Disco", "--file", dir->file("nogui.pdf") },
            1 },
        { "statement to MetaFile",
            { "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
                "--destination", "MetaFile", "--file", pages + "/P", "--preview", "close" },
            1 },
        { "batch of two workers",
            { "batch", "--db", db, "--out", dir->file("nogui-batch"), "--employee", "1020304050",
                "--jobs", "2", "--destination", "Disco" },
            2 },
    };
    // Pieces of a path, so they match whatever the folder or version suffix. "/platforms/" is the
    // folder in which Qt keeps its platform plugins.
    const char* forbidden[]
        = { "libQt6Gui", "libQt6Widgets", "libQt6DBus", "libdbus-1", "/platforms/", "libcups" };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, or the processes of an earlier case would be counted and
        // searched again.
        const std::string logs = dir->file("ld-" + std::to_string(n++));
        std::filesystem::create_directories(logs);
        // Child processes inherit both variables, so a batch's workers write logs of their own
        // beside that of the process that started them.
        const RunResult r
            = runTavro(c.args, { "LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + logs + "/ld" });
        ASSERT_EQ(r.exit, 0) << r.out;
        const std::vector<std::vector<std::string>> processes = loadedLibraries(logs);
        // Needed because the loops below would pass without checking anything if no log had been
        // written. It is a lower limit, since the process that starts the workers leaves a log as
        // well.
        ASSERT_GE(processes.size(), c.processes);
        bool printed = false;
        for (const std::vector<std::string>& libraries : processes) {
            for (const std::string& library : libraries) {
                // Set once one process of the run has loaded the library; the starting process of
                // a batch need not do so itself.
                printed = printed || library.find("libtavroprint.so") != std::string::npos;
                for (const char* f : forbidden)
                    EXPECT_EQ(library.find(f), std::string::npos) << library;
            }
        }
        // The log is the loader's: it names the printing library that wrote the files.
        EXPECT_TRUE(printed);
    }
}

} // namespace
} // namespace tavro::test
