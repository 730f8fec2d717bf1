// The spacing dialog: the curve list, copies spaced along the chosen curve with each change, and
// "Reset", which keeps the curve, the axis and the group.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolSpacing.h"
#include "scenetools/QorToolSpacing.h"

#include <memory>

namespace {

using namespace tooldialogs_test;

// Exercises the spacing dialog on Box with a straight and a curved path. The selection supplies
// the source, the curve list supplies the path, and each typed value makes the tool place its
// copies afresh, so the tests read positions straight from the tool and the world. The count
// includes the source itself, which is why a count of 1 makes no copies. Closing with OK or Cancel
// decides whether the placement survives, and the undo history is read after the dialog and tool
// are gone.
class SpacingDialogTest : public ToolDialogFixture {
protected:
    SpacingDialogTest() {
        Select({box});
        tool = std::make_unique<QorToolSpacing>(Context());
        dialog = std::make_unique<CQorEditToolSpacing>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // Releases the dialog before the tool it refers to. The copies must be read before this call,
    // since they are reached through the tool.
    void Finish() {
        dialog.reset();
        tool.reset();
    }

    // Members are destroyed in reverse order, so this position lets the tool outlive the dialog.
    std::unique_ptr<QorToolSpacing> tool;
    std::unique_ptr<CQorEditToolSpacing> dialog;
};

TEST_F(SpacingDialogTest, OpeningListsTheCurvesAndSpacesNothing) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spacing Tool"));
    EXPECT_EQ(ListTexts(*dialog, CQorEditToolSpacing::kCurveListId), (std::vector<std::string>{"Arc", "Line"}));
    // Curves are listed but none is chosen, so opening leaves the scene alone and OK has nothing
    // to record.
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolSpacing::kCurveListId)->currentIndex(), -1);
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("1"));
    EXPECT_TRUE(Checked(*dialog, 1714));
    EXPECT_TRUE(Checked(*dialog, 1720));
    EXPECT_FALSE(Checked(*dialog, 1721));
    EXPECT_TRUE(Checked(*dialog, 2970));
    EXPECT_TRUE(Checked(*dialog, 1888));
    EXPECT_EQ(Shown(*dialog, 2968), QStringLiteral("Spacing Group"));
    EXPECT_TRUE(SentBy(CQorEditToolSpacing::kSenderName).empty());
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(Undos(), 0);
}

TEST_F(SpacingDialogTest, CopiesFollowTheCurveAndTheCount) {
    Choose(*dialog, CQorEditToolSpacing::kCurveListId, line);
    EXPECT_EQ(tool->curveNodeId, line->GetId());
    // Three objects in all: Box stays at 0 and two copies are added. The line spans x from 0 to
    // 10, so the step is 10 / 2 = 5 and the copies stand at 5 and 10.
    Type(*dialog, 2271, "3");
    ASSERT_EQ(tool->GetCopies().GetCount(), 2);
    EXPECT_VEC_NEAR(Translation(tool->GetCopies().GetAt(0)), 5.0, 0.0, 0.0, 1e-5);
    EXPECT_VEC_NEAR(Translation(tool->GetCopies().GetAt(1)), 10.0, 0.0, 0.0, 1e-5);
    // The two fields are percentages cut from the start and the end of the curve. With 20 each on
    // a length of 10, the row runs from 2 to 8.
    Type(*dialog, 2955, "20");
    Type(*dialog, 2956, "20");
    // The source moves too: it takes the first place in the row.
    EXPECT_VEC_NEAR(Translation(box), 2.0, 0.0, 0.0, 1e-5);
    EXPECT_VEC_NEAR(Translation(tool->GetCopies().GetAt(1)), 8.0, 0.0, 0.0, 1e-5);
    // Without a curve there is nothing to space along.
    Choose(*dialog, CQorEditToolSpacing::kCurveListId, nullptr);
    EXPECT_EQ(tool->GetCopies().GetCount(), 0);
    // The count of 3 outlived the time without a curve, so the two copies return at once.
    Choose(*dialog, CQorEditToolSpacing::kCurveListId, line);
    EXPECT_EQ(tool->GetCopies().GetCount(), 2);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Spacing"});
    // The group exists because its check box is on by default and the name was left as it was.
    EXPECT_NE(Find("Spacing Group"), nullptr);
}

TEST_F(SpacingDialogTest, ResetKeepsTheCurveTheAxisAndTheGroup) {
    Choose(*dialog, CQorEditToolSpacing::kCurveListId, arc);
    Type(*dialog, 2271, "4");
    Type(*dialog, 2955, "10");
    Type(*dialog, 2956, "30");
    // These three clicks invert the opening states of 1714, 1720 and 1721, so Reset has something
    // to put back.
    Click(*dialog, 1714);
    Click(*dialog, 1720);
    Click(*dialog, 1721);
    // Picks axis 2, one of the settings that must survive the reset, like the group switch and the
    // group name below.
    Click(*dialog, 1491);
    Click(*dialog, 1888);
    Type(*dialog, 2968, "Row");
    ASSERT_EQ(tool->primaryAxis, 2);
    Click(*dialog, CQorEditToolDialog::kResetId);
    EXPECT_EQ(Shown(*dialog, 2271), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 2955), QStringLiteral("0"));
    EXPECT_EQ(Shown(*dialog, 2956), QStringLiteral("0"));
    EXPECT_TRUE(Checked(*dialog, 1714));
    EXPECT_TRUE(Checked(*dialog, 1720));
    EXPECT_FALSE(Checked(*dialog, 1721));
    EXPECT_TRUE(Checked(*dialog, 1491));
    // Still off, as the click left it, although the dialog opens with it on.
    EXPECT_FALSE(Checked(*dialog, 1888));
    EXPECT_EQ(Shown(*dialog, 2968), QStringLiteral("Row"));
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolSpacing::kCurveListId)->currentData().toInt(), arc->GetId());
    EXPECT_EQ(tool->curveNodeId, arc->GetId());
    EXPECT_EQ(tool->primaryAxis, 2);
    // With the count back at 1 only the source remains, even though the curve is still chosen.
    EXPECT_EQ(tool->GetCopies().GetCount(), 0);
}

TEST_F(SpacingDialogTest, CancelRemovesTheCopiesAndPutsTheSourceBack) {
    Choose(*dialog, CQorEditToolSpacing::kCurveListId, line);
    Type(*dialog, 2271, "5");
    // Half of the length of 10 is cut from the start, so Box itself moves to 5 and Cancel has a
    // move to revert.
    Type(*dialog, 2955, "50");
    ASSERT_EQ(tool->GetCopies().GetCount(), 4);
    ASSERT_NEAR(Translation(box).x, 5.0, 1e-5);
    Click(*dialog, CQorEditToolDialog::kCancelId);
    EXPECT_EQ(Find("Box_1"), nullptr);
    // The tolerance is zero: the source must get back its exact placement. It is checked before
    // Finish(), so Cancel alone has to do it.
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 0.0);
    Finish();
    EXPECT_EQ(Undos(), 0);
}

} // namespace
