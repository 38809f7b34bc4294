// What the schedule tells the flow: its progress, one item done in the phase
// of the given title ("Buscando Libranza" per ledger row, "Generando
// Compromisos" per projection pass), and its messages about the data. The
// flow hands the schedule one that drives the call's progress window and
// shows the messages in the call's windows; tests hand it one that records.
// Used on the calling thread only.
#pragma once

#include <string>

namespace tavro::schedule {

class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    virtual void item(const std::string& title) = 0;
    // A message about the data (a projection that cannot end); the figures
    // stop the phase after it.
    virtual void message(const std::string& text) = 0;
    // A stop message (a row that cannot be read): returns when the user goes
    // on; answered "end", the process ends there.
    virtual void stop(const std::string& text) = 0;
};

} // namespace tavro::schedule
