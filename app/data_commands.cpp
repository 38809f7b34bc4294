// tavro loans, tavro trace and tavro var: what the host database holds.
#include "app/command_line.h"
#include "app/commands.h"
#include "app/loan_list.h"
#include "host/database.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/picture.h"

#include <cstdio>

namespace tavro::app {

int loansCommand(const Words& words)
{
    CommandLine o("loans", { "db", "employee" }, {});
    int exitCode = 0;
    if (!parseCommand(o, words,
            "tavro loans --db DB [--employee CODE]\n"
            "Lists the loans of the MSP table (of one employee): employee, loan, class,\n"
            "value and description.\n",
            exitCode))
        return exitCode;
    if (!openDatabase(o))
        return kExitFailure;
    std::vector<host::MSPRecord> loans;
    std::string error;
    if (!readLoans(o.value("employee"), loans, error)) {
        fail(error);
        return kExitFailure;
    }
    for (const host::MSPRecord& m : loans)
        std::printf("%-20s %-12s %-4s %15s  %s\n", m.EMPLEADO.c_str(), m.N_PRESTAMO.c_str(),
            m.CLASE_PRE.c_str(), platform::formatNumber(m.VALOR, "n15.2").c_str(),
            m.DESCRIPCION.c_str());
    return 0;
}

int traceCommand(const Words& words)
{
    CommandLine o("trace", { "db" }, { "clear" });
    int exitCode = 0;
    if (!parseCommand(o, words,
            "tavro trace --db DB [--clear]\n"
            "Prints the trace rows (RRU) in the order they were written, or empties them.\n"
            "The trace is written while the system variable Tavro:Debug is nonzero:\n"
            "  tavro var --db DB Tavro:Debug 1\n",
            exitCode))
        return exitCode;
    if (!openDatabase(o))
        return kExitFailure;
    std::string error;
    if (o.has("clear")) {
        if (!host::clearTrace(error)) {
            fail(error);
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    if (!t.RRUTable.setSql("SELECT * FROM RRU ORDER BY ID")) {
        fail("reading RRU failed: " + t.RRUTable.error().text + " "
            + t.RRUTable.error().driverMessage);
        return kExitFailure;
    }
    while (t.RRUTable.next())
        std::printf("%s\n", platform::clip(t.RRU.LINEA).c_str());
    if (!t.RRUTable.error().ok()) {
        fail(t.RRUTable.error().text);
        return kExitFailure;
    }
    return 0;
}

int varCommand(const Words& words)
{
    CommandLine o("var", { "db" }, {}, { "NAME", "VALUE" }, 1);
    int exitCode = 0;
    if (!parseCommand(o, words,
            "tavro var --db DB NAME [VALUE]\n"
            "Prints the system variable NAME, or sets it to VALUE.\n"
            "  Tavro:Debug  nonzero: the statement writes its trace (see tavro trace)\n"
            "  Empresa      the company name printed on the statements\n",
            exitCode))
        return exitCode;
    if (!openDatabase(o))
        return kExitFailure;
    const std::string& name = o.positional()[0];
    std::string error;
    if (o.positional().size() == 2) {
        if (!host::setSystemVariable(name, o.positional()[1], error)) {
            fail(error);
            return kExitFailure;
        }
        return 0;
    }
    host::ThreadState& t = host::threadState();
    t.VSVTable.clearBuffer();
    t.VSV.NOMBRE = name;
    if (!t.VSVTable.get()) {
        fail("system variable " + name + " is not set; set it with: tavro var --db DB " + name
            + " VALUE");
        return kExitFailure;
    }
    std::printf("%s\n", t.VSV.VALOR.c_str());
    return 0;
}

} // namespace tavro::app
