// Undo and redo give the stack back the current transformation (the one the "tr" words act on) it
// had for the record: undo the one before the edit, redo the one the undo found, whatever was
// chosen in between.

#include "engine/DeleteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CurrentTransformation : public delete_test::EngineWords {
protected:
    CurrentTransformation() {
        Run("create polyCube Box");
        Run("select Box");
        Run("trAdd Bend");
        Run("trAdd Twist");
    }

    // The current transformation's name, "none" without one.
    std::string Current() {
        const QorModifier* current = Find("Box")->GetStack().GetCurrent();
        return current != nullptr ? current->GetName().ToStdString() : "none";
    }
    std::string Entry(int index) {
        const QorModifierStackEntry* entry = Find("Box")->GetStack().GetEntry(index);
        return entry != nullptr ? entry->modifier->GetName().ToStdString() : "none";
    }
};

struct Step {
    const char* choose; // chosen before the edit
    const char* edit;
    const char* chooseAfter; // chosen between the edit and its undo
};

class CurrentTransformationWords : public CurrentTransformation, public ::testing::WithParamInterface<Step> {};

TEST_P(CurrentTransformationWords, UndoGivesBackTheOneBeforeAndRedoTheOneTheUndoFound) {
    const Step& step = GetParam();
    Run(step.choose);
    const std::string before = Current();
    Run(step.edit);
    Run(step.chooseAfter);
    const std::string chosen = Current();

    Run("undo");
    EXPECT_EQ(Current(), before);
    Run("redo");
    EXPECT_EQ(Current(), chosen);
    Run("undo");
    EXPECT_EQ(Current(), before);
}

const Step kSteps[] = {
    {"trSelectIndex 0", "trAdd Taper", "trSelectIndex 1"},
    {"trSelectIndex 0", "trAdd Taper", "trSelectPrev"},
    {"trSelectIndex 1", "trRemove", "trSelectIndex 0"},
    {"trSelectIndex 2", "trMoveUp", "trSelectIndex 0"},
    {"trSelectIndex 1", "trMoveDown", "trSelectIndex 2"},
    {"trSelectIndex 2", "trEnable -toggle", "trSelectIndex 0"},
    {"trSelectIndex 1", "trRename \"Bent\"", "trSelectIndex 2"},
    {"trSelectIndex 1", "trCollapse", "trSelectIndex 1"},
    {"trSelectIndex 1", "trCollapseAll", "trSelectIndex 0"},
    {"trSelectIndex 2", "trCollapseAll", "trSelectIndex 0"},
};

INSTANTIATE_TEST_SUITE_P(Words, CurrentTransformationWords, ::testing::ValuesIn(kSteps));

// The words' own sequence: an add makes the new transformation current, its undo gives back the one
// before, a remove leaves none, its undo gives back the removed one.
TEST_F(CurrentTransformation, AddAndRemoveThroughUndoAndRedo) {
    EXPECT_EQ(Current(), "Twist");
    Run("trSelectIndex 0");
    Run("trAdd Taper");
    EXPECT_EQ(Current(), "Taper");
    Run("undo");
    EXPECT_EQ(Current(), Entry(0));
    Run("redo");
    EXPECT_EQ(Current(), "Taper");

    Run("trRemove");
    EXPECT_EQ(Current(), "none");
    Run("undo");
    EXPECT_EQ(Current(), "Taper");
    Run("redo");
    EXPECT_EQ(Current(), "none");
}

} // namespace
