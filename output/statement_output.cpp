#include "output/statement_output.h"

#include "platform/report.h"

namespace tavro::output {

// The report and its destinations are not built yet: these steps do nothing.
void createReport(WorkingStorage&) {}
void applyDestination(WorkingStorage&) {}
void openReport(WorkingStorage&) {}
void printStatement(WorkingStorage&) {}
void finishPages(WorkingStorage&) {}
void closeReport(WorkingStorage&) {}

}  // namespace tavro::output
