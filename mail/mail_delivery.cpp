/*
 * Takes one printed statement PDF, encrypts it, builds a mail around it and either sends that mail
 * or, in a dry run, writes it to a folder. start() has to run first, because deliver() works with
 * the library pointer, settings, recipient list and sender it sets up. deliver() goes through its
 * checks in order and returns at the first failure with the reason in the outcome's error;
 * delivered is set only at the two successful ends. The journal brackets the sending: "sending"
 * before the first attempt, "sent" or "failed" after the last. The temporary folder class works
 * apart from this and ties a directory's life to an object.
 */
#include "mail/mail_delivery.h"

#include "host/thread_state.h"
#include "mail/texts.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavro::mail {

namespace {

// An empty file counts as unreadable, just like one that cannot be opened, so the caller never
// goes on to encrypt zero bytes.
bool readWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !bytes.empty();
}

// Writes bytes as folder/name under a temporary name, then renames it.
bool writeWhole(const std::string& folder, const std::string& name, const std::string& bytes,
    std::string& error)
{
    const std::string path = folder + "/" + name;
    // The temporary file lies in the target folder itself, since rename() works only within one
    // file system; there it replaces an existing file of that name in one step.
    std::string temp = folder + "/.tavro-" + name + ".XXXXXX.part";
    // mkstemps() overwrites the six X's in place, so it needs a writable, NUL-terminated copy; the
    // real file name is afterwards in pattern, not in temp.
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    // The 5 is the length of the suffix ".part", which mkstemps() leaves alone behind the X's.
    const int fd = ::mkstemps(pattern.data(), 5);
    bool ok = fd >= 0;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal before any byte was written is no failure: the same range is tried again. A
        // short write just moves the offset on.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // mkstemps() creates the file readable by its owner alone, hence the wider mode. The sync
    // comes before the rename so that the final name does not appear ahead of the data on disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close() stands first in the condition so that the descriptor is released even when an
    // earlier step failed.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(pattern.data(), path.c_str()) == 0;
    if (!ok) {
        error = Tavro::tr("cannot write the message %1: %2")
                    .arg(q(path), QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        if (fd >= 0)
            ::unlink(pattern.data());
    }
    return ok;
}

// Looks the employee up through the thread's EMP buffer, overwriting whatever record it held. The
// result is never empty for a non-empty code: an unknown employee, or one with both name fields
// empty, gives the code itself. With only APELLIDOS filled, no leading blank is added.
std::string employeeName(const std::string& code)
{
    host::ThreadState& t = host::threadState();
    t.EMPTable.clearBuffer();
    t.EMP.EMPLEADO = code;
    if (!t.EMPTable.get())
        return code;
    std::string name = t.EMP.NOMBRES;
    if (!t.EMP.APELLIDOS.empty())
        name += (name.empty() ? "" : " ") + t.EMP.APELLIDOS;
    return name.empty() ? code : name;
}

} // namespace

bool MailDelivery::start(
    const MailLibrary& library, const MailSettings& settings, std::string& error)
{
    // Only the pointer is kept, so the library must outlive this object; the sender's closer also
    // comes from it.
    m_library = &library;
    m_settings = settings;
    if (!settings.dryRun)
        m_sender = std::unique_ptr<SmtpSender, SenderCloser>(
            library.openSender(settings), SenderCloser { library.closeSender });
    return m_recipients.open(settings.recipientsFile, error);
}

// Spaces the starts of successive attempts, retries included. At 30 per minute the gap is 60 / 30
// = 2 seconds; zero or less means no limit.
void MailDelivery::keepPace()
{
    if (m_settings.ratePerMinute <= 0)
        return;
    const auto gap = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(60.0 / m_settings.ratePerMinute));
    if (m_sentOnce)
        std::this_thread::sleep_until(m_lastSend + gap);
    // Taken after the sleep, so a slow send earns no credit for a later burst.
    m_lastSend = std::chrono::steady_clock::now();
    m_sentOnce = true;
}

MailOutcome MailDelivery::deliver(const std::string& employee, const std::string& loan,
    const std::string& company, const std::string& pdfPath, const std::string& emlFolder,
    const std::string& emlName, MailJournal* journal)
{
    MailOutcome out;
    const QString which
        = Tavro::tr("the statement of loan %1 of employee %2").arg(q(loan), q(employee));
    Recipient r;
    std::string error;
    if (!m_recipients.find(employee, r, error)) {
        out.error = Tavro::tr("%1 was not sent: %2")
                        .arg(which, QString::fromStdString(error))
                        .toStdString();
        return out;
    }
    if (r.address.empty()) {
        out.error = Tavro::tr("%1 was not sent: the employee has no e-mail address (CORREO is "
                              "empty); add it with tavro recipients import")
                        .arg(which)
                        .toStdString();
        return out;
    }
    out.recipient = r.address;
    if (!validAddress(r.address)) {
        out.error = Tavro::tr("%1 was not sent: %2 is not a valid e-mail address; correct it with "
                              "tavro recipients import")
                        .arg(which, q(r.address))
                        .toStdString();
        return out;
    }
    // The wording chosen for the mail body further down tests the same rule, so the two must
    // change together.
    const std::string& password
        = m_settings.rule == PdfPasswordRule::EmployeeCode ? employee : r.password;
    if (password.empty()) {
        out.error = Tavro::tr("%1 was not sent: the employee has no password (CLAVE), which "
                              "--pdf-password-rule recipients needs for every employee")
                        .arg(which)
                        .toStdString();
        return out;
    }
    std::string plain, encrypted;
    if (!readWhole(pdfPath, plain)) {
        out.error = Tavro::tr("%1 was not sent: the printed PDF cannot be read back")
                        .arg(which)
                        .toStdString();
        return out;
    }
    if (!m_library->protectPdf(plain, password, encrypted, error)) {
        out.error = Tavro::tr("%1 was not sent: %2")
                        .arg(which, QString::fromStdString(error))
                        .toStdString();
        return out;
    }
    // The digest is of the encrypted bytes that are attached, not of the printed PDF.
    out.attachmentSha256
        = QCryptographicHash::hash(QByteArray::fromStdString(encrypted), QCryptographicHash::Sha256)
              .toHex()
              .toStdString();
    const QString name = QString::fromStdString(employeeName(employee));
    const QString how = m_settings.rule == PdfPasswordRule::EmployeeCode
        ? Tavro::tr("your identity number, the code the payroll office knows you by, digits only, "
                    "without points or blanks")
        : Tavro::tr("the password that the payroll office gave you for your statements");
    MailContent content;
    content.from = m_settings.from;
    content.toName = name.toStdString();
    content.toAddress = r.address;
    content.attachmentName = "Libranza-" + loan + ".pdf";
    content.subject = Tavro::tr("Statement of your loan %1 - %2")
                          .arg(QString::fromStdString(loan), QString::fromStdString(company))
                          .toStdString();
    content.body
        = Tavro::tr("Dear %1,\n\n"
                    "Attached is the statement of your loan %2 with %3, in the file %4.\n\n"
                    "The file is protected with a password: %5. Your PDF reader asks for "
                    "it when you open the file.\n\n"
                    "This message was sent by the payroll office; please do not reply "
                    "to it.\n")
              .arg(name, QString::fromStdString(loan), QString::fromStdString(company),
                  QString::fromStdString(content.attachmentName), how)
              .toStdString();
    content.attachment = encrypted;
    std::string message;
    // Built once, ahead of the retry loop, so every attempt sends the same bytes under the same
    // message ID the journal records.
    if (!m_library->buildMessage(content, message, out.messageId, error)) {
        out.error = Tavro::tr("%1 was not sent: %2")
                        .arg(which, QString::fromStdString(error))
                        .toStdString();
        return out;
    }
    // A dry run ends here, before the journal, the pacing and the sender, which start() did not
    // open for it.
    if (m_settings.dryRun) {
        out.emlFile = emlName + ".eml";
        if (!writeWhole(emlFolder, out.emlFile, message, error)) {
            out.error = error;
            return out;
        }
        out.delivered = true;
        return out;
    }
    // Written before anything leaves: if the run dies during sending, the journal still shows that
    // this mail may have gone out. When the line cannot be written, nothing is sent.
    if (journal && !journal->record(employee, loan, "sending", r.address, out.messageId, error)) {
        out.error = Tavro::tr("%1 was not sent: %2")
                        .arg(which, QString::fromStdString(error))
                        .toStdString();
        return out;
    }
    const std::string from = m_library->senderAddress(m_settings.from);
    int waited = 0;
    for (int attempt = 0;; ++attempt) {
        keepPace();
        const SendResult sent = m_library->send(*m_sender, from, r.address, message);
        if (sent.kind == SendResult::Kind::Accepted)
            break;
        if (sent.kind == SendResult::Kind::Temporary && attempt < m_settings.retries) {
            // The wait doubles each time. With backoffSeconds 30 and retries 3 it is 30, 60 and
            // 120, so a fourth temporary failure reports 4 attempts over 210 seconds; time slept
            // in keepPace() is not counted.
            const int wait = m_settings.backoffSeconds << attempt;
            std::this_thread::sleep_for(std::chrono::seconds(wait));
            waited += wait;
            continue;
        }
        if (sent.kind == SendResult::Kind::Temporary)
            out.error = Tavro::tr("%1 was not sent to %2 after %3 attempts over %4 seconds: %5; "
                                  "run the batch again with --resume later")
                            .arg(which, q(r.address))
                            .arg(attempt + 1)
                            .arg(waited)
                            .arg(QString::fromStdString(sent.text))
                            .toStdString();
        else if (sent.kind == SendResult::Kind::Permanent)
            out.error = Tavro::tr("%1 was not sent to %2: %3")
                            .arg(which, q(r.address), QString::fromStdString(sent.text))
                            .toStdString();
        else
            out.error = Tavro::tr("%1 was not sent to %2: %3; once the server works, run the "
                                  "batch again with --resume to send it")
                            .arg(which, q(r.address), QString::fromStdString(sent.text))
                            .toStdString();
        // Refused for certain: the journal says so by a line that is not "sending".
        if (journal)
            journal->record(employee, loan, "failed", r.address, out.messageId, error);
        return out;
    }
    // The server has already accepted the mail, yet delivered stays unset, because the journal's
    // last word on it is still "sending".
    if (journal && !journal->record(employee, loan, "sent", r.address, out.messageId, error)) {
        out.error = Tavro::tr("%1 was sent to %2, but the mail journal could not record it: %3; "
                              "--resume will report it as of unknown fate")
                        .arg(which, q(r.address), QString::fromStdString(error))
                        .toStdString();
        return out;
    }
    out.delivered = true;
    return out;
}

MailStaging::MailStaging()
{
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavro-mail-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    // mkdtemp() fills in the X's and creates the directory for its owner alone. If it fails, m_dir
    // is left unassigned and the destructor has nothing to remove.
    if (::mkdtemp(text.data())) {
        m_dir = text.data();
        m_leftover = platform::Leftover(m_dir);
    }
}

MailStaging::~MailStaging()
{
    if (!m_dir.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

} // namespace tavro::mail
