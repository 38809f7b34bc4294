// A statement's PDF as it is mailed: encrypted with AES-256 (PDF 2.0,
// security handler revision 6) under the employee's password. The owner
// password is random and forgotten, so the file opens for reading and
// printing with the employee's password alone and its permissions cannot be
// lifted with it. Safe from any thread.
#pragma once

#include <string>

namespace tavro::mail {

// plain: the bytes of the printed PDF. False with error when they cannot be
// read as a PDF or the password is empty.
bool protectPdf(const std::string& plain, const std::string& password, std::string& encrypted,
    std::string& error);

} // namespace tavro::mail
