// The print phase through the report engine: where the bands land and
// where the pages break, fields cut to their pictures, the totals held as
// text, the value to pay, the exempt value, concept descriptions, and the
// font override.
#include "output/progress.h"
#include "platform/picture.h"
#include "print/wmf.h"

#include "statement_fixture.h"

#include <gtest/gtest.h>

namespace tavro::test {
namespace {

constexpr int kAreaTop = 1604;
constexpr int kDateControl = 43; // one per line band
constexpr int kTotalsLabel = 73; // "Totales .." of the closing band
constexpr int kPageCount = 4;

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class PrintPhaseTest : public StatementOutputTest {
protected:
    int linesOn(const print::Page& page) { return int(itemsOf(page, kDateControl).size()); }
    const print::Page& last() { return pages().back(); }
};

// 2000 of the first page's area go to the employee and loan bands: 38 line
// bands fit below them, 50 on every further page.
TEST_F(PrintPhaseTest, ThirtyEightLinesOnTheFirstPageFiftyOnTheNext)
{
    addLines(38 + 50 + 1);
    printAll();
    ASSERT_EQ(pages().size(), 3u);
    EXPECT_EQ(linesOn(pages()[0]), 38);
    EXPECT_EQ(linesOn(pages()[1]), 50);
    EXPECT_EQ(linesOn(pages()[2]), 1);

    const auto first = itemsOf(pages()[0], kDateControl);
    EXPECT_EQ(first.front().y, kAreaTop + 240 + 1760 + 21);
    EXPECT_EQ(first.back().y, kAreaTop + 2000 + 37 * 177 + 21);
    const auto second = itemsOf(pages()[1], kDateControl);
    EXPECT_EQ(second.front().y, kAreaTop + 21);
    EXPECT_EQ(second.back().y, kAreaTop + 49 * 177 + 21);
    // Every page has its header with its own number.
    for (const auto& page : pages())
        EXPECT_EQ(textOf(page, kPageCount), platform::formatNumber(page.number, "pPagina <<<#p"));
    EXPECT_EQ(textOf(pages()[2], kPageCount), "Pagina    3");
    // The employee and loan bands are printed once, on the first page.
    EXPECT_EQ(itemsOf(pages()[0], 13).size(), 1u);
    EXPECT_EQ(itemsOf(pages()[1], 13).size(), 0u);
}

// The closing band needs 3594: after 18 lines it still fits on the first
// page, after 19 it goes whole to the next one, under that page's header.
TEST_F(PrintPhaseTest, ClosingBandMovesWholeToTheNextPage)
{
    struct Case {
        int lines;
        size_t pages;
        int closingTop;
    };
    const Case cases[] = {
        { 0, 1, kAreaTop + 2000 },
        { 18, 1, kAreaTop + 2000 + 18 * 177 },
        { 19, 2, kAreaTop },
        { 38, 2, kAreaTop },
        { 39, 2, kAreaTop + 177 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        addLines(c.lines);
        printAll();
        ASSERT_EQ(pages().size(), c.pages);
        const print::Page& page = pages().back();
        // Every control of the closing band is on the last page, none before.
        for (int control = 49; control <= 73; ++control) {
            EXPECT_EQ(itemsOf(page, control).size(), 1u) << control;
            for (size_t p = 0; p + 1 < pages().size(); ++p)
                EXPECT_TRUE(itemsOf(pages()[p], control).empty()) << control;
        }
        EXPECT_EQ(itemsOf(page, kTotalsLabel).front().y, c.closingTop + 156);
        EXPECT_EQ(itemsOf(page, 49).front().y, c.closingTop + 83);
        EXPECT_EQ(textOf(page, kPageCount), platform::formatNumber(int(c.pages), "pPagina <<<#p"));
        ws->report.reset();
    }
}

TEST_F(PrintPhaseTest, FieldsAreCutToTheirPictures)
{
    host::GLO.EMPRESA = "Cooperativa de Ahorro y Credito del Valle Norte S.A."; // 52
    ws->EMP.APELLIDOS = "DE LA TORRE VILLANUEVA"; // 22
    ws->EMP.NOMBRES = "MARIA DEL CARMEN ALEJANDRA"; // 26
    ws->MSP.FORMAPAGO = "QX";
    ws->MSP.DESCRIPCION = "Préstamo de vivienda para el año 2021";
    ASSERT_TRUE(insert(host::CPTRecord { "0810", "Cuota de seguro de vida deudores" }));
    addLine(kJan2021, 100, 0, 0, 0, "0810");
    printAll();
    const print::Page& page = pages().front();

    EXPECT_EQ(ws->LOC.APELLNOMB, "DE LA TORRE VILLANUEVA MARIA DEL CARMEN ALEJANDRA");
    EXPECT_EQ(textOf(page, 13), "DE LA TORRE VILLANUEVA MARIA DEL CA"); // 35
    EXPECT_EQ(ws->LOC.DESCRIPCION, "Cuota de seguro de vida deudor"); // 30
    EXPECT_EQ(textOf(page, 47), "Cuota de seguro de v"); // 20
    EXPECT_EQ(textOf(page, 1), "Cooperativa de Ahorro y Credito del Vall"); // 40
    EXPECT_EQ(textOf(page, 54), "Cooperativa de Ahorro y Credito del Vall"); // 40
    EXPECT_EQ(textOf(page, 59), "Cooperativa de Ahorro y Credit"); // 30
    EXPECT_EQ(textOf(page, 62), "Cooperativa de Ahorro y Credit"); // 30
    EXPECT_EQ(textOf(page, 20), "Q");
    EXPECT_EQ(textOf(page, 41), "Préstamo de vivienda para el a"); // 30 characters, not bytes
    EXPECT_EQ(textOf(page, 43), "01.01.2021");
    EXPECT_EQ(textOf(page, 44), "0810");
}

TEST_F(PrintPhaseTest, BlankSurnameGivesANameThatBeginsWithABlank)
{
    ws->EMP.APELLIDOS = "";
    ws->EMP.NOMBRES = "JUAN   ";
    printAll();
    EXPECT_EQ(ws->LOC.APELLNOMB, " JUAN");
}

TEST_F(PrintPhaseTest, TotalsLeaveOutTheCapitalOfLinesMarkedP)
{
    addLine(kJan2021, 1000, 10, 1, 5, "", "P");
    addLine(kJan2021 + 30, 200, 20, 2, 6, "", "p");
    addLine(kJan2021 + 60, 30, 30, 3, 7, "", " ");
    printAll();
    EXPECT_EQ(trimmed(ws->RPT.V_KT), "230.00");
    EXPECT_EQ(ws->RPT.V_KT.size(), 14u);
    EXPECT_EQ(trimmed(ws->RPT.V_IT), "60.00");
    EXPECT_EQ(trimmed(ws->RPT.V_ST), "6.00");
    EXPECT_EQ(trimmed(ws->RPT.V_MT), "18.00");
    // The value to pay adds the fourth total, which no band prints.
    EXPECT_EQ(trimmed(ws->RPT.VALOR), "314.00");
    const print::Page& page = pages().front();
    EXPECT_EQ(trimmed(textOf(page, 50)), "230.00");
    EXPECT_EQ(trimmed(textOf(page, 51)), "60.00");
    EXPECT_EQ(trimmed(textOf(page, 52)), "6.00");
    EXPECT_EQ(trimmed(textOf(page, 27)), "314");
    // The "P" line still prints its capital.
    EXPECT_EQ(trimmed(itemsOf(page, 46).front().text), "1,000.00");
    EXPECT_EQ(ws->regs->IdxQli, 4);
}

// Each line's sum is written with two decimals and read back: three
// capitals of 0.004 never reach a cent.
TEST_F(PrintPhaseTest, TotalsAreHeldToTwoDecimalsAfterEveryLine)
{
    struct Case {
        const char* name;
        std::vector<double> capitals;
        const char* total;
    };
    const Case cases[] = {
        { "three of 0.004", { 0.004, 0.004, 0.004 }, "" },
        { "0.005 rounds up each time", { 0.005, 0.005 }, "0.02" },
        { "millions", { 999999.99, 2500000.01 }, "3,500,000.00" },
        { "a negative capital", { 100, -150.25 }, "-50.25" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws->QLI.clear();
        ws->PreviewQueue.clear();
        int32_t day = kJan2021;
        for (double k : c.capitals)
            addLine(day++, k);
        printAll();
        EXPECT_EQ(trimmed(ws->RPT.V_KT), c.total);
        EXPECT_EQ(trimmed(textOf(pages().back(), 50)), c.total);
        ws->report.reset();
    }
}

TEST_F(PrintPhaseTest, EmptyStatementHasOnePageWithBlankTotalsAndZeroToPay)
{
    printAll();
    ASSERT_EQ(pages().size(), 1u);
    const print::Page& page = pages().front();
    EXPECT_EQ(itemsOf(page, kDateControl).size(), 0u);
    EXPECT_EQ(itemsOf(page, 13).size(), 1u);
    EXPECT_EQ(itemsOf(page, kTotalsLabel).size(), 1u);
    EXPECT_EQ(trimmed(textOf(page, 50)), "");
    EXPECT_EQ(trimmed(textOf(page, 51)), "");
    EXPECT_EQ(trimmed(textOf(page, 52)), "");
    EXPECT_EQ(trimmed(textOf(page, 27)), "0");
    EXPECT_EQ(ws->RPT.VALOR, std::string(13, ' '));
}

TEST_F(PrintPhaseTest, ExemptValueIsTheLoanLessItsAdjustment)
{
    struct Case {
        double valor, ajuste;
        const char* held; // RPT.VLR_EXC through "n11.2"
        const char* printed; // through "n9"
    };
    const Case cases[] = {
        { 1000, 250.5, "749.50", "750" },
        { 1234.56, 0, "1,234.56", "1,235" },
        { 0, 0, "0.00", "0" },
        // Wider than its picture: held whole, printed whole.
        { 12500000, 0, "12,500,000.00", "12,500,000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ws->MSP.VALOR = c.valor;
        ws->MSP.VLR_AJUSTE = c.ajuste;
        printAll();
        EXPECT_EQ(trimmed(ws->RPT.VLR_EXC), c.held);
        EXPECT_EQ(trimmed(textOf(pages().front(), 25)), c.printed);
        ws->report.reset();
    }
}

TEST_F(PrintPhaseTest, DatesAndNumbersOfTheLoanBand)
{
    ws->MSP.F_PRESTAMO = kJan2021;
    ws->MSP.F_APROBADO = 0; // an empty date prints blank
    ws->MSP.F_INICIO = kJan2021 + 59;
    ws->MSP.PLAZO = 24;
    ws->MSP.I = 18.5;
    ws->MSP.VALOR = 12500000;
    printAll();
    const print::Page& page = pages().front();
    EXPECT_EQ(textOf(page, 24), "01.01.2021");
    EXPECT_EQ(trimmed(textOf(page, 29)), "");
    EXPECT_EQ(textOf(page, 32), "01.03.2021");
    EXPECT_EQ(trimmed(textOf(page, 14)), "24");
    EXPECT_EQ(trimmed(textOf(page, 22)), "18.50");
    EXPECT_EQ(trimmed(textOf(page, 39)), "12,500,000");
    EXPECT_EQ(textOf(page, 7), "31.01.2021");
}

TEST_F(PrintPhaseTest, ConceptDescriptionsAreLookedUpLineByLine)
{
    ASSERT_TRUE(insert(host::CPTRecord { "0100", "Capital libranza" }));
    ASSERT_TRUE(insert(host::CPTRecord { "0200", "Intereses" }));
    addLine(kJan2021, 1, 0, 0, 0, "0100");
    addLine(kJan2021 + 1, 1, 0, 0, 0, "0100");
    addLine(kJan2021 + 2, 1, 0, 0, 0, "9999"); // not in CPT
    addLine(kJan2021 + 3, 1, 0, 0, 0, "0200");
    addLine(kJan2021 + 4, 1, 0, 0, 0, "    "); // blank: not looked up
    output::startProgressPhase(*ws, ws->QLI.count());
    printAll();
    std::vector<std::string> printed;
    for (const auto& item : itemsOf(pages().front(), 47))
        printed.push_back(trimmed(item.text));
    EXPECT_EQ(printed,
        (std::vector<std::string> { "Capital libranza", "Capital libranza", "", "Intereses", "" }));
    // The buffer keeps the last concept that had a code.
    EXPECT_EQ(ws->CPT.CONCEPTO, "0200");
    // The line pass counts one progress item per line.
    EXPECT_EQ(ws->progress.processed, 5);
    EXPECT_EQ(ws->progress.percentage, 100);
}

TEST_F(PrintPhaseTest, FontOverrideReachesNumberedControlsOnly)
{
    host::SYF.SLCFONT = 1;
    host::SYF.TYPEFACE = platform::fixedText("Courier New", 20);
    host::SYF.FONTSIZE = 10;
    host::SYF.FONTCOLOR = 0x0000FF;
    host::SYF.FONTSTYLE = 700 | output::kFontItalic;
    addLines(2);
    printAll();
    const print::FontSpec expected { "Courier New", 10, 700, true, false, false, 0x0000FF, 1 };
    EXPECT_EQ(output::overrideFont(host::SYF), expected);

    const print::FontSpec layoutFont { "Arial", 8, 400, false, false, false, -1, 0 };
    const print::FontSpec black { "Arial", 8, 400, false, false, false, 0, 0 };
    int numbered = 0, labels = 0;
    for (const auto& item : pages().front().items) {
        if (item.controlNumber > 0) {
            ++numbered;
            EXPECT_EQ(item.font, expected) << "control " << item.controlNumber;
        } else {
            ++labels;
            // The title has its own black font, the loan labels the report's.
            EXPECT_EQ(item.font, item.text == "Impresion de Libranzas" ? black : layoutFont)
                << item.text;
        }
    }
    EXPECT_EQ(labels, 6);
    EXPECT_EQ(numbered, 10 + 3 + 28 + 2 * 7 + 25);
}

TEST_F(PrintPhaseTest, WithoutOverrideControlsKeepTheLayoutFonts)
{
    printAll();
    const print::FontSpec layoutFont { "Arial", 8, 400, false, false, false, -1, 0 };
    const print::FontSpec black { "Arial", 8, 400, false, false, false, 0, 0 };
    for (const auto& item : pages().front().items) {
        const bool employeeBand = item.controlNumber >= 11 && item.controlNumber <= 13;
        const bool title = item.controlNumber == 0 && item.text == "Impresion de Libranzas";
        EXPECT_EQ(item.font, employeeBand || title ? black : layoutFont)
            << item.controlNumber << " " << item.text;
    }
}

TEST_F(PrintPhaseTest, LandscapeTurnsThePaper)
{
    host::SYF.LANDSCAPE = 1;
    printAll();
    EXPECT_TRUE(ws->report->landscape());
    EXPECT_EQ(pages().front().width, 11000);
    EXPECT_EQ(pages().front().height, 8500);
}

TEST_F(PrintPhaseTest, PagesAreListedInThePreviewQueue)
{
    addLines(40);
    printAll();
    ASSERT_EQ(pages().size(), 2u);
    ASSERT_EQ(ws->PreviewQueue.size(), 2u);
    for (const std::string& file : ws->PreviewQueue) {
        int width = 0, height = 0;
        EXPECT_TRUE(print::wmfPageSize(file, width, height)) << file;
        EXPECT_EQ(width, 8500);
        EXPECT_EQ(height, 11000);
    }
}

} // namespace
} // namespace tavro::test
