#include "schedule/projection.h"

namespace tavro::schedule {

void runProjection(WorkingStorage& ws)
{
    // The schedule engine is not built yet: no statement lines.
    (void)ws;
}

}  // namespace tavro::schedule
