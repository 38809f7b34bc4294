// Table<R> over the calling thread's connection. The gets, key-range reads
// and adds of a table run statements kept prepared on the connection (one
// per table and key), so each costs one round trip; their results are finished within the
// operation. The rows of setSql are read as next() asks for them, so that a
// result of a million rows takes the memory of one row (SQLite: the
// statement stepped row by row) or of a fetch (PostgreSQL: a cursor held
// past its transaction, fetched 8192 rows at a time). Gets, counts and adds
// on other tables may come between the rows of a statement on either
// driver. A SQLite statement holds the file's read lock while it is read;
// before a write on the connection the rest of its rows are read into memory
// and the statement goes (parkScans), so that no connection waits for the
// write lock while it holds a read lock that another writer waits on. With
// the trace on, a long ledger is therefore streamed until the trace's first
// write, and held in memory from there on, as every result used to be.
#include "host/table.h"

#include "host/batch_view.h"
#include "host/database.h"
#include "host/text_rows.h"
#include "platform/date.h"
#include "platform/decimal.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <type_traits>

namespace tavro::host {

namespace {

struct Host {
    TAVRO_DECLARE_TR_FUNCTIONS(Host)
};

// PostgreSQL cursors of the calling thread's statements: those that still
// have rows to fetch, and whether any may be open on the server.
int& liveCursors()
{
    thread_local int n = 0;
    return n;
}
bool& cursorsToClose()
{
    thread_local bool any = false;
    return any;
}

using platform::qs;

std::string str(const QString& s)
{
    return s.toStdString();
}

// The length of s without its trailing blanks. A trace line is 1500
// characters with most of them blanks: they are skipped 64 at a time.
size_t lengthWithoutBlanks(const std::string& s)
{
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    const char* p = s.data();
    size_t end = s.size();
    for (uint64_t w[8]; end >= 64; end -= 64) {
        std::memcpy(w, p + end - 64, sizeof w);
        uint64_t other = 0;
        for (uint64_t word : w)
            other |= word ^ kEightBlanks;
        if (other != 0)
            break;
    }
    for (uint64_t word; end >= 8; end -= 8) {
        std::memcpy(&word, p + end - 8, 8);
        if (word != kEightBlanks)
            break;
    }
    while (end > 0 && p[end - 1] == ' ')
        --end;
    return end;
}

std::string rstripBlanks(std::string s)
{
    s.resize(lengthWithoutBlanks(s));
    return s;
}

// The first width characters (code points) of a UTF-8 text.
std::string cutToWidth(const std::string& s, int width)
{
    int chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            if (chars == width)
                return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

// A text as the buffer holds it. False for what is no text: bytes that are
// not UTF-8 (SQLite hands them back as a blob, or with U+FFFD in their
// place) or a NUL, which would end the host's zero-terminated field.
bool readText(const QVariant& v, int width, std::string& out)
{
    QString text;
    if (v.isNull()) {
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(bytes);
        if (decode.hasError())
            return false;
    } else {
        text = v.toString();
        if (text.contains(QChar::ReplacementCharacter))
            return false;
    }
    if (text.contains(QChar(0)))
        return false;
    std::string s = rstripBlanks(cutToWidth(str(text), width));
    if (width == 1 && s.empty())
        s = " ";
    out = std::move(s);
    return true;
}

// The value as it stands in the database, for an error message.
std::string shown(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return str(v.toDate().toString(Qt::ISODate));
    if (v.typeId() == QMetaType::QByteArray)
        return "x" + str(QString::fromLatin1(v.toByteArray().toHex().toUpper()));
    std::string s = str(v.toString());
    for (char& c : s)
        if (c == '\0')
            c = '?';
    return platform::printable(s);
}

bool readDate(const QVariant& v, int32_t& serial)
{
    serial = 0;
    if (v.isNull())
        return true;
    QDate d;
    if (v.typeId() == QMetaType::QDate) {
        d = v.toDate();
    } else if (v.typeId() == QMetaType::QDateTime) {
        d = v.toDateTime().date();
    } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const std::string text = str(v.toString().trimmed());
        return platform::parseIsoDate(text, serial);
    } else {
        return false;
    }
    if (!d.isValid())
        return false;
    serial = platform::dateSerial(d.month(), d.day(), d.year());
    return true;
}

// How a number column's value reads: a figure holds only a finite real of a
// magnitude the decimal arithmetic carries exactly (below 1e20), so NaN,
// an infinity and a larger value are refused, whatever the column's type
// and however the driver hands the value over.
enum class RealRead { Ok, NotANumber, TooLarge };

RealRead checkedReal(double d, double& value)
{
    if (!std::isfinite(d))
        return RealRead::NotANumber;
    if (std::fabs(d) >= platform::Decimal::kLargestReal)
        return RealRead::TooLarge;
    value = d;
    return RealRead::Ok;
}

RealRead readReal(const QVariant& v, double& value)
{
    value = 0;
    if (v.isNull())
        return RealRead::Ok;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return checkedReal(v.toDouble(), value);
    default:
        break;
    }
    // SQLite hands back the text of a REAL column that holds a text, and
    // PostgreSQL's NUMERIC may come as text.
    const QString text = v.toString().trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) {
        // A number too large for a real ("-9e999", or NUMERIC's thousand
        // digits) is no amount either, but it is a number.
        const QByteArray latin = text.toLatin1();
        const char* begin = latin.constData();
        const char* end = begin + latin.size();
        if (begin != end && *begin == '-')
            ++begin;
        double far = 0;
        const auto [stop, why] = std::from_chars(begin, end, far);
        const bool tiny = latin.contains("e-") || latin.contains("E-");
        if (begin != end && stop == end && why == std::errc::result_out_of_range && !tiny)
            return RealRead::TooLarge;
        return RealRead::NotANumber;
    }
    return checkedReal(d, value);
}

bool readInteger(const QVariant& v, int32_t& value)
{
    value = 0;
    if (v.isNull())
        return true;
    double d = 0;
    if (readReal(v, d) != RealRead::Ok)
        return false;
    if (d != std::floor(d) || d < std::numeric_limits<int32_t>::min()
        || d > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(d);
    return true;
}

QString typeWord(ColumnType t)
{
    switch (t) {
    case ColumnType::Date:
        return Host::tr("not a date");
    case ColumnType::Real:
        return Host::tr("not a number");
    case ColumnType::Integer:
        return Host::tr("not a whole number");
    case ColumnType::Text:
        break;
    }
    return Host::tr("not a text");
}

template <class R> QVariant boundValue(const Column<R>& c, const R& r, bool postgres)
{
    switch (c.type) {
    case ColumnType::Text: {
        const std::string& text = r.*std::get<std::string R::*>(c.member);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(lengthWithoutBlanks(text)));
    }
    case ColumnType::Date: {
        const int32_t serial = r.*std::get<int32_t R::*>(c.member);
        if (serial == 0)
            return postgres ? QVariant(QMetaType::fromType<QDate>())
                            : QVariant(QMetaType::fromType<QString>());
        const std::string iso = platform::isoDate(serial);
        if (postgres)
            return QDate::fromString(QString::fromStdString(iso), Qt::ISODate);
        return QString::fromStdString(iso);
    }
    case ColumnType::Real:
        return r.*std::get<double R::*>(c.member);
    case ColumnType::Integer:
        return r.*std::get<int32_t R::*>(c.member);
    }
    return {};
}

// For each column of the record, its index in the result (-1: absent).
// PostgreSQL gives the names in lower case.
template <class R> std::vector<int> columnIndexes(const QSqlRecord& rec)
{
    std::vector<int> idx;
    for (const auto& c : R::def().columns) {
        const QString name = QString::fromLatin1(c.name);
        int found = -1;
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        idx.push_back(found);
    }
    return idx;
}

// Converts one result row into out (cleared first). On a value that cannot
// be read as its column's type, error names the table, column, row and value.
template <class R>
bool readRow(const std::vector<QVariant>& values, const std::vector<int>& idx, R& out,
    const std::string& rowLabel, std::string& error)
{
    clearRecord(out);
    const TableDef<R>& d = R::def();
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const Column<R>& c = d.columns[i];
        if (idx[i] < 0) {
            // A column gone since the database was opened is no blank.
            error = str(Host::tr("the table %1 has no column %2 any more, which the statement "
                                 "reads (%3)")
                            .arg(QLatin1String(d.name), QLatin1String(c.name), qs(rowLabel)));
            return false;
        }
        const QVariant& v = values[static_cast<size_t>(idx[i])];
        bool ok = true;
        QString why = typeWord(c.type);
        switch (c.type) {
        case ColumnType::Text:
            ok = readText(v, c.width, out.*std::get<std::string R::*>(c.member));
            break;
        case ColumnType::Date:
            ok = readDate(v, out.*std::get<int32_t R::*>(c.member));
            break;
        case ColumnType::Real: {
            const RealRead read = readReal(v, out.*std::get<double R::*>(c.member));
            ok = read == RealRead::Ok;
            if (read == RealRead::TooLarge)
                why = Host::tr("more than an amount can be (its magnitude must stay below 1e20)");
            break;
        }
        case ColumnType::Integer:
            ok = readInteger(v, out.*std::get<int32_t R::*>(c.member));
            break;
        }
        if (!ok) {
            error = str(Host::tr("%1.%2 of %3 is '%4', %5")
                            .arg(QLatin1String(d.name), QLatin1String(c.name), qs(rowLabel),
                                qs(shown(v)), why));
            return false;
        }
    }
    return true;
}

// Reads a result row into the buffer, or leaves the buffer as it was and
// sets a BadValue error naming what could not be read.
template <class R>
bool loadRow(const std::vector<QVariant>& values, const std::vector<int>& idx,
    const std::string& rowLabel, R& buffer, TableError& error)
{
    R row;
    std::string why;
    if (!readRow(values, idx, row, rowLabel, why)) {
        error.kind = TableError::Kind::BadValue;
        error.text = why;
        return false;
    }
    buffer = std::move(row);
    return true;
}

// The current row's values; columns is the result's column count. (The
// PostgreSQL driver builds the record of names and types anew at every
// record(): it is asked once per result, not once per row.)
std::vector<QVariant> rowValues(const QSqlQuery& q, int columns)
{
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        values.push_back(q.value(i));
    return values;
}

} // namespace

template <class R> struct Table<R>::Impl {
    // The result of the last setSql, read by next() as it goes. SQLite: the
    // query kept on the connection under the number scan (startScan), its
    // statement stepped row by row. PostgreSQL: a cursor held past its
    // transaction, whose rows come kRowsPerFetch at a time into fetched;
    // scan is then a number the connection keeps while it lives, so that a
    // cursor is only named on the connection that declared it.
    uint64_t scan = 0; // 0: no rows left to read
    std::string cursor; // PostgreSQL: the open cursor, empty once it gave its last rows
    std::string closeLater; // PostgreSQL: a cursor read to its end, whose last rows are in fetched
    std::vector<std::vector<QVariant>> fetched; // PostgreSQL: the rows of the last fetch
    size_t fetchedAt = 0; // the next of them
    std::vector<QVariant> current; // the row next() reads
    // SQLite: the rows after a write on the connection came (parkScans):
    // read into fetched, the statement gone; parkError: how that read ended.
    bool parked = false;
    QSqlError parkError;
    int columns = 0;
    std::vector<int> idx; // record column -> result column
    size_t nextRow = 0; // rows read so far
    bool haveStatement = false;
    // Rows of addLater, in order: addedColumns<R>() values each.
    std::vector<QVariant> held;
    // RRU: the rows of addLater as their texts.
    TextRows heldText;
};

template <class R>
Table<R>::Table(R& buffer)
    : m_buffer(buffer)
    , m_impl(std::make_unique<Impl>())
{
}

template <class R> Table<R>::~Table()
{
    // At the end of its thread the table goes before the connection; a
    // cursor still open goes with the connection.
    if (m_impl->scan != 0)
        endScan(m_impl->scan);
    if (!m_impl->cursor.empty())
        --liveCursors();
}

namespace {

// The calling thread's connection, or null with the error set: after a
// failure of the database itself every operation fails at once with its
// text, without asking the database again, and a named database that can no
// longer be opened is such a failure.
QSqlDatabase* usableConnection(TableError& e)
{
    std::string failure = databaseFailure();
    if (failure.empty()) {
        QSqlDatabase& db = connection();
        if (db.isOpen())
            return &db;
        if (databaseLocation().empty()) {
            e.kind = TableError::Kind::Database;
            e.text = connectionError();
            e.driverMessage.clear();
            return nullptr;
        }
        recordDatabaseFailure(str(Host::tr("The host database %1 can no longer be reached (%2). "
                                           "The statement was not completed; print it again "
                                           "when the database is back.")
                                      .arg(qs(databaseLocation()), qs(connectionError()))));
        failure = databaseFailure();
    }
    e.kind = TableError::Kind::Database;
    e.text = failure;
    e.driverMessage.clear();
    return nullptr;
}

// A statement that failed: its texts, or the failure of the database when
// that is what it was.
void statementFailure(TableError& e, const QSqlError& err)
{
    e.kind = TableError::Kind::Database;
    e.text = str(err.driverText());
    if (e.text.empty())
        e.text = "Unable to execute statement";
    e.driverMessage = str(err.databaseText());
    if (checkDatabaseFailure(err))
        e.text = databaseFailure();
}

// The get statement of a table: SELECT * by every column of its key, in
// key order. One text per table, so one kept statement per table and key.
template <class R> const std::string& getStatement()
{
    static const std::string sql = [] {
        const TableDef<R>& d = R::def();
        std::string s = std::string("SELECT * FROM ") + d.name + " WHERE ";
        for (size_t k = 0; k < d.key.size(); ++k)
            s += (k ? " AND " : "") + std::string(d.key[k]) + " = ?";
        return s;
    }();
    return sql;
}

// Binds values to the kept statement sql and runs it. A kept statement that
// no longer fits its table (PostgreSQL refuses to run a plan whose result
// columns changed since it was prepared) is prepared once more.
// The error reported is the first one.
QSqlQuery* runKept(const std::string& sql, const QVariant* values, size_t count, TableError& e,
    const QVariant* lead = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlError error;
        QSqlQuery* q = keptStatement(sql, error);
        if (!q) {
            if (attempt == 0)
                statementFailure(e, error);
            return nullptr;
        }
        const int first = lead ? 1 : 0;
        if (lead)
            q->bindValue(0, *lead);
        for (size_t i = 0; i < count; ++i)
            q->bindValue(first + static_cast<int>(i), values[i]);
        if (q->exec()) {
            e = {};
            return q;
        }
        if (attempt == 0)
            statementFailure(e, q->lastError());
        forgetKeptStatement(sql);
    }
    return nullptr;
}

} // namespace

namespace {

// The buffer's key fields as get binds them, in key order, and their label
// for messages ("EMPLEADO '1', N_PRESTAMO '2'").
template <class R>
void bindKey(const R& buffer, bool pg, std::vector<QVariant>& values, std::string& label)
{
    const TableDef<R>& d = R::def();
    for (size_t k = 0; k < d.key.size(); ++k)
        for (const auto& c : d.columns)
            if (std::string(c.name) == d.key[k]) {
                QVariant v = boundValue(c, buffer, pg);
                label += std::string(k ? ", " : "") + c.name + " '" + shown(v) + "'";
                values.push_back(v);
            }
}

// The index in R's columns of each key field, in key order.
template <class R> const std::vector<size_t>& keyColumns()
{
    static const std::vector<size_t> columns = [] {
        const TableDef<R>& d = R::def();
        std::vector<size_t> out;
        for (const char* key : d.key)
            for (size_t i = 0; i < d.columns.size(); ++i)
                if (std::string(d.columns[i].name) == key)
                    out.push_back(i);
        return out;
    }();
    return columns;
}

std::string keyRowLabel(const std::string& keyLabel)
{
    return str(Host::tr("row with key %1").arg(qs(keyLabel)));
}

template <class R> void notFound(TableError& e, const std::string& keyLabel)
{
    e.kind = TableError::Kind::NotFound;
    e.text = str(Host::tr("no %1 with key %2").arg(QLatin1String(R::def().name), qs(keyLabel)));
}

// The statement of readKeyRange: SELECT * by the first `leading` key fields.
template <class R> std::string rangeStatement(size_t leading)
{
    const TableDef<R>& d = R::def();
    std::string s = std::string("SELECT * FROM ") + d.name + " WHERE ";
    for (size_t k = 0; k < leading; ++k)
        s += (k ? " AND " : "") + std::string(d.key[k]) + " = ?";
    return s;
}

// Whether the database might take two key texts, unequal byte for byte, as
// equal: a column of fixed width ignores trailing blanks, a collation may
// ignore case.
bool alike(const std::string& stored, const std::string& wanted)
{
    return qs(rstripBlanks(stored)).compare(qs(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace {

// The tables whose rows are the same for every loan of a batch: kept once
// read while keepingReferenceRows() (batch_view.h). CPR is read only by
// statement, the others by key (and MAM by statement as well).
template <class R>
constexpr bool kReferenceTable
    = std::is_same_v<R,
          CMPRecord> || std::is_same_v<R, TNMRecord> || std::is_same_v<R, FPFRecord> || std::is_same_v<R, MAMRecord> || std::is_same_v<R, CPTRecord> || std::is_same_v<R, CPRRecord>;

// What a get by key answered: the row, or no row (NotFound), or a row that
// cannot be read (BadValue). Keyed by the bound key values, their types
// included, so that a key bound alike finds what the database answered it.
template <class R> struct KeptGet {
    R record;
    TableError error;
};
// The calling thread's kept answers of R, emptied when another keeping began.
template <class K> K& keptOfThisKeeping()
{
    thread_local K kept;
    thread_local uint64_t generation = 0;
    if (generation != keptRowsGeneration()) {
        kept.clear();
        generation = keptRowsGeneration();
    }
    return kept;
}
template <class R> std::map<std::string, KeptGet<R>>& keptGets()
{
    return keptOfThisKeeping<std::map<std::string, KeptGet<R>>>();
}

std::string keptKey(const std::vector<QVariant>& values)
{
    std::string key;
    for (const QVariant& v : values) {
        key += std::to_string(v.typeId()) + (v.isNull() ? "!" : ":");
        const std::string text = str(v.toString());
        key += std::to_string(text.size()) + ":" + text;
    }
    return key;
}

// The result of a statement as setSql keeps it.
struct KeptResult {
    std::vector<std::vector<QVariant>> rows;
    std::vector<int> idx;
};
template <class R> struct KeptResults : std::map<std::string, KeptResult> {
};
template <class R> KeptResults<R>& keptResults()
{
    return keptOfThisKeeping<KeptResults<R>>();
}

} // namespace

namespace {

// A get's answer read ahead with another get (getLoanWithEmployee): for the
// calling thread's next get of R, if it binds the same key.
template <class R> struct ReadAhead {
    bool set = false;
    uint64_t generation = 0;
    std::string key; // keptKey of the bound key
    R record;
    TableError error;
};
template <class R> ReadAhead<R>& readAhead()
{
    thread_local ReadAhead<R> ahead;
    return ahead;
}

} // namespace

template <class R> bool Table<R>::get()
{
    m_error = {};
    if (!usableConnection(m_error))
        return false;
    const TableDef<R>& d = R::def();
    if (d.key.empty()) {
        m_error.kind = TableError::Kind::NoStatement;
        m_error.text
            = str(Host::tr("the table %1 has no key to get a row by").arg(QLatin1String(d.name)));
        return false;
    }
    std::string keyParts;
    std::vector<QVariant> keyValues;
    bindKey(m_buffer, isPostgres(), keyValues, keyParts);
    if (ReadAhead<R>& ahead = readAhead<R>(); ahead.set) {
        ahead.set = false;
        if (ahead.generation == keptRowsGeneration() && ahead.key == keptKey(keyValues)) {
            m_error = ahead.error;
            if (!m_error.ok())
                return false;
            m_buffer = ahead.record;
            return true;
        }
    }
    const bool keep = kReferenceTable<R> && keepingReferenceRows();
    std::string kept;
    if (keep) {
        kept = keptKey(keyValues);
        auto it = keptGets<R>().find(kept);
        if (it != keptGets<R>().end()) {
            m_error = it->second.error;
            if (!m_error.ok())
                return false;
            m_buffer = it->second.record;
            return true;
        }
    }
    const std::string keyLabel = keyRowLabel(keyParts);
    QSqlQuery* q = runKept(getStatement<R>(), keyValues.data(), keyValues.size(), m_error);
    if (!q)
        return false;
    bool ok;
    if (q->next()) {
        const QSqlRecord rec = q->record();
        ok = loadRow(
            rowValues(*q, rec.count()), columnIndexes<R>(rec), keyLabel, m_buffer, m_error);
    } else if (q->lastError().isValid() && q->lastError().type() != QSqlError::NoError) {
        statementFailure(m_error, q->lastError());
        ok = false;
    } else {
        notFound<R>(m_error, keyParts);
        ok = false;
    }
    // The statement stays prepared; its result goes, so that it holds no
    // read lock until the next get.
    q->finish();
    if (keep
        && (ok || m_error.kind == TableError::Kind::NotFound
            || m_error.kind == TableError::Kind::BadValue))
        keptGets<R>()[kept] = { ok ? m_buffer : R {}, m_error };
    return ok;
}

namespace {

// The row of MSP, a marker column, then the row of EMP (NULLs when there is
// none: its EMPLEADO, which the join compares, is never NULL in a row).
const std::string& loanWithEmployeeStatement()
{
    static const std::string sql = [] {
        std::string s = "SELECT MSP.*, NULL AS TAVRO_EMP, EMP.* FROM MSP LEFT JOIN EMP ON "
                        "EMP.EMPLEADO = ? WHERE ";
        const TableDef<MSPRecord>& d = MSPRecord::def();
        for (size_t k = 0; k < d.key.size(); ++k)
            s += (k ? " AND MSP." : "MSP.") + std::string(d.key[k]) + " = ?";
        return s;
    }();
    return sql;
}

} // namespace

void prepareLoanWithEmployee()
{
    QSqlError error;
    if (isPostgres() && connection().isOpen() && !isKeptStatement(loanWithEmployeeStatement()))
        keptStatement(loanWithEmployeeStatement(), error);
}

bool getLoanWithEmployee(Table<MSPRecord>& loans)
{
    ReadAhead<EMPRecord>& ahead = readAhead<EMPRecord>();
    ahead.set = false;
    TableError& error = loans.m_error;
    error = {};
    if (!usableConnection(error))
        return false;
    // The employee's get as the procedure makes it: its key is the loan's
    // EMPLEADO, bound as that get binds it.
    EMPRecord employee;
    employee.EMPLEADO = loans.m_buffer.EMPLEADO;
    std::string employeeParts;
    std::vector<QVariant> employeeKey;
    bindKey(employee, isPostgres(), employeeKey, employeeParts);
    std::string keyParts;
    std::vector<QVariant> keyValues;
    bindKey(loans.m_buffer, isPostgres(), keyValues, keyParts);
    // Prepared before the statement's transaction began (a refused prepare
    // inside it would end it): without it, the get alone.
    const std::string& sql = loanWithEmployeeStatement();
    if (!isKeptStatement(sql))
        return loans.get();
    QSqlQuery* q = runKept(sql, keyValues.data(), keyValues.size(), error, &employeeKey[0]);
    if (!q)
        return false;
    bool ok;
    if (q->next()) {
        const QSqlRecord rec = q->record();
        int split = -1;
        for (int i = 0; i < rec.count() && split < 0; ++i)
            if (rec.fieldName(i).compare(QLatin1String("TAVRO_EMP"), Qt::CaseInsensitive) == 0)
                split = i;
        std::vector<QVariant> values = rowValues(*q, rec.count());
        QSqlRecord loanColumns, employeeColumns;
        for (int i = 0; i < rec.count(); ++i)
            if (i < split)
                loanColumns.append(rec.field(i));
            else if (i > split)
                employeeColumns.append(rec.field(i));
        const std::vector<QVariant> loanValues(values.begin(), values.begin() + split);
        const std::vector<QVariant> employeeValues(values.begin() + split + 1, values.end());
        ok = loadRow(loanValues, columnIndexes<MSPRecord>(loanColumns), keyRowLabel(keyParts),
            loans.m_buffer, error);
        const int code = employeeColumns.indexOf(QStringLiteral("empleado"));
        ahead.key = keptKey(employeeKey);
        ahead.generation = keptRowsGeneration();
        ahead.error = {};
        if (code < 0 || employeeValues[static_cast<size_t>(code)].isNull()) {
            notFound<EMPRecord>(ahead.error, employeeParts);
        } else {
            clearRecord(ahead.record);
            ahead.record.EMPLEADO = employee.EMPLEADO;
            loadRow(employeeValues, columnIndexes<EMPRecord>(employeeColumns),
                keyRowLabel(employeeParts), ahead.record, ahead.error);
        }
        ahead.set = true;
    } else if (q->lastError().isValid() && q->lastError().type() != QSqlError::NoError) {
        statementFailure(error, q->lastError());
        ok = false;
    } else {
        notFound<MSPRecord>(error, keyParts);
        ok = false;
    }
    q->finish();
    return ok;
}

template <class R> bool Table<R>::readKeyRange(size_t leading, KeyRange<R>& range)
{
    range = {};
    m_error = {};
    if (!usableConnection(m_error))
        return false;
    const TableDef<R>& d = R::def();
    assert(leading > 0 && leading <= d.key.size());
    std::string keyParts;
    std::vector<QVariant> keyValues;
    bindKey(m_buffer, isPostgres(), keyValues, keyParts);
    // The label of a row's get: the leading fields as bound, then the row's own.
    std::string leadingParts;
    for (size_t k = 0; k < leading; ++k)
        leadingParts += std::string(k ? ", " : "") + d.key[k] + " '" + shown(keyValues[k]) + "'";

    QSqlQuery* q = runKept(rangeStatement<R>(leading), keyValues.data(), leading, m_error);
    if (!q)
        return false;
    const QSqlRecord rec = q->record();
    const std::vector<int> idx = columnIndexes<R>(rec);
    const std::vector<size_t>& keys = keyColumns<R>();
    while (q->next()) {
        const std::vector<QVariant> values = rowValues(*q, rec.count());
        typename KeyRange<R>::Row row;
        std::string parts = leadingParts;
        for (size_t k = leading; k < keys.size(); ++k) {
            const int at = idx[keys[k]];
            const QVariant stored = at < 0 ? QVariant() : values[static_cast<size_t>(at)];
            if (stored.typeId() != QMetaType::QString
                || d.columns[keys[k]].type != ColumnType::Text)
                row.plainText = false;
            row.rest.push_back(str(stored.toString()));
            parts += std::string(", ") + d.key[k] + " '" + shown(stored) + "'";
        }
        loadRow(values, idx, keyRowLabel(parts), row.record, row.error);
        range.rows.push_back(std::move(row));
    }
    const bool failed = q->lastError().isValid() && q->lastError().type() != QSqlError::NoError;
    if (failed)
        statementFailure(m_error, q->lastError());
    q->finish();
    if (failed) {
        range = {};
        return false;
    }
    for (size_t k = 0; k < leading; ++k)
        range.leading.push_back(str(keyValues[k].toString()));
    range.read = true;
    return true;
}

template <class R> bool Table<R>::get(const KeyRange<R>& range)
{
    if (!range.read)
        return get();
    m_error = {};
    if (!usableConnection(m_error))
        return false;
    std::string keyParts;
    std::vector<QVariant> keyValues;
    bindKey(m_buffer, isPostgres(), keyValues, keyParts);
    const size_t leading = range.leading.size();
    for (size_t k = 0; k < leading; ++k)
        if (str(keyValues[k].toString()) != range.leading[k])
            return get();
    std::vector<std::string> wanted;
    for (size_t k = leading; k < keyValues.size(); ++k) {
        if (keyValues[k].typeId() != QMetaType::QString)
            return get();
        wanted.push_back(str(keyValues[k].toString()));
    }

    const typename KeyRange<R>::Row* found = nullptr;
    for (const auto& row : range.rows) {
        if (!row.plainText)
            return get();
        bool same = true;
        bool similar = true;
        for (size_t j = 0; j < wanted.size(); ++j)
            if (row.rest[j] != wanted[j]) {
                same = false;
                similar = similar && alike(row.rest[j], wanted[j]);
            }
        // Two rows of the key, or one the database might take for it: the
        // database decides which.
        if ((same && found) || (!same && similar))
            return get();
        if (same)
            found = &row;
    }
    if (!found) {
        notFound<R>(m_error, keyParts);
        return false;
    }
    if (!found->error.ok()) {
        m_error = found->error;
        return false;
    }
    m_buffer = found->record;
    return true;
}

template <class R> int64_t Table<R>::records()
{
    m_error = {};
    if (int64_t known = 0; knownRecordCount(R::def().name, known))
        return known;
    QSqlDatabase* db = usableConnection(m_error);
    if (!db)
        return -1;
    QSqlQuery q(*db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(R::def().name))
        || !q.next()) {
        statementFailure(m_error, q.lastError());
        return -1;
    }
    return q.value(0).toLongLong();
}

namespace {

// Rows a fetch of a PostgreSQL cursor reads: few round trips, and a bounded
// part of the result in memory however long the ledger.
constexpr int kRowsPerFetch = 8192;

// Whether the statement is a query whose rows a cursor can hold.
bool isQuery(const std::string& statement)
{
    const size_t at = statement.find_first_not_of(" \t\r\n(");
    return at != std::string::npos
        && QString::fromStdString(statement.substr(at, 6))
               .startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
}

std::atomic<uint64_t> g_cursors { 0 };

// Runs text (the statements that declare or fetch from a cursor, the last
// of them a FETCH) and reads the rows of its last result into rows, so that
// the connection is free for other statements at once: the driver streams
// a forward-only result only until the next statement. columns: where the
// result's record goes, for the first fetch of a cursor (a record asked of
// a result read whole costs a look-up of its table's name); the later
// fetches have expectedColumns.
bool fetchInto(QSqlDatabase& db, const QString& text, std::vector<std::vector<QVariant>>& rows,
    QSqlRecord* columns, int expectedColumns, QSqlError& error)
{
    rows.clear();
    QSqlQuery q(db);
    // Without a record to ask for, the rows come in one result instead of
    // one result per row, which the driver reads faster.
    q.setForwardOnly(columns != nullptr);
    if (!q.exec(text)) {
        error = q.lastError();
        return false;
    }
    while (!q.isSelect())
        if (!q.nextResult()) {
            error = q.lastError();
            return false;
        }
    const int count = columns ? (*columns = q.record()).count() : expectedColumns;
    while (q.next())
        rows.push_back(rowValues(q, count));
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
        error = q.lastError();
        return false;
    }
    return true;
}

} // namespace

template <class R> bool Table<R>::setSql(const std::string& statement)
{
    m_error = {};
    Impl& m = *m_impl;
    // The cursors of the thread's finished statements are closed in the
    // round trip of this one, once no statement still reads from its own:
    // CLOSE ALL fails on none, whatever became of them (a transaction that
    // ended takes the cursors declared in it along).
    if (!m.cursor.empty())
        --liveCursors();
    const bool closing = cursorsToClose() && liveCursors() == 0;
    if (m.scan != 0)
        endScan(m.scan);
    m.scan = 0;
    m.cursor.clear();
    m.closeLater.clear();
    m.fetched.clear();
    m.fetchedAt = 0;
    m.parked = false;
    m.parkError = QSqlError();
    m.idx.clear();
    m.columns = 0;
    m.nextRow = 0;
    m.haveStatement = false;
    QSqlDatabase* db = usableConnection(m_error);
    if (!db)
        return false;
    // A batch's reference rows, kept once read: answered from memory.
    const bool keep = kReferenceTable<R> && keepingReferenceRows();
    if (keep) {
        auto it = keptResults<R>().find(statement);
        if (it != keptResults<R>().end()) {
            m.fetched = it->second.rows;
            m.idx = it->second.idx;
            m.parked = true;
            m.haveStatement = true;
            return true;
        }
    }
    // Run so that the backend keeps rows of equal order values in stored
    // order; the statement's text stays the caller's.
    const QString sql = QString::fromStdString(orderedStatement(statement, R::def().name));

    if (isPostgres() && isQuery(statement)) {
        // The driver would read the whole result before it answers: the
        // cursor keeps it on the server, and one round trip declares it and
        // brings its first rows.
        const std::string name = "tavro_rows_" + std::to_string(++g_cursors);
        const QString cursor = QString::fromStdString(name);
        QSqlRecord rec;
        QSqlError error;
        if (!fetchInto(*db,
                (closing ? QStringLiteral("CLOSE ALL; ") : QString()) + QStringLiteral("DECLARE ")
                    + cursor + QStringLiteral(" NO SCROLL CURSOR WITH HOLD FOR ") + sql
                    + QStringLiteral("; FETCH FORWARD %1 FROM ").arg(kRowsPerFetch) + cursor,
                m.fetched, &rec, 0, error)) {
            // The statement's own error, as the database gives it for the
            // statement alone (not inside the cursor's declaration).
            QSqlQuery alone(*db);
            alone.setForwardOnly(true);
            statementFailure(m_error, alone.exec(sql) ? error : alone.lastError());
            alone.finish();
            m.fetched.clear();
            return false;
        }
        startScan(m.scan);
        cursorsToClose() = true;
        if (m.fetched.size() < static_cast<size_t>(kRowsPerFetch)) {
            m.closeLater = name;
        } else {
            m.cursor = name;
            ++liveCursors();
        }
        m.haveStatement = true;
        m.idx = columnIndexes<R>(rec);
        m.columns = rec.count();
        return !keep || keepRows(statement);
    }

    // SQLite steps the statement as next() asks for rows, until a write on
    // the connection: then the rest is read at once and the statement goes.
    QSqlQuery* q = startScan(m.scan, [&m] {
        QSqlQuery* scan = findScan(m.scan);
        if (scan) {
            while (scan->next())
                m.fetched.push_back(rowValues(*scan, m.columns));
            if (scan->lastError().isValid() && scan->lastError().type() != QSqlError::NoError)
                m.parkError = scan->lastError();
        }
        endScan(m.scan);
        m.scan = 0;
        m.parked = true;
    });
    q->setForwardOnly(true);
    if (!q->exec(sql)) {
        statementFailure(m_error, q->lastError());
        endScan(m.scan);
        m.scan = 0;
        return false;
    }
    m.haveStatement = true;
    if (!q->isSelect()) {
        endScan(m.scan);
        m.scan = 0;
        return true;
    }
    const QSqlRecord rec = q->record();
    m.idx = columnIndexes<R>(rec);
    m.columns = rec.count();
    return !keep || keepRows(statement);
}

// A batch's reference rows: the whole result read now, kept for the batch's
// other statements and handed out from memory.
template <class R> bool Table<R>::keepRows(const std::string& statement)
{
    Impl& m = *m_impl;
    std::vector<std::vector<QVariant>> rows;
    while (nextValues())
        rows.push_back(std::move(m.current));
    if (!m_error.ok()) {
        m.haveStatement = false;
        return false;
    }
    keptResults<R>()[statement] = { rows, m.idx };
    m.fetched = std::move(rows);
    m.fetchedAt = 0;
    m.parked = true;
    return true;
}

// The next row of the statement into current: false at its end (error kind
// None) or on a failure (error set). The rows read to their end go.
template <class R> bool Table<R>::nextValues()
{
    Impl& m = *m_impl;
    if (m.parked) {
        if (m.fetchedAt < m.fetched.size()) {
            m.current = std::move(m.fetched[m.fetchedAt++]);
            return true;
        }
        if (m.parkError.isValid() && m.parkError.type() != QSqlError::NoError)
            statementFailure(m_error, m.parkError);
        m.parked = false;
        m.parkError = QSqlError();
        m.fetched.clear();
        m.fetchedAt = 0;
        return false;
    }
    if (m.scan == 0)
        return false;
    QSqlQuery* q = findScan(m.scan);
    if (!q) {
        // The connection closed under the statement.
        m.scan = 0;
        if (!m.cursor.empty())
            --liveCursors();
        m.cursor.clear();
        m.fetched.clear();
        if (usableConnection(m_error))
            statementFailure(m_error, QSqlError());
        return false;
    }
    if (isPostgres() && (!m.cursor.empty() || !m.closeLater.empty())) {
        if (m.fetchedAt == m.fetched.size() && !m.cursor.empty()) {
            QSqlError error;
            if (!fetchInto(connection(),
                    QStringLiteral("FETCH FORWARD %1 FROM ").arg(kRowsPerFetch)
                        + QString::fromStdString(m.cursor),
                    m.fetched, nullptr, m.columns, error)) {
                statementFailure(m_error, error);
                m.fetched.clear();
            }
            m.fetchedAt = 0;
            if (m.fetched.size() < static_cast<size_t>(kRowsPerFetch)) {
                m.closeLater = m.cursor;
                m.cursor.clear();
                --liveCursors();
            }
        }
        if (m.fetchedAt == m.fetched.size()) {
            m.fetched.clear();
            m.fetchedAt = 0;
            return false;
        }
        m.current = std::move(m.fetched[m.fetchedAt++]);
        return true;
    }
    if (q->next()) {
        m.current = rowValues(*q, m.columns);
        return true;
    }
    if (q->lastError().isValid() && q->lastError().type() != QSqlError::NoError)
        statementFailure(m_error, q->lastError());
    endScan(m.scan);
    m.scan = 0;
    return false;
}

template <class R>
bool Table<R>::keys(
    const std::string& statement, std::vector<std::vector<std::string>>& out, bool& plain)
{
    out.clear();
    plain = true;
    if (!setSql(statement))
        return false;
    const TableDef<R>& d = R::def();
    const std::vector<size_t>& columns = keyColumns<R>();
    for (size_t k : columns)
        if (m_impl->idx[k] < 0) {
            plain = false;
            break;
        }
    while (nextValues()) {
        if (!plain)
            continue;
        std::vector<std::string> key;
        for (size_t k : columns) {
            const QVariant& v = m_impl->current[static_cast<size_t>(m_impl->idx[k])];
            std::string text;
            if (v.typeId() != QMetaType::QString || !readText(v, d.columns[k].width, text)
                || text != str(v.toString()) || platform::printable(text) != text) {
                plain = false;
                break;
            }
            key.push_back(std::move(text));
        }
        if (plain)
            out.push_back(std::move(key));
    }
    if (!plain)
        out.clear();
    return m_error.ok();
}

template <class R> bool Table<R>::next()
{
    m_error = {};
    if (!m_impl->haveStatement) {
        m_error.kind = TableError::Kind::NoStatement;
        m_error.text
            = str(Host::tr("no SQL statement is set on %1").arg(QLatin1String(R::def().name)));
        return false;
    }
    if (!nextValues())
        return false;
    const std::vector<QVariant>& values = m_impl->current;
    const size_t n = m_impl->nextRow++;
    if (loadRow(values, m_impl->idx, std::string(), m_buffer, m_error))
        return true;
    // The row named by its key, where the statement read the key's columns.
    const TableDef<R>& d = R::def();
    std::vector<std::string> key;
    std::string parts;
    for (size_t k : keyColumns<R>()) {
        const int at = m_impl->idx[k];
        if (at < 0) {
            key.clear();
            break;
        }
        key.push_back(shown(values[static_cast<size_t>(at)]));
        parts
            += std::string(parts.empty() ? "" : ", ") + d.columns[k].name + " '" + key.back() + "'";
    }
    const std::string label = key.empty() ? str(Host::tr("row %1").arg(n + 1)) : keyRowLabel(parts);
    loadRow(values, m_impl->idx, label, m_buffer, m_error);
    m_error.rowKey = std::move(key);
    // Most callers stop at such a row and say so, in a window that may wait
    // for the user: the statement lets go of the SQLite file's read lock now,
    // its other rows read for a caller that goes on.
    if (!isPostgres())
        parkScans();
    return false;
}

namespace {

// A table keyed by an integer ID numbers its rows in the order they are
// added, after the highest number it holds.
template <class R> bool serialKey()
{
    const TableDef<R>& d = R::def();
    return d.key.size() == 1 && std::string(d.key.front()) == "ID"
        && std::string(d.columns.front().name) == "ID"
        && d.columns.front().type == ColumnType::Integer;
}

// The number of values an added row binds: every column but the ID of a
// serial key (the add numbers the row).
template <class R> size_t addedColumns()
{
    static const size_t n = R::def().columns.size() - (serialKey<R>() ? 1 : 0);
    return n;
}

// Appends the values of the buffer's columns as they are bound, the ID of a
// serial key left out.
template <class R> void appendAddedValues(const R& buffer, std::vector<QVariant>& values)
{
    const bool pg = isPostgres();
    const bool serial = serialKey<R>();
    for (const auto& c : R::def().columns)
        if (!(serial && std::string(c.name) == "ID"))
            values.push_back(boundValue(c, buffer, pg));
}

// INSERT of rows rows at once: "INSERT INTO T (A, B) VALUES (?, ?), (?, ?)".
// A serial key numbers the rows from one bound first number, so that a row
// binds only its own values: "INSERT INTO RRU (ID, LINEA) SELECT ? + column1,
// column2 FROM (VALUES (0, ?), (1, ?)) AS v". PostgreSQL takes the values
// of such a list for texts unless they are cast to their column's type.
template <class R> std::string insertStatement(size_t rows, bool pg)
{
    const TableDef<R>& d = R::def();
    const bool serial = serialKey<R>();
    std::string cols, marks, select;
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const Column<R>& c = d.columns[i];
        cols += (i ? ", " : "") + std::string(c.name);
        if (serial && i == 0)
            continue;
        std::string mark = "?";
        if (serial && pg && c.type != ColumnType::Text)
            mark = std::string("CAST(? AS ")
                + (c.type == ColumnType::Date        ? "DATE"
                        : c.type == ColumnType::Real ? "DOUBLE PRECISION"
                                                     : "INTEGER")
                + ")";
        marks += (marks.empty() ? "" : ", ") + mark;
        select += ", column" + std::to_string(i + 1);
    }
    std::string sql = std::string("INSERT INTO ") + d.name + " (" + cols + ") ";
    if (serial)
        sql += "SELECT ? + column1" + select + " FROM (";
    sql += "VALUES ";
    for (size_t i = 0; i < rows; ++i)
        sql += (i ? ", (" : "(") + (serial ? std::to_string(i) + ", " : std::string()) + marks
            + ")";
    if (serial)
        sql += ") AS v";
    return sql;
}

// Rows go in statements of 256, 128, ... 1 rows: few round trips for many
// rows, and at most nine kept statements per table.
constexpr size_t kRowsPerInsert = 256;

bool beginWrite(QSqlDatabase& db, bool pg, TableError& e)
{
    if (pg) {
        if (db.transaction())
            return true;
        statementFailure(e, db.lastError());
        return false;
    }
    // Takes the write lock at once (waiting out other writers), so that the
    // numbers read next stay the highest until the commit.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    statementFailure(e, q.lastError());
    return false;
}

bool commitWrite(QSqlDatabase& db, bool pg, TableError& e)
{
    if (pg) {
        if (db.commit())
            return true;
        statementFailure(e, db.lastError());
        return false;
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("COMMIT")))
        return true;
    statementFailure(e, q.lastError());
    return false;
}

void rollBackWrite(QSqlDatabase& db, bool pg)
{
    if (pg)
        db.rollback();
    else
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// Adds rows (addedColumns values each, as appendAddedValues gives them) in
// one transaction, all or none. A serial key numbers them on from the
// highest ID: firstId is the first row's.
// textRows: the rows of a table of an ID and one text as their texts
// (rowValues is then empty), written through the client library where the
// connection can take them so.
template <class R>
bool insertRows(const std::vector<QVariant>& rowValues, TableError& e, int32_t& firstId,
    const TextRows* textRows = nullptr)
{
    QSqlDatabase* usable = usableConnection(e);
    if (!usable)
        return false;
    QSqlDatabase& db = *usable;
    if (!isPostgres())
        parkScans();
    const size_t width = addedColumns<R>();
    const size_t rows = textRows ? textRows->size() : width == 0 ? 0 : rowValues.size() / width;
    if (rows == 0)
        return true;
    const TableDef<R>& d = R::def();
    const bool pg = isPostgres();
    const bool serial = serialKey<R>();
    // One row of a table without a serial key is a transaction by itself.
    const bool transaction = serial || rows > 1;
    if (textRows)
        keepNewPagesUntilCommit(db, true);
    if (transaction && !beginWrite(db, pg, e)) {
        if (textRows)
            keepNewPagesUntilCommit(db, false);
        return false;
    }
    bool ok = true;
    if (serial && pg) {
        // Two connections could read the same highest ID; the lock makes
        // them take turns until the commit.
        QSqlQuery lock(db);
        ok = lock.exec(QStringLiteral("LOCK TABLE ") + QString::fromLatin1(d.name)
            + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
        if (!ok)
            statementFailure(e, lock.lastError());
    }
    int32_t nextId = 1;
    if (ok && serial) {
        const std::string sql = std::string("SELECT COALESCE(MAX(ID), 0) FROM ") + d.name;
        QSqlQuery* q = runKept(sql, nullptr, 0, e);
        ok = q && q->next() && readInteger(q->value(0), nextId);
        if (q) {
            if (!ok && e.ok()) {
                statementFailure(e, q->lastError());
            }
            q->finish();
        }
        ++nextId;
    }
    firstId = nextId;
    const std::vector<QVariant>* values = &rowValues;
    std::vector<QVariant> textValues;
    if (ok && textRows) {
        QSqlError error;
        switch (insertTextRows(
            db, pg, d.name, d.columns[0].name, d.columns[1].name, nextId, *textRows, error)) {
        case TextRowsWrite::Written:
            break;
        case TextRowsWrite::Failed:
            statementFailure(e, error);
            ok = false;
            break;
        case TextRowsWrite::NotHere:
            // The rows as the table layer binds them.
            textValues.reserve(rows);
            for (size_t k = 0, start = 0; k < rows; start = textRows->ends[k++])
                textValues.emplace_back(QString::fromUtf8(
                    textRows->texts.data() + start, qsizetype(textRows->ends[k] - start)));
            values = &textValues;
            break;
        }
    }
    for (size_t done = values->empty() ? rows : 0; ok && done < rows;) {
        size_t n = kRowsPerInsert;
        while (n > rows - done)
            n /= 2;
        const QVariant firstOfThese(nextId + static_cast<int32_t>(done));
        QSqlQuery* q = runKept(insertStatement<R>(n, pg), values->data() + done * width, n * width,
            e, serial ? &firstOfThese : nullptr);
        ok = q != nullptr;
        if (q)
            q->finish();
        done += n;
    }
    if (transaction) {
        if (ok)
            ok = commitWrite(db, pg, e);
        if (!ok)
            rollBackWrite(db, pg);
    }
    if (textRows)
        keepNewPagesUntilCommit(db, false);
    return ok;
}

} // namespace

template <class R> bool Table<R>::add()
{
    m_error = {};
    int32_t id = 0;
    std::vector<QVariant> values;
    appendAddedValues(m_buffer, values);
    if (!insertRows<R>(values, m_error, id))
        return false;
    if (serialKey<R>())
        m_buffer.*std::get<int32_t R::*>(R::def().columns.front().member) = id;
    return true;
}

template <class R> void Table<R>::addLater()
{
    appendAddedValues(m_buffer, m_impl->held);
}

template <class R> bool Table<R>::addHeld()
{
    m_error = {};
    int32_t id = 0;
    if (!insertRows<R>(m_impl->held, m_error, id))
        return false;
    m_impl->held.clear();
    return true;
}

template <class R> size_t Table<R>::heldRows() const
{
    return m_impl->held.size() / addedColumns<R>();
}

template <class R> void Table<R>::dropHeld()
{
    m_impl->held.clear();
}

// The trace log's rows are held as their texts and written through the
// client library (host/text_rows.h): a long trace is some hundred thousand
// rows a statement, and no value of them is converted to a Qt type.
template <> void Table<RRURecord>::addLater()
{
    addLater(lengthWithoutBlanks(m_buffer.LINEA));
}

template <> void Table<RRURecord>::addLater(size_t textEnd)
{
    const std::string& text = m_buffer.LINEA;
    const size_t length = std::min(textEnd, text.size());
    const bool ascii = std::all_of(text.data(), text.data() + length,
        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        m_impl->heldText.add(text.data(), length);
        return;
    }
    // Stored as the table layer stores every text: bytes that are not
    // UTF-8 become U+FFFD.
    const QByteArray utf8 = QString::fromUtf8(text.data(), qsizetype(length)).toUtf8();
    m_impl->heldText.add(utf8.constData(), size_t(utf8.size()));
}

template <> bool Table<RRURecord>::addHeld()
{
    m_error = {};
    int32_t id = 0;
    if (!insertRows<RRURecord>({}, m_error, id, &m_impl->heldText))
        return false;
    m_impl->heldText.clear();
    return true;
}

template <> size_t Table<RRURecord>::heldRows() const
{
    return m_impl->heldText.size();
}

template <> void Table<RRURecord>::dropHeld()
{
    m_impl->heldText.clear();
}

template class Table<MSPRecord>;
template class Table<LIBRecord>;
template class Table<CMPRecord>;
template class Table<EMPRecord>;
template class Table<TNMRecord>;
template class Table<FPFRecord>;
template class Table<MAMRecord>;
template class Table<CPTRecord>;
template class Table<CPRRecord>;
template class Table<PCDRecord>;
template class Table<RRURecord>;
template class Table<VSVRecord>;

} // namespace tavro::host
