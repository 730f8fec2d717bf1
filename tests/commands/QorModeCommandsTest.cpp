// The edit-mode, view, snap and display words: every answer in one table, the keyword tables
// once each, the view index rules, the option words and test runs.

#include "commands/WordTableTestSupport.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

namespace {

using namespace commands_test;

constexpr int32_t LOCK = QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK;

// The rules about view indexes depend on which view is active, so this fixture puts the editing
// state and the four views into a known condition before a test starts. Expected values below,
// such as a change caused by "-on", count from that condition.
class ModeCommandsTest : public WordTableFixture {
protected:
    // The call is needed here because a virtual call made while the base is being constructed
    // stops at the base's own version. Without it the first test body would start with whatever
    // state the views and editing data happened to hold.
    ModeCommandsTest() { Restore(); }
    // The editing state and views as a new scene has them, view 0 active.
    void Restore() override {
        WordTableFixture::Restore();
        global.GetEditingState()->Reset();
        // Set after Reset() so that index -1, which stands for the active view, leads to view 0
        // unless a test picks another one.
        global.GetEditingState()->activeView = 0;
        // The valid view indexes are 0 to 3, which is why the table below expects 4, 5 and 9 to be
        // refused.
        for (int i = 0; i < 4; ++i)
            global.GetViewState(i)->Reset();
        // Cleared last, so that messages sent by any of the steps above are not counted as the
        // answer to a command.
        listener->messages.clear();
    }
    // Returns a writable reference even though the method is const, because tests both read the
    // state and plant values in it, such as an active view that does not exist. The pointer is
    // used without a null check, so the scene must have an editing state.
    QorStructGlobal& Editing() const { return *global.GetEditingState(); }
    QorViewState& View(int i) const { return *global.GetViewState(i); }
};

// Each row gives the lines to run first, the line under test, whether it succeeds, its answer,
// whether the saved scene changes, and the messages expected. A failing row expects an unchanged
// scene and no message. The last two columns are independent: "snap grid" changes the scene and
// sends nothing, while "viewfreeze 2" without an option changes nothing and still sends VIEW.
TEST_F(ModeCommandsTest, EveryAnswer) {
    const std::vector<std::string> none;
    const std::vector<std::string> noActive = {"select -none"};
    // The refused lines come first. They fix the limits as well as the texts: -1 is a legal view
    // index but -2 is not, an option needs its dash, so "on" is an unknown parameter, and snap
    // angles and scales must be one of a few set values, so 10 and 0.2 are refused.
    Check({
        {none, "dir", false, "Direction expected.", false, {}},
        {none, "dir w", false, "Invalid direction.", false, {}},
        {none, "mode", false, "Mode expected.", false, {}},
        {none, "mode fly", false, "Invalid move.", false, {}},
        {none, "viewtype", false, "View index expected.", false, {}},
        {none, "viewtype 4 front", false, "Invalid view index.", false, {}},
        {none, "viewtype -2 front", false, "Invalid view index.", false, {}},
        {none, "viewtype 0", false, "View type expected.", false, {}},
        {none, "viewtype 0 camera", false, "Invalid view type.", false, {}},
        {none, "viewcamera", false, "Not implemented yet", false, {}},
        {none, "viewlight", false, "Not implemented yet", false, {}},
        {none, "vieworbit", false, "Not implemented yet", false, {}},
        {none, "viewfreeze", false, "View index expected.", false, {}},
        {none, "viewfreeze 0 -freeze", false, "Unknown parameter.", false, {}},
        {none, "snap", false, "Snaping type expected.", false, {}},
        {none, "snap lines", false, "Invalid snaping type.", false, {}},
        {none, "snapangle", false, "Snaping angle expected.", false, {}},
        {none, "snapangle 10", false, "Invalid snaping angle.", false, {}},
        {none, "snapscale", false, "Snaping scale expected.", false, {}},
        {none, "snapscale 0.2", false, "Invalid snaping scale.", false, {}},
        {none, "show", false, "Show type expected.", false, {}},
        {none, "show lamps", false, "Invalid show type.", false, {}},
        {none, "selectable", false, "Selectable type expected.", false, {}},
        {none, "selectable grid", false, "Invalid selectable type.", false, {}},
        {none, "shading 5 flat", false, "Invalid view index.", false, {}},
        {none, "shading 0", false, "Shading type expected.", false, {}},
        {none, "shading 0 smooth", false, "Invalid shading type.", false, {}},
        {none, "shadingspecular 0 on", false, "Unknown parameter.", false, {}},
        {none, "shadingedgedfaces 9", false, "Invalid view index.", false, {}},
        {none, "shadinglaseroverlay", false, "View index expected.", false, {}},
        {none, "shadinglaseroutput 0 -yes", false, "Unknown parameter.", false, {}},
        {none, "lighting 0", false, "Lighting type expected.", false, {}},
        {none, "lighting 0 some", false, "Invalid lighting type.", false, {}},

        {none, "dir XYZ", true, "Success", true, {VIEW}},
        {none, "mode rotate", true, "Success", true, {VIEW}},
        {none, "togglepivot", true, "Success", true, {VIEW}},
        // The pivot lock is not saved with the scene.
        {none, "lockpivot", true, "Success", false, {LOCK, VIEW}},
        {none, "viewtype -1 ball", true, "Success", true, {VIEW}},
        {none, "viewfreeze 2 -on", true, "Success", true, {VIEW}},
        {none, "viewfreeze 2", true, "Success", false, {VIEW}},
        {none, "snap grid", true, "Success", true, {}},
        {none, "snapangle 15", true, "Success", true, {}},
        {none, "snapscale 0.05", true, "Success", true, {}},
        {none, "show grid", true, "Success", true, {VIEW}},
        {none, "selectable lights", true, "Success", true, {VIEW}},
        {none, "shading -1 gouraud", true, "Success", true, {VIEW}},
        {none, "shadingspecular -1 -toggle", true, "Success", true, {VIEW}},
        {none, "shadingedgedfaces 1 -off", true, "Success", true, {VIEW}},
        {none, "shadinglaseroverlay 3 -on", true, "Success", true, {VIEW}},
        {none, "shadinglaseroutput 0 -toggle -on", true, "Success", true, {VIEW}},
        {none, "lighting 2 selected", true, "Success", true, {VIEW}},
    });
}

TEST_F(ModeCommandsTest, KeywordTablesSetTheirValues) {
    // The pairs cover the tool values 0 to 24. Words that differ just in a leading p or n share
    // one value, as "pbend" and "nbend" both give 15, so the tool alone does not tell which was
    // typed. "NBEND" is in capitals to show that case does not matter.
    const std::vector<std::pair<std::string, int32_t>> modes = {
        {"select", 0},         {"move", 1},        {"rotate", 2},       {"scale", 3},       {"movepivot", 4},
        {"pmovenormal", 5},    {"nmovenormal", 5}, {"cmovetangent", 6}, {"pmovemagnet", 7}, {"pmovenormalmagnet", 8},
        {"pscalenormal", 9},   {"pextrude", 10},   {"pinset", 11},      {"pbevel", 12},     {"caddpoints", 13},
        {"cinsertpoints", 14}, {"pbend", 15},      {"NBEND", 15},       {"pskew", 16},      {"nskew", 16},
        {"psqueeze", 17},      {"nsqueeze", 17},   {"pstretch", 18},    {"nstretch", 18},   {"ptaper", 19},
        {"ntaper", 19},        {"ptwist", 20},     {"ntwist", 20},      {"pnoise", 21},     {"nnoise", 21},
        {"psmooth", 22},       {"nsmooth", 22},    {"ppole", 23},       {"npole", 23},      {"pvortex", 24},
        {"nvortex", 24}};
    for (const auto& [word, tool] : modes) {
        RunAll({"mode " + word});
        EXPECT_EQ(Editing().GetTool(), tool) << word;
    }
    int32_t value = 0;
    // The words stand in the order of their values, so a counter is enough: x gives 0 and xyz
    // gives 3. The same pattern serves the lists below, and adding a word in the middle of a list
    // shifts what is expected of the later ones.
    for (const char* word : {"x", "y", "z", "xyz"}) {
        RunAll({std::string("dir ") + word});
        EXPECT_EQ(Editing().GetAxisConstraint(), value++) << word;
    }
    value = 0;
    for (const char* word : {"none", "points", "grid", "subgrid"}) {
        RunAll({std::string("snap ") + word});
        EXPECT_EQ(Editing().GetSnapMode(), value++) << word;
    }
    value = 0;
    // What is stored is the position in the list and not the angle: -1 gives 0 and 15 gives 3.
    for (const char* angle : {"-1", "1", "5", "15"}) {
        RunAll({std::string("snapangle ") + angle});
        EXPECT_EQ(Editing().GetAngleSnapMode(), value++) << angle;
    }
    value = 0;
    // 0.050000001 rounds to the same 32-bit float as 0.05, so it must be accepted as the third
    // scale. A comparison of the typed text would refuse it.
    for (const char* scale : {"-1", "0.01", "0.050000001", "0.1"}) {
        RunAll({std::string("snapscale ") + scale});
        // For the third entry the counter is also 2, so both arms agree. The increment stands on
        // its own line because one arm does not read the counter, and an increment inside the
        // other would then be skipped.
        EXPECT_EQ(Editing().GetScaleSnapMode(), scale == std::string("0.050000001") ? 2 : value) << scale;
        ++value;
    }
    // View types count from 1, unlike the other lists here, so "front" is 1 and "ball" is 4.
    value = 1;
    for (const char* word : {"front", "top", "side", "ball"}) {
        RunAll({std::string("viewtype 1 ") + word});
        EXPECT_EQ(View(1).viewType, value++) << word;
    }
    value = 0;
    for (const char* word : {"wireframe", "flat", "gouraud", "lasergrid", "laserblack"}) {
        RunAll({std::string("shading 2 ") + word});
        EXPECT_EQ(View(2).shadingMode, value++) << word;
    }
    value = 0;
    for (const char* word : {"default", "all", "selected"}) {
        RunAll({std::string("lighting 3 ") + word});
        EXPECT_EQ(View(3).lightingMode, value++) << word;
    }
}

TEST_F(ModeCommandsTest, ViewIndexAndOptions) {
    // No view has index 7. It is planted before the snapshot is taken, so the comparison below
    // sees just what the commands do.
    Editing().activeView = 7;
    const std::vector<uint8_t> before = Scene();
    // With -1 leading to a view that does not exist, the commands report success and do nothing.
    // Even "-bogus" passes, so the options are not looked at in this case.
    EXPECT_TRUE(Run("viewtype -1 ball").done);
    EXPECT_TRUE(Run("shadingspecular -1 -bogus").done);
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});

    // The same line now has a real target, and the change must land in view 2, the active one,
    // rather than in view 0.
    Editing().activeView = 2;
    RunAll({"viewtype -1 ball"});
    EXPECT_EQ(View(2).viewType, QorViewState::kTypeBall);

    const uint8_t specular = View(0).specular;
    listener->messages.clear();
    // Options are applied one after another, so two toggles bring the flag back to where it began.
    // The message list is emptied first and must then hold a single VIEW message with parameter 1:
    // one update for the command, not one for each option.
    RunAll({"shadingspecular 0 -toggle -toggle"});
    EXPECT_EQ(View(0).specular, specular);
    std::vector<int32_t> params;
    for (const Listener::Message& m : listener->messages) {
        if (m.id == VIEW)
            params.push_back(m.param);
    }
    EXPECT_EQ(params, std::vector<int32_t>{1});
    listener->messages.clear();

    // The options before the bad one stay applied; no update goes out.
    const Outcome outcome = Run("viewfreeze 2 -on -bogus");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "Unknown parameter.");
    // A failed command is therefore not the same as an unchanged view: "-on" was applied before
    // "-bogus" was reached, and nothing takes it back.
    EXPECT_EQ(View(2).freeze, 1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
}

TEST_F(ModeCommandsTest, PivotToolsAndFilters) {
    // The first toggle leaves the move tool for the pivot tool and the second returns to it, so
    // the word works as a switch between the two.
    RunAll({"mode move", "togglepivot"});
    EXPECT_EQ(Editing().GetTool(), QorModeCommands::kToolMovePivot);
    RunAll({"togglepivot"});
    EXPECT_EQ(Editing().GetTool(), QorModeCommands::kToolMove);

    listener->messages.clear();
    RunAll({"lockpivot"});
    EXPECT_EQ(Editing().pivotLock, 1);
    const auto lock = std::find_if(listener->messages.begin(), listener->messages.end(),
                                   [](const Listener::Message& m) { return m.id == LOCK; });
    // This has to be an ASSERT, since the next lines read through the iterator and reading through
    // end() is undefined.
    ASSERT_NE(lock, listener->messages.end());
    // Both the parameter and the data carry the new state of the lock, 1 here, matching the
    // pivotLock field.
    EXPECT_EQ(lock->param, 1);
    EXPECT_EQ(lock->data, 1);

    const uint8_t grid = Editing().showFilter.grid;
    // "show" with a filter name flips that flag, so running it twice restores the value. The
    // second word is in capitals to cover case as well.
    RunAll({"show grid", "show GRID"});
    EXPECT_EQ(Editing().showFilter.grid, grid);
    RunAll({"show none"});
    EXPECT_EQ(Editing().showFilter.axis, 0);
    // Unlike a single name, "all" does not flip. It sets the seven flags to 1 whatever they were,
    // here just after "none" had cleared the axis flag.
    RunAll({"show all"});
    const QorDisplayFilter& shown = Editing().showFilter;
    for (uint8_t flag :
         {shown.objects, shown.curves, shown.lights, shown.cameras, shown.pivots, shown.grid, shown.axis})
        EXPECT_EQ(flag, 1);
    // The grid flag of the show filter goes from 1 to 0 here, so finding selectable.grid still at
    // 1 below also shows that the two filters are kept apart.
    RunAll({"show grid", "selectable none"});
    const QorDisplayFilter& selectable = Editing().selectableFilter;
    for (uint8_t flag : {selectable.objects, selectable.curves, selectable.lights, selectable.cameras})
        EXPECT_EQ(flag, 0);
    // "selectable" leaves the pivots, grid and axis flags alone.
    EXPECT_EQ(selectable.grid, 1);
}

TEST_F(ModeCommandsTest, TestRuns) {
    const std::vector<uint8_t> before = Scene();
    // Each of these must be accepted without taking effect. A test run can stop before it checks
    // the last argument, which is why "show lamps" passes here although a real run answers
    // "Invalid show type."
    for (const char* line : {"dir x", "mode scale", "togglepivot", "lockpivot", "viewtype 0 top", "viewfreeze 0 -on",
                             "snap grid", "snapangle 5", "snapscale 0.1", "show grid", "selectable lights",
                             "shading 0 flat", "shadingspecular 0 -off", "lighting 0 all",
                             // Arguments after the point where a test run stops are not checked.
                             "show lamps", "selectable grid", "shading 0 smooth", "viewfreeze 0 -bogus"}) {
        EXPECT_TRUE(Test(line).done) << line;
    }
    // One comparison after the loop covers the lines above together, and the message check after
    // it shows that listeners were told nothing either.
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
    // These are refused in a test run with the same text as in a real one, so their checks come
    // before the point where the test run stops. For "shading" that point lies between the two
    // arguments: index 9 is refused, but the type "smooth" above is not.
    for (const auto& [line, text] :
         std::vector<std::pair<std::string, std::string>>{{"dir w", "Invalid direction."},
                                                          {"viewtype 0 camera", "Invalid view type."},
                                                          {"lighting 0 some", "Invalid lighting type."},
                                                          {"snapangle 10", "Invalid snaping angle."},
                                                          {"viewcamera", "Not implemented yet"},
                                                          {"shading 9 flat", "Invalid view index."}}) {
        const Outcome outcome = Test(line);
        EXPECT_FALSE(outcome.done) << line;
        EXPECT_EQ(outcome.text, text) << line;
    }
}

} // namespace
