// The document is laid out as
//   header, catalog (1), page tree (2), information (3), page resources (4),
//   per font: Type0 font, CIDFontType2, descriptor, TrueType subset, ToUnicode map,
//   per page: page, contents (copies share the contents of their original),
//   the object stream that holds every object but the streams and the
//   information, the cross-reference stream with the trailer's entries.
// Coordinates follow the page images: 1440 units per inch, y downwards from
// the top of the paper; a text is placed at the unit of its image, its
// baseline the font's ascent below, each glyph at the advance the image
// gives it (in 64ths of a unit). The PDF's own glyph widths are the font's
// design widths; where the two drift apart by a thousandth of an em a
// position correction in the text array takes the glyph back to its place.
#include "print/pdf_writer.h"

#include "platform/codepage.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "print/font_file.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace tavro::print {

using platform::clip;
using platform::cp1252ToUtf8;
using platform::qs;
using platform::utf8ToCp1252;
namespace {

struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

constexpr double kUnitsPerInch = 1440.0;

// The page images' unit of a position in thousandths of an inch, as the
// image writer rounds it.
int units(int thousandths)
{
    const long v = std::lround(thousandths * (kUnitsPerInch / 1000.0));
    return int(std::clamp<long>(v, -32768, 32767));
}

void putInt(std::string& out, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A number with at most `decimals` decimals, without trailing zeros.
void putNumber(std::string& out, double v, int decimals = 5)
{
    static constexpr int64_t kScale[]
        = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };
    const int64_t scale = kScale[decimals];
    int64_t n = std::llround(v * double(scale));
    if (n < 0) {
        out += '-';
        n = -n;
    }
    putInt(out, n / scale);
    int64_t fraction = n % scale;
    if (fraction == 0)
        return;
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    char buf[12];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out += '.';
    out.append(buf, size_t(digits));
}

void putHex4(std::string& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 0xF];
    out += digits[(v >> 8) & 0xF];
    out += digits[(v >> 4) & 0xF];
    out += digits[v & 0xF];
}

// The characters of a UTF-8 text.
std::u32string codePoints(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = uint8_t(utf8[i]);
        char32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 0x6 && i + 1 < utf8.size()) {
            c = char32_t(b & 0x1F) << 6 | (uint8_t(utf8[i + 1]) & 0x3F);
            n = 2;
        } else if ((b >> 4) == 0xE && i + 2 < utf8.size()) {
            c = char32_t(b & 0x0F) << 12 | char32_t(uint8_t(utf8[i + 1]) & 0x3F) << 6
                | (uint8_t(utf8[i + 2]) & 0x3F);
            n = 3;
        } else if ((b >> 3) == 0x1E && i + 3 < utf8.size()) {
            c = char32_t(b & 0x07) << 18 | char32_t(uint8_t(utf8[i + 1]) & 0x3F) << 12
                | char32_t(uint8_t(utf8[i + 2]) & 0x3F) << 6 | (uint8_t(utf8[i + 3]) & 0x3F);
            n = 4;
        }
        out += c;
        i += n;
    }
    return out;
}

// A PDF text string: UTF-16BE with its byte-order mark, in hex.
std::string pdfText(const std::string& utf8)
{
    std::string out = "<FEFF";
    for (char32_t c : codePoints(utf8)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            putHex4(out, unsigned(0xD800 + (c >> 10)));
            putHex4(out, unsigned(0xDC00 + (c & 0x3FF)));
        } else {
            putHex4(out, unsigned(c));
        }
    }
    return out + ">";
}

bool deflate(const std::string& in, int level, std::string& out)
{
    uLongf size = compressBound(uLong(in.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), level)
        != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// The characters every subset of a font holds besides those a document
// uses: printable ASCII and the letters of Spanish names. A month-end batch
// then asks for the same few glyph sets statement after statement, and each
// is made once.
std::u32string baseCharacters()
{
    std::u32string chars;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        chars += c;
    chars += U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00D1\u00DC\u00E1\u00E9\u00ED\u00F3\u00FA\u00F1"
             U"\u00FC\u00BF\u00A1\u00BA\u00AA\u00B0";
    return chars;
}

// A font ready to embed: the subset of the characters' glyphs with the
// streams and widths that describe it, made once per font and character set.
struct EmbeddedFont {
    FontFile* file = nullptr;
    std::u32string chars; // sorted, without repeats
    std::shared_ptr<const FontSubset> subset;
    std::string name; // TAG+PostScriptName
    std::string fontStream; // the subset, compressed
    size_t fontLength = 0;
    std::string toUnicode; // compressed
    std::string widths; // the W array
    std::vector<double> width; // per subset glyph, as written, thousandths of an em
    std::string descriptor; // the descriptor's entries, without the font file
};

bool makeEmbedded(EmbeddedFont& e, std::string& error)
{
    FontFile& f = *e.file;
    std::vector<uint32_t> glyphs;
    glyphs.reserve(e.chars.size());
    for (char32_t c : e.chars) {
        if (const uint32_t g = f.glyph(c))
            glyphs.push_back(g);
    }
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    e.subset = f.subset(glyphs, error);
    if (!e.subset)
        return false;
    const FontSubset& s = *e.subset;
    e.name = s.tag + "+" + f.postScriptName();
    e.fontLength = s.font.size();
    if (!deflate(s.font, Z_BEST_COMPRESSION, e.fontStream)) {
        error = Platform::tr("Compressing the font subset of '%1' failed")
                    .arg(qs(f.path()))
                    .toStdString();
        return false;
    }

    const double perUnit = 1000.0 / f.unitsPerEm();
    e.width.resize(s.oldGlyph.size());
    e.widths = "[0[";
    for (size_t g = 0; g < s.oldGlyph.size(); ++g) {
        // Whole thousandths of an em, as readers have always been given them.
        const double w = std::round(f.advanceUnits(s.oldGlyph[g]) * perUnit);
        e.width[g] = w;
        if (g > 0)
            e.widths += ' ';
        putNumber(e.widths, w, 3);
    }
    e.widths += "]]";

    // The subset's glyphs back to text: each glyph to the first character
    // that shows it.
    std::map<uint16_t, char32_t> text;
    for (char32_t c : e.chars) {
        const uint32_t g = f.glyph(c);
        auto it = s.newGlyph.find(g);
        if (g != 0 && it != s.newGlyph.end())
            text.emplace(it->second, c);
    }
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = text.begin();
    while (it != text.end()) {
        const size_t n = std::min<size_t>(100, size_t(std::distance(it, text.end())));
        putInt(cmap, int64_t(n));
        cmap += " beginbfchar\n";
        for (size_t i = 0; i < n; ++i, ++it) {
            cmap += '<';
            putHex4(cmap, it->first);
            cmap += "> <";
            char32_t c = it->second;
            if (c >= 0x10000) {
                c -= 0x10000;
                putHex4(cmap, unsigned(0xD800 + (c >> 10)));
                putHex4(cmap, unsigned(0xDC00 + (c & 0x3FF)));
            } else {
                putHex4(cmap, unsigned(c));
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    if (!deflate(cmap, Z_BEST_COMPRESSION, e.toUnicode)) {
        error = Platform::tr("Compressing the character map of '%1' failed")
                    .arg(qs(f.path()))
                    .toStdString();
        return false;
    }

    int flags = 4; // symbolic: the glyphs are named by number, not by a standard encoding
    if (f.fixedPitch())
        flags |= 1;
    if (f.italic())
        flags |= 64;
    std::string& d = e.descriptor;
    d = "/Type/FontDescriptor/FontName/" + e.name;
    d += "/Flags ";
    putInt(d, flags);
    d += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        if (i)
            d += ' ';
        putNumber(d, f.box()[i] * perUnit, 3);
    }
    d += "]/ItalicAngle ";
    putInt(d, f.italicAngle());
    d += "/Ascent ";
    putNumber(d, f.ascent64(f.unitsPerEm()) / 64.0 * perUnit, 3);
    d += "/Descent ";
    putNumber(d, -f.descent64(f.unitsPerEm()) / 64.0 * perUnit, 3);
    d += "/CapHeight ";
    putNumber(d, f.capHeight() * perUnit, 3);
    d += "/StemV ";
    putInt(d, f.bold() ? 120 : 80);
    return true;
}

struct FontCache {
    std::mutex mutex;
    std::vector<std::shared_ptr<const EmbeddedFont>> fonts; // most recently used first
};

FontCache& fontCache()
{
    static FontCache& cache = *new FontCache; // never destroyed, as the font files
    return cache;
}

std::shared_ptr<const EmbeddedFont> embeddedFont(
    FontFile* file, const std::u32string& chars, std::string& error)
{
    FontCache& cache = fontCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
        if ((*it)->file == file && (*it)->chars == chars) {
            if (it != cache.fonts.begin())
                std::rotate(cache.fonts.begin(), it, it + 1);
            return cache.fonts.front();
        }
    }
    auto e = std::make_shared<EmbeddedFont>();
    e->file = file;
    e->chars = chars;
    if (!makeEmbedded(*e, error))
        return nullptr;
    if (cache.fonts.size() >= 32)
        cache.fonts.pop_back();
    cache.fonts.insert(cache.fonts.begin(), e);
    return e;
}

// A font of the document: the file, the characters shown in it.
struct DocumentFont {
    FontFile* file = nullptr;
    std::vector<bool> used; // by character, below 0x10000
    std::u32string wide; // characters from 0x10000 on
    std::shared_ptr<const EmbeddedFont> embedded;
};

// A text as it is drawn: its font, size and place, and its glyphs with the
// advance of each in 64ths of a unit.
struct PlacedText {
    size_t item = 0;
    size_t font = 0;
    int pixels = 160;
    int x = 0; // unit of the text's left edge
    double baseline = 0; // units
    int32_t color = -1;
    bool underline = false, strikeout = false;
    std::vector<uint32_t> glyphs; // the file's glyphs
    std::vector<int64_t> advances;
    uint32_t space = 0; // the file's glyph of the blank
};

struct PlacedPage {
    const Page* page = nullptr;
    std::vector<PlacedText> texts; // in the order of the page's items
};

class Composer {
public:
    explicit Composer(const PdfDocument& document)
        : m_document(document)
    {
    }
    bool place(const std::vector<Page>& pages, std::string& error);
    bool embed(std::string& error);
    void write(std::string& out) const;

private:
    size_t fontOf(const FontSpec& wanted, std::string& error);
    // The advances of Latin-1 in a font of the document at a size, taken
    // once each: the font file's own are behind its lock.
    struct Advances {
        size_t font;
        int pixels;
        int64_t of[256];
    };
    Advances& advancesOf(size_t font, int pixels)
    {
        for (Advances& a : m_advances) {
            if (a.font == font && a.pixels == pixels)
                return a;
        }
        Advances& a = m_advances.emplace_back();
        a.font = font;
        a.pixels = pixels;
        std::fill(std::begin(a.of), std::end(a.of), -1);
        return a;
    }
    std::string contents(const PlacedPage& page) const;

    const PdfDocument& m_document;
    std::vector<std::pair<FontSpec, size_t>> m_specs;
    std::vector<DocumentFont> m_fonts;
    std::vector<PlacedPage> m_pages;
    std::deque<Advances> m_advances;
    double m_width = 612, m_height = 792; // the paper, points
    double m_scale = 1200.0 / 1440.0; // dots per unit
    double m_originX = 0, m_originY = 0; // the page's corner, dots
};

size_t Composer::fontOf(const FontSpec& wanted, std::string& error)
{
    for (const auto& [s, index] : m_specs) {
        if (s.face == wanted.face && s.weight == wanted.weight && s.italic == wanted.italic)
            return index;
    }
    FontFile* file = FontFile::of(wanted, error);
    if (!file)
        return size_t(-1);
    size_t index = 0;
    while (index < m_fonts.size() && m_fonts[index].file != file)
        ++index;
    if (index == m_fonts.size()) {
        DocumentFont f;
        f.file = file;
        f.used.assign(0x10000, false);
        m_fonts.push_back(std::move(f));
    }
    m_specs.emplace_back(wanted, index);
    return index;
}

bool Composer::place(const std::vector<Page>& pages, std::string& error)
{
    // The paper of the job, turned for landscape; a wider than high first
    // page turns it whatever the job says.
    const int paperW = m_document.paperWidth > 0 ? m_document.paperWidth : 8500;
    const int paperH = m_document.paperHeight > 0 ? m_document.paperHeight : 11000;
    bool landscape = m_document.landscape;
    if (!pages.empty() && pages.front().width > pages.front().height)
        landscape = true;
    const double shortSide = std::min(paperW, paperH) * 0.072;
    const double longSide = std::max(paperW, paperH) * 0.072;
    m_width = landscape ? longSide : shortSide;
    m_height = landscape ? shortSide : longSide;

    m_pages.reserve(pages.size());
    for (const Page& page : pages) {
        PlacedPage placed;
        placed.page = &page;
        for (size_t i = 0; i < page.items.size(); ++i) {
            const PageItem& item = page.items[i];
            if (item.kind != PageItem::Kind::Text)
                continue;
            // The page images carry code page 1252: what they cannot show
            // is shown as they show it.
            std::string bytes = utf8ToCp1252(item.text);
            if (item.justify != Justify::Left)
                bytes = clip(bytes);
            if (bytes.empty())
                continue;
            PlacedText t;
            t.item = i;
            t.font = fontOf(item.font, error);
            if (t.font == size_t(-1))
                return false;
            DocumentFont& font = m_fonts[t.font];
            FontFile& file = *font.file;
            t.pixels = int(
                std::lround((item.font.points > 0 ? item.font.points : 8) * kUnitsPerInch / 72.0));
            t.color = item.font.color;
            t.underline = item.font.underline;
            t.strikeout = item.font.strikeout;
            const std::u32string chars = codePoints(cp1252ToUtf8(bytes));
            t.space = file.glyph(U' ');
            t.glyphs.reserve(chars.size());
            t.advances.reserve(chars.size());
            Advances& latin = advancesOf(t.font, t.pixels);
            auto advance = [&](char32_t c, uint32_t g) {
                if (c >= 256)
                    return file.advance64(g, t.pixels);
                if (latin.of[c] < 0)
                    latin.of[c] = file.advance64(g, t.pixels);
                return latin.of[c];
            };
            for (char32_t c : chars) {
                const uint32_t g = file.glyph(c);
                t.glyphs.push_back(g);
                t.advances.push_back(advance(c, g));
                if (c < 0x10000)
                    font.used[c] = true;
                else
                    font.wide += c;
            }
            // Justification as the page images resolve it: from the text's
            // width in thousandths of an inch, rounded to the thousandth.
            int left = item.x;
            if (item.justify != Justify::Left) {
                int64_t width64 = 0;
                for (char32_t c : codePoints(clip(item.text)))
                    width64 += advance(c, file.glyph(c));
                const double width = double(width64) / 64.0 * 1000.0 / kUnitsPerInch;
                left = item.justify == Justify::Right
                    ? int(std::lround(item.x + item.width - item.inset - width))
                    : int(std::lround(item.x + (item.width - width) / 2.0));
            }
            t.x = units(left);
            t.baseline = units(item.y) + double(file.ascent64(t.pixels)) / 64.0;
            placed.texts.push_back(std::move(t));
        }
        m_pages.push_back(std::move(placed));
    }
    // The pages' units fitted onto the paper's dots (1200 to the inch),
    // keeping their proportions, centred.
    if (!pages.empty()) {
        const double dotsW = m_width * 1200.0 / 72.0, dotsH = m_height * 1200.0 / 72.0;
        const double boxW = std::max(1, units(pages.front().width));
        const double boxH = std::max(1, units(pages.front().height));
        m_scale = std::min(dotsW / boxW, dotsH / boxH);
        m_originX = (dotsW - boxW * m_scale) / 2.0;
        m_originY = (dotsH - boxH * m_scale) / 2.0;
    }
    return true;
}

bool Composer::embed(std::string& error)
{
    static const std::u32string base = baseCharacters();
    for (DocumentFont& font : m_fonts) {
        std::u32string chars = base;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (font.used[c])
                chars += c;
        }
        chars += font.wide;
        std::sort(chars.begin(), chars.end());
        chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
        font.embedded = embeddedFont(font.file, chars, error);
        if (!font.embedded)
            return false;
    }
    return true;
}

std::string Composer::contents(const PlacedPage& placed) const
{
    std::string out;
    out.reserve(placed.page->items.size() * 40 + 128);
    // The page drawn in its images' units, y downwards, through the
    // transformation the printing has always used: points to dots of
    // 1200 to the inch, then the page's units fitted onto those dots (the
    // scale written to nine decimals, as before: text extraction groups lines
    // by comparisons that a last digit can tip).
    putNumber(out, 72.0 / 1200.0, 9);
    out += " 0 0 ";
    putNumber(out, -72.0 / 1200.0, 9);
    out += " 0 ";
    putNumber(out, m_height, 4);
    out += " cm\n";
    putNumber(out, m_scale, 9);
    out += " 0 0 ";
    putNumber(out, m_scale, 9);
    out += ' ';
    putNumber(out, m_originX, 4);
    out += ' ';
    putNumber(out, m_originY, 4);
    out += " cm\n";

    bool inText = false;
    double lineX = 0, lineY = 0; // start of the text line, units
    size_t font = size_t(-1);
    int fontPixels = 0;
    int32_t color = -1; // black, the PDF's default
    bool strokeSet = false;
    size_t next = 0; // the next placed text
    const std::vector<PageItem>& items = placed.page->items;

    auto setColor = [&](int32_t c) {
        if (c == color)
            return;
        color = c;
        const uint32_t rgb = c < 0 ? 0 : uint32_t(c);
        putNumber(out, (rgb & 0xFF) / 255.0, 3);
        out += ' ';
        putNumber(out, ((rgb >> 8) & 0xFF) / 255.0, 3);
        out += ' ';
        putNumber(out, ((rgb >> 16) & 0xFF) / 255.0, 3);
        out += " rg\n";
    };
    auto point = [&](double x, double y) {
        putNumber(out, x);
        out += ' ';
        putNumber(out, y);
    };

    for (size_t i = 0; i < items.size(); ++i) {
        const PageItem& item = items[i];
        if (item.kind == PageItem::Kind::Line) {
            if (inText) {
                out += "ET\n";
                inText = false;
            }
            if (!strokeSet) {
                // A solid black rule 10 thousandths of an inch wide, as the
                // page images draw it, with square-cut ends.
                putInt(out, units(10));
                out += " w 0 J\n";
                strokeSet = true;
            }
            point(units(item.x), units(item.y));
            out += " m ";
            point(units(item.x + item.width), units(item.y + item.height));
            out += " l S\n";
            continue;
        }
        if (next >= placed.texts.size() || placed.texts[next].item != i)
            continue; // nothing to show
        const PlacedText& t = placed.texts[next++];
        const DocumentFont& f = m_fonts[t.font];
        const EmbeddedFont& e = *f.embedded;
        if (!inText) {
            // The text space turned upright again in the downward page.
            out += "BT 1 0 0 -1 0 0 Tm\n";
            inText = true;
            lineX = lineY = 0;
        }
        setColor(t.color);
        if (t.font != font || t.pixels != fontPixels) {
            out += "/F";
            putInt(out, int64_t(t.font) + 1);
            out += ' ';
            putInt(out, t.pixels);
            out += " Tf\n";
            font = t.font;
            fontPixels = t.pixels;
        }
        point(t.x - lineX, lineY - t.baseline);
        out += " Td";
        lineX = t.x;
        lineY = t.baseline;

        // The glyphs, and where the PDF's widths would put the next glyph
        // elsewhere than the page image's advance by a thousandth of an em
        // or more, a correction.
        std::string run = "<";
        bool corrected = false;
        double drift = 0; // PDF position less the image's, thousandths of an em
        const double perAdvance = 1000.0 / 64.0 / t.pixels;
        int64_t width64 = 0;
        for (size_t k = 0; k < t.glyphs.size(); ++k) {
            auto it = e.subset->newGlyph.find(t.glyphs[k]);
            const uint16_t g = it == e.subset->newGlyph.end() ? 0 : it->second;
            putHex4(run, g);
            width64 += t.advances[k];
            if (k + 1 == t.glyphs.size())
                break;
            drift += e.width[g] - double(t.advances[k]) * perAdvance;
            if (std::fabs(drift) >= 1.0) {
                const long n = std::lround(drift);
                run += '>';
                putInt(run, n);
                run += '<';
                drift -= double(n);
                corrected = true;
            }
        }
        run += '>';
        if (corrected) {
            out += '[';
            out += run;
            out += "]TJ\n";
        } else {
            out += run;
            out += "Tj\n";
        }
        if (t.underline || t.strikeout) {
            // The decorations as bars under and through the text, at the
            // font's own position and thickness.
            const FontFile& file = *f.file;
            const double width = double(width64) / 64.0;
            const double em = t.pixels / double(file.unitsPerEm());
            out += "ET\n";
            inText = false;
            auto bar = [&](double position, double thickness) {
                const double h = std::max(thickness * em, 1.0);
                point(t.x, t.baseline - position * em - h / 2.0);
                out += ' ';
                point(width, h);
                out += " re f\n";
            };
            if (t.underline)
                bar(file.underlinePosition(), file.underlineThickness());
            if (t.strikeout)
                bar(file.strikeoutPosition(), file.strikeoutThickness());
        }
    }
    if (inText)
        out += "ET\n";
    return out;
}

void packObjects(std::string& out, size_t start, const std::vector<size_t>& offsets, int level);

void Composer::write(std::string& out) const
{
    const size_t start = out.size();
    std::vector<size_t> offsets; // of each object, by number - 1
    auto begin = [&](size_t number) {
        if (offsets.size() < number)
            offsets.resize(number, 0);
        offsets[number - 1] = out.size() - start;
        putInt(out, int64_t(number));
        out += " 0 obj\n";
    };
    auto ref = [&](size_t number) {
        putInt(out, int64_t(number));
        out += " 0 R";
    };
    auto stream = [&](const std::string& dict, const std::string& data) {
        out += "<<";
        out += dict;
        out += "/Length ";
        putInt(out, int64_t(data.size()));
        out += "/Filter/FlateDecode>>\nstream\n";
        out += data;
        out += "\nendstream\nendobj\n";
    };

    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const size_t fontsAt = 5;
    const size_t pagesAt = fontsAt + 5 * m_fonts.size();
    const int copies = std::max(1, m_document.copies);
    const size_t pageCount = m_pages.size() * size_t(copies);
    // Page k is object pagesAt + 2k, its contents the next one; the pages
    // of the further copies follow, each showing its original's contents.
    const size_t n = m_pages.size();
    auto pageObject = [&](size_t copy, size_t k) {
        return copy == 0 ? pagesAt + 2 * k : pagesAt + 2 * n + (copy - 1) * n + k;
    };

    begin(1);
    out += "<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    begin(2);
    out += "<</Type/Pages/Count ";
    putInt(out, int64_t(pageCount));
    out += "/Kids[";
    for (size_t c = 0; c < size_t(copies); ++c) {
        for (size_t k = 0; k < m_pages.size(); ++k) {
            if (c || k)
                out += ' ';
            ref(pageObject(c, k));
        }
    }
    out += "]>>\nendobj\n";

    begin(3);
    const int64_t created = m_document.created ? *m_document.created : pdfCreationTime();
    const std::time_t when = std::time_t(created);
    std::tm utc {};
    gmtime_r(&when, &utc);
    char date[64];
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02dZ", utc.tm_year + 1900,
        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    out += "<</Title" + pdfText(m_document.title) + "/Author" + pdfText(m_document.author)
        + "/Creator" + pdfText(m_document.creator) + "/Producer" + pdfText(m_document.creator)
        + "/CreationDate(" + date + ")>>\nendobj\n";

    begin(4);
    out += "<</Font<<";
    for (size_t k = 0; k < m_fonts.size(); ++k) {
        out += "/F";
        putInt(out, int64_t(k) + 1);
        out += ' ';
        ref(fontsAt + 5 * k);
    }
    out += ">>>>\nendobj\n";

    for (size_t k = 0; k < m_fonts.size(); ++k) {
        const EmbeddedFont& e = *m_fonts[k].embedded;
        const size_t at = fontsAt + 5 * k;
        begin(at);
        out += "<</Type/Font/Subtype/Type0/BaseFont/" + e.name
            + "/Encoding/Identity-H/DescendantFonts[";
        ref(at + 1);
        out += "]/ToUnicode ";
        ref(at + 4);
        out += ">>\nendobj\n";
        begin(at + 1);
        out += "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + e.name
            + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
              "/CIDToGIDMap/Identity/FontDescriptor ";
        ref(at + 2);
        out += "/W" + e.widths + ">>\nendobj\n";
        begin(at + 2);
        out += "<<" + e.descriptor + "/FontFile2 ";
        ref(at + 3);
        out += ">>\nendobj\n";
        begin(at + 3);
        std::string length1 = "/Length1 ";
        putInt(length1, int64_t(e.fontLength));
        stream(length1, e.fontStream);
        begin(at + 4);
        stream({}, e.toUnicode);
    }

    std::string box = "[0 0 ";
    putNumber(box, m_width);
    box += ' ';
    putNumber(box, m_height);
    box += ']';
    std::vector<std::string> compressed(m_pages.size());
    for (size_t k = 0; k < m_pages.size(); ++k)
        deflate(contents(m_pages[k]), std::clamp(m_document.compression, 1, 9), compressed[k]);
    for (size_t c = 0; c < size_t(copies); ++c) {
        for (size_t k = 0; k < m_pages.size(); ++k) {
            const size_t at = pageObject(c, k);
            begin(at);
            out += "<</Type/Page/Parent 2 0 R/MediaBox" + box + "/Resources 4 0 R/Contents ";
            ref(pageObject(0, k) + 1);
            out += ">>\nendobj\n";
            if (c == 0) {
                begin(at + 1);
                stream({}, compressed[k]);
            }
        }
    }

    packObjects(out, start, offsets, std::clamp(m_document.compression, 1, 9));
}

// The objects written from start on, each at its offset there, rewritten
// as PDF 1.5 lays them out: every object that is not a stream (the
// catalogue, the page tree, the fonts' dictionaries, the pages) packed into
// one compressed object stream, and the cross-reference table a compressed
// stream too, with the trailer's entries. On the 3,600-line statement this
// makes the file 8 % smaller (the table alone is 20 bytes a page and its
// contents) for no time that can be measured. The document information
// stays an object of its own, readable as written.
void packObjects(std::string& out, size_t start, const std::vector<size_t>& offsets, int level)
{
    const size_t count = offsets.size();
    const size_t bodyEnd = out.size() - start;
    const std::string_view written(out.data() + start, bodyEnd);
    // Each object's text, without "N 0 obj\n" and "endobj\n".
    std::vector<size_t> order(count);
    for (size_t k = 0; k < count; ++k)
        order[k] = k;
    std::sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    std::vector<std::string_view> bodies(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t k = order[i];
        const size_t from = offsets[k];
        const size_t to = i + 1 < count ? offsets[order[i + 1]] : bodyEnd;
        std::string_view text = written.substr(from, to - from);
        text.remove_prefix(text.find('\n') + 1);
        text.remove_suffix(std::string_view("endobj\n").size());
        bodies[k] = text;
    }
    constexpr size_t kInfo = 3; // the document information's number
    auto packed = [&](size_t k) {
        return k + 1 != kInfo && bodies[k].find("\nstream\n") == std::string_view::npos;
    };
    const size_t streamNumber = count + 1; // the object stream
    const size_t xrefNumber = count + 2;
    std::string result = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> where(count + 2, 0); // type 1: offset; type 2: index in the stream
    std::string index, objects;
    size_t inStream = 0;
    for (size_t k = 0; k < count; ++k) {
        if (packed(k)) {
            putInt(index, int64_t(k + 1));
            index += ' ';
            putInt(index, int64_t(objects.size()));
            index += ' ';
            objects += bodies[k];
            where[k] = inStream++;
            continue;
        }
        where[k] = result.size();
        putInt(result, int64_t(k + 1));
        result += " 0 obj\n";
        result += bodies[k];
        result += "endobj\n";
    }
    std::string packedData;
    deflate(index + objects, level, packedData);
    where[count] = result.size();
    putInt(result, int64_t(streamNumber));
    result += " 0 obj\n<</Type/ObjStm/N ";
    putInt(result, int64_t(inStream));
    result += "/First ";
    putInt(result, int64_t(index.size()));
    result += "/Length ";
    putInt(result, int64_t(packedData.size()));
    result += "/Filter/FlateDecode>>\nstream\n";
    result += packedData;
    result += "\nendstream\nendobj\n";

    // The document's identifier from its own bytes, so that the same
    // document always has the same one.
    const size_t xref = result.size();
    where[count + 1] = xref;
    const auto* body = reinterpret_cast<const Bytef*>(result.data());
    const uLong crc = crc32(0, body, uInt(xref));
    const uLong adler = adler32(1, body, uInt(xref));
    char id[40];
    std::snprintf(id, sizeof id, "%08lX%08lX%08lX%08zX", crc & 0xFFFFFFFFUL, adler & 0xFFFFFFFFUL,
        (crc ^ (adler << 1)) & 0xFFFFFFFFUL, xref & 0xFFFFFFFF);
    // Entries of 1 + 4 + 2 bytes: the kind (0 free, 1 at an offset, 2 in
    // the object stream), the offset or the stream's number, the
    // generation or the index in the stream.
    std::string table;
    auto entry = [&](unsigned kind, size_t field, unsigned second) {
        table += char(kind);
        for (int shift = 24; shift >= 0; shift -= 8)
            table += char((field >> shift) & 0xFF);
        table += char((second >> 8) & 0xFF);
        table += char(second & 0xFF);
    };
    entry(0, 0, 0xFFFF);
    for (size_t k = 0; k < count; ++k) {
        if (packed(k))
            entry(2, streamNumber, unsigned(where[k]));
        else
            entry(1, where[k], 0);
    }
    entry(1, where[count], 0);
    entry(1, where[count + 1], 0);
    std::string tableData;
    deflate(table, level, tableData);
    putInt(result, int64_t(xrefNumber));
    result += " 0 obj\n<</Type/XRef/Size ";
    putInt(result, int64_t(xrefNumber) + 1);
    result += "/W[1 4 2]/Root 1 0 R/Info 3 0 R/ID[<";
    result += id;
    result += "><";
    result += id;
    result += ">]/Length ";
    putInt(result, int64_t(tableData.size()));
    result += "/Filter/FlateDecode>>\nstream\n";
    result += tableData;
    result += "\nendstream\nendobj\nstartxref\n";
    putInt(result, int64_t(xref));
    result += "\n%%EOF\n";
    out.resize(start);
    out += result;
}

} // namespace

int64_t pdfCreationTime()
{
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && v >= 0)
            return v;
    }
    return int64_t(std::time(nullptr));
}

bool writePdf(const std::vector<Page>& pages, const PdfDocument& document, std::string& out,
    std::string& error)
{
    Composer composer(document);
    if (!composer.place(pages, error) || !composer.embed(error))
        return false;
    composer.write(out);
    return true;
}

} // namespace tavro::print
