#include "diagnostics/trace.h"

#include "host/outcome.h"
#include "host/services.h"
#include "platform/picture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavro::diagnostics {

namespace {

constexpr size_t kTraceWidth = 1500;
// A transaction per this many rows at most: a 1000-row ledger then costs a
// few transactions instead of thousands.
constexpr size_t kRowsPerWrite = 256;
// How long a held row may wait for the rows after it.
constexpr auto kLongestHold = std::chrono::milliseconds(250);

// When the first of the calling thread's held trace rows was held.
std::chrono::steady_clock::time_point& firstHeld()
{
    thread_local std::chrono::steady_clock::time_point t;
    return t;
}

} // namespace

void readDebugSwitch(WorkingStorage& ws)
{
    const std::string value = host::LEERVSV("Tavro:Debug", 0, "Visualizar libranza Tavro Constantes",
                                            "Numerica", "0", "", "");
    // The text is read as a number; the switch is a byte and keeps the low 8 bits.
    const double number = std::strtod(value.c_str(), nullptr);
    const long long whole = std::isfinite(number) ? static_cast<long long>(number) : 0;
    ws.LOC.DEBUG = static_cast<uint8_t>(whole & 0xFF);
}

void writeTrace(WorkingStorage& ws, const std::string& line)
{
    std::string text = platform::utf8Left(line, static_cast<int>(kTraceWidth));
    const int length = platform::utf8Length(text);
    if (length < static_cast<int>(kTraceWidth))
        text.append(kTraceWidth - static_cast<size_t>(length), ' ');
    host::clearRecord(ws.RRU);
    ws.RRU.LINEA = std::move(text);
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    table.addLater();
    const size_t rows = table.heldRows();
    const auto now = std::chrono::steady_clock::now();
    if (rows == 1)
        firstHeld() = now;
    // After a failed write the rows are tried again at the next multiple,
    // not at every line.
    if (rows % kRowsPerWrite == 0 || now - firstHeld() >= kLongestHold)
        flushTrace(ws);
}

void flushTrace(WorkingStorage& ws)
{
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    if (table.heldRows() > 0 && !table.addHeld())
        firstHeld() = std::chrono::steady_clock::now();
}

void finishTrace(WorkingStorage& ws)
{
    flushTrace(ws);
    host::Table<host::RRURecord>& table = ws.host.RRUTable;
    const size_t lost = table.heldRows();
    if (lost == 0)
        return;
    const host::TableError& e = table.error();
    host::noteFailure("the last " + std::to_string(lost)
        + " lines of the trace could not be written to RRU (" + e.text
        + (e.driverMessage.empty() ? "" : ": " + e.driverMessage)
        + "); the trace of this statement is incomplete. Check the database and print the"
          " statement again with the trace on.");
    table.dropHeld();
}

std::string real(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : (std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
    // 15 significant digits, then written out in positional notation without
    // an exponent and without trailing zeros after the point.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    // buffer: [-]d.dddddddddddddde[+-]XX
    std::string mantissa(buffer, std::strchr(buffer, 'e'));
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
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
    return platform::formatDate(static_cast<int32_t>(std::trunc(serial)), "D6.");
}

}  // namespace tavro::diagnostics
