// The end of the statement: the "MetaFile" export of the page images with
// its index file, the preview, the flush decision and "Archivo".
#include "output/asc4.h"
#include "platform/picture.h"

#include "statement_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

const char* const kFirstLine
    = "#REPORT,AT(354,1604,7781,8875),PAPER(256,8500,11000)#DETAIL,AT(,,,240)";

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The texts of an SVG, node by node. A long text may come as several nodes
// placed end to end; joined, they read as the text.
std::vector<std::string> svgTexts(const std::string& svg)
{
    std::vector<std::string> texts;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const size_t open = svg.find('>', at);
        const size_t close = svg.find("</text>", open);
        if (open == std::string::npos || close == std::string::npos)
            break;
        texts.push_back(svg.substr(open + 1, close - open - 1));
    }
    return texts;
}
std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const auto& t : texts)
        all += t + "\x1f";
    return all;
}
// Joined with nothing between the nodes: what the page reads.
std::string reading(const std::vector<std::string>& texts)
{
    std::string all;
    for (const auto& t : texts)
        all += t;
    return all;
}

// The index as the export writes it: one line per record, CR LF.
std::string indexOf(const std::vector<std::string>& names)
{
    std::string text = std::string(kFirstLine) + "\r\n";
    for (const auto& n : names)
        text += n + "\r\n";
    return text;
}

class ExportTest : public StatementOutputTest {
protected:
    // A statement of `pages` pages, printed and its last page ended, for
    // the destination and stem given.
    void statementOf(int pageCount, const std::string& destino, const std::string& stem)
    {
        host::SYF.DESTINO = platform::fixedText(destino, 9);
        host::SYF.TMPFILE = platform::fixedText(stem, 60);
        const int lines[] = { 0, 0, 38 + 1, 38 + 50 + 1 };
        addLines(lines[pageCount]);
        printAll();
        ASSERT_EQ(int(pages().size()), pageCount);
        ASSERT_EQ(int(ws->PreviewQueue.size()), pageCount);
    }
    std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir out;
};

TEST_F(ExportTest, MetaFileInEveryLetterCaseWritesNumberedCopiesAndTheIndex)
{
    for (const char* word : { "MetaFile", "METAFILE", "metafile", "mETAfILE", "MetaFile " }) {
        SCOPED_TRACE(word);
        TempDir dir;
        const std::string stem = dir.file("LIBRANZA");
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        toolkit->previews.clear();
        statementOf(3, word, stem);
        const std::vector<std::string> images = ws->PreviewQueue;

        output::finishPages(*ws);

        EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string> {
                "LIBRANZA.wsy", "LIBRANZA001.wmf", "LIBRANZA002.wmf", "LIBRANZA003.wmf" }));
        for (int k = 1; k <= 3; ++k) {
            const std::string copy = stem + platform::formatNumber(k, "n03") + ".wmf";
            EXPECT_EQ(contentOf(copy), contentOf(images[size_t(k - 1)])) << copy;
            EXPECT_FALSE(contentOf(copy).empty());
        }
        EXPECT_EQ(contentOf(stem + ".wsy"),
            indexOf({ stem + "001.wmf", stem + "002.wmf", stem + "003.wmf" }));
        // The preview comes after the export and sees every page.
        ASSERT_EQ(toolkit->previews.size(), 1u);
        EXPECT_EQ(toolkit->previews.front(), images);
        EXPECT_TRUE(ws->report->flushOnClose());
        EXPECT_FALSE(output::asc4().isOpen());
        ws->report.reset();
    }
}

// Empty and unreadable images get no number: the copies run without gaps.
TEST_F(ExportTest, EmptyOrMissingImagesAreSkippedWithoutGaps)
{
    const std::string stem = out.file("EXTRACTO");
    statementOf(3, "MetaFile", stem);
    std::vector<std::string>& queue = ws->PreviewQueue;
    const std::string first = contentOf(queue[0]);
    const std::string third = contentOf(queue[2]);
    writeFile(queue[1], "");
    queue.insert(queue.begin() + 2, out.file("no-such-page.wmf"));
    // Queue entries are fixed-width and blank-filled.
    for (std::string& entry : queue)
        entry = platform::fixedText(entry, 256);

    output::finishPages(*ws);

    EXPECT_EQ(filesIn(out.path()),
        (std::vector<std::string> { "EXTRACTO.wsy", "EXTRACTO001.wmf", "EXTRACTO002.wmf" }));
    EXPECT_EQ(contentOf(stem + "001.wmf"), first);
    EXPECT_EQ(contentOf(stem + "002.wmf"), third);
    EXPECT_EQ(contentOf(stem + ".wsy"), indexOf({ stem + "001.wmf", stem + "002.wmf" }));
}

TEST_F(ExportTest, IndexIsReplacedOnlyWhenAPageIsExported)
{
    const std::string stem = out.file("LIBRANZA");
    const std::string old = "an index of an earlier run, longer than the new one will be, "
                            "to see that nothing of it stays behind\r\n"
                            "LIBRANZA001.wmf\r\nLIBRANZA002.wmf\r\nLIBRANZA003.wmf\r\n";
    writeFile(stem + ".wsy", old);

    // No page qualifies: the old index stays.
    statementOf(1, "MetaFile", stem);
    writeFile(ws->PreviewQueue[0], "");
    output::finishPages(*ws);
    EXPECT_EQ(contentOf(stem + ".wsy"), old);
    EXPECT_EQ(filesIn(out.path()), (std::vector<std::string> { "LIBRANZA.wsy" }));
    EXPECT_EQ(toolkit->previews.size(), 1u); // the preview is shown all the same

    // One page qualifies: the index is new.
    ws->report.reset();
    ws->PreviewQueue.clear();
    statementOf(1, "MetaFile", stem);
    output::finishPages(*ws);
    EXPECT_EQ(contentOf(stem + ".wsy"), indexOf({ stem + "001.wmf" }));
}

TEST_F(ExportTest, StemLosesTrailingBlanksAndKeepsLeadingOnes)
{
    const std::string stem = out.file(" PAGINA");
    statementOf(2, "MetaFile", stem + "   ");
    output::finishPages(*ws);
    EXPECT_EQ(filesIn(out.path()),
        (std::vector<std::string> { " PAGINA.wsy", " PAGINA001.wmf", " PAGINA002.wmf" }));
    EXPECT_EQ(contentOf(stem + ".wsy"), indexOf({ stem + "001.wmf", stem + "002.wmf" }));
}

TEST_F(ExportTest, OtherDestinationsExportNothing)
{
    for (const char* word : { "Disco", "Archivo", "ARCHIVO", "Meta File", "MetaFiles", "" }) {
        SCOPED_TRACE(word);
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        toolkit->previews.clear();
        statementOf(2, word, out.file("LIBRANZA"));
        output::finishPages(*ws);
        EXPECT_TRUE(filesIn(out.path()).empty());
        EXPECT_EQ(toolkit->previews.size(), 1u);
        EXPECT_FALSE(output::asc4().isOpen());
        ws->report.reset();
    }
}

TEST_F(ExportTest, PreviewAnswerDecidesTheFlush)
{
    struct Case {
        bool answer;
        size_t printed;
    };
    for (const Case c : { Case { true, 1 }, Case { false, 0 } }) {
        SCOPED_TRACE(c.answer ? "print" : "close");
        toolkit->previewAnswer = c.answer;
        printLog.calls.clear();
        host::setPrinterDevice("front-desk");
        host::setPrintToFile(false);
        host::SYF.SAVPRINTER = platform::fixedText("front-desk", 30);
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        statementOf(2, "MetaFile", out.file("L"));
        output::finishPages(*ws);
        EXPECT_EQ(ws->report->flushOnClose(), c.answer);
        // The exported files do not depend on the answer.
        EXPECT_EQ(filesIn(out.path()).size(), 3u);
        output::closeReport(*ws);
        ASSERT_EQ(printLog.calls.size(), c.printed);
        if (c.printed) {
            // On the current printer, which the export did not change.
            EXPECT_EQ(printLog.calls.front().pages.size(), 2u);
            EXPECT_EQ(printLog.calls.front().job.printer, "front-desk");
            EXPECT_FALSE(printLog.calls.front().job.toFile);
        }
        EXPECT_TRUE(toolkit->messages.empty());
        ws->report.reset();
        fs::remove_all(out.path());
        fs::create_directory(out.path());
    }
}

// The exported copies are real metafiles: an independent reader renders
// them with their texts (libwmf copies the code page 1252 bytes as they are).
TEST_F(ExportTest, ExportedPagesRenderInAnIndependentReader)
{
    const std::string stem = out.file("LIBRANZA");
    ws->MSP.N_PRESTAMO = "LIB-4711";
    statementOf(2, "MetaFile", stem);
    output::finishPages(*ws);
    struct Sheet {
        const char* file;
        std::vector<std::string> texts;
        std::vector<std::string> absent;
    };
    const Sheet sheets[] = {
        { "LIBRANZA001.wmf",
            { "Impresion de Libranzas", "Pagina    1", "LIB-4711", "PEREZ GOMEZ JUAN",
                "01.01.2021" },
            { "Se\xF1ores" } },
        { "LIBRANZA002.wmf",
            { "Impresion de Libranzas", "Pagina    2", "Totales ..", "Se\xF1ores",
                "Departamento Talento Humano",
                " se haga exigible Autorizo para descontar de mi liquidacion definitiva",
                "costos del proceso en que se incurra por el ejercicio de tal  acccion." },
            { "LIB-4711" } },
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.file);
        const std::string svg = out.file(std::string(sheet.file) + ".svg");
        const std::string command = "wmf2svg --maxwidth=816 --maxheight=1056 -o '" + svg + "' '"
            + out.file(sheet.file) + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        std::string messages;
        while (fgets(buffer, sizeof buffer, pipe))
            messages += buffer;
        ASSERT_EQ(pclose(pipe), 0) << messages;
        const std::string content = reading(svgTexts(contentOf(svg)));
        for (const std::string& text : sheet.texts)
            EXPECT_NE(content.find(text), std::string::npos) << text;
        for (const std::string& text : sheet.absent)
            EXPECT_EQ(content.find(text), std::string::npos) << text;
    }
}

// Regression: row 1 of the authorisation text (133 bytes) was dropped by the
// reader, which drew a stray "2" in its place: it garbles a whole text of
// more than 127 bytes. With each character's advance in the record it draws
// the characters one by one, and the row reads whole, in order.
TEST_F(ExportTest, LongestAuthorisationRowRendersInAnIndependentReader)
{
    const std::string stem = out.file("LIBRANZA");
    statementOf(1, "MetaFile", stem);
    output::finishPages(*ws);
    const std::string svg = out.file("p.svg");
    const std::string command
        = "wmf2svg --maxwidth=816 --maxheight=1056 -o '" + svg + "' '" + stem + "001.wmf' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> texts = svgTexts(contentOf(svg));
    const std::string row1 = "Los Autorizo para descontar de mi salario el valor del presente "
                             "cr\xE9"
                             "dito que se me ha concedido. En caso de retiro o cuando el "
                             "cr\xE9"
                             "dito";
    const std::string row2 = " se haga exigible Autorizo para descontar de mi liquidacion "
                             "definitiva correspondiente e indemnizaciones el saldo pendiente "
                             "mas los";
    EXPECT_NE(reading(texts).find("Departamento Talento Humano" + row1 + row2), std::string::npos)
        << joined(texts);
    for (const std::string& text : texts)
        EXPECT_EQ(text.size(), 1u) << "a text the reader laid out itself: " << text;
}

} // namespace
} // namespace tavro::test
