#include "output/statement_output.h"

#include "host/file_names.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "host/printer.h"
#include "output/asc4.h"
#include "output/fields.h"
#include "output/layout.h"
#include "output/progress.h"
#include "platform/decimal.h"
#include "platform/output_file.h"
#include "platform/picture.h"
#include "platform/translations.h"
#include "platform/ui.h"
#include "print/report.h"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>

namespace tavro::output {

namespace {

struct Statement {
    TAVRO_DECLARE_TR_FUNCTIONS(Statement)
};

using platform::qs;

using print::Variable;

constexpr int kEmployeeBand = -1;
constexpr int kLoanBand = -2;
constexpr int kLineBand = -3;
constexpr int kClosingBand = -4;

std::string upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "MetaFile" and "Archivo" are compared without regard to letter case.
bool destinationIs(const std::string& word)
{
    return upper(platform::clip(host::SYF.DESTINO)) == upper(word);
}

void printBand(WorkingStorage& ws, int band)
{
    if (ws.report)
        ws.report->printBand(band);
}

// A total read back from its text, the real added, written back through the
// same picture: the total is held to two decimals after every line.
void addToTotal(std::string& total, const platform::Picture& picture, double amount)
{
    total = platform::formatNumber(platform::deformat(total, picture) + amount, picture);
}

platform::Decimal decimalOf(const std::string& text, const char* picture)
{
    return platform::Decimal::fromReal(platform::deformat(text, picture));
}

// The value to pay: the four totals added in decimal, so that their cents
// add up exactly. Totals whose sum leaves the decimal range (1e20) are added
// as reals, whose 15 significant digits the picture then renders in full:
// the decimal would hold the sum at its largest magnitude, another number.
double valueToPay(const RPTGroup& rpt)
{
    const double k = platform::deformat(rpt.V_KT, kTotalKPicture);
    const double i = platform::deformat(rpt.V_IT, kTotalPicture);
    const double s = platform::deformat(rpt.V_ST, kTotalPicture);
    const double m = platform::deformat(rpt.V_MT, kTotalPicture);
    const double limit = platform::Decimal::kLargestReal / 4;
    if (!(std::fabs(k) < limit && std::fabs(i) < limit && std::fabs(s) < limit
            && std::fabs(m) < limit))
        return k + i + s + m;
    return (decimalOf(rpt.V_KT, kTotalKPicture) + decimalOf(rpt.V_IT, kTotalPicture)
        + decimalOf(rpt.V_ST, kTotalPicture) + decimalOf(rpt.V_MT, kTotalPicture))
        .toReal();
}

void totalsPass(WorkingStorage& ws)
{
    static const platform::Picture totalK = platform::Picture::parse(kTotalKPicture);
    static const platform::Picture total = platform::Picture::parse(kTotalPicture);
    const int32_t n = ws.QLI.count();
    int32_t& idx = ws.regs->IdxQli;
    const QLIRecord& line = ws.QLI.buffer;
    for (idx = 1; idx <= n; ++idx) {
        ws.QLI.get(idx);
        // A line marked "P" does not count its capital.
        if (line.VAL_POR != "P")
            addToTotal(ws.RPT.V_KT, totalK, line.V_K);
        addToTotal(ws.RPT.V_IT, total, line.V_I);
        addToTotal(ws.RPT.V_ST, total, line.V_S);
        addToTotal(ws.RPT.V_MT, total, line.V_M);
    }
}

// Reads the concept of a line into the CPT buffer. A concept CPT does not
// hold leaves the buffer cleared. The rows read (and the concepts not found)
// are remembered for the rest of the pass, by the concept as the get binds
// it, so each concept costs one get per statement, not one per line, and an
// unreadable row is reported once; a get that failed otherwise is not
// remembered and is asked again.
void readConcept(
    WorkingStorage& ws, const std::string& code, std::map<std::string, host::CPTRecord>& known)
{
    const std::string key = platform::clip(code);
    auto it = known.find(key);
    if (it != known.end()) {
        ws.CPT = it->second;
        return;
    }
    host::Table<host::CPTRecord>& table = ws.host.CPTTable;
    table.clearBuffer();
    ws.CPT.CONCEPTO = code;
    if (table.get()) {
        known.emplace(key, ws.CPT);
        return;
    }
    // A row that is there but cannot be read is said so, once a pass, and
    // its lines print without a description.
    const host::TableError::Kind kind = table.error().kind;
    if (kind == host::TableError::Kind::BadValue)
        platform::stopMessage(Statement::tr("%1; its lines print without a description. Correct "
                                            "the row in CPT and print the statement again.")
                                  .arg(qs(table.error().text))
                                  .toStdString());
    table.clearBuffer();
    if (kind == host::TableError::Kind::NotFound || kind == host::TableError::Kind::BadValue)
        known.emplace(key, ws.CPT);
}

void linePass(WorkingStorage& ws)
{
    const int32_t n = ws.QLI.count();
    int32_t& idx = ws.regs->IdxQli;
    const QLIRecord& line = ws.QLI.buffer;
    std::map<std::string, host::CPTRecord> concepts;
    for (idx = 1; idx <= n; ++idx) {
        ws.QLI.get(idx);
        setProgressTitle(ws, "Generando Reporte");
        progressUpdate(ws);
        ws.LOC.DESCRIPCION.clear();
        if (!platform::clip(line.CONCEPTO).empty()) {
            // A concept CPT does not hold prints with an empty description.
            readConcept(ws, line.CONCEPTO, concepts);
            ws.LOC.DESCRIPCION = platform::utf8Left(ws.CPT.DESCRIPCION, 30);
        }
        printBand(ws, kLineBand);
    }
}

// The name of the k-th exported page: the stem, k in three digits, ".wmf".
std::string exportedPageName(const std::string& stem, int32_t k)
{
    return stem + platform::formatNumber(k, "n03") + ".wmf";
}

// One exported file, written whole under a temporary name beside its place.
// The setting may hold a stand-in for a long stem: the file goes where the
// user said.
bool stage(std::vector<std::unique_ptr<platform::OutputFile>>& staged, const std::string& name,
    const std::string& bytes, std::string& failure)
{
    auto out = std::make_unique<platform::OutputFile>(host::realFileName(name));
    if (!out->open() || !out->write(bytes.data(), bytes.size()) || !out->finish()) {
        failure = Statement::tr("'%1' was not written: %2")
                      .arg(qs(out->target()), qs(out->error()))
                      .toStdString();
        return false;
    }
    staged.push_back(std::move(out));
    return true;
}

bool stageCopy(std::vector<std::unique_ptr<platform::OutputFile>>& staged,
    const std::string& source, const std::string& name, std::string& failure)
{
    std::string bytes;
    std::string error;
    if (!platform::LineFile::read(source, bytes, error)) {
        failure = Statement::tr("the page image '%1' cannot be read: %2")
                      .arg(qs(source), qs(error))
                      .toStdString();
        return false;
    }
    return stage(staged, name, bytes, failure);
}

// The copies and the index are written in full before any of them takes its
// name, so that a failed export leaves the earlier pages and index of the
// stem as they were, and never a part of a set. An existing file of the same
// name is replaced; a symlink in its place is replaced, not followed.
void exportPageImages(WorkingStorage& ws)
{
    platform::LineFile& file = asc4();
    const std::string stem = platform::clip(host::SYF.TMPFILE);
    int32_t copies = 0;
    file.close(); // closed when the export begins, whoever used it last

    std::vector<std::unique_ptr<platform::OutputFile>> staged;
    std::string failure;
    const size_t n = ws.PreviewQueue.size();
    for (size_t i = 0; i < n; ++i) {
        file.name = platform::clip(ws.PreviewQueue[i]);
        if (!file.open(platform::LineFile::Access::ReadOnlyDenyAll)) {
            file.close();
            continue;
        }
        if (file.bytes() == 0) {
            file.close();
            continue;
        }
        file.close();
        ++copies;
        // The page keeps its number whatever becomes of its copy.
        if (failure.empty())
            stageCopy(staged, file.name, exportedPageName(stem, copies), failure);
    }
    if (copies == 0)
        return; // an existing index stays as it is

    // The index: the fixed first line, then one line per exported page,
    // each as a line of ASC4 is written (text without trailing blanks, CR LF).
    if (failure.empty()) {
        std::string index = platform::LineFile::lineText(indexFirstLine(reportLayout()));
        for (int32_t k = 1; k <= copies; ++k)
            index += platform::LineFile::lineText(host::realFileName(exportedPageName(stem, k)));
        stage(staged, stem + ".wsy", index, failure);
    }
    for (auto& out : staged) {
        if (!failure.empty())
            break;
        if (!out->commit())
            failure = Statement::tr("'%1' was not written: %2")
                          .arg(qs(out->target()), qs(out->error()))
                          .toStdString();
    }
    if (!failure.empty()) {
        host::noteFailure(Statement::tr("The page images of the statement were not exported: "
                                        "%1. Mend that, then print the statement again.")
                              .arg(qs(failure))
                              .toStdString());
        return;
    }
    host::Delivery delivery;
    delivery.text = Statement::tr("the page images %1 and on, with their index %2")
                        .arg(qs(host::realFileName(exportedPageName(stem, 1))),
                            qs(host::realFileName(stem + ".wsy")))
                        .toStdString();
    delivery.target = host::realFileName(stem + ".wsy");
    delivery.pages = copies;
    host::noteDelivered(std::move(delivery));
}

bool showPreview(WorkingStorage& ws)
{
    if (!ws.preview)
        ws.preview = std::make_unique<host::PreviewViewer>();
    host::PreviewViewer& viewer = *ws.preview;
    viewer.init(ws.PreviewQueue);
    viewer.setOption(host::PreviewViewer::ZoomToolbar, true);
    viewer.setOption(host::PreviewViewer::PrintButton, true);
    const bool print = viewer.display(0, 1, 1, 1);
    viewer.release();
    return print;
}

std::string printerName(const print::PrintJob& job)
{
    return (job.printer.empty() ? Statement::tr("the system's default printer")
                                : Statement::tr("the printer '%1'").arg(qs(job.printer)))
        .toStdString();
}

// The statement's name in the print queue and in the PDF's title: the loan
// and its debtor.
std::string statementName(const WorkingStorage& ws)
{
    std::string name = "Libranza " + platform::clip(ws.MSP.N_PRESTAMO) + " - ";
    const std::string debtor = platform::clip(ws.LOC.APELLNOMB);
    if (!debtor.empty())
        name += debtor + " ";
    return name + "(" + platform::clip(ws.MSP.EMPLEADO) + ")";
}

std::string printFailureMessage(const print::PrintJob& job, std::string error)
{
    if (!error.empty() && error.back() != '.')
        error += '.';
    const QString copies
        = job.copies == 1 ? Statement::tr("1 copy") : Statement::tr("%1 copies").arg(job.copies);
    if (job.toFile)
        return Statement::tr("The statement was not written to the file '%1' (%2): %3 Mend that, "
                             "then print the statement again.")
            .arg(qs(job.fileName), copies, qs(error))
            .toStdString();
    return Statement::tr("The statement was not printed on %1 (%2): %3 Check that the printer is "
                         "installed and accepting jobs (lpstat -p shows it), then print the "
                         "statement again.")
        .arg(qs(printerName(job)), copies, qs(error))
        .toStdString();
}

} // namespace

print::FontSpec overrideFont(const host::SYFGroup& syf)
{
    print::FontSpec font;
    font.face = platform::clip(syf.TYPEFACE);
    font.points = syf.FONTSIZE;
    const int weight = syf.FONTSTYLE & kFontWeightMask;
    font.weight = weight == 0 ? 400 : weight;
    font.italic = (syf.FONTSTYLE & kFontItalic) != 0;
    font.underline = (syf.FONTSTYLE & kFontUnderline) != 0;
    font.strikeout = (syf.FONTSTYLE & kFontStrikeout) != 0;
    font.color = syf.FONTCOLOR;
    font.charset = 1;
    return font;
}

void createReport(WorkingStorage& ws)
{
    if (!registerReportLayout()) {
        const std::string message
            = Statement::tr("The statement layout P1$REPORT of the module cannot be read (%1). "
                            "The module is damaged: install it again.")
                  .arg(qs(layoutError()))
                  .toStdString();
        platform::ui().errorMessage(message);
        host::noteFailure(message, true);
        return;
    }
    std::vector<Variable> variables;
    std::string error;
    if (!bindFields(reportLayout(), ws, variables, error)) {
        platform::ui().errorMessage(Statement::tr("The statement report P1$REPORT cannot be "
                                                  "created: %1. The module is damaged: install it "
                                                  "again.")
                                        .arg(qs(error))
                                        .toStdString());
        return;
    }
    ws.report = print::Report::create(kLayoutModule, kReportName, std::move(variables), error);
    if (!ws.report) {
        const std::string message
            = Statement::tr("The statement report P1$REPORT cannot be created: %1. The module is "
                            "damaged: install it again.")
                  .arg(qs(error))
                  .toStdString();
        platform::ui().errorMessage(message);
        host::noteFailure(message, true);
    }
}

void applyDestination(WorkingStorage& ws)
{
    host::SYFGroup& syf = host::SYF;
    // "Disco" alone is compared with its letter case.
    if (platform::clip(syf.DESTINO) == "Disco") {
        syf.SAVPRINTER = platform::fixedText(host::printerProperties().device, 30);
        host::setPrinterDevice(syf.GENPRINT.substr(0, syf.GENPRINT.find('\0')));
        host::setPrintToFile(true);
        host::setPrintFileName(platform::clip(syf.TMPFILE));
    }
    host::setCopies(syf.NCOPIAS);
}

void openReport(WorkingStorage& ws)
{
    if (!ws.report)
        return;
    print::Report& report = *ws.report;
    report.open();

    const host::SYFGroup& syf = host::SYF;
    if (syf.SLCFONT != 0) {
        // Every numbered control, whatever its band; the unnumbered labels
        // and the bands keep the layout's fonts.
        const print::FontSpec font = overrideFont(syf);
        const int highest = report.highestControlNumber();
        for (int number = 1; number <= highest; ++number)
            report.setControlFont(number, font);
    }
    if (syf.LANDSCAPE != 0)
        report.setLandscape(true);

    // Page images only for a MetaFile export or a preview that shows them:
    // a file or a printer gets the composed pages themselves.
    if (destinationIs("MetaFile") || platform::ui().previewShowsPages())
        report.setPageList(&ws.PreviewQueue);
}

void printStatement(WorkingStorage& ws)
{
    if (!ws.regs)
        ws.regs = std::make_unique<Registers>();
    RPTGroup& rpt = ws.RPT;
    rpt.V_KT = platform::formatNumber(0, kTotalKPicture);
    rpt.V_IT = platform::formatNumber(0, kTotalPicture);
    rpt.V_ST = platform::formatNumber(0, kTotalPicture);
    rpt.V_MT = platform::formatNumber(0, kTotalPicture);

    ws.LOC.APELLNOMB = platform::utf8Left(
        platform::clip(ws.EMP.APELLIDOS) + " " + platform::clip(ws.EMP.NOMBRES), 50);
    printBand(ws, kEmployeeBand);

    if (ws.QLI.count() > 0)
        totalsPass(ws);

    rpt.VLR_EXC = platform::formatNumber(ws.MSP.VALOR - ws.MSP.VLR_AJUSTE, kVlrExcPicture);
    rpt.VALOR = platform::formatNumber(valueToPay(rpt), kValorPicture);
    printBand(ws, kLoanBand);

    if (ws.QLI.count() > 0)
        linePass(ws);

    printBand(ws, kClosingBand);
}

void finishPages(WorkingStorage& ws)
{
    if (ws.report)
        ws.report->endPage();

    if (destinationIs("MetaFile"))
        exportPageImages(ws);

    const bool print = showPreview(ws);
    if (print && ws.report)
        ws.report->setFlushOnClose(true);

    // Nothing in the module opens ASC4 for "Archivo"; closing it is harmless.
    if (destinationIs("Archivo"))
        asc4().close();
}

void closeReport(WorkingStorage& ws)
{
    if (ws.report) {
        const host::PrinterProperties printer = host::printerProperties();
        const print::ReportDef& layout = reportLayout();
        print::PrintJob job;
        job.printer = printer.device;
        job.toFile = printer.printToFile;
        job.copies = printer.copies;
        job.landscape = ws.report->landscape();
        job.paperWidth = layout.paperWidth;
        job.paperHeight = layout.paperHeight;
        job.fileName = host::realFileName(printer.fileName);
        job.title = statementName(ws);
        const bool flush = ws.report->flushOnClose() && ws.report->pageCount() > 0;
        std::string error;
        if (!ws.report->close(job, error)) {
            const std::string message = printFailureMessage(job, error);
            platform::ui().errorMessage(message);
            host::noteFailure(message, true);
        } else if (flush) {
            const print::PrintReceipt& receipt = print::lastPrintReceipt();
            host::Delivery delivery;
            delivery.text = (job.toFile ? Statement::tr("the file '%1'").arg(qs(job.fileName))
                                        : Statement::tr("a job on %1").arg(qs(printerName(job))))
                                .toStdString();
            delivery.target = job.toFile ? job.fileName : receipt.printer;
            delivery.job = receipt.job;
            delivery.pages = receipt.pages > 0 ? receipt.pages : ws.report->pageCount();
            delivery.sha256 = receipt.sha256;
            host::noteDelivered(std::move(delivery));
        }
    }

    restorePrinter();
}

void restorePrinter()
{
    host::setPrinterDevice(platform::clip(host::SYF.SAVPRINTER));
    host::setPrintToFile(false);
}

} // namespace tavro::output
