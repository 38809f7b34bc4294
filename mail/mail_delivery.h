// A printed statement delivered by e-mail: the employee's address and the
// PDF's password found (recipients.h), the PDF encrypted (protected_pdf.h),
// the message built in the user's language (mail_message.h) and sent over
// the kept connection (smtp_sender.h) at the set pace, a 4xx answer tried
// again after 5, 10, 20 … seconds (--mail-backoff, --mail-retries), or, with
// --dry-run, written as an .eml file. The password is used here and nowhere
// else: it is in no message, file name or record. One delivery per thread;
// the database is read on the calling thread's connection.
#pragma once

#include "mail/mail_journal.h"
#include "mail/mail_library.h"
#include "mail/mail_settings.h"
#include "mail/recipients.h"
#include "mail/smtp_sender.h"
#include "platform/leftovers.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tavro::mail {

struct MailOutcome {
    bool delivered = false; // sent (or, dry run, written)
    std::string recipient; // the address, when one was found
    std::string messageId;
    std::string emlFile; // the dry run's file name
    std::string attachmentSha256; // of the protected PDF, lower-case hexadecimal
    std::string error; // why it was not delivered, naming the employee
};

// Closes a connection to the mail server through the library that opened it.
struct SenderCloser {
    void (*close)(SmtpSender*) = nullptr;
    void operator()(SmtpSender* sender) const { close(sender); }
};

class MailDelivery {
public:
    // Reads the recipients file of the settings; false with error. library:
    // the loaded libtavromail.so, which outlives the delivery.
    bool start(const MailLibrary& library, const MailSettings& settings, std::string& error);

    // Mails the statement of employee's loan printed into pdfPath. company:
    // the company named in the statement. emlFolder: where a dry run writes
    // the message (as emlName + ".eml"). journal: where sending is recorded,
    // or null.
    MailOutcome deliver(const std::string& employee, const std::string& loan,
        const std::string& company, const std::string& pdfPath, const std::string& emlFolder,
        const std::string& emlName, MailJournal* journal);

private:
    void keepPace();

    const MailLibrary* m_library = nullptr;
    MailSettings m_settings;
    RecipientSource m_recipients;
    std::unique_ptr<SmtpSender, SenderCloser> m_sender;
    std::chrono::steady_clock::time_point m_lastSend {};
    bool m_sentOnce = false;
};

// A private folder for the plain PDFs of the statements to mail (mode 0700,
// removed with its files when the process is interrupted or it is
// destroyed).
class MailStaging {
public:
    MailStaging();
    ~MailStaging();
    MailStaging(const MailStaging&) = delete;
    MailStaging& operator=(const MailStaging&) = delete;
    bool ok() const { return !m_dir.empty(); }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    platform::Leftover m_leftover;
};

} // namespace tavro::mail
