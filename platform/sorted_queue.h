// In-memory sorted queue with a record buffer: the queues of a call's
// working storage. Lines are kept in ascending order of their key text; a
// new line goes after the lines with an equal key. Positions run 1..count.
// Keys compare as texts do in the payroll system, ignoring trailing blanks,
// so "80358" finds the line keyed "80358   ".
// One instance belongs to one call: not shared between threads.
#pragma once

#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::platform {

// Record: a plain struct; Key: pointer to its key member (a text).
template <class Record, std::string Record::*Key> class SortedQueue {
public:
    // The record buffer: the current line.
    Record buffer {};

    void clear()
    {
        m_lines.clear();
        m_current = 0;
        m_error = 0;
    }
    int32_t count() const { return static_cast<int32_t>(m_lines.size()); }

    // Reads the line at position (1..count) into the buffer.
    bool get(int32_t position)
    {
        if (position < 1 || position > count()) {
            m_error = kNoRecord;
            return false;
        }
        buffer = m_lines[static_cast<size_t>(position - 1)];
        m_current = position;
        m_error = 0;
        return true;
    }

    // Adds the buffer in key order, after the lines whose key equals its own.
    bool add()
    {
        auto at = std::upper_bound(m_lines.begin(), m_lines.end(), buffer, keyLess);
        at = m_lines.insert(at, buffer);
        m_current = static_cast<int32_t>(at - m_lines.begin()) + 1;
        m_error = 0;
        return true;
    }

    // Looks up the first line whose key equals the buffer's key; a found line
    // is read into the buffer, otherwise the buffer is left as it was.
    bool lookup()
    {
        auto at = std::lower_bound(m_lines.begin(), m_lines.end(), buffer, keyLess);
        if (at == m_lines.end() || keyLess(buffer, *at)) {
            m_error = kNoRecord;
            return false;
        }
        buffer = *at;
        m_current = static_cast<int32_t>(at - m_lines.begin()) + 1;
        m_error = 0;
        return true;
    }

    // Writes the buffer back over the line last read, found or added. A
    // changed key moves the line to its place in key order.
    bool put()
    {
        if (m_current < 1 || m_current > count()) {
            m_error = kNoRecord;
            return false;
        }
        Record& line = m_lines[static_cast<size_t>(m_current - 1)];
        if (!keyLess(line, buffer) && !keyLess(buffer, line)) {
            line = buffer;
        } else {
            m_lines.erase(m_lines.begin() + (m_current - 1));
            add();
        }
        m_error = 0;
        return true;
    }

    // The line at a position, for readers that do not use the buffer.
    const Record& at(int32_t position) const
    {
        return m_lines.at(static_cast<size_t>(position - 1));
    }
    int32_t position() const { return m_current; }
    // 0 after a successful operation, kNoRecord after a failed one.
    int error() const { return m_error; }

    static constexpr int kNoRecord = 33;

private:
    static bool keyLess(const Record& a, const Record& b)
    {
        return clipped(a.*Key) < clipped(b.*Key);
    }

    std::vector<Record> m_lines;
    int32_t m_current = 0;
    int m_error = 0;
};

} // namespace tavro::platform
