/*
 * Turns a request for a face, weight and slant into a loaded font file, answers its measures and
 * cuts subsets holding the glyphs a document uses. FontFile::of asks fontconfig for a file, loads
 * it once and keeps it in a registry that is not destroyed, so the pointers it returns stay good.
 * The registry has its own lock; m_mutex guards a font's glyph, advance and subset caches and the
 * library calls that fill them. Scaled measures are in 1/64 pixel.
 */
#include "print/font_file.h"

#include "platform/translations.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace tavro::print {

namespace {

// Used for its static tr() alone, so that the messages below belong to the catalogue context
// Platform.
struct Platform {
    TAVRO_DECLARE_TR_FUNCTIONS(Platform)
};

using platform::qs;

} // namespace

// The destructor's body runs before the members go, so both faces are released while bytes still
// exists. Each face goes before the blob or library it came from, and null handles are passed over
// because load may stop halfway.
struct FontFile::Handles {
    std::string bytes; // the whole file: FreeType and HarfBuzz read it in place
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    ~Handles()
    {
        if (hbFace)
            hb_face_destroy(hbFace);
        if (blob)
            hb_blob_destroy(blob);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// Works byte by byte; the unsigned char matters because tolower is undefined for negative values
// other than EOF.
std::string lower(std::string s)
{
    std::transform(
        s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// Families to try, best first, ending in Liberation Sans without listing it twice: "Times" gives
// Times, Liberation Serif, Liberation Sans; an empty face gives Arial, Liberation Sans.
std::vector<std::string> fontFamilies(const std::string& face)
{
    std::vector<std::string> families { face.empty() ? std::string("Arial") : face };
    const std::string f = lower(families.front());
    if (f == "arial" || f == "helvetica")
        families.emplace_back("Liberation Sans");
    else if (f == "times new roman" || f == "times")
        families.emplace_back("Liberation Serif");
    else if (f == "courier new" || f == "courier")
        families.emplace_back("Liberation Mono");
    if (std::find(families.begin(), families.end(), "Liberation Sans") == families.end())
        families.emplace_back("Liberation Sans");
    return families;
}

namespace {

// The TrueType file fontconfig gives for the family, weight and slant, when
// it is a file of that family (fontconfig answers every question with some
// font; a face it does not have is looked for in the next family).
bool matchFile(FcConfig* config, const std::string& family, int weight, bool italic, bool anyFamily,
    std::string& path, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has a weight scale of its own, on which OpenType's 400 is 80.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    // Both substitutions must come before the match: they apply the configuration's rules and fill
    // in what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    bool found = false;
    FcChar8* value = nullptr;
    // A font may carry several family names, for instance one per language; a match with one of
    // them is enough.
    for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        found = anyFamily || lower(reinterpret_cast<const char*>(value)) == lower(family);
    // The format in the pattern is a preference that fontconfig may pass over, so the answer is
    // checked again.
    FcChar8* format = nullptr;
    if (FcPatternGetString(match, FC_FONTFORMAT, 0, &format) != FcResultMatch
        || std::string(reinterpret_cast<const char*>(format)) != "TrueType")
        found = false;
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to match, so it is copied before match is destroyed.
        path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

// bySpec remembers the answer to each request; byPath owns the files. Several requests may share a
// file, as Arial and Helvetica do where both fall back to Liberation Sans. Growing either vector
// leaves the FontFile objects where they are.
struct Registry {
    std::mutex mutex;
    struct Entry {
        std::string face;
        int weight;
        bool italic;
        FontFile* file;
    };
    std::vector<Entry> bySpec;
    std::vector<std::pair<std::string, std::unique_ptr<FontFile>>> byPath;
};

Registry& registry()
{
    // Never destroyed: fonts may be asked for while the process ends.
    static Registry& r = *new Registry;
    return r;
}

// FreeType's fixed-point helpers, for advances to the last bit as FreeType
// scales them.
int64_t divFix(int64_t a, int64_t b)
{
    // Rounds to nearest for a >= 0 and b > 0, with a 16.16 result: 1024 over 2048 gives 32768,
    // which is 0.5.
    return ((a << 16) + b / 2) / b;
}
int64_t mulDiv(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    // Division truncates towards zero, so the sign is taken off first and halves round away from
    // zero: -3 * 1 / 2 gives -2.
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// Font units to 1/64 pixel, halves away from zero: 1854 units at 16 pixels with 2048 to the em
// give 927, about 14.5 pixels.
int64_t scaled64(int64_t units, int pixels, int unitsPerEm)
{
    const double v = double(units) * pixels / unitsPerEm * 64.0;
    return int64_t(v + (v < 0 ? -0.5 : 0.5));
}

// Six capital letters, the form PDF gives the prefix of a subset font's name. They are computed
// from the glyph numbers in their order, so equal lists get equal tags in every run.
std::string tagOf(const std::vector<uint32_t>& glyphs)
{
    uint64_t h = 1469598103934665603ULL;
    for (uint32_t g : glyphs) {
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (g >> shift) & 0xFF;
            h *= 1099511628211ULL;
        }
    }
    std::string tag(6, 'A');
    for (char& c : tag) {
        c = char('A' + h % 26);
        h /= 26;
    }
    return tag;
}

} // namespace

// The registry keeps ownership of the result. Failures are not remembered, so a later call tries
// again. The lock is held through loading, which keeps two threads from loading one file twice.
FontFile* FontFile::of(const FontSpec& font, std::string& error)
{
    Registry& r = registry();
    // Zero or less means regular, 400. The adjusted weight is what the registry stores, so
    // requests for 0 and 400 share an entry.
    const int weight = std::clamp(font.weight > 0 ? font.weight : 400, 1, 1000);
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const Registry::Entry& e : r.bySpec) {
        if (e.face == font.face && e.weight == weight && e.italic == font.italic)
            return e.file;
    }
    // Fontconfig reads its configuration and font cache once per process,
    // here, and is asked once per report font (the answers are kept above).
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    const bool initialised = config != nullptr;
    std::string path;
    int index = 0;
    bool found = false;
    const std::vector<std::string> families = fontFamilies(font.face);
    for (const std::string& family : families) {
        if (initialised && matchFile(config, family, weight, font.italic, false, path, index)) {
            found = true;
            break;
        }
    }
    // Last resort: a TrueType file of whatever family fontconfig offers for Liberation Sans.
    if (!found && initialised)
        found = matchFile(config, "Liberation Sans", weight, font.italic, true, path, index);
    if (!found) {
        error = Platform::tr("No TrueType font is installed for the face '%1' nor for Liberation "
                             "Sans; install the fonts-liberation package")
                    .arg(qs(font.face))
                    .toStdString();
        return nullptr;
    }
    // A collection file holds several faces, so the index is part of the key.
    const std::string key = path + "#" + std::to_string(index);
    FontFile* file = nullptr;
    for (auto& [k, f] : r.byPath) {
        if (k == key)
            file = f.get();
    }
    if (!file) {
        // Held by unique_ptr so that a font that fails to load is freed on the way out.
        std::unique_ptr<FontFile> loaded(new FontFile());
        if (!loaded->load(path, index, error))
            return nullptr;
        file = loaded.get();
        r.byPath.emplace_back(key, std::move(loaded));
    }
    r.bySpec.push_back({ font.face, weight, font.italic, file });
    return file;
}

// Defined here because destroying m_handles needs the complete type Handles.
FontFile::~FontFile() = default;

bool FontFile::load(const std::string& path, int index, std::string& error)
{
    m_path = path;
    m_handles = std::make_unique<Handles>();
    Handles& h = *m_handles;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // From here on bytes must not change: both libraries keep pointers into it.
    h.bytes = bytes.str();
    if (!in || h.bytes.empty()) {
        error = Platform::tr("Cannot read the font file '%1'; check that it is installed and "
                             "readable")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    // The order counts: a face needs the library, and the two format checks need a face. What was
    // made before a failure is released with m_handles.
    if (FT_Init_FreeType(&h.library) != 0
        || FT_New_Memory_Face(h.library, reinterpret_cast<const FT_Byte*>(h.bytes.data()),
               FT_Long(h.bytes.size()), index, &h.face)
            != 0
        || !FT_IS_SFNT(h.face) || !FT_IS_SCALABLE(h.face)) {
        error = Platform::tr("The font file '%1' is not a TrueType font FreeType can read; "
                             "install the fonts-liberation package")
                    .arg(qs(path))
                    .toStdString();
        return false;
    }
    // No copy and no release callback: the blob borrows bytes.
    h.blob = hb_blob_create(
        h.bytes.data(), unsigned(h.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    h.hbFace = hb_face_create(h.blob, unsigned(index));
    // HarfBuzz answers unusable data with an empty face rather than null, so the glyph count is
    // the test.
    if (hb_face_get_glyph_count(h.hbFace) == 0) {
        error = Platform::tr("The font file '%1' has no glyphs").arg(qs(path)).toStdString();
        return false;
    }
    FT_Face face = h.face;
    // The fallback keeps the later divisions by the em size away from zero.
    m_unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const char* ps = FT_Get_Postscript_Name(face);
    m_postScriptName = ps ? ps : "Font";
    // Blanks, bytes outside printable ASCII and the delimiters of PDF syntax would break a PDF
    // name, so each becomes a hyphen: "A B/C" turns into "A-B-C".
    for (char& c : m_postScriptName) {
        if (c <= ' ' || c > '~' || std::strchr("()<>[]{}/%#", c))
            c = '-';
    }
    m_box[0] = int(face->bbox.xMin);
    m_box[1] = int(face->bbox.yMin);
    m_box[2] = int(face->bbox.xMax);
    m_box[3] = int(face->bbox.yMax);
    // Starting values; the OS/2 table below may replace this pair, the cap height and the
    // strikeout, while m_ascender and m_descender keep these.
    m_hheaAscender = face->ascender;
    m_hheaDescender = face->descender;
    m_ascender = face->ascender;
    m_descender = face->descender;
    m_capHeight = face->ascender;
    m_underlinePosition = face->underline_position;
    m_underlineThickness = face->underline_thickness;
    m_strikeoutPosition = m_unitsPerEm / 4;
    m_strikeoutThickness = face->underline_thickness;
    m_italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m_bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    m_fixedPitch = FT_IS_FIXED_WIDTH(face);
    // The angle is 16.16 fixed point; the shift keeps whole degrees, rounding down, so -12.5
    // becomes -13.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        m_italicAngle = int(post->italicAngle >> 16);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        // The cap height field came with version 2 of the table; without it the ascender serves.
        if (os2->version >= 2 && os2->sCapHeight > 0)
            m_capHeight = os2->sCapHeight;
        if (os2->yStrikeoutSize > 0) {
            m_strikeoutPosition = os2->yStrikeoutPosition;
            m_strikeoutThickness = os2->yStrikeoutSize;
        }
        // The ascent the page images are measured with: the typographic
        // values when the font asks for them, else the Windows ones.
        if ((os2->fsSelection & 0x80) && (os2->sTypoAscender || os2->sTypoDescender)) {
            m_hheaAscender = os2->sTypoAscender;
            m_hheaDescender = os2->sTypoDescender;
        } else if (os2->usWinAscent || os2->usWinDescent) {
            m_hheaAscender = os2->usWinAscent;
            // The Windows descent counts downwards as a positive number, so it is negated to match
            // the other sources.
            m_hheaDescender = -int(os2->usWinDescent);
        }
    }
    // The glyphs of Latin-1 once, at load: read without a lock from then on.
    for (char32_t c = 0; c < 256; ++c)
        m_latin[c] = int32_t(FT_Get_Char_Index(face, FT_ULong(c)));
    return true;
}

// Gives 0, the missing-glyph shape, for a character the font lacks, and caches that answer too.
// Latin-1 needs no lock, as m_latin is not written after load; the rest does, since an FT_Face
// must not be used by two threads at once.
uint32_t FontFile::glyph(char32_t c)
{
    if (c < 256)
        return uint32_t(m_latin[c]);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return it->second;
    const uint32_t g = FT_Get_Char_Index(m_handles->face, FT_ULong(c));
    m_glyphs.emplace(c, g);
    return g;
}

int FontFile::advanceUnits(uint32_t glyph)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_advances.find(glyph);
    if (it != m_advances.end())
        return it->second;
    FT_Fixed advance = 0;
    // A glyph without a readable advance counts as zero wide, and that is remembered.
    if (FT_Get_Advance(m_handles->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        advance = 0;
    m_advances.emplace(glyph, int(advance));
    return int(advance);
}

int64_t FontFile::advance64(uint32_t glyph, int pixels)
{
    // As FreeType scales an unhinted advance: the scale in 16.16, the
    // advance in 16.16 of a unit, cut to 26.6.
    const int64_t xScale = divFix(int64_t(pixels) * 64, m_unitsPerEm);
    // For 1139 units at 16 pixels and 2048 to the em: xScale is 32768, mulDiv gives 583168, and
    // the shift cuts 569.5 to 569, about 8.9 pixels. advanceUnits takes the lock itself, so none
    // may be held here.
    return mulDiv(advanceUnits(glyph), xScale, 64) >> 10;
}

int64_t FontFile::ascent64(int pixels) const
{
    return scaled64(m_hheaAscender, pixels, m_unitsPerEm);
}

// The sign is turned so that a descender of -434 becomes a positive 217 at 16 pixels and 2048 to
// the em.
int64_t FontFile::descent64(int pixels) const
{
    return scaled64(-m_hheaDescender, pixels, m_unitsPerEm);
}

// Lent without a new reference: it is good as long as this FontFile is, and the caller must not
// destroy it.
hb_face_t* FontFile::harfBuzzFace() const
{
    return m_handles->hbFace;
}

int FontFile::subsetsMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subsetsMade;
}

// Finds or makes the subset for exactly this list; the same glyphs in another order count as
// another set. The shared pointer keeps a result alive after the cache has dropped it. The lock is
// held throughout, so other threads wait while a subset is made.
std::shared_ptr<const FontSubset> FontFile::subset(
    const std::vector<uint32_t>& glyphs, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_subsets.begin(); it != m_subsets.end(); ++it) {
        if (it->first == glyphs) {
            // Most recently used first: a batch asks for few sets, and
            // mostly for the one it asked for last.
            if (it != m_subsets.begin())
                std::rotate(m_subsets.begin(), it, it + 1);
            return m_subsets.front().second;
        }
    }
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        error = Platform::tr("Out of memory making a font subset of '%1'")
                    .arg(qs(m_path))
                    .toStdString();
        return nullptr;
    }
    hb_set_t* set = hb_subset_input_glyph_set(input);
    // Glyph 0 is the missing-glyph shape, which a TrueType font is expected to have first.
    hb_set_add(set, 0);
    for (uint32_t g : glyphs)
        hb_set_add(set, g);
    // What a PDF reader needs of a TrueType font: outlines and metrics. The
    // hinting, the layout tables and the character map stay behind (the
    // document maps its glyphs to text itself).
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* t : { "GSUB", "GPOS", "GDEF", "kern", "DSIG", "gasp", "hdmx", "VDMX", "LTSH",
             "JSTF", "BASE", "MATH", "morx", "feat", "vhea", "vmtx", "PCLT" })
        hb_set_add(drop, hb_tag_from_string(t, 4));
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(m_handles->hbFace, input);
    // Released before the check, so that both ways out have freed it.
    hb_subset_input_destroy(input);
    if (!plan) {
        error = Platform::tr("The font subset of '%1' cannot be planned")
                    .arg(qs(m_path))
                    .toStdString();
        return nullptr;
    }
    auto result = std::make_shared<FontSubset>();
    // The subset numbers its glyphs from 0 without gaps, in the file's order.
    const hb_map_t* newToOld = hb_subset_plan_new_to_old_glyph_mapping(plan);
    const unsigned count = hb_map_get_population(newToOld);
    result->oldGlyph.resize(count, 0);
    for (unsigned g = 0; g < count; ++g) {
        const hb_codepoint_t old = hb_map_get(newToOld, g);
        result->oldGlyph[g] = old == HB_MAP_VALUE_INVALID ? 0 : old;
        result->newGlyph.emplace(result->oldGlyph[g], uint16_t(g));
    }
    hb_face_t* made = hb_subset_plan_execute_or_fail(plan);
    // The mapping belongs to the plan, so it had to be read before this.
    hb_subset_plan_destroy(plan);
    if (!made) {
        error
            = Platform::tr("The font subset of '%1' cannot be made").arg(qs(m_path)).toStdString();
        return nullptr;
    }
    hb_blob_t* blob = hb_face_reference_blob(made);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // A copy, because the data goes when the blob and the face are released just below.
    result->font.assign(data ? data : "", length);
    hb_blob_destroy(blob);
    hb_face_destroy(made);
    if (result->font.empty()) {
        error
            = Platform::tr("The font subset of '%1' came out empty").arg(qs(m_path)).toStdString();
        return nullptr;
    }
    result->tag = tagOf(glyphs);
    ++m_subsetsMade;
    // At most 16 subsets are kept; with the latest used in front, the last is the one unused the
    // longest.
    if (m_subsets.size() >= 16)
        m_subsets.pop_back();
    m_subsets.emplace(m_subsets.begin(), glyphs, result);
    return result;
}

} // namespace tavro::print
