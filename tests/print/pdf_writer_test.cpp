// The PDF writer on its own: the same pages and creation time give the same
// bytes, the creation time comes from SOURCE_DATE_EPOCH, a font subset is made
// once per glyph set and kept for the documents after it, and copies and
// turned paper come out as qpdf and poppler read them.
#include "print/font_file.h"
#include "print/pdf_writer.h"

#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace tavro::print;
using tavro::test::runShell;
using tavro::test::shellQuote;
using tavro::test::TempDir;

namespace {

// The name and the amount share one height, so a reader of the PDF finds them on one line;
// "Totales" stands 400 lower in weight 700. One item is changed and pushed again as a copy, so x,
// width and height carry over from text to text.
std::vector<Page> statementPages(const std::string& name, int count = 2)
{
    std::vector<Page> pages;
    for (int n = 1; n <= count; ++n) {
        Page page;
        page.number = n;
        // Sizes are in thousandths of an inch: 8500 * 72 / 1000 = 612 points wide and 11000 * 72 /
        // 1000 = 792 high, the letter page that pdfinfo reports.
        page.width = 8500;
        page.height = 11000;
        PageItem item;
        item.x = 700;
        item.y = 500 + 200 * n;
        item.width = 3000;
        item.height = 177;
        item.text = name;
        page.items.push_back(item);
        item.justify = Justify::Right;
        item.text = "1,575.00";
        page.items.push_back(item);
        item.font.weight = 700;
        item.justify = Justify::Center;
        item.text = "Totales";
        item.y += 400;
        page.items.push_back(item);
        PageItem line;
        line.kind = PageItem::Kind::Line;
        line.x = 700;
        line.y = 2000;
        line.width = 6000;
        page.items.push_back(line);
        pages.push_back(page);
    }
    return pages;
}

// A failure is recorded without ending the test, since gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::string written(const std::vector<Page>& pages, PdfDocument document)
{
    std::string pdf, error;
    EXPECT_TRUE(writePdf(pages, document, pdf, error)) << error;
    return pdf;
}

// The stream is a temporary that closes at the end of its statement, so the bytes are in the file
// before another program opens it.
std::string saved(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(PdfWriter, SameStatementAndTimeGiveTheSameBytes)
{
    PdfDocument document;
    document.title = "Libranza 4001 - HERN\xC3\x81NDEZ (80123987)";
    document.author = document.creator = "Tavro";
    document.created = 1767225600; // 2026-01-01 00:00:00 UTC
    const std::string a = written(statementPages("Se\xC3\xB1ores"), document);
    const std::string b = written(statementPages("Se\xC3\xB1ores"), document);
    EXPECT_EQ(a, b);
    // One changed letter must change the bytes; otherwise the equality above would prove little.
    EXPECT_NE(a, written(statementPages("Senores"), document));
    EXPECT_NE(a.find("/CreationDate(D:20260101000000Z)"), std::string::npos);

    // Without a time of its own the document takes SOURCE_DATE_EPOCH.
    document.created.reset();
    ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
    // The variable holds the same second as the field did, so the whole file must equal the first
    // one and not just its date.
    EXPECT_EQ(written(statementPages("Se\xC3\xB1ores"), document), a);
    ::setenv("SOURCE_DATE_EPOCH", "not a number", 1);
    // With a value that is no number the document still gets a creation date. Which one is not
    // fixed, so just the start of the entry is looked for.
    EXPECT_NE(written(statementPages("Se\xC3\xB1ores"), document).find("/CreationDate(D:"),
        std::string::npos);
    ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(PdfWriter, AFontSubsetIsMadeOncePerGlyphSet)
{
    std::string error;
    // The count of subsets belongs to this font file, and the pointer is not the test's to delete.
    FontFile* regular = FontFile::of(FontSpec {}, error);
    ASSERT_TRUE(regular) << error;
    EXPECT_NE(regular->path().find("LiberationSans-Regular"), std::string::npos) << regular->path();
    PdfDocument document;
    document.created = 0;
    written(statementPages("HERNANDEZ GOMEZ"), document);
    // Tests run earlier in this process may have made subsets already, so the checks compare with
    // this count and not with 1.
    const int made = regular->subsetsMade();
    // Other names of the same letters: the subset made for the first serves.
    for (const char* name : { "PEREZ", "RODRIGUEZ", "MU\xC3\x91OZ", "\xC3\x81LVAREZ" })
        written(statementPages(name), document);
    // P, U, L, V and the accented letters do not occur in the first name, yet no subset is added:
    // the set made for a document reaches beyond the letters it uses.
    EXPECT_EQ(regular->subsetsMade(), made);
    // A letter outside the set makes one more, once.
    written(statementPages("STRA\xC3\x9F"
                           "E"),
        document);
    // In the call above the final E has a literal of its own, because a hex escape takes in every
    // hex digit after it and \x9FE would be one escape. Here the literal ends at the escape.
    written(statementPages("GRO\xC3\x9F"), document);
    EXPECT_EQ(regular->subsetsMade(), made + 1);
}

TEST(PdfWriter, CopiesAndTurnedPaperReadBack)
{
    if (runShell("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null").exit != 0)
        GTEST_SKIP() << "qpdf or pdfinfo missing: run scripts/setup.sh as root";
    TempDir dir;
    struct Case {
        const char* name;
        int copies;
        bool landscape;
        const char* pages;
        const char* size;
    };
    // The expected count is the 2 pages of statementPages times the copies, so three copies give
    // 6. The landscape row turns the paper of pages composed upright.
    const Case cases[] = {
        { "one copy", 1, false, "2", "612 x 792 pts (letter)" },
        { "three copies", 3, false, "6", "612 x 792 pts (letter)" },
        { "landscape", 2, true, "4", "792 x 612 pts (letter)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfDocument document;
        document.title = "Libranza 1001 - PRUEBA (1)";
        document.author = document.creator = "Tavro";
        document.copies = c.copies;
        document.landscape = c.landscape;
        const std::string pdf = saved(
            dir, std::string(c.name) + ".pdf", written(statementPages("Se\xC3\xB1ores"), document));
        const auto check = runShell("qpdf --check " + shellQuote(pdf) + " 2>&1");
        EXPECT_EQ(check.exit, 0) << check.out;
        const std::string info = runShell("pdfinfo " + shellQuote(pdf) + " 2>&1").out;
        // The blanks are those of pdfinfo's own columns. The line end closes the number, so that
        // "2" does not match a count of 24.
        EXPECT_NE(info.find(std::string("Pages:           ") + c.pages + "\n"), std::string::npos)
            << info;
        EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Libranza 1001 - PRUEBA (1)"), std::string::npos);
        const std::string text = runShell("pdftotext -raw " + shellQuote(pdf) + " - 2>&1").out;
        EXPECT_NE(text.find("Se\xC3\xB1ores 1,575.00"), std::string::npos) << text;
    }
}
