#include "diagnostics/trace.h"

#include "host/services.h"
#include "platform/date.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "platform/ui.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavro::diagnostics {

namespace {

struct Statement {
    TAVRO_DECLARE_TR_FUNCTIONS(Statement)
};

using platform::qs;

constexpr size_t kTraceWidth = 1500;
// When the first of the calling thread's held trace rows was held.
std::chrono::steady_clock::time_point& firstHeld()
{
    thread_local std::chrono::steady_clock::time_point t;
    return t;
}

// Trace rows given up during the call, and why the last write failed: a
// database that refuses every write (a read-only file or user) would
// otherwise hold the whole trace in memory until the end of the call.
struct DroppedRows {
    size_t rows = 0;
    std::string why;
};

DroppedRows& dropped()
{
    thread_local DroppedRows d;
    return d;
}

// Held rows beyond this many, or this many bytes, after a failed write,
// are given up.
constexpr size_t kMostHeldRows = 4 * kTraceRowsPerWrite;
constexpr size_t kMostHeldBytes = 4 * kTraceBytesPerWrite;

// The bytes of the calling thread's held rows, and at how many the next
// write is tried (after a failed one, another kTraceBytesPerWrite later).
struct HeldBytes {
    size_t bytes = 0;
    size_t writeAt = kTraceBytesPerWrite;
};

HeldBytes& heldBytes()
{
    thread_local HeldBytes h;
    return h;
}

std::string failureText(const host::TableError& e)
{
    return e.text + (e.driverMessage.empty() ? "" : ": " + e.driverMessage);
}

} // namespace

void readDebugSwitch(WorkingStorage& ws)
{
    const std::string value = host::LEERVSV(
        "Tavro:Debug", 0, "Visualizar libranza Tavro Constantes", "Numerica", "0", "", "");
    // The text is read as a number; the switch is a byte and keeps the low 8 bits.
    const double number = std::strtod(value.c_str(), nullptr);
    // A whole number of 2^62 or more is a multiple of 256: its low 8 bits
    // are 0, as they are for what is no number.
    const long long whole
        = std::isfinite(number) && std::fabs(number) < 0x1p62 ? static_cast<long long>(number) : 0;
    ws.LOC.DEBUG = static_cast<uint8_t>(whole & 0xFF);
}

void writeTrace(WorkingStorage& ws, const std::string& line)
{
    // A line of at most 1500 bytes has at most 1500 characters, and a line
    // of plain ASCII (most are) as many characters as bytes.
    // The buffer's text of the previous line lends its room to this one.
    std::string text = std::move(ws.RRU.LINEA);
    text.reserve(kTraceWidth);
    if (line.size() <= kTraceWidth)
        text.assign(line);
    else
        text = platform::utf8Left(line, static_cast<int>(kTraceWidth));
    const bool ascii = std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const size_t length = ascii ? text.size() : static_cast<size_t>(platform::utf8Length(text));
    // Where the row's text ends: the table keeps it without trailing blanks.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    if (length < kTraceWidth)
        text.append(kTraceWidth - length, ' ');
    host::clearRecord(ws.RRU);
    ws.RRU.LINEA = std::move(text);
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    table.addLater(end);
    const size_t rows = table.heldRows();
    HeldBytes& held = heldBytes();
    held.bytes += end;
    // After a failed write the rows are tried again at the next multiple,
    // not at every line. The clock is read every 64 rows.
    if (rows % kTraceRowsPerWrite == 0 || held.bytes >= held.writeAt) {
        flushTrace(ws);
    } else if (rows == 1) {
        firstHeld() = std::chrono::steady_clock::now();
    } else if (rows % 64 == 0
        && std::chrono::steady_clock::now() - firstHeld() >= kLongestTraceHold) {
        flushTrace(ws);
    }
}

void flushTrace(WorkingStorage& ws)
{
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    HeldBytes& held = heldBytes();
    if (table.heldRows() > 0 && !table.addHeld()) {
        firstHeld() = std::chrono::steady_clock::now();
        held.writeAt = held.bytes + kTraceBytesPerWrite;
        if (table.heldRows() >= kMostHeldRows || held.bytes >= kMostHeldBytes) {
            dropped().rows += table.heldRows();
            dropped().why = failureText(table.error());
            table.dropHeld();
        }
    }
    if (table.heldRows() == 0)
        held = {};
}

void finishTrace(WorkingStorage& ws)
{
    flushTrace(ws);
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    const size_t lost = table.heldRows() + dropped().rows;
    if (lost == 0)
        return;
    // The statement itself does not need its trace: it was delivered all the
    // same (a user who may only read the database prints too), and this
    // message, shown once, makes the call's status "incomplete".
    const std::string why = table.heldRows() > 0 ? failureText(table.error()) : dropped().why;
    table.dropHeld();
    heldBytes() = {};
    dropped() = {};
    platform::ui().errorMessage(
        Statement::tr("the trace was not written: %1 of its lines could not be added to RRU "
                      "(%2). The statement itself was delivered. To keep its trace, print it "
                      "again with a database and a user that may write RRU.")
            .arg(QString::number(lost), qs(platform::printable(why)))
            .toStdString());
}

std::string real(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : (std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
    // A whole number of at most 15 digits is its digits (most trace values
    // are: amounts in whole pesos, counts).
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return std::to_string(static_cast<long long>(value));
    // 15 significant digits, then written out in positional notation without
    // an exponent and without trailing zeros after the point.
    char buffer[64];
    char* const end
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14)
              .ptr;
    // buffer: [-]d.dddddddddddddde[+-]XX
    char* const e = std::find(buffer, end, 'e');
    std::string mantissa(buffer, e);
    const int exponent = std::atoi(std::string(e + 1, end).c_str());
    const bool negative = mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // value = 0.d1d2...d15 * 10^(exponent + 1)
    const int point = exponent + 1;
    std::string intPart, fracPart;
    if (point <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        intPart = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<size_t>(point));
        fracPart = digits.substr(static_cast<size_t>(point));
    }
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string text = intPart + (fracPart.empty() ? "" : "." + fracPart);
    if (text == "0")
        return "0";
    return negative ? "-" + text : text;
}

std::string whole(int64_t value)
{
    return std::to_string(value);
}

std::string date(double serial)
{
    static const platform::Picture d6 = platform::Picture::parse("D6.");
    const int32_t day = static_cast<int32_t>(std::trunc(serial));
    // The ordinary dates directly, digit by digit, as the picture writes them.
    if (day > 0 && day < 3000000) {
        int d = 0, m = 0, y = 0;
        platform::dayMonthYearOf(day, d, m, y);
        if (y <= 9999) {
            const char text[10] = { char('0' + d / 10), char('0' + d % 10), '.', char('0' + m / 10),
                char('0' + m % 10), '.', char('0' + y / 1000), char('0' + y / 100 % 10),
                char('0' + y / 10 % 10), char('0' + y % 10) };
            return std::string(text, sizeof text);
        }
    }
    return platform::formatNumber(day, d6);
}

} // namespace tavro::diagnostics
