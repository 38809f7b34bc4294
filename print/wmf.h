// Windows Metafile page images: a writer that turns a composed page into a
// placeable WMF (fonts, text in code page 1252, lines), and a player that
// draws such a file back onto a QPainter. Safe from any thread (one painter
// per thread).
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <string>

class QPainter;
class QRectF;

namespace tavro::print {

// Writes the page as a placeable metafile at 1440 units per inch.
TAVRO_EXPORT bool writeWmf(const Page& page, const std::string& path, std::string& error);
// Draws a metafile into target (in the painter's coordinates), scaled to fit.
TAVRO_EXPORT bool playWmf(
    const std::string& path, QPainter& painter, const QRectF& target, std::string& error);
// Size of the page a metafile describes, in thousandths of an inch.
TAVRO_EXPORT bool wmfPageSize(const std::string& path, int& width, int& height);

} // namespace tavro::print
