// The statement's report and what happens to its pages: creating the report
// "P1$REPORT" of "TAVRO$TAVRO001" with its 36 bound variables, applying the
// destination and printer settings, printing the bands, exporting page
// images, the preview and the flush decision, closing and restoring.
#pragma once

#include "host/globals.h"
#include "print/report.h"
#include "record/working_storage.h"

namespace tavro::output {

// Set-up: the report is created, not opened.
void createReport(WorkingStorage& ws);
// Destination "Disco" and copies, before the report is opened.
void applyDestination(WorkingStorage& ws);
// Opens the report, applies the font override and landscape, and sets the
// report to render its pages into ws.PreviewQueue.
void openReport(WorkingStorage& ws);
// The print phase: header, totals, one line band per QLI line, closing band.
void printStatement(WorkingStorage& ws);
// Ends the last page, exports page images for "MetaFile", shows the preview,
// decides the flush, and closes ASC4 for "Archivo".
void finishPages(WorkingStorage& ws);
// Closes the report (flushing the pages if decided) and restores the printer.
// A failure to print is shown as a message that names the printer or file.
void closeReport(WorkingStorage& ws);
// Puts back the printer the call found (SYF.SAVPRINTER, as the destination
// choice left it) and ends printing to a file, whatever the destination; the
// copies stay.
void restorePrinter();

// SYF.FONTSTYLE: the weight in its low 12 bits (400 regular, 700 bold; 0
// reads as regular), then one bit each for italic, underline and strikeout.
inline constexpr int32_t kFontWeightMask = 0x0FFF;
inline constexpr int32_t kFontItalic = 0x1000;
inline constexpr int32_t kFontUnderline = 0x2000;
inline constexpr int32_t kFontStrikeout = 0x4000;
// The font the override gives every numbered control: typeface, size,
// colour and style of SYF, character set 1 (the platform's default).
print::FontSpec overrideFont(const host::SYFGroup& syf);

} // namespace tavro::output
