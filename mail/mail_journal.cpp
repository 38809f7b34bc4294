/*
 * Keeps an append-only log of what became of each mailed loan, one compact JSON object per line,
 * and reads it back into a map. open must succeed before record, which writes to the descriptor
 * left in m_fd; read is static and needs only a path. Nothing rewrites an old line, so the state
 * of a loan is what its last line says, and read gets it by letting later lines overwrite earlier
 * ones.
 */
#include "mail/mail_journal.h"

#include "mail/texts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

namespace tavro::mail {

MailJournal::~MailJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MailJournal::open(const std::string& path, std::string& error)
{
    m_path = path;
    // With O_APPEND the kernel puts each write at the end of the file, so writers sharing the
    // journal do not overwrite one another. O_NOFOLLOW makes a symbolic link at path an error.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd >= 0)
        return true;
    error = Tavro::tr("cannot open the mail journal %1: %2")
                .arg(q(path), QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString();
    return false;
}

bool MailJournal::record(const std::string& employee, const std::string& loan,
    const std::string& state, const std::string& to, const std::string& messageId,
    std::string& error)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    QJsonObject line;
    line[QStringLiteral("employee")] = QString::fromStdString(employee);
    line[QStringLiteral("loan")] = QString::fromStdString(loan);
    line[QStringLiteral("state")] = QString::fromStdString(state);
    line[QStringLiteral("to")] = QString::fromStdString(to);
    line[QStringLiteral("message_id")] = QString::fromStdString(messageId);
    line[QStringLiteral("time")] = QString::fromLatin1(stamp);
    // Compact JSON escapes line ends inside strings, so the '\n' added here is the line's only
    // one.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    const ssize_t n = ::write(m_fd, text.constData(), static_cast<size_t>(text.size()));
    // A short write counts as failure, and true is returned only after fdatasync has put the line
    // on the disk.
    if (n == text.size() && ::fdatasync(m_fd) == 0)
        return true;
    error = Tavro::tr("cannot write the mail journal %1: %2")
                .arg(q(m_path), QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)))
                .toStdString();
    return false;
}

bool MailJournal::read(const std::string& path,
    std::map<std::pair<std::string, std::string>, JournalEntry>& entries, std::string& error)
{
    entries.clear();
    std::ifstream in(path);
    if (!in) {
        // A journal that does not exist yet gives true and no entries.
        if (::access(path.c_str(), F_OK) != 0)
            return true;
        error = Tavro::tr("cannot read the mail journal %1").arg(q(path)).toStdString();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Text that does not parse gives an empty object, so state is empty and the line is
        // skipped below.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const std::string employee = o.value(QStringLiteral("employee")).toString().toStdString();
        const std::string loan = o.value(QStringLiteral("loan")).toString().toStdString();
        const std::string state = o.value(QStringLiteral("state")).toString().toStdString();
        if (state != "sending" && state != "sent" && state != "failed")
            continue; // a line cut by a crash: what it said is in the line before
        JournalEntry& e = entries[{ employee, loan }];
        // The last line of a loan counts: a "sent" loan is never sent again.
        e.state = state;
        e.to = o.value(QStringLiteral("to")).toString().toStdString();
        e.messageId = o.value(QStringLiteral("message_id")).toString().toStdString();
    }
    return true;
}

} // namespace tavro::mail
