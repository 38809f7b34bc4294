/*
 * Drives a call's progress window from the state in WorkingStorage: a phase resets the counters,
 * then one update per item counts it and may redraw. A missing window is tolerated.
 */
#include "output/progress.h"

#include "output/layout.h"
#include "platform/ui.h"

namespace tavro::output {

void createProgressWindow(WorkingStorage& ws)
{
    ws.progress.value = 0;
    ws.progressWindow = platform::ui().createProgressWindow(progressWindowLayout().title);
}

void openProgressWindow(WorkingStorage& ws)
{
    ws.progress.value = 0;
    if (!ws.progressWindow)
        return;
    ws.progressWindow->open();
    ws.progressWindow->setTitle("Generando Reporte");
    ws.progressWindow->setUserString("");
}

void setProgressTitle(WorkingStorage& ws, const std::string& title)
{
    if (ws.progressWindow)
        ws.progressWindow->setTitle(title);
}

void startProgressPhase(WorkingStorage& ws, int32_t total)
{
    ws.progress.startPhase(total);
}

void progressUpdate(WorkingStorage& ws)
{
    // count() stands first so that an item is counted even without a window; its result decides
    // whether the thermometer is redrawn.
    if (ws.progress.count() && ws.progressWindow)
        ws.progressWindow->redraw(ws.progress.value);
}

} // namespace tavro::output
