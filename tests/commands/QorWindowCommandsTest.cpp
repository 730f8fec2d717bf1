// The window words that need no window of their own: undo, redo and clearing the history from
// scripts, and the bar toggles through the main window, whose menu ticks follow the bars.

#include "command/QorMenuItem.h"
#include "commands/QorWindowCommands.h"
#include "commands/WordTableTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace commands_test;

// A main window whose bars can be closed behind the menu's back, as by their own close buttons.
class BarWindow : public RecordingWindow {
public:
    bool IsBarVisible(int32_t menuId) const override {
        // A bar nobody has touched has no entry and counts as visible, so the first toggle of a
        // fresh window hides it.
        const auto found = shown.find(menuId);
        return found == shown.end() || found->second;
    }
    // Stores an entry even when the state stays the same, so an empty map proves that no bar was
    // ever asked to show or hide.
    void ShowBar(int32_t menuId, bool show) override { shown[menuId] = show; }
    bool IsDockingEnabled() const override { return docking; }
    void SetDockingEnabled(bool enabled) override {
        docking = enabled;
        // Counts calls rather than changes: a call that sets the value already held would still
        // show up here.
        ++dockingSwitches;
    }
    std::map<int32_t, bool> shown;
    bool docking = false;
    int dockingSwitches = 0;
};

class WindowCommandsTest : public WordTableFixture {
protected:
    WindowCommandsTest() { handlers.SetWindow(&bars); }
    ~WindowCommandsTest() override { handlers.SetWindow(nullptr); }
    bool Ticked(int32_t menuId) const {
        const QorMenuItem* item = global.GetMenu(0)->FindById(menuId);
        // A missing item reads as not ticked, so a false answer alone does not prove that the item
        // exists; the tests also expect a true one.
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    BarWindow bars;
};

TEST_F(WindowCommandsTest, UndoAndRedoFromScripts) {
    RunAll({"select Box"});
    const std::vector<uint8_t> before = Scene();
    RunAll({"move <1, 2, 3>", "resetxform"});
    const std::vector<uint8_t> after = Scene();
    // Tokens after the word are ignored.
    RunAll({"undo 5"});
    // FirstDifference gives -1 for equal bytes. The undo must therefore have changed the scene,
    // and the redo below must bring back exactly the bytes of "after".
    EXPECT_NE(engine_test::FirstDifference(Scene(), after), -1);
    RunAll({"redo"});
    EXPECT_EQ(engine_test::FirstDifference(Scene(), after), -1);
    EXPECT_TRUE(Test("undo").done);
    EXPECT_EQ(engine_test::FirstDifference(Scene(), after), -1);
    RunAll({"clearhistory"});
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    // With nothing to undo the words still succeed.
    RunAll({"undo", "redo"});
    // Clearing the history drops the steps, not the edits: the scene must still differ from the
    // one saved before the move, although undo ran again.
    EXPECT_NE(engine_test::FirstDifference(Scene(), before), -1);
}

TEST_F(WindowCommandsTest, BarTogglesFollowTheBars) {
    // The status bar's id, 0x1324, is left out because its word follows the tick instead of the
    // bar; the next test covers it.
    const std::vector<std::pair<std::string, int32_t>> words = {{"toggletoolbox", 0x1320},
                                                                {"togglestatustoolbar", 0x1321},
                                                                {"togglemodelingtoolbar", 0x1322},
                                                                {"toggleanimationtoolbar", 0x1323},
                                                                {"togglesidetoolbar", 0x1325}};
    for (const auto& [word, menuId] : words) {
        SCOPED_TRACE(word);
        listener->messages.clear();
        RunAll({word});
        EXPECT_FALSE(bars.IsBarVisible(menuId));
        EXPECT_FALSE(Ticked(menuId));
        EXPECT_EQ(Watch(), std::vector<int32_t>{VIEW});
        RunAll({word});
        EXPECT_TRUE(bars.IsBarVisible(menuId));
        EXPECT_TRUE(Ticked(menuId));
        // Closed by its own button, the bar comes back through the menu.
        bars.ShowBar(menuId, false);
        RunAll({word});
        EXPECT_TRUE(bars.IsBarVisible(menuId));
        EXPECT_TRUE(Ticked(menuId));
    }
    EXPECT_FALSE(bars.menuChanges.empty());
}

TEST_F(WindowCommandsTest, TheStatusBarFollowsItsTick) {
    const bool ticked = Ticked(0x1324);
    RunAll({"togglestatusbar"});
    EXPECT_NE(Ticked(0x1324), ticked);
    // The new bar state is the opposite of the old tick: a tick that was set gives a hidden bar, a
    // clear one a visible bar.
    EXPECT_EQ(bars.IsBarVisible(0x1324), !ticked);
    // Shown although it already is: the tick was clear.
    if (ticked) {
        // The bar is shown behind the menu's back while the tick is clear. Flipping the bar would
        // hide it; following the tick sets the tick and keeps the bar visible.
        bars.ShowBar(0x1324, true);
        RunAll({"togglestatusbar"});
        EXPECT_TRUE(bars.IsBarVisible(0x1324));
        EXPECT_TRUE(Ticked(0x1324));
    }
}

TEST_F(WindowCommandsTest, TheDockingSwitchFollowsTheWindowAndTicksItsItem) {
    EXPECT_FALSE(Ticked(0x1310));
    // Docking starts off, so the first run must switch it on and the second off, each reporting
    // just the one menu item as changed.
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        bars.menuChanges.clear();
        const Outcome outcome = Run("toggledocking");
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(bars.docking, expected);
        EXPECT_EQ(Ticked(0x1310), expected);
        EXPECT_EQ(bars.menuChanges, std::vector<int32_t>{0x1310});
    }
    EXPECT_EQ(bars.dockingSwitches, 2);
    // A test run answers success but must leave the switch count at 2 and the tick clear.
    EXPECT_TRUE(Test("toggledocking").done);
    EXPECT_EQ(bars.dockingSwitches, 2);
    EXPECT_FALSE(Ticked(0x1310));
}

TEST_F(WindowCommandsTest, WithoutAWindowTheDockingSwitchIsItsTick) {
    // The window object still lives but is detached, so its count of 0 at the end shows that the
    // tick alone carried the state.
    handlers.SetWindow(nullptr);
    EXPECT_TRUE(Run("toggledocking").done);
    EXPECT_TRUE(Ticked(0x1310));
    EXPECT_TRUE(Run("toggledocking").done);
    EXPECT_FALSE(Ticked(0x1310));
    EXPECT_EQ(bars.dockingSwitches, 0);
}

TEST_F(WindowCommandsTest, TestRunsChangeNothing) {
    listener->messages.clear();
    for (const char* line : {"toggletoolbox", "togglestatusbar", "undo", "redo", "clearhistory"})
        EXPECT_TRUE(Test(line).done) << line;
    EXPECT_TRUE(bars.shown.empty());
    // The toolbox starts ticked, so a toggle that slipped through would show here as a cleared
    // tick.
    EXPECT_TRUE(Ticked(0x1320));
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
}

} // namespace
