#include "app/loan_list.h"

#include "app/texts.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/translations.h"

namespace tavro::app {

bool readLoans(const std::string& employee, std::vector<host::MSPRecord>& loans, std::string& error,
    std::vector<UnreadableLoan>* unreadable)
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
    for (;;) {
        if (t.MSPTable.next()) {
            loans.push_back(t.MSP);
            continue;
        }
        const host::TableError& e = t.MSPTable.error();
        if (!unreadable || e.kind != host::TableError::Kind::BadValue || e.rowKey.size() != 2)
            break;
        unreadable->push_back({ e.rowKey[0], e.rowKey[1], e.text });
    }
    if (!t.MSPTable.error().ok()) {
        error = t.MSPTable.error().text;
        return false;
    }
    return true;
}

} // namespace tavro::app
