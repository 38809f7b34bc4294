// The loans of the MSP table, in key order, for the commands that list or
// print many of them. Reads through the calling thread's MSP table.
#pragma once

#include "host/records.h"

#include <functional>
#include <string>
#include <vector>

namespace tavro::app {

// A row of MSP that cannot be read: its key as stored (control characters
// escaped) and the message that names the row, the column and the value.
struct UnreadableLoan {
    std::string employee, loan;
    std::string error;
};

// Every loan, or the loans of one employee when employee is not empty;
// false with error when MSP cannot be read. With unreadable, a row that
// cannot be read is put there and the reading goes on past it; without,
// such a row ends the reading with its message.
// With mine (a batch's shard), only the loans it takes: on PostgreSQL the
// keys of MSP are read first and the whole rows of those loans alone, so
// that each shard reads every loan's row once between them, not once each.
bool readLoans(const std::string& employee, std::vector<host::MSPRecord>& loans, std::string& error,
    std::vector<UnreadableLoan>* unreadable = nullptr,
    const std::function<bool(const std::string& employee, const std::string& loan)>& mine = {});

} // namespace tavro::app
