// The process's window toolkit and its batch form. The installed toolkit is
// held by an atomic pointer; a toolkit that is replaced is kept alive until
// the process ends, since a call on another thread may still be using it.
// Batch windows write to standard error under one lock, so that lines of
// calls on different threads do not mix.
#include "platform/ui.h"

#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tavro::platform {

namespace {

std::mutex g_stderrMutex;

void writeStderr(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_stderrMutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// "\r<title> [#####     ] 42%" on a terminal; nothing elsewhere, so that a
// log of a batch run holds only messages.
class BatchProgressWindow : public ProgressWindow {
public:
    BatchProgressWindow(std::string title, bool draw)
        : m_title(std::move(title))
        , m_draw(draw)
    {
    }
    ~BatchProgressWindow() override
    {
        if (m_drawn)
            writeStderr("\n");
    }

    void open() override
    {
        m_open = true;
        drawLine();
    }
    void setTitle(const std::string& title) override
    {
        m_title = title;
        if (m_open)
            drawLine();
    }
    void setUserString(const std::string&) override { }
    void redraw(int value) override
    {
        value = value < 0 ? 0 : value > 100 ? 100 : value;
        if (value == m_value && m_drawn)
            return;
        m_value = value;
        if (m_open)
            drawLine();
    }

private:
    void drawLine()
    {
        if (!m_draw)
            return;
        constexpr int cells = 10;
        const int filled = (m_value * cells + 99) / 100;
        std::string line = "\r" + m_title + " [";
        line.append(static_cast<size_t>(filled), '#');
        line.append(static_cast<size_t>(cells - filled), ' ');
        line += "] " + std::to_string(m_value) + "%";
        writeStderr(line);
        m_drawn = true;
    }

    std::string m_title;
    bool m_draw;
    bool m_open = false;
    bool m_drawn = false;
    int m_value = 0;
};

class BatchUi : public Ui {
public:
    explicit BatchUi(BatchAnswers answers)
        : m_answers(std::move(answers))
    {
    }

    void messageBox(const std::string& text) override { writeStderr(text + "\n"); }
    bool stopMessage(const std::string& text) override
    {
        writeStderr(text + "\n");
        return !m_answers.stopEnds;
    }
    void chooseDestination(DestinationChoice& choice) override
    {
        // The command line's answers are complete, except that no --printer
        // keeps the printer that is current.
        const std::string printer = choice.printer;
        choice = m_answers.destination;
        if (choice.printer.empty())
            choice.printer = printer;
    }
    std::unique_ptr<ProgressWindow> createProgressWindow(const std::string& title) override
    {
        const bool draw = m_answers.progressLine && isatty(STDERR_FILENO) == 1;
        return std::make_unique<BatchProgressWindow>(title, draw);
    }
    bool preview(const std::vector<std::string>&) override { return m_answers.previewPrints; }
    bool previewShowsPages() const override { return false; }

private:
    const BatchAnswers m_answers;
};

std::mutex g_installMutex;
std::atomic<Ui*> g_installed { nullptr };

std::vector<std::unique_ptr<Ui>>& toolkits()
{
    static std::vector<std::unique_ptr<Ui>> all;
    return all;
}

Ui& defaultUi()
{
    static const std::unique_ptr<Ui> batch = makeBatchUi(BatchAnswers {});
    return *batch;
}

} // namespace

Ui& ui()
{
    Ui* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : defaultUi();
}

void installUi(std::unique_ptr<Ui> toolkit)
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    Ui* raw = toolkit.get();
    if (toolkit)
        toolkits().push_back(std::move(toolkit));
    g_installed.store(raw, std::memory_order_release);
}

void stopMessage(const std::string& text)
{
    if (ui().stopMessage(text))
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    // The call ended early, as the user asked; what the call left behind
    // (its page images, a half-written file) goes with the process.
    std::exit(2);
}

std::unique_ptr<Ui> makeBatchUi(const BatchAnswers& answers)
{
    return std::make_unique<BatchUi>(answers);
}

ForwardingUi::ForwardingUi(std::unique_ptr<Ui> inner)
    : m_inner(std::move(inner))
{
}

void ForwardingUi::setInner(std::unique_ptr<Ui> inner)
{
    m_inner = std::move(inner);
}

Ui& ForwardingUi::inner()
{
    assert(m_inner != nullptr);
    return *m_inner;
}

void ForwardingUi::messageBox(const std::string& text)
{
    inner().messageBox(text);
}

void ForwardingUi::errorMessage(const std::string& text)
{
    inner().errorMessage(text);
}

bool ForwardingUi::stopMessage(const std::string& text)
{
    return inner().stopMessage(text);
}

void ForwardingUi::chooseDestination(DestinationChoice& choice)
{
    inner().chooseDestination(choice);
}

std::unique_ptr<ProgressWindow> ForwardingUi::createProgressWindow(const std::string& title)
{
    return inner().createProgressWindow(title);
}

bool ForwardingUi::preview(const std::vector<std::string>& pageFiles)
{
    return inner().preview(pageFiles);
}

bool ForwardingUi::previewShowsPages() const
{
    return !m_inner || m_inner->previewShowsPages();
}

} // namespace tavro::platform
