#include "print/text_metrics.h"

#include "platform/text.h"
#include "print/font_file.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// would be rounded by the font engine). Advances are kept in 64ths of a
// unit, as the font engine hands them, so that sums are exact.
constexpr double kUnitsPerInch = 1440.0;

int pixelsOf(const FontSpec& font)
{
    return int(std::lround((font.points > 0 ? font.points : 8) * kUnitsPerInch / 72.0));
}

// How a text of one line is laid out: split into runs of one script (a run
// of common characters, spaces, digits and punctuation, goes with the
// script before it, or at the start with the one after), each tab a run of
// its own that reaches the next tab stop, and each run shaped with HarfBuzz,
// kerning off, the glyphs at the font file's unhinted advances. Line and
// paragraph breaks and soft hyphens take no room on the line.
struct Glyph {
    int64_t advance = 0; // 64ths of a unit, what the line gives it
    bool clusterStart = false;
};
struct Run {
    int from = 0, length = 0; // UTF-16 code units of the text
    bool tab = false;
    int64_t tabWidth = 0;
    std::vector<Glyph> glyphs;
    std::vector<int> cluster; // per code unit of the run: its cluster's first glyph
};

// A tab reaches the next multiple of 80 units from where it stands.
constexpr int64_t kTabStop64 = 80 * 64;

bool isCombining(hb_unicode_funcs_t* unicode, char32_t c)
{
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK
        || category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK
        || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

char32_t codePointAt(const std::u16string& s, size_t i, size_t& units)
{
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        units = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    units = 1;
    return c;
}

// The runs of one script: each character takes the script of the run it is
// in; common and inherited characters, and combining marks, never start one.
std::vector<Run> scriptRuns(const std::u16string& s, std::vector<hb_script_t>& scripts)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<Run> runs;
    hb_script_t script = HB_SCRIPT_COMMON;
    int start = 0;
    auto close = [&](int end) {
        if (end > start) {
            Run r;
            r.from = start;
            r.length = end - start;
            runs.push_back(std::move(r));
            scripts.push_back(script);
        }
        start = end;
    };
    for (size_t i = 0; i < s.size();) {
        size_t units = 1;
        const char32_t c = codePointAt(s, i, units);
        if (c == u'\t') {
            close(int(i));
            Run tab;
            tab.from = int(i);
            tab.length = 1;
            tab.tab = true;
            runs.push_back(std::move(tab));
            scripts.push_back(script);
            start = int(i) + 1;
            i += 1;
            continue;
        }
        const hb_script_t next = hb_unicode_script(unicode, c);
        const bool neutral
            = next == HB_SCRIPT_COMMON || next == HB_SCRIPT_INHERITED || next == HB_SCRIPT_UNKNOWN;
        if (!neutral && next != script) {
            if (script == HB_SCRIPT_COMMON)
                script = next;
            else if (!isCombining(unicode, c)) {
                close(int(i));
                script = next;
            }
        }
        i += units;
    }
    close(int(s.size()));
    return runs;
}

// Where a cursor may stand: not inside a surrogate pair, not before a
// combining mark or a joiner, not between a carriage return and its line feed.
std::vector<bool> charStops(const std::u16string& s)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<bool> stops(s.size() + 1, true);
    for (size_t i = 1; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xDC00 && c < 0xE000 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00) {
            stops[i] = false;
            continue;
        }
        size_t units = 1;
        const char32_t cp = codePointAt(s, i, units);
        if (isCombining(unicode, cp) || cp == 0x200C || cp == 0x200D
            || (cp >= 0xFE00 && cp <= 0xFE0F) || (c == u'\n' && s[i - 1] == u'\r'))
            stops[i] = false;
    }
    return stops;
}

// A report font as measured, kept per thread: the font file, a HarfBuzz
// font over it at the measuring size, and the advances of the Latin-1
// characters. With kerning off, a font whose characters of Latin-1 keep
// their own advances side by side (no ligature, no contextual form)
// measures a text of them by adding up the advances of its characters,
// each shaped once; the sums are those of the laid-out line, to the last
// bit. A font that does not keep them, and every text with another
// character, is laid out in full.
class FontMeasure {
public:
    FontMeasure(const FontSpec& font);
    ~FontMeasure()
    {
        if (m_font)
            hb_font_destroy(m_font);
        if (m_buffer)
            hb_buffer_destroy(m_buffer);
    }
    FontMeasure(const FontMeasure&) = delete;
    FontMeasure& operator=(const FontMeasure&) = delete;

    const FontSpec& key() const { return m_key; }
    bool adds(const QString& text) const { return m_additive && isPrintableLatin1(text); }
    int64_t advanceOf(char16_t c);
    // The lines's runs of the text, shaped.
    std::vector<Run> layout(const std::u16string& s);
    int64_t width(const std::u16string& s);
    std::vector<int64_t> positions(const std::u16string& s);
    int64_t height() const { return m_height; }

private:
    static hb_bool_t nominalGlyph(
        hb_font_t*, void* data, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*);
    static hb_bool_t variationGlyph(hb_font_t* font, void* data, hb_codepoint_t unicode,
        hb_codepoint_t, hb_codepoint_t* glyph, void* user)
    {
        return nominalGlyph(font, data, unicode, glyph, user);
    }
    static hb_position_t advance(hb_font_t*, void* data, hb_codepoint_t glyph, void*);
    uint32_t glyphOf(char32_t c) const;
    void shape(const std::u16string& s, Run& run, hb_script_t script);

    FontSpec m_key;
    FontFile* m_file = nullptr;
    int m_pixels = 160;
    hb_font_t* m_font = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    bool m_additive = false;
    int64_t m_height = 0;
    int64_t m_advance[256];
};

FontMeasure::FontMeasure(const FontSpec& font)
    : m_key(font)
    , m_pixels(pixelsOf(font))
{
    std::fill(std::begin(m_advance), std::end(m_advance), -1);
    std::string error;
    m_file = FontFile::of(font, error);
    m_buffer = hb_buffer_create();
    if (!m_file)
        return;
    m_height = m_file->ascent64(m_pixels) + m_file->descent64(m_pixels);
    // The file's own tables for what the line does not ask of the advances
    // (glyph outlines and anchors for marks), this font for the glyphs and
    // their advances.
    hb_font_t* parent = hb_font_create(m_file->harfBuzzFace());
    hb_font_set_scale(parent, m_pixels * 64, -m_pixels * 64);
    hb_font_set_ppem(parent, unsigned(m_pixels), unsigned(m_pixels));
    m_font = hb_font_create_sub_font(parent);
    hb_font_destroy(parent);
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(f, &FontMeasure::nominalGlyph, nullptr, nullptr);
        hb_font_funcs_set_variation_glyph_func(f, &FontMeasure::variationGlyph, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advance_func(f, &FontMeasure::advance, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    hb_font_set_funcs(m_font, funcs, this, nullptr);

    // Every printable Latin-1 character once, then the pairs that fonts
    // most often join: laid out as one line, each must begin where the
    // advances before it end.
    std::u16string probe;
    for (char16_t c = 0x20; c < 0x100; ++c) {
        if (isPrintableLatin1(QString(QChar(c))))
            probe += c;
    }
    probe += u"ffi ffl fi fl ff Th st ct AV Ta Yo LT ''\"\" ...--";
    const std::vector<int64_t> laidOut = positions(probe);
    int64_t at = 0;
    m_additive = true;
    for (size_t i = 0; i < probe.size() && m_additive; ++i) {
        if (laidOut[i] != at)
            m_additive = false;
        at += advanceOf(probe[i]);
    }
    m_additive = m_additive && laidOut.back() == at;
}

uint32_t FontMeasure::glyphOf(char32_t c) const
{
    uint32_t g = m_file->glyph(c);
    // A font without a no-break space or a tab shows them as spaces.
    if (g == 0 && (c == 0xA0 || c == u'\t'))
        g = m_file->glyph(u' ');
    return g;
}

// Every character has a glyph, the missing glyph if need be: the text is
// shaped as the font has it, never decomposed to find another.
hb_bool_t FontMeasure::nominalGlyph(
    hb_font_t*, void* data, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*)
{
    *glyph = static_cast<const FontMeasure*>(data)->glyphOf(char32_t(unicode));
    return true;
}

hb_position_t FontMeasure::advance(hb_font_t*, void* data, hb_codepoint_t glyph, void*)
{
    const auto* m = static_cast<const FontMeasure*>(data);
    return hb_position_t(m->m_file->advance64(glyph, m->m_pixels));
}

int64_t FontMeasure::advanceOf(char16_t c)
{
    if (c < 256 && m_advance[c] >= 0)
        return m_advance[c];
    const int64_t a = width(std::u16string(1, c));
    if (c < 256)
        m_advance[c] = a;
    return a;
}

void FontMeasure::shape(const std::u16string& s, Run& run, hb_script_t script)
{
    hb_buffer_clear_contents(m_buffer);
    hb_buffer_add_utf16(m_buffer, reinterpret_cast<const uint16_t*>(s.data()) + run.from,
        run.length, 0, run.length);
    hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(m_buffer, script);
    hb_buffer_guess_segment_properties(m_buffer);
    const hb_feature_t noKerning { HB_TAG('k', 'e', 'r', 'n'), 0, 0, unsigned(-1) };
    hb_shape(m_font, m_buffer, &noKerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(m_buffer, &count);
    const hb_glyph_position_t* placed = hb_buffer_get_glyph_positions(m_buffer, &count);
    run.glyphs.assign(count, Glyph {});
    run.cluster.assign(size_t(run.length), 0);
    // Each code unit points at the first glyph of its cluster; the clusters
    // come in text order, a ligature's characters sharing one.
    int unit = 0;
    int lastGlyph = 0;
    uint32_t lastCluster = UINT32_MAX;
    for (unsigned g = 0; g < count; ++g) {
        Glyph& glyph = run.glyphs[g];
        glyph.advance = placed[g].x_advance;
        const uint32_t cluster = infos[g].cluster;
        if (cluster == lastCluster)
            continue;
        glyph.clusterStart = true;
        while (unit < run.length && uint32_t(unit) < cluster)
            run.cluster[size_t(unit++)] = lastGlyph;
        lastGlyph = int(g);
        lastCluster = cluster;
        switch (unit < run.length ? s[size_t(run.from + unit)] : char16_t(0)) {
        case u'\n':
        case u'\f':
        case u'\r':
        case 0x2028:
        case 0x2029:
            glyph.advance = 0;
            break;
        case 0x00AD:
            // Shown, as a hyphen, only where the line breaks; this line never does.
            glyph.advance = 0;
            break;
        default:
            break;
        }
    }
    while (unit < run.length)
        run.cluster[size_t(unit++)] = lastGlyph;
}

std::vector<Run> FontMeasure::layout(const std::u16string& s)
{
    std::vector<hb_script_t> scripts;
    std::vector<Run> runs = scriptRuns(s, scripts);
    if (!m_file)
        return runs;
    int64_t x = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        Run& run = runs[r];
        if (run.tab) {
            run.tabWidth = (x / kTabStop64 + 1) * kTabStop64 - x;
            x += run.tabWidth;
            continue;
        }
        shape(s, run, scripts[r]);
        for (const Glyph& g : run.glyphs)
            x += g.advance;
    }
    return runs;
}

int64_t runWidth(const Run& run)
{
    if (run.tab)
        return run.tabWidth;
    int64_t w = 0;
    for (const Glyph& g : run.glyphs)
        w += g.advance;
    return w;
}

int64_t FontMeasure::width(const std::u16string& text)
{
    // A string terminator ends what is measured.
    const std::u16string s = text.substr(0, text.find(char16_t(0x9C)));
    int64_t w = 0;
    for (const Run& run : layout(s))
        w += runWidth(run);
    return w;
}

// The cursor positions of one laid-out line of the text: a cursor inside a
// character moves on to the next place one may stand, and one inside a
// ligature stands its share of the ligature's advance in.
std::vector<int64_t> FontMeasure::positions(const std::u16string& s)
{
    std::vector<int64_t> at(s.size() + 1, 0);
    if (s.empty())
        return at;
    const std::vector<Run> runs = layout(s);
    const std::vector<bool> stops = charStops(s);
    std::vector<int64_t> runStart(runs.size() + 1, 0);
    for (size_t r = 0; r < runs.size(); ++r)
        runStart[r + 1] = runStart[r] + runWidth(runs[r]);
    size_t r = 0;
    for (size_t i = 1; i <= s.size(); ++i) {
        size_t pos = i;
        while (pos < s.size() && !stops[pos])
            ++pos;
        const size_t item = pos == s.size() ? s.size() - 1 : pos;
        while (r + 1 < runs.size() && size_t(runs[r + 1].from) <= item)
            ++r;
        while (r > 0 && size_t(runs[r].from) > item)
            --r;
        const Run& run = runs[r];
        int64_t x = runStart[r];
        const int p = int(pos) - run.from;
        if (run.tab) {
            if (p == run.length)
                x += run.tabWidth;
        } else {
            const int glyphCount = int(run.glyphs.size());
            const int glyph = p >= run.length ? glyphCount : run.cluster[size_t(p)];
            for (int g = 0; g < glyph; ++g)
                x += run.glyphs[size_t(g)].advance;
            // Inside a ligature: its characters share its advance.
            int inside = 0;
            for (int k = p - 1; k >= 0 && run.cluster[size_t(k)] == glyph; --k)
                ++inside;
            if (inside > 0 && glyph < glyphCount) {
                int length = 0;
                for (int k = p - inside; k < run.length && run.cluster[size_t(k)] == glyph; ++k)
                    ++length;
                if (length > 0)
                    x += run.glyphs[size_t(glyph)].advance * inside / length;
            }
        }
        at[i] = x;
    }
    return at;
}

FontMeasure& measureOf(const FontSpec& fontSpec)
{
    thread_local std::vector<std::unique_ptr<FontMeasure>> fonts;
    for (const auto& m : fonts) {
        if (m->key() == fontSpec)
            return *m;
    }
    // A statement uses a handful of fonts; the list never needs trimming,
    // but stays bounded whatever a caller does.
    if (fonts.size() >= 64)
        fonts.clear();
    fonts.push_back(std::make_unique<FontMeasure>(fontSpec));
    return *fonts.back();
}

double toThousandths(int64_t units64)
{
    return double(units64) / 64.0 * 1000.0 / kUnitsPerInch;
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

double textWidth(const std::string& text, const FontSpec& font)
{
    FontMeasure& measure = measureOf(font);
    const QString string = QString::fromStdString(text);
    if (!measure.adds(string))
        return toThousandths(measure.width(string.toStdU16String()));
    int64_t width = 0;
    for (QChar c : string)
        width += measure.advanceOf(c.unicode());
    return toThousandths(width);
}

std::vector<double> textPositions(const std::string& text, const FontSpec& font)
{
    FontMeasure& measure = measureOf(font);
    const QString string = QString::fromStdString(text);
    std::vector<double> positions;
    positions.reserve(size_t(string.size()) + 1);
    if (measure.adds(string)) {
        int64_t at = 0;
        positions.push_back(0.0);
        for (QChar c : string) {
            at += measure.advanceOf(c.unicode());
            positions.push_back(toThousandths(at));
        }
        return positions;
    }
    for (int64_t p : measure.positions(string.toStdU16String()))
        positions.push_back(toThousandths(p));
    return positions;
}

double textHeight(const FontSpec& font)
{
    return toThousandths(measureOf(font).height());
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
