#include "platform/text_metrics.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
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
    font.setPixelSize(int(std::lround((fontSpec.points > 0 ? fontSpec.points : 8) * kUnitsPerInch / 72.0)));
    return font;
}

// The metrics of every font measured so far, kept per thread: making a
// QFont and its metrics anew resolves the face through fontconfig each time.
const QFontMetricsF& metricsOf(const FontSpec& fontSpec)
{
    struct Entry {
        FontSpec spec;
        QFontMetricsF metrics;
    };
    // Never destroyed: a thread's fonts may outlive the application object,
    // and a font released after it would reach into its freed font cache.
    thread_local std::vector<Entry>& fonts = *new std::vector<Entry>;
    for (const Entry& e : fonts) {
        if (e.spec == fontSpec)
            return e.metrics;
    }
    // A statement uses a handful of fonts; the list never needs trimming,
    // but stays bounded whatever a caller does.
    if (fonts.size() >= 64)
        fonts.clear();
    fonts.push_back(Entry { fontSpec, QFontMetricsF(measuringFont(fontSpec)) });
    return fonts.back().metrics;
}

double toThousandths(double units)
{
    return units * 1000.0 / kUnitsPerInch;
}

std::string withoutTrailingBlanks(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.substr(0, end);
}

} // namespace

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
    return toThousandths(metricsOf(font).horizontalAdvance(QString::fromStdString(text)));
}

std::vector<double> textPositions(const std::string& text, const FontSpec& font)
{
    // The cursor positions of one laid-out line: a ligature's advance is
    // shared among its characters, so every character has its own place.
    const QString string = QString::fromStdString(text);
    QTextLayout layout(string, measuringFont(font));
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
        positions[size_t(i)] = toThousandths(line.cursorToX(i));
    return positions;
}

double textHeight(const FontSpec& font)
{
    const QFontMetricsF& metrics = metricsOf(font);
    return toThousandths(metrics.ascent() + metrics.descent());
}

int textLeft(const PageItem& item)
{
    if (item.justify == Justify::Left)
        return item.x;
    const double width = textWidth(withoutTrailingBlanks(item.text), item.font);
    if (item.justify == Justify::Right)
        return int(std::lround(item.x + item.width - item.inset - width));
    return int(std::lround(item.x + (item.width - width) / 2.0));
}

} // namespace platform
