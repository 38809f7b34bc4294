// The report's fonts as files: the TrueType file that fontconfig names for
// a report font's face, weight and slant, read once per process with
// FreeType (glyphs, advances, the font's own metrics) and HarfBuzz (its
// subsets for embedding). Advances and ascent are those the page images
// are measured and drawn with: at a whole number of units to the em, the
// font's design advance scaled to 64ths of a unit and cut there, kerning
// off. Needs no window system. Safe from any thread.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_face_t;

namespace tavro::print {

// The families a report font's face is looked for in: the face itself, then
// its metric twin among the Liberation fonts (Arial: Liberation Sans), then
// Liberation Sans, so that measuring, drawing and embedding find one font.
TAVRO_EXPORT std::vector<std::string> fontFamilies(const std::string& face);

// A subset of a font file's glyphs, ready to embed: the TrueType bytes of
// the subset, and for each glyph of the file the subset's number of it.
struct FontSubset {
    std::string font; // the subset, a TrueType file
    std::unordered_map<uint32_t, uint16_t> newGlyph; // file's glyph -> subset's glyph
    std::vector<uint32_t> oldGlyph; // subset's glyph -> file's glyph
    std::string tag; // six capitals naming this subset, from its glyph set
};

class TAVRO_EXPORT FontFile {
public:
    // The file of the report font's face (through fontconfig, with the
    // Liberation twins of the usual faces and Liberation Sans last), loaded
    // once per process and kept for its life. Null with an error when no
    // usable TrueType file is found.
    static FontFile* of(const FontSpec& font, std::string& error);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& postScriptName() const { return m_postScriptName; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // The glyph of a character; 0 (the missing glyph) when the font has none.
    uint32_t glyph(char32_t c);
    // The design advance of a glyph, in font units.
    int advanceUnits(uint32_t glyph);
    // The advance of a glyph at a size of `pixels` units to the em, in 64ths of a unit.
    int64_t advance64(uint32_t glyph, int pixels);
    // Ascent and descent at that size, in 64ths of a unit (the horizontal header's).
    int64_t ascent64(int pixels) const;
    int64_t descent64(int pixels) const;
    // The file's HarfBuzz face, for shaping; it lives as long as the file.
    hb_face_t* harfBuzzFace() const;

    // Font descriptor values, in font units.
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; }
    int capHeight() const { return m_capHeight; }
    const int* box() const { return m_box; }
    int italicAngle() const { return m_italicAngle; }
    bool fixedPitch() const { return m_fixedPitch; }
    bool italic() const { return m_italic; }
    bool bold() const { return m_bold; }
    int underlinePosition() const { return m_underlinePosition; } // below the baseline: negative
    int underlineThickness() const { return m_underlineThickness; }
    int strikeoutPosition() const { return m_strikeoutPosition; }
    int strikeoutThickness() const { return m_strikeoutThickness; }

    // The subset of these glyphs (sorted, without repeats; the missing
    // glyph is always kept), made once per glyph set and kept for the
    // documents that follow. Null with an error when it cannot be made.
    std::shared_ptr<const FontSubset> subset(
        const std::vector<uint32_t>& glyphs, std::string& error);
    // How many subsets were made so far (each glyph set once).
    int subsetsMade() const;

private:
    FontFile() = default;
    bool load(const std::string& path, int index, std::string& error);

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    mutable std::mutex m_mutex;
    std::string m_path, m_postScriptName;
    int m_unitsPerEm = 2048;
    int m_hheaAscender = 0, m_hheaDescender = 0;
    int m_ascender = 0, m_descender = 0, m_capHeight = 0;
    int m_box[4] = {};
    int m_italicAngle = 0;
    bool m_fixedPitch = false, m_italic = false, m_bold = false;
    int m_underlinePosition = 0, m_underlineThickness = 0;
    int m_strikeoutPosition = 0, m_strikeoutThickness = 0;
    int32_t m_latin[256];
    std::unordered_map<char32_t, uint32_t> m_glyphs;
    std::unordered_map<uint32_t, int> m_advances;
    std::vector<std::pair<std::vector<uint32_t>, std::shared_ptr<const FontSubset>>> m_subsets;
    int m_subsetsMade = 0;
};

} // namespace tavro::print
