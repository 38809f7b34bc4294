// The printing layer: writes the composed pages as a PDF of our own
// (print/pdf_writer.h) and delivers it. Into a file, the PDF is written
// through a checked output file (platform/output_file.h), so a full disk or a
// failed close is seen and the earlier file stays. Onto a printer, the PDF is
// written once into a private temporary file and handed to CUPS as one job,
// whose number tells that the queue took it.
#include "platform/leftovers.h"
#include "platform/output_file.h"
#include "platform/translations.h"
#include "print/cups_client.h"
#include "print/pdf_writer.h"
#include "print/printers.h"
#include "print/report.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace tavro::print {

using platform::fileErrorText;
using platform::Leftover;
using platform::OutputFile;
using platform::qs;
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

// What the PDF says made it: its creator and its author.
constexpr const char* kCreator = "Tavro";

PrintReceipt& receipt()
{
    thread_local PrintReceipt r;
    return r;
}

class QtPagePrinter : public PagePrinter {
public:
    bool print(const std::vector<Page>& pages, const PrintJob& job, std::string& error) override;
};

std::string where(const PrintJob& job, const std::string& printer)
{
    return (job.toFile ? Platform::tr("the print file '%1'").arg(qs(job.fileName))
                       : Platform::tr("the printer '%1'").arg(qs(printer)))
        .toStdString();
}

// The paper's name for the queue: CUPS's name of a standard size, else its
// size in inches.
std::string mediaOf(const PrintJob& job)
{
    const int paperWidth = job.paperWidth > 0 ? job.paperWidth : 8500;
    const int paperHeight = job.paperHeight > 0 ? job.paperHeight : 11000;
    const int w = std::min(paperWidth, paperHeight), h = std::max(paperWidth, paperHeight);
    auto near = [&](int width, int height) {
        return std::abs(w - width) <= 20 && std::abs(h - height) <= 20;
    };
    if (near(8500, 11000))
        return "Letter";
    if (near(8500, 14000))
        return "Legal";
    if (near(8268, 11693))
        return "A4";
    if (near(7250, 10500))
        return "Executive";
    char name[48];
    std::snprintf(name, sizeof name, "Custom.%gx%gin", w / 1000.0, h / 1000.0);
    return name;
}

// Copies of the pages as one PDF, and its receipt.
bool drawPdf(const std::vector<Page>& pages, const PrintJob& job, int copies,
    const std::string& place, std::string& pdf, std::string& error)
{
    PdfDocument document;
    document.title = job.title;
    document.author = kCreator;
    document.creator = kCreator;
    document.paperWidth = job.paperWidth;
    document.paperHeight = job.paperHeight;
    document.landscape = job.landscape;
    document.copies = copies;
    std::string pdfError;
    if (!writePdf(pages, document, pdf, pdfError)) {
        error
            = Platform::tr("Printing on %1 stopped: %2").arg(qs(place), qs(pdfError)).toStdString();
        return false;
    }
    receipt().sha256 = QCryptographicHash::hash(
        QByteArrayView(pdf.data(), qsizetype(pdf.size())), QCryptographicHash::Sha256)
                           .toHex()
                           .toStdString();
    receipt().pages = static_cast<int>(pages.size());
    return true;
}

bool printToFile(const std::vector<Page>& pages, const PrintJob& job, std::string& error)
{
    OutputFile out(job.fileName);
    if (!out.open()) {
        error = Platform::tr("Cannot write the print file '%1': %2")
                    .arg(qs(job.fileName), qs(out.error()))
                    .toStdString();
        return false;
    }
    // The copies into a file are drawn here: a file has no one to make them.
    std::string pdf;
    if (!drawPdf(pages, job, job.copies, where(job, {}), pdf, error))
        return false;
    if (!out.write(pdf.data(), pdf.size()) || !out.commit()) {
        receipt() = PrintReceipt {};
        error = Platform::tr("Writing the print file '%1' failed: %2")
                    .arg(qs(job.fileName), qs(out.error()))
                    .toStdString();
        return false;
    }
    return true;
}

std::string privateJobFile()
{
    static std::atomic<int> counter { 0 };
    return QDir::tempPath().toStdString() + "/tavro-job-" + std::to_string(::getpid()) + "-"
        + std::to_string(counter++) + ".pdf";
}

// The job's one file, readable by its owner alone and created new (never a
// file or link already there); handed to CUPS and removed once the queue
// has copied it, so it is neither renamed nor synced to the disk.
bool writeJobFile(const std::string& file, const std::string& pdf, int& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    size_t done = 0;
    error = 0;
    while (done < pdf.size()) {
        const ssize_t n = ::write(fd, pdf.data() + done, pdf.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(file.c_str());
    return error == 0;
}

bool printOnPrinter(const std::vector<Page>& pages, const PrintJob& job,
    const std::string& printerName, std::string& error)
{
    const std::string place = where(job, printerName);
    std::string pdf;
    if (!drawPdf(pages, job, 1, place, pdf, error))
        return false;
    const std::string file = privateJobFile();
    Leftover leftover(file);
    int writeError = 0;
    if (!writeJobFile(file, pdf, writeError)) {
        receipt() = PrintReceipt {};
        error = Platform::tr("Cannot prepare the job for %1: %2")
                    .arg(qs(place), qs(fileErrorText(writeError, QDir::tempPath().toStdString())))
                    .toStdString();
        return false;
    }
    std::string cupsError;
    const CupsClient* cups = cupsClient(cupsError);
    if (cups == nullptr) {
        ::unlink(file.c_str());
        receipt() = PrintReceipt {};
        error = Platform::tr("Cannot prepare the job for %1: %2")
                    .arg(qs(place), qs(cupsError))
                    .toStdString();
        return false;
    }
    // The paper is named, or the queue fits the pages to its own default
    // paper; CUPS makes the copies, whole statements one after the other.
    cups_option_t* options = nullptr;
    int count = 0;
    count = cups->addOption("media", mediaOf(job).c_str(), count, &options);
    if (job.copies > 1) {
        count = cups->addOption("copies", std::to_string(job.copies).c_str(), count, &options);
        count = cups->addOption("collate", "true", count, &options);
    }
    const std::string title = job.title.empty() ? std::string(kCreator) : job.title;
    const int id
        = cups->printFile(printerName.c_str(), file.c_str(), title.c_str(), count, options);
    cups->freeOptions(count, options);
    ::unlink(file.c_str());
    if (id <= 0) {
        receipt() = PrintReceipt {};
        const char* why = cups->lastErrorString();
        error = Platform::tr("The printer '%1' refused the job: %2")
                    .arg(qs(printerName),
                        why && *why ? QString::fromUtf8(why) : Platform::tr("no reason given"))
                    .toStdString();
        return false;
    }
    receipt().printer = printerName;
    receipt().job = id;
    return true;
}

bool QtPagePrinter::print(const std::vector<Page>& pages, const PrintJob& job, std::string& error)
{
    receipt() = PrintReceipt {};
    if (pages.empty())
        return true;
    if (job.copies < 1) {
        error = Platform::tr("The number of copies is %1; set at least 1 copy")
                    .arg(job.copies)
                    .toStdString();
        return false;
    }
    if (job.toFile) {
        if (job.fileName.empty()) {
            error = Platform::tr("Printing to a file was asked for without a file name; choose "
                                 "the file that receives the pages")
                        .toStdString();
            return false;
        }
        return printToFile(pages, job, error);
    }
    std::string printerName = job.printer;
    if (printerName.empty())
        printerName = systemDefaultPrinter();
    if (printerName.empty()) {
        error = Platform::tr("No printer is set up on this system and none was chosen; set up a "
                             "printer or print to a file")
                    .toStdString();
        return false;
    }
    if (!isSystemPrinter(printerName)) {
        error = Platform::tr("Printer '%1' is not known to the system; choose another printer")
                    .arg(qs(printerName))
                    .toStdString();
        return false;
    }
    return printOnPrinter(pages, job, printerName, error);
}

std::mutex g_printerMutex;
std::unique_ptr<PagePrinter> g_printer;

} // namespace

const PrintReceipt& lastPrintReceipt()
{
    return receipt();
}

void clearPrintReceipt()
{
    receipt() = PrintReceipt {};
}

PagePrinter& pagePrinter()
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    if (!g_printer)
        g_printer = std::make_unique<QtPagePrinter>();
    return *g_printer;
}

void installPagePrinter(std::unique_ptr<PagePrinter> printer)
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    g_printer = std::move(printer);
}

} // namespace tavro::print
