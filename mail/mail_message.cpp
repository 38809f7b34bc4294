/*
 * Builds the MIME message for one statement and takes the bare address out of a From setting, both
 * with GMime. buildMessage sets the headers, hangs a text part and a base64 PDF part under a
 * multipart/mixed body, and renders the tree to one string. GMime objects are reference-counted
 * and a container holds its own reference to what is added, so the references created here are
 * dropped here too, mostly by Ref.
 */
#include "mail/mail_message.h"

#include "mail/texts.h"

#include <gmime/gmime.h>

#include <mutex>

namespace tavro::mail {

namespace {

void setUpGMime()
{
    // Threads that arrive during the first call wait in call_once until g_mime_init has returned.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <typename T> struct Ref {
    T* p = nullptr;
    explicit Ref(T* object)
        : p(object)
    {
    }
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    // A copy would drop the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

} // namespace

std::string senderAddress(const std::string& from)
{
    setUpGMime();
    InternetAddressList* list = internet_address_list_parse(nullptr, from.c_str());
    if (!list)
        return {};
    std::string address;
    // Several addresses, or a group in place of a mailbox, give an empty string.
    if (internet_address_list_length(list) == 1) {
        InternetAddress* a = internet_address_list_get_address(list, 0);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            address = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
    }
    g_object_unref(list);
    return address;
}

bool buildMessage(
    const MailContent& content, std::string& message, std::string& messageId, std::string& error)
{
    setUpGMime();
    InternetAddressList* senders = internet_address_list_parse(nullptr, content.from.c_str());
    if (!senders || internet_address_list_length(senders) != 1) {
        if (senders)
            g_object_unref(senders);
        error = Tavro::tr("the sender %1 (--mail-from) is not one e-mail address")
                    .arg(q(content.from))
                    .toStdString();
        return false;
    }
    Ref<GMimeMessage> m(g_mime_message_new(TRUE));
    internet_address_list_append(g_mime_message_get_from(m.p), senders);
    g_object_unref(senders);
    g_mime_message_add_mailbox(
        m.p, GMIME_ADDRESS_TYPE_TO, content.toName.c_str(), content.toAddress.c_str());
    g_mime_message_set_subject(m.p, content.subject.c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(m.p, now);
    g_date_time_unref(now);
    const std::string sender = senderAddress(content.from);
    const size_t at = sender.rfind('@');
    char* id = g_mime_utils_generate_message_id(
        at == std::string::npos ? "tavro.invalid" : sender.substr(at + 1).c_str());
    g_mime_message_set_message_id(m.p, id);
    // Copied before g_free releases id.
    messageId = id;
    g_free(id);

    Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    Ref<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(text.p, content.body.c_str());
    // Quoted-printable carries the UTF-8 accents of the body as plain ASCII.
    g_mime_part_set_content_encoding(GMIME_PART(text.p), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_multipart_add(mixed.p, GMIME_OBJECT(text.p));

    Ref<GMimePart> pdf(g_mime_part_new_with_type("application", "pdf"));
    g_mime_part_set_filename(pdf.p, content.attachmentName.c_str());
    Ref<GMimeStream> bytes(
        g_mime_stream_mem_new_with_buffer(content.attachment.data(), content.attachment.size()));
    // GMIME_CONTENT_ENCODING_DEFAULT marks the stream's bytes as not yet encoded; the base64 set
    // on the part is applied when the message is rendered.
    Ref<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(bytes.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(pdf.p, wrapper.p);
    g_mime_part_set_content_encoding(pdf.p, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(mixed.p, GMIME_OBJECT(pdf.p));
    g_mime_message_set_mime_part(m.p, GMIME_OBJECT(mixed.p));

    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    char* whole = g_mime_object_to_string(GMIME_OBJECT(m.p), format);
    g_mime_format_options_free(format);
    // Reading the result as a C string loses nothing of the PDF, since base64 holds no zero bytes.
    message = whole ? whole : "";
    g_free(whole);
    return !message.empty();
}

} // namespace tavro::mail
