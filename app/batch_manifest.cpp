/*
 * Turns requests and results of loans into single lines of JSON and back, and keeps the manifest
 * to which results are appended. resultObject and readResult hold the one form of a result, used
 * both for manifest lines and for result lines with an id, so a field must be added to both. A
 * Manifest is opened, appended to and then closed; close syncs the file and reports failure, which
 * the destructor cannot do. completedLoans reads a manifest back and hashes the files it names to
 * tell which loans are done.
 */
#include "app/batch_manifest.h"

#include "app/texts.h"
#include "platform/translations.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tavro::app {

namespace {

// A missing value or one that is not a string gives empty text, so absent text fields do not make
// a line invalid.
std::string s(const QJsonValue& v)
{
    return v.toString().toStdString();
}

// The compact form has no line breaks, and those inside strings are escaped, so one object is
// always one line for the readers.
std::string compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Takes a JSON object alone, not an array or a cut line; o is unchanged on failure.
bool parse(const std::string& line, QJsonObject& o)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    if (error.error != QJsonParseError::NoError || !d.isObject())
        return false;
    o = d.object();
    return true;
}

QJsonObject resultObject(const LoanResult& r)
{
    QJsonObject o;
    o[QStringLiteral("employee")] = q(r.employee);
    o[QStringLiteral("loan")] = q(r.loan);
    o[QStringLiteral("outcome")] = q(r.outcome);
    o[QStringLiteral("status")] = r.status;
    o[QStringLiteral("response")] = r.response;
    QJsonArray files;
    for (const StatementFile& f : r.files) {
        QJsonObject file;
        file[QStringLiteral("name")] = q(f.name);
        file[QStringLiteral("size")] = static_cast<qint64>(f.size);
        file[QStringLiteral("sha256")] = q(f.sha256);
        files.append(file);
    }
    o[QStringLiteral("files")] = files;
    QJsonArray messages;
    for (const std::string& m : r.messages)
        messages.append(q(m));
    o[QStringLiteral("messages")] = messages;
    // Left out when empty; readResult reads the missing field as empty again.
    if (!r.started.empty())
        o[QStringLiteral("started")] = q(r.started);
    o[QStringLiteral("seconds")] = r.seconds;
    return o;
}

bool readResult(const QJsonObject& o, LoanResult& r)
{
    // The one field a result must have: a missing status would read as 0, which means delivered.
    if (!o.value(QStringLiteral("status")).isDouble())
        return false;
    r.employee = s(o.value(QStringLiteral("employee")));
    r.loan = s(o.value(QStringLiteral("loan")));
    r.outcome = s(o.value(QStringLiteral("outcome")));
    r.status = o.value(QStringLiteral("status")).toInt();
    r.response = o.value(QStringLiteral("response")).toInt();
    // Emptied first, as the caller may pass a result that was used before.
    r.files.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        // A file without a size gets -1, which no real file has, so completedLoans will not find
        // it unchanged.
        r.files.push_back({ s(f.value(QStringLiteral("name"))),
            f.value(QStringLiteral("size")).toInteger(-1), s(f.value(QStringLiteral("sha256"))) });
    }
    r.messages.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("messages")).toArray())
        r.messages.push_back(s(v));
    r.started = s(o.value(QStringLiteral("started")));
    r.seconds = o.value(QStringLiteral("seconds")).toDouble();
    return true;
}

} // namespace

// Statuses other than 0, 3 and 2 count as failed, among them 1 and 128 plus a signal.
const char* outcomeOf(int status)
{
    switch (status) {
    case 0:
        return "delivered";
    case 3:
        return "incomplete";
    case 2:
        return "ended";
    default:
        return "failed";
    }
}

// Ranks 0, 3, 2 and then the rest, so 3 and 2 give 2 although 3 is the larger number. On equal
// rank a wins: 130 and 1 give 130.
int worseStatus(int a, int b)
{
    auto rank = [](int status) { return status == 0 ? 0 : status == 3 ? 1 : status == 2 ? 2 : 3; };
    return rank(a) >= rank(b) ? a : b;
}

// Reads the whole file through the hash, piece by piece. file is filled only after that succeeded,
// so a failure leaves it as it was.
bool describeFile(const std::string& folder, const std::string& name, StatementFile& file)
{
    QFile f(q(folder + "/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return false;
    file.name = name;
    file.size = f.size();
    file.sha256 = hash.result().toHex().toStdString();
    return true;
}

std::string encodeRequest(const LoanRequest& r)
{
    QJsonObject o;
    o[QStringLiteral("id")] = static_cast<qint64>(r.id);
    o[QStringLiteral("employee")] = q(r.employee);
    o[QStringLiteral("loan")] = q(r.loan);
    o[QStringLiteral("name")] = q(r.name);
    return compact(o);
}

bool decodeRequest(const std::string& line, LoanRequest& r)
{
    QJsonObject o;
    if (!parse(line, o) || !o.value(QStringLiteral("id")).isDouble())
        return false;
    r.id = o.value(QStringLiteral("id")).toInteger();
    r.employee = s(o.value(QStringLiteral("employee")));
    r.loan = s(o.value(QStringLiteral("loan")));
    r.name = s(o.value(QStringLiteral("name")));
    return true;
}

std::string encodeResult(int64_t id, const LoanResult& r)
{
    QJsonObject o = resultObject(r);
    // The cast picks one constructor of QJsonValue; where int64_t is long, the plain value would
    // be ambiguous.
    o[QStringLiteral("id")] = static_cast<qint64>(id);
    return compact(o);
}

// id is set before the rest is read, so it may have changed even when the result is refused for
// want of a status.
bool decodeResult(const std::string& line, int64_t& id, LoanResult& r)
{
    QJsonObject o;
    if (!parse(line, o) || !o.value(QStringLiteral("id")).isDouble())
        return false;
    id = o.value(QStringLiteral("id")).toInteger();
    return readResult(o, r);
}

std::string manifestLine(const LoanResult& r)
{
    return compact(resultObject(r));
}

bool readManifestLine(const std::string& line, LoanResult& r)
{
    QJsonObject o;
    return parse(line, o) && readResult(o, r);
}

Manifest::~Manifest()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Manifest::open(const std::string& path, bool fresh, std::string& error)
{
    m_path = path;
    // O_APPEND puts each write at the end of the file, O_NOFOLLOW refuses a symbolic link as the
    // last part of the path, and O_CLOEXEC keeps the descriptor out of programs started later.
    // Only a fresh manifest is emptied; otherwise earlier lines stay.
    m_fd = ::open(path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_TRUNC : 0), 0644);
    if (m_fd < 0) {
        // Kept at once, since the translation calls below may change errno.
        const int why = errno;
        error = (why == ELOOP ? platform::translate(
                     "Tavro", "cannot write the manifest %1: %2 (it is a symbolic link; remove it)")
                              : platform::translate("Tavro", "cannot write the manifest %1: %2"))
                    .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(why)))
                    .toStdString();
        return false;
    }
    return true;
}

bool Manifest::append(const LoanResult& r, std::string& error)
{
    // The newline goes out with the record, so a line without one at the end of the file was cut
    // short.
    const std::string line = manifestLine(r) + "\n";
    size_t written = 0;
    // write may take only part of the line; the loop goes on from there, and starts again after a
    // signal. If it fails midway, the part already written stays in the file.
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = platform::translate("Tavro", "writing the manifest %1 failed: %2")
                        .arg(QString::fromStdString(m_path),
                            QString::fromLocal8Bit(std::strerror(errno)))
                        .toStdString();
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Does nothing when the manifest is not open, so a second call succeeds.
bool Manifest::close(std::string& error)
{
    if (m_fd < 0)
        return true;
    const bool synced = ::fsync(m_fd) == 0;
    // Kept because the close below may overwrite the reason fsync gave. When both fail, that of
    // fsync is told.
    const int savedErrno = errno;
    const bool closed = ::close(m_fd) == 0;
    // Cleared even after a failure, so the destructor does not close a number that may by then
    // belong to another file.
    m_fd = -1;
    if (!synced || !closed) {
        error = platform::translate("Tavro", "the manifest %1 could not be saved: %2")
                    .arg(QString::fromStdString(m_path),
                        QString::fromLocal8Bit(std::strerror(synced ? errno : savedErrno)))
                    .toStdString();
        return false;
    }
    return true;
}

bool completedLoans(const std::string& manifestPath, const std::string& folder,
    std::map<std::pair<std::string, std::string>, bool>& done, std::string& error)
{
    std::ifstream in(manifestPath);
    if (!in) {
        if (access(manifestPath.c_str(), F_OK) != 0)
            return true; // no earlier run: nothing is done
        error = platform::translate("Tavro", "cannot read the manifest %1: %2")
                    .arg(QString::fromStdString(manifestPath),
                        QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString();
        return false;
    }
    // The last line of a loan says where it stands.
    std::map<std::pair<std::string, std::string>, LoanResult> last;
    std::string line;
    while (std::getline(in, line)) {
        LoanResult r;
        // A later line replaces an earlier one: status 1 and then 0 leaves the loan a candidate, 0
        // and then 1 does not.
        if (readManifestLine(line, r)) // a line cut by a crash is no record
            last[{ r.employee, r.loan }] = r;
    }
    for (const auto& [key, r] : last) {
        // A loan with status 0 and no files is done, as there is nothing to compare.
        bool unchanged = r.status == 0;
        for (const StatementFile& f : r.files) {
            StatementFile now;
            // The first test spares the hashing for loans that did not end with 0. A file that is
            // gone, or differs in size or digest, makes its loan undone.
            if (!unchanged || !describeFile(folder, f.name, now) || now.size != f.size
                || now.sha256 != f.sha256) {
                unchanged = false;
                break;
            }
        }
        if (unchanged)
            done[key] = true;
    }
    return true;
}

} // namespace tavro::app
