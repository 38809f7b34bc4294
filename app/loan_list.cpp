#include "app/loan_list.h"

#include "app/texts.h"
#include "host/database.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/translations.h"

namespace tavro::app {

namespace {

// Loans the key read of a shard asks for in one statement.
constexpr size_t kKeysPerRead = 1000;

// Reads the rows of sql into loans and unreadable (see readLoans).
bool readRows(const std::string& sql, std::vector<host::MSPRecord>& loans, std::string& error,
    std::vector<UnreadableLoan>* unreadable)
{
    host::ThreadState& t = host::threadState();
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

// A shard's loans on a server: the keys of every loan, then the rows of the
// shard's own, kKeysPerRead a statement, in key order. False (and nothing
// read) when the keys do not find their rows again as they were read
// (readLoans then reads every row, as without a shard).
bool readShard(const std::string& where, std::vector<host::MSPRecord>& loans, std::string& error,
    std::vector<UnreadableLoan>* unreadable,
    const std::function<bool(const std::string&, const std::string&)>& mine, bool& done)
{
    done = false;
    host::ThreadState& t = host::threadState();
    std::vector<std::vector<std::string>> keys;
    bool plain = true;
    if (!t.MSPTable.keys(
            "SELECT EMPLEADO, N_PRESTAMO FROM MSP" + where + " ORDER BY EMPLEADO, N_PRESTAMO", keys,
            plain)) {
        error = Tavro::tr("reading MSP failed: %1 %2")
                    .arg(q(t.MSPTable.error().text), q(t.MSPTable.error().driverMessage))
                    .toStdString();
        return false;
    }
    if (!plain)
        return true;
    std::vector<const std::vector<std::string>*> taken;
    for (const std::vector<std::string>& key : keys)
        if (mine(key[0], key[1]))
            taken.push_back(&key);
    std::vector<host::MSPRecord> rows;
    std::vector<UnreadableLoan> bad;
    for (size_t at = 0; at < taken.size(); at += kKeysPerRead) {
        // Joined to the keys as a table (a list of IN pairs would be
        // compared with every row).
        std::string sql = "SELECT MSP.* FROM MSP JOIN (VALUES ";
        for (size_t i = at; i < taken.size() && i < at + kKeysPerRead; ++i)
            sql += (i > at ? ", (" : "(") + host::FNSQLFMT((*taken[i])[0]) + ", "
                + host::FNSQLFMT((*taken[i])[1]) + ")";
        sql += ") AS TAVRO_KEYS (K_EMPLEADO, K_PRESTAMO) ON MSP.EMPLEADO = TAVRO_KEYS.K_EMPLEADO "
               "AND MSP.N_PRESTAMO = TAVRO_KEYS.K_PRESTAMO ORDER BY EMPLEADO, N_PRESTAMO";
        if (!readRows(sql, rows, error, unreadable ? &bad : nullptr))
            return false;
    }
    // Each key's row once: else (two rows of one key) the whole read decides.
    if (rows.size() + bad.size() != taken.size())
        return true;
    loans.insert(loans.end(), rows.begin(), rows.end());
    if (unreadable)
        unreadable->insert(unreadable->end(), bad.begin(), bad.end());
    done = true;
    return true;
}

} // namespace

bool readLoans(const std::string& employee, std::vector<host::MSPRecord>& loans, std::string& error,
    std::vector<UnreadableLoan>* unreadable,
    const std::function<bool(const std::string& employee, const std::string& loan)>& mine)
{
    const std::string where
        = employee.empty() ? std::string() : " WHERE EMPLEADO = " + host::FNSQLFMT(employee);
    if (mine && host::isPostgres()) {
        bool done = false;
        if (!readShard(where, loans, error, unreadable, mine, done))
            return false;
        if (done)
            return true;
    }
    return readRows(
        "SELECT * FROM MSP" + where + " ORDER BY EMPLEADO, N_PRESTAMO", loans, error, unreadable);
}

} // namespace tavro::app
