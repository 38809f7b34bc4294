// The printing layer: draws the page images through the WMF player onto a
// QPrinter, either into a PDF file or onto a CUPS queue.
#include "platform/printers.h"
#include "platform/report.h"
#include "platform/wmf.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <mutex>

namespace platform {
namespace {

// Holds no state of its own: each call to print() builds its own printer and painter.
class QtPagePrinter : public PagePrinter {
public:
    bool print(const std::vector<std::string>& pageFiles, const PrintJob& job,
        std::string& error) override;
};

// Names the output for messages; the printer argument is ignored when the job goes to a file.
std::string where(const PrintJob& job, const std::string& printer)
{
    return job.toFile ? "the print file '" + job.fileName + "'" : "the printer '" + printer + "'";
}

// The request is checked before any output starts, and error is written only on failure, so a
// successful call leaves the caller's old text in it.
bool QtPagePrinter::print(
    const std::vector<std::string>& pageFiles, const PrintJob& job, std::string& error)
{
    // Nothing to print counts as success, and no print file is made.
    if (pageFiles.empty())
        return true;
    if (!QCoreApplication::instance()) {
        error = "Printing needs the application's Qt environment, and none is running; "
                "start the program through its host application";
        return false;
    }
    if (job.copies < 1) {
        error = "The number of copies is " + std::to_string(job.copies) + "; set at least 1 copy";
        return false;
    }

    QPrinter printer(QPrinter::HighResolution);
    std::string printerName = job.printer;
    if (job.toFile) {
        if (job.fileName.empty()) {
            error = "Printing to a file was asked for without a file name; choose the file "
                    "that receives the pages";
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(job.fileName));
    } else {
        // The system's default stands in only for an empty name; a printer that the job names but
        // the system lacks is an error, not a reason to fall back.
        if (printerName.empty())
            printerName = systemDefaultPrinter();
        if (printerName.empty()) {
            error = "No printer is set up on this system and none was chosen; set up a "
                    "printer or print to a file";
            return false;
        }
        if (!isSystemPrinter(printerName)) {
            error = "Printer '" + printerName
                + "' is not known to the system; choose another printer";
            return false;
        }
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromStdString(printerName));
        printer.setCopyCount(job.copies);
        printer.setCollateCopies(true); // whole statements, as the file gets them
    }

    // The page images know their paper: a wider than high first page is
    // printed landscape whatever the job says.
    bool landscape = job.landscape;
    int width = 0, height = 0;
    // Only the first page is asked, and it can only switch landscape on: if it is upright or its
    // size cannot be read, the job's own setting stays.
    if (wmfPageSize(pageFiles.front(), width, height) && width > height)
        landscape = true;
    // Paper sizes are in thousandths of an inch, so the defaults stand for 8.5 by 11 inches. Each
    // side falls back on its own.
    const int paperWidth = job.paperWidth > 0 ? job.paperWidth : 8500;
    const int paperHeight = job.paperHeight > 0 ? job.paperHeight : 11000;
    // The paper is described upright, short side first, and turned only by the layout's
    // orientation. A job with 11000 by 8500 thus gives the same 8.5 by 11 paper and does not
    // become landscape by itself.
    const QPageSize paper(QSizeF(std::min(paperWidth, paperHeight) / 1000.0,
                              std::max(paperWidth, paperHeight) / 1000.0),
        QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    // Puts the origin at the paper's edge instead of the printable area, in keeping with the zero
    // margins below.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QPainter painter;
    if (!painter.begin(&printer)) {
        error = job.toFile ? "Cannot write the print file '" + job.fileName
                + "'; check that its folder exists and is writable"
                           : "Cannot start printing on the printer '" + printerName
                + "'; check that the printer is ready";
        return false;
    }
    // The PDF engine makes no copies of its own: they are drawn here.
    const int drawnCopies = printer.supportsMultipleCopies() ? 1 : job.copies;
    const QRectF page(QPointF(0, 0), printer.paperRect(QPrinter::DevicePixel).size());
    bool first = true;
    for (int copy = 0; copy < drawnCopies; ++copy) {
        for (const std::string& file : pageFiles) {
            // begin() has already started the first page; calling newPage() before it would put
            // out a blank sheet.
            if (!first && !printer.newPage()) {
                painter.end();
                error = "Starting a new page on " + where(job, printerName) + " failed";
                return false;
            }
            first = false;
            std::string pageError;
            if (!playWmf(file, painter, page, pageError)) {
                painter.end();
                error = "Printing on " + where(job, printerName) + " stopped: " + pageError;
                return false;
            }
        }
    }
    if (!painter.end()) {
        error = "Finishing the output on " + where(job, printerName) + " failed";
        return false;
    }
    return true;
}

// Guards the pointer while it is created or replaced, not the printing itself.
std::mutex g_printerMutex;
std::unique_ptr<PagePrinter> g_printer;

} // namespace

// Makes the Qt printer on first use. The reference holds only until installPagePrinter() puts
// another in its place.
PagePrinter& pagePrinter()
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    if (!g_printer)
        g_printer = std::make_unique<QtPagePrinter>();
    return *g_printer;
}

// Destroys the earlier printer, so no print() may be running on it. Installing null makes the next
// pagePrinter() call build the Qt printer again.
void installPagePrinter(std::unique_ptr<PagePrinter> printer)
{
    std::lock_guard<std::mutex> lock(g_printerMutex);
    g_printer = std::move(printer);
}

} // namespace platform
