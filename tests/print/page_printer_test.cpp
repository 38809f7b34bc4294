// The printing layer: composed pages into a PDF file (read back with
// poppler's pdftotext and pdfinfo) and onto a CUPS queue of a private CUPS
// server.
#include "print/report.h"

#include "support/cups_server.h"
#include "support/fixtures.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace tavro::print;
using tavro::test::runShell;
using tavro::test::TempDir;

namespace {

// The top of the first word on each page of a PDF, in points.
std::vector<double> firstWordTops(const std::string& pdf)
{
    const std::string html = runShell("pdftotext -bbox '" + pdf + "' - 2>/dev/null").out;
    std::vector<double> tops;
    static const std::regex page(R"(<page [^>]*>([\s\S]*?)</page>)");
    static const std::regex word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), page);
         it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[1];
        std::smatch m;
        tops.push_back(std::regex_search(body, m, word) ? std::stod(m[1]) : -1.0);
    }
    return tops;
}

bool havePoppler()
{
    return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1")
        == 0;
}

// The text of each page of a PDF, in order.
std::vector<std::string> pdfPages(const std::string& pdf)
{
    const std::string text = runShell("pdftotext -layout '" + pdf + "' - 2>/dev/null").out;
    std::vector<std::string> pages;
    std::string page;
    for (char c : text) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    return pages;
}

std::string pdfInfo(const std::string& pdf, const std::string& field)
{
    const std::string info = runShell("pdfinfo '" + pdf + "' 2>/dev/null").out;
    std::smatch m;
    if (std::regex_search(info, m, std::regex(field + R"(:\s*([^\n]*))")))
        return m[1];
    return {};
}

// Pages numbered in their text, "Hoja N de M", plus an accented word.
std::vector<Page> makePages(int count, bool landscape = false)
{
    std::vector<Page> pages;
    for (int n = 1; n <= count; ++n) {
        Page page;
        page.number = n;
        page.width = landscape ? 11000 : 8500;
        page.height = landscape ? 8500 : 11000;
        PageItem item;
        item.x = 1000;
        item.y = 1000 * n; // where the page's number stands tells the page apart
        item.width = 4000;
        item.height = 177;
        item.text = "Hoja " + std::to_string(n) + " de " + std::to_string(count);
        page.items.push_back(item);
        item.y = 9500;
        item.text = "Se\xC3\xB1ores";
        page.items.push_back(item);
        pages.push_back(page);
    }
    return pages;
}

std::string squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

PrintJob fileJob(const std::string& path, int copies = 1)
{
    PrintJob job;
    job.toFile = true;
    job.fileName = path;
    job.copies = copies;
    return job;
}

} // namespace

TEST(PagePrinterPdf, PagesInOrderAndCopiesRepeatTheSequence)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TempDir dir;
    const auto files = makePages(3);
    for (int copies : { 1, 2 }) {
        SCOPED_TRACE("copies " + std::to_string(copies));
        const std::string pdf = dir.file("out" + std::to_string(copies) + ".pdf");
        std::string error;
        ASSERT_TRUE(pagePrinter().print(files, fileJob(pdf, copies), error)) << error;
        const auto pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), size_t(3 * copies));
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(
                squeezed(pages[i]), "Hoja " + std::to_string(i % 3 + 1) + " de 3 Se\xC3\xB1ores");
        }
        EXPECT_EQ(pdfInfo(pdf, "Page size"), "612 x 792 pts (letter)");
    }
}

TEST(PagePrinterPdf, LandscapeFromTheJobOrFromThePages)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    TempDir dir;
    const auto portrait = makePages(1);
    PrintJob job = fileJob(dir.file("job.pdf"));
    job.landscape = true;
    std::string error;
    ASSERT_TRUE(pagePrinter().print(portrait, job, error)) << error;
    EXPECT_EQ(pdfInfo(dir.file("job.pdf"), "Page size"), "792 x 612 pts (letter)");

    const auto landscape = makePages(2, true);
    ASSERT_TRUE(pagePrinter().print(landscape, fileJob(dir.file("pages.pdf")), error)) << error;
    EXPECT_EQ(pdfInfo(dir.file("pages.pdf"), "Page size"), "792 x 612 pts (letter)");
    EXPECT_EQ(pdfPages(dir.file("pages.pdf")).size(), 2u);
}

// A report closed with flush-on-close goes through the real printer.
TEST(PagePrinterPdf, ReportFlushedIntoAFile)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    ReportDef layout;
    layout.module = "TEST$PRINTER";
    layout.name = "FLUSH";
    layout.areaX = 354;
    layout.areaY = 1604;
    layout.areaHeight = 8875;
    BandDef header;
    header.kind = BandDef::Kind::PageHeader;
    ControlDef number;
    number.number = 1;
    number.kind = ControlKind::PageNumber;
    number.x = 6375;
    number.y = 21;
    number.width = 1031;
    number.height = 135;
    number.picture = "pPagina <<<#p";
    header.controls = { number };
    BandDef line;
    line.number = -3;
    line.height = 177;
    ControlDef amount;
    amount.number = 2;
    amount.kind = ControlKind::Field;
    amount.x = 1958;
    amount.y = 21;
    amount.picture = "n13.2b";
    amount.justify = Justify::Right;
    amount.inset = 60;
    line.controls = { amount };
    layout.bands = { header, line };
    registerLayout(layout);

    double value = 0;
    std::string error;
    auto report = Report::create("TEST$PRINTER", "FLUSH", { Variable::real(&value) }, error);
    ASSERT_TRUE(report) << error;
    report->open();
    for (int i = 1; i <= 60; ++i) {
        value = i * 1000.5;
        report->printBand(-3);
    }
    report->endPage();
    report->setFlushOnClose(true);
    TempDir dir;
    ASSERT_TRUE(report->close(fileJob(dir.file("statement.pdf")), error)) << error;
    const auto pages = pdfPages(dir.file("statement.pdf"));
    ASSERT_EQ(pages.size(), 2u); // 50 lines of 177 on a page
    EXPECT_NE(squeezed(pages[0]).find("Pagina 1 "), std::string::npos);
    EXPECT_NE(pages[0].find("50,025.00"), std::string::npos);
    EXPECT_EQ(pages[0].find("51,025.50"), std::string::npos);
    EXPECT_NE(squeezed(pages[1]).find("Pagina 2 "), std::string::npos);
    EXPECT_NE(pages[1].find("60,030.00"), std::string::npos);
}

TEST(PagePrinterErrors, ClearErrorsForWhatCannotBePrinted)
{
    TempDir dir;
    const auto files = makePages(1);
    struct Case {
        const char* name;
        PrintJob job;
        std::vector<Page> files;
        std::string expected;
    };
    PrintJob unknown;
    unknown.printer = "no-such-printer-here";
    const Case cases[] = {
        { "unwritable file", fileJob(dir.file("no/such/dir/out.pdf")), files,
            "Cannot write the print file '" + dir.file("no/such/dir/out.pdf") + "': the folder '"
                + dir.file("no/such/dir") + "' does not exist" },
        { "no file name", fileJob(""), files, "without a file name" },
        { "no copies", fileJob(dir.file("x.pdf"), 0), files, "set at least 1 copy" },
        { "unknown printer", unknown, files,
            "Printer 'no-such-printer-here' is not known to the system; choose another printer" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(pagePrinter().print(c.files, c.job, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Nothing to print is no error and writes nothing.
    std::string error;
    EXPECT_TRUE(pagePrinter().print({}, fileJob(dir.file("none.pdf")), error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
}

// --- a real CUPS queue ---------------------------------------------------------

using tavro::test::CupsServer;

// The job goes to the queue with its pages in order and CUPS makes the copies.
// The client library reads CUPS_SERVER once per thread, so the job is printed
// from a thread of its own started after the variable is set.
TEST(PagePrinterCups, JobArrivesWithItsPagesAndCopies)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the private CUPS server needs root";
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    CupsServer server;
    if (!server.available())
        GTEST_SKIP() << server.reason();
    const char* previous = std::getenv("CUPS_SERVER");
    const std::string saved = previous ? previous : "";
    ::setenv("CUPS_SERVER", server.socket().c_str(), 1);

    const auto files = makePages(3);
    bool printed = false, unknownRefused = false, rejected = false;
    std::string error, unknownError, rejectedError;
    std::thread job([&] {
        PrintJob j;
        j.printer = "tavro-pdf";
        j.copies = 2;
        j.title = "Libranza 4001 - HERNANDEZ GOMEZ JORGE ELIECER (80123987)";
        printed = pagePrinter().print(files, j, error);
        PrintJob other;
        other.printer = "tavro-missing";
        unknownRefused = !pagePrinter().print(files, other, unknownError);
        // A queue that does not accept jobs refuses this one, and says so.
        server.command("cupsreject tavro-pdf");
        rejected = !pagePrinter().print(files, j, rejectedError);
    });
    job.join();
    if (previous)
        ::setenv("CUPS_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");

    ASSERT_TRUE(printed) << error;
    EXPECT_TRUE(unknownRefused);
    EXPECT_TRUE(rejected);
    EXPECT_NE(rejectedError.find("The printer 'tavro-pdf' refused the job: "), std::string::npos)
        << rejectedError;
    EXPECT_NE(rejectedError.find("not accepting jobs"), std::string::npos) << rejectedError;
    EXPECT_EQ(
        unknownError, "Printer 'tavro-missing' is not known to the system; choose another printer");
    const std::string pdf = server.awaitOutput(std::chrono::seconds(60));
    ASSERT_FALSE(pdf.empty()) << "no PDF arrived from the queue; see " << server.dir() << "/log";
    // The queue's PDF has been through PostScript and lost its text encoding,
    // so the pages are told apart by where their first word stands: page n's
    // at n inches from the top (72 points each).
    const auto tops = firstWordTops(pdf);
    // CUPS's filters make the two copies, collated: 1 2 3 1 2 3.
    ASSERT_EQ(tops.size(), 6u);
    for (size_t i = 0; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[0], 72.0 * double(i % 3), 2.0) << "page " << i + 1;
    EXPECT_EQ(pdfInfo(pdf, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(server.pageLogTotal(), 6);
    // The queue lists the job under the statement's name.
    EXPECT_EQ(server.jobNames(),
        std::vector<std::string> { "Libranza 4001 - HERNANDEZ GOMEZ JORGE ELIECER (80123987)" });
}
