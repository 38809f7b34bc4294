#include "output/statement_output.h"

#include "host/globals.h"
#include "host/printer.h"
#include "output/asc4.h"
#include "output/fields.h"
#include "output/layout.h"
#include "output/progress.h"
#include "platform/decimal.h"
#include "platform/picture.h"
#include "platform/report.h"
#include "platform/ui.h"

#include <cctype>

namespace tavro::output {

namespace {

using platform::Variable;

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

void linePass(WorkingStorage& ws)
{
    const int32_t n = ws.QLI.count();
    int32_t& idx = ws.regs->IdxQli;
    const QLIRecord& line = ws.QLI.buffer;
    for (idx = 1; idx <= n; ++idx) {
        ws.QLI.get(idx);
        setProgressTitle(ws, "Generando Reporte");
        progressUpdate(ws);
        ws.LOC.DESCRIPCION.clear();
        if (!platform::clip(line.CONCEPTO).empty()) {
            // A concept CPT does not hold prints with an empty description.
            ws.host.CPTTable.clearBuffer();
            ws.CPT.CONCEPTO = line.CONCEPTO;
            if (!ws.host.CPTTable.get())
                ws.host.CPTTable.clearBuffer();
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

void exportPageImages(WorkingStorage& ws)
{
    platform::LineFile& file = asc4();
    const std::string stem = platform::clip(host::SYF.TMPFILE);
    int32_t copies = 0;
    file.close();  // closed when the export begins, whoever used it last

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
        // A failed copy is not tested: the page keeps its number.
        platform::LineFile::copy(file.name, exportedPageName(stem, copies));
    }
    if (copies == 0)
        return;  // an existing index stays as it is

    // Open, close, remove, create, close, open: the index is replaced by a
    // new, empty file open for writing. No step is tested.
    file.name = stem + ".wsy";
    file.open(platform::LineFile::Access::ReadWriteDenyWrite);
    file.close();
    file.remove();
    file.create();
    file.close();
    file.open(platform::LineFile::Access::ReadWriteDenyWrite);
    file.add(indexFirstLine(reportLayout()));
    for (int32_t k = 1; k <= copies; ++k)
        file.add(exportedPageName(stem, k));
    file.close();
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

std::string printFailureMessage(const platform::PrintJob& job, std::string error)
{
    if (!error.empty() && error.back() != '.')
        error += '.';
    const std::string copies = job.copies == 1 ? std::string("1 copy")
                                               : std::to_string(job.copies) + " copies";
    if (job.toFile)
        return "The statement was not written to the file '" + job.fileName + "' (" + copies +
               "): " + error + " Mend that, then print the statement again.";
    const std::string printer = job.printer.empty() ? std::string("the system's default printer")
                                                    : "the printer '" + job.printer + "'";
    return "The statement was not printed on " + printer + " (" + copies + "): " + error +
           " Check that the printer is installed and accepting jobs (lpstat -p shows it), "
           "then print the statement again.";
}

}  // namespace

platform::FontSpec overrideFont(const host::SYFGroup& syf)
{
    platform::FontSpec font;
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
        platform::ui().messageBox("The statement layout P1$REPORT of the module cannot be read (" +
                                  layoutError() +
                                  "). The module is damaged: install it again.");
        return;
    }
    std::vector<Variable> variables;
    std::string error;
    if (!bindFields(reportLayout(), ws, variables, error)) {
        platform::ui().messageBox("The statement report P1$REPORT cannot be created: " + error +
                                  ". The module is damaged: install it again.");
        return;
    }
    ws.report = platform::Report::create(kLayoutModule, kReportName, std::move(variables), error);
    if (!ws.report)
        platform::ui().messageBox("The statement report P1$REPORT cannot be created: " + error +
                                  ". The module is damaged: install it again.");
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
    platform::Report& report = *ws.report;
    report.open();

    const host::SYFGroup& syf = host::SYF;
    if (syf.SLCFONT != 0) {
        // Every numbered control, whatever its band; the unnumbered labels
        // and the bands keep the layout's fonts.
        const platform::FontSpec font = overrideFont(syf);
        const int highest = report.highestControlNumber();
        for (int number = 1; number <= highest; ++number)
            report.setControlFont(number, font);
    }
    if (syf.LANDSCAPE != 0)
        report.setLandscape(true);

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
    const platform::Decimal toPay = decimalOf(rpt.V_KT, kTotalKPicture) +
                                    decimalOf(rpt.V_IT, kTotalPicture) +
                                    decimalOf(rpt.V_ST, kTotalPicture) +
                                    decimalOf(rpt.V_MT, kTotalPicture);
    rpt.VALOR = platform::formatNumber(toPay.toReal(), kValorPicture);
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
        const platform::ReportDef& layout = reportLayout();
        platform::PrintJob job;
        job.printer = printer.device;
        job.toFile = printer.printToFile;
        job.fileName = printer.fileName;
        job.copies = printer.copies;
        job.landscape = ws.report->landscape();
        job.paperWidth = layout.paperWidth;
        job.paperHeight = layout.paperHeight;
        std::string error;
        if (!ws.report->close(job, error))
            platform::ui().messageBox(printFailureMessage(job, error));
    }

    restorePrinter();
}

void restorePrinter()
{
    host::setPrinterDevice(platform::clip(host::SYF.SAVPRINTER));
    host::setPrintToFile(false);
}

}  // namespace tavro::output
