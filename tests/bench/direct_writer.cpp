// The limit the statement's PDF is measured against: a minimal program that
// writes the pages of a statement directly as a PDF, nothing more. It reads
// the statement's MetaFile pages (tavro statement --destination MetaFile),
// takes each text record's place, font and code page 1252 bytes and each
// line, and writes them with Liberation Sans (regular and bold, as the
// records' weights say) embedded as HarfBuzz subsets (CIDFontType2,
// Identity-H, ToUnicode) and the pages' streams compressed by zlib at level
// 1. No measuring, no layout, no checks beyond what it needs to run.
//
//   tavro_direct_writer OUT.pdf PAGE001.wmf PAGE002.wmf ...
#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An unopenable file gives an empty string and no error; readPage then finds no record in it and
// returns an empty page.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a little-endian word without a bounds check, so the caller must know that at + 1 lies
// within d. Callers that need a signed value cast the result to int16_t.
uint16_t u16(const std::string& d, size_t at)
{
    return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

// Code page 1252's 0x80..0x9F; the rest is Latin-1.
char32_t fromCp1252(uint8_t b)
{
    // Indexed by the byte less 0x80: 0x80 gives U+20AC, the euro sign. The five bytes the code
    // page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves, so each byte
    // yields a character.
    static const char16_t high[32] = { 0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
        0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178 };
    return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
}

// One text record with the font and size selected when it was read. A unit is a twentieth of a
// point, as main's factor of 0.05 has it, so a size of 160 is 8 points.
struct Text {
    int font; // 0 regular, 1 bold
    int size; // units to the em
    int x, y; // units, y the top
    std::u32string chars;
};
struct Line {
    int x0, y0, x1, y1;
};
struct PageData {
    std::vector<Text> texts;
    std::vector<Line> lines;
};

// Plays the records in file order, keeping just the state that later records depend on: the object
// table, the selected font and the pen position. Records it does not know are stepped over by
// their length.
PageData readPage(const std::string& path)
{
    const std::string d = readFile(path);
    PageData page;
    std::map<int, std::pair<int, int>> fonts; // slot -> (font, size)
    // Tracks which object slots are in use, for objects of every kind, while fonts holds an entry
    // for font slots alone.
    std::vector<bool> slots;
    int font = 0, size = 160, penX = 0, penY = 0;
    // The records start after the 22-byte placeable header and the 18-byte metafile header.
    size_t at = 22 + 18;
    while (at + 6 <= d.size()) {
        const uint32_t words = u16(d, at) | uint32_t(u16(d, at + 2)) << 16;
        const uint16_t fn = u16(d, at + 4);
        const size_t p = at + 6;
        // Function 0 is the end record. A record is at least three words, its own length and
        // function, so a smaller count is damage, and a count of 0 would keep the loop on the same
        // spot for ever.
        if (words < 3 || fn == 0)
            break;
        // A metafile never states a new object's number: it is the lowest free slot. With 0, 1 and
        // 2 in use and 1 deleted, the next object becomes 1, and the one after it 3.
        auto take = [&](bool object) {
            size_t slot = 0;
            while (slot < slots.size() && slots[slot])
                ++slot;
            if (slot == slots.size())
                slots.push_back(false);
            slots[slot] = object;
            return int(slot);
        };
        if (fn == 0x02FB) { // CREATEFONTINDIRECT
            const int slot = take(true);
            // The height comes first and the weight eight bytes in. A negative height means the em
            // size, hence the sign change: height -160 with weight 700 is stored as bold, 160.
            fonts[slot] = { int16_t(u16(d, p + 8)) >= 600 ? 1 : 0, -int16_t(u16(d, p)) };
        } else if (fn == 0x02FA || fn == 0x00F7 || fn == 0x02FC || fn == 0x06FF) {
            // Pens, palettes, brushes and regions are not drawn with here, but each uses up a
            // slot. Without counting them, later fonts would get wrong numbers and the select
            // records would pick the wrong one.
            take(true);
        } else if (fn == 0x01F0) { // DELETEOBJECT
            const size_t slot = u16(d, p);
            if (slot < slots.size())
                slots[slot] = false;
            fonts.erase(int(slot));
        } else if (fn == 0x012D) { // SELECTOBJECT
            auto it = fonts.find(u16(d, p));
            // Selecting a pen or a brush finds no font in the map and leaves the current font as
            // it was.
            if (it != fonts.end()) {
                font = it->second.first;
                size = it->second.second;
            }
        } else if (fn == 0x0214) { // MOVETO
            // Metafile records store their parameters in reverse, so y comes before x, here and in
            // the line and text records.
            penY = int16_t(u16(d, p));
            penX = int16_t(u16(d, p + 2));
        } else if (fn == 0x0213) { // LINETO
            const int y = int16_t(u16(d, p)), x = int16_t(u16(d, p + 2));
            // A line that ends where it starts is left out, but the pen position is still set
            // below, since the next line starts from it.
            if (!(x == penX && y == penY))
                page.lines.push_back({ penX, penY, x, y });
            penX = x;
            penY = y;
        } else if (fn == 0x0A32) { // EXTTEXTOUT
            Text t { font, size, int16_t(u16(d, p + 2)), int16_t(u16(d, p)), {} };
            const size_t n = u16(d, p + 4);
            // The fixed part is y, x, count and options, eight bytes. When the options have the
            // opaque (2) or clipped (4) bit, a rectangle of eight more bytes stands before the
            // characters.
            const size_t textAt = p + 8 + ((u16(d, p + 6) & 6) ? 8 : 0);
            for (size_t i = 0; i < n; ++i)
                t.chars += fromCp1252(uint8_t(d[textAt + i]));
            page.texts.push_back(t);
        }
        // The length counts 16-bit words and includes the record's own header, so it leads from
        // this record's start to the next one's.
        at += size_t(words) * 2;
    }
    return page;
}

std::string fontPath(bool bold)
{
    FcPattern* p = FcNameParse(
        reinterpret_cast<const FcChar8*>(bold ? "Liberation Sans:bold" : "Liberation Sans"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    FcChar8* file = nullptr;
    FcPatternGetString(m, FC_FILE, 0, &file);
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(m);
    FcPatternDestroy(p);
    return path;
}

std::string deflate(const std::string& in, int level)
{
    uLongf n = compressBound(uLong(in.size()));
    std::string out(n, '\0');
    // n goes in as the buffer's capacity, the worst case for this input, and comes back as the
    // compressed length, to which the buffer is then cut.
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
        uLong(in.size()), level);
    out.resize(n);
    return out;
}

// glyphs and the keys of text and newGlyph are glyph numbers of the full font; newGlyph's values
// are those of the subset, the ones the PDF uses. file must stay unchanged while face and hb live,
// because HarfBuzz reads its bytes in place.
struct Font {
    std::string file;
    hb_face_t* face = nullptr;
    hb_font_t* hb = nullptr;
    std::set<uint32_t> glyphs;
    std::map<uint32_t, char32_t> text;
    std::map<uint32_t, uint16_t> newGlyph;
    std::string subset;
};

char hex(unsigned v)
{
    return "0123456789ABCDEF"[v & 15];
}
// Four digits hold 16 bits: 0x20AC is written as 20AC. That is enough for subset glyph numbers and
// for the characters of code page 1252.
void hex4(std::string& s, unsigned v)
{
    s += hex(v >> 12);
    s += hex(v >> 8);
    s += hex(v >> 4);
    s += hex(v);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavro_direct_writer OUT.pdf PAGE.wmf...\n");
        return 2;
    }
    std::vector<PageData> pages;
    for (int i = 2; i < argc; ++i)
        pages.push_back(readPage(argv[i]));

    Font fonts[2];
    for (int f = 0; f < 2; ++f) {
        fonts[f].file = readFile(fontPath(f == 1));
        // Read-only mode borrows the bytes instead of copying them. The face takes its own
        // reference to the blob, so this one can be dropped below.
        hb_blob_t* blob = hb_blob_create(fonts[f].file.data(), unsigned(fonts[f].file.size()),
            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        fonts[f].face = hb_face_create(blob, 0);
        fonts[f].hb = hb_font_create(fonts[f].face);
        hb_blob_destroy(blob);
    }
    // The glyphs each font shows, then its subset.
    std::vector<std::vector<std::vector<uint32_t>>> glyphs(pages.size());
    for (size_t k = 0; k < pages.size(); ++k) {
        for (const Text& t : pages[k].texts) {
            std::vector<uint32_t> g;
            for (char32_t c : t.chars) {
                // A character the font lacks leaves this at 0, the missing-glyph shape, and is
                // shown as that.
                hb_codepoint_t gid = 0;
                hb_font_get_nominal_glyph(fonts[t.font].hb, c, &gid);
                g.push_back(gid);
                fonts[t.font].glyphs.insert(gid);
                // emplace keeps the first entry, so when two characters share a glyph, the text
                // read back from the PDF has the one met first.
                fonts[t.font].text.emplace(gid, c);
            }
            glyphs[k].push_back(g);
        }
    }
    for (Font& f : fonts) {
        hb_subset_input_t* in = hb_subset_input_create_or_fail();
        // Glyph 0 is asked for explicitly, and it stays number 0 in the subset, which newGlyph[0]
        // relies on.
        hb_set_add(hb_subset_input_glyph_set(in), 0);
        for (uint32_t g : f.glyphs)
            hb_set_add(hb_subset_input_glyph_set(in), g);
        hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_NO_HINTING);
        hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(f.face, in);
        const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
        f.newGlyph[0] = 0;
        // The subset numbers its glyphs afresh without gaps, so the pages, the widths and the text
        // map must all go through this table. Old numbers would show other shapes.
        for (uint32_t g : f.glyphs)
            f.newGlyph[g] = uint16_t(hb_map_get(map, g));
        hb_face_t* made = hb_subset_plan_execute_or_fail(plan);
        hb_blob_t* blob = hb_face_reference_blob(made);
        unsigned n = 0;
        const char* data = hb_blob_get_data(blob, &n);
        f.subset.assign(data, n);
        hb_blob_destroy(blob);
        hb_face_destroy(made);
        hb_subset_plan_destroy(plan);
        hb_subset_input_destroy(in);
    }

    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    auto obj = [&](const std::string& body) {
        // The object's number is its place in this list, so the order of the obj and stream calls
        // fixes the numbers. The references below are written out in advance and hold only while
        // that order stays the same.
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [&](const std::string& dict, const std::string& data) {
        obj("<<" + dict + "/Length " + std::to_string(data.size()) + "/Filter/FlateDecode>>stream\n"
            + data + "\nendstream");
    };
    const size_t firstPage = 4 + 10; // catalog, pages, information, two fonts of five objects
    std::string kids;
    // Each page takes two objects, the page and then its content: two pages are 14 and 16, with
    // their contents in 15 and 17.
    for (size_t k = 0; k < pages.size(); ++k)
        kids += std::to_string(firstPage + 2 * k) + " 0 R ";
    obj("<</Type/Catalog/Pages 2 0 R>>");
    obj("<</Type/Pages/Count " + std::to_string(pages.size()) + "/Kids[" + kids + "]>>");
    obj("<</Title(Libranza)/Author(Tavro)/Creator(Tavro)>>");
    for (int f = 0; f < 2; ++f) {
        // The fonts start at objects 4 and 9, the numbers each page's resources name. Their five
        // objects follow in the order the references expect: font, descendant, descriptor, font
        // file, text map.
        const size_t at = 4 + 5 * size_t(f);
        const std::string name = f ? "/AAAAAB+LiberationSans-Bold" : "/AAAAAA+LiberationSans";
        obj("<</Type/Font/Subtype/Type0/BaseFont" + name + "/Encoding/Identity-H/DescendantFonts["
            + std::to_string(at + 1) + " 0 R]/ToUnicode " + std::to_string(at + 4) + " 0 R>>");
        std::string w = "[";
        const unsigned upem = hb_face_get_upem(fonts[f].face);
        // Widths are in thousandths of the em, listed under the subset's glyph numbers but
        // measured in the full font. An advance of 1139 at 2048 units to the em gives 556, as the
        // division drops the fraction.
        for (const auto& [old, now] : fonts[f].newGlyph)
            w += std::to_string(now) + "["
                + std::to_string(hb_font_get_glyph_h_advance(fonts[f].hb, old) * 1000 / int(upem))
                + "]";
        obj("<</Type/Font/Subtype/CIDFontType2/BaseFont" + name
            + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
            + std::to_string(at + 2) + " 0 R/CIDToGIDMap/Identity/W" + w + "]>>");
        obj("<</Type/FontDescriptor/FontName" + name
            + "/Flags 4/FontBBox[-1114 -621 2666 2007]/ItalicAngle 0/Ascent 905/Descent -212"
              "/CapHeight 716/StemV 80/FontFile2 "
            + std::to_string(at + 3) + " 0 R>>");
        // Length1 is the font file's size before compression; stream adds the compressed size as
        // Length.
        stream("/Length1 " + std::to_string(fonts[f].subset.size()), deflate(fonts[f].subset, 9));
        std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                           "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def "
                           "/CMapName/Adobe-Identity-UCS def/CMapType 2 def 1 "
                           "begincodespacerange<0000><FFFF>endcodespacerange\n";
        std::vector<std::pair<uint16_t, char32_t>> map;
        for (const auto& [old, c] : fonts[f].text)
            map.emplace_back(fonts[f].newGlyph[old], c);
        // A bfchar block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and
        // 50.
        for (size_t i = 0; i < map.size(); i += 100) {
            const size_t n = std::min<size_t>(100, map.size() - i);
            cmap += std::to_string(n) + " beginbfchar\n";
            for (size_t j = i; j < i + n; ++j) {
                cmap += '<';
                hex4(cmap, map[j].first);
                cmap += "><";
                hex4(cmap, unsigned(map[j].second));
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        stream(
            "", deflate(cmap + "endcmap CMapName currentdict /CMap defineresource pop end end", 9));
    }
    char num[64];
    for (size_t k = 0; k < pages.size(); ++k) {
        obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R/F2 9 0 "
            "R>>>>/Contents "
            + std::to_string(firstPage + 2 * k + 1) + " 0 R>>");
        std::string c = "0.7 w\n";
        for (const Line& l : pages[k].lines) {
            // Metafile y runs down from the top and PDF y runs up from the bottom, so it is taken
            // from the page height: y 1440 is 72 points down and becomes 720.
            std::snprintf(num, sizeof num, "%.2f %.2f m %.2f %.2f l S\n", l.x0 * 0.05,
                792 - l.y0 * 0.05, l.x1 * 0.05, 792 - l.y1 * 0.05);
            c += num;
        }
        c += "BT\n";
        for (size_t i = 0; i < pages[k].texts.size(); ++i) {
            const Text& t = pages[k].texts[i];
            const Font& f = fonts[t.font];
            hb_font_extents_t e;
            hb_font_get_h_extents(f.hb, &e);
            const double em = t.size * 0.05;
            // The record gives the top of the text, while PDF places its baseline, one ascender
            // lower. With y 1440, size 160 and an ascender of 1854 at 2048 to the em, that is
            // 144.84 units more, and the baseline lands at 712.758.
            const double baseline
                = 792 - (t.y + double(e.ascender) * t.size / hb_face_get_upem(f.face)) * 0.05;
            std::snprintf(num, sizeof num, "/F%d %.0f Tf 1 0 0 1 %.2f %.3f Tm<", t.font + 1, em,
                t.x * 0.05, baseline);
            c += num;
            for (uint32_t g : glyphs[k][i])
                hex4(c, f.newGlyph.at(g));
            c += ">Tj\n";
        }
        c += "ET\n";
        stream("", deflate(c, 1));
    }
    // The table has one entry more than there are objects, because the free entry 0 comes first.
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        // An entry must be exactly 20 bytes, so the space before the line break counts. The first
        // object follows the nine-byte header line and is listed as 0000000009.
        std::snprintf(num, sizeof num, "%010zu 00000 n \n", o);
        out += num;
    }
    out += "trailer\n<</Size " + std::to_string(offsets.size() + 1)
        + "/Root 1 0 R/Info 3 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps line breaks as they are; a translated one would shift every offset in the
    // table.
    std::FILE* file = std::fopen(argv[1], "wb");
    // The close is checked too, because buffered bytes may reach the disk only then and a full
    // disk would show up there.
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
