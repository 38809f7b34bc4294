#include "schedule/payroll_lookup.h"

#include "diagnostics/trace.h"
#include "host/services.h"
#include "platform/date.h"
#include "platform/picture.h"
#include "schedule/codes.h"

namespace tavro::schedule {

namespace {

using Kind = host::TableError::Kind;

bool contains(const host::CPRRecord& period, double day)
{
    return !(period.F_INICIAL > day) && !(period.F_FINAL < day);
}

void takePeriod(WorkingStorage& ws, const host::CPRRecord& period)
{
    ws.LOC.ANOPAG = platform::fixedText(period.ANO, 4);
    ws.LOC.MESPAG = platform::fixedText(period.MES, 2);
    ws.LOC.PRDPAG = platform::fixedText(period.PERIODO, 2);
}

// A calendar row that cannot be read is no silent end of the calendar.
void reportUnreadableRow(WorkingStorage& ws, ProgressReport& report, const host::TableError& error)
{
    if (error.kind != Kind::BadValue)
        return;
    diagnostics::flushTrace(ws);
    report.stop(error.text
        + "; the payroll periods after it are not searched. Correct the row"
          " in CPR and print the statement again.");
}

void reportRejectedStatement(
    WorkingStorage& ws, ProgressReport& report, const host::TableError& error)
{
    diagnostics::flushTrace(ws);
    report.stop(error.text + " " + error.driverMessage);
}

// Reads the statement's rows until the first period that contains F_Ini$.
void searchCalendar(WorkingStorage& ws, ProgressReport& report, host::Table<host::CPRRecord>& table)
{
    while (table.next()) {
        if (contains(ws.CPR, ws.regs->F_Ini)) {
            takePeriod(ws, ws.CPR);
            return;
        }
    }
    reportUnreadableRow(ws, report, table.error());
}

// The same search over the rows the statement gave earlier in the call. The
// CPR buffer ends as the reads would leave it: on the period found, or on
// the last row read.
void searchCachedCalendar(WorkingStorage& ws, ProgressReport& report, PayrollCalendarCache& cache,
    const PayrollCalendarCache::Result& result)
{
    for (const host::CPRRecord& period : result.rows) {
        if (contains(period, ws.regs->F_Ini)) {
            ws.CPR = period;
            takePeriod(ws, period);
            return;
        }
    }
    if (!result.rows.empty())
        ws.CPR = result.rows.back();
    if (result.end.kind == Kind::BadValue && cache.reported.insert(result.end.text).second)
        reportUnreadableRow(ws, report, result.end);
}

std::string cut(const std::string& text, int width)
{
    return platform::utf8Left(text, width);
}

// The loan's deduction rows: the type, class, employee and loan of the key.
constexpr size_t kLoanKeyFields = 4;

// Fetches PCD by the key in its buffer, from the loan's rows kept in the
// call when there is a cache. When the rows cannot be read at once (the
// statement failed) they are not asked for again in the call: each fetch
// goes by key and says what it says.
bool fetchDeduction(host::Table<host::PCDRecord>& table, PayrollCalendarCache* cache)
{
    if (!cache)
        return table.get();
    if (!cache->deductionsAsked) {
        cache->deductionsAsked = true;
        table.readKeyRange(kLoanKeyFields, cache->deductions);
    }
    return table.get(cache->deductions);
}

} // namespace

std::string payrollCalendarStatement(const WorkingStorage& ws)
{
    const std::string year = std::to_string(wholeDays(ws.regs->AnoIni));
    return "SELECT * FROM CPR  WHERE  CPR.TIPO_NOM = " + host::FNSQLFMT(ws.EMP.TIPO_NOM) + " AND "
        + " CPR.CLASE_NOM = " + host::FNSQLFMT(ws.EMP.CLASE_NOM) + " AND "
        + " CPR.ANO >= " + host::FNSQLFMT(year) + " ORDER BY CPR.MES,CPR.PERIODO";
}

void lookUpPayrollPeriod(WorkingStorage& ws, ProgressReport& report, PayrollCalendarCache* cache)
{
    ws.LOC.ANOPAG = std::string(4, ' ');
    ws.LOC.MESPAG = std::string(2, ' ');
    ws.LOC.PRDPAG = std::string(2, ' ');
    ws.regs->AnoIni = platform::yearOf(wholeDays(ws.regs->F_Ini));
    storeStatement(ws, payrollCalendarStatement(ws));
    const std::string statement = platform::clip(ws.LOC.SQL);

    if (cache) {
        auto known = cache->results.find(statement);
        if (known != cache->results.end()) {
            searchCachedCalendar(ws, report, *cache, known->second);
            return;
        }
    }

    host::Table<host::CPRRecord>& table = ws.host.CPRTable;
    if (!table.setSql(statement)) {
        // Not kept: after a rejected statement the reads deliver whatever the
        // driver then has, so every lookup asks again.
        reportRejectedStatement(ws, report, table.error());
        searchCalendar(ws, report, table);
        return;
    }
    if (!cache) {
        searchCalendar(ws, report, table);
        return;
    }

    PayrollCalendarCache::Result& result = cache->results[statement];
    while (table.next())
        result.rows.push_back(ws.CPR);
    result.end = table.error();
    searchCachedCalendar(ws, report, *cache, result);
}

void lookUpPayrollPayment(WorkingStorage& ws, ProgressReport& report, PayrollCalendarCache* cache)
{
    ws.LOC.CONPAG = 0;
    ws.LOC.PAGINT = 0;
    ws.LOC.PAGCAP = 0;
    lookUpPayrollPeriod(ws, report, cache);
    if (isBlank(ws.LOC.ANOPAG))
        return;

    host::Table<host::PCDRecord>& table = ws.host.PCDTable;
    table.clearBuffer();
    host::PCDRecord& pcd = ws.PCD;
    pcd.TIPO_NOM = cut(ws.EMP.TIPO_NOM, 4);
    pcd.CLASE_NOM = cut(ws.EMP.CLASE_NOM, 4);
    pcd.EMPLEADO = cut(ws.EMP.EMPLEADO, 20);
    pcd.N_PRESTAMO = cut(ws.MSP.N_PRESTAMO, 12);
    pcd.ANO = cut(ws.LOC.ANOPAG, 4);
    pcd.MES = cut(ws.LOC.MESPAG, 2);
    pcd.PERIODO = cut(ws.LOC.PRDPAG, 2);
    if (!fetchDeduction(table, cache)) {
        // Quiet: a period without a deduction is no payroll payment. A
        // record that cannot be read is not that, and is said so.
        if (table.error().kind == Kind::BadValue) {
            diagnostics::flushTrace(ws);
            report.stop(table.error().text
                + "; the installment is computed as if payroll had deducted"
                  " nothing. Correct the record in PCD and print the statement"
                  " again.");
        }
        return;
    }
    ws.LOC.PAGINT = pcd.VLR_INT;
    ws.LOC.PAGCAP = pcd.ACUM_ACT - pcd.ACUM_ANT;
    if (ws.LOC.PAGCAP > 0)
        ws.LOC.CONPAG = 1;
}

} // namespace tavro::schedule
