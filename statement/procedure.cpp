#include "statement/procedure.h"

#include "diagnostics/trace.h"
#include "host/globals.h"
#include "host/outcome.h"
#include "host/services.h"
#include "output/asc4.h"
#include "output/progress.h"
#include "output/statement_output.h"
#include "platform/date.h"
#include "platform/picture.h"
#include "platform/translations.h"
#include "platform/ui.h"
#include "print/report.h"
#include "schedule/projection.h"

#include <cstdio>
#include <exception>
#include <string>

namespace tavro {

namespace {

struct Statement {
    TAVRO_DECLARE_TR_FUNCTIONS(Statement)
};

using platform::qs;

// A failed check names what failed: the system's message when the row is
// missing, and otherwise what the database said, or which value of the row
// cannot be read, so that a row that is there is never reported missing.
// The system's message keeps its message box; the others are the
// application's own errors.
void reportFailedCheck(const host::TableError& error, const char* missing, const char* table)
{
    using Kind = host::TableError::Kind;
    if (error.kind == Kind::NotFound)
        platform::ui().messageBox(missing);
    else if (error.kind == Kind::BadValue)
        platform::ui().errorMessage(Statement::tr("%1; the statement is not printed. Correct the "
                                                  "row in %2 and print the statement again.")
                                        .arg(qs(error.text), QLatin1String(table))
                                        .toStdString());
    else
        platform::ui().errorMessage(
            Statement::tr("Reading %1 failed: %2 %3; the statement is not printed.")
                .arg(QLatin1String(table), qs(error.text), qs(error.driverMessage))
                .toStdString());
}

// Each check is a get by key into a freshly cleared buffer; any error of the
// get fails the check, not only a missing row.
bool checkReferences(WorkingStorage& ws)
{
    host::ThreadState& h = ws.host;

    h.CMPTable.clearBuffer();
    ws.CMP.CLASE = ws.MSP.CLASE_PRE;
    if (!h.CMPTable.get()) {
        reportFailedCheck(h.CMPTable.error(), kClassMissing, "CMP");
        return false;
    }

    h.EMPTable.clearBuffer();
    ws.EMP.EMPLEADO = ws.MSP.EMPLEADO;
    if (!h.EMPTable.get()) {
        reportFailedCheck(h.EMPTable.error(), kEmployeeMissing, "EMP");
        return false;
    }

    h.TNMTable.clearBuffer();
    ws.TNM.TIPO_NOM = ws.EMP.TIPO_NOM;
    if (!h.TNMTable.get()) {
        reportFailedCheck(h.TNMTable.error(), kPayrollTypeMissing, "TNM");
        return false;
    }

    // A payment form that is not there prints blank; it is no error. One
    // that is there but cannot be read is said so, and prints blank too.
    h.FPFTable.clearBuffer();
    ws.FPF.FORMAPAGO = ws.MSP.FORMAPAGO;
    if (!h.FPFTable.get()) {
        if (h.FPFTable.error().kind == host::TableError::Kind::BadValue)
            platform::stopMessage(Statement::tr("%1; the payment form prints blank. Correct the "
                                                "row in FPF and print the statement again.")
                                      .arg(qs(h.FPFTable.error().text))
                                      .toStdString());
        h.FPFTable.clearBuffer();
    }
    return true;
}

// The schedule's progress, shown in the call's progress window: each item
// sets the window's title and counts once against the current phase.
class WindowProgress final : public schedule::ProgressReport {
public:
    explicit WindowProgress(WorkingStorage& ws)
        : ws_(ws)
    {
    }
    void item(const std::string& title) override
    {
        output::setProgressTitle(ws_, title);
        output::progressUpdate(ws_);
    }
    void message(const std::string& text) override { platform::ui().errorMessage(text); }
    void stop(const std::string& text) override { platform::stopMessage(text); }

private:
    WorkingStorage& ws_;
};

// The exit step, taken by every call that got past its set-up: empties the
// statement lines and answers the host, 2 when the flow never set a response.
void exitStep(WorkingStorage& ws)
{
    ws.QLI.clear();
    ws.host.GLOBALRESPONSE = static_cast<uint8_t>(ws.ResponseCode != 0 ? ws.ResponseCode : 2);
}

// Frees what the call created, in its fixed order.
void release(WorkingStorage& ws)
{
    ws.regs.reset();
    ws.preview.reset();
    ws.PreviewQueue.clear();
    ws.PreviewQueue.shrink_to_fit();
    ws.progressWindow.reset();
    ws.report.reset();
    ws.LOC.SQL.clear();
    ws.LOC.SQL.shrink_to_fit();
    ws.QLI.clear();
    ws.QCP.clear();
}

} // namespace

void produceStatement(WorkingStorage& ws)
{
    ws.QLI.clear();
    if (!checkReferences(ws))
        return;

    host::GLO.FECHA = platform::today();
    host::GLO.HORA = platform::timeOfDay();
    host::O_GETDEV();
    if (platform::clip(host::SYF.PROCESO).empty())
        return;

    ws.ResponseCode = 2;
    ws.host.GLOBALREQUEST = 0;
    ws.host.GLOBALRESPONSE = 0;
    output::applyDestination(ws);

    // The projection counts against every loan the MSP table holds.
    const int64_t loans = ws.host.MSPTable.records();
    output::startProgressPhase(ws, static_cast<int32_t>(loans < 0 ? 0 : loans));
    output::openProgressWindow(ws);
    output::openReport(ws);

    WindowProgress progress(ws);
    schedule::runProjection(ws, progress);

    ws.ResponseCode = 1;
    output::startProgressPhase(ws, ws.QLI.count());
    output::printStatement(ws);
    ws.ResponseCode = 1;

    output::finishPages(ws);
    output::closeReport(ws);
    ws.PreviewQueue.clear();
}

namespace {

// The text of the exception being handled, whatever its type.
std::string failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return Statement::tr("an error of unknown kind (not a standard exception)").toStdString();
    }
}

// Shows a failure on standard error and notes it in the call's outcome.
void reportFailure(const std::string& cause)
{
    const std::string text
        = Statement::tr("the statement could not be completed: %1").arg(qs(cause)).toStdString();
    std::fprintf(stderr, "tavro: %s\n", text.c_str());
    host::noteFailure(text, true);
}

// The call under way stops where it failed. Once the destination was chosen
// the printer may have been switched to the "Disco" file: it is put back, as
// closing the report does. The response stays what the flow had reached.
void endAfterFailure(WorkingStorage& ws, const std::string& cause)
{
    reportFailure(cause);
    if (ws.ResponseCode != 0)
        output::restorePrinter();
}

// Set-up, the steps, the exit step and the release, over one working storage.
void runCall(WorkingStorage& ws)
{
    try {
        output::createReport(ws);
        output::createProgressWindow(ws);
        ws.PreviewQueue.clear();
        ws.preview = std::make_unique<host::PreviewViewer>();
        ws.regs = std::make_unique<Registers>();
        produceStatement(ws);
    } catch (...) {
        endAfterFailure(ws, failureText(std::current_exception()));
    }
    // Whatever the way out, the trace rows of the call are in RRU (or their
    // loss is noted) before the call returns.
    diagnostics::finishTrace(ws);
    exitStep(ws);
    release(ws);
}

} // namespace

void runStatement() noexcept
{
    try {
        // The first call in a thread sets up its ASC4; later calls reuse it.
        output::asc4();
        // What the host learns of this call starts afresh.
        host::beginCallOutcome();
        WorkingStorage ws(host::threadState());
        runCall(ws);
    } catch (...) {
        // The call could not be set up, or its exit step or release failed:
        // it ends early, with nothing of it left to restore.
        reportFailure(failureText(std::current_exception()));
        try {
            host::threadState().GLOBALRESPONSE = 2;
        } catch (...) {
        }
    }
}

} // namespace tavro
