// Page images as placeable Windows Metafiles. The file is laid out as
//   placeable header (22 bytes), META_HEADER (9 words), records, EOF record;
// every record is [size in words u32][function u16][parameters], all
// little-endian, coordinates y before x, 1440 logical units per inch.
#include "print/wmf.h"
#include "print/wmf_records.h"

#include "platform/codepage.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "print/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tavro::print {

using platform::clip;
using platform::cp1252ToUtf8;
using platform::qs;
using platform::utf8ToCp1252;
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

using namespace wmf;

int16_t units(int thousandths)
{
    const long v = std::lround(thousandths * (kUnitsPerInch / 1000.0));
    return int16_t(std::clamp<long>(v, -32768, 32767));
}

class MetafileBuilder {
public:
    void record(uint16_t function, const std::vector<uint16_t>& params)
    {
        const uint32_t size = 3 + uint32_t(params.size());
        m_maxRecord = std::max(m_maxRecord, size);
        put32(m_body, size);
        put16(m_body, function);
        for (uint16_t p : params)
            put16(m_body, p);
    }

    // A create takes the lowest free slot of the object table.
    int createObject(uint16_t function, const std::vector<uint16_t>& params)
    {
        size_t slot = 0;
        while (slot < m_slots.size() && m_slots[slot])
            ++slot;
        if (slot == m_slots.size())
            m_slots.push_back(true);
        m_slots[slot] = true;
        record(function, params);
        return int(slot);
    }

    void deleteObject(int slot)
    {
        record(kDeleteObject, { uint16_t(slot) });
        m_slots[size_t(slot)] = false;
    }

    std::vector<uint8_t> finish(int16_t right, int16_t bottom)
    {
        record(kEof, {});
        std::vector<uint8_t> out;
        const std::vector<uint16_t> placeable = {
            uint16_t(kPlaceableKey & 0xFFFF), uint16_t(kPlaceableKey >> 16), // key
            0, // handle
            0, 0, uint16_t(right), uint16_t(bottom), kUnitsPerInch, 0, 0, // reserved
        };
        uint16_t checksum = 0;
        for (uint16_t w : placeable)
            checksum ^= w;
        for (uint16_t w : placeable)
            put16(out, w);
        put16(out, checksum);

        const uint32_t totalWords = 9 + uint32_t(m_body.size() / 2);
        put16(out, 1); // in memory
        put16(out, 9); // header words
        put16(out, 0x0300); // version
        put32(out, totalWords);
        put16(out, uint16_t(m_slots.size()));
        put32(out, m_maxRecord);
        put16(out, 0);
        out.insert(out.end(), m_body.begin(), m_body.end());
        return out;
    }

private:
    static void put16(std::vector<uint8_t>& v, uint16_t w)
    {
        v.push_back(uint8_t(w & 0xFF));
        v.push_back(uint8_t(w >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t d)
    {
        put16(v, uint16_t(d & 0xFFFF));
        put16(v, uint16_t(d >> 16));
    }

    std::vector<uint8_t> m_body;
    std::vector<bool> m_slots;
    uint32_t m_maxRecord = 0;
};

std::vector<uint16_t> fontParams(const FontSpec& font)
{
    std::vector<uint16_t> p;
    const int points = font.points > 0 ? font.points : 8;
    p.push_back(uint16_t(int16_t(-points * kUnitsPerInch / 72))); // em height
    p.push_back(0); // width: the font's own
    p.push_back(0); // escapement
    p.push_back(0); // orientation
    p.push_back(uint16_t(font.weight > 0 ? font.weight : 400));
    p.push_back(uint16_t((font.italic ? 1 : 0) | (font.underline ? 1 : 0) << 8));
    // The text is written in code page 1252 whatever the layout's character
    // set says, so the font is always declared ANSI (0): a reader that takes
    // charset 1 decodes with its own locale instead.
    p.push_back(uint16_t((font.strikeout ? 1 : 0) | 0 << 8));
    p.push_back(0); // out and clip precision
    p.push_back(0); // quality, pitch and family
    char face[32] = {};
    const std::string name = utf8ToCp1252(font.face.empty() ? std::string("Arial") : font.face);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 31), face);
    for (int i = 0; i < 32; i += 2)
        p.push_back(uint16_t(uint8_t(face[i]) | uint8_t(face[i + 1]) << 8));
    return p;
}

std::vector<uint16_t> colorParams(int32_t color)
{
    const uint32_t c = color < 0 ? 0 : uint32_t(color) & 0x00FFFFFF;
    return { uint16_t(c & 0xFFFF), uint16_t(c >> 16) };
}

// EXTTEXTOUT of a whole line: y, x, length, options 0, the bytes padded to
// even, then the advance of every character (dx). With the advances every
// reader puts each character where it was measured here; without them each
// lays the text out with its own metrics (LibreOffice spaces the letters
// unevenly and overlaps texts that follow each other), and libwmf's SVG
// writer garbles a whole text of more than 127 bytes (it draws a stray
// digit), where it draws a text with advances character by character. So a
// line stays one record, however long. The advances are differences of the
// rounded positions, so no character is more than half a unit from its place.
std::vector<uint16_t> textParams(int x, int y, const std::string& bytes, const FontSpec& font)
{
    std::vector<uint16_t> p = { uint16_t(units(y)), uint16_t(units(x)), uint16_t(bytes.size()), 0 };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint8_t next = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        p.push_back(uint16_t(uint8_t(bytes[i]) | next << 8));
    }
    // Every 1252 byte is one UTF-16 code unit: one position per byte.
    const std::vector<double> positions = textPositions(cp1252ToUtf8(bytes), font);
    long previous = 0;
    for (size_t i = 1; i < positions.size(); ++i) {
        const long at = std::lround(positions[i] * (kUnitsPerInch / 1000.0));
        p.push_back(uint16_t(int16_t(std::clamp<long>(at - previous, -32768, 32767))));
        previous = at;
    }
    return p;
}

} // namespace

bool writeWmf(const Page& page, const std::string& path, std::string& error)
{
    const int16_t right = units(page.width);
    const int16_t bottom = units(page.height);
    MetafileBuilder wmf;
    wmf.record(kSetMapMode, { 8 }); // anisotropic: the reader maps the window to the page
    wmf.record(kSetWindowOrg, { 0, 0 });
    wmf.record(kSetWindowExt, { uint16_t(bottom), uint16_t(right) });
    wmf.record(kSetBkMode, { 1 });
    wmf.record(kSetTextAlign, { 0 }); // left, top: y is the top of the text

    // The page extent, marked by an invisible pen at two opposite corners:
    // readers that fit the picture to what it draws keep the page's scale.
    {
        const int nullPen = wmf.createObject(kCreatePen, { 5, 0, 0, 0, 0 });
        wmf.record(kSelectObject, { uint16_t(nullPen) });
        wmf.record(kMoveTo, { 0, 0 });
        wmf.record(kLineTo, { 0, 0 });
        wmf.record(kMoveTo, { uint16_t(bottom), uint16_t(right) });
        wmf.record(kLineTo, { uint16_t(bottom), uint16_t(right) });
        wmf.deleteObject(nullPen);
    }

    int font = -1;
    FontSpec fontSpec;
    int pen = -1;
    int32_t textColor = -2;

    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Line) {
            if (pen < 0) {
                // A solid black pen 10 thousandths wide, a fine printed rule.
                pen = wmf.createObject(kCreatePen, { 0, uint16_t(units(10)), 0, 0, 0 });
                wmf.record(kSelectObject, { uint16_t(pen) });
            }
            wmf.record(kMoveTo, { uint16_t(units(item.y)), uint16_t(units(item.x)) });
            wmf.record(kLineTo,
                { uint16_t(units(item.y + item.height)), uint16_t(units(item.x + item.width)) });
            continue;
        }
        std::string bytes = utf8ToCp1252(item.text);
        if (item.justify != Justify::Left)
            bytes = clip(bytes);
        if (bytes.empty())
            continue;

        if (font < 0 || !(item.font == fontSpec)) {
            const int next = wmf.createObject(kCreateFont, fontParams(item.font));
            wmf.record(kSelectObject, { uint16_t(next) });
            if (font >= 0)
                wmf.deleteObject(font);
            font = next;
            fontSpec = item.font;
        }
        if (item.font.color != textColor) {
            textColor = item.font.color;
            wmf.record(kSetTextColor, colorParams(textColor));
        }
        // Justification is resolved here, from the text measured at printer
        // resolution, and every text is drawn left-aligned: readers place a
        // right-aligned text by their own (and not always right) widths.
        wmf.record(kExtTextOut, textParams(textLeft(item), item.y, bytes, item.font));
    }
    if (font >= 0)
        wmf.deleteObject(font);
    if (pen >= 0)
        wmf.deleteObject(pen);

    const std::vector<uint8_t> data = wmf.finish(right, bottom);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = Platform::tr("Cannot write the page image '%1'; check that its folder exists and "
                             "is writable")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = Platform::tr("Writing the page image '%1' failed; check the free disk space")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    return true;
}

} // namespace tavro::print
