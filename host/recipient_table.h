// The table CORREO_EMPLEADO beside the host tables: each employee's e-mail
// address (CORREO) and, optionally, the password of the employee's mailed
// PDFs (CLAVE), by employee code (EMPLEADO). tavro init creates it; tavro
// recipients fills and lists it; a statement sent by e-mail reads its row.
// Used on the calling thread's connection.
#pragma once

#include "platform/export.h"

#include <string>
#include <vector>

namespace tavro::host {

struct RecipientRow {
    std::string employee;
    std::string address;
    std::string password; // empty when none is kept
};

// Creates the table when it is not there.
TAVRO_EXPORT bool createRecipientTable(std::string& error);
// Adds the rows, each replacing the employee's earlier one, in one
// transaction: all of them or none.
TAVRO_EXPORT bool replaceRecipients(const std::vector<RecipientRow>& rows, std::string& error);
// Every row, by employee code.
TAVRO_EXPORT bool readRecipients(std::vector<RecipientRow>& rows, std::string& error);
// The employee's row; found is false when there is none. False with error
// when the table cannot be read (it is missing: tavro init adds it).
TAVRO_EXPORT bool findRecipient(
    const std::string& employee, RecipientRow& row, bool& found, std::string& error);

} // namespace tavro::host
