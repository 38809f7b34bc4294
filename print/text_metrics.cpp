#include "print/text_metrics.h"

#include "platform/text.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace tavro::print {

using platform::clip;
namespace {

// Text is measured in the page images' own units, 1440 to the inch, where a
// font of whole points has a whole number of units to the em (8 points: 160).
// The player draws with the same pixel size, so a measured width is exactly
// the drawn one (a fractional size such as 8 points at 1200 dpi, 133.3 dots,
// would be rounded by the font engine).
constexpr double kUnitsPerInch = 1440.0;

QFont measuringFont(const FontSpec& fontSpec)
{
    QFont font = qtFont(fontSpec);
    font.setPixelSize(
        int(std::lround((fontSpec.points > 0 ? fontSpec.points : 8) * kUnitsPerInch / 72.0)));
    return font;
}

// The cursor positions of one laid-out line of the text, in the font's own
// units: a ligature's advance is shared among its characters, so every
// character has its own place.
std::vector<double> layoutPositions(const QString& string, const QFont& font)
{
    QTextLayout layout(string, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<double> positions(size_t(string.size()) + 1, 0.0);
    if (!line.isValid())
        return positions;
    for (int i = 1; i <= string.size(); ++i)
        positions[size_t(i)] = line.cursorToX(i);
    return positions;
}

// Every printable Latin-1 character once, then the pairs that fonts most
// often join: laid out as one line, each must begin where the advances
// before it end.
QString latin1Probe()
{
    QString probe;
    for (char16_t c = 0x20; c < 0x100; ++c) {
        if (isPrintableLatin1(QString(QChar(c))))
            probe += QChar(c);
    }
    probe += QStringLiteral("ffi ffl fi fl ff Th st ct AV Ta Yo LT ''\"\" ...--");
    return probe;
}

// A report font as measured, kept per thread: making a QFont and its
// metrics anew resolves the face through fontconfig each time, and laying
// out a line shapes it. With kerning off, a font whose characters of Latin-1
// keep their own advances side by side (no ligature, no contextual form)
// measures a text of them by adding up the advances of its characters, each
// shaped once; the sums are those of the laid-out line, to the last bit,
// since every advance is a whole number of 64ths. A font that does not keep
// them, and every text with another character, is laid out in full.
struct FontMeasure {
    FontSpec key;
    QFont font;
    QFontMetricsF metrics;
    bool additive = false;
    double advance[256];

    FontMeasure(const FontSpec& s, const QFont& f)
        : key(s)
        , font(f)
        , metrics(f)
    {
        std::fill(std::begin(advance), std::end(advance), -1.0);
        const QString probe = latin1Probe();
        const std::vector<double> laidOut = layoutPositions(probe, font);
        double at = 0;
        additive = true;
        for (qsizetype i = 0; i < probe.size() && additive; ++i) {
            if (laidOut[size_t(i)] != at)
                additive = false;
            at += advanceOf(probe[i].unicode());
        }
        additive = additive && laidOut.back() == at;
    }

    double advanceOf(char16_t c)
    {
        if (advance[c] < 0)
            advance[c] = metrics.horizontalAdvance(QString(QChar(c)));
        return advance[c];
    }

    // Whether the text can be measured by adding up its characters.
    bool adds(const QString& text) const { return additive && isPrintableLatin1(text); }
};

FontMeasure& measureOf(const FontSpec& fontSpec)
{
    // Never destroyed: a thread's fonts may outlive the application object,
    // and a font released after it would reach into its freed font cache.
    thread_local std::vector<std::unique_ptr<FontMeasure>>& fonts
        = *new std::vector<std::unique_ptr<FontMeasure>>;
    for (const auto& m : fonts) {
        if (m->key == fontSpec)
            return *m;
    }
    // A statement uses a handful of fonts; the list never needs trimming,
    // but stays bounded whatever a caller does.
    if (fonts.size() >= 64)
        fonts.clear();
    fonts.push_back(std::make_unique<FontMeasure>(fontSpec, measuringFont(fontSpec)));
    return *fonts.back();
}

double toThousandths(double units)
{
    return units * 1000.0 / kUnitsPerInch;
}

} // namespace

bool isPrintableLatin1(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x100)
            return false;
    }
    return true;
}

bool drawsLatin1ByAdvances(const QFont& font)
{
    struct Checked {
        QFont font;
        bool byAdvances;
    };
    // Never destroyed, as the measured fonts above.
    thread_local std::vector<Checked>& checked = *new std::vector<Checked>;
    for (const Checked& c : checked) {
        if (c.font == font)
            return c.byAdvances;
    }
    const QString probe = latin1Probe();
    const QRawFont raw = QRawFont::fromFont(font);
    const QVector<quint32> glyphs = raw.glyphIndexesForString(probe);
    bool byAdvances = raw.isValid() && glyphs.size() == probe.size() && !glyphs.contains(0u);
    if (byAdvances) {
        const QVector<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        const std::vector<double> laidOut = layoutPositions(probe, font);
        double at = 0;
        for (qsizetype i = 0; i < glyphs.size() && byAdvances; ++i) {
            byAdvances = laidOut[size_t(i)] == at && advances[i].y() == 0;
            at += advances[i].x();
        }
        byAdvances = byAdvances && laidOut.back() == at;
    }
    if (checked.size() >= 64)
        checked.clear();
    checked.push_back(Checked { font, byAdvances });
    return byAdvances;
}

QStringList fontFamilies(const std::string& face)
{
    QStringList families { QString::fromStdString(face.empty() ? std::string("Arial") : face) };
    const QString f = families.front().toLower();
    if (f == QLatin1String("arial") || f == QLatin1String("helvetica"))
        families << QStringLiteral("Liberation Sans");
    else if (f == QLatin1String("times new roman") || f == QLatin1String("times"))
        families << QStringLiteral("Liberation Serif");
    else if (f == QLatin1String("courier new") || f == QLatin1String("courier"))
        families << QStringLiteral("Liberation Mono");
    if (!families.contains(QStringLiteral("Liberation Sans")))
        families << QStringLiteral("Liberation Sans");
    return families;
}

QFont qtFont(const FontSpec& fontSpec)
{
    QFont font;
    font.setFamilies(fontFamilies(fontSpec.face));
    font.setPointSizeF(fontSpec.points > 0 ? fontSpec.points : 8);
    font.setWeight(QFont::Weight(std::clamp(fontSpec.weight > 0 ? fontSpec.weight : 400, 1, 1000)));
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setStrikeOut(fontSpec.strikeout);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textWidth(const std::string& text, const FontSpec& font)
{
    FontMeasure& measure = measureOf(font);
    const QString string = QString::fromStdString(text);
    if (!measure.adds(string))
        return toThousandths(measure.metrics.horizontalAdvance(string));
    double width = 0;
    for (QChar c : string)
        width += measure.advanceOf(c.unicode());
    return toThousandths(width);
}

std::vector<double> textPositions(const std::string& text, const FontSpec& font)
{
    FontMeasure& measure = measureOf(font);
    const QString string = QString::fromStdString(text);
    std::vector<double> positions;
    if (measure.adds(string)) {
        positions.reserve(size_t(string.size()) + 1);
        double at = 0;
        positions.push_back(0.0);
        for (QChar c : string) {
            at += measure.advanceOf(c.unicode());
            positions.push_back(toThousandths(at));
        }
        return positions;
    }
    positions = layoutPositions(string, measure.font);
    for (double& p : positions)
        p = toThousandths(p);
    return positions;
}

double textHeight(const FontSpec& font)
{
    const QFontMetricsF& metrics = measureOf(font).metrics;
    return toThousandths(metrics.ascent() + metrics.descent());
}

int textLeft(const PageItem& item)
{
    if (item.justify == Justify::Left)
        return item.x;
    const double width = textWidth(clip(item.text), item.font);
    if (item.justify == Justify::Right)
        return int(std::lround(item.x + item.width - item.inset - width));
    return int(std::lround(item.x + (item.width - width) / 2.0));
}

} // namespace tavro::print
