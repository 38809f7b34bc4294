// The statement's report and what happens to its pages: creating the report
// "P1$REPORT" of "TAVRO$TAVRO001" with its 36 bound variables, applying the
// destination and printer settings, printing the bands, exporting page
// images, the preview and the flush decision, closing and restoring.
#pragma once

#include "statement/working_storage.h"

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
void closeReport(WorkingStorage& ws);

}  // namespace tavro::output
