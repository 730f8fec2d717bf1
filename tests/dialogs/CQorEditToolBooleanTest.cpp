// The Boolean dialog: the operand lists, the result rebuilt with each change, the joins switched
// off by the one-surface operations, the threshold that waits for "Rebuild Surface(s)", and what
// "OK" and "Cancel" leave.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolBoolean.h"
#include "scenetools/QorToolBoolean.h"

#include <memory>

namespace {

using namespace tooldialogs_test;

// Drives the Boolean dialog through its numbered controls and checks the tool beneath it and the
// world after closing. Each test gets a fresh tool that reads its operands from the selection and
// a dialog that refers to that tool, shown before the body runs. Clicks and typed values pass
// through the dialog into the tool, which replaces its result node, so a changed node id is the
// sign of a rebuild. The tests that look at the undo history destroy the dialog and then the tool
// first.
constexpr int32_t kJoins[] = {2992, 2993, 2994};

class BooleanDialogTest : public ToolDialogFixture {
protected:
    BooleanDialogTest() {
        // The selection must be made before the tool is constructed: the first node becomes
        // operand A and the second operand B.
        Select({box, far});
        tool = std::make_unique<QorToolBoolean>(Context());
        dialog = std::make_unique<CQorEditToolBoolean>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // Ends the session in the order the references demand, dialog first. Ids needed later must be
    // read before this, because the tool is gone afterwards.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    // Gives -1 when there is no result, so one integer comparison covers both a replaced node and
    // a missing one.
    int32_t ResultId() const { return tool->GetResult() != nullptr ? tool->GetResult()->GetId() : -1; }
    static bool Visible(const QorWorldNode* node) { return node->GetTransform().IsVisible(); }

    // Declared before the dialog so that it is destroyed after it when a test ends without
    // Finish().
    std::unique_ptr<QorToolBoolean> tool;
    std::unique_ptr<CQorEditToolBoolean> dialog;
};

TEST_F(BooleanDialogTest, OpensOnTheSelectedPairAndBuildsAtOnce) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Boolean Tool"));
    const std::vector<std::string> objects = ListTexts(*dialog, CQorEditToolBoolean::kListAId);
    EXPECT_EQ(ListTexts(*dialog, CQorEditToolBoolean::kListBId), objects);
    // The comparison is that of std::string, by byte value, so capitals sort before small letters.
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end()));
    for (const char* name : {"Box", "Far", "Inner"})
        EXPECT_NE(std::find(objects.begin(), objects.end(), name), objects.end()) << name;
    EXPECT_EQ(std::find(objects.begin(), objects.end(), "Line"), objects.end());
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolBoolean::kListAId)->currentData().toInt(), box->GetId());
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolBoolean::kListBId)->currentData().toInt(), far->GetId());
    EXPECT_GT(Shown(*dialog, 2984).toInt(), 0);
    EXPECT_GT(Shown(*dialog, 1468).toInt(), 0);
    EXPECT_TRUE(Checked(*dialog, 1881));
    EXPECT_TRUE(Checked(*dialog, 2991));
    EXPECT_TRUE(Checked(*dialog, 2986));
    EXPECT_TRUE(Checked(*dialog, 2000));
    EXPECT_EQ(Shown(*dialog, 2996), QStringLiteral("0.01"));
    EXPECT_EQ(Shown(*dialog, 2982), QStringLiteral("Boolean Object"));
    EXPECT_NE(tool->GetResult(), nullptr);
    // The views are told; no transform changed.
    EXPECT_EQ(SentBy(CQorEditToolBoolean::kSenderName), std::vector<int32_t>{QOR_MESSAGE_UI_VIEW_UPDATE});
}

TEST_F(BooleanDialogTest, OneSurfaceOperationsSwitchTheJoinsOff) {
    // Operation 0 leaves the joins enabled, so a join can be picked first and its loss observed
    // below.
    Click(*dialog, 1880);
    Click(*dialog, 2993);
    ASSERT_EQ(tool->outputMode, 2);
    // Moves from operation 0 to 4, which must force the output mode from 2 back to 0 as well as
    // disable the three buttons.
    Click(*dialog, 2989);
    EXPECT_EQ(tool->operation, 4);
    EXPECT_TRUE(Checked(*dialog, 2991));
    EXPECT_EQ(tool->outputMode, 0);
    for (int32_t id : kJoins)
        EXPECT_FALSE(Enabled(*dialog, id)) << id;
    Click(*dialog, 1880);
    EXPECT_EQ(tool->operation, 0);
    for (int32_t id : kJoins)
        EXPECT_TRUE(Enabled(*dialog, id)) << id;
    // Returning to operation 0 enables the joins again but does not bring back the earlier choice
    // of 2993.
    EXPECT_TRUE(Checked(*dialog, 2991));
}

TEST_F(BooleanDialogTest, TheThresholdWaitsForRebuild) {
    Click(*dialog, 1880);
    const int32_t built = ResultId();
    // Without a first result the comparisons of ids below would prove nothing.
    ASSERT_NE(built, -1);
    EXPECT_GT(Shown(*dialog, 2981).toInt(), 0);
    Type(*dialog, 2996, "0.5");
    EXPECT_DOUBLE_EQ(tool->threshold, 0.5);
    // The tool already holds 0.5 here, yet the node is still the one built with the old threshold.
    EXPECT_EQ(ResultId(), built);
    Click(*dialog, CQorEditToolBoolean::kRebuildId);
    EXPECT_NE(ResultId(), built);
    // Rules out that the id differs only because the result disappeared.
    EXPECT_NE(ResultId(), -1);
    // Any other change builds again at once.
    const int32_t rebuilt = ResultId();
    Click(*dialog, 2000);
    EXPECT_NE(ResultId(), rebuilt);
}

TEST_F(BooleanDialogTest, TheSameNodeTwiceOrNoneBuildsNothing) {
    Click(*dialog, 1880);
    // Both lists now name Box. The tool accepts the id as operand B but drops the result, and the
    // result's counts fall to 0.
    Choose(*dialog, CQorEditToolBoolean::kListBId, box);
    EXPECT_EQ(tool->GetOperandB(), box->GetId());
    EXPECT_EQ(tool->GetResult(), nullptr);
    EXPECT_EQ(Shown(*dialog, 1852), QStringLiteral("0"));
    EXPECT_EQ(Shown(*dialog, 2981), QStringLiteral("0"));
    Choose(*dialog, CQorEditToolBoolean::kListAId, nullptr);
    EXPECT_EQ(tool->GetOperandA(), -1);
    EXPECT_EQ(Shown(*dialog, 2984), QStringLiteral("0"));
    EXPECT_EQ(tool->GetResult(), nullptr);
    // B is still Box, so a different A is enough to make the pair valid and build again.
    Choose(*dialog, CQorEditToolBoolean::kListAId, inner);
    EXPECT_NE(tool->GetResult(), nullptr);
}

TEST_F(BooleanDialogTest, OkKeepsOneStepAndTheOperandsVisible) {
    Click(*dialog, 1880);
    // Hides both operands during the session, which gives OK something to restore.
    Click(*dialog, 2987);
    EXPECT_FALSE(Visible(box));
    EXPECT_FALSE(Visible(far));
    // Taken while the tool still exists; the id is later looked up in the world itself.
    const int32_t result = ResultId();
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Boolean Objects"});
    EXPECT_TRUE(Visible(box));
    EXPECT_TRUE(Visible(far));
    EXPECT_NE(World().FindNode(result, false), nullptr);
}

TEST_F(BooleanDialogTest, CancelRemovesTheResult) {
    Click(*dialog, 1880);
    Click(*dialog, 2987);
    const int32_t result = ResultId();
    Click(*dialog, CQorEditToolDialog::kCancelId);
    Finish();
    EXPECT_EQ(Undos(), 0);
    // The lookup by id shows that the node has left the world, not merely that the tool let go of
    // it.
    EXPECT_EQ(World().FindNode(result, false), nullptr);
    EXPECT_TRUE(Visible(box));
    EXPECT_TRUE(Visible(far));
}

} // namespace
