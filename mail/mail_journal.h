// The record of a mail batch's sending, in --out beside the manifest
// (mail-journal.jsonl; mail-journal-K-of-N.jsonl for a shard): one JSON line
// before a message goes to the server ("sending") and one after the server
// accepted it ("sent"), each on the disk before the batch goes on:
//
//   {"employee":"80123987","loan":"4001","state":"sending","to":"jorge@x.co",
//    "message_id":"…@x.co","time":"2026-12-24T03:10:11Z"}
//
// A loan whose last line says "sending" was accepted or not: the batch
// stopped between the server's answer and the record. --resume reports it
// and sends it again only when asked. Several workers append to one journal;
// each line is one write to a file opened for appending.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace tavro::mail {

struct JournalEntry {
    std::string state; // "sending", "sent" or "failed"
    std::string to;
    std::string messageId;
};

class MailJournal {
public:
    ~MailJournal();
    bool open(const std::string& path, std::string& error);
    // Appends one line and puts it on the disk; false with error.
    bool record(const std::string& employee, const std::string& loan, const std::string& state,
        const std::string& to, const std::string& messageId, std::string& error);

    // The last line of each loan of the journal at path (none when there is
    // no file). False with error when it exists but cannot be read.
    static bool read(const std::string& path,
        std::map<std::pair<std::string, std::string>, JournalEntry>& entries, std::string& error);

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace tavro::mail
