// The statement layout as the module loads it: numbering, bands, the texts
// in code page 1252, the fields bound by their names, the index line, the
// progress window, and the reader's answer to a damaged layout text.
#include "output/fields.h"
#include "output/layout.h"

#include "statement_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tavro::test {
namespace {

using print::BandDef;
using print::ControlDef;
using print::ControlKind;

// Flattens the bands into one list, bands in their order and the controls of each band in theirs;
// the numbering and field order tests below rely on that order. The pointers lead into the
// definition's own vectors, so they hold only while the definition lives and its bands are left
// unchanged.
std::vector<const ControlDef*> allControls(const print::ReportDef& def)
{
    std::vector<const ControlDef*> out;
    for (const auto& band : def.bands)
        for (const auto& c : band.controls)
            out.push_back(&c);
    return out;
}

// Searches by number and returns the first match, or null when no control has it, so callers
// assert before they use the result. It suits numbers from 1 up: the unnumbered labels all carry
// 0, and asking for 0 would give only the first of them.
const ControlDef* control(const print::ReportDef& def, int number)
{
    for (const ControlDef* c : allControls(def))
        if (c->number == number)
            return c;
    return nullptr;
}

TEST(LayoutTest, CompiledInTextIsTheSourceFile)
{
    // The test main sets the source tree's folder.
    const std::filesystem::path source = std::getenv("TAVRO_SOURCE_DIR");
    // Binary mode keeps the line ends as they are on disk, because the comparison below is byte
    // for byte.
    std::ifstream in(source / "output" / "tavro001_layout.txt", std::ios::binary);
    // Stops here if the file did not open; otherwise the comparison would report a difference in
    // text and hide the real cause.
    ASSERT_TRUE(in) << "cannot read the layout source";
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(output::embeddedLayoutText(), text.str());
    EXPECT_EQ(output::layoutError(), "");
}

// The paper and area numbers here also make up the index line, so a change to them in the layout
// has to be carried into the index line test further down as well.
TEST(LayoutTest, ReportAttributes)
{
    const print::ReportDef& def = output::reportLayout();
    EXPECT_EQ(def.module, "TAVRO$TAVRO001");
    EXPECT_EQ(def.name, "P1$REPORT");
    EXPECT_EQ(def.paperKind, 256);
    EXPECT_EQ(def.paperWidth, 8500);
    EXPECT_EQ(def.paperHeight, 11000);
    EXPECT_FALSE(def.landscape);
    EXPECT_EQ(def.areaX, 354);
    EXPECT_EQ(def.areaY, 1604);
    EXPECT_EQ(def.areaWidth, 7781);
    EXPECT_EQ(def.areaHeight, 8875);
    // The font is compared as a whole. The -1 near its end stands for no colour, while fonts that
    // are explicitly black have 0 in that place.
    EXPECT_EQ(def.font, (print::FontSpec { "Arial", 8, 400, false, false, false, -1, 0 }));
}

// The page header and footer have number 0 and the detail bands count down from -1 in the order
// they are declared. The control counts add up to 11 + 3 + 33 + 7 + 25 + 0 = 79, the total that
// the next test expects, so a control added to a band changes both tests.
TEST(LayoutTest, BandsInDeclarationOrder)
{
    struct Expected {
        BandDef::Kind kind;
        int number, x, y, width, height;
        size_t controls;
        bool ownFont;
    };
    const Expected expected[] = {
        { BandDef::Kind::PageHeader, 0, 365, 990, 7813, 604, 11, false },
        { BandDef::Kind::Detail, -1, 0, 0, 0, 240, 3, true },
        { BandDef::Kind::Detail, -2, 0, 0, 0, 1760, 33, false },
        { BandDef::Kind::Detail, -3, 0, 0, 0, 177, 7, false },
        { BandDef::Kind::Detail, -4, 0, 0, 0, 3594, 25, false },
        { BandDef::Kind::PageFooter, 0, 354, 10500, 7823, 156, 0, false },
    };
    const auto& bands = output::reportLayout().bands;
    // Must stop on a mismatch: the loop runs over the loaded bands and uses the same index in the
    // expected table, so an extra band would read past its end.
    ASSERT_EQ(bands.size(), std::size(expected));
    for (size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE("band " + std::to_string(i));
        EXPECT_EQ(bands[i].kind, expected[i].kind);
        EXPECT_EQ(bands[i].number, expected[i].number);
        EXPECT_EQ(bands[i].x, expected[i].x);
        EXPECT_EQ(bands[i].y, expected[i].y);
        EXPECT_EQ(bands[i].width, expected[i].width);
        EXPECT_EQ(bands[i].height, expected[i].height);
        EXPECT_EQ(bands[i].controls.size(), expected[i].controls);
        // Checks only whether the band has a font of its own; the one band that does has its
        // values compared after the loop.
        EXPECT_EQ(bands[i].font.has_value(), expected[i].ownFont);
    }
    // The employee band's font is black, the report's has no colour.
    EXPECT_EQ(bands[1].font, (print::FontSpec { "Arial", 8, 400, false, false, false, 0, 0 }));
}

// Walks all controls across the bands, so it shows that the numbering runs on from band to band
// and does not start again in each one. 73 numbered controls and 6 labels make the 79.
TEST(LayoutTest, SeventyThreeNumberedControlsAndSixLabels)
{
    const auto controls = allControls(output::reportLayout());
    ASSERT_EQ(controls.size(), 79u);
    int expectedNumber = 1;
    std::vector<std::string> labels;
    for (const ControlDef* c : controls) {
        // A label has neither number nor name, so its text is the only way to identify it. It must
        // not advance the expected number, or the next numbered control would fail.
        if (c->number == 0) {
            EXPECT_TRUE(c->name.empty());
            labels.push_back(c->text);
            continue;
        }
        EXPECT_EQ(c->number, expectedNumber++) << c->name;
        EXPECT_EQ(c->name.front(), '?') << c->name;
    }
    // The counter is raised after each numbered control and therefore ends one past the last: 74 -
    // 1 = 73.
    EXPECT_EQ(expectedNumber - 1, 73);
    EXPECT_EQ(labels,
        (std::vector<std::string> { "Impresion de Libranzas",
            "Plazo :", "Prestamo No. :", "Clase :", "Valor Prestamo :", "Amortizacion :" }));
    // The title has a font of its own, black.
    const auto& header = output::reportLayout().bands[0];
    EXPECT_EQ(
        header.controls[1].font, (print::FontSpec { "Arial", 8, 400, false, false, false, 0, 0 }));

    // The attribute flag: control 1, the five loan labels, control 72.
    std::vector<std::string> flagged;
    // Numbered controls are listed by name and labels by text, as labels have no name. The result
    // keeps the layout order, which is why the five loan labels stand between the two named
    // controls.
    for (const ControlDef* c : controls)
        if (c->flag)
            flagged.push_back(c->number ? c->name : c->text);
    EXPECT_EQ(flagged,
        (std::vector<std::string> { "?GLO:EMPRESA", "Plazo :", "Prestamo No. :", "Clase :",
            "Valor Prestamo :", "Amortizacion :", "?STRING82:2" }));
}

// A sample of the controls, with at least one of each kind: field, page number, text and line.
// Positions are compared as the layout states them. Where the table has -1, width and height are
// both -1, as for control 5; the line, control 49, has a real height of 0.
TEST(LayoutTest, ControlsAsTheLayoutPlacesThem)
{
    struct Expected {
        int number;
        const char* name;
        ControlKind kind;
        int x, y, width, height;
        print::Justify justify;
        int inset;
        const char* picture;
    };
    using J = print::Justify;
    using K = ControlKind;
    const Expected expected[] = {
        { 1, "?GLO:EMPRESA", K::Field, 31, 21, 3573, 135, J::Center, 0, "s40" },
        { 2, "?GLO:HORA", K::Field, 6760, 365, 917, 135, J::Left, 0, "t4." },
        { 4, "?PAGECOUNT", K::PageNumber, 6375, 21, 1031, 135, J::Left, 0, "pPagina <<<#p" },
        { 5, "?STRING36", K::Text, 31, 198, -1, -1, J::Left, 0, "" },
        { 10, "?STRING39", K::Text, 5979, 365, 760, 135, J::Right, 0, "" },
        { 13, "?LOC:APELLNOMB", K::Field, 2823, 10, 4417, 177, J::Left, 0, "s35" },
        { 20, "?MSP:FORMAPAGO", K::Field, 1458, 656, -1, -1, J::Left, 0, "s1" },
        { 25, "?RPT:VLR_EXC", K::Field, 6750, 854, 1010, 177, J::Left, 0, "n9" },
        { 27, "?RPT:VALOR", K::Field, 1510, 1052, 1385, 177, J::Left, 0, "n11" },
        { 41, "?MSP:DESCRIPCION", K::Field, 1438, 448, 3823, 177, J::Left, 0, "s30" },
        { 43, "?QLI:FECHA", K::Field, 0, 21, 1156, 177, J::Right, 0, "d6." },
        { 46, "?QLI:V_K", K::Field, 1958, 21, -1, -1, J::Right, 60, "n-14.2b" },
        { 48, "?QLI:V_I", K::Field, 3219, 21, -1, -1, J::Right, 60, "n13.2b" },
        { 49, "?LINE1", K::Line, 1542, 83, 4917, 0, J::Left, 0, "" },
        { 50, "?RPT:V_KT", K::Field, 1958, 156, -1, -1, J::Right, 60, "n14.2b" },
        { 59, "?GLO:EMPRESA:3", K::Field, 5448, 1625, 2010, 177, J::Left, 0, "s30" },
        { 63, "?STRING74", K::Text, 5260, 1823, 7438, 177, J::Left, 0, "" },
        { 70, "?STRING82", K::Text, 4552, 2979, 260, 219, J::Left, 0, "" },
        { 73, "?STRING57", K::Text, 73, 156, 1063, 177, J::Right, 0, "" },
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // The row is found by number and then its name is compared, so a control that moved to
        // another number shows up as a wrong name before its other values are looked at.
        const ControlDef* c = control(output::reportLayout(), e.number);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, e.name);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->x, e.x);
        EXPECT_EQ(c->y, e.y);
        EXPECT_EQ(c->width, e.width);
        EXPECT_EQ(c->height, e.height);
        EXPECT_EQ(c->justify, e.justify);
        EXPECT_EQ(c->inset, e.inset);
        EXPECT_EQ(c->picture, e.picture);
        // None of the sampled controls has a font of its own. The title does, but it is an
        // unnumbered label and is covered by the test before this one.
        EXPECT_FALSE(c->font.has_value());
    }
}

TEST(LayoutTest, TextsAreCodePage1252BytesExactly)
{
    const print::ReportDef& def = output::reportLayout();
    // Each accented letter is one byte: F1 for n with tilde, E9 for e with acute. The literals are
    // cut after \xE9 because a hex escape takes in every hex digit that follows, so the d of
    // "dito" would become part of it; \xF1 needs no cut, as o is no hex digit. Blanks at either
    // end count too: control 57 begins with the one that separates it from the end of control 56.
    const std::map<int, std::string> expected = {
        { 53, "Se\xF1ores" },
        { 56,
            "Los Autorizo para descontar de mi salario el valor del presente cr\xE9"
            "dito que se me ha concedido. En caso de retiro o cuando el cr\xE9"
            "dito" },
        { 57,
            " se haga exigible Autorizo para descontar de mi liquidacion definitiva "
            "correspondiente e indemnizaciones el saldo pendiente mas los" },
        { 58,
            "intereses corrientes y moratorios a que halla lugar de esta obligacion, el cual "
            "se hara efectivo cuando " },
        { 60, "lo determine." },
        { 61, "Si se requiere de cobro judicial reconocere a " },
        { 63, "todo gasto de Honorarios Profesionales y" },
        { 64, "costos del proceso en que se incurra por el ejercicio de tal  acccion." },
        { 65, "Deudor " },
        { 66, std::string(36, '_') },
        { 67, "Codeudor " },
        { 68, std::string(31, '_') },
        { 5, "Sistema - Ostravik" },
        { 8, "Ref - Tavro" },
        { 6, "Fecha :" },
        { 73, "Totales .." },
    };
    for (const auto& [number, bytes] : expected) {
        SCOPED_TRACE("control " + std::to_string(number));
        // The map is walked in ascending control number, whatever the order of the entries above,
        // so failures come out in that order too.
        const ControlDef* c = control(def, number);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text, bytes);
    }
}

// Fixes which fields exist and in what order. Four of them show GLO:EMPRESA, three with an
// instance number, so the 36 fields stand for 33 different variables.
TEST(LayoutTest, ThirtySixFieldsNamedInTheirOrder)
{
    std::vector<std::string> fields;
    // Only controls of kind Field count. The page number control has a kind of its own and is left
    // out, although it has a picture as the fields do.
    for (const ControlDef* c : allControls(output::reportLayout()))
        if (c->kind == ControlKind::Field)
            fields.push_back(c->name);
    const std::vector<std::string> expected = {
        "?GLO:EMPRESA",
        "?GLO:HORA",
        "?MAM:DESCRIPCION",
        "?GLO:FECHA",
        "?GLO:USUARIO",
        "?MSP:EMPLEADO",
        "?LOC:APELLNOMB",
        "?MSP:PLAZO",
        "?MSP:N_PRESTAMO",
        "?MSP:CLASE_PRE",
        "?CMP:DESCRIPCION",
        "?MSP:AMORTIZACION",
        "?MSP:FORMAPAGO",
        "?FPF:DESCRIPCION",
        "?MSP:I",
        "?MSP:F_PRESTAMO",
        "?RPT:VLR_EXC",
        "?RPT:VALOR",
        "?MSP:F_APROBADO",
        "?MSP:FACTOR",
        "?MSP:F_INICIO",
        "?MSP:VALOR",
        "?MSP:DESCRIPCION",
        "?QLI:PAGADO",
        "?QLI:FECHA",
        "?QLI:CONCEPTO",
        "?QLI:V_S",
        "?QLI:V_K",
        "?LOC:DESCRIPCION",
        "?QLI:V_I",
        "?RPT:V_KT",
        "?RPT:V_IT",
        "?RPT:V_ST",
        "?GLO:EMPRESA:2",
        "?GLO:EMPRESA:3",
        "?GLO:EMPRESA:4",
    };
    EXPECT_EQ(fields, expected);
}

TEST(LayoutTest, ProgressWindow)
{
    const output::ProgressWindowDef& w = output::progressWindowLayout();
    EXPECT_EQ(w.module, "TAVRO$TAVRO001");
    EXPECT_EQ(w.name, "P1$PROGRESSWINDOW");
    EXPECT_EQ(w.title, "Progress...");
    EXPECT_EQ(w.width, 142);
    EXPECT_EQ(w.height, 59);
    EXPECT_TRUE(w.centred);
    using K = output::ProgressControlDef::Kind;
    using J = print::Justify;
    struct Expected {
        const char* name;
        K kind;
        int x, y, width, height;
        J justify;
        const char* text;
    };
    const Expected expected[] = {
        { "?PROGRESS:THERMOMETER", K::Thermometer, 15, 15, 111, 12, J::Left, "" },
        { "?PROGRESS:USERSTRING", K::Text, 0, 3, 141, 10, J::Center, "" },
        { "?PROGRESS:PCTTEXT", K::Text, 0, 30, 141, 10, J::Center, "" },
        { "?PROGRESS:CANCEL", K::Button, 45, 42, 50, 15, J::Left, "Cancel" },
    };
    // Guards both the indexing of the expected table in the loop and the direct use of the first
    // control after it.
    ASSERT_EQ(w.controls.size(), std::size(expected));
    for (size_t i = 0; i < w.controls.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const auto& c = w.controls[i];
        // The numbers start at 1 and follow the order of the list, so index 0 is control 1.
        EXPECT_EQ(c.number, int(i) + 1);
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.width, expected[i].width);
        EXPECT_EQ(c.height, expected[i].height);
        EXPECT_EQ(c.justify, expected[i].justify);
        EXPECT_EQ(c.text, expected[i].text);
    }
    // The range is checked for the thermometer alone, the first control: it runs from 0 to 100.
    EXPECT_EQ(w.controls[0].rangeLow, 0);
    EXPECT_EQ(w.controls[0].rangeHigh, 100);
}

// A damaged layout text is refused with the line and the fault named.
TEST(LayoutTest, DamagedTextIsRefusedWithTheLine)
{
    const std::string head = "report module=M name=R paper=256,8500,11000 orientation=portrait "
                             "area=354,1604,7781,8875 font=Arial,8,400\n"
                             "window module=M name=W title=T size=142,59 position=centered\n"
                             "band kind=detail number=-1 size=area,240\n";
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // Each text has one fault to find. In the 1252 case the euro sign, the first of the two
    // characters, does exist in that code page, so the refusal comes from the square root sign. In
    // the first case the band has no control yet, so the last number is 0 and 2 does not follow
    // it.
    const Case cases[] = {
        { "number out of order", head + "control no=2 name=?A kind=text at=0,0 size=1,1 text=x\n",
            "line 4: control number 2 follows 0" },
        { "unknown field", head + "control no=1 name=?A kind=text at=0,0 sise=1,1 text=x\n",
            "line 4: 'sise' is not a field" },
        { "open quote", head + "control no=1 name=?A kind=text at=0,0 size=1,1 text=\"x\n",
            "line 4: the quoted value of 'text' has no closing quote" },
        { "not in 1252",
            head
                + "control no=1 name=?A kind=text at=0,0 size=1,1 text=\"\xE2\x82\xAC ok "
                  "\xE2\x88\x9A\"\n",
            "line 4: the text" },
        { "bad picture", head + "control no=1 name=?A kind=field at=0,0 size=1,1 picture=q7\n",
            "line 4: picture=q7 is not a field picture" },
        { "control before band",
            "report module=M name=R paper=256,8500,11000 orientation=portrait area=1,1,1,1 "
            "font=Arial,8,400\ncontrol no=1 name=?A kind=text at=0,0 size=1,1 text=x\n",
            "line 2: a control before any band" },
        { "no report", "window module=M name=W title=T size=1,1 position=centered\n",
            "no report record" },
        { "bad size", head + "control no=1 name=?A kind=text at=0,0 size=1 text=x\n",
            "line 4: size=1 must hold 2 numbers" },
        { "same band twice", head + "band kind=detail number=-1 size=area,10\n",
            "line 4: band number -1 is used twice" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module and error for every case, so nothing left by one text can affect the
        // outcome of the next.
        output::LayoutModule layouts;
        std::string error;
        EXPECT_FALSE(output::parseLayout(c.text, layouts, error));
        // A false result alone would not tell which check refused the text, so the message must
        // contain the expected fault. It is matched as a part, which leaves the rest of the
        // wording free.
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// The compiled-in layout text with each `from` replaced once by its `to`.
std::string editedLayout(const std::vector<std::pair<std::string, std::string>>& edits)
{
    // Works on a copy and applies the edits in order, each to the result of the one before. Only
    // the first occurrence is replaced, so the search text has to be specific; the blank after a
    // name keeps it from matching a longer name that starts the same way.
    std::string text = output::embeddedLayoutText();
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        // An edit that finds nothing would leave the layout as it was and make a test pass or fail
        // for the wrong reason, so it counts as a failure. It cannot be an ASSERT, which needs a
        // function returning void.
        EXPECT_NE(at, std::string::npos) << from;
        // Replacing at npos would throw, so an edit without a match is skipped after it has been
        // reported.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The names of the fields are what binds them: a field named after no
// variable, or a variable no field names, is refused with that name.
TEST(LayoutTest, FieldNamesAreCheckedAgainstTheStatementsVariables)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* fault;
    };
    // The third case renames the field to MSP:VALOR with an instance number, which is a known
    // variable; the name itself is therefore accepted and what remains to report is that PLAZO has
    // lost its field. In the last case the control keeps its name but becomes text, which shows
    // that only controls of kind field satisfy a variable.
    const Case cases[] = {
        { "a name that is no variable", { { "name=?MSP:PLAZO ", "name=?MSP:PLAZOS" } },
            "the field name=?MSP:PLAZOS is no variable of the statement" },
        { "a record that is not bound", { { "name=?QLI:V_I ", "name=?QLX:V_I " } },
            "the field name=?QLX:V_I is no variable of the statement" },
        { "a variable without its field", { { "name=?MSP:PLAZO ", "name=?MSP:VALOR:2 " } },
            "no field of P1$REPORT is named ?MSP:PLAZO" },
        { "the only field of a variable made a label",
            { { "control no=22 name=?MSP:I             kind=field at=6750,656  size=594,177  "
                "picture=n5.2",
                "control no=22 name=?MSP:I             kind=text  at=6750,656  size=594,177  "
                "text=x" } },
            "no field of P1$REPORT is named ?MSP:I" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output::LayoutModule layouts;
        std::string error;
        EXPECT_FALSE(output::parseLayout(editedLayout(c.edits), layouts, error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
    // The counterpart: the unedited text is accepted, so the refusals above are due to the edits.
    output::LayoutModule layouts;
    std::string error;
    EXPECT_TRUE(output::parseLayout(output::embeddedLayoutText(), layouts, error)) << error;
}

TEST(LayoutTest, AnInstanceNumberNamesTheSameVariable)
{
    // Only a colon followed by nothing but digits is cut off, however many digits there are: both
    // :2 and :12 go, while a bare colon and :2a stay. ?STRING82:2 also stays whole; the colon
    // before its number is the only one it has, whereas GLO:EMPRESA:2 has another before it.
    const std::pair<const char*, const char*> cases[] = {
        { "?GLO:EMPRESA:2", "?GLO:EMPRESA" },
        { "?GLO:EMPRESA:12", "?GLO:EMPRESA" },
        { "?GLO:EMPRESA", "?GLO:EMPRESA" },
        { "?MSP:I", "?MSP:I" },
        { "?GLO:EMPRESA:", "?GLO:EMPRESA:" },
        { "?GLO:EMPRESA:2a", "?GLO:EMPRESA:2a" },
        { "?STRING82:2", "?STRING82:2" },
    };
    for (const auto& [name, variable] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(output::variableNameOf(name), variable);
    }
}

// The first line of the page-image index is the layout's own numbers.
TEST(LayoutTest, IndexLineIsBuiltFromTheLayoutsNumbers)
{
    // AT takes the report area, PAPER the paper kind and size, and DETAIL the height of band -1,
    // here 240. The heights of the other detail bands do not appear.
    EXPECT_EQ(output::indexFirstLine(output::reportLayout()),
        "#REPORT,AT(354,1604,7781,8875),PAPER(256,8500,11000)#DETAIL,AT(,,,240)");
    // A fixed string would pass the check above, so every number in the line is changed in a copy
    // of the layout and has to come through: area, paper, and 240 to 250 for the band.
    output::LayoutModule layouts;
    std::string error;
    ASSERT_TRUE(output::parseLayout(editedLayout({ { "paper=256,8500,11000", "paper=9,8268,11693" },
                                        { "area=354,1604,7781,8875", "area=300,1500,7600,9000" },
                                        { "band kind=detail number=-1 size=area,240",
                                            "band kind=detail number=-1 size=area,250" } }),
        layouts, error))
        << error;
    EXPECT_EQ(output::indexFirstLine(layouts.report),
        "#REPORT,AT(300,1500,7600,9000),PAPER(9,8268,11693)#DETAIL,AT(,,,250)");
}

// Adds to the statement fixture a way to print one band from an edited layout, taking the same
// steps each time: parse, rename, register, bind, create, print. The cases can then differ in the
// layout text alone.
class CreateReportTest : public StatementOutputTest {
protected:
    // The loan band of a report made from this layout text, under its own
    // name, with the fields bound by their names: control number -> text.
    std::map<int, std::string> loanBandOf(const std::string& layoutText, const std::string& name)
    {
        output::LayoutModule layouts;
        std::string error;
        EXPECT_TRUE(output::parseLayout(layoutText, layouts, error)) << error;
        // The new name has to be set before registering, because the report is created from module
        // and name only. It also keeps the edited layout apart from the statement's own P1$REPORT.
        layouts.report.name = name;
        print::registerLayout(layouts.report);
        std::vector<print::Variable> variables;
        EXPECT_TRUE(output::bindFields(layouts.report, *ws, variables, error)) << error;
        auto report
            = print::Report::create(output::kLayoutModule, name, std::move(variables), error);
        std::map<int, std::string> texts;
        EXPECT_TRUE(report) << error;
        // The failed EXPECT above does not end the function, so this return keeps a missing report
        // from being used; the caller then gets an empty map and its comparisons fail.
        if (!report)
            return texts;
        // The page is ended before it is read. Band -2 is the only one asked for, so the items of
        // interest are those of the loan band on the first page.
        report->open();
        report->printBand(-2);
        report->endPage();
        // Labels all have number 0 and would overwrite one another under that key, so only
        // numbered items are kept.
        for (const print::PageItem& item : report->pages().at(0).items)
            if (item.controlNumber != 0)
                texts[item.controlNumber] = item.text;
        return texts;
    }
};

// Swapping two names in a copy of the layout swaps what their controls show.
TEST_F(CreateReportTest, SwappingTwoNamesInTheLayoutSwapsWhatThePageShows)
{
    // The two values differ, otherwise a swap could not be seen on the page. They are set once and
    // serve both cases.
    ws->MSP.N_PRESTAMO = "1001";
    ws->MSP.CLASE_PRE = "LIBR";
    struct Case {
        const char* name;
        std::string layout;
        const char* prestamo; // control 15, after "Prestamo No. :"
        const char* clase; // control 16, after "Clase :"
    };
    // The swap goes through a third name. Without it, the second edit would find the name just
    // written by the first and turn it back, since the first occurrence is the one replaced. The
    // temporary name is gone before the text is parsed, and both variables still have a field, so
    // the layout is accepted.
    const Case cases[] = {
        { "P1$ASWRITTEN", output::embeddedLayoutText(), "1001", "LIBR" },
        { "P1$SWAPPED",
            editedLayout({ { "name=?MSP:N_PRESTAMO ", "name=?MSP:SWAPPED   " },
                { "name=?MSP:CLASE_PRE ", "name=?MSP:N_PRESTAMO" },
                { "name=?MSP:SWAPPED   ", "name=?MSP:CLASE_PRE " } }),
            "LIBR", "1001" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::string> texts = loanBandOf(c.layout, c.name);
        // Indexing the map yields an empty text for a control that was not printed, so a missing
        // control fails the comparison instead of throwing.
        EXPECT_EQ(texts[15], c.prestamo);
        EXPECT_EQ(texts[16], c.clase);
    }
}

TEST_F(CreateReportTest, ReportIsCreatedWithItsVariablesAndNotOpened)
{
    output::createReport(*ws);
    // The checks below go through the report, so the test ends here without one and prints the
    // last message shown, if there was any.
    ASSERT_TRUE(ws->report) << (toolkit->messages.empty() ? "" : toolkit->messages.back());
    EXPECT_TRUE(toolkit->messages.empty());
    // Creating stops short of printing: the report is not open yet and no page image is queued.
    // The highest control number, 73, agrees with the count of numbered controls in the layout.
    EXPECT_FALSE(ws->report->isOpen());
    EXPECT_EQ(ws->report->highestControlNumber(), 73);
    EXPECT_TRUE(ws->PreviewQueue.empty());
    // The layout can be looked up by module and name once the report has been created.
    EXPECT_EQ(print::findLayout("TAVRO$TAVRO001", "P1$REPORT") != nullptr, true);
}

} // namespace
} // namespace tavro::test
