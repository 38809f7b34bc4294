// The preview component hands the call's page list to the installed window
// toolkit and gives back its answer.
#include "host/preview.h"

#include "platform/ui.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

namespace {

// Installs a recording toolkit whose answer to a preview is chosen by the test. TearDown() puts a
// batch toolkit back, so that later tests do not meet the recording one.
class PreviewTest : public ::testing::Test {
protected:
    void install(bool prints)
    {
        // The toolkit outlives the test (installUi keeps every toolkit).
        static tavro::test::RecordingUi::Shared shared;
        m_shared = &shared;
        // The record is static and outlives a pass, so the previews of the pass before are dropped
        // here; otherwise the second pass would count two.
        std::lock_guard lock(shared.mutex);
        shared.previews.clear();
        tavro::platform::installUi(std::make_unique<tavro::test::RecordingUi>(
            tavro::platform::DestinationChoice {}, prints, shared));
    }
    void TearDown() override { tavro::platform::installUi(tavro::platform::makeBatchUi({})); }
    tavro::test::RecordingUi::Shared* m_shared = nullptr;
};

TEST_F(PreviewTest, ShowsThePagesWithoutTheirTrailingBlanksAndAnswersAsTheUser)
{
    for (bool prints : { true, false }) {
        SCOPED_TRACE(prints ? "user prints" : "user closes");
        install(prints);
        // The first and third names end in blanks that must go, while the blank inside "a b" has
        // to stay.
        std::vector<std::string> queue = { "/tmp/p/001.wmf   ", "/tmp/p/002.wmf", "/tmp/a b.wmf " };
        tavro::host::PreviewViewer viewer;
        EXPECT_FALSE(viewer.initialised());
        viewer.init(queue);
        EXPECT_TRUE(viewer.initialised());
        viewer.setOption(tavro::host::PreviewViewer::ZoomToolbar, true);
        EXPECT_EQ(viewer.display(0, 1, 1, 1), prints);
        ASSERT_EQ(m_shared->previews.size(), 1u);
        EXPECT_EQ(m_shared->previews[0],
            (std::vector<std::string> { "/tmp/p/001.wmf", "/tmp/p/002.wmf", "/tmp/a b.wmf" }));
        EXPECT_EQ(queue[0], "/tmp/p/001.wmf   ") << "the caller's list is left as it was";
        // After release() the viewer must refuse by itself: display() answers false even when the
        // toolkit would print, and the count of previews stays at one.
        viewer.release();
        EXPECT_FALSE(viewer.initialised());
        EXPECT_FALSE(viewer.display(0, 1, 1, 1)) << "released: nothing to show";
        EXPECT_EQ(m_shared->previews.size(), 1u);
    }
}

} // namespace
