// The progress counters and the thermometer of the progress window.
#include "host/thread_state.h"
#include "output/progress.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

namespace tavro::test {
namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installUi(
            std::make_unique<RecordingUi>(platform::DestinationChoice {}, true, shown));
        // The recording toolkit has to be installed before the window is created, otherwise the
        // window would belong to another toolkit and shown would stay empty.
        output::createProgressWindow(ws);
        output::openProgressWindow(ws);
    }
    // The recording toolkit writes into shown, a member of this fixture, so it is replaced before
    // the fixture is destroyed.
    void TearDown() override { platform::installUi(platform::makeBatchUi({})); }

    // Runs n updates and returns the percentages after each.
    std::vector<int> updates(int n)
    {
        std::vector<int> pct;
        for (int i = 0; i < n; ++i) {
            output::progressUpdate(ws);
            pct.push_back(ws.progress.percentage);
        }
        return pct;
    }

    RecordingUi::Shared shown;
    // Declared ahead of ws, which is built on it; members are destroyed in reverse order, so it
    // also outlives ws.
    host::ThreadState state;
    WorkingStorage ws { state };
};

TEST_F(ProgressTest, FourItemsRedrawEachQuarterOnceAndAFifthOnlyCounts)
{
    output::startProgressPhase(ws, 4);
    // A fifth item of four would be 125 %; the percentage is held at 100 while processed goes on
    // counting.
    EXPECT_EQ(updates(5), (std::vector<int> { 25, 50, 75, 100, 100 }));
    EXPECT_EQ(shown.redraws, (std::vector<int> { 25, 50, 75, 100 }));
    EXPECT_EQ(ws.progress.processed, 5);
    EXPECT_EQ(ws.progress.value, 100);
}

TEST_F(ProgressTest, OneItemShowsAHundredAtOnce)
{
    output::startProgressPhase(ws, 1);
    EXPECT_EQ(updates(3), (std::vector<int> { 100, 100, 100 }));
    EXPECT_EQ(shown.redraws, std::vector<int> { 100 });
}

TEST_F(ProgressTest, AnUnchangedPercentageIsNotRedrawn)
{
    output::startProgressPhase(ws, 300);
    // 1/300 and 2/300 drop their fraction to 0 %, the value already shown.
    EXPECT_EQ(updates(2), (std::vector<int> { 0, 0 }));
    EXPECT_TRUE(shown.redraws.empty());
    // 3/300 .. 6/300: 1, 1, 1, 2 %, each change redrawn once.
    EXPECT_EQ(updates(4), (std::vector<int> { 1, 1, 1, 2 }));
    EXPECT_EQ(shown.redraws, (std::vector<int> { 1, 2 }));
}

TEST_F(ProgressTest, PrintPhaseAfterAFullProjectionShowsAHundredThenFiftyThenAHundred)
{
    output::startProgressPhase(ws, 2);
    updates(2);
    // Drops the 50 and 100 of the first phase, so that only the second phase is compared below.
    shown.redraws.clear();
    // The value is not reset between phases: the bar stays at 100.
    output::startProgressPhase(ws, 2);
    EXPECT_EQ(ws.progress.value, 100);
    EXPECT_EQ(updates(2), (std::vector<int> { 50, 100 }));
    // A redraw follows any change of the value, not just a rise: one item of two takes the bar
    // from 100 back to 50.
    EXPECT_EQ(shown.redraws, (std::vector<int> { 50, 100 }));
}

TEST_F(ProgressTest, APhaseWithoutItemsGoesOnToItsEnd)
{
    // With a count of zero there is nothing to divide by, so every update gives 100 % and is still
    // counted.
    output::startProgressPhase(ws, 0);
    EXPECT_EQ(updates(2), (std::vector<int> { 100, 100 }));
    EXPECT_EQ(ws.progress.processed, 2);
}

TEST_F(ProgressTest, OpeningTitlesTheWindowAndTheTitleFollowsThePhases)
{
    output::setProgressTitle(ws, "Buscando Libranza");
    output::setProgressTitle(ws, "Generando Compromisos");
    // The first title comes from opening the window in SetUp, the other two from the calls above.
    EXPECT_EQ(shown.titles,
        (std::vector<std::string> {
            "Generando Reporte", "Buscando Libranza", "Generando Compromisos" }));
    EXPECT_EQ(ws.progress.value, 0);
}

} // namespace
} // namespace tavro::test
