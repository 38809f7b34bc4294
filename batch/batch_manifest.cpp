/*
 * Turns loan results, requests and worker setups into single lines of JSON and back, and keeps the
 * manifest file made of such lines. resultObject and readResult are the shared core: encodeResult
 * adds an id to the same record that manifestLine writes. A Manifest goes from open, which mends a
 * cut last line, through append for each result, to close, which drops unreadable lines and those
 * a later one replaced. readEarlierRun reads such a file back and checks the listed files against
 * the folder to sort loans into done and changed.
 */
#include "batch/batch_manifest.h"

#include "batch/texts.h"
#include "platform/output_file.h"
#include "platform/translations.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace tavro::batch {

namespace {

std::string s(const QJsonValue& v)
{
    return v.toString().toStdString();
}

std::string compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Only a JSON object passes; an array, a blank line or broken text gives false and leaves o as it
// was.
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
    if (!r.started.empty())
        o[QStringLiteral("started")] = q(r.started);
    o[QStringLiteral("seconds")] = r.seconds;
    // Left out when unknown, because readResult takes the presence of the object as choicesKnown:
    // an empty object means a run with all defaults, no object means that the choices were not
    // recorded.
    if (r.choicesKnown) {
        QJsonObject choices;
        for (const auto& [name, value] : r.choices)
            choices[q(name)] = value.empty() ? QJsonValue(true) : QJsonValue(q(value));
        o[QStringLiteral("choices")] = choices;
    }
    if (r.retries > 0)
        o[QStringLiteral("retries")] = r.retries;
    return o;
}

// The status is the one field a record must have, as a number; the others may be missing. On false
// r is untouched.
bool readResult(const QJsonObject& o, LoanResult& r)
{
    if (!o.value(QStringLiteral("status")).isDouble())
        return false;
    r.employee = s(o.value(QStringLiteral("employee")));
    r.loan = s(o.value(QStringLiteral("loan")));
    r.outcome = s(o.value(QStringLiteral("outcome")));
    r.status = o.value(QStringLiteral("status")).toInt();
    r.response = o.value(QStringLiteral("response")).toInt();
    r.files.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        // Without a usable size the file gets -1, which no file on disk has, so readEarlierRun
        // will not count the loan as done.
        r.files.push_back({ s(f.value(QStringLiteral("name"))),
            f.value(QStringLiteral("size")).toInteger(-1), s(f.value(QStringLiteral("sha256"))) });
    }
    r.messages.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("messages")).toArray())
        r.messages.push_back(s(v));
    r.started = s(o.value(QStringLiteral("started")));
    r.seconds = o.value(QStringLiteral("seconds")).toDouble();
    r.choices.clear();
    r.choicesKnown = o.value(QStringLiteral("choices")).isObject();
    const QJsonObject choices = o.value(QStringLiteral("choices")).toObject();
    // A true in the manifest becomes the empty value that Choices uses for a flag, so a flag
    // survives the round trip and compares equal.
    for (auto it = choices.begin(); it != choices.end(); ++it)
        r.choices[it.key().toStdString()] = it.value().isBool() ? "" : s(it.value());
    r.retries = o.value(QStringLiteral("retries")).toInt();
    return true;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lines of a file, and whether its last one lacks a line end.
bool readLines(const std::string& path, std::vector<std::string>& lines, bool& torn)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    torn = false;
    while (std::getline(in, line)) {
        // getline sets eof when the file ends before a line end. For "a\nb" it is set with b, so
        // torn is true; for "a\nb\n" the last good read stops at the line end and torn stays
        // false.
        torn = in.eof();
        lines.push_back(line);
    }
    return !in.bad();
}

} // namespace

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

int worseStatus(int a, int b)
{
    // The numbers do not grow with severity, so they are ranked first: 3 against 2 compares rank 1
    // with rank 2 and gives 2. On equal rank a is kept.
    auto rank = [](int status) { return status == 0 ? 0 : status == 3 ? 1 : status == 2 ? 2 : 3; };
    return rank(a) >= rank(b) ? a : b;
}

bool describeFile(const std::string& folder, const std::string& name, StatementFile& file)
{
    QFile f(q(folder + "/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the device in pieces, so a large file need not fit in memory; file is filled
    // in only after all of it was read.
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
    // Compact JSON escapes line ends inside strings, so a request is one line whatever the codes
    // contain.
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

std::string encodeSetup(const WorkerSetup& setup)
{
    QJsonObject o;
    o[QStringLiteral("db")] = q(setup.db);
    o[QStringLiteral("runner")] = static_cast<qint64>(setup.runner);
    return compact(o);
}

bool decodeSetup(const std::string& line, WorkerSetup& setup)
{
    QJsonObject o;
    if (!parse(line, o) || !o.value(QStringLiteral("db")).isString())
        return false;
    setup.db = s(o.value(QStringLiteral("db")));
    setup.runner = o.value(QStringLiteral("runner")).toInteger();
    return true;
}

std::string encodeResult(int64_t id, const LoanResult& r)
{
    QJsonObject o = resultObject(r);
    o[QStringLiteral("id")] = static_cast<qint64>(id);
    return compact(o);
}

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

// Call it with the manifest's BatchLock held: fresh empties the file, and mending takes off a line
// that a running batch could be writing. On false after the file was opened, the descriptor stays
// for the destructor to close.
bool Manifest::open(const std::string& path, bool fresh, std::string& notice, std::string& error)
{
    m_path = path;
    m_fd = ::open(path.c_str(),
        O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_TRUNC : 0), 0644);
    if (m_fd < 0) {
        const int why = errno;
        error = (why == ELOOP ? platform::translate(
                     "Tavro", "cannot write the manifest %1: %2 (it is a symbolic link; remove it)")
                              : platform::translate("Tavro", "cannot write the manifest %1: %2"))
                    .arg(QString::fromStdString(path), errorText(why))
                    .toStdString();
        return false;
    }
    // A record is written whole or taken back, so a last line without its
    // line end is one that a run was writing when it was killed (or an older
    // tavro's); what follows it would be read as part of it.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    // Steps back from the end until the byte before keep is a line end. In a file of 12 bytes
    // whose last line end is at offset 7, keep goes from 12 to 8 and 4 bytes are cut. An empty
    // file stays at 0; one without a line end is emptied.
    off_t keep = size;
    char c = '\n';
    while (keep > 0 && ::pread(m_fd, &c, 1, keep - 1) == 1 && c != '\n')
        --keep;
    if (keep < size) {
        if (::ftruncate(m_fd, keep) != 0 || ::fsync(m_fd) != 0) {
            error = platform::translate("Tavro",
                "the manifest %1 ends in a line cut short, and it "
                "cannot be mended: %2")
                        .arg(QString::fromStdString(path), errorText(errno))
                        .toStdString();
            return false;
        }
        notice = platform::translate("Tavro",
            "the last line of the manifest %1 was cut short "
            "(%2 bytes of a record that an earlier run was "
            "writing when it stopped); it was removed, and "
            "its loan is printed again")
                     .arg(QString::fromStdString(path), QString::number(size - keep))
                     .toStdString();
    }
    return true;
}

bool Manifest::append(const LoanResult& r, std::string& error)
{
    const std::string line = manifestLine(r) + "\n";
    // The end before the record, where the file is cut back to if the write is short or the sync
    // fails.
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    ssize_t n = -1;
    // O_APPEND puts the record at the end. Only a call interrupted before it wrote anything is
    // begun again; a short write is not continued but taken back.
    do
        n = ::write(m_fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    int why = n < 0 ? errno : ENOSPC; // a short write: the disk took no more
    if (n == static_cast<ssize_t>(line.size())) {
        if (::fdatasync(m_fd) == 0)
            return true;
        why = errno;
    }
    // Never a part of a record: the file goes back to its last whole line.
    if (n > 0 && before >= 0 && ::ftruncate(m_fd, before) != 0) {
        // Left for the next run to mend; it says so.
    }
    error = platform::translate("Tavro", "writing the manifest %1 failed: %2")
                .arg(QString::fromStdString(m_path), errorText(why))
                .toStdString();
    return false;
}

bool Manifest::close(std::string& notice, std::string& error)
{
    if (m_fd < 0)
        return true;
    const bool synced = ::fsync(m_fd) == 0;
    // Kept because close may overwrite it; the message gives the error of the sync first, else
    // that of the close.
    const int savedErrno = errno;
    const bool closed = ::close(m_fd) == 0;
    // Cleared even if close failed, so the destructor cannot close a descriptor number that may by
    // now belong to another file.
    m_fd = -1;
    if (!synced || !closed) {
        error = platform::translate("Tavro", "the manifest %1 could not be saved: %2")
                    .arg(QString::fromStdString(m_path), errorText(synced ? errno : savedErrno))
                    .toStdString();
        return false;
    }
    // One line per loan: the last. Lines of other kinds keep their place.
    std::vector<std::string> lines;
    bool torn = false;
    // From here on a failure is no error: the records are already synced, and what follows only
    // tidies the file.
    if (!readLines(m_path, lines, torn))
        return true;
    std::map<LoanKey, size_t> lastOf;
    std::vector<bool> keep(lines.size(), true);
    size_t dropped = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        QJsonObject o;
        if (!parse(lines[i], o)) {
            keep[i] = false;
            ++dropped;
            continue;
        }
        if (!o.contains(QStringLiteral("employee")) || !o.contains(QStringLiteral("loan")))
            continue;
        const LoanKey key { s(o.value(QStringLiteral("employee"))),
            s(o.value(QStringLiteral("loan"))) };
        const auto [at, fresh] = lastOf.emplace(key, i);
        if (!fresh) {
            keep[at->second] = false;
            ++dropped;
            at->second = i;
        }
    }
    if (dropped == 0)
        return true;
    // The new file takes the old one's place, so it gets the same permission bits; 07777 strips
    // the file type from st_mode.
    struct stat st { };
    platform::OutputFile file(
        m_path, ::stat(m_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool written = file.open();
    for (size_t i = 0; i < lines.size() && written; ++i)
        if (keep[i])
            written = file.write(lines[i].data(), lines[i].size()) && file.write("\n", 1);
    if (!written || !file.commit()) {
        notice = platform::translate("Tavro",
            "the manifest %1 keeps the earlier lines of the "
            "loans printed again (the last line of a loan "
            "counts): %2")
                     .arg(QString::fromStdString(m_path), QString::fromStdString(file.error()))
                     .toStdString();
    }
    return true;
}

// Works in two passes: the manifest's lines give the last result of each loan, then those results
// are checked against the disk. A loan whose last status is not 0, or with a file missing or
// altered, ends in neither done nor changed.
bool readEarlierRun(const std::string& manifestPath, const std::string& folder, const Choices& now,
    EarlierRun& run, std::string& error)
{
    std::vector<std::string> lines;
    bool torn = false;
    if (!readLines(manifestPath, lines, torn)) {
        if (access(manifestPath.c_str(), F_OK) != 0)
            return true; // no earlier run: nothing is done
        error = platform::translate("Tavro", "cannot read the manifest %1: %2")
                    .arg(QString::fromStdString(manifestPath), errorText(errno))
                    .toStdString();
        return false;
    }
    if (torn)
        lines.pop_back(); // mended when the manifest is opened; no record
    // The last line of a loan says where it stands.
    for (const std::string& line : lines) {
        LoanResult r;
        if (readManifestLine(line, r) && (!r.employee.empty() || !r.loan.empty()))
            run.last[{ r.employee, r.loan }] = r;
    }
    for (const auto& [key, r] : run.last) {
        // A delivered loan that lists no files has nothing to check and stays unchanged.
        bool unchanged = r.status == 0;
        for (const StatementFile& f : r.files) {
            StatementFile there;
            // The status is tested first, so the files of a loan that was not delivered are not
            // hashed.
            if (!unchanged || !describeFile(folder, f.name, there) || there.size != f.size
                || there.sha256 != f.sha256) {
                unchanged = false;
                break;
            }
        }
        if (!unchanged)
            continue;
        // A record without choices has an empty map, which would equal a now of all defaults;
        // choicesKnown keeps such a loan out of done.
        if (r.choicesKnown && r.choices == now)
            run.done[key] = true;
        else
            run.changed.push_back(key);
    }
    return true;
}

std::string choiceDifferences(const Choices& then, const Choices& now)
{
    std::set<std::string> names;
    for (const auto& [name, value] : then)
        names.insert(name);
    for (const auto& [name, value] : now)
        names.insert(name);
    auto shown = [](const Choices& c, const std::string& name) {
        const auto at = c.find(name);
        if (at == c.end())
            return platform::translate("Tavro", "not given");
        return at->second.empty() ? platform::translate("Tavro", "given")
                                  : QString::fromStdString(at->second);
    };
    QStringList differences;
    for (const std::string& name : names) {
        const auto a = then.find(name), b = now.find(name);
        // Skips a name that both maps hold with one value. The tests for end come before the
        // values are read, as a name may be in one map only: a flag given then and absent now is
        // shown as "given (now not given)".
        if ((a == then.end()) == (b == now.end()) && (a == then.end() || a->second == b->second))
            continue;
        differences << platform::translate("Tavro", "--%1 %2 (now %3)")
                           .arg(QString::fromStdString(name), shown(then, name), shown(now, name));
    }
    return differences.join(QStringLiteral(", ")).toStdString();
}

} // namespace tavro::batch
