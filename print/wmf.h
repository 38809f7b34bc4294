// Windows Metafile page images: a writer that turns a composed page into a
// placeable WMF (fonts, text in code page 1252, lines), and the placeable
// header that says a page image's size. The player that draws them is the
// windows' (windows/wmf_player.h). Safe from any thread.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <cstddef>
#include <string>

namespace tavro::print {

// Writes the page as a placeable metafile at 1440 units per inch.
TAVRO_EXPORT bool writeWmf(const Page& page, const std::string& path, std::string& error);
// The placeable header of a page image: its bounding box, in its own units.
struct WmfHeader {
    int left = 0, top = 0, right = 0, bottom = 0;
    int unitsPerInch = 1440;
};
// Reads the placeable header at the start of a metafile's bytes; false when
// there is none, its checksum is wrong or its box is empty.
TAVRO_EXPORT bool readWmfHeader(const char* data, size_t size, WmfHeader& header);
// Size of the page a metafile describes, in thousandths of an inch.
TAVRO_EXPORT bool wmfPageSize(const std::string& path, int& width, int& height);

} // namespace tavro::print
