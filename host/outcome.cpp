#include "host/outcome.h"

#include "host/database.h"
#include "platform/ui.h"

namespace tavro::host {

namespace {

CallOutcome& record()
{
    thread_local CallOutcome outcome;
    return outcome;
}

// A window may wait for the user as long as the user likes: the statements
// of a SQLite file being read let go of its read lock first, which other
// programs' writes would wait for.
void letGoOfReads()
{
    if (!isPostgres())
        parkScans();
}

class NotingUi : public platform::ForwardingUi {
public:
    NotingUi(std::unique_ptr<platform::Ui> ui, std::function<void(const std::string&)> ending)
        : ForwardingUi(std::move(ui))
        , m_ending(std::move(ending))
    {
    }

    void messageBox(const std::string& text) override
    {
        letGoOfReads();
        noteMessage(text);
        inner().messageBox(text);
    }
    void errorMessage(const std::string& text) override
    {
        letGoOfReads();
        noteMessage(text);
        inner().errorMessage(text);
    }
    bool stopMessage(const std::string& text) override
    {
        letGoOfReads();
        const bool goOn = inner().stopMessage(text);
        // Answered "end", the call does not come back: the process ends.
        if (goOn)
            noteMessage(text);
        else if (m_ending)
            m_ending(text);
        return goOn;
    }
    void chooseDestination(platform::DestinationChoice& choice) override
    {
        letGoOfReads();
        inner().chooseDestination(choice);
        record().destination = !choice.chosen ? std::string()
            : choice.destination.empty()      ? std::string("printer")
                                              : choice.destination;
    }
    bool preview(const std::vector<std::string>& pageFiles) override
    {
        letGoOfReads();
        return inner().preview(pageFiles);
    }

private:
    std::function<void(const std::string&)> m_ending;
};

} // namespace

const CallOutcome& callOutcome()
{
    return record();
}

void beginCallOutcome()
{
    record() = CallOutcome {};
}

void noteDelivered(const std::string& what)
{
    Delivery d;
    d.text = what;
    record().delivered.push_back(std::move(d));
}

void noteDelivered(Delivery delivery)
{
    record().delivered.push_back(std::move(delivery));
}

void noteAudited()
{
    record().audited = true;
}

void noteMessage(const std::string& text)
{
    record().messages.push_back(text);
}

void noteFailure(const std::string& text, bool shown)
{
    record().failures.push_back({ text, shown });
}

RunStatus runStatus(const CallOutcome& outcome, int globalResponse)
{
    // A response other than the two the module gives means the call never
    // reached its exit step.
    if (outcome.failed() || (globalResponse != 1 && globalResponse != 2))
        return kRunFailed;
    if (globalResponse == 2)
        return kRunEndedEarly;
    return outcome.messages.empty() ? kRunDelivered : kRunIncomplete;
}

std::unique_ptr<platform::Ui> noteMessagesOf(
    std::unique_ptr<platform::Ui> ui, std::function<void(const std::string& text)> ending)
{
    return std::make_unique<NotingUi>(std::move(ui), std::move(ending));
}

} // namespace tavro::host
