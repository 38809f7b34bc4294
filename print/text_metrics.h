// Text measurement for the report engine and its page images, in the
// report's units (thousandths of an inch), done at the page images' fixed
// resolution of 1440 units per inch, never with screen metrics (they differ
// by some per cent), so that what is measured is what the player draws and
// the printer prints. Safe from any thread once a QGuiApplication exists.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <QFont>
#include <QStringList>

#include <string>
#include <vector>

namespace tavro::print {

// The families a face is looked for in: the face itself, then its metric
// twin among the Liberation fonts (Arial: Liberation Sans), then Liberation
// Sans, so that measuring and drawing find the same font.
TAVRO_EXPORT QStringList fontFamilies(const std::string& face);
// The Qt font of a report font. The face is looked up through fontconfig,
// so "Arial" becomes its metric twin Liberation Sans.
TAVRO_EXPORT QFont qtFont(const FontSpec& font);
// Advance width of a UTF-8 text in the font, thousandths of an inch.
TAVRO_EXPORT double textWidth(const std::string& text, const FontSpec& font);
// Where each character of a UTF-8 text begins, measured from the text's
// start in thousandths of an inch, and last where the text ends: one more
// entry than the text has characters (UTF-16 code units). The last entry is
// textWidth(text, font).
TAVRO_EXPORT std::vector<double> textPositions(const std::string& text, const FontSpec& font);
// Whether every character of the text is printable Latin-1 (U+0020 to
// U+007E, U+00A0 to U+00FF) other than the soft hyphen, which a laid-out
// line shows only where it breaks: the characters the page images carry.
TAVRO_EXPORT bool isPrintableLatin1(const QString& text);
// Whether texts of printable Latin-1 in this font may be drawn glyph by
// glyph at the font's own advances, exactly where a laid-out line puts them:
// the font has a glyph for each of them and joins none (no ligature, no
// contextual form, no kerning). Checked once per font and thread.
TAVRO_EXPORT bool drawsLatin1ByAdvances(const QFont& font);
// Height of a line of text in the font (ascent plus descent).
TAVRO_EXPORT double textHeight(const FontSpec& font);
// Where the text of a text item begins on the paper: its box's left edge,
// or, right-justified, so that the text without its trailing blanks ends
// the inset in from the box's right edge; centred, in the box's middle.
TAVRO_EXPORT int textLeft(const PageItem& item);

} // namespace tavro::print
