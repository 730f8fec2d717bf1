// The Align dialog: the target list, alignment that follows every control, and "Apply" and "Reset",
// which clear the axes and keep the space, the points and the target.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolAlign.h"
#include "scenetools/QorToolAlign.h"

#include <algorithm>
#include <memory>

namespace {

using namespace tooldialogs_test;

// The boxes that Apply and Reset must clear. 1714 aligns x and 1721 aligns z, as the tests below
// show.
constexpr int32_t kAxisBoxes[] = {1714, 1720, 1721, 1722, 2971, 2972};

// The box is selected before the tool is built from the context, and the dialog then works on that
// tool by reference. Tests read results from the controls, the tool's fields and the position of
// the box.
class AlignDialogTest : public ToolDialogFixture {
protected:
    AlignDialogTest() {
        Select({box});
        tool = std::make_unique<QorToolAlign>(Context());
        dialog = std::make_unique<CQorEditToolAlign>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // The dialog goes first because it refers to the tool. Tests call this before they look at the
    // undo history, so that they see what is left once both are gone.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    bool AnyAxisChecked() const {
        return std::any_of(std::begin(kAxisBoxes), std::end(kAxisBoxes),
                           [this](int32_t id) { return Checked(*dialog, id); });
    }

    // Members are destroyed in reverse order, so the tool must be declared before the dialog that
    // refers to it.
    std::unique_ptr<QorToolAlign> tool;
    std::unique_ptr<CQorEditToolAlign> dialog;
};

TEST_F(AlignDialogTest, TheTargetListHoldsTheNodesOfTheSceneByName) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Align Tool"));
    QComboBox* list = Control<QComboBox>(*dialog, CQorEditToolAlign::kTargetListId);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> texts = ListTexts(*dialog, CQorEditToolAlign::kTargetListId);
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    // Every node but the root, with its id as item data; nothing chosen yet.
    EXPECT_EQ(static_cast<int32_t>(texts.size()), World().GetNodeCount(false) - 1);
    // A missing id makes findData return -1, whose item text is empty, so the name comparison
    // fails for it too.
    for (const QorWorldNode* node : {box, far, group, inner, line, arc})
        EXPECT_EQ(list->itemText(list->findData(node->GetId())).toStdString(), node->GetName().ToStdString());
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->findText(QString::fromStdString(World().GetRoot()->GetName().ToStdString())), -1);
    // The defaults: global space, centre to centre.
    EXPECT_TRUE(Checked(*dialog, 1880));
    EXPECT_TRUE(Checked(*dialog, 2962));
    EXPECT_TRUE(Checked(*dialog, 2966));
    EXPECT_FALSE(AnyAxisChecked());
}

// The chosen target acts at once: with an axis already checked, a new choice in the list moves the
// box without another click.
TEST_F(AlignDialogTest, TheNodesFollowTheTargetChosenAtEachApply) {
    Choose(*dialog, CQorEditToolAlign::kTargetListId, far);
    Click(*dialog, 1714);
    EXPECT_NEAR(Center(box).x, Center(far).x, 1e-9);
    EXPECT_EQ(tool->targetId, far->GetId());
    EXPECT_EQ(SentBy(CQorEditToolAlign::kSenderName).back(), QOR_MESSAGE_UI_XFORM_UPDATE);
    // Another target is read from the list at the next apply.
    Choose(*dialog, CQorEditToolAlign::kTargetListId, inner);
    // The x box is still checked from the first target, so the choice alone moved x.
    EXPECT_NEAR(Center(box).x, Center(inner).x, 1e-9);
    Click(*dialog, 1721);
    EXPECT_NEAR(Center(box).z, 10.0, 1e-9);
    // Without a target the nodes stay where they are.
    Choose(*dialog, CQorEditToolAlign::kTargetListId, nullptr);
    // -1 stands for no target. The box keeps its last alignment and does not return to where it
    // started.
    EXPECT_EQ(tool->targetId, -1);
    EXPECT_NEAR(Center(box).x, Center(inner).x, 1e-9);
    EXPECT_NEAR(Center(box).z, 10.0, 1e-9);
}

// The point radios are moved off their centre defaults first, so that keeping them can be told
// apart from going back to the defaults.
TEST_F(AlignDialogTest, ApplyAndResetClearTheAxesAndKeepTheRest) {
    Choose(*dialog, CQorEditToolAlign::kTargetListId, far);
    // 2960 selects the minimum as target point and 2965 the maximum as source point, as the tool's
    // fields confirm below.
    Click(*dialog, 2960);
    Click(*dialog, 2965);
    Click(*dialog, 1714);
    Click(*dialog, 2971);
    // Remembered before Apply, because clearing the axes afterwards must not move the box.
    const double aligned = Center(box).x;
    Click(*dialog, CQorEditToolDialog::kApplyId);
    // Apply records its undo step while the dialog stays open.
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Align"});
    EXPECT_FALSE(AnyAxisChecked());
    EXPECT_TRUE(Checked(*dialog, 2960));
    EXPECT_TRUE(Checked(*dialog, 2965));
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolAlign::kTargetListId)->currentData().toInt(), far->GetId());
    EXPECT_EQ(tool->targetPoint, QorToolAlign::kPointMinimum);
    EXPECT_EQ(tool->sourcePoint, QorToolAlign::kPointMaximum);
    EXPECT_EQ(tool->targetId, far->GetId());
    EXPECT_NEAR(Center(box).x, aligned, 1e-9);

    Click(*dialog, 1881);
    Click(*dialog, 1720);
    // Makes sure an axis is set again after Apply; otherwise the check after Reset would pass
    // without Reset doing anything.
    ASSERT_TRUE(Checked(*dialog, 1720));
    Click(*dialog, CQorEditToolDialog::kResetId);
    EXPECT_FALSE(AnyAxisChecked());
    EXPECT_TRUE(Checked(*dialog, 1881));
    EXPECT_TRUE(Checked(*dialog, 2960));
    EXPECT_TRUE(Checked(*dialog, 2965));
    EXPECT_EQ(tool->space, 1);
    EXPECT_EQ(tool->targetId, far->GetId());
    // Reset puts the nodes back where Apply left them.
    EXPECT_NEAR(Center(box).x, aligned, 1e-9);
}

TEST_F(AlignDialogTest, CancelPutsTheNodesBack) {
    Choose(*dialog, CQorEditToolAlign::kTargetListId, far);
    Click(*dialog, 1714);
    // The box must really have moved, or finding it at 0 after Cancel would prove nothing.
    ASSERT_GT(Center(box).x, 1.0);
    Click(*dialog, CQorEditToolDialog::kCancelId);
    EXPECT_NEAR(Center(box).x, 0.0, 1e-9);
    Finish();
    EXPECT_EQ(Undos(), 0);
}

TEST_F(AlignDialogTest, OkKeepsOneStep) {
    Choose(*dialog, CQorEditToolAlign::kTargetListId, far);
    Click(*dialog, 1714);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Align"});
    // One undo is enough to bring the box back to x = 0, so the whole alignment is held in that
    // step.
    History().Undo();
    EXPECT_NEAR(Center(box).x, 0.0, 1e-9);
}

} // namespace
