// How far a batch has come, on standard error: on a terminal a bar redrawn
// in place at most four times a second,
//   [##########··········]  250/500  50%  118.4/s  0:02 left
// and otherwise a plain line at most every ten seconds. One thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace tavro::batch {

class BatchProgress {
public:
    using Clock = std::chrono::steady_clock;

    BatchProgress(size_t total, FILE* out, bool terminal);

    // done statements of total; redraws when the last drawing is old enough.
    void update(size_t done, Clock::time_point now = Clock::now());
    // Takes the bar off the terminal before other lines are written there.
    void clear();
    // The last drawing, whatever its age; the bar stays on its own line.
    void finish(size_t done, Clock::time_point now = Clock::now());

    // The text of one drawing, for the terminal or for a plain line.
    static std::string text(size_t done, size_t total, double seconds, bool bar);

private:
    void draw(size_t done, Clock::time_point now);

    size_t m_total;
    FILE* m_out;
    bool m_terminal;
    bool m_shown = false;
    Clock::time_point m_start;
    Clock::time_point m_last;
    size_t m_lastDone = static_cast<size_t>(-1);
};

} // namespace tavro::batch
