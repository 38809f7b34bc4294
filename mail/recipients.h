// The addresses that statements are mailed to: the table CORREO_EMPLEADO
// that tavro init creates beside the host tables (EMPLEADO, CORREO and an
// optional CLAVE, the password of the employee's PDFs), or a CSV file of the
// same columns with a header line ("EMPLEADO,CORREO" or
// "EMPLEADO,CORREO,CLAVE", in any order and letter case, fields quoted as
// CSV quotes them), the table read and written through host/recipient_table.h.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavro::mail {

struct Recipient {
    std::string employee;
    std::string address;
    std::string password; // CLAVE; empty when not given
    int line = 0; // of a CSV file, for its messages
};

// An address that mail can be sent to: local@domain with a dot in the
// domain, no blanks, no control characters, no <>(),;:"[]\ and no second @.
bool validAddress(const std::string& address);

// Reads a recipients file. False with error for a file that cannot be read
// or is not laid out as one (no header, a column missing, bad quoting); a
// file with a CLAVE column that others may read is refused. Rows are kept as
// read: an empty or invalid address is the delivery's to report.
bool readRecipientsFile(
    const std::string& path, std::vector<Recipient>& rows, bool& hasPasswords, std::string& error);

// Creates CORREO_EMPLEADO when it is not there.
bool createRecipientsTable(std::string& error);
// Adds or replaces the rows, in one transaction; every address must be
// valid and every employee appear once, else nothing is written.
bool importRecipients(const std::vector<Recipient>& rows, std::string& error);
// Every row of the table, by employee code.
bool listRecipients(std::vector<Recipient>& rows, std::string& error);

// Where the delivery finds an employee's address: the file's rows, or the table.
class RecipientSource {
public:
    // file empty: the table. False with error when the file cannot be read.
    bool open(const std::string& file, std::string& error);
    // False with error when there is no row for the employee or the table
    // cannot be read; found rows are returned as stored.
    bool find(const std::string& employee, Recipient& r, std::string& error) const;

private:
    bool m_fromFile = false;
    std::string m_file;
    std::map<std::string, Recipient> m_rows;
};

} // namespace tavro::mail
