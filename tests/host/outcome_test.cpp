// The record of one call: what the host application makes of it for a
// script, and the toolkit that notes the messages a call shows.
#include "host/outcome.h"

#include "platform/ui.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CallOutcomeTest, RunStatusTellsDeliveredIncompleteEndedEarlyAndFailed)
{
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::string> failures;
        int response;
        host::RunStatus status;
    } cases[] = {
        { "delivered, nothing shown", {}, {}, 1, host::kRunDelivered },
        { "a data message on the way", { "LIB row 17 cannot be read" }, {}, 1, host::kRunIncomplete },
        { "ended early with its message", { "Empleado no localizado" }, {}, 2, host::kRunEndedEarly },
        { "ended early without a message", {}, {}, 2, host::kRunEndedEarly },
        { "delivery failed", { "not written" }, { "not written" }, 1, host::kRunFailed },
        { "failure wins over an early end", {}, { "database lost" }, 2, host::kRunFailed },
        { "call never reached its exit step", {}, {}, 0, host::kRunFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::beginCallOutcome();
        for (const std::string& m : c.messages)
            host::noteMessage(m);
        for (const std::string& f : c.failures)
            host::noteFailure(f);
        EXPECT_EQ(host::runStatus(host::callOutcome(), c.response), c.status);
    }
}

TEST(CallOutcomeTest, EachThreadAndEachCallHasItsOwnRecord)
{
    host::beginCallOutcome();
    host::noteFailure("the printer refused the job", true);
    std::thread other([] {
        EXPECT_FALSE(host::callOutcome().failed());
        host::noteDelivered("the file 'b.pdf'");
    });
    other.join();
    ASSERT_EQ(host::callOutcome().failures.size(), 1u);
    EXPECT_TRUE(host::callOutcome().failures[0].shown);
    EXPECT_TRUE(host::callOutcome().delivered.empty());
    host::beginCallOutcome();
    EXPECT_FALSE(host::callOutcome().failed());
}

TEST(CallOutcomeTest, NotingToolkitNotesMessagesAndStopsAnsweredGoOn)
{
    for (bool stopEnds : { false, true }) {
        SCOPED_TRACE(stopEnds ? "stop answered end" : "stop answered go on");
        tavro::test::RecordingUi::Shared shared;
        auto inner = std::make_unique<tavro::test::RecordingUi>(
            platform::DestinationChoice {}, true, shared);
        inner->stopEnds = stopEnds;
        auto ui = host::noteMessagesOf(std::move(inner));
        host::beginCallOutcome();
        ui->messageBox("Proyeccion detenida");
        EXPECT_EQ(ui->stopMessage("LIB cannot be read"), !stopEnds);
        // The windows themselves are still shown by the toolkit underneath.
        EXPECT_EQ(shared.messages, std::vector<std::string> { "Proyeccion detenida" });
        EXPECT_EQ(shared.stops, std::vector<std::string> { "LIB cannot be read" });
        std::vector<std::string> noted = { "Proyeccion detenida" };
        if (!stopEnds)
            noted.push_back("LIB cannot be read");
        EXPECT_EQ(host::callOutcome().messages, noted);
    }
}

} // namespace
