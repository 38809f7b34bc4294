// The settings of a statement sent by e-mail (--destination Correo), as the
// delivery uses them: the mail server and its account, the sender, the
// pace, where the addresses and the PDF passwords come from, and whether the
// messages are only written (--dry-run). The command line and the
// environment give them (app/mail_settings.h).
#pragma once

#include <string>

namespace tavro::mail {

// Where the PDF's password comes from.
enum class PdfPasswordRule {
    EmployeeCode, // the employee's code (identity number)
    RecipientsColumn, // the CLAVE column of the recipients table or file
};

struct MailSettings {
    std::string smtpUrl; // smtp://host[:port] (STARTTLS required) or smtps://host[:port]
    std::string user; // the account for AUTH; empty: no AUTH
    std::string password; // read from passwordFile; never shown anywhere
    std::string passwordFile;
    std::string caFile; // the authorities that sign the server's certificate; empty: the system's
    std::string from; // the sender, "Name <address>" or an address
    double ratePerMinute = 0; // 0: as fast as the server takes them
    int timeoutSeconds = 60; // for one message, connection included
    int retries = 3; // more attempts after a 4xx answer
    int backoffSeconds = 5; // wait before the first retry, doubled for each next one
    std::string recipientsFile; // CSV in place of the table CORREO_EMPLEADO
    PdfPasswordRule rule = PdfPasswordRule::EmployeeCode;
    bool dryRun = false; // write .eml files, send nothing
    bool resendUnknown = false; // tavro batch --resume sends those of unknown fate again
};

} // namespace tavro::mail
