#include "app/loan_list.h"

#include "app/texts.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/translations.h"

namespace tavro::app {

bool readLoans(const std::string& employee, std::vector<host::MSPRecord>& loans, std::string& error)
{
    host::ThreadState& t = host::threadState();
    std::string sql = "SELECT * FROM MSP";
    if (!employee.empty())
        sql += " WHERE EMPLEADO = " + host::FNSQLFMT(employee);
    sql += " ORDER BY EMPLEADO, N_PRESTAMO";
    if (!t.MSPTable.setSql(sql)) {
        error = Tavro::tr("reading MSP failed: %1 %2")
                    .arg(q(t.MSPTable.error().text), q(t.MSPTable.error().driverMessage))
                    .toStdString();
        return false;
    }
    while (t.MSPTable.next())
        loans.push_back(t.MSP);
    if (!t.MSPTable.error().ok()) {
        error = t.MSPTable.error().text;
        return false;
    }
    return true;
}

} // namespace tavro::app
