// Text measurement for the report engine and its page images, in the
// report's units (thousandths of an inch), done at the page images' fixed
// resolution of 1440 units per inch, never with screen metrics (they differ
// by some per cent), so that what is measured is what the player draws and
// the printer prints. The text is shaped with HarfBuzz in the font file the
// PDF writer embeds (print/font_file.h), kerning off, each glyph at its
// unhinted advance: the line the page player lays out. Needs no window
// system. Safe from any thread.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <QString>

#include <string>
#include <vector>

namespace tavro::print {

// Advance width of a UTF-8 text in the font, thousandths of an inch.
TAVRO_EXPORT double textWidth(const std::string& text, const FontSpec& font);
// Where each character of a UTF-8 text begins, measured from the text's
// start in thousandths of an inch, and last where the text ends: one more
// entry than the text has characters (UTF-16 code units). The last entry is
// textWidth(text, font). A character inside a ligature begins its share of
// the ligature's advance in; one that continues a character (a combining
// mark, the second half of a surrogate pair) begins where the next one does.
TAVRO_EXPORT std::vector<double> textPositions(const std::string& text, const FontSpec& font);
// Whether every character of the text is printable Latin-1 (U+0020 to
// U+007E, U+00A0 to U+00FF) other than the soft hyphen, which a laid-out
// line shows only where it breaks: the characters the page images carry.
TAVRO_EXPORT bool isPrintableLatin1(const QString& text);
// Height of a line of text in the font (ascent plus descent).
TAVRO_EXPORT double textHeight(const FontSpec& font);
// Where the text of a text item begins on the paper: its box's left edge,
// or, right-justified, so that the text without its trailing blanks ends
// the inset in from the box's right edge; centred, in the box's middle.
TAVRO_EXPORT int textLeft(const PageItem& item);

} // namespace tavro::print
