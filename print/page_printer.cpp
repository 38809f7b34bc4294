// The printing layer: draws the page images through the WMF player into a
// PDF, and delivers it. Into a file, the PDF is written through a checked
// output file (platform/output_file.h), so a full disk or a failed close is
// seen and the earlier file stays; QPainter::end alone does not see write
// errors. Onto a printer, the PDF is made in a private temporary file and
// handed to CUPS as one job, whose number tells that the queue took it.
#include "platform/leftovers.h"
#include "platform/output_file.h"
#include "platform/translations.h"
#include "print/printers.h"
#include "print/report.h"
#include "print/wmf.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cups/cups.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string_view>
#include <unistd.h>

namespace tavro::platform {
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

// What the PDF says made it: its creator and its author.
constexpr const char* kCreator = "Tavro";
// The PDF engine draws at this resolution, as the printer did.
constexpr int kResolution = 1200;

// Hands every byte of the PDF engine to the output file, which checks it,
// keeps the start and the end of the document for the author update, and
// hashes the whole for the print receipt.
class CheckedDevice : public QIODevice {
public:
    explicit CheckedDevice(OutputFile& file)
        : m_file(file)
    {
    }
    bool isSequential() const override { return true; }

    const std::string& head() const { return m_head; }
    const std::string& tail() const { return m_tail; }
    int64_t written() const { return m_written; }
    std::string sha256() const { return m_hash.result().toHex().toStdString(); }
    bool append(const std::string& bytes)
    {
        return write(bytes.data(), static_cast<qint64>(bytes.size())) == qint64(bytes.size());
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_file.write(data, static_cast<size_t>(size)))
            return -1;
        const std::string_view bytes(data, static_cast<size_t>(size));
        if (m_head.size() < kKept)
            m_head.append(bytes.substr(0, kKept - m_head.size()));
        m_tail.append(bytes);
        if (m_tail.size() > 2 * kKept)
            m_tail.erase(0, m_tail.size() - kKept);
        m_written += size;
        m_hash.addData(QByteArrayView(data, size));
        return size;
    }

private:
    static constexpr size_t kKept = 4096;
    OutputFile& m_file;
    std::string m_head, m_tail;
    int64_t m_written = 0;
    QCryptographicHash m_hash { QCryptographicHash::Sha256 };
};

PrintReceipt& receipt()
{
    thread_local PrintReceipt r;
    return r;
}

// A PDF text string: UTF-16BE with its byte-order mark, in hex.
std::string pdfText(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (char16_t unit : QString::fromStdString(utf8).toStdU16String())
        for (int shift : { 12, 8, 4, 0 })
            out += digits[(unit >> shift) & 0xF];
    return out + ">";
}

// The PDF engine writes no author into the document information. It is
// added as an incremental update at the end: a new information dictionary,
// the old one's entries and the author, with its cross-reference section
// and a trailer that points back at the engine's. A document whose trailer
// or information does not read as expected is left as the engine wrote it.
bool appendAuthor(CheckedDevice& device, const std::string& author)
{
    const std::string& tail = device.tail();
    const size_t trailerAt = tail.rfind("trailer");
    const size_t startAt = tail.rfind("startxref");
    if (trailerAt == std::string::npos || startAt == std::string::npos || startAt < trailerAt)
        return true;
    const std::string trailer = tail.substr(trailerAt, startAt - trailerAt);
    std::smatch size, root, info, id;
    const std::regex sizeEntry(R"(/Size\s+(\d+))"), rootEntry(R"(/Root\s+(\d+\s+\d+\s+R))"),
        infoEntry(R"(/Info\s+(\d+)\s+0\s+R)"), idEntry(R"(/ID\s*(\[[^\]]*\]))");
    std::smatch previous;
    const std::string afterStart = tail.substr(startAt + 9);
    if (!std::regex_search(trailer, size, sizeEntry) || !std::regex_search(trailer, root, rootEntry)
        || !std::regex_search(trailer, info, infoEntry)
        || !std::regex_search(afterStart, previous, std::regex(R"(^\s*(\d+))")))
        return true;
    // The engine's information dictionary, near the start of the document.
    const std::string& head = device.head();
    const std::string objectStart = std::string(info[1]) + " 0 obj";
    const size_t objAt = head.find(objectStart);
    const size_t open = objAt == std::string::npos ? objAt : head.find("<<", objAt);
    const size_t close = open == std::string::npos ? open : head.find(">>\nendobj", open);
    if (close == std::string::npos)
        return true;
    const std::string entries = head.substr(open + 2, close - open - 2);

    const long number = std::stol(size[1]);
    const int64_t objectOffset = device.written();
    std::string update = std::to_string(number) + " 0 obj\n<<" + entries + "/Author "
        + pdfText(author) + "\n>>\nendobj\n";
    const int64_t xrefOffset = objectOffset + int64_t(update.size());
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(objectOffset));
    update += "xref\n" + std::to_string(number) + " 1\n" + entry;
    update += "trailer\n<<\n/Size " + std::to_string(number + 1) + "\n/Info "
        + std::to_string(number) + " 0 R\n/Root " + std::string(root[1]) + "\n/Prev "
        + std::string(previous[1]) + "\n";
    if (std::regex_search(trailer, id, idEntry))
        update += "/ID " + std::string(id[1]) + "\n";
    update += ">>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return device.append(update);
}

class QtPagePrinter : public PagePrinter {
public:
    bool print(const std::vector<std::string>& pageFiles, const PrintJob& job,
        std::string& error) override;
};

std::string where(const PrintJob& job, const std::string& printer)
{
    return (job.toFile ? Platform::tr("the print file '%1'").arg(qs(job.fileName))
                       : Platform::tr("the printer '%1'").arg(qs(printer)))
        .toStdString();
}

QPageSize paperOf(const PrintJob& job)
{
    const int paperWidth = job.paperWidth > 0 ? job.paperWidth : 8500;
    const int paperHeight = job.paperHeight > 0 ? job.paperHeight : 11000;
    return QPageSize(QSizeF(std::min(paperWidth, paperHeight) / 1000.0,
                         std::max(paperWidth, paperHeight) / 1000.0),
        QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
}

// Draws copies of the pages into the PDF written through out.
bool drawPdf(const std::vector<std::string>& pageFiles, const PrintJob& job, int copies,
    OutputFile& out, const std::string& place, std::string& error)
{
    // The page images know their paper: a wider than high first page is
    // printed landscape whatever the job says.
    bool landscape = job.landscape;
    int width = 0, height = 0;
    if (wmfPageSize(pageFiles.front(), width, height) && width > height)
        landscape = true;
    const QPageSize paper = paperOf(job);

    CheckedDevice device(out);
    device.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&device);
    pdf.setResolution(kResolution);
    pdf.setTitle(QString::fromStdString(job.title));
    pdf.setCreator(QString::fromLatin1(kCreator));
    pdf.setPageLayout(QPageLayout(
        paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QPainter painter;
    if (!painter.begin(&pdf)) {
        error = Platform::tr("Cannot start the output on %1").arg(qs(place)).toStdString();
        return false;
    }
    const QRectF page(QPointF(0, 0), pdf.pageLayout().fullRectPixels(kResolution).size());
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const std::string& file : pageFiles) {
            if (!first && !pdf.newPage()) {
                painter.end();
                error
                    = Platform::tr("Starting a new page on %1 failed").arg(qs(place)).toStdString();
                return false;
            }
            first = false;
            std::string pageError;
            if (!playWmf(file, painter, page, pageError)) {
                painter.end();
                error = Platform::tr("Printing on %1 stopped: %2")
                            .arg(qs(place), qs(pageError))
                            .toStdString();
                return false;
            }
        }
    }
    painter.end();
    appendAuthor(device, kCreator);
    device.close();
    if (out.failed()) {
        error = Platform::tr("Writing %1 failed: %2").arg(qs(place), qs(out.error())).toStdString();
        return false;
    }
    receipt().sha256 = device.sha256();
    receipt().pages = static_cast<int>(pageFiles.size());
    return true;
}

bool printToFile(const std::vector<std::string>& pageFiles, const PrintJob& job, std::string& error)
{
    OutputFile out(job.fileName);
    if (!out.open()) {
        error = Platform::tr("Cannot write the print file '%1': %2")
                    .arg(qs(job.fileName), qs(out.error()))
                    .toStdString();
        return false;
    }
    // The PDF engine makes no copies of its own: they are drawn here.
    if (!drawPdf(pageFiles, job, job.copies, out, where(job, {}), error))
        return false;
    if (!out.commit()) {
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

bool printOnPrinter(const std::vector<std::string>& pageFiles, const PrintJob& job,
    const std::string& printerName, std::string& error)
{
    const std::string place = where(job, printerName);
    const std::string file = privateJobFile();
    {
        // The employee's statement waits for the queue readable by its owner alone.
        OutputFile out(file, 0600);
        if (!out.open()) {
            error = Platform::tr("Cannot prepare the job for %1: %2")
                        .arg(qs(place), qs(out.error()))
                        .toStdString();
            return false;
        }
        if (!drawPdf(pageFiles, job, 1, out, place, error))
            return false;
        if (!out.commit()) {
            receipt() = PrintReceipt {};
            error = Platform::tr("Cannot prepare the job for %1: %2")
                        .arg(qs(place), qs(out.error()))
                        .toStdString();
            return false;
        }
    }
    Leftover leftover(file);
    // The paper is named, or the queue fits the pages to its own default
    // paper; CUPS makes the copies, whole statements one after the other.
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("media", paperOf(job).key().toStdString().c_str(), count, &options);
    if (job.copies > 1) {
        count = cupsAddOption("copies", std::to_string(job.copies).c_str(), count, &options);
        count = cupsAddOption("collate", "true", count, &options);
    }
    const std::string title = job.title.empty() ? std::string(kCreator) : job.title;
    const int id = cupsPrintFile(printerName.c_str(), file.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    ::unlink(file.c_str());
    if (id <= 0) {
        receipt() = PrintReceipt {};
        const char* why = cupsLastErrorString();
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

bool QtPagePrinter::print(
    const std::vector<std::string>& pageFiles, const PrintJob& job, std::string& error)
{
    receipt() = PrintReceipt {};
    if (pageFiles.empty())
        return true;
    if (!QCoreApplication::instance()) {
        error = Platform::tr("Printing needs the application's Qt environment, and none is "
                             "running; start the program through its host application")
                    .toStdString();
        return false;
    }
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
        return printToFile(pageFiles, job, error);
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
    return printOnPrinter(pageFiles, job, printerName, error);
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

} // namespace tavro::platform
