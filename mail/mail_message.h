// The message that carries one statement to the employee, built with GMime:
// From, To (with the employee's name), Subject (RFC 2047 for accents), Date,
// Message-ID, a text part and the protected PDF as Libranza-LOAN.pdf in
// base64. Lines end in CRLF, as SMTP sends them. Safe from any thread once
// GMime is set up (done on the first call, which one thread makes).
#pragma once

#include <string>

namespace tavro::mail {

struct MailContent {
    std::string from; // "Name <address>" or an address
    std::string toName, toAddress;
    std::string subject, body; // UTF-8
    std::string attachmentName;
    std::string attachment; // the PDF's bytes
};

// The address of a From setting ("Nomina <nomina@x.co>" -> nomina@x.co).
std::string senderAddress(const std::string& from);

// False with error when the sender cannot be read as an address. messageId
// is the new message's, without the angle brackets.
bool buildMessage(
    const MailContent& content, std::string& message, std::string& messageId, std::string& error);

} // namespace tavro::mail
