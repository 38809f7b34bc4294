// What the schedule tells about its progress: one item done in the phase of
// the given title ("Buscando Libranza" per ledger row, "Generando
// Compromisos" per projection pass). The flow hands the schedule one that
// drives the call's progress window; tests hand it one that records. Used on
// the calling thread only.
#pragma once

#include <string>

namespace tavro::schedule {

class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    virtual void item(const std::string& title) = 0;
};

} // namespace tavro::schedule
