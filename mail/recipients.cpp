/*
 * Reads employees' addresses from a CSV file or, through host/recipient_table.h, from the database
 * table, and checks them before they are stored there. readRecipientsFile finds its columns by the
 * names in the header and lets splitRecord cut each record into fields. RecipientSource picks file
 * or table when it is opened, and find then answers from that one. Reading a file keeps rows with
 * bad addresses or repeated employees; importRecipients is the step that refuses them.
 */
#include "mail/recipients.h"

#include "host/recipient_table.h"
#include "mail/texts.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace tavro::mail {

namespace {

std::string upper(std::string text)
{
    // The cast matters because toupper is undefined for negative values, which a char above 0x7F
    // may have.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits one CSV record that starts in line; a quoted field may hold commas,
// doubled quotes and line ends, read on from in. False on bad quoting.
bool splitRecord(std::string line, std::istream& in, int& lineNo, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool quoted = false, wasQuoted = false;
    // The loop has no end condition because the end of line does not always end the record: inside
    // quotes it goes on with the next line of the file.
    for (size_t i = 0;; ++i) {
        if (i == line.size()) {
            if (!quoted)
                break;
            std::string next;
            // The file ended inside an open quote.
            if (!std::getline(in, next))
                return false;
            ++lineNo;
            if (!next.empty() && next.back() == '\r')
                next.pop_back();
            field += '\n';
            line = next;
            // The loop's ++i wraps this to 0, the first character of the new line.
            i = static_cast<size_t>(-1);
            continue;
        }
        const char c = line[i];
        if (quoted) {
            // Inside quotes, two quotes stand for one: "a ""b""" is read as a "b". The ++i skips
            // the second.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote may open a field only with nothing but blanks before it, and those are
            // dropped; ab"c" is refused.
            if (!trimmed(field).empty())
                return false;
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            // Blanks inside quotes belong to the value, while those around an unquoted field are
            // cut.
            fields.push_back(wasQuoted ? field : trimmed(field));
            field.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted && c != ' ' && c != '\t')
                return false;
            field += c;
        }
    }
    fields.push_back(wasQuoted ? field : trimmed(field));
    return true;
}

} // namespace

bool validAddress(const std::string& address)
{
    const size_t at = address.find('@');
    // Needs one @ with at least one character on each side, and at most 254 bytes in all. The
    // checks below rely on this when they take address[at - 1] and the domain's first and last
    // characters.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()
        || address.find('@', at + 1) != std::string::npos || address.size() > 254)
        return false;
    // With a signed char, the bytes of accented UTF-8 letters would be negative and fail c <=
    // 0x20; unsigned, they pass.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F
            || std::string("<>(),;:\"[]\\").find(static_cast<char>(c)) != std::string::npos)
            return false;
    const std::string domain = address.substr(at + 1);
    return domain.find('.') != std::string::npos && domain.front() != '.' && domain.back() != '.'
        && domain.find("..") == std::string::npos && address[at - 1] != '.' && address[0] != '.';
}

bool readRecipientsFile(
    const std::string& path, std::vector<Recipient>& rows, bool& hasPasswords, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = Tavro::tr("cannot read the recipients file %1").arg(q(path)).toStdString();
        return false;
    }
    std::string line;
    int lineNo = 0;
    std::vector<std::string> fields;
    if (!std::getline(in, line)) {
        error = Tavro::tr("the recipients file %1 is empty; its first line names the columns "
                          "EMPLEADO,CORREO (and CLAVE)")
                    .arg(q(path))
                    .toStdString();
        return false;
    }
    ++lineNo;
    // Left in place, the mark would be part of the first column's name, which would then match
    // none of the names below.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3); // the byte-order mark some spreadsheets write
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // -1 means the column is not there; if a name appears twice, the last one counts.
    int employeeAt = -1, addressAt = -1, passwordAt = -1;
    // A header with bad quoting leaves the positions at -1 and ends in the same error as a missing
    // column.
    if (splitRecord(line, in, lineNo, fields)) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string name = upper(fields[i]);
            if (name == "EMPLEADO")
                employeeAt = static_cast<int>(i);
            else if (name == "CORREO")
                addressAt = static_cast<int>(i);
            else if (name == "CLAVE")
                passwordAt = static_cast<int>(i);
        }
    }
    if (employeeAt < 0 || addressAt < 0) {
        error = Tavro::tr("the first line of the recipients file %1 must name the columns "
                          "EMPLEADO and CORREO (and CLAVE for the passwords), not '%2'")
                    .arg(q(path), q(line))
                    .toStdString();
        return false;
    }
    hasPasswords = passwordAt >= 0;
    struct stat st { };
    // 077 covers every permission of group and others: mode 0640 leaves 040 and is refused, 0600
    // leaves 0. A file without CLAVE is not checked.
    if (hasPasswords && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        error = Tavro::tr("the recipients file %1 holds passwords (CLAVE) and others may read it; "
                          "make it yours alone: chmod 600 %1")
                    .arg(q(path))
                    .toStdString();
        return false;
    }
    // Cleared only once the header is accepted; if a later record fails, rows holds those read
    // before it.
    rows.clear();
    while (std::getline(in, line)) {
        ++lineNo;
        // splitRecord moves lineNo on when a quoted field spans lines, so the record's first line
        // is kept for the messages.
        const int recordLine = lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are skipped but still counted, so line numbers match the file.
        if (trimmed(line).empty())
            continue;
        if (!splitRecord(line, in, lineNo, fields)) {
            error = Tavro::tr("line %1 of the recipients file %2 has a field with unbalanced "
                              "quotes")
                        .arg(recordLine)
                        .arg(q(path))
                        .toStdString();
            return false;
        }
        Recipient r;
        r.line = recordLine;
        // A record shorter than the header, or an absent CLAVE column (-1), gives an empty string
        // instead of an index out of range.
        auto at = [&fields](int i) {
            return i >= 0 && static_cast<size_t>(i) < fields.size() ? fields[static_cast<size_t>(i)]
                                                                    : std::string();
        };
        r.employee = at(employeeAt);
        r.address = at(addressAt);
        r.password = at(passwordAt);
        rows.push_back(r);
    }
    return true;
}

bool createRecipientsTable(std::string& error)
{
    return host::createRecipientTable(error);
}

bool importRecipients(const std::vector<Recipient>& rows, std::string& error)
{
    // All rows are checked before the table is touched, and the first bad one ends the import with
    // its line number.
    std::set<std::string> seen;
    std::vector<host::RecipientRow> table;
    for (const Recipient& r : rows) {
        if (r.employee.empty()) {
            error = Tavro::tr("line %1 names no employee (EMPLEADO)").arg(r.line).toStdString();
            return false;
        }
        if (!validAddress(r.address)) {
            error = Tavro::tr("line %1: the address %2 of employee %3 is not a valid e-mail "
                              "address")
                        .arg(r.line)
                        .arg(q(r.address), q(r.employee))
                        .toStdString();
            return false;
        }
        // insert reports false in second when the employee is already in the set.
        if (!seen.insert(r.employee).second) {
            error = Tavro::tr("line %1: employee %2 appears a second time; give each one address")
                        .arg(r.line)
                        .arg(q(r.employee))
                        .toStdString();
            return false;
        }
        table.push_back({ r.employee, r.address, r.password });
    }
    return host::replaceRecipients(table, error);
}

bool listRecipients(std::vector<Recipient>& rows, std::string& error)
{
    std::vector<host::RecipientRow> table;
    if (!host::readRecipients(table, error))
        return false;
    rows.clear();
    for (const host::RecipientRow& t : table)
        rows.push_back({ t.employee, t.address, t.password, 0 });
    return true;
}

bool RecipientSource::open(const std::string& file, std::string& error)
{
    m_fromFile = !file.empty();
    m_file = file;
    // Opening again must not leave rows of an earlier file behind.
    m_rows.clear();
    if (!m_fromFile)
        return true;
    std::vector<Recipient> rows;
    bool hasPasswords = false;
    if (!readRecipientsFile(file, rows, hasPasswords, error))
        return false;
    for (const Recipient& r : rows)
        m_rows.insert({ r.employee, r }); // the first row of an employee counts
    return true;
}

bool RecipientSource::find(const std::string& employee, Recipient& r, std::string& error) const
{
    if (m_fromFile) {
        // The code must match exactly: 0123 does not find 123.
        const auto it = m_rows.find(employee);
        if (it == m_rows.end()) {
            error = Tavro::tr("employee %1 has no address in %2; add a line for the employee")
                        .arg(q(employee), q(m_file))
                        .toStdString();
            return false;
        }
        r = it->second;
        return true;
    }
    host::RecipientRow row;
    // found tells a missing row from a lookup that failed: the call returns false only for the
    // latter, and each has its own error.
    bool found = false;
    if (!host::findRecipient(employee, row, found, error))
        return false;
    if (!found) {
        error = Tavro::tr("employee %1 has no address in the table CORREO_EMPLEADO; add it with "
                          "tavro recipients import FILE.csv")
                    .arg(q(employee))
                    .toStdString();
        return false;
    }
    r = { row.employee, row.address, row.password, 0 };
    return true;
}

} // namespace tavro::mail
