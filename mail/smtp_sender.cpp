/*
 * Sends messages through one libcurl handle, which keeps the SMTP connection open between sends,
 * and sorts each outcome into accepted, temporary, permanent or unreachable. The first send sets
 * the handle up; later ones change only the sender, the recipient, the size and the state of the
 * message. While curl_easy_perform runs, libcurl calls back into Private: read hands out the
 * message and debug gathers the server's answers, from which send takes the code and the words of
 * a refusal. This state serves one message at a time, so two threads must not share a sender.
 */
#include "mail/smtp_sender.h"

#include "mail/texts.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tavro::mail {

struct SmtpSender::Private {
    MailSettings settings;
    CURL* curl = nullptr;
    // Borrowed from the caller of send, and used only while curl_easy_perform runs.
    const std::string* message = nullptr;
    size_t sent = 0;
    std::string lastReply; // the server's last answer, its lines joined
    std::string refusal; // its first 4xx or 5xx answer of this message
    bool replyOpen = false; // the last line read ended with a continuation mark
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t read(char* buffer, size_t size, size_t count, void* self)
    {
        auto* p = static_cast<Private*>(self);
        // For a message of 100000 bytes and room for 65536, the first call returns 65536 and the
        // second 34464; a further one returns 0, which libcurl takes as the end of the data.
        const size_t left = p->message->size() - p->sent;
        const size_t n = std::min(left, size * count);
        std::memcpy(buffer, p->message->data() + p->sent, n);
        p->sent += n;
        return n;
    }

    // Only what the server says is kept; what is sent (AUTH among it) never is.
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto* p = static_cast<Private*>(self);
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // replyOpen still describes the line before this one: "250-A" followed by "250 B" is
        // joined to "250-A 250 B", while a line after a finished answer starts afresh.
        if (!p->replyOpen)
            p->lastReply.clear();
        else
            p->lastReply += ' ';
        // "250-text" goes on in the next line; "250 text" ends the answer.
        p->replyOpen = line.size() > 3 && line[3] == '-';
        p->lastReply += line;
        // The answer that refused the message, not the QUIT's that follows it.
        if (!p->replyOpen && p->refusal.empty() && !p->lastReply.empty()
            && (p->lastReply[0] == '4' || p->lastReply[0] == '5'))
            p->refusal = p->lastReply;
        return 0;
    }
};

SmtpSender::SmtpSender(const MailSettings& settings)
    : d(new Private)
{
    // libcurl's global setup must come before the first handle; call_once covers senders made on
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    d->settings = settings;
}

SmtpSender::~SmtpSender()
{
    // Closing the connection can still call debug, so the handle goes before the Private it points
    // to. It is null when nothing was sent or the last connection was dropped.
    if (d->curl)
        curl_easy_cleanup(d->curl);
    delete d;
}

SendResult SmtpSender::send(
    const std::string& from, const std::string& to, const std::string& message)
{
    const MailSettings& s = d->settings;
    if (!d->curl) {
        d->curl = curl_easy_init();
        CURL* c = d->curl;
        curl_easy_setopt(c, CURLOPT_URL, s.smtpUrl.c_str());
        // smtp:// gets STARTTLS or nothing; smtps:// is TLS from the start.
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.empty())
            curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.c_str());
        if (!s.user.empty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
            curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
        }
        curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(s.timeoutSeconds));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.timeoutSeconds));
        // Keeps libcurl from using signals for its timeouts, which does not suit a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Private::read);
        curl_easy_setopt(c, CURLOPT_READDATA, d);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Private::debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, d);
        // libcurl calls the debug function only in verbose mode; without it no answer of the
        // server would be gathered.
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorText);
    }
    CURL* c = d->curl;
    // libcurl copies this string, so the temporary may go at the end of the statement. The
    // recipient list is not copied and must live through curl_easy_perform.
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    d->message = &message;
    // Each attempt starts from the first byte, also when the same message is sent again.
    d->sent = 0;
    d->lastReply.clear();
    d->refusal.clear();
    d->replyOpen = false;
    d->errorText[0] = '\0';
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    // The handle outlives the list just freed and must not keep a pointer to it.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);

    SendResult r;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.code);
    if (rc == CURLE_OK) {
        r.kind = SendResult::Kind::Accepted;
        return r;
    }
    const QString server = QString::fromStdString(s.smtpUrl);
    // The first refusal explains the failure better than the last answer, which may belong to a
    // later command.
    const QString words
        = QString::fromUtf8(d->refusal.empty() ? d->lastReply.c_str() : d->refusal.c_str());
    // atol stops at the first character that is not a digit: "450 4.2.0 busy" gives 450.
    if (!d->refusal.empty())
        r.code = std::atol(d->refusal.c_str());
    const QString curlText
        = QString::fromUtf8(d->errorText[0] ? d->errorText : curl_easy_strerror(rc));
    // The TLS failures are tested before the answer codes, so that a 4xx or 5xx answer to STARTTLS
    // is not reported as a refusal of the message.
    if (rc == CURLE_USE_SSL_FAILED) {
        r.kind = SendResult::Kind::Unreachable;
        r.text = Tavro::tr("the mail server %1 does not offer STARTTLS, and tavro sends mail only "
                           "over an encrypted connection: enable STARTTLS on the server, or use "
                           "smtps://")
                     .arg(server)
                     .toStdString();
    } else if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE
        || rc == CURLE_SSL_CONNECT_ERROR) {
        r.kind = SendResult::Kind::Unreachable;
        r.text = Tavro::tr("the TLS connection to the mail server %1 failed: %2; if the server's "
                           "certificate is signed by your own authority, name its file with "
                           "--smtp-ca-file")
                     .arg(server, curlText)
                     .toStdString();
    } else if (r.code >= 400 && r.code < 500) {
        r.kind = SendResult::Kind::Temporary;
        r.text = Tavro::tr("the mail server answered: %1").arg(words).toStdString();
    } else if (r.code >= 500 && r.code < 600) {
        // A 5xx answer at any step ends here, for example 535 to the login; the handle is kept for
        // the next message.
        r.kind = SendResult::Kind::Permanent;
        r.text = Tavro::tr("the mail server refused the message: %1").arg(words).toStdString();
    } else {
        r.kind = SendResult::Kind::Unreachable;
        r.text = Tavro::tr("the mail server %1 cannot be reached or went away: %2")
                     .arg(server, curlText)
                     .toStdString();
        // A connection that failed is not reused; the next message opens a new one.
        curl_easy_cleanup(d->curl);
        d->curl = nullptr;
    }
    return r;
}

} // namespace tavro::mail
