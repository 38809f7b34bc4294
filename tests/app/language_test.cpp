// The application's own texts in the user's language, through the real
// application: the language comes from LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG; the statement's own texts and pages read the same in every language.
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace tavro::test {
namespace {

// tavro with exactly these locale variables set (the others unset); locale
// holds NAME=value words apart by blanks.
RunResult tavro(const std::string& locale, const std::vector<std::string>& args)
{
    // env(1) reads its -u options only before the first NAME=value word, so the four removals have
    // to come first and the case's own settings are appended after them. A variable inherited from
    // the developer's shell therefore can't decide the language.
    std::vector<std::string> env
        = { "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG" };
    // Splitting at blanks means that a value can't itself hold one. An empty string gives no
    // words, which leaves all four variables unset, as the nothing_set case needs.
    std::istringstream words(locale);
    for (std::string word; words >> word;)
        env.push_back(word);
    return runTavro(args, env);
}

// One row of the table below: the environment to run under and the language that must come out of
// it.
struct Locale {
    const char* name;
    const char* variables; // for env(1)
    bool spanish;
};

// The rows pin down precedence: LC_ALL and LC_MESSAGES each win over LANG, and LANGUAGE wins over
// them unless the locale is C. So "LANG=es_CO.UTF-8 LANGUAGE=en" gives English, and "LANG=C
// LANGUAGE=es" does too.
const Locale kLocales[] = {
    { "colombian_spanish", "LANG=es_CO.UTF-8", true },
    { "c_locale", "LANG=C", false },
    { "nothing_set", "", false },
    { "language_english_over_spanish_lang", "LANG=es_CO.UTF-8 LANGUAGE=en", false },
    { "language_spanish_over_english_lang", "LANG=en_US.UTF-8 LANGUAGE=es_CO:es", true },
    { "language_ignored_in_c_locale", "LANG=C LANGUAGE=es", false },
    { "lc_all_over_lang", "LANG=C LC_ALL=es_CO.UTF-8", true },
    { "lc_messages_c_over_spanish_lang", "LANG=es_CO.UTF-8 LC_MESSAGES=C", false },
};

// Each TEST_P below runs once per row of kLocales. The cases share one demo database and folder,
// made once for the suite, so a test must not depend on being the first to use them.
class LanguageTest : public ::testing::TestWithParam<Locale> {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->file("demo.db");
        // Set-up runs before the first case, when GetParam() has no value yet, so the locale is
        // fixed here.
        const RunResult init = tavro("LANG=C", { "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out;
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // Runs tavro with args under the case's locale and checks that the
    // output holds the text of the case's language and not the other one.
    void expectLanguage(const std::vector<std::string>& args, int exit, const std::string& english,
        const std::string& spanish)
    {
        const Locale& l = GetParam();
        const RunResult r = tavro(l.variables, args);
        // Adds the program's whole output to a failure of any check below.
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.exit, exit);
        const std::string& wanted = l.spanish ? spanish : english;
        const std::string& other = l.spanish ? english : spanish;
        EXPECT_NE(r.out.find(wanted), std::string::npos) << "expected: " << wanted;
        // Catches output that mixes the languages. It works only if neither text contains the
        // other, so choose pairs that differ in wording.
        EXPECT_EQ(r.out.find(other), std::string::npos) << "not expected: " << other;
    }

    // Static because googletest makes a new fixture object for each test, while these must last
    // for the suite.
    static TempDir* dir;
    static std::string db;
};

TempDir* LanguageTest::dir = nullptr;
std::string LanguageTest::db;

TEST_P(LanguageTest, UsageAndHelpInTheUsersLanguage)
{
    expectLanguage(
        { "--help" }, 0, "usage: tavro COMMAND [options]", "uso: tavro COMANDO [opciones]");
    expectLanguage({ "statement", "--help" }, 0, "Prints the statement of one loan",
        "Imprime el estado de cuenta de una libranza");
    // The accented text is compared byte for byte, so this source file must stay in UTF-8 like the
    // locales in the table.
    expectLanguage(
        { "statement", "--help" }, 0, "number of copies (1 to 999)", "número de copias (1 a 999)");
}

TEST_P(LanguageTest, RequestErrorsInTheUsersLanguage)
{
    // 0 lies just below the accepted range, and the message must quote the value as given.
    expectLanguage(
        { "statement", "--db", db, "--employee", "1020304050", "--loan", "1001", "--copies", "0" },
        1, "--copies takes a whole number from 1 to 999, not '0'",
        "--copies recibe un número entero de 1 a 999, no '0'");
    // Both texts start at the colon, which leaves what the message says before it unchecked.
    expectLanguage({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
                       "--destination", "disco" },
        1, ": Disco is written with a capital D and small letters",
        ": Disco se escribe con D mayúscula y las demás minúsculas");
    expectLanguage({ "bogus" }, 1, "unknown command 'bogus'", "comando desconocido 'bogus'");
    expectLanguage({ "statement", "--db", db, "--employee", "1020304050", "--loan", "7777" }, 1,
        "loan 7777 of employee 1020304050 is not in the MSP table",
        "la libranza 7777 del empleado 1020304050 no está en la tabla MSP");
}

TEST_P(LanguageTest, DatabaseAndDeliveryFailuresInTheUsersLanguage)
{
    // Nothing creates this file. Its path appears within both messages, so the expected texts are
    // put together at run time.
    const std::string missing = dir->file("no-such.db");
    expectLanguage({ "loans", "--db", missing }, 1,
        "the host database " + missing + " does not exist",
        "la base de datos del sistema " + missing + " no existe");
    const std::string pdf = dir->file("no/such/folder/out.pdf");
    expectLanguage({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
                       "--destination", "Disco", "--file", pdf },
        1, "The statement was not written to the file '" + pdf + "' (1 copy)",
        "El estado de cuenta no se escribió en el archivo '" + pdf + "' (1 copia)");
    // The same failing request again: the call above checks the headline with its singular "1
    // copy", this one the reason and the advice.
    expectLanguage({ "statement", "--db", db, "--employee", "1020304050", "--loan", "1001",
                       "--destination", "Disco", "--file", pdf },
        1, "does not exist; create it or choose another folder",
        "no existe; créela o elija otra carpeta");
}

TEST_P(LanguageTest, BatchSummaryInTheUsersLanguage)
{
    // Without --loan the batch takes both of this employee's loans, hence "2 of 2". The cases of
    // one run write to the same folder.
    expectLanguage({ "batch", "--db", db, "--employee", "1020304050", "--destination", "Disco",
                       "--out", dir->file("batch") },
        0, "tavro batch: 2 of 2 statements in", "tavro batch: 2 de 2 estados de cuenta en");
}

// The statement's own messages are the system's and read the same in every
// language.
TEST_P(LanguageTest, TheStatementsOwnMessageStaysAsItIs)
{
    // expectLanguage doesn't fit here, since it demands that the two languages differ.
    const RunResult r = tavro(GetParam().variables,
        { "statement", "--db", db, "--employee", "52789456", "--loan", "9001", "--destination",
            "Disco", "--file", dir->file("missing-class.pdf") });
    EXPECT_EQ(r.exit, 2) << r.out;
    // Comparing the whole output also fails on any translated line added around the message.
    EXPECT_EQ(r.out, "Clase de Prestamo no encontrado\nGLOBALRESPONSE=2\n");
}

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, LanguageTest, ::testing::ValuesIn(kLocales),
    [](const ::testing::TestParamInfo<Locale>& info) { return std::string(info.param.name); });

// The pages of a statement are the same whatever the language of the
// messages around them.
TEST(LanguageOfThePages, StatementPrintsTheSameTextInEveryLanguage)
{
    TempDir dir;
    const std::string db = dir.file("demo.db");
    ASSERT_EQ(tavro("LANG=C", { "init", "--db", db, "--demo" }).exit, 0);
    std::string texts[2];
    const char* locales[2] = { "LANG=C", "LANG=es_CO.UTF-8" };
    for (int i = 0; i < 2; ++i) {
        // The index keeps the second run from overwriting the first PDF.
        const std::string pdf = dir.file("statement-" + std::to_string(i) + ".pdf");
        const RunResult r = tavro(locales[i],
            { "statement", "--db", db, "--employee", "80123987", "--loan", "4001", "--destination",
                "Disco", "--file", pdf });
        ASSERT_EQ(r.exit, 0) << locales[i] << ": " << r.out;
        EXPECT_EQ(r.out, "GLOBALRESPONSE=1\n") << locales[i];
        // The two runs may print different times of day in the page header.
        texts[i]
            = std::regex_replace(runShell("pdftotext -layout " + shellQuote(pdf) + " - 2>&1").out,
                std::regex("\\b[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\b"), "HH.MM.SS");
    }
    // Two empty extractions would also be equal, so first make sure that the page text was really
    // read.
    EXPECT_NE(texts[0].find("Libranza"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0], texts[1]);
}

} // namespace
} // namespace tavro::test
