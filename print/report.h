// The banded report engine. A report is created by module and name from a
// registered layout, its field controls bound to variables in declaration
// order. Detail bands are printed by number at the next free place of the
// page area; a band that does not fit goes whole to the next page. The page
// header and footer are placed by the engine on every page. Every finished
// page is composed into a display list and, when a page list is set, written
// as a Windows Metafile into a private temporary folder of the report, its
// file name appended to the list. Closing the report with flush-on-close on
// sends the composed pages to the printer.
// One instance per call, used on one thread.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavro::print {

enum class ControlKind { Text, Field, PageNumber, Line };

struct ControlDef {
    int number = 0; // 1..n for named controls, 0 for unnamed labels
    std::string name; // "?GLO:EMPRESA"; empty for unnamed
    ControlKind kind = ControlKind::Text;
    int x = 0, y = 0;
    int width = -1, height = -1; // -1: natural size in the control's font
    Justify justify = Justify::Left;
    int inset = 0; // right justification: distance from the right edge
    std::string text; // text controls: code page 1252 bytes
    std::string picture; // field and page-number controls
    std::optional<FontSpec> font; // none: the band's font, else the report's
    bool flag = false; // layout attribute the report does not use
};

struct BandDef {
    enum class Kind { PageHeader, PageFooter, Detail };
    Kind kind = Kind::Detail;
    int number = 0; // detail bands: -1, -2, ...
    int x = 0, y = 0; // header and footer: place on the paper
    int width = 0, height = 0; // detail bands: width 0 = page area width
    std::optional<FontSpec> font;
    std::vector<ControlDef> controls;
};

struct ReportDef {
    std::string module; // "TAVRO$TAVRO001"
    std::string name; // "P1$REPORT"
    int paperKind = 256;
    int paperWidth = 8500, paperHeight = 11000;
    bool landscape = false;
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0; // page area
    FontSpec font;
    std::vector<BandDef> bands; // declaration order
};

// Layouts are registered by the module that owns them and found by name.
TAVRO_EXPORT void registerLayout(const ReportDef& layout);
TAVRO_EXPORT const ReportDef* findLayout(const std::string& module, const std::string& name);

// A variable a field control is bound to. The pointee must outlive the report.
struct Variable {
    enum class Kind {
        Text, // const std::string* (UTF-8)
        Long, // const int32_t*
        Real, // const double*
        Date, // const int32_t* date serial
        Formatted, // const std::string* holding a number formatted with ownPicture
        DateText, // const std::string* holding a date serial as text
    };
    Kind kind = Kind::Text;
    const void* ptr = nullptr;
    std::string ownPicture; // Formatted only

    static Variable text(const std::string* p) { return { Kind::Text, p, {} }; }
    static Variable longInt(const int32_t* p) { return { Kind::Long, p, {} }; }
    static Variable real(const double* p) { return { Kind::Real, p, {} }; }
    static Variable date(const int32_t* p) { return { Kind::Date, p, {} }; }
    static Variable formatted(const std::string* p, std::string picture)
    {
        return { Kind::Formatted, p, std::move(picture) };
    }
    static Variable dateText(const std::string* p) { return { Kind::DateText, p, {} }; }
};

// Where flushed pages go: the printer properties of the process at the
// moment of the close.
struct PrintJob {
    std::string printer; // CUPS queue name; empty: the system's default
    bool toFile = false;
    std::string fileName; // PDF file when toFile
    int copies = 1;
    bool landscape = false;
    int paperWidth = 8500, paperHeight = 11000;
    std::string title; // the job's name in the queue and the PDF's title
};

// What the page printer made of the last job it printed on the calling
// thread: the PDF's SHA-256 (lower-case hex, of every byte written, the
// copies drawn into a file included), the pages of one copy, and on a
// printer the queue and the job number CUPS gave. A report's close clears
// it before it prints; a replaced page printer leaves it empty, and a print
// that fails leaves it empty too.
struct PrintReceipt {
    std::string sha256;
    int pages = 0;
    std::string printer; // the CUPS queue that took the job; empty for a file
    int job = 0; // the CUPS job number; 0 for a file
};
TAVRO_EXPORT const PrintReceipt& lastPrintReceipt();
TAVRO_EXPORT void clearPrintReceipt();

// The printer seam: delivers composed pages as one document.
class TAVRO_EXPORT PagePrinter {
public:
    virtual ~PagePrinter() = default;
    virtual bool print(const std::vector<Page>& pages, const PrintJob& job, std::string& error) = 0;
};
// The process's page printer (a PDF into the file or onto a CUPS queue
// unless replaced).
TAVRO_EXPORT PagePrinter& pagePrinter();
TAVRO_EXPORT void installPagePrinter(std::unique_ptr<PagePrinter> printer);

class TAVRO_EXPORT Report {
public:
    // Creates the report from the registered layout; null with an error when
    // the layout is unknown or the number of variables does not match its
    // field controls.
    static std::unique_ptr<Report> create(const std::string& module, const std::string& name,
        std::vector<Variable> variables, std::string& error);
    ~Report();

    bool open();
    bool isOpen() const;
    // Prints the detail band with this number; false for an unknown band or
    // a report that is not open.
    bool printBand(int number);
    // Ends the current page (if it holds anything or is the only page).
    void endPage();
    // Landscape swaps the paper's width and height for the pages composed
    // from then on; the page area keeps its place but ends no nearer the foot
    // of the turned paper than the layout's area ends above its own.
    void setLandscape(bool on);
    bool landscape() const;
    // The font of the control with this number; false when there is none.
    bool setControlFont(int number, const FontSpec& font);
    int highestControlNumber() const;
    // From now on every finished page is written as a page image and its
    // file name appended to pageList.
    void setPageList(std::vector<std::string>* pageList);
    void setFlushOnClose(bool on);
    bool flushOnClose() const;
    // Closes the report; with flush-on-close on the composed pages are sent
    // to the page printer with the job. False with an error when printing failed.
    bool close(const PrintJob& job, std::string& error);

    // The composed pages so far, the page being composed last (its footer is
    // placed when it ends).
    const std::vector<Page>& pages() const;
    int pageCount() const;
    // The folder that holds the page images; removed with the report.
    std::string imageFolder() const;
    // Why the latest page image could not be written (that page is then left
    // out of the page list); empty when every image was written.
    const std::string& imageError() const;

private:
    Report();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tavro::print
