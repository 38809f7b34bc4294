// The debug switch and the trace log: when the host's system variable
// "Tavro:Debug" holds a nonzero number (its low 8 bits), the schedule engine
// writes one RRU row per notable step. Used on the calling thread only.
#pragma once

#include "record/working_storage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavro::diagnostics {

// Reads "Tavro:Debug" through LEERVSV into ws.LOC.DEBUG.
void readDebugSwitch(WorkingStorage& ws);

// A transaction per this many trace rows, or this many bytes of their
// texts, at most. A commit costs about as much as writing some ten thousand
// rows (SQLite waits for the disk four times at each, PostgreSQL once, and
// a loaded disk takes milliseconds each time): a 1,000-row ledger, whose
// trace has some 190,000 rows (every open commitment on every pass), then
// costs two or three transactions, not 190,000. The held rows and a
// transaction's new pages take some 10 MB at most. The rows a process could
// lose if it were killed are those of the last quarter of a second at most
// (see writeTrace).
inline constexpr size_t kTraceRowsPerWrite = 131072;
inline constexpr size_t kTraceBytesPerWrite = size_t(8) << 20;
// How long a held row may wait for the rows after it.
inline constexpr std::chrono::milliseconds kLongestTraceHold { 250 };

// Adds one trace line to RRU: blank-filled to 1500 characters, a longer line
// cut at 1500. The caller tests ws.LOC.DEBUG first. The rows are held back
// and written in one transaction each kTraceRowsPerWrite rows, or once the
// first held row has waited a quarter of a second, or their texts reach
// kTraceBytesPerWrite, in the order of the lines.
void writeTrace(WorkingStorage& ws, const std::string& line);
// Writes the held rows now. Called at the end of the projection phase,
// before any window is shown (the user may end the application there), and
// at the end of the call. Rows that cannot be written stay held and are
// tried again with the next ones.
void flushTrace(WorkingStorage& ws);
// The end of the call: writes the held rows; rows that still cannot be
// written are forgotten, and a message box says that the trace was not
// written, how many lines and why (the call is then incomplete, not failed:
// its statement was delivered).
void finishTrace(WorkingStorage& ws);

// Value renderings of trace lines.
std::string real(double value); // "20000", "0.02", "19712.53"; at most 15 significant digits
std::string whole(int64_t value); // longs and bytes
std::string date(double serial); // "D6." of the whole part; blanks for 0

} // namespace tavro::diagnostics
