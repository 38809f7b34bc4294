// The record of one call: what the host application makes of it for a
// script, and the toolkit that notes the messages a call shows.
#include "host/outcome.h"

#include "platform/ui.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each case replays its messages and failures into a new record and classifies it together with
// the response. The cases fix the precedence: a noted failure gives kRunFailed even with response
// 2; response 2 without a failure gives kRunEndedEarly, with or without a message; response 1
// gives kRunIncomplete once a message was noted. Response 0 is a failure even when the record is
// empty.
TEST(CallOutcomeTest, RunStatusTellsDeliveredIncompleteEndedEarlyAndFailed)
{
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::string> failures;
        int response;
        tavro::host::RunStatus status;
    } cases[] = {
        { "delivered, nothing shown", {}, {}, 1, tavro::host::kRunDelivered },
        { "a data message on the way", { "LIB row 17 cannot be read" }, {}, 1,
            tavro::host::kRunIncomplete },
        { "ended early with its message", { "Empleado no localizado" }, {}, 2,
            tavro::host::kRunEndedEarly },
        { "ended early without a message", {}, {}, 2, tavro::host::kRunEndedEarly },
        { "delivery failed", { "not written" }, { "not written" }, 1, tavro::host::kRunFailed },
        { "failure wins over an early end", {}, { "database lost" }, 2, tavro::host::kRunFailed },
        { "call never reached its exit step", {}, {}, 0, tavro::host::kRunFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty record, so that the status rests on this case's own messages and
        // failures.
        tavro::host::beginCallOutcome();
        for (const std::string& m : c.messages)
            tavro::host::noteMessage(m);
        for (const std::string& f : c.failures)
            tavro::host::noteFailure(f);
        EXPECT_EQ(tavro::host::runStatus(tavro::host::callOutcome(), c.response), c.status);
    }
}

TEST(CallOutcomeTest, EachThreadAndEachCallHasItsOwnRecord)
{
    tavro::host::beginCallOutcome();
    // The second argument comes back as the failure's shown flag, checked below.
    tavro::host::noteFailure("the printer refused the job", true);
    // The other thread starts no record of its own: it must find none of the failures noted here,
    // and its delivery must not show up in this thread's record.
    std::thread other([] {
        EXPECT_FALSE(tavro::host::callOutcome().failed());
        tavro::host::noteDelivered("the file 'b.pdf'");
    });
    other.join();
    ASSERT_EQ(tavro::host::callOutcome().failures.size(), 1u);
    EXPECT_TRUE(tavro::host::callOutcome().failures[0].shown);
    EXPECT_TRUE(tavro::host::callOutcome().delivered.empty());
    tavro::host::beginCallOutcome();
    EXPECT_FALSE(tavro::host::callOutcome().failed());
}

// Wraps a recording toolkit and checks both sides of each call: what the inner toolkit was asked
// to show, and what the call's record noted.
TEST(CallOutcomeTest, NotingToolkitNotesMessagesAndStopsAnsweredGoOn)
{
    for (bool stopEnds : { false, true }) {
        SCOPED_TRACE(stopEnds ? "stop answered end" : "stop answered go on");
        tavro::test::RecordingUi::Shared shared;
        auto inner = std::make_unique<tavro::test::RecordingUi>(
            tavro::platform::DestinationChoice {}, true, shared);
        inner->stopEnds = stopEnds;
        auto ui = tavro::host::noteMessagesOf(std::move(inner));
        tavro::host::beginCallOutcome();
        ui->messageBox("Proyeccion detenida");
        ui->errorMessage("the printer refused the job");
        // stopMessage() returns true for "go on", so the result is the opposite of stopEnds.
        EXPECT_EQ(ui->stopMessage("LIB cannot be read"), !stopEnds);
        // The windows themselves are still shown by the toolkit underneath,
        // an error as an error.
        EXPECT_EQ(shared.messages,
            (std::vector<std::string> { "Proyeccion detenida", "the printer refused the job" }));
        EXPECT_EQ(shared.errors, std::vector<std::string> { "the printer refused the job" });
        EXPECT_EQ(shared.stops, std::vector<std::string> { "LIB cannot be read" });
        std::vector<std::string> noted = { "Proyeccion detenida", "the printer refused the job" };
        // A stop answered "end" stays out of the noted messages: two entries then, three when the
        // answer was "go on".
        if (!stopEnds)
            noted.push_back("LIB cannot be read");
        EXPECT_EQ(tavro::host::callOutcome().messages, noted);
    }
}

} // namespace
