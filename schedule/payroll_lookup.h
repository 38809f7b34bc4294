// The payroll payment lookup: finds the payroll period (CPR) of the
// employee's payroll type and class that contains the installment date
// F_Ini$, then the loan's deduction record (PCD) of that period, and leaves
// in LOC:CONPAG, LOC:PAGINT and LOC:PAGCAP what payroll took. One call's
// working storage, used on the calling thread only.
#pragma once

#include "schedule/progress_report.h"

#include "host/records.h"
#include "host/table.h"
#include "record/working_storage.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavro::schedule {

// The payroll rows kept by the projection for the length of one call; the
// tables do not change during the call.
//
// The calendar rows each CPR statement delivered: the statement is the same
// for every installment of a year, so it is run once per text. The rows are
// kept in the order the statement gave them, with the way the reading ended
// (the end of the result, or a read error after the rows). A row that cannot
// be read is reported once in the call, not at every installment that
// reaches it.
//
// The loan's deduction rows: the first PCD fetch of the call reads every PCD
// row of the payroll type, class, employee and loan in one statement, and
// the fetches of the later installments are answered from those rows as the
// fetch by key would answer them (the table layer asks the database itself
// where only it can tell). An unreadable row is kept as such, and said so by
// every fetch that reaches it, as the fetch by key would.
struct PayrollCalendarCache {
    struct Result {
        std::vector<host::CPRRecord> rows;
        host::TableError end;
    };
    std::unordered_map<std::string, Result> results;
    std::unordered_set<std::string> reported; // texts of the read errors already shown
    host::KeyRange<host::PCDRecord> deductions;
    bool deductionsAsked = false; // the rows were asked for (read, or the statement failed)
};

// The CPR statement for the payroll type and class of EMP from year AnoIni$.
std::string payrollCalendarStatement(const WorkingStorage& ws);

// Sets LOC:CONPAG (1 when payroll took capital), LOC:PAGINT and LOC:PAGCAP
// for F_Ini$; all 0 when no period or no deduction record is found. A row
// that cannot be read is a stop message through report.
void lookUpPayrollPayment(
    WorkingStorage& ws, ProgressReport& report, PayrollCalendarCache* cache = nullptr);

// Sets LOC:ANOPAG, LOC:MESPAG and LOC:PRDPAG to the first period, in the
// statement's order of month and period, that contains F_Ini$; blanks when
// none does.
void lookUpPayrollPeriod(
    WorkingStorage& ws, ProgressReport& report, PayrollCalendarCache* cache = nullptr);

} // namespace tavro::schedule
