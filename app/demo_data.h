// The demo company: a small but realistic payroll office with employees,
// loan classes, payroll types, a two-year half-month payroll calendar, loans
// on the three day-count bases and the three interest timings, ledgers with
// paid amounts and commitments, and payroll deductions for past periods.
// Also three loans whose class, employee or payroll type is missing, to show
// the reference checks.
#pragma once

#include "mail/recipients.h"

#include <string>
#include <vector>

namespace tavro::app {

// Adds the demo rows to the (empty) host tables of the process's database.
bool loadDemoData(std::string& error);

// The demo employees' e-mail addresses, for CORREO_EMPLEADO: addresses of
// the example.com domain, which reach no one.
std::vector<mail::Recipient> demoRecipients();

} // namespace tavro::app
