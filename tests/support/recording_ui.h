// A window toolkit for tests: answers like the batch form and records every
// window it was asked to show, from any thread.
#pragma once

#include "platform/ui.h"

#include <mutex>
#include <string>
#include <vector>

namespace tavro::test {

class RecordingUi : public platform::Ui {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> messages; // message boxes, in order, the errors among them
        std::vector<std::string> errors; // the application's own error messages, in order
        std::vector<std::string> stops; // stop messages, in order
        std::vector<std::string> titles; // progress window titles, in order
        std::vector<int> redraws; // thermometer values redrawn
        int destinationDialogs = 0;
        std::vector<platform::DestinationChoice> offered; // what each dialog opened on
        std::vector<std::vector<std::string>> previews; // page lists shown
    };

    RecordingUi(platform::DestinationChoice answer, bool previewPrints, Shared& shared)
        : m_answer(std::move(answer))
        , m_previewPrints(previewPrints)
        , m_shared(shared)
    {
    }

    bool stopEnds = false; // the stop messages are answered "end" instead of "go on"

    void messageBox(const std::string& text) override
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.messages.push_back(text);
    }
    void errorMessage(const std::string& text) override
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.messages.push_back(text);
        m_shared.errors.push_back(text);
    }
    bool stopMessage(const std::string& text) override
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.stops.push_back(text);
        return !stopEnds;
    }
    void chooseDestination(platform::DestinationChoice& choice) override
    {
        std::lock_guard lock(m_shared.mutex);
        ++m_shared.destinationDialogs;
        m_shared.offered.push_back(choice);
        const std::string printer = choice.printer;
        choice = m_answer;
        if (choice.printer.empty())
            choice.printer = printer;
    }
    std::unique_ptr<platform::ProgressWindow> createProgressWindow(const std::string&) override
    {
        return std::make_unique<Window>(m_shared);
    }
    bool preview(const std::vector<std::string>& pages) override
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.previews.push_back(pages);
        return m_previewPrints;
    }

private:
    class Window : public platform::ProgressWindow {
    public:
        explicit Window(Shared& s)
            : m_s(s)
        {
        }
        void open() override { }
        void setTitle(const std::string& title) override
        {
            std::lock_guard lock(m_s.mutex);
            if (m_s.titles.empty() || m_s.titles.back() != title)
                m_s.titles.push_back(title);
        }
        void setUserString(const std::string&) override { }
        void redraw(int value) override
        {
            std::lock_guard lock(m_s.mutex);
            m_s.redraws.push_back(value);
        }

    private:
        Shared& m_s;
    };

    platform::DestinationChoice m_answer;
    bool m_previewPrints;
    Shared& m_shared;
};

} // namespace tavro::test
