// The entry of libtavromail.so (mail_library.h).
#include "mail/mail_library.h"

#include "mail/protected_pdf.h"

namespace tavro::mail {
namespace {

// The sender is created and deleted on this side of the table, so both use the same library's
// allocator; each pointer goes to closeSender once.
SmtpSender* openSender(const MailSettings& settings)
{
    return new SmtpSender(settings);
}

void closeSender(SmtpSender* sender)
{
    delete sender;
}

SendResult send(
    SmtpSender& sender, const std::string& from, const std::string& to, const std::string& message)
{
    return sender.send(from, to, message);
}

// Filled by position: the order here must follow the members of MailLibrary.
const MailLibrary kLibrary
    = { &protectPdf, &senderAddress, &buildMessage, &openSender, &closeSender, &send };

} // namespace
} // namespace tavro::mail

const tavro::mail::MailLibrary* tavro_mail_library()
{
    return &tavro::mail::kLibrary;
}
