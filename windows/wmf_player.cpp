// Plays the placeable Windows Metafiles of the page images back onto a
// QPainter. It understands the records a text-and-lines page is made of
// (those the writer emits, and the usual variants of them) and steps over
// every other record, keeping the object table right for the creates it does
// not draw.
#include "windows/wmf_player.h"

#include "platform/codepage.h"
#include "platform/translations.h"
#include "print/font_file.h"
#include "print/text_metrics.h"
#include "print/wmf.h"
#include "print/wmf_records.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tavro::windows {

using platform::cp1252ToUtf8;
using platform::qs;
using print::fontFamilies;
using print::isPrintableLatin1;
using print::readWmfHeader;
using print::WmfHeader;
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

using namespace print::wmf;

enum : uint16_t {
    kUpdateCp = 0x0001,
    kAlignRight = 0x0002,
    kAlignCenter = 0x0006,
    kAlignBottom = 0x0008,
    kAlignBaseline = 0x0018,
};

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    {
    }
    size_t size() const { return size_t(m_data.size()); }
    bool has(size_t offset, size_t bytes) const { return offset + bytes <= size(); }
    uint16_t u16(size_t offset) const
    {
        return uint16_t(
            uint8_t(m_data[qsizetype(offset)]) | uint8_t(m_data[qsizetype(offset + 1)]) << 8);
    }
    int16_t i16(size_t offset) const { return int16_t(u16(offset)); }
    uint32_t u32(size_t offset) const { return u16(offset) | uint32_t(u16(offset + 2)) << 16; }
    std::string bytes(size_t offset, size_t n) const
    {
        return std::string(m_data.constData() + offset, n);
    }

private:
    const QByteArray& m_data;
};

bool loadFile(const std::string& path, QByteArray& data, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = Platform::tr("Cannot open the page image '%1': %2")
                    .arg(qs(path), file.errorString())
                    .toStdString();
        return false;
    }
    data = file.readAll();
    return true;
}

// The Qt families of a report font's face: those the font file is found in.
QStringList qtFamilies(const std::string& face)
{
    QStringList families;
    for (const std::string& f : fontFamilies(face))
        families << QString::fromStdString(f);
    return families;
}

// Where each character of the text begins in one laid-out line of the font,
// in the font's own units.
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

// Whether texts of printable Latin-1 in this font may be drawn glyph by
// glyph at the font's own advances, exactly where a laid-out line puts
// them: the font has a glyph for each of them and joins none (no ligature,
// no contextual form, no kerning). Checked once per font and thread, on
// every printable Latin-1 character and the pairs that fonts most often join.
bool drawsLatin1ByAdvances(const QFont& font)
{
    struct Checked {
        QFont font;
        bool byAdvances;
    };
    // Never destroyed: a thread's fonts may outlive the application object,
    // and a font released after it would reach into its freed font cache.
    thread_local std::vector<Checked>& checked = *new std::vector<Checked>;
    for (const Checked& c : checked) {
        if (c.font == font)
            return c.byAdvances;
    }
    QString probe;
    for (char16_t c = 0x20; c < 0x100; ++c) {
        if (isPrintableLatin1(QString(QChar(c))))
            probe += QChar(c);
    }
    probe += QStringLiteral("ffi ffl fi fl ff Th st ct AV Ta Yo LT ''\"\" ...--");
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

// A font's glyphs for drawing texts of printable Latin-1 glyph by glyph, at
// the advances a laid-out line gives them, without shaping each text anew;
// glyph and advance per character, taken on first use.
struct GlyphFont {
    QRawFont raw;
    quint32 glyph[256] = {};
    double advance[256] = {};
    bool known[256] = {};

    void take(char16_t c)
    {
        const QVector<quint32> g = raw.glyphIndexesForString(QString(QChar(c)));
        glyph[c] = g.isEmpty() ? 0 : g.front();
        advance[c] = g.isEmpty() ? 0 : raw.advancesForGlyphIndexes(g).front().x();
        known[c] = true;
    }
};

struct Object {
    enum Kind { Font, Pen, Other } kind = Other;
    QFont font;
    double ascent = 0, descent = 0; // of the font, taken when it is created
    std::shared_ptr<GlyphFont> glyphs; // none: every text is laid out
    QPen pen;
    bool nullPen = false;
};

QColor colorOf(uint32_t ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

Object fontObject(const Reader& in, size_t p, size_t words)
{
    Object o;
    o.kind = Object::Font;
    const int height = in.i16(p);
    const int weight = in.i16(p + 8);
    const uint16_t italicUnderline = in.u16(p + 10);
    const uint16_t strikeCharset = in.u16(p + 12);
    std::string face;
    for (size_t i = 18; i < words * 2 && i < 18 + 32; ++i) {
        const char c = char(in.u16(p + (i & ~size_t(1))) >> ((i & 1) ? 8 : 0));
        if (c == '\0')
            break;
        face += c;
    }
    if (face.empty())
        face = "Arial";
    QFont font;
    font.setFamilies(qtFamilies(cp1252ToUtf8(face)));
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(QFont::Weight(std::clamp(weight > 0 ? weight : 400, 1, 1000)));
    font.setItalic((italicUnderline & 0xFF) != 0);
    font.setUnderline((italicUnderline >> 8) != 0);
    font.setStrikeOut((strikeCharset & 0xFF) != 0);
    // Negative: the em height; positive: the cell height, of which the em is a part.
    int pixels = std::abs(height);
    if (pixels == 0)
        pixels = 160;
    font.setPixelSize(pixels);
    if (height > 0) {
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
    }
    o.font = font;
    const QFontMetricsF metrics(font);
    o.ascent = metrics.ascent();
    o.descent = metrics.descent();
    // Underlined and struck-out texts keep the painter's own decorations.
    if (!font.underline() && !font.strikeOut() && drawsLatin1ByAdvances(font)) {
        o.glyphs = std::make_shared<GlyphFont>();
        o.glyphs->raw = QRawFont::fromFont(font);
    }
    return o;
}

Object penObject(const Reader& in, size_t p)
{
    Object o;
    o.kind = Object::Pen;
    const uint16_t style = in.u16(p);
    const int width = in.i16(p + 2);
    o.nullPen = (style & 0x0F) == 5;
    QPen pen(colorOf(in.u32(p + 6)));
    pen.setWidthF(width > 0 ? width : 0); // 0: one device pixel
    pen.setCapStyle(Qt::FlatCap);
    switch (style & 0x0F) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    o.pen = pen;
    return o;
}

struct State {
    QFont font;
    double ascent = 0, descent = 0;
    std::shared_ptr<GlyphFont> glyphs;
    QPen pen { Qt::black };
    bool nullPen = false;
    QColor textColor = Qt::black;
    uint16_t textAlign = 0;
    QPointF position;
};

} // namespace

bool playWmf(const std::string& path, QPainter& painter, const QRectF& target, std::string& error)
{
    QByteArray data;
    if (!loadFile(path, data, error))
        return false;
    const Reader in(data);
    WmfHeader header;
    if (!readWmfHeader(data.constData(), size_t(data.size()), header)) {
        error = Platform::tr("The page image '%1' is not a placeable Windows Metafile (its "
                             "header or checksum is wrong)")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    if (!in.has(22, 18) || (in.u16(22) != 1 && in.u16(22) != 2) || in.u16(24) != 9) {
        error = Platform::tr("The page image '%1' has no metafile header after its placeable "
                             "header")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    const size_t objectCount = in.u16(22 + 10);

    // The window maps onto the placeable bounding box, which is fitted into
    // the target keeping its proportions, centred.
    double windowX = header.left, windowY = header.top;
    double windowW = header.right - header.left, windowH = header.bottom - header.top;
    const double boxW = windowW, boxH = windowH;
    const double scale = std::min(target.width() / boxW, target.height() / boxH);
    const QPointF origin(target.left() + (target.width() - boxW * scale) / 2.0,
        target.top() + (target.height() - boxH * scale) / 2.0);

    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto applyWindow = [&] {
        QTransform t;
        t.translate(origin.x(), origin.y());
        t.scale(scale * boxW / windowW, scale * boxH / windowH);
        t.translate(-windowX, -windowY);
        painter.setWorldTransform(t, true);
    };
    const QTransform base = painter.worldTransform();
    applyWindow();

    std::vector<std::optional<Object>> objects(objectCount);
    auto addObject = [&](Object o) {
        size_t slot = 0;
        while (slot < objects.size() && objects[slot])
            ++slot;
        if (slot == objects.size())
            objects.emplace_back(); // tolerate a header that counts too few
        objects[slot] = std::move(o);
    };

    State state;
    state.font.setFamilies(qtFamilies("Arial"));
    state.font.setPixelSize(std::max(1, header.unitsPerInch / 6));
    {
        const QFontMetricsF metrics(state.font);
        state.ascent = metrics.ascent();
        state.descent = metrics.descent();
    }
    std::vector<State> saved;
    // What the painter was last given for text; a line's pen or another
    // font makes it stale.
    bool painterFontSet = false;
    bool painterTextPenSet = false;

    auto drawText = [&](double x, double y, const std::string& bytes) {
        const QString text = QString::fromStdString(cp1252ToUtf8(bytes));
        if (state.textAlign & kUpdateCp) {
            x = state.position.x();
            y = state.position.y();
        }
        // A left-aligned text is drawn where the record puts it, unmeasured:
        // the writer already placed it.
        const bool measured = (state.textAlign & (kAlignRight | kAlignCenter | kUpdateCp)) != 0;
        const double width = measured ? QFontMetricsF(state.font).horizontalAdvance(text) : 0.0;
        double left = x;
        if ((state.textAlign & kAlignCenter) == kAlignCenter)
            left = x - width / 2.0;
        else if (state.textAlign & kAlignRight)
            left = x - width;
        double baseline = y + state.ascent;
        if ((state.textAlign & kAlignBaseline) == kAlignBaseline)
            baseline = y;
        else if (state.textAlign & kAlignBottom)
            baseline = y - state.descent;
        if (!painterFontSet) {
            painter.setFont(state.font);
            painterFontSet = true;
        }
        if (!painterTextPenSet) {
            painter.setPen(state.textColor);
            painterTextPenSet = true;
        }
        if (state.glyphs && isPrintableLatin1(text)) {
            // Glyph by glyph: what laying the text out would give, without
            // shaping it. Each advance is a whole number of 64ths, so the
            // sums are the laid-out positions to the last bit.
            GlyphFont& g = *state.glyphs;
            QVector<quint32> glyphs(text.size());
            QVector<QPointF> positions(text.size());
            double at = left;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                if (!g.known[c])
                    g.take(c);
                glyphs[i] = g.glyph[c];
                positions[i] = QPointF(at, baseline);
                at += g.advance[c];
            }
            QGlyphRun run;
            run.setRawFont(g.raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        } else {
            painter.drawText(QPointF(left, baseline), text);
        }
        if (state.textAlign & kUpdateCp)
            state.position = QPointF(left + width, y);
    };

    size_t offset = 22 + size_t(in.u16(24)) * 2;
    bool ended = false;
    while (!ended) {
        if (offset == in.size())
            break; // a file without its EOF record still plays
        if (!in.has(offset, 6)) {
            painter.setWorldTransform(base);
            painter.restore();
            error = Platform::tr("The page image '%1' is damaged: it ends inside a record")
                        .arg(qs(path))
                        .toStdString();
            return false;
        }
        const uint32_t words = in.u32(offset);
        const uint16_t function = in.u16(offset + 4);
        if (words < 3 || !in.has(offset, size_t(words) * 2)) {
            painter.setWorldTransform(base);
            painter.restore();
            error = Platform::tr("The page image '%1' is damaged: the record at byte %2 has a "
                                 "wrong size")
                        .arg(qs(path), QString::number(offset))
                        .toStdString();
            return false;
        }
        const size_t p = offset + 6;
        const size_t params = words - 3;
        switch (function) {
        case kEof:
            ended = true;
            break;
        case kSetWindowOrg:
            if (params >= 2) {
                windowY = in.i16(p);
                windowX = in.i16(p + 2);
                painter.setWorldTransform(base);
                applyWindow();
            }
            break;
        case kSetWindowExt:
            if (params >= 2 && in.i16(p) != 0 && in.i16(p + 2) != 0) {
                windowH = in.i16(p);
                windowW = in.i16(p + 2);
                painter.setWorldTransform(base);
                applyWindow();
            }
            break;
        case kSaveDc:
            saved.push_back(state);
            break;
        case kRestoreDc:
            if (!saved.empty()) {
                state = saved.back();
                saved.pop_back();
                painterFontSet = painterTextPenSet = false;
            }
            break;
        case kSetTextAlign:
            if (params >= 1)
                state.textAlign = in.u16(p);
            break;
        case kSetTextColor:
            if (params >= 2) {
                state.textColor = colorOf(in.u32(p));
                painterTextPenSet = false;
            }
            break;
        case kCreateFont:
            if (params >= 9)
                addObject(fontObject(in, p, params));
            else
                addObject(Object {});
            break;
        case kCreatePen:
            if (params >= 5)
                addObject(penObject(in, p));
            else
                addObject(Object {});
            break;
        case kCreateBrush:
        case kCreatePalette:
        case kCreatePatternBrush:
        case kDibCreatePatternBrush:
        case kCreateRegion:
            addObject(Object {});
            break;
        case kSelectObject:
            if (params >= 1) {
                const size_t slot = in.u16(p);
                if (slot < objects.size() && objects[slot]) {
                    const Object& o = *objects[slot];
                    if (o.kind == Object::Font) {
                        state.font = o.font;
                        state.ascent = o.ascent;
                        state.descent = o.descent;
                        state.glyphs = o.glyphs;
                        painterFontSet = false;
                    } else if (o.kind == Object::Pen) {
                        state.pen = o.pen;
                        state.nullPen = o.nullPen;
                    }
                }
            }
            break;
        case kDeleteObject:
            if (params >= 1 && in.u16(p) < objects.size())
                objects[in.u16(p)].reset();
            break;
        case kMoveTo:
            if (params >= 2)
                state.position = QPointF(in.i16(p + 2), in.i16(p));
            break;
        case kLineTo:
            if (params >= 2) {
                const QPointF to(in.i16(p + 2), in.i16(p));
                if (!state.nullPen) {
                    QPen pen = state.pen;
                    pen.setCosmetic(pen.widthF() == 0);
                    painter.setPen(pen);
                    painterTextPenSet = false;
                    painter.drawLine(state.position, to);
                }
                state.position = to;
            }
            break;
        case kTextOut:
            if (params >= 1) {
                const size_t n = in.u16(p);
                const size_t padded = (n + 1) & ~size_t(1);
                if (params >= 1 + padded / 2 + 2)
                    drawText(
                        in.i16(p + 2 + padded + 2), in.i16(p + 2 + padded), in.bytes(p + 2, n));
            }
            break;
        case kExtTextOut:
            if (params >= 4) {
                const double y = in.i16(p);
                const double x = in.i16(p + 2);
                const size_t n = in.u16(p + 4);
                const uint16_t options = in.u16(p + 6);
                const size_t textAt = p + 8 + ((options & 0x0006) ? 8 : 0);
                if (textAt + n <= offset + size_t(words) * 2)
                    drawText(x, y, in.bytes(textAt, n));
            }
            break;
        default:
            break; // records a text-and-lines page does not need
        }
        offset += size_t(words) * 2;
    }
    painter.setWorldTransform(base);
    painter.restore();
    return true;
}

} // namespace tavro::windows
