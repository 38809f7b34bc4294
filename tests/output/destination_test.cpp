// Destination and printer settings around the report: "Disco" into a file
// through the generic printer, copies, the restore after the close, and a
// print that fails. The pages go to a recording page printer, except in the
// test that reads the "Disco" file back with an independent PDF reader.
#include "statement_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

class DestinationTest : public StatementOutputTest {
protected:
    DestinationTest()
    {
        host::setPrinterDevice("office-laser");
        host::setPrintToFile(false);
        host::setPrintFileName("");
        host::setCopies(1);
        host::SYF.GENPRINT = "pdf-generic";
        host::SYF.TMPFILE = platform::fixedText(out.file("extracto.pdf"), 60);
        host::SYF.SAVPRINTER = platform::fixedText("office-laser", 30);
    }
    ~DestinationTest() override
    {
        host::setPrinterDevice("");
        host::setPrintToFile(false);
        host::setPrintFileName("");
        host::setCopies(1);
    }

    // The output steps of a call, in the procedure's order.
    void runCall(int lines)
    {
        output::createReport(*ws);
        ASSERT_TRUE(ws->report);
        output::applyDestination(*ws);
        output::openReport(*ws);
        addLines(lines);
        output::printStatement(*ws);
        output::finishPages(*ws);
        output::closeReport(*ws);
    }

    TempDir out;
};

TEST_F(DestinationTest, DiscoPrintsIntoTheFileAndRestoresThePrinter)
{
    host::SYF.DESTINO = platform::fixedText("Disco", 9);
    host::SYF.NCOPIAS = 3;
    host::SYF.SAVPRINTER = platform::fixedText("stale", 30);

    output::applyDestination(*ws);
    EXPECT_EQ(host::SYF.SAVPRINTER, platform::fixedText("office-laser", 30));
    host::PrinterProperties p = host::printerProperties();
    EXPECT_EQ(p.device, "pdf-generic");
    EXPECT_TRUE(p.printToFile);
    EXPECT_EQ(p.fileName, out.file("extracto.pdf"));
    EXPECT_EQ(p.copies, 3);

    ws->QLI.clear();
    output::createReport(*ws);
    output::openReport(*ws);
    addLines(40);
    output::printStatement(*ws);
    output::finishPages(*ws);
    output::closeReport(*ws);

    ASSERT_EQ(printLog.calls.size(), 1u);
    const print::PrintJob& job = printLog.calls.front().job;
    EXPECT_EQ(job.printer, "pdf-generic");
    EXPECT_TRUE(job.toFile);
    EXPECT_EQ(job.fileName, out.file("extracto.pdf"));
    EXPECT_EQ(job.copies, 3);
    EXPECT_FALSE(job.landscape);
    EXPECT_EQ(job.paperWidth, 8500);
    EXPECT_EQ(job.paperHeight, 11000);
    EXPECT_EQ(printLog.calls.front().pages.size(), 2u);

    p = host::printerProperties();
    EXPECT_EQ(p.device, "office-laser");
    EXPECT_FALSE(p.printToFile);
    EXPECT_EQ(p.copies, 3); // the copies are not set back
}

// Only "Disco" with its letter case selects the file; trailing blanks do
// not count, a leading one does.
TEST_F(DestinationTest, DiscoIsComparedWithItsLetterCase)
{
    struct Case {
        const char* destino;
        bool toFile;
    };
    const Case cases[]
        = { { "Disco", true }, { "Disco    ", true }, { "disco", false }, { "DISCO", false },
              { " Disco", false }, { "MetaFile", false }, { "LPT1", false }, { "", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.destino + "'");
        host::setPrinterDevice("office-laser");
        host::setPrintToFile(false);
        host::SYF.DESTINO = platform::fixedText(c.destino, 9);
        host::SYF.SAVPRINTER = platform::fixedText("front-desk", 30);
        host::SYF.NCOPIAS = 2;
        output::applyDestination(*ws);
        const host::PrinterProperties p = host::printerProperties();
        EXPECT_EQ(p.printToFile, c.toFile);
        EXPECT_EQ(p.device, c.toFile ? "pdf-generic" : "office-laser");
        EXPECT_EQ(host::SYF.SAVPRINTER,
            platform::fixedText(c.toFile ? "office-laser" : "front-desk", 30));
        EXPECT_EQ(p.copies, 2);
    }
}

// Whatever the destination, the close leaves the printer SAVPRINTER names,
// with print-to-file off.
TEST_F(DestinationTest, PrinterIsRestoredFromSavprinterForEveryDestination)
{
    for (const char* destino : { "Disco", "MetaFile", "LPT1" }) {
        SCOPED_TRACE(destino);
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        host::setPrinterDevice("office-laser");
        host::SYF.DESTINO = platform::fixedText(destino, 9);
        host::SYF.TMPFILE = platform::fixedText(out.file("stem"), 60);
        host::SYF.SAVPRINTER = platform::fixedText("front-desk", 30);
        runCall(1);
        const host::PrinterProperties p = host::printerProperties();
        EXPECT_EQ(p.device, std::string(destino) == "Disco" ? "office-laser" : "front-desk");
        EXPECT_FALSE(p.printToFile);
        ws->report.reset();
    }
}

TEST_F(DestinationTest, AnswerNoSendsNothingAnywhere)
{
    toolkit->previewAnswer = false;
    host::SYF.DESTINO = platform::fixedText("Disco", 9);
    runCall(3);
    EXPECT_TRUE(printLog.calls.empty());
    EXPECT_TRUE(toolkit->messages.empty());
    // The same through the batch toolkit answering "--preview close" and the
    // process's real printer: no file appears.
    platform::BatchAnswers answers;
    answers.previewPrints = false;
    platform::installUi(platform::makeBatchUi(answers));
    print::installPagePrinter(nullptr);
    ws->report.reset();
    ws->QLI.clear();
    ws->PreviewQueue.clear();
    runCall(3);
    EXPECT_FALSE(ws->report->flushOnClose());
    EXPECT_FALSE(fs::exists(out.file("extracto.pdf")));
    EXPECT_FALSE(host::printerProperties().printToFile);
}

// A print that fails is a message that names where the pages should have
// gone and what to do, never a silent success.
TEST_F(DestinationTest, FailedPrintIsAClearMessage)
{
    printLog.fail = true;
    printLog.failure = "the queue 'pdf-generic' does not accept jobs";
    host::SYF.DESTINO = platform::fixedText("Disco", 9);
    runCall(1);
    ASSERT_EQ(toolkit->messages.size(), 1u);
    const std::string& m = toolkit->messages.front();
    EXPECT_NE(m.find(out.file("extracto.pdf")), std::string::npos) << m;
    EXPECT_NE(m.find("does not accept jobs"), std::string::npos) << m;
    EXPECT_NE(m.find("print the statement again"), std::string::npos) << m;
    EXPECT_EQ(host::printerProperties().device, "office-laser");

    toolkit->messages.clear();
    ws->report.reset();
    ws->QLI.clear();
    ws->PreviewQueue.clear();
    host::SYF.DESTINO = platform::fixedText("LPT1", 9);
    host::SYF.SAVPRINTER = platform::fixedText("office-laser", 30);
    printLog.failure = "printer is offline";
    runCall(1);
    ASSERT_EQ(toolkit->messages.size(), 1u);
    EXPECT_NE(toolkit->messages.front().find("the printer 'office-laser'"), std::string::npos)
        << toolkit->messages.front();
    EXPECT_NE(toolkit->messages.front().find("printer is offline"), std::string::npos);
}

TEST_F(DestinationTest, LandscapeReachesThePrintJob)
{
    host::SYF.DESTINO = platform::fixedText("LPT1", 9);
    host::SYF.LANDSCAPE = 1;
    runCall(1);
    ASSERT_EQ(printLog.calls.size(), 1u);
    EXPECT_TRUE(printLog.calls.front().job.landscape);
}

// Runs a command and returns its standard output; the exit status in status.
std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// The whole way through the real page printer: the "Disco" file read back
// with pdftotext holds every page in order, once per copy.
TEST_F(DestinationTest, DiscoFileHoldsEveryPageOncePerCopy)
{
    print::installPagePrinter(nullptr); // the process's real printer
    host::SYF.DESTINO = platform::fixedText("Disco", 9);
    host::SYF.NCOPIAS = 2;
    ws->MSP.N_PRESTAMO = "LIB-4711";
    runCall(38 + 50 + 1);
    ASSERT_EQ(ws->report->pageCount(), 3);
    ASSERT_TRUE(toolkit->messages.empty()) << toolkit->messages.front();

    const std::string pdf = out.file("extracto.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    int status = 0;
    const std::string info = run("pdfinfo '" + pdf + "'", status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;

    const int expected[] = { 1, 2, 3, 1, 2, 3 };
    for (int sheet = 1; sheet <= 6; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::string text = run("pdftotext -layout -f " + std::to_string(sheet) + " -l "
                + std::to_string(sheet) + " '" + pdf + "' -",
            status);
        ASSERT_EQ(status, 0);
        EXPECT_NE(text.find("Impresion de Libranzas"), std::string::npos) << text;
        // The reader keeps the words, not the blanks between them.
        const std::regex pageNumber("Pagina +" + std::to_string(expected[sheet - 1]) + "\\b");
        EXPECT_TRUE(std::regex_search(text, pageNumber)) << text;
        const bool first = expected[sheet - 1] == 1, last = expected[sheet - 1] == 3;
        EXPECT_EQ(text.find("LIB-4711") != std::string::npos, first) << text;
        EXPECT_EQ(text.find("Señores") != std::string::npos, last) << text;
        EXPECT_EQ(text.find("presente crédito") != std::string::npos, last) << text;
    }
    EXPECT_EQ(host::printerProperties().device, "office-laser");
    EXPECT_FALSE(host::printerProperties().printToFile);
}

// Printing on the current printer against a real CUPS server with a PDF
// queue (tests/support/cups_server.sh): the job arrives with every page and
// its copies, and the printer afterwards is the one it was before.
TEST_F(DestinationTest, CurrentPrinterReceivesTheJobWithItsCopies)
{
    const char* server = std::getenv("CUPS_SERVER");
    const char* outDir = std::getenv("TAVRO_CUPS_OUT");
    if (!server || !outDir)
        GTEST_SKIP() << "no private CUPS server for this run (CUPS_SERVER and TAVRO_CUPS_OUT "
                        "are set by tests/support/cups_server.sh start)";
    const char* queueName = std::getenv("TAVRO_CUPS_PRINTER");
    const std::string queue = queueName && *queueName ? queueName : "tavro-pdf";
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(outDir))
        before.insert(e.path().string());

    print::installPagePrinter(nullptr);
    host::setPrinterDevice(queue);
    host::SYF.SAVPRINTER = platform::fixedText(queue, 30);
    host::SYF.DESTINO = platform::fixedText("LPT1", 9);
    host::SYF.NCOPIAS = 2;
    runCall(38 + 50 + 1);
    ASSERT_TRUE(toolkit->messages.empty()) << toolkit->messages.front();
    EXPECT_EQ(host::printerProperties().device, queue);
    EXPECT_FALSE(host::printerProperties().printToFile);

    // The queue writes its PDF when the job has run through its filters.
    std::string arrived;
    for (int i = 0; i < 600 && arrived.empty(); ++i) {
        for (const auto& e : fs::directory_iterator(outDir))
            if (!before.count(e.path().string()) && e.path().extension() == ".pdf")
                arrived = e.path().string();
        if (arrived.empty())
            usleep(100 * 1000);
    }
    ASSERT_FALSE(arrived.empty()) << "no job arrived in " << outDir;
    // The backend may still be writing it: wait until a reader takes the
    // whole file, however slowly the backend goes.
    int status = -1;
    std::string info;
    for (int i = 0; i < 600; ++i) {
        info = run("pdfinfo '" + arrived + "' 2>&1", status);
        if (status == 0 && info.find("Pages:           6") != std::string::npos)
            break;
        usleep(100 * 1000);
    }
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;
    // The queue's PDF comes out of its own filters with fonts whose glyphs a
    // reader cannot name; the sheets are compared with each other instead:
    // three different pages, then the same three again.
    std::vector<std::string> sheets;
    for (int sheet = 1; sheet <= 6; ++sheet)
        sheets.push_back(run("pdftotext -layout -f " + std::to_string(sheet) + " -l "
                + std::to_string(sheet) + " '" + arrived + "' -",
            status));
    EXPECT_NE(sheets[0], sheets[1]);
    EXPECT_NE(sheets[1], sheets[2]);
    EXPECT_NE(sheets[0], sheets[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(sheets[size_t(k)].empty());
        EXPECT_EQ(sheets[size_t(k)], sheets[size_t(k) + 3]) << "sheet " << k + 1;
    }
}

} // namespace
} // namespace tavro::test
