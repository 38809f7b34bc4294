// The statement's pages as other programs draw them, through the real
// application on the demo company. Each MetaFile page is read by LibreOffice
// Draw (converted to PDF, read back with pdftotext) and by libwmf (wmf2svg),
// and must show every word of every line in order, accents included, where the
// application's own player puts it and as wide as there: letters evenly
// spaced, no text over another. The player's drawing is the PDF the printer
// made of the same pages for "Disco" before it wrote its PDFs itself. The Disco PDF's figures, read
// back, end under the totals of their columns.
#include "platform/codepage.h"
#include "print/report.h"
#include "print/text_metrics.h"
#include "support/fixtures.h"
#include "support/player_pdf.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace tavro::test {
namespace {

// Runs a shell command; its standard output and error, and whether it
// exited with 0.
std::string shell(const std::string& command, bool* ok = nullptr)
{
    const RunResult r = runShell(command + " 2>&1");
    if (ok)
        *ok = r.exit == 0;
    return r.out;
}

// Empty when every program is there, else what is missing and how to get it.
std::string missingPrograms(const std::vector<std::pair<const char*, const char*>>& programs)
{
    std::string missing;
    for (const auto& [program, package] : programs) {
        bool found = false;
        shell(std::string("command -v ") + program, &found);
        if (!found)
            missing += std::string(program) + " (Debian package " + package + ") ";
    }
    return missing.empty() ? missing
                           : "not installed: " + missing + "- run scripts/setup.sh as root";
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- words on a page --------------------------------------------------------

// A word as a reader drew it, in points from the page's top left corner.
struct Word {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    size_t source = 0; // its place in what the reader wrote
};
using Line = std::vector<Word>;

std::string unescaped(std::string text)
{
    static const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" },
              { "&apos;", "'" }, { "&amp;", "&" } };
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// The words of each page of a PDF, as pdftotext finds them.
std::vector<std::vector<Word>> pdfWords(const std::string& pdf)
{
    const std::string html = shell("pdftotext -bbox " + shellQuote(pdf) + " -");
    std::vector<std::vector<Word>> pages;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    size_t at = html.find("<page ");
    while (at != std::string::npos) {
        const size_t next = html.find("<page ", at + 1);
        const std::string page
            = html.substr(at, next == std::string::npos ? std::string::npos : next - at);
        pages.emplace_back();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), word);
             it != std::sregex_iterator(); ++it)
            pages.back().push_back({ unescaped((*it)[5]), std::stod((*it)[1]), std::stod((*it)[2]),
                std::stod((*it)[3]), std::stod((*it)[4]) });
        at = next;
    }
    return pages;
}

// Lines top to bottom, words left to right: a word belongs to the line of
// the word above it when its top is less than `gap` lower. The texts of one
// row of the statement lie at most 2.2 points apart, its rows 10 and more.
std::vector<Line> linesOf(std::vector<Word> words, double gap = 4.0)
{
    std::stable_sort(
        words.begin(), words.end(), [](const Word& a, const Word& b) { return a.y0 < b.y0; });
    std::vector<Line> lines;
    for (const Word& w : words) {
        if (lines.empty() || w.y0 - lines.back().back().y0 >= gap)
            lines.emplace_back();
        lines.back().push_back(w);
    }
    for (Line& line : lines)
        std::stable_sort(
            line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    return lines;
}

// The line as one text, blanks between the words.
std::string textOf(const Line& line)
{
    std::string text;
    for (const Word& w : line)
        text += (text.empty() ? "" : " ") + w.text;
    return text;
}

// A text with every run of blanks made one, none at the ends.
std::string single(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// One axis of a reader's page mapped onto the player's: v * scale + offset.
struct Axis {
    double scale = 1, offset = 0;
    double operator()(double v) const { return v * scale + offset; }
};

Axis leastSquares(const std::vector<double>& from, const std::vector<double>& to)
{
    double mf = 0, mt = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        mf += from[i];
        mt += to[i];
    }
    mf /= double(from.size());
    mt /= double(from.size());
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        sxy += (from[i] - mf) * (to[i] - mt);
        sxx += (from[i] - mf) * (from[i] - mf);
    }
    const double scale = sxx > 0 ? sxy / sxx : 1;
    return { scale, mt - scale * mf };
}

// --- the statement and its pages --------------------------------------------

struct Statement {
    std::vector<std::string> pages; // the MetaFile pages
    std::string player; // the MetaFile pages as the printer draws them
};

class PageReadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->file("demo.db");
        bool ok = false;
        const std::string out
            = shell(shellQuote(tavroPath()) + " init --db " + shellQuote(db) + " --demo", &ok);
        ASSERT_TRUE(ok) << out;
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::string run(const std::string& employee, const std::string& loan,
        const std::string& destination, const std::string& file, const std::string& preview)
    {
        bool ok = false;
        const std::string out = shell(shellQuote(tavroPath()) + " statement --db " + shellQuote(db)
                + " --employee " + employee + " --loan " + loan
                + " --company 'Industrias Andinas S.A.S.' --user nomina1 --destination "
                + destination + " --file " + shellQuote(file) + " --preview " + preview,
            &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }

    // The statement of the loan as a Disco PDF.
    static std::string disco(const std::string& employee, const std::string& loan)
    {
        const std::string pdf = dir->file(employee + "-" + loan + ".pdf");
        run(employee, loan, "Disco", pdf, "print");
        return pdf;
    }

    // The statement of the loan as MetaFile pages, and those pages drawn by
    // the player into a PDF, as the printer draws them for "Disco".
    static Statement pages(const std::string& employee, const std::string& loan)
    {
        Statement s;
        const std::string stem = dir->file(employee + "-" + loan + "-P");
        run(employee, loan, "MetaFile", stem, "close");
        for (int k = 1;; ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%03d", k);
            if (!std::ifstream(stem + number + ".wmf").good())
                break;
            s.pages.push_back(stem + number + ".wmf");
        }
        s.player = stem + "-player.pdf";
        std::string error;
        EXPECT_TRUE(playerPdf(s.pages, s.player, "", error)) << error;
        return s;
    }

    static TempDir* dir;
    static std::string db;
};
TempDir* PageReadersTest::dir = nullptr;
std::string PageReadersTest::db;

// The texts of the closing band that must read whole, as its lines, with
// the accents of code page 1252: "ñ" (F1) and "é" (E9).
const char* const kClosingLines[] = {
    "Se\xC3\xB1ores",
    "Industrias Andinas S.A.S.",
    "Departamento Talento Humano",
    "Los Autorizo para descontar de mi salario el valor del presente cr\xC3\xA9"
    "dito que se me ha concedido. En caso de retiro o cuando el cr\xC3\xA9"
    "dito",
    "se haga exigible Autorizo para descontar de mi liquidacion definitiva correspondiente e "
    "indemnizaciones el saldo pendiente mas los",
    "intereses corrientes y moratorios a que halla lugar de esta obligacion, el cual se hara "
    "efectivo cuando Industrias Andinas S.A.S.",
    "lo determine. Si se requiere de cobro judicial reconocere a Industrias Andinas S.A.S. "
    "todo gasto de Honorarios Profesionales y",
    "costos del proceso en que se incurra por el ejercicio de tal acccion.",
};

void expectClosingLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    for (const char* expected : kClosingLines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(expected)), lines.end())
            << "no line reads \"" << expected << "\"; the lines:" << all;
}

struct Loan {
    const char* employee;
    const char* loan;
};
// The long loan (three pages, the closing band alone on the last) and one
// whose closing band shares its page with the lines.
const Loan kLoans[] = { { "80123987", "4001" }, { "1020304050", "1001" } };

} // namespace

// LibreOffice Draw places every text record and each of its characters
// itself: before the records carried their advances it spaced letters
// unevenly (words up to 1.6 points too wide) and laid the pieces of a long
// row over each other ("cuando el crédito" read "cuando crédito"). Its page
// is a scaled copy of the player's: every word where the player put it, within
// 0.75 point (it places its glyphs on a grid of 1/100 mm and adds the advances
// up in its own units), and as wide within 0.35 point.
TEST_F(PageReadersTest, LibreOfficeDrawsEveryWordWhereThePlayerDoes)
{
    const std::string missing
        = missingPrograms({ { "soffice", "libreoffice-draw" }, { "pdftotext", "poppler-utils" } });
    ASSERT_TRUE(missing.empty()) << missing;
    for (const Loan& loan : kLoans) {
        SCOPED_TRACE(std::string(loan.employee) + "/" + loan.loan);
        const Statement s = pages(loan.employee, loan.loan);
        ASSERT_GE(s.pages.size(), 2u);
        const auto player = pdfWords(s.player);
        ASSERT_EQ(player.size(), s.pages.size());

        // A profile of its own, so that runs at the same time do not meet.
        const std::string out = dir->file(std::string("lo-") + loan.loan);
        std::string command = "soffice -env:UserInstallation=file://" + dir->file("lo-profile")
            + " --headless --convert-to pdf --outdir " + shellQuote(out);
        for (const std::string& page : s.pages)
            command += " " + shellQuote(page);
        bool ok = false;
        const std::string log = shell(command, &ok);
        ASSERT_TRUE(ok) << log;

        for (size_t k = 0; k < s.pages.size(); ++k) {
            SCOPED_TRACE("page " + std::to_string(k + 1));
            const std::string name = s.pages[k].substr(s.pages[k].rfind('/') + 1);
            const auto read = pdfWords(out + "/" + name.substr(0, name.size() - 4) + ".pdf");
            ASSERT_EQ(read.size(), 1u) << log;
            const std::vector<Word>& ref = player[k];
            std::vector<Word> words = read[0];
            ASSERT_FALSE(ref.empty());
            ASSERT_FALSE(words.empty());

            // Onto the player's page by the extent of the words, first
            // roughly, then fitted to every word's start.
            auto extent = [](const std::vector<Word>& ws, double Word::*lo, double Word::*hi) {
                double a = ws[0].*lo, b = ws[0].*hi;
                for (const Word& w : ws) {
                    a = std::min(a, w.*lo);
                    b = std::max(b, w.*hi);
                }
                return std::pair(a, b);
            };
            const auto [rx0, rx1] = extent(ref, &Word::x0, &Word::x1);
            const auto [ry0, ry1] = extent(ref, &Word::y0, &Word::y1);
            const auto [wx0, wx1] = extent(words, &Word::x0, &Word::x1);
            const auto [wy0, wy1] = extent(words, &Word::y0, &Word::y1);
            const Axis roughX = leastSquares({ wx0, wx1 }, { rx0, rx1 });
            const Axis roughY = leastSquares({ wy0, wy1 }, { ry0, ry1 });
            for (Word& w : words) {
                w = { w.text, roughX(w.x0), roughY(w.y0), roughX(w.x1), roughY(w.y1), w.source };
            }
            const std::vector<Line> refLines = linesOf(ref);
            const std::vector<Line> readLines = linesOf(words);

            std::vector<std::string> texts;
            for (const Line& line : readLines)
                texts.push_back(textOf(line));
            if (k + 1 == s.pages.size())
                expectClosingLines(texts);

            ASSERT_EQ(readLines.size(), refLines.size());
            std::vector<std::pair<Word, Word>> pairs;
            for (size_t i = 0; i < refLines.size(); ++i) {
                ASSERT_EQ(textOf(readLines[i]), textOf(refLines[i])) << "line " << i + 1;
                for (size_t j = 0; j < refLines[i].size(); ++j)
                    pairs.push_back({ readLines[i][j], refLines[i][j] });
            }
            std::vector<double> from, to;
            for (const auto& [w, r] : pairs) {
                from.push_back(w.x0);
                to.push_back(r.x0);
            }
            const Axis x = leastSquares(from, to);
            for (const auto& [w, r] : pairs) {
                SCOPED_TRACE(r.text);
                EXPECT_NEAR(x(w.x0), r.x0, 0.75);
                EXPECT_NEAR((w.x1 - w.x0) * x.scale, r.x1 - r.x0, 0.35);
            }
        }
    }
}

// libwmf (wmf2svg, whose texts keep their accents) draws each character of a
// record where the record's advances put it, so every character stands
// where the player drew it: the word starts where the player's does and each
// following character as far in as the player measures it, within 0.15
// point (libwmf adds the advances up in single precision). Its SVG page is the
// letter page at 96 pixels to the inch.
TEST_F(PageReadersTest, LibwmfDrawsEveryCharacterWhereThePlayerDoes)
{
    const std::string missing
        = missingPrograms({ { "wmf2svg", "libwmf-bin" }, { "pdftotext", "poppler-utils" } });
    ASSERT_TRUE(missing.empty()) << missing;
    static const std::regex character(
        R"re(<text [^>]*font-weight:([a-z]+); font-size:([0-9.]+);[^>]*matrix\([^ ]+ [^ ]+ [^ ]+ [^ ]+ ([0-9.]+) ([0-9.]+)\)"\s*>([^<]*)</text>)re");
    for (const Loan& loan : kLoans) {
        SCOPED_TRACE(std::string(loan.employee) + "/" + loan.loan);
        const Statement s = pages(loan.employee, loan.loan);
        ASSERT_GE(s.pages.size(), 2u);
        const auto player = pdfWords(s.player);
        ASSERT_EQ(player.size(), s.pages.size());
        for (size_t k = 0; k < s.pages.size(); ++k) {
            SCOPED_TRACE("page " + std::to_string(k + 1));
            const std::string svgPath = s.pages[k] + ".svg";
            bool ok = false;
            const std::string log = shell("wmf2svg --maxwidth=816 --maxheight=1056 -o "
                    + shellQuote(svgPath) + " " + shellQuote(s.pages[k]),
                &ok);
            ASSERT_TRUE(ok) << log;
            const std::string svg = fileText(svgPath);

            // Each character a word of its own, its font kept alongside.
            std::vector<Word> characters;
            std::vector<print::FontSpec> fonts;
            for (auto it = std::sregex_iterator(svg.begin(), svg.end(), character);
                 it != std::sregex_iterator(); ++it) {
                const std::string bytes = (*it)[5];
                // libwmf writes the record's 1252 bytes as they are.
                const std::string text = platform::cp1252ToUtf8(bytes);
                ASSERT_EQ(bytes.size(), 1u) << "a text libwmf laid out itself: " << text;
                const double x = std::stod((*it)[3]) * 0.75, y = std::stod((*it)[4]) * 0.75;
                characters.push_back({ text, x, y, x, y, characters.size() });
                print::FontSpec font;
                font.points = int(std::lround(std::stod((*it)[2]) * 0.75));
                font.weight = (*it)[1] == "bold" ? 700 : 400;
                fonts.push_back(font);
            }
            std::vector<Line> lines = linesOf(characters);
            const std::vector<Line> refLines = linesOf(player[k]);

            // The line's text, a blank where a text starts after a gap.
            std::vector<std::string> texts;
            for (const Line& line : lines) {
                std::string text;
                double end = -1;
                for (const Word& c : line) {
                    text += (end >= 0 && c.x0 > end + 1.0 ? " " : "") + c.text;
                    end = c.x0 + print::textWidth(c.text, fonts[c.source]) * 0.072;
                }
                texts.push_back(single(text));
            }
            if (k + 1 == s.pages.size())
                expectClosingLines(texts);

            ASSERT_EQ(lines.size(), refLines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + textOf(refLines[i]));
                Line line;
                for (const Word& c : lines[i])
                    if (c.text != " ")
                        line.push_back(c);
                size_t next = 0;
                for (const Word& word : refLines[i]) {
                    SCOPED_TRACE(word.text);
                    const QString chars = QString::fromStdString(word.text);
                    ASSERT_LE(next + size_t(chars.size()), line.size());
                    const print::FontSpec& font = fonts[line[next].source];
                    const std::vector<double> at = print::textPositions(word.text, font);
                    // The font libwmf was given is the one the player drew with.
                    EXPECT_NEAR(word.x0 + at.back() * 0.072, word.x1, 0.15);
                    for (int c = 0; c < chars.size(); ++c) {
                        const Word& drawn = line[next++];
                        EXPECT_EQ(drawn.text, QString(chars[c]).toStdString());
                        EXPECT_NEAR(drawn.x0, word.x0 + at[size_t(c)] * 0.072, 0.15) << c;
                    }
                }
                EXPECT_EQ(next, line.size()) << "characters the player did not draw";
            }
        }
    }
}

// Regression: the capital figures were measured on "-99,999,999.99" and
// ended 1.8 points left of their total. In the Disco PDF every figure of a
// column, on every page, ends where the column's total ends: the capital,
// interest and insurance columns of each loan. The amounts start on whole
// thousandths of an inch, so they end within 0.1 point of each other.
TEST_F(PageReadersTest, FiguresEndUnderTheirTotals)
{
    const std::string missing = missingPrograms({ { "pdftotext", "poppler-utils" } });
    ASSERT_TRUE(missing.empty()) << missing;
    // The boxes of the amount controls in the line and closing bands, in
    // points: the page area's 354 plus the controls' x, to their natural
    // width (at most 56 points).
    struct Column {
        const char* name;
        double left;
    } columns[] = {
        { "capital", (354 + 1958) * 0.072 },
        { "interes", (354 + 3219) * 0.072 },
        { "seguro", (354 + 4396) * 0.072 },
    };
    static const std::regex amount(R"(-?[0-9,]*[0-9]\.[0-9][0-9])");
    const Loan loans[] = {
        { "80123987", "4001" },
        { "1020304050", "1001" },
        { "79456123", "2001" },
        { "52789456", "3001" },
    };
    for (const Loan& loan : loans) {
        SCOPED_TRACE(std::string(loan.employee) + "/" + loan.loan);
        const auto pages = pdfWords(disco(loan.employee, loan.loan));
        ASSERT_FALSE(pages.empty());
        for (const Column& column : columns) {
            SCOPED_TRACE(column.name);
            std::vector<Word> figures;
            const Word* total = nullptr;
            std::vector<Line> lines;
            for (const auto& page : pages)
                for (const Line& line : linesOf(page))
                    lines.push_back(line);
            for (const Line& line : lines) {
                const bool totals = !line.empty() && line[0].text == "Totales";
                for (const Word& w : line) {
                    if (w.x1 <= column.left || w.x1 > column.left + 56
                        || !std::regex_match(w.text, amount))
                        continue;
                    if (totals)
                        total = &w;
                    else
                        figures.push_back(w);
                }
            }
            if (!total) {
                // A total of zero prints blank, and so do figures of zero.
                EXPECT_NE(column.name, std::string("capital"));
                EXPECT_TRUE(figures.empty()) << figures.front().text;
                continue;
            }
            ASSERT_FALSE(figures.empty());
            SCOPED_TRACE("total " + total->text);
            for (const Word& w : figures)
                EXPECT_NEAR(w.x1, total->x1, 0.1) << w.text;
        }
    }
}

} // namespace tavro::test
