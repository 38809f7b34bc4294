#include "platform/text_metrics.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kDpi = 1200.0;

// A device whose only use is its resolution.
const QImage& measuringDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = int(std::lround(kDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

double toThousandths(double dots)
{
    return dots * 1000.0 / (measuringDevice().dotsPerMeterX() * 0.0254);
}

std::string withoutTrailingBlanks(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.substr(0, end);
}

} // namespace

QFont qtFont(const FontSpec& spec)
{
    QFont font(QString::fromStdString(spec.face.empty() ? std::string("Arial") : spec.face));
    font.setPointSizeF(spec.points > 0 ? spec.points : 8);
    font.setWeight(QFont::Weight(std::clamp(spec.weight > 0 ? spec.weight : 400, 1, 1000)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeout);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textWidth(const std::string& text, const FontSpec& font)
{
    const QFontMetricsF metrics(qtFont(font), &measuringDevice());
    return toThousandths(metrics.horizontalAdvance(QString::fromStdString(text)));
}

double textHeight(const FontSpec& font)
{
    const QFontMetricsF metrics(qtFont(font), &measuringDevice());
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
