// The PDF of composed pages, written directly from their display lists:
// texts in the report's fonts, placed as the page images place them (text
// measured at 1440 units per inch, the glyphs at their own advances), and
// lines. Fonts are embedded as TrueType subsets (CIDFontType2, Identity-H)
// with a map back to the text, so copying and searching find the accented
// letters; streams are Flate-compressed. The same pages, information and
// creation time give the same bytes. Needs no window system. Safe from any
// thread; the font subsets are shared by every document of the process.
#pragma once

#include "platform/export.h"
#include "print/page.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::print {

// The zlib level of the pages' streams, chosen by measurement
// (tests/bench/pdf_bench.cpp, pages of a 3,600-line statement): level 1
// writes them in 16 ms and 179 KB, level 6 in 25 ms and 146 KB, level 9 in
// 53 ms and 137 KB. Level 1 keeps the file well under what Qt's engine wrote
// (the 3,600-line statement: 119 KB against 249 KB) at two thirds of the
// time. The font subsets, made once per process, are compressed at level 9.
inline constexpr int kPdfCompression = 1;

struct PdfDocument {
    std::string title, author, creator; // UTF-8
    // The paper, thousandths of an inch, as the job names it; the pages are
    // fitted onto it keeping their proportions, centred.
    int paperWidth = 8500, paperHeight = 11000;
    bool landscape = false; // the paper turned; a wider than high first page turns it too
    int copies = 1; // the pages over again, as many times
    // The zlib level of the pages' streams (1 fastest, 9 smallest).
    int compression = kPdfCompression;
    // Seconds since 1970 (UTC) written as the creation time; none: the
    // variable SOURCE_DATE_EPOCH when it holds a number, else now.
    std::optional<int64_t> created;
};

// Appends the whole document to out. False with an error when a font cannot
// be found or embedded; out is then left as it was.
TAVRO_EXPORT bool writePdf(const std::vector<Page>& pages, const PdfDocument& document,
    std::string& out, std::string& error);

// Seconds since 1970 for a document's creation time: SOURCE_DATE_EPOCH
// when it holds a whole number of seconds, else the clock.
TAVRO_EXPORT int64_t pdfCreationTime();

} // namespace tavro::print
