// Text measurement for the report engine and its page images, in the
// report's units (thousandths of an inch), done at a fixed printer
// resolution of 1200 dots per inch so that what is measured is what prints
// (screen metrics differ by some per cent). Safe from any thread once a
// QGuiApplication exists.
#pragma once

#include "platform/export.h"
#include "platform/report.h"

#include <QFont>

#include <string>

namespace platform {

// The Qt font of a report font. The face is looked up through fontconfig,
// so "Arial" becomes its metric twin Liberation Sans.
TAVRO_EXPORT QFont qtFont(const FontSpec& font);
// Advance width of a UTF-8 text in the font, thousandths of an inch.
TAVRO_EXPORT double textWidth(const std::string& text, const FontSpec& font);
// Height of a line of text in the font (ascent plus descent).
TAVRO_EXPORT double textHeight(const FontSpec& font);
// Where the text of a text item begins on the paper: its box's left edge,
// or, right-justified, so that the text without its trailing blanks ends
// the inset in from the box's right edge; centred, in the box's middle.
TAVRO_EXPORT int textLeft(const PageItem& item);

} // namespace platform
