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
#include "platform/report.h"
#include "platform/ui.h"
#include "schedule/projection.h"

#include <cstdio>
#include <exception>

namespace tavro {

namespace {

// Each check is a get by key into a freshly cleared buffer; any error of the
// get fails the check, not only a missing row.
bool checkReferences(WorkingStorage& ws)
{
    host::ThreadState& h = ws.host;

    h.CMPTable.clearBuffer();
    ws.CMP.CLASE = ws.MSP.CLASE_PRE;
    if (!h.CMPTable.get()) {
        platform::ui().messageBox(kClassMissing);
        return false;
    }

    h.EMPTable.clearBuffer();
    ws.EMP.EMPLEADO = ws.MSP.EMPLEADO;
    if (!h.EMPTable.get()) {
        platform::ui().messageBox(kEmployeeMissing);
        return false;
    }

    h.TNMTable.clearBuffer();
    ws.TNM.TIPO_NOM = ws.EMP.TIPO_NOM;
    if (!h.TNMTable.get()) {
        platform::ui().messageBox(kPayrollTypeMissing);
        return false;
    }

    // A payment form that is not there prints blank; it is no error.
    h.FPFTable.clearBuffer();
    ws.FPF.FORMAPAGO = ws.MSP.FORMAPAGO;
    if (!h.FPFTable.get())
        h.FPFTable.clearBuffer();
    return true;
}

// The schedule's progress, shown in the call's progress window: each item
// sets the window's title and counts once against the current phase.
class WindowProgress final : public schedule::ProgressReport {
public:
    explicit WindowProgress(WorkingStorage& ws) : ws_(ws) {}
    void item(const std::string& title) override
    {
        output::setProgressTitle(ws_, title);
        output::progressUpdate(ws_);
    }

private:
    WorkingStorage& ws_;
};

// The exit step: the only way out of the procedure.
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

}  // namespace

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
        return "an error of unknown kind (not a standard exception)";
    }
}

// Shows a failure on standard error and notes it in the call's outcome.
void reportFailure(const std::string& cause)
{
    const std::string text = "the statement could not be completed: " + cause;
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

}  // namespace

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

}  // namespace tavro
