// The progress window "P1$PROGRESSWINDOW" of a call and its four counters:
// the phases set a title and run the progress update once per item.
#pragma once

#include "record/working_storage.h"

#include <cstdint>
#include <string>

namespace tavro::output {

// Creates the window (closed) with the thermometer value at 0.
void createProgressWindow(WorkingStorage& ws);
// Opens it with the title "Generando Reporte" and an empty user text.
void openProgressWindow(WorkingStorage& ws);
void setProgressTitle(WorkingStorage& ws, const std::string& title);
// Starts a phase: total, processed 0, percentage 0. The value stays.
void startProgressPhase(WorkingStorage& ws, int32_t total);
// One processed item.
void progressUpdate(WorkingStorage& ws);

} // namespace tavro::output
