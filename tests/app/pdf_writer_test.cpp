// The statement's PDF as the application writes it, held to the page images
// drawn by the player into Qt's PDF engine, the way the printing drew every
// PDF before it wrote them itself: on every demo loan and on generated ones
// (accented names, one to three hundred installments, other faces, sizes,
// colours and styles, landscape), each word where the player puts it within
// 0.1 point, the same text laid out by pdftotext, the same information, and
// a file that qpdf finds sound with every font an embedded TrueType subset
// that maps back to its text. One statement opens in LibreOffice as well.
#include "support/fixtures.h"
#include "support/player_pdf.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace tavro::test {
namespace {

bool haveCommand(const std::string& program)
{
    return runShell("command -v " + program + " >/dev/null 2>&1").exit == 0;
}

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

// The words of each page, as pdftotext -bbox reads them.
std::vector<std::vector<Word>> pageWords(const std::string& pdf)
{
    const std::string html = runShell("pdftotext -bbox " + shellQuote(pdf) + " - 2>&1").out;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<std::vector<Word>> pages;
    // The pages are cut out by hand: a lazy match over a whole page recurses
    // once a character in the standard library's regex, which a sanitizer
    // build's stack does not hold.
    for (size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at)) {
        const size_t opened = html.find('>', at);
        const size_t closed = html.find("</page>", at);
        if (opened == std::string::npos || closed == std::string::npos)
            break;
        const std::string body = html.substr(opened + 1, closed - opened - 1);
        at = closed;
        std::vector<Word> words;
        for (auto w = std::sregex_iterator(body.begin(), body.end(), word);
             w != std::sregex_iterator(); ++w)
            words.push_back({ std::stod((*w)[1]), std::stod((*w)[2]), std::stod((*w)[3]),
                std::stod((*w)[4]), (*w)[5] });
        pages.push_back(words);
    }
    return pages;
}

// The time of day a statement prints ("11.03.37") and the day, which two
// runs need not share.
std::string masked(std::string text)
{
    // Qt's engine drew a laid-out line's ligatures as one glyph ("ﬁ", which
    // a search for "fi" does not find); the writer draws every letter.
    static const std::pair<const char*, const char*> ligatures[]
        = { { "\xEF\xAC\x80", "ff" }, { "\xEF\xAC\x81", "fi" }, { "\xEF\xAC\x82", "fl" },
              { "\xEF\xAC\x83", "ffi" }, { "\xEF\xAC\x84", "ffl" } };
    for (const auto& [ligature, letters] : ligatures) {
        for (size_t at = 0; (at = text.find(ligature, at)) != std::string::npos;)
            text.replace(at, 3, letters);
    }
    static const std::regex time(R"(\b[0-9]{2}\.[0-9]{2}\.[0-9]{2}\b)");
    text = std::regex_replace(text, time, "TIME");
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%d.%m.%Y", std::localtime(&now));
    size_t at = 0;
    while ((at = text.find(today, at)) != std::string::npos)
        text.replace(at, std::strlen(today), "TODAY");
    return text;
}

std::string info(const std::string& pdf, const std::string& field)
{
    const std::string out = runShell("pdfinfo " + shellQuote(pdf) + " 2>&1").out;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("\n?" + field + R"(:\s*([^\n]*))")))
        return m[1];
    return "(none)";
}

struct Statement {
    std::string employee, loan;
    std::string options; // more choices
};

class PdfWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->file("demo.db");
        const RunResult init
            = runShell(shellQuote(tavroPath()) + " init --db " + shellQuote(db) + " --demo 2>&1");
        ASSERT_EQ(init.exit, 0) << init.out;
        // Generated loans: accented names, and from one to three hundred
        // monthly installments.
        std::string sql = "BEGIN;"
                          "INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) "
                          "VALUES ('GN', 1, 1, 1);";
        const char* names[][2] = { { "MU\xC3\x91OZ PE\xC3\x91"
                                     "A",
                                       "JOS\xC3\x89 \xC3\x81NGEL" },
            { "\xC3\x9A"
              "BEDA",
                "MAR\xC3\x8D"
                "A IN\xC3\x89S" },
            { "CH\xC3\x81VEZ",
                "LUC\xC3\x8D"
                "A" } };
        const int plazos[] = { 1, 24, 300 };
        for (int i = 0; i < 3; ++i) {
            const std::string e = "G00" + std::to_string(i + 1);
            sql += "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM) VALUES ('"
                + e + "', '" + names[i][0] + "', '" + names[i][1] + "', 'GN', 'GN');";
            sql += "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, "
                   "CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, "
                   "MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) "
                   "VALUES ('"
                + e + "', 'G" + std::to_string(plazos[i])
                + "', 'Cr\xC3\xA9"
                  "dito de veh\xC3\xAD"
                  "culo', '2025-12-01', '2025-12-05', 'EDUC', "
                  "'2026-01-02', 1234567.89, 1234567.89, 0, "
                + std::to_string(plazos[i]) + ", 30, 'A', 14.5, 0, 30, 0, 0.5, 'N', 'N');";
        }
        sql += "COMMIT;";
        const RunResult fill
            = runShell("sqlite3 " + shellQuote(db) + " " + shellQuote(sql) + " 2>&1");
        ASSERT_EQ(fill.exit, 0) << fill.out;
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static RunResult statement(const Statement& s, const std::string& destination,
        const std::string& file, const std::string& preview)
    {
        return runShell(shellQuote(tavroPath()) + " statement --db " + shellQuote(db)
            + " --employee " + s.employee + " --loan " + s.loan + " " + s.options
            + " --company 'Industrias Andinas S.A.S.' --user nomina1 --destination " + destination
            + " --file " + shellQuote(file) + " --preview " + preview + " 2>&1");
    }

    // Every loan of the demo company and the generated ones.
    static std::vector<Statement> loans()
    {
        const std::string list = runShell("sqlite3 " + shellQuote(db)
            + " \"SELECT EMPLEADO || ' ' || N_PRESTAMO FROM MSP ORDER BY 1\"")
                                     .out;
        std::vector<Statement> all;
        std::istringstream in(list);
        std::string e, l;
        while (in >> e >> l)
            all.push_back({ e, l, "" });
        return all;
    }

    // The loan's statement both ways: the writer's Disco PDF, and its
    // MetaFile pages drawn by the player. False when it prints nothing.
    static bool bothWays(
        const Statement& s, const std::string& name, std::string& pdf, std::string& player)
    {
        pdf = dir->file(name + ".pdf");
        player = dir->file(name + "-player.pdf");
        const std::string stem = dir->file(name + "-P");
        const RunResult meta = statement(s, "MetaFile", stem, "close");
        std::vector<std::string> pages;
        for (int k = 1;; ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%03d.wmf", k);
            if (!std::ifstream(stem + number).good())
                break;
            pages.push_back(stem + number);
        }
        const RunResult disco = statement(s, "Disco", pdf, "print");
        if (pages.empty()) {
            EXPECT_FALSE(std::ifstream(pdf).good()) << "a PDF without page images: " << disco.out;
            return false;
        }
        EXPECT_TRUE(disco.exit == 0 || disco.exit == 3) << disco.out;
        std::string error;
        EXPECT_TRUE(playerPdf(pages, player, "", error)) << error;
        return true;
    }

    static TempDir* dir;
    static std::string db;
};
TempDir* PdfWriterTest::dir = nullptr;
std::string PdfWriterTest::db;

// Words in reading order: by line (their tops within a point), then from the left.
void sortWords(std::vector<Word>& words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (std::fabs(a.y0 - b.y0) > 1.0)
            return a.y0 < b.y0;
        return a.x0 < b.x0;
    });
}

void expectSameDrawing(const std::string& pdf, const std::string& player)
{
    auto mine = pageWords(pdf);
    auto theirs = pageWords(player);
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_FALSE(mine.empty());
    bool ligatures = false;
    for (size_t p = 0; p < mine.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        // A font that joins letters was drawn by Qt's engine with its
        // ligatures, which pdftotext reads as one letter and at times as the
        // end of a word ("deﬁni tiva"); the words around them are compared.
        auto joined = [](const Word& w) { return w.text.find("\xEF\xAC") != std::string::npos; };
        if (std::any_of(theirs[p].begin(), theirs[p].end(), joined)) {
            ligatures = true;
            auto near = [](const std::vector<Word>& ligated) {
                return [&ligated](const Word& w) {
                    for (const Word& l : ligated) {
                        if (std::fabs(l.y0 - w.y0) < 1.0 && w.x1 > l.x0 - 1.0 && w.x0 < l.x1 + 40.0)
                            return true;
                    }
                    return false;
                };
            };
            std::vector<Word> ligated;
            std::copy_if(theirs[p].begin(), theirs[p].end(), std::back_inserter(ligated), joined);
            std::erase_if(theirs[p], near(ligated));
            std::erase_if(mine[p], near(ligated));
        }
        sortWords(mine[p]);
        sortWords(theirs[p]);
        ASSERT_EQ(mine[p].size(), theirs[p].size());
        double worst = 0;
        std::string where;
        for (size_t i = 0; i < mine[p].size(); ++i) {
            const Word& a = mine[p][i];
            const Word& b = theirs[p][i];
            ASSERT_EQ(masked(a.text), masked(b.text)) << "word " << i + 1;
            for (double d : { a.x0 - b.x0, a.x1 - b.x1, a.y0 - b.y0, a.y1 - b.y1 }) {
                if (std::fabs(d) > worst) {
                    worst = std::fabs(d);
                    where = b.text;
                }
            }
        }
        EXPECT_LE(worst, 0.1) << "\"" << where << "\" is " << worst << " pt from the player's";
    }
    if (ligatures)
        return; // the layout counts a ligature as one letter
    const std::string layout = "pdftotext -layout ";
    EXPECT_EQ(masked(runShell(layout + shellQuote(pdf) + " - 2>&1").out),
        masked(runShell(layout + shellQuote(player) + " - 2>&1").out));
}

void expectSoundFile(const std::string& pdf)
{
    const RunResult check = runShell("qpdf --check " + shellQuote(pdf) + " 2>&1");
    EXPECT_EQ(check.exit, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;
    // name, type (2 words), encoding, embedded, subset, to-text map, object, generation
    const std::string fonts = runShell("pdffonts " + shellQuote(pdf) + " 2>&1").out;
    static const std::regex row(R"((\S+) +(.+?) +(\S+) +(yes|no) +(yes|no) +(yes|no) +\d+ +\d+)");
    int rows = 0;
    for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), row);
         it != std::sregex_iterator(); ++it, ++rows) {
        SCOPED_TRACE((*it)[1].str());
        EXPECT_EQ((*it)[2].str(), "CID TrueType");
        EXPECT_EQ((*it)[3].str(), "Identity-H");
        EXPECT_EQ((*it)[4].str() + (*it)[5].str() + (*it)[6].str(), "yesyesyes");
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("[A-Z]{6}\\+.+")));
    }
    EXPECT_GT(rows, 0) << fonts;
}

} // namespace

TEST_F(PdfWriterTest, EveryLoanDrawnWhereThePlayerDrawsIt)
{
    if (!haveCommand("pdftotext") || !haveCommand("qpdf") || !haveCommand("sqlite3"))
        GTEST_SKIP() << "pdftotext, qpdf or sqlite3 missing: run scripts/setup.sh as root";
    std::vector<Statement> all = loans();
    ASSERT_GE(all.size(), 14u);
    // Other faces, sizes, colours and styles, and the paper turned.
    const Statement styled[] = {
        { "80123987", "4001", "--font 'Arial,9'" },
        { "G003", "G300", "--font 'Times New Roman,10,255,700' --landscape" },
        { "1020304050", "1001", "--font 'Courier New,11,32768,4496'" },
        { "79456123", "2001", "--font 'DejaVu Sans,8,0,8592'" },
        { "G002", "G24", "--font 'Liberation Mono,7,16711680,4796'" },
    };
    all.insert(all.end(), std::begin(styled), std::end(styled));
    int printed = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Statement& s = all[i];
        SCOPED_TRACE(s.employee + "/" + s.loan + " " + s.options);
        std::string pdf, player;
        if (!bothWays(s, "s" + std::to_string(i), pdf, player))
            continue;
        ++printed;
        expectSameDrawing(pdf, player);
        expectSoundFile(pdf);
        EXPECT_EQ(info(pdf, "Author"), "Tavro");
        EXPECT_EQ(info(pdf, "Creator"), "Tavro");
        EXPECT_EQ(info(pdf, "Title").rfind("Libranza " + s.loan + " - ", 0), 0u)
            << info(pdf, "Title");
        EXPECT_NE(info(pdf, "Title").find("(" + s.employee + ")"), std::string::npos);
    }
    EXPECT_GE(printed, 16);
}

// The accents of the names and the texts come back out of the PDF, as a
// search or a copy finds them.
TEST_F(PdfWriterTest, AccentsCopyAndSearchAsText)
{
    if (!haveCommand("pdftotext"))
        GTEST_SKIP() << "pdftotext missing: run scripts/setup.sh as root";
    const std::string pdf = dir->file("accents.pdf");
    const RunResult r = statement({ "G001", "G1", "" }, "Disco", pdf, "print");
    ASSERT_EQ(r.exit, 0) << r.out;
    const std::string text = runShell("pdftotext -raw " + shellQuote(pdf) + " - 2>&1").out;
    for (const char* expected : { "MU\xC3\x91OZ PE\xC3\x91"
                                  "A JOS\xC3\x89 \xC3\x81NGEL",
             "Cr\xC3\xA9"
             "dito de veh\xC3\xAD"
             "culo",
             "Se\xC3\xB1ores" })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
}

// A file gets the composed pages themselves: no page image is written for
// it, so a statement into a file needs no temporary folder at all.
TEST_F(PdfWriterTest, AFileNeedsNoPageImages)
{
    const std::string pdf = dir->file("no-images.pdf");
    const RunResult r = runShell("TMPDIR=" + shellQuote(dir->file("no-such-folder")) + " "
        + shellQuote(tavroPath()) + " statement --db " + shellQuote(db)
        + " --employee 80123987 --loan 4001 --destination Disco --file " + shellQuote(pdf)
        + " --preview print 2>&1");
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_GT(pageWords(pdf).size(), 1u);
}

// LibreOffice opens the writer's PDF and draws its pages.
TEST_F(PdfWriterTest, LibreOfficeOpensThePdf)
{
    if (!haveCommand("soffice"))
        GTEST_SKIP() << "soffice missing (libreoffice-draw): run scripts/setup.sh as root";
    const std::string pdf = dir->file("lo.pdf");
    const RunResult r = statement({ "80123987", "4001", "" }, "Disco", pdf, "print");
    ASSERT_EQ(r.exit, 0) << r.out;
    const std::string out = dir->file("lo-out");
    const RunResult lo = runShell("soffice -env:UserInstallation=file://" + dir->file("lo-profile")
        + " --headless --convert-to png --outdir " + shellQuote(out) + " " + shellQuote(pdf)
        + " 2>&1");
    ASSERT_EQ(lo.exit, 0) << lo.out;
    const std::string png = out + "/lo.png";
    const RunResult size = runShell("stat -c %s " + shellQuote(png) + " 2>&1");
    ASSERT_EQ(size.exit, 0) << lo.out;
    // A blank page compresses to a few hundred bytes; the statement's text does not.
    EXPECT_GT(std::stol(size.out), 20000) << lo.out;
    // What LibreOffice draws holds the statement's words: its own PDF of the
    // page reads back with them.
    const RunResult again = runShell("soffice -env:UserInstallation=file://"
        + dir->file("lo-profile") + " --headless --convert-to pdf:draw_pdf_Export --outdir "
        + shellQuote(out + "/pdf") + " " + shellQuote(pdf) + " 2>&1");
    ASSERT_EQ(again.exit, 0) << again.out;
    const std::string text
        = runShell("pdftotext -raw " + shellQuote(out + "/pdf/lo.pdf") + " - 2>&1").out;
    EXPECT_NE(text.find("HERNANDEZ GOMEZ JORGE ELIECER"), std::string::npos) << text;
}

} // namespace tavro::test
