// The "viewphotons" word: it opens the photon map view through the window, never in a test run.

#include "commands/CommandsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace commands_test;

// Overrides only the photon view call and keeps a running count, so a test sees both that the
// window was reached and how often.
class PhotonsWindow : public RecordingWindow {
public:
    void RunPhotonMapsView() override { ++opened; }
    int opened = 0;
};

class ViewPhotonsWordTest : public CommandsFixture {
protected:
    ViewPhotonsWordTest() { handlers.SetWindow(&photons); }
    // The fixture's own window is destroyed before the base class that holds the handlers, so
    // their pointer to it is dropped first.
    ~ViewPhotonsWordTest() override { handlers.SetWindow(nullptr); }
    PhotonsWindow photons;
};

TEST_F(ViewPhotonsWordTest, OpensTheViewOnceAndIgnoresTokensAfterIt) {
    EXPECT_TRUE(Run("viewphotons").done);
    EXPECT_EQ(photons.opened, 1);
    EXPECT_TRUE(Run("viewphotons 5 \"x\"").done);
    // The count is cumulative: 2 means the second line opened the view exactly once more.
    EXPECT_EQ(photons.opened, 2);
}

TEST_F(ViewPhotonsWordTest, ATestRunOpensNothing) {
    EXPECT_TRUE(Test("viewphotons").done);
    EXPECT_EQ(photons.opened, 0);
}

TEST_F(ViewPhotonsWordTest, WithoutAWindowTheWordStillSucceeds) {
    handlers.SetWindow(nullptr);
    EXPECT_TRUE(Run("viewphotons").done);
    EXPECT_EQ(photons.opened, 0);
}

} // namespace
