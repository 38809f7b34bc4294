#include "print/text_metrics.h"

#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavro::print::FontSpec;

// Where each character of the text begins in one laid-out line of the font,
// thousandths of an inch: the measure the page images are placed by.
std::vector<double> laidOut(const std::string& text, const FontSpec& wanted)
{
    QFont font = tavro::print::qtFont(wanted);
    font.setPixelSize(int(std::lround((wanted.points > 0 ? wanted.points : 8) * 1440.0 / 72.0)));
    const QString string = QString::fromStdString(text);
    QTextLayout layout(string, font);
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

// Texts are measured character by character where the font allows it; the
// figures must be those of the laid-out line to the last bit, or a page
// image would move. Swept over the report's fonts and over texts of every
// kind the statement prints: amounts, dates, labels with accents, the long
// authorisation rows, pairs that fonts like to join, and characters outside
// Latin-1 that always take the full layout.
TEST(TextMetrics, PositionsAndWidthsAreThoseOfTheLaidOutLine)
{
    const FontSpec fonts[] = {
        FontSpec {},
        FontSpec { "Arial", 8, 700 },
        FontSpec { "Arial", 10, 400, true },
        FontSpec { "Times New Roman", 12 },
        FontSpec { "Courier New", 9 },
        FontSpec { "Arial", 7, 400, false, true },
    };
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
        "Zürich € 5 — “quoted”",
        "naïve ĉapelo",
    };
    for (const FontSpec& font : fonts) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(font.face + " " + std::to_string(font.points) + " weight "
                + std::to_string(font.weight) + ": '" + text + "'");
            const std::vector<double> expected = laidOut(text, font);
            EXPECT_EQ(tavro::print::textPositions(text, font), expected);
            EXPECT_EQ(tavro::print::textWidth(text, font), expected.back());
        }
    }
}

} // namespace
