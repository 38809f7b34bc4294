// The part of the e-mail delivery that speaks the formats and the protocol:
// the PDF encrypted with qpdf (protected_pdf.h), the message built with
// GMime (mail_message.h) and the connection to the server over libcurl's
// SMTP (smtp_sender.h). It is a library of its own, libtavromail.so, that
// the application loads with dlopen only when a statement is mailed, so
// that no other command loads qpdf, GMime, libcurl and theirs; the rest of
// mail/ (the delivery, the journal, the recipients) is linked into the
// application and reaches the library through this table alone.
#pragma once

#include "mail/mail_message.h"
#include "mail/mail_settings.h"
#include "mail/smtp_sender.h"
#include "platform/export.h"

#include <string>

namespace tavro::mail {

struct MailLibrary {
    // protected_pdf.h
    bool (*protectPdf)(const std::string& plain, const std::string& password,
        std::string& encrypted, std::string& error);
    // mail_message.h
    std::string (*senderAddress)(const std::string& from);
    bool (*buildMessage)(const MailContent& content, std::string& message, std::string& messageId,
        std::string& error);
    // smtp_sender.h: a kept connection, opened and closed here, used with send.
    SmtpSender* (*openSender)(const MailSettings& settings);
    void (*closeSender)(SmtpSender* sender);
    SendResult (*send)(SmtpSender& sender, const std::string& from, const std::string& to,
        const std::string& message);
};

// The library's file, found beside the application's other libraries, and
// its entry, a C name for dlsym.
inline constexpr char kMailLibraryFile[] = "libtavromail.so";
inline constexpr char kMailLibraryEntry[] = "tavro_mail_library";

} // namespace tavro::mail

extern "C" TAVRO_EXPORT const tavro::mail::MailLibrary* tavro_mail_library();
