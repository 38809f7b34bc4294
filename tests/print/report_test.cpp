// The banded report engine, tested through its composed pages: binding,
// page breaks, the page header and footer, natural sizes, justification,
// pictures, font override, landscape and the page images it writes.
#include "print/report.h"
#include "print/text_metrics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tavro::print;

namespace {

// Layouts are found by module and name together. Several tests register a changed layout under a
// name already used and rely on the later one taking its place.
const std::string kModule = "TEST$REPORTS";

// A width or height of -1 asks for the natural size, measured from the picture. The inset is the
// room kept free between a right-justified text and the right edge of its box.
ControlDef field(int number, int x, int y, int width, int height, const std::string& picture,
    Justify justify = Justify::Left, int inset = 0)
{
    ControlDef c;
    c.number = number;
    c.name = "?F" + std::to_string(number);
    c.kind = ControlKind::Field;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.picture = picture;
    c.justify = justify;
    c.inset = inset;
    return c;
}

// A label takes no variable. With number 0 it cannot be reached by setControlFont, and tests have
// to find it by its text.
ControlDef label(int number, int x, int y, int width, int height, const std::string& text,
    Justify justify = Justify::Left)
{
    ControlDef c;
    c.number = number;
    c.kind = ControlKind::Text;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = text;
    c.justify = justify;
    return c;
}

// The outer p's of the picture are not printed and "<<<#" is a place of four characters filled
// with blanks from the left: page 2 reads "Pagina", one blank, three more, then 2.
ControlDef pageNumber(int number, int x, int y)
{
    ControlDef c;
    c.number = number;
    c.name = "?PAGECOUNT";
    c.kind = ControlKind::PageNumber;
    c.x = x;
    c.y = y;
    c.width = 1031;
    c.height = 135;
    c.picture = "pPagina <<<#p";
    return c;
}

// The number is what printBand is called with; the layouts here use negative ones for detail
// bands.
BandDef detail(int number, int height, std::vector<ControlDef> controls)
{
    BandDef b;
    b.kind = BandDef::Kind::Detail;
    b.number = number;
    b.height = height;
    b.controls = std::move(controls);
    return b;
}

// A statement-like layout: a header with a field and the page number, an
// employee band and a loan band (2000 together), a 177 line band and a
// 3594 closing band, on the letter page with the 8875 page area at 1604.
//   fields in order: 1 company (header), 3 name (-1), 5 amount (-3),
//   6 concepto (-3), 8 total (-4)
ReportDef statementLayout(const std::string& name)
{
    // The page area ends at 1604 + 8875 = 10479, which leaves a bottom margin of 521 on paper
    // 11000 high. The break and landscape tests derive their numbers from these values.
    ReportDef r;
    r.module = kModule;
    r.name = name;
    r.areaX = 354;
    r.areaY = 1604;
    r.areaWidth = 7781;
    r.areaHeight = 8875;

    // The header stands on the paper itself and not in the page area: its field at 31, 21 comes
    // out at 31, 21, while the controls of detail bands are moved by areaX and by the top of their
    // band.
    BandDef header;
    header.kind = BandDef::Kind::PageHeader;
    header.x = 0;
    header.y = 0;
    header.height = 500;
    header.controls
        = { field(1, 31, 21, 3573, 135, "s40", Justify::Center), pageNumber(2, 6375, 21),
              label(0, 2094, 198, 3865, 135, "Impresion de Libranzas", Justify::Center) };
    header.controls[2].font = FontSpec { "Arial", 8, 400 };

    // The footer begins at 10500, below the end of the page area at 10479, so it takes no room
    // from the detail bands. It has no controls and adds no items to a page.
    BandDef footer;
    footer.kind = BandDef::Kind::PageFooter;
    footer.x = 354;
    footer.y = 10500;
    footer.height = 200;

    BandDef employee = detail(-1, 400,
        { label(4, 31, 10, 1177, 167, "Empleado :", Justify::Right),
            field(3, 1250, 10, 4417, 177, "s35") });
    // Controls without a font of their own take this one, which ReportFonts checks on the name
    // field.
    employee.font = FontSpec { "Arial", 9, 700 };
    BandDef loan = detail(-2, 1600, { label(0, 21, 63, 1396, 167, "Se\xF1ores") });
    BandDef line = detail(-3, 177,
        { field(5, 1958, 21, -1, -1, "n13.2b", Justify::Right, 60),
            field(6, 5448, 21, 479, 177, "s4") });
    // The rule has a number but takes no variable, so the amount of the closing band is the fifth
    // and last one bound.
    ControlDef rule;
    rule.number = 7;
    rule.kind = ControlKind::Line;
    rule.x = 1542;
    rule.y = 83;
    rule.width = 4917;
    rule.height = 0;
    BandDef closing
        = detail(-4, 3594, { rule, field(8, 1958, 156, -1, -1, "n14.2b", Justify::Right, 60) });

    // The order counts twice: variables bind along it, and BandFitsExactlyToTheAreaBottom changes
    // the closing band as bands[4]. A band put in before it would shift both.
    r.bands = { header, employee, loan, line, closing, footer };
    return r;
}

// The variables of statementLayout, and the report made with them.
struct StatementReport {
    // The report is given the addresses of these members and reads them when a band is printed, so
    // a test changes a value simply by assigning to it. For the same reason the struct has to stay
    // where it was made; a moved one would leave the report pointing at the old members.
    std::string company = "Compania de Prueba";
    std::string name = "Perez Gomez Juan";
    double amount = 1234.5;
    std::string concepto = "1001";
    double total = 0;
    // Declared after the variables, the report is destroyed before them and does not outlive what
    // it points to.
    std::unique_ptr<Report> report;

    // The layout is registered anew for each object, so a test needs no set-up of its own. The
    // report is opened here as well; tests that need a closed one call Report::create themselves.
    explicit StatementReport(const std::string& layoutName = "STATEMENT")
    {
        registerLayout(statementLayout(layoutName));
        std::string error;
        report = Report::create(kModule, layoutName,
            { Variable::text(&company), Variable::text(&name), Variable::real(&amount),
                Variable::text(&concepto), Variable::real(&total) },
            error);
        // A constructor cannot use gtest's ASSERT macros, so a failed creation is recorded and the
        // open below is guarded against the null report.
        EXPECT_TRUE(report) << error;
        if (report)
            report->open();
    }
    Report& operator*() { return *report; }
    Report* operator->() { return report.get(); }
};

// The pointers lead into the page's own items, in the order they were composed. They hold as long
// as the page lives and gets no further items.
std::vector<const PageItem*> itemsOf(const Page& page, int controlNumber)
{
    std::vector<const PageItem*> found;
    for (const PageItem& item : page.items)
        if (item.controlNumber == controlNumber)
            found.push_back(&item);
    return found;
}

// Null tells that the control was not printed on this page; tests that expect an item use the
// result without a check.
const PageItem* firstItem(const Page& page, int controlNumber)
{
    auto found = itemsOf(page, controlNumber);
    return found.empty() ? nullptr : found.front();
}

// Amounts are filled with blanks up to the width of their picture, and this leaves the digits
// alone. A text of blanks gives "", since the search for a first other character then finds none.
std::string trimmedText(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

} // namespace

// --- creation and binding ---------------------------------------------------

TEST(ReportCreate, UnknownLayoutIsAClearError)
{
    std::string error;
    auto report = Report::create(kModule, "NO$SUCH", {}, error);
    EXPECT_FALSE(report);
    EXPECT_NE(error.find("NO$SUCH"), std::string::npos) << error;
    EXPECT_NE(error.find("not registered"), std::string::npos) << error;
}

TEST(ReportCreate, VariableCountMustMatchTheFieldControls)
{
    registerLayout(statementLayout("COUNTS"));
    std::string a, b, c, d;
    // Both neighbours of the right count are tried, and none at all: one variable too many is
    // refused just like one missing. The same variable can be repeated because the count alone
    // decides here.
    for (size_t given : { 0u, 4u, 6u }) {
        SCOPED_TRACE(given);
        std::vector<Variable> vars(given, Variable::text(&a));
        std::string error;
        auto report = Report::create(kModule, "COUNTS", vars, error);
        EXPECT_FALSE(report);
        EXPECT_NE(
            error.find("has 5 field controls but " + std::to_string(given)), std::string::npos)
            << error;
    }
    std::string error;
    std::vector<Variable> vars(5, Variable::text(&a));
    // The message counts from one, so the null variable at index 2 is named "Variable 3". The
    // right count of five is needed to get as far as this check.
    vars[2] = Variable::text(nullptr);
    EXPECT_FALSE(Report::create(kModule, "COUNTS", vars, error));
    EXPECT_NE(error.find("Variable 3"), std::string::npos) << error;
}

TEST(ReportCreate, FindLayoutReturnsTheRegisteredOne)
{
    registerLayout(statementLayout("FOUND"));
    const ReportDef* layout = findLayout(kModule, "FOUND");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->bands.size(), 6u);
    // Letter case counts in the name, and a right name under another module finds nothing.
    EXPECT_EQ(findLayout(kModule, "found"), nullptr);
    EXPECT_EQ(findLayout("OTHER", "FOUND"), nullptr);
}

// Variables go to the field controls in declaration order over all bands,
// header first; the page number takes none.
TEST(ReportCreate, VariablesBindInDeclarationOrder)
{
    StatementReport r;
    r->printBand(-1);
    r->printBand(-3);
    r->printBand(-4);
    r->endPage();
    const Page& page = r->pages().at(0);
    EXPECT_EQ(firstItem(page, 1)->text, "Compania de Prueba");
    EXPECT_EQ(firstItem(page, 3)->text, "Perez Gomez Juan");
    // The n13.2b text is 13 characters wide with the digits at its end, so it is compared without
    // its blanks; the text fields come without any fill.
    EXPECT_EQ(trimmedText(firstItem(page, 5)->text), "1,234.50");
    EXPECT_EQ(firstItem(page, 6)->text, "1001");
    EXPECT_EQ(firstItem(page, 8)->text, std::string(14, ' ')); // 0 in a 'b' picture
}

// --- page composition ---------------------------------------------------------

TEST(ReportPages, PrintBandNeedsAnOpenReportAndAKnownBand)
{
    StatementReport r;
    // The layout has no detail band with either number. The refused calls do no lasting harm: the
    // report prints its next band as usual.
    EXPECT_FALSE(r->printBand(-9));
    EXPECT_FALSE(r->printBand(0));
    EXPECT_TRUE(r->printBand(-1));

    // A report that was created but not opened has its layout and variables and still refuses
    // bands until open is called.
    registerLayout(statementLayout("CLOSED"));
    std::string s, error;
    double v = 0;
    auto closed = Report::create(kModule, "CLOSED",
        { Variable::text(&s), Variable::text(&s), Variable::real(&v), Variable::text(&s),
            Variable::real(&v) },
        error);
    ASSERT_TRUE(closed) << error;
    EXPECT_FALSE(closed->isOpen());
    EXPECT_FALSE(closed->printBand(-1));
    EXPECT_TRUE(closed->open());
    EXPECT_TRUE(closed->printBand(-1));
}

// Employee and loan bands take 2000 of the first page: 38 line bands of 177
// fit below them, 50 on each further page.
TEST(ReportPages, LineBandsFillPagesAndBreak)
{
    struct Case {
        int lines;
        std::vector<int> perPage;
    };
    // After the first two bands 8875 - 2000 = 6875 remain, and 38 lines use 6726 of it; the 149
    // left are too few for one more. A further page holds 50 lines in 8850. The rows sit on both
    // sides of these limits: 88 lines fill two pages, and the 89th starts a third.
    const Case cases[] = {
        { 0, { 0 } },
        { 1, { 1 } },
        { 38, { 38 } },
        { 39, { 38, 1 } },
        { 88, { 38, 50 } },
        { 89, { 38, 50, 1 } },
        { 138, { 38, 50, 50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.lines));
        StatementReport r;
        r->printBand(-1);
        r->printBand(-2);
        for (int i = 0; i < c.lines; ++i)
            ASSERT_TRUE(r->printBand(-3));
        r->endPage();
        ASSERT_EQ(r->pageCount(), int(c.perPage.size()));
        for (size_t p = 0; p < c.perPage.size(); ++p) {
            const Page& page = r->pages()[p];
            EXPECT_EQ(page.number, int(p) + 1);
            // Control 6 occurs once in a line band, so its items count the bands on the page.
            const auto lines = itemsOf(page, 6);
            ASSERT_EQ(int(lines.size()), c.perPage[p]) << "page " << p + 1;
            // Stacked from the top of the page area, each directly below the one before.
            const int firstTop = p == 0 ? 1604 + 2000 : 1604;
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i]->y, firstTop + int(i) * 177 + 21);
            // The item stands 21 below the top of its band, so y - 21 + 177 is the band's lower
            // edge, which may touch the end of the page area at 10479 and not pass it.
            for (const auto* line : lines) {
                EXPECT_EQ(line->x, 354 + 5448);
                EXPECT_LE(line->y - 21 + 177, 1604 + 8875);
            }
        }
    }
}

// After k line bands, 6875 - 177 k remain; the 3594 closing band fits up to
// k = 18 (3689 left) and moves whole to the next page from k = 19 (3512).
TEST(ReportPages, ClosingBandThatDoesNotFitMovesWholeToTheNextPage)
{
    // The two values at the limit, with a page holding no line at all and one filled with 38 lines
    // on either side.
    for (int k : { 0, 18, 19, 38 }) {
        SCOPED_TRACE("lines " + std::to_string(k));
        StatementReport r;
        r->printBand(-1);
        r->printBand(-2);
        for (int i = 0; i < k; ++i)
            r->printBand(-3);
        r->printBand(-4);
        r->endPage();
        // The comparison is strict because a band as high as the room left still fits. The rule
        // and the total are checked together below, so a band divided between two pages would be
        // noticed.
        const bool moves = 6875 - 177 * k < 3594;
        ASSERT_EQ(r->pageCount(), moves ? 2 : 1);
        const Page& last = r->pages().back();
        const auto rules = itemsOf(last, 7);
        const auto totals = itemsOf(last, 8);
        ASSERT_EQ(rules.size(), 1u);
        ASSERT_EQ(totals.size(), 1u);
        // On a new page the band starts at the top of the area. Otherwise it follows the 2000 of
        // the first two bands and the lines: with 18 lines at 1604 + 2000 + 3186 = 6790.
        const int bandTop = moves ? 1604 : 1604 + 2000 + 177 * k;
        EXPECT_EQ(rules[0]->y, bandTop + 83);
        EXPECT_EQ(totals[0]->y, bandTop + 156);
        EXPECT_EQ(trimmedText(firstItem(last, 2)->text), moves ? "Pagina    2" : "Pagina    1");
        if (moves) {
            EXPECT_TRUE(itemsOf(r->pages()[0], 7).empty());
        }
    }
}

// A band exactly as high as what remains still fits; one unit more breaks.
TEST(ReportPages, BandFitsExactlyToTheAreaBottom)
{
    for (int extra : { 0, 1 }) {
        SCOPED_TRACE(extra);
        ReportDef layout = statementLayout("EXACT");
        // The employee band leaves 8475. With that height the closing band ends exactly at the
        // area's bottom and the report has one page; with 8476 it has two.
        layout.bands[4].height = 8875 - 400 + extra; // after the employee band
        registerLayout(layout);
        std::string s;
        double v = 0;
        std::string error;
        auto report = Report::create(kModule, "EXACT",
            { Variable::text(&s), Variable::text(&s), Variable::real(&v), Variable::text(&s),
                Variable::real(&v) },
            error);
        ASSERT_TRUE(report) << error;
        report->open();
        report->printBand(-1);
        report->printBand(-4);
        report->endPage();
        EXPECT_EQ(report->pageCount(), 1 + extra);
    }
}

TEST(ReportPages, HeaderOnEveryPageWithTheValuesAtThePagesStart)
{
    StatementReport r;
    r->printBand(-1);
    r->printBand(-2);
    for (int i = 0; i < 38; ++i)
        r->printBand(-3);
    // Page 1 is full with 38 lines, but the next page has not begun yet, so its header still picks
    // up this value. The one assigned after the next band comes too late for it.
    r.company = "Segunda Empresa";
    r.concepto = "2002";
    r->printBand(-3); // starts page 2
    r.company = "Tercera";
    r->endPage();
    ASSERT_EQ(r->pageCount(), 2);
    EXPECT_EQ(firstItem(r->pages()[0], 1)->text, "Compania de Prueba");
    EXPECT_EQ(firstItem(r->pages()[1], 1)->text, "Segunda Empresa");
    EXPECT_EQ(itemsOf(r->pages()[0], 6).back()->text, "1001");
    EXPECT_EQ(itemsOf(r->pages()[1], 6).front()->text, "2002");
    for (const Page& page : r->pages()) {
        SCOPED_TRACE(page.number);
        const PageItem* company = firstItem(page, 1);
        // The header's items have the layout's own coordinates on both pages, without the 354 and
        // 1604 of the page area.
        EXPECT_EQ(company->x, 31);
        EXPECT_EQ(company->y, 21);
        EXPECT_EQ(company->justify, Justify::Center);
        EXPECT_EQ(
            trimmedText(firstItem(page, 2)->text), "Pagina    " + std::to_string(page.number));
        EXPECT_EQ(page.width, 8500);
        EXPECT_EQ(page.height, 11000);
    }
}

TEST(ReportPages, EndPageGivesOnePageEvenWhenNothingWasPrinted)
{
    StatementReport r;
    // With no band printed, the first call still composes a page with its header, and the second
    // adds nothing to it.
    r->endPage();
    r->endPage();
    ASSERT_EQ(r->pageCount(), 1);
    EXPECT_EQ(firstItem(r->pages()[0], 1)->text, "Compania de Prueba");
    EXPECT_EQ(firstItem(r->pages()[0], 3), nullptr);

    StatementReport s;
    s->printBand(-1);
    s->endPage();
    s->endPage(); // nothing new since: no empty page
    EXPECT_EQ(s->pageCount(), 1);
    // A finished page does not end the report: the next band starts page 2.
    s->printBand(-1);
    s->endPage();
    EXPECT_EQ(s->pageCount(), 2);
}

// --- texts, pictures, sizes ---------------------------------------------------------

TEST(ReportFields, FieldsRenderThroughTheirPictures)
{
    // "number" serves as the real value and, cut to a whole number, as the long or the date
    // serial. "own" is the picture in which a Formatted text was written, needed to read it back
    // before it is shown through the control's picture.
    struct Case {
        const char* name;
        std::string picture;
        Variable::Kind kind;
        std::string text;
        double number;
        std::string own;
        std::string expected;
    };
    // The utf8 row has 5 characters in 10 bytes and keeps 4 in 8; a cut by bytes would keep two.
    // The buffer row gives its length, 12, so that the zero and the text after it do get into the
    // string. Serial 80358 is 1 January 2021, and 31 days later is 1 February; serial 0 shows as
    // 10 blanks.
    const Case cases[] = {
        { "text cut to s35", "s35", Variable::Kind::Text, std::string(40, 'N'), 0, "",
            std::string(35, 'N') },
        { "text cut to s1", "s1", Variable::Kind::Text, "CH", 0, "", "C" },
        { "utf8 text cut by characters", "s4", Variable::Kind::Text,
            "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1", 0, "", "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1" },
        { "zero-terminated buffer", "s40", Variable::Kind::Text, std::string("Empresa\0junk", 12),
            0, "", "Empresa" },
        { "real through n9 rounds", "n9", Variable::Kind::Real, "", 1234.56, "", "    1,235" },
        { "long through n5", "n5", Variable::Kind::Long, "", 24, "", "   24" },
        { "formatted deformatted first", "n14.2b", Variable::Kind::Formatted, "     1,234,567.89",
            0, "n17.2", "  1,234,567.89" },
        { "formatted blank is zero", "n14.2b", Variable::Kind::Formatted, "", 0, "n14.2b",
            std::string(14, ' ') },
        { "date text serial", "d6.", Variable::Kind::DateText, "80358   ", 0, "", "01.01.2021" },
        { "date serial", "d6.", Variable::Kind::Date, "", 80358 + 31, "", "01.02.2021" },
        { "empty date", "d6.", Variable::Kind::Date, "", 0, "", std::string(10, ' ') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDef layout;
        layout.module = kModule;
        // The name is used again in each round, so a row gets its own picture only because
        // registering replaces the layout before it.
        layout.name = "ONEFIELD";
        layout.areaY = 1000;
        layout.areaHeight = 5000;
        layout.bands = { detail(-1, 200, { field(1, 0, 0, 2000, 177, c.picture) }) };
        registerLayout(layout);
        // Variables take the address of what they show, and the rows are const. These copies give
        // them storage that lives until the band has been printed.
        std::string text = c.text;
        double real = c.number;
        int32_t serial = int32_t(c.number);
        Variable var;
        switch (c.kind) {
        case Variable::Kind::Text:
            var = Variable::text(&text);
            break;
        case Variable::Kind::Real:
            var = Variable::real(&real);
            break;
        case Variable::Kind::Long:
            var = Variable::longInt(&serial);
            break;
        case Variable::Kind::Date:
            var = Variable::date(&serial);
            break;
        case Variable::Kind::Formatted:
            var = Variable::formatted(&text, c.own);
            break;
        case Variable::Kind::DateText:
            var = Variable::dateText(&text);
            break;
        }
        std::string error;
        auto report = Report::create(kModule, "ONEFIELD", { var }, error);
        ASSERT_TRUE(report) << error;
        report->open();
        report->printBand(-1);
        // The page can be read before endPage: an item is there as soon as its band is printed.
        EXPECT_EQ(firstItem(report->pages()[0], 1)->text, c.expected);
    }
}

TEST(ReportFields, LayoutTextsAreCodePage1252)
{
    StatementReport r;
    r->printBand(-2);
    // This label has number 0 and is therefore searched by how its text begins. The layout holds
    // the single byte F1 for the third letter; the page has the two bytes C3 B1.
    const PageItem* senores = nullptr;
    for (const PageItem& item : r->pages()[0].items)
        if (item.kind == PageItem::Kind::Text && item.text.rfind("Se", 0) == 0)
            senores = &item;
    ASSERT_TRUE(senores);
    EXPECT_EQ(senores->text, "Se\xC3\xB1ores");
}

// Liberation Sans (Arial's metrics): digits 1139/2048 em, ',' and '.' 569/2048,
// ascent + descent 0.905 + 0.212 em; 8 points are 111.1 thousandths.
TEST(ReportFields, NaturalSizeIsTheFullWidthTextOfThePicture)
{
    // The expected sizes are worked out from the font's metrics and not with the engine's own
    // measuring. The amount has 10 digits and 3 separators: 13097 / 2048 = 6.395 em, about 711
    // thousandths. The total has 11 digits and comes to about 772.
    const double em = 8.0 / 72.0 * 1000.0;
    StatementReport r;
    r->printBand(-3);
    r->printBand(-4);
    const Page& page = r->pages()[0];
    const PageItem* amount = firstItem(page, 5); // n13.2b: 99,999,999.99
    const PageItem* total = firstItem(page, 8); // n14.2b: 999,999,999.99
    // The values printed are 1234.5 and 0, far shorter than the pictures, so a box measured on the
    // text shown would fail here.
    EXPECT_NEAR(amount->width, (10 * 1139 + 3 * 569) / 2048.0 * em, 2.0);
    EXPECT_NEAR(total->width, (11 * 1139 + 3 * 569) / 2048.0 * em, 2.0);
    EXPECT_NEAR(amount->height, (0.905 + 0.212) * em, 2.0);
    // Fixed sizes stay as the layout gives them.
    EXPECT_EQ(firstItem(page, 6)->width, 479);
    EXPECT_EQ(firstItem(page, 6)->height, 177);
}

// Regression: the capital column ("n-14.2b") was measured on its widest
// negative text, "-99,999,999.99", and so ended 1.8 points left of its total
// ("n14.2b", measured on "999,999,999.99") right below it. A sign position
// takes no room of its own: a picture with one is as wide as one without, and
// the amounts of both end at one place, whatever their sign and length.
TEST(ReportFields, SignedAndUnsignedPicturesOfOneWidthEndTogether)
{
    const std::pair<const char*, const char*> pictures[]
        = { { "n-14.2b", "n14.2b" }, { "n-13.2b", "n13.2b" }, { "n-9", "n9" } };
    for (const auto& [withSign, without] : pictures) {
        SCOPED_TRACE(withSign);
        ReportDef layout;
        layout.module = kModule;
        layout.name = std::string("SIGN") + withSign;
        layout.areaX = 354;
        layout.areaY = 1604;
        layout.areaHeight = 8875;
        // Both fields have the same x, inset and natural size and differ in the picture alone, so
        // a difference in where they end comes from the sign position.
        layout.bands
            = { detail(-3, 177, { field(1, 1958, 21, -1, -1, withSign, Justify::Right, 60) }),
                  detail(-4, 177, { field(2, 1958, 21, -1, -1, without, Justify::Right, 60) }) };
        registerLayout(layout);
        double line = 0;
        double total = 0;
        std::string error;
        auto report = Report::create(
            kModule, layout.name, { Variable::real(&line), Variable::real(&total) }, error);
        ASSERT_TRUE(report) << error;
        report->open();
        // The amounts run from one digit before the point to seven, in both signs. The total gets
        // the opposite sign in the same round, so the two pictures each show negative and positive
        // values right above one another.
        const double amounts[] = { 0.5, -0.5, 1234.5, -1234.5, 9999999, -9999999 };
        for (double amount : amounts) {
            line = amount;
            total = -amount;
            report->printBand(-3);
            report->printBand(-4);
        }
        const Page& page = report->pages()[0];
        const auto lines = itemsOf(page, 1);
        const auto totals = itemsOf(page, 2);
        ASSERT_EQ(lines.size(), std::size(amounts));
        ASSERT_EQ(totals.size(), std::size(amounts));
        // Equal boxes are the condition for equal ends, since the right edge of the box is what
        // the text is placed against.
        EXPECT_EQ(lines[0]->width, totals[0]->width);
        // textLeft gives the place where the text starts once it is justified in its box, and its
        // own width added to that gives its end.
        const auto end = [](const PageItem* item) {
            return textLeft(*item) + textWidth(item->text, item->font); // no trailing blanks
        };
        // Each text starts on a whole thousandth: it ends within half of one.
        const int column = totals[0]->x + totals[0]->width - 60;
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]->text + " over " + totals[i]->text);
            EXPECT_NEAR(end(lines[i]), column, 0.5);
            EXPECT_NEAR(end(totals[i]), column, 0.5);
        }
    }
}

TEST(ReportFields, NaturalSizeOfAFixedTextFollowsItsFont)
{
    ReportDef layout;
    layout.module = kModule;
    layout.name = "NATURAL";
    layout.areaY = 1000;
    layout.areaHeight = 5000;
    layout.bands = { detail(
        -1, 300, { label(1, 0, 0, -1, -1, "Deudor "), label(2, 0, 0, -1, -1, "Deudor ") }) };
    // The second label has the same text at twice the points, so its natural width must double.
    // The tolerance of 2 leaves room for rounding both widths to whole thousandths.
    layout.bands[0].controls[1].font = FontSpec { "Arial", 16, 400 };
    registerLayout(layout);
    std::string error;
    auto report = Report::create(kModule, "NATURAL", {}, error);
    ASSERT_TRUE(report) << error;
    report->open();
    report->printBand(-1);
    const Page& page = report->pages()[0];
    const int small = firstItem(page, 1)->width;
    const int big = firstItem(page, 2)->width;
    EXPECT_NEAR(small, textWidth("Deudor ", FontSpec {}), 1.0);
    EXPECT_NEAR(big, 2 * small, 2.0);
    // The comparisons above measure with the same function as the engine may use, so a wrong
    // measure could pass them. These limits are fixed: in Arial's widths "Deudor " with its blank
    // is about 3.56 em, some 395 thousandths at 8 points.
    EXPECT_GT(small, 300);
    EXPECT_LT(small, 500);
}

// The amounts end 60 in from the right edge of their natural box, whatever
// their length; a right-justified label ends at its box's edge.
TEST(ReportFields, RightJustificationWithInset)
{
    // From three characters up to 13, the full width of the picture: 98765432.1 is shown as
    // 98,765,432.10.
    for (double amount : { 0.5, 12.25, 1234.5, 98765432.1 }) {
        SCOPED_TRACE(amount);
        StatementReport r;
        r.amount = amount;
        r->printBand(-1);
        r->printBand(-3);
        const Page& page = r->pages()[0];
        const PageItem* item = firstItem(page, 5);
        EXPECT_EQ(item->justify, Justify::Right);
        EXPECT_EQ(item->inset, 60);
        std::string shown = item->text;
        // Trailing blanks would add to the measured width and move the end to the right. For a
        // text of blanks alone npos + 1 is 0, and the whole text would be erased.
        shown.erase(shown.find_last_not_of(' ') + 1);
        const double end = textLeft(*item) + textWidth(shown, item->font);
        EXPECT_NEAR(end, item->x + item->width - 60, 1.0);
        const PageItem* labelItem = firstItem(page, 4);
        const double labelEnd = textLeft(*labelItem) + textWidth("Empleado :", labelItem->font);
        // The label has no inset, so its text ends at areaX plus its own x and width, 1562.
        EXPECT_NEAR(labelEnd, 354 + 31 + 1177, 1.0);
    }
}

// --- fonts and orientation ---------------------------------------------------

TEST(ReportFonts, ControlBandAndReportFonts)
{
    StatementReport r;
    r->printBand(-1);
    r->printBand(-3);
    const Page& page = r->pages()[0];
    // A control takes its own font, else that of its band, else that of the report. Controls 1 and
    // 5 have neither of the first two and show the report's default.
    EXPECT_EQ(firstItem(page, 1)->font, FontSpec {}); // report font
    EXPECT_EQ(firstItem(page, 3)->font, (FontSpec { "Arial", 9, 700 })); // band font
    EXPECT_EQ(firstItem(page, 5)->font, FontSpec {});
}

TEST(ReportFonts, OverrideReachesOnlyNumberedControls)
{
    StatementReport r;
    // Numbers run from 1 to this value over all bands, which lets a caller change the whole report
    // without knowing its layout.
    EXPECT_EQ(r->highestControlNumber(), 8);
    const FontSpec courier { "Courier New", 10, 700, true, false, false, 0x0000FF, 1 };
    for (int n = 1; n <= r->highestControlNumber(); ++n)
        EXPECT_TRUE(r->setControlFont(n, courier)) << n;
    // Number 0 is shared by controls without a number of their own and is refused, as is the first
    // number past the highest.
    EXPECT_FALSE(r->setControlFont(0, courier));
    EXPECT_FALSE(r->setControlFont(9, courier));
    // The fonts are set before the bands are printed, as items take their font when they are
    // composed.
    r->printBand(-1);
    r->printBand(-2);
    r->printBand(-3);
    r->endPage();
    const Page& page = r->pages()[0];
    int numbered = 0;
    for (const PageItem& item : page.items) {
        SCOPED_TRACE(item.text);
        if (item.controlNumber > 0) {
            EXPECT_EQ(item.font, courier);
            ++numbered;
        } else {
            EXPECT_EQ(item.font.face, "Arial"); // the title and the loan band's label
            EXPECT_EQ(item.font.points, 8);
        }
    }
    // Controls 1 and 2 of the header, 3 and 4 of the employee band and 5 and 6 of the line. The
    // closing band with 7 and 8 is not printed here.
    EXPECT_EQ(numbered, 6);
}

TEST(ReportFonts, LandscapeTurnsThePaperAndKeepsBandsOnIt)
{
    StatementReport r;
    EXPECT_FALSE(r->landscape());
    // Orientation is set before the first band, because the page's size and the room for bands
    // follow from it.
    r->setLandscape(true);
    EXPECT_TRUE(r->landscape());
    r->printBand(-1);
    r->printBand(-2);
    for (int i = 0; i < 60; ++i)
        r->printBand(-3);
    r->endPage();
    // A full page without the first two bands has 8500 - 521 - 1604 = 6375 left for lines, enough
    // for 36; with the 24 of page 1 that makes the 60 printed.
    ASSERT_GE(r->pageCount(), 2);
    int lines = 0;
    for (const Page& page : r->pages()) {
        EXPECT_EQ(page.width, 11000);
        EXPECT_EQ(page.height, 8500);
        for (const PageItem* item : itemsOf(page, 6)) {
            EXPECT_LE(item->y + item->height, 8500);
            ++lines;
        }
    }
    // The total shows that no line was lost at a page break.
    EXPECT_EQ(lines, 60);
    // The layout's bottom margin (521) is kept: (8500 - 521 - 1604 - 2000) / 177 = 24.
    EXPECT_EQ(itemsOf(r->pages()[0], 6).size(), 24u);
}

// --- page images ----------------------------------------------------------------

TEST(ReportImages, FinishedPagesAreWrittenAndListed)
{
    // The list and the folder's name are declared outside the block, so that they are still there
    // to check after the report is destroyed.
    std::vector<std::string> list;
    std::string folder;
    {
        StatementReport r;
        r->printBand(-1);
        for (int i = 0; i < 48; ++i) // 47 fit: page 1 ends before the list is set
            r->printBand(-3);
        // A page gets its image when it is finished, and page 1 was finished without a list. The
        // 48th line is already on page 2; 49 more fill it and the last 50 fill page 3, so two
        // images are expected.
        r->setPageList(&list);
        for (int i = 0; i < 99; ++i)
            r->printBand(-3);
        r->endPage();
        ASSERT_EQ(r->pageCount(), 3);
        ASSERT_EQ(list.size(), 2u);
        folder = r->imageFolder();
        ASSERT_FALSE(folder.empty());
        // The file is numbered by its page and not by its place in the list.
        EXPECT_EQ(list[0], folder + "/page0002.wmf");
        EXPECT_EQ(list[1], folder + "/page0003.wmf");
        struct stat info { };
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The folder is open to its owner alone, which keeps the statements' contents from other
        // users of the machine.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        for (const std::string& file : list) {
            std::ifstream in(file, std::ios::binary);
            // The array starts as zeros, so a missing or too short file fails the comparisons
            // instead of leaving chance bytes to be compared.
            unsigned char key[4] = {};
            in.read(reinterpret_cast<char*>(key), 4);
            EXPECT_EQ(key[0], 0xD7);
            EXPECT_EQ(key[3], 0x9A);
            EXPECT_GT(std::filesystem::file_size(file), 200u);
        }
    }
    // The report removes its folder and images when it is destroyed; a caller who wants the files
    // must use them before that.
    EXPECT_FALSE(std::filesystem::exists(folder));
    for (const std::string& file : list)
        EXPECT_FALSE(std::filesystem::exists(file));
}

namespace {

// Records what a close sends to the printer.
class RecordingPrinter : public PagePrinter {
public:
    // Pages and job are kept as copies, since print receives references that need not hold after
    // the call returns.
    struct Call {
        std::vector<Page> pages;
        PrintJob job;
    };
    // The vector belongs to the test: the printer itself is handed over to installPagePrinter, and
    // this pointer is how its calls can still be seen.
    std::vector<Call>* calls;
    bool result = true;
    explicit RecordingPrinter(std::vector<Call>* c)
        : calls(c)
    {
    }
    bool print(const std::vector<Page>& pages, const PrintJob& job, std::string& error) override
    {
        // The call is recorded before the result is looked at, so a failing printer shows as well
        // what it was sent.
        calls->push_back(Call { pages, job });
        if (!result)
            error = "printer on fire";
        return result;
    }
};

} // namespace

TEST(ReportImages, CloseSendsThePagesOnlyWithFlushOnClose)
{
    std::vector<RecordingPrinter::Call> calls;
    for (bool flush : { false, true }) {
        SCOPED_TRACE(flush);
        calls.clear();
        // A fresh recorder is installed for each round and writes into the same vector, emptied
        // just before.
        installPagePrinter(std::make_unique<RecordingPrinter>(&calls));
        StatementReport r;
        std::vector<std::string> list;
        r->setPageList(&list);
        // The orientation is set on the report and left alone in the job, so the landscape flag
        // seen by the printer must have been carried over by close.
        r->setLandscape(true);
        r->printBand(-1);
        for (int i = 0; i < 30; ++i)
            r->printBand(-3);
        r->endPage();
        r->setFlushOnClose(flush);
        EXPECT_EQ(r->flushOnClose(), flush);
        PrintJob job;
        job.printer = "tavro-pdf";
        job.copies = 3;
        std::string error;
        EXPECT_TRUE(r->close(job, error)) << error;
        EXPECT_FALSE(r->isOpen());
        // Without the flag close still succeeds and closes the report, but nothing reaches the
        // printer.
        if (!flush) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        // The composed pages themselves, as many as the page list has images.
        ASSERT_EQ(calls[0].pages.size(), list.size());
        // The report's pages can still be read after close, which is what the copies are compared
        // with.
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(calls[0].pages[i].number, int(i) + 1);
            EXPECT_EQ(calls[0].pages[i].items.size(), r->pages()[i].items.size());
        }
        EXPECT_EQ(calls[0].job.printer, "tavro-pdf");
        EXPECT_EQ(calls[0].job.copies, 3);
        EXPECT_TRUE(calls[0].job.landscape);
    }
    // Without a page list no page image is written, and the pages still go
    // to the printer; a failing printer's error comes back.
    calls.clear();
    auto printer = std::make_unique<RecordingPrinter>(&calls);
    // The result has to be set before the printer is installed, because the move gives up
    // ownership and leaves this pointer null.
    printer->result = false;
    installPagePrinter(std::move(printer));
    StatementReport r;
    // No endPage follows: close itself finishes the page begun here, and the printer receives it
    // as the one page.
    r->printBand(-1);
    r->setFlushOnClose(true);
    std::string error;
    EXPECT_FALSE(r->close(PrintJob {}, error));
    EXPECT_EQ(error, "printer on fire");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pages.size(), 1u);
    // The folder exists even when no list was set; it just stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(r->imageFolder()));
    // The recorder points at this test's vector and must not stay installed after the vector is
    // gone.
    installPagePrinter(nullptr);
}

// A page image that cannot be written is left out of the list, and the
// report says why.
TEST(ReportImages, UnwritableImageFolderIsReported)
{
    const char* previous = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the text getenv returned. Afterwards the
    // old pointer serves just to tell an unset variable from an empty one.
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", "/proc", 1); // no folder can be made there, not even by root
    std::vector<std::string> list;
    // The report is made after TMPDIR is changed, and the page is finished before it is put back,
    // so the failing folder is in force whenever the report comes to make its own.
    StatementReport r;
    r->setPageList(&list);
    r->printBand(-1);
    r->endPage();
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(list.empty());
    EXPECT_NE(r->imageError().find("/proc"), std::string::npos) << r->imageError();
    // A failed image costs the image alone: the page is composed and counted, and the reason
    // stands in imageError.
    EXPECT_EQ(r->pageCount(), 1);
}

// Calls run on several threads at once, each with its own report: the
// pages of each are those a lone call composes.
TEST(ReportThreads, ReportsOnSeveralThreadsComposeTheSamePages)
{
    // The variables, the list and the report are local to each call. The layout name is the same,
    // so the threads also register and look up one layout at the same time.
    auto compose = [](std::vector<Page>& pages, std::vector<std::string>& images) {
        StatementReport r("THREADS");
        std::vector<std::string> list;
        r->setPageList(&list);
        r->printBand(-1);
        r->printBand(-2);
        for (int i = 0; i < 120; ++i) {
            // A different amount on each line makes the texts differ, so lines mixed up between
            // reports or out of order would show.
            r.amount = i * 1001.25;
            r->printBand(-3);
        }
        r->printBand(-4);
        r->endPage();
        pages = r->pages();
        // The files are looked for while the report is alive, since they go with it at the end of
        // the call; what is kept is the finding and not the path.
        for (const std::string& file : list)
            images.push_back(std::filesystem::exists(file) ? "ok" : "missing");
    };
    std::vector<Page> alone;
    std::vector<std::string> aloneImages;
    compose(alone, aloneImages);
    // The 120 lines take 38, 50 and 32. Page 3 then has 8875 - 5664 = 3211 left, too little for
    // the closing band of 3594, which makes a fourth page.
    ASSERT_EQ(alone.size(), 4u);

    constexpr int kThreads = 4;
    // The results get their full size before the threads start. Each thread writes to its own
    // element and nothing is resized meanwhile, so no lock is needed.
    std::vector<std::vector<Page>> pages(kThreads);
    std::vector<std::vector<std::string>> images(kThreads);
    std::vector<std::thread> threads;
    // The number is captured by value: a reference would follow the loop and could send two
    // threads to one element.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { compose(pages[size_t(t)], images[size_t(t)]); });
    // The results may be read only after the threads have been joined.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(images[size_t(t)], std::vector<std::string>(4, "ok"));
        // Sizes are asserted before the elements are compared by index, so a missing page or item
        // fails the test instead of reading past the end.
        ASSERT_EQ(pages[size_t(t)].size(), alone.size());
        for (size_t p = 0; p < alone.size(); ++p) {
            const auto& mine = pages[size_t(t)][p].items;
            ASSERT_EQ(mine.size(), alone[p].items.size());
            for (size_t i = 0; i < mine.size(); ++i) {
                EXPECT_EQ(mine[i].text, alone[p].items[i].text);
                EXPECT_EQ(mine[i].x, alone[p].items[i].x);
                EXPECT_EQ(mine[i].y, alone[p].items[i].y);
                EXPECT_EQ(mine[i].width, alone[p].items[i].width);
                EXPECT_EQ(mine[i].height, alone[p].items[i].height);
            }
        }
    }
}
