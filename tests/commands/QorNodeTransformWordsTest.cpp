// The node transform, sort, key and property words: every fixed answer in one table, then what
// the modes do to the transform, the sort flags, test runs and the records they push.

#include "commands/WordTableTestSupport.h"
#include "core/QorHistoryKinds.h"
#include "scene/QorNodeXForm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using commands_test::WordRow;
using namespace commands_test;

// Checks the words that move, scale, rotate, pivot, hide, key, reset, freeze and sort nodes. One
// table pins answers, scene changes and the messages sent to the views; further tests read the
// node's transform, the sort flags and the history after running lines. Most of these words push
// no undo record, so tests put values back with plain absolute commands rather than Undo. A
// parameterized fixture then takes the lines that do record through undo and redo and compares
// exact bytes.
class NodeTransformWordsTest : public WordTableFixture {
protected:
    // The sort flags live in the editing state and sortflags pushes no record, so undoing cannot
    // bring them back. They are set after the base has restored the scene, so these values are the
    // ones left standing, with automatic sorting on as the sort rows expect.
    void Restore() override {
        WordTableFixture::Restore();
        global.GetEditingState()->treeSortFlags = {1, 1, 0, 1};
    }
    const QorNodeXForm& Xform(const char* name) const { return Node(name)->GetTransform(); }
};

// The tolerance absorbs the rounding that rotations leave, such as a cosine of 90 degrees that is
// about 6e-17 instead of 0. A failure is reported at a line in this helper, so look at the values
// to find the call.
void ExpectVector(const QorVector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

TEST_F(NodeTransformWordsTest, EveryAnswer) {
    const std::vector<std::string> none = {"select -none"};
    const std::vector<std::string> box = {"select Box"};
    // Gives reset and freeze something to clear; from an untouched Box their rows could not count
    // on a changed scene.
    const std::vector<std::string> moved = {"select Box", "move <1, 2, 3>"};
    const std::vector<std::string> root = {"select World"};
    // Spells 1 followed by 400 zeros, far above the largest double of about 1.8e308, so the number
    // cannot be held and the line must be refused as having no vector.
    const std::string huge = "move <1" + std::string(400, '0') + ".0, 0, 0>";
    // The last column lists the expected messages in order, repeats included: key expects ANIM
    // twice, then SIDE. Refused lines expect none. A mode must be a word, so 5 is refused while
    // WORLD in capitals is taken. For sort, only the exact -refresh tells the tree; -Refresh and
    // other words succeed silently, and a number is refused.
    Check({
        {none, "resetxform", false, "Selected node expected.", false, {}},
        {none, "freezexform", false, "Selected node expected.", false, {}},
        {none, "parameters", false, "Selected node expected.", false, {}},
        {none, "key", false, "Selected node expected.", false, {}},
        {none, "move <1, 0, 0>", false, "Selected node expected.", false, {}},
        {none, "scale <1, 0, 0>", false, "Selected node expected.", false, {}},
        {none, "rotate <1, 0, 0>", false, "Selected node expected.", false, {}},
        {none, "pivot <1, 0, 0>", false, "Selected node expected.", false, {}},
        {none, "visible false", false, "Selected node expected.", false, {}},
        {none, "properties.renderable false", false, "Selected node expected.", false, {}},
        {root, "resetxform", false, "Selected node is a root.", false, {}},
        {root, "freezexform", false, "Selected node is a root.", false, {}},

        {box, "move", false, "Vector value expected.", false, {}},
        {box, "move up", false, "Vector value expected.", false, {}},
        {box, huge, false, "Vector value expected.", false, {}},
        {box, "move <1, 0, 0> 5", false, "Move mode expected.", false, {}},
        {box, "scale <1, 0, 0> 5", false, "Scale mode expected.", false, {}},
        {box, "rotate <1, 0, 0> 5", false, "Rotate mode expected.", false, {}},
        {box, "pivot <1, 0, 0> 5", false, "Move pivot mode expected.", false, {}},
        {box, "visible", false, "Bool value expected.", false, {}},
        {box, "properties renderable false", false, "'.' was expected after class name.", false, {}},
        {box, "properties.", false, "Symbol or String parameter missing", false, {}},
        {none, "sort 5", false, "'-refresh' was expected.", false, {}},
        {none, "sortflags", false, "[class, alpha, reverse, auto] was expected.", false, {}},
        {none, "sortflags Alpha -on", false, "[class, alpha, reverse, auto] was expected.", false, {}},
        {none, "sortflags alpha", false, "[-on, -off, -toggle] was expected.", false, {}},
        {none, "sortflags alpha -ON", false, "[-on, -off, -toggle] was expected.", false, {}},
        // Only the object kind takes keywords: for a camera the line is not processed.
        {{"select \"Default Camera\""}, "properties.renderable false", false, kNotProcessed, false, {}},

        {moved, "resetxform", true, "Success", true, {SIDE, VIEW, ANIM}},
        {moved, "freezexform", true, "Success", true, {SIDE, VIEW, ANIM}},
        {box, "parameters", true, "Success", false, {}},
        {box, "key", true, "Success", true, {ANIM, ANIM, SIDE}},
        {box, "move <1, 0, 0>", true, "Success", true, {XFORM, VIEW}},
        {box, "move <1, 0, 0> WORLD", true, "Success", true, {XFORM, VIEW}},
        {box, "scale <2, 2, 2> local", true, "Success", true, {XFORM, VIEW}},
        {box, "rotate <0, 0, 90> world", true, "Success", true, {XFORM, VIEW}},
        {box, "pivot <0, 1, 0> local", true, "Success", true, {XFORM, VIEW}},
        {box, "visible false", true, "Success", true, {XFORM, VIEW}},
        {box, "properties.renderable false", true, "Success", true, {VIEW}},
        // Sorting is not undone: the first sort orders the built tree and the rows after it see the
        // order the row before left.
        {none, "sort", true, "Success", true, {}},
        {none, "sort -refresh", true, "Success", false, {TREE}},
        {none, "sort -Refresh", true, "Success", false, {}},
        {none, "sort anything", true, "Success", false, {}},
        // Automatic sorting is on after a reset: every change of a flag sorts and tells the tree.
        {none, "sortflags reverse -toggle", true, "Success", true, {TREE}},
        {none, "sortflags auto -off", true, "Success", true, {}},
        {none, "sortflags class -on", true, "Success", true, {TREE}},
    });
}

TEST_F(NodeTransformWordsTest, ModesActOnTheTransform) {
    // The rotation comes first so that the world move has a turned node to ignore: the step must
    // still land on the world's X axis.
    RunAll({"select Box", "rotate <0, 0, 90>", "move <1, 0, 0> WORLD"});
    ExpectVector(Xform("Box").GetTranslate(), 1, 0, 0);
    // A move without a mode sets the translation, and one with a mode adds to it. Going back to
    // zero first leaves only the local step to be measured.
    RunAll({"move <0, 0, 0>", "move <1, 0, 0> local"});
    // The node's X axis lies along the world's Y after a quarter turn about Z.
    EXPECT_NEAR(std::abs(Xform("Box").GetTranslate().y), 1.0, 1e-9);
    EXPECT_NEAR(Xform("Box").GetTranslate().x, 0.0, 1e-9);
    // An unknown mode acts like no mode. The translation was one unit along Y, so adding would
    // leave Y at plus or minus 1; the expected (1, 0, 0) shows that it was set.
    RunAll({"move <1, 0, 0> sideways"});
    ExpectVector(Xform("Box").GetTranslate(), 1, 0, 0);
    RunAll({"pivot <0, 2, 0>"});
    ExpectVector(Xform("Box").GetPivot(), 0, 2, 0);
    // Adds to the pivot set just before, (0, 2, 0) becoming (1, 2, 0), while the translation stays
    // where it was.
    RunAll({"pivot <1, 0, 0> world"});
    ExpectVector(Xform("Box").GetPivot(), 1, 2, 0);
    ExpectVector(Xform("Box").GetTranslate(), 1, 0, 0);

    RunAll({"select Ball", "move <1, 2, 3>", "scale <2, 2, 2> world"});
    // Copied out now, because the lines below change the same transform.
    const QorVector worldScale = Xform("Ball").GetScale();
    const QorVector worldTranslate = Xform("Ball").GetTranslate();
    // The plain scale and move return Ball to where the world scaling began. Without them the
    // local scaling would start from 2 and give 4, and the comparison would fail.
    RunAll({"scale <1, 1, 1>", "move <1, 2, 3>", "scale <2, 2, 2> local"});
    ExpectVector(Xform("Ball").GetScale(), worldScale.x, worldScale.y, worldScale.z);
    ExpectVector(Xform("Ball").GetTranslate(), worldTranslate.x, worldTranslate.y, worldTranslate.z);
    // Pins the actual numbers; the two modes agreeing with each other would not show that either
    // is right.
    ExpectVector(worldScale, 2, 2, 2);

    RunAll({"visible false"});
    EXPECT_FALSE(Xform("Ball").IsVisible());
}

TEST_F(NodeTransformWordsTest, OnlyResetFreezeAndKeyRecord) {
    RunAll({"select Box", "move <1, 2, 3>", "scale <2, 2, 2>", "rotate <1, 2, 3>", "pivot <1, 1, 1>", "visible false",
            "sort", "sortflags alpha -toggle", "properties.renderable false"});
    // None of the lines above, the property word included, leaves a step. The Undo that follows
    // therefore has nothing to take back, and the translation must survive it.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    global.GetHistory().Undo();
    ExpectVector(Xform("Box").GetTranslate(), 1, 2, 3);

    RunAll({"key"});
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeChangeXForm);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "XForm KeyBox");
    RunAll({"resetxform"});
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Reset XForm Box");
    RunAll({"freezexform"});
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Freeze XForm Box");
    // The properties window takes its step at its first change: opening it records nothing.
    const int32_t steps = global.GetHistory().GetUndoCount();
    RunAll({"parameters"});
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps);
    // The count alone would miss a record that replaced the newest one, so its description is
    // checked too.
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Freeze XForm Box");
}

TEST_F(NodeTransformWordsTest, ResetAndFreeze) {
    RunAll({"select Box", "move <1, 2, 3>", "rotate <0, 90, 0>", "pivot <0, 1, 0>"});
    // A copy taken before the freeze. The loop below compares all sixteen elements, i / 4 being
    // the row and i % 4 the column, so i = 7 is row 1, column 3.
    const QorMatrix world = Node("Box")->GetWorldMatrix();
    RunAll({"freezexform"});
    ExpectVector(Xform("Box").GetTranslate(), 0, 0, 0);
    ExpectVector(Xform("Box").GetRotate(), 0, 0, 0);
    // Freezing keeps the pivot, unlike resetxform, which clears it at the end of this test.
    ExpectVector(Xform("Box").GetPivot(), 0, 1, 0);
    // Frozen, the node stays where it was.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Node("Box")->GetWorldMatrix().m[i / 4][i % 4], world.m[i / 4][i % 4], 1e-9) << i;

    // The pivot is still (0, 1, 0) from the freeze, so the reset has a translation, a scale and a
    // pivot to clear. Scale goes back to 1, not 0.
    RunAll({"move <1, 2, 3>", "scale <2, 3, 4>", "resetxform"});
    ExpectVector(Xform("Box").GetTranslate(), 0, 0, 0);
    ExpectVector(Xform("Box").GetScale(), 1, 1, 1);
    ExpectVector(Xform("Box").GetPivot(), 0, 0, 0);
}

TEST_F(NodeTransformWordsTest, SortFlagsToggleAndSortTheTree) {
    QorStructGlobal& editing = *global.GetEditingState();
    const uint8_t alpha = editing.treeSortFlags[QorStructGlobal::kSortAlphabetical];
    // Automatic sorting is on here, so each of the two toggles sorts and sends one TREE message,
    // which is why the watch below holds exactly two.
    RunAll({"sortflags alpha -toggle"});
    EXPECT_NE(editing.treeSortFlags[QorStructGlobal::kSortAlphabetical], alpha);
    RunAll({"sortflags alpha -toggle"});
    EXPECT_EQ(editing.treeSortFlags[QorStructGlobal::kSortAlphabetical], alpha);
    EXPECT_EQ(Watch(), (std::vector<int32_t>{TREE, TREE}));

    // By name only, reversed: the root's children in descending byte order.
    RunAll({"sortflags auto -off", "sortflags class -off", "sortflags alpha -on", "sortflags reverse -on", "sort"});
    std::vector<std::string> names = ChildNames(Root());
    // Read from the back, a descending list is ascending, so Box before Ball passes. Equal
    // neighbours pass as well.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend())) << names.front();
}

TEST_F(NodeTransformWordsTest, TestRunsChangeNothing) {
    RunAll({"select Box", "move <1, 2, 3>"});
    const std::vector<uint8_t> before = Scene();
    // The move above has already sent messages; dropping them lets the final check demand an empty
    // list.
    listener->messages.clear();
    for (const char* line : {"resetxform", "freezexform", "parameters", "key", "move <5, 5, 5>", "scale <2, 2, 2>",
                             "rotate <1, 1, 1> world", "pivot <1, 1, 1>", "visible false", "sort -refresh",
                             "sortflags alpha -toggle", "properties.renderable false"}) {
        // A test run must give the answer a real run would, here success, and still leave the
        // scene, history and listeners untouched.
        const Outcome outcome = Test(line);
        EXPECT_TRUE(outcome.done) << line << ": " << outcome.text;
    }
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
}

struct UndoCase {
    // Run after the history has been cleared, so what they record is all there is to undo.
    std::vector<std::string> lines;
    int32_t kind;
    // Performing the record clones the node, which hands out ids: the saved id counters differ,
    // so the node's transform and matrices are compared instead of the bytes.
    bool newIds;
    // The lines stand for the properties window's change, inside the step it takes.
    bool propertiesStep = false;
};

class NodeTransformUndoTest : public NodeSceneFixture, public ::testing::WithParamInterface<UndoCase> {
protected:
    // The bytes that undo and redo must reproduce. Comparing bytes is stricter than a tolerance: a
    // matrix rebuilt with a different last bit fails.
    std::vector<uint8_t> State() const {
        if (!GetParam().newIds)
            return Scene();
        const QorWorldNode& box = *Node("Box");
        std::vector<uint8_t> bytes(static_cast<size_t>(box.GetTransform().GetSaveSize(0)));
        box.GetTransform().Save(bytes.data(), 0);
        for (const QorMatrix* m : {&box.GetParentMatrix(), &box.GetWorldMatrix()}) {
            const auto* raw = reinterpret_cast<const uint8_t*>(m->m);
            // Takes the raw bytes of the whole element array; this holds only while m is an array
            // stored inside the matrix and not a pointer.
            bytes.insert(bytes.end(), raw, raw + sizeof(m->m));
        }
        return bytes;
    }
};

TEST_P(NodeTransformUndoTest, UndoAndRedoGiveTheSameBytes) {
    // Starts from a transform with translation, rotation and pivot all set, so a record that
    // forgets one of them cannot pass by restoring defaults.
    RunAll({"select Box", "move <1, 2, 3>", "rotate <10, 20, 30>", "pivot <0, 1, 0>"});
    global.GetHistory().Clear();
    const std::vector<uint8_t> before = State();
    if (GetParam().propertiesStep)
        RunInPropertiesStep("Box", GetParam().lines);
    else
        RunAll(GetParam().lines);
    EXPECT_EQ(NewestRecord()->GetKind(), GetParam().kind);
    const std::vector<uint8_t> after = State();
    // Without a real difference here, the undo and redo checks below would pass for a record that
    // does nothing.
    EXPECT_NE(engine_test::FirstDifference(after, before), -1);
    // The second round undoes a record that has been redone, which fails if redoing spoils the
    // state it saved for undoing. The loops run until the counts reach zero, so a line that pushes
    // several records is covered too.
    for (int round = 0; round < 2; ++round) {
        while (global.GetHistory().GetUndoCount() > 0)
            global.GetHistory().Undo();
        EXPECT_EQ(engine_test::FirstDifference(State(), before), -1) << "after undo";
        while (global.GetHistory().GetRedoCount() > 0)
            global.GetHistory().Redo();
        EXPECT_EQ(engine_test::FirstDifference(State(), after), -1) << "after redo";
    }
}

// A new case needs newIds when its record clones the node, as freezexform does. The property line
// needs propertiesStep because, run by itself, it records nothing.
INSTANTIATE_TEST_SUITE_P(
    Records, NodeTransformUndoTest,
    ::testing::Values(UndoCase{{"resetxform"}, QorHistoryKind::kNodeResetXForm, false},
                      UndoCase{{"freezexform"}, QorHistoryKind::kNodeFreezeXForm, true},
                      UndoCase{{"key"}, QorHistoryKind::kNodeChangeXForm, false},
                      UndoCase{{"properties.renderable false"}, QorHistoryKind::kNodeChangeProperties, false, true}));

} // namespace
