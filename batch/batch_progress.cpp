/*
 * Turns a count of finished statements into progress text and writes it to a stream. Callers
 * report counts through update(), which drops those that are unchanged or come too soon; the rest
 * go to draw(), which formats them with text() and notes what was drawn and when. clear() and
 * finish() use that same state to tell whether a bar still stands on the terminal's current line.
 */
#include "batch/batch_progress.h"

#include "platform/translations.h"

#include <cmath>

namespace tavro::batch {

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(250);
constexpr auto kPlainInterval = std::chrono::seconds(10);
constexpr int kBarWidth = 20;

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05".
std::string clock(double seconds)
{
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

BatchProgress::BatchProgress(size_t total, FILE* out, bool terminal)
    : m_total(total)
    , m_out(out)
    , m_terminal(terminal)
    , m_start(Clock::now())
    , m_last(m_start)
{
}

std::string BatchProgress::text(size_t done, size_t total, double seconds, bool bar)
{
    std::string t;
    if (bar) {
        // An empty batch counts as complete, which also avoids dividing by zero. done must not
        // exceed total, or the count of dots below would go negative.
        const int filled = total == 0 ? kBarWidth : static_cast<int>(done * kBarWidth / total);
        t = "[" + std::string(static_cast<size_t>(filled), '#')
            + std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]  ";
    }
    char figures[128];
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    std::snprintf(figures, sizeof figures, "%zu/%zu  %d%%", done, total, percent);
    t += figures;
    // Without progress or elapsed time there is no rate to divide by. With 250 of 500 done in 2.5
    // s the rate is 100.0/s, and the remaining 250 give 2.5 s, shown as "0:03 left".
    if (done > 0 && seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        std::snprintf(figures, sizeof figures, "  %.1f/s", rate);
        t += figures;
        t += "  "
            + (done < total ? platform::translate("Tavro", "%1 left")
                                  .arg(QString::fromStdString(
                                      clock(static_cast<double>(total - done) / rate)))
                            : platform::translate("Tavro", "%1 in all")
                                  .arg(QString::fromStdString(clock(seconds))))
                  .toStdString();
    }
    return t;
}

void BatchProgress::draw(size_t done, Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // The text has no newline, so the next drawing overwrites it; the escape sequence erases what
    // a longer earlier text left behind.
    if (m_terminal)
        std::fprintf(m_out, "\r%s\033[K", text(done, m_total, seconds, true).c_str());
    else
        std::fprintf(m_out, "tavro batch: %s\n", text(done, m_total, seconds, false).c_str());
    std::fflush(m_out);
    m_shown = m_terminal;
    m_last = now;
    m_lastDone = done;
}

void BatchProgress::update(size_t done, Clock::time_point now)
{
    if (done == m_lastDone)
        return;
    if (now - m_last < (m_terminal ? kTerminalInterval : kPlainInterval))
        return;
    draw(done, now);
}

void BatchProgress::clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_shown = false;
    m_lastDone = static_cast<size_t>(-1); // drawn again at the next update that is due
}

void BatchProgress::finish(size_t done, Clock::time_point now)
{
    draw(done, now);
    if (m_terminal) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_shown = false;
    }
}

} // namespace tavro::batch
