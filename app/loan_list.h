// The loans of the MSP table, in key order, for the commands that list or
// print many of them. Reads through the calling thread's MSP table.
#pragma once

#include "host/records.h"

#include <string>
#include <vector>

namespace tavro::app {

// Every loan, or the loans of one employee when employee is not empty;
// false with error when MSP cannot be read.
bool readLoans(
    const std::string& employee, std::vector<host::MSPRecord>& loans, std::string& error);

} // namespace tavro::app
