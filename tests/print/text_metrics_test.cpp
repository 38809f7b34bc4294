#include "print/text_metrics.h"

#include "print/font_file.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavro::print::FontSpec;

// The reference: Qt's own line layout of the text (the test alone links Qt
// Gui), in the font the page player draws with: the report font's families,
// kerning and hinting off, at the page images' 20 units to the point.
QFont qtFontOf(const FontSpec& wanted)
{
    QFont font;
    QStringList families;
    for (const std::string& f : tavro::print::fontFamilies(wanted.face))
        families << QString::fromStdString(f);
    font.setFamilies(families);
    font.setWeight(QFont::Weight(wanted.weight > 0 ? wanted.weight : 400));
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strikeout);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(int(std::lround((wanted.points > 0 ? wanted.points : 8) * 1440.0 / 72.0)));
    return font;
}

// Where each character of the text begins in one laid-out line of the font,
// thousandths of an inch: the measure the page images are placed by.
std::vector<double> laidOut(const std::string& text, const FontSpec& wanted)
{
    const QString string = QString::fromStdString(text);
    QTextLayout layout(string, qtFontOf(wanted));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<double> at(size_t(string.size()) + 1, 0.0);
    for (int i = 1; i <= string.size(); ++i)
        at[size_t(i)] = line.cursorToX(i) * 1000.0 / 1440.0;
    return at;
}

const FontSpec kFonts[] = {
    FontSpec {},
    FontSpec { "Arial", 8, 700 },
    FontSpec { "Arial", 10, 400, true },
    FontSpec { "Times New Roman", 12 },
    FontSpec { "Times New Roman", 9, 700, true },
    FontSpec { "Courier New", 9 },
    FontSpec { "Arial", 7, 400, false, true },
    FontSpec { "DejaVu Sans", 8 },
    FontSpec { "DejaVu Serif", 11 },
};

std::string fontName(const FontSpec& font)
{
    return font.face + " " + std::to_string(font.points) + " weight " + std::to_string(font.weight)
        + (font.italic ? " italic" : "");
}

// Texts are shaped in the font file itself; the figures must be those of
// Qt's laid-out line to the last bit, or a page image or a PDF would move.
// Swept over the report's fonts (and fonts that join letters) and over texts
// of every kind the statement prints: amounts, dates, labels with accents,
// the long authorisation rows, pairs that fonts like to join, characters
// outside Latin-1 (dashes, quotes, the euro, other scripts, combining marks),
// tabs, soft hyphens and line breaks.
// Every character here is one the font has: Qt would draw a character the
// font lacks from another font, the PDF shows the font's missing glyph, and
// that is what it is measured at (below).
TEST(TextMetrics, PositionsAndWidthsAreThoseOfTheLaidOutLine)
{
    // DejaVu joins f and i: its texts take the shaped line, not the sums.
    std::string error;
    const tavro::print::FontFile* joining = tavro::print::FontFile::of({ "DejaVu Sans" }, error);
    ASSERT_NE(joining, nullptr) << error;
    ASSERT_EQ(joining->postScriptName(), "DejaVuSans") << "install fonts-dejavu-core";
    const FontSpec dejaVu { "DejaVu Sans", 8 };
    EXPECT_NE(tavro::print::textWidth("fi", dejaVu),
        tavro::print::textWidth("f", dejaVu) + tavro::print::textWidth("i", dejaVu));
    std::string everyLatin1;
    for (char32_t c = 0x20; c < 0x100; ++c) {
        if (c < 0x7F || c >= 0xA0)
            everyLatin1 += QString(QChar(char16_t(c))).toStdString();
    }
    const std::string texts[] = {
        "",
        " ",
        "1,234,567.89",
        "-1,000.00",
        "31.12.2026",
        "Empleado :",
        "Señores",
        "Los Autorizo para descontar de mi salario el valor del presente crédito que se me ha "
        "concedido. En caso de retiro o cuando el crédito",
        "office fluffy affine Thimble",
        "AVATAR Tango LTyo",
        "trailing blanks   ",
        everyLatin1,
        "Zürich € 5 — “quoted” ‘single’ … •",
        "naïve ĉapelo Łódź",
        "Ωμέγα and Кириллица in a row, 12 δρχ.",
        "e\xCC\x81te n\xCC\x83 combining",
        "soft\xC2\xADhyphen and \xC2\xAD at the end\xC2\xAD",
        "tab\tstops\t\tand\ta last\t",
        "a line\nand another\r\nthird",
        "fi\xEF\xAC\x81 ligature characters \xEF\xAC\x82",
    };
    for (const FontSpec& font : kFonts) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(fontName(font) + ": '" + text + "'");
            const std::vector<double> expected = laidOut(text, font);
            EXPECT_EQ(tavro::print::textPositions(text, font), expected);
            EXPECT_EQ(tavro::print::textWidth(text, font), expected.back());
        }
    }
}

// A character the report font lacks, here one beyond the 16-bit range (the page images carry code
// page 1252, which every report font has) is measured at the font's missing glyph, the one the PDF
// shows for it, and does not move the characters around it.
TEST(TextMetrics, CharacterTheFontLacksTakesTheMissingGlyph)
{
    for (const FontSpec& font : kFonts) {
        SCOPED_TRACE(fontName(font));
        std::string error;
        tavro::print::FontFile* file = tavro::print::FontFile::of(font, error);
        ASSERT_NE(file, nullptr) << error;
        ASSERT_EQ(file->glyph(0x10FFFD), 0u);
        const int pixels = font.points * 20;
        const double missing = double(file->advance64(0, pixels)) / 64.0 * 1000.0 / 1440.0;
        const std::vector<double> at = tavro::print::textPositions("a\xF4\x8F\xBF\xBD"
                                                                   "b",
            font);
        ASSERT_EQ(at.size(), 5u);
        const double a = tavro::print::textWidth("a", font);
        EXPECT_EQ(at[1], a);
        EXPECT_EQ(at[2], at[3]) << "inside the surrogate pair";
        EXPECT_DOUBLE_EQ(at[3] - at[1], missing);
        EXPECT_DOUBLE_EQ(at[4] - at[3], tavro::print::textWidth("b", font));
    }
}

// A row's height is the font's ascent and descent as the page player has them.
TEST(TextMetrics, HeightIsTheLaidOutLinesAscentAndDescent)
{
    for (const FontSpec& font : kFonts) {
        SCOPED_TRACE(fontName(font));
        const QFontMetricsF metrics(qtFontOf(font));
        EXPECT_EQ(tavro::print::textHeight(font),
            (metrics.ascent() + metrics.descent()) * 1000.0 / 1440.0);
    }
}

} // namespace
