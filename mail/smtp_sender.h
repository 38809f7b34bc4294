// One connection to the mail server, kept open across the messages of a
// batch (libcurl's SMTP on one handle: the next message goes over the same
// connection while the server keeps it). smtp:// always asks for STARTTLS
// and sends nothing unless it is granted; smtps:// speaks TLS from the
// start. The server's certificate is verified against the system's
// authorities or the caFile of the settings, never skipped. One sender per
// thread.
#pragma once

#include "mail/mail_settings.h"

#include <string>

namespace tavro::mail {

struct SendResult {
    enum class Kind {
        Accepted, // the server took the message (2xx after its data)
        Temporary, // a 4xx answer: try again later
        Permanent, // a 5xx answer: this message will not be taken
        Unreachable, // no server, the connection lost or timed out, TLS refused or failed
    };
    Kind kind = Kind::Unreachable;
    long code = 0; // the server's last answer, 0 when none
    std::string text; // what went wrong, with the server's own words
};

class SmtpSender {
public:
    explicit SmtpSender(const MailSettings& settings);
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    // Sends message (CRLF lines) from one address to one address.
    SendResult send(const std::string& from, const std::string& to, const std::string& message);

private:
    struct Private;
    Private* d;
};

} // namespace tavro::mail
