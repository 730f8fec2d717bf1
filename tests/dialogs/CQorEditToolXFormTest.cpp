// The XForm type-in dialog: typed values move the selected nodes live, "Apply" keeps one undo step
// and starts again from the new placement, "Cancel" reverts, Escape and Enter do not.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolXForm.h"
#include "scenetools/QorToolXForm.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <memory>

namespace {

using namespace tooldialogs_test;

// Checks the type-in dialog against the placements of two nodes, Box at x 0 and Far at x 5. A
// typed value goes from the field to the tool, which places the nodes relative to where they stood
// when the session began or was last applied, and then the views are told. Apply records a step
// and makes the current placement the new start. What remains is recorded when the tool is
// destroyed, so the undo history is complete only after Finish(), while placements can be checked
// as soon as a button is pressed.
class XFormDialogTest : public ToolDialogFixture {
protected:
    XFormDialogTest() {
        Select({box, far});
        tool = std::make_unique<QorToolXForm>(Context());
        dialog = std::make_unique<CQorEditToolXForm>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // The word deletes the tool after the dialog, which keeps what is left as one undo step.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    double X(const QorWorldNode* node) const { return Translation(node).x; }

    // Must stay above the dialog, which refers to it and is therefore to be destroyed first.
    std::unique_ptr<QorToolXForm> tool;
    std::unique_ptr<CQorEditToolXForm> dialog;
};

TEST_F(XFormDialogTest, OpeningShowsTheDefaultsAndMovesNothing) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("XForm Type-In Tool"));
    for (int32_t id : {1005, 1006, 1007, 1202, 1203, 1204})
        EXPECT_EQ(Shown(*dialog, id), QStringLiteral("0")) << id;
    // Scale is typed in percent, so 100 is the neutral value where offsets and angles have 0.
    for (int32_t id : {1205, 1206, 1207})
        EXPECT_EQ(Shown(*dialog, id), QStringLiteral("100")) << id;
    EXPECT_TRUE(Checked(*dialog, 1880));
    EXPECT_EQ(tool->applied, 0);
    EXPECT_TRUE(SentBy(CQorEditToolXForm::kSenderName).empty());
    Click(*dialog, CQorEditToolDialog::kOkId);
    EXPECT_FALSE(dialog->isVisible());
    Finish();
    // Closing without a change must not leave an empty step in the history.
    EXPECT_EQ(Undos(), 0);
}

TEST_F(XFormDialogTest, ATypedValueMovesTheNodesAndTellsTheViews) {
    Type(*dialog, 1005, "3");
    // The offset is added to each node's own position: 0 + 3 and 5 + 3.
    EXPECT_DOUBLE_EQ(X(box), 3.0);
    EXPECT_DOUBLE_EQ(X(far), 8.0);
    // One typed value gives exactly one pair of messages, the view update before the transform
    // update.
    EXPECT_EQ(SentBy(CQorEditToolXForm::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE}));
    // The recorder keeps each message with its parameter, so the last two entries show the values
    // sent along.
    const std::vector<std::pair<int32_t, int32_t>> tail(recorder.messages.end() - 2, recorder.messages.end());
    EXPECT_EQ(tail, (std::vector<std::pair<int32_t, int32_t>>{{QOR_MESSAGE_UI_VIEW_UPDATE, 255},
                                                              {QOR_MESSAGE_UI_XFORM_UPDATE, 1}}));
    // A value out of range is clamped by the field.
    Type(*dialog, 1205, "20000");
    EXPECT_EQ(Shown(*dialog, 1205), QStringLiteral("10000"));
    // The tool receives the clamped value, not the 20000 that was typed.
    EXPECT_DOUBLE_EQ(tool->scaleX, 10000.0);
}

TEST_F(XFormDialogTest, ARightClickOnASpinnerGoesBackToTheDefault) {
    // Both values are moved off their defaults first, so each of the two right clicks has
    // something to undo.
    Type(*dialog, 1205, "50");
    Type(*dialog, 1005, "2");
    ASSERT_DOUBLE_EQ(tool->scaleX, 50.0);
    for (int32_t id : {2845, 2854}) {
        auto* spinner = Control<CQorSpinnerControl>(*dialog, id);
        ASSERT_NE(spinner, nullptr) << id;
        QTest::mousePress(spinner, Qt::RightButton, Qt::NoModifier, spinner->rect().center());
        QTest::mouseRelease(spinner, Qt::RightButton, Qt::NoModifier, spinner->rect().center());
    }
    // The tool and the nodes follow the reset as well as the field: scale returns to 100 and Box
    // to x 0.
    EXPECT_DOUBLE_EQ(tool->scaleX, 100.0);
    EXPECT_EQ(Shown(*dialog, 1205), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(X(box), 0.0);
}

TEST_F(XFormDialogTest, ApplyKeepsThePlacementAndTheSameValuesMoveAgain) {
    Type(*dialog, 1005, "5");
    Type(*dialog, 1206, "200");
    ASSERT_DOUBLE_EQ(X(box), 5.0);
    Click(*dialog, CQorEditToolDialog::kApplyId);
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool XForm"});
    // The fields go back to neutral while Box stays at 5, because the applied placement is now the
    // base.
    EXPECT_EQ(Shown(*dialog, 1005), QStringLiteral("0"));
    EXPECT_EQ(Shown(*dialog, 1206), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(X(box), 5.0);
    EXPECT_TRUE(dialog->isVisible());
    // The same number moves the nodes again, 5 + 5 = 10 for Box and 10 + 5 = 15 for Far, because
    // it counts from the applied placement.
    Type(*dialog, 1005, "5");
    EXPECT_DOUBLE_EQ(X(box), 10.0);
    EXPECT_DOUBLE_EQ(X(far), 15.0);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Tool XForm", "Tool XForm"}));
    // Each undo takes back one session part: Box goes from 10 to 5, then to 0, and Far ends at its
    // original 5.
    History().Undo();
    EXPECT_DOUBLE_EQ(X(box), 5.0);
    History().Undo();
    EXPECT_DOUBLE_EQ(X(box), 0.0);
    EXPECT_DOUBLE_EQ(X(far), 5.0);
}

TEST_F(XFormDialogTest, ApplyThenOkWithoutChangesLeavesOneStep) {
    Type(*dialog, 1005, "2");
    Click(*dialog, CQorEditToolDialog::kApplyId);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    // Apply already recorded the move, and OK finds nothing new to add.
    EXPECT_EQ(Undos(), 1);
}

TEST_F(XFormDialogTest, CancelPutsTheNodesBackAndLeavesNoStep) {
    Click(*dialog, 1881);
    EXPECT_EQ(tool->space, 1);
    Type(*dialog, 1005, "4");
    Type(*dialog, 1203, "90");
    // Makes sure the nodes really moved, or the checks after Cancel would pass without any revert.
    ASSERT_NE(X(box), 0.0);
    Click(*dialog, CQorEditToolDialog::kCancelId);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Checked before Finish(), so the revert must come from Cancel and not from the tool's
    // destruction.
    EXPECT_DOUBLE_EQ(X(box), 0.0);
    EXPECT_DOUBLE_EQ(X(far), 5.0);
    EXPECT_DOUBLE_EQ(Angles(box).y, 0.0);
    Finish();
    EXPECT_EQ(Undos(), 0);
}

TEST_F(XFormDialogTest, EscapeKeepsTheResultAsOkDoes) {
    Type(*dialog, 1005, "4");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // Escape normally rejects a QDialog; here it has to count as accepting, so the move is kept
    // and recorded.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(X(box), 4.0);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool XForm"});
}

TEST_F(XFormDialogTest, TheCloseBoxKeepsTheResult) {
    Type(*dialog, 1007, "-2");
    // Takes the same path as the window's close box, which must neither revert the move nor lose
    // its undo step.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_DOUBLE_EQ(Translation(box).z, -2.0);
    Finish();
    EXPECT_EQ(Undos(), 1);
}

TEST_F(XFormDialogTest, EnterAppliesTheFieldAndKeepsTheDialogOpen) {
    CQorNumericEdit* edit = Edit(*dialog, 1006);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // Selecting the text first makes the 7 replace the 0 shown instead of joining it.
    edit->selectAll();
    QTest::keyClicks(edit, "7");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // Return commits the value and gives up the focus, where a plain QDialog could have pressed
    // its default button.
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_DOUBLE_EQ(Translation(box).y, 7.0);
    // Enter in a field that is not being typed in closes nothing either.
    QTest::keyClick(dialog.get(), Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible());
}

// A typed scale whose result is not finite (Far scaled near the range of a double, 100 times more)
// is refused as the "scale" word refuses it: Far keeps its placement, the field shows the value
// placed last, and closing keeps only what was taken.
TEST_F(XFormDialogTest, AValueWhoseResultIsNotFiniteIsRefusedAsTheWordRefusesIt) {
    // The fixture's tool was built for Box and Far, so this session has to end before the
    // selection changes.
    dialog.reset();
    tool.reset();
    Select({far});
    // A double reaches about 1.8e308. The scale of 1e307 still fits, but 100 times more, 1e309,
    // overflows to infinity.
    Run("scale <1e307, 1, 1>");
    const QorVector scale = far->GetTransform().GetScale();
    QorString answer;
    EXPECT_FALSE(global.GetScriptManager().ExecuteWithResult(QorString("scale <100, 1, 1> world"), answer));
    EXPECT_EQ(answer.ToStdString(), "The transformation would hold a value that is not finite.");
    // Compared exactly, since a refused command must not touch the value at all.
    EXPECT_EQ(far->GetTransform().GetScale().x, scale.x);
    // Drops the step left by the scale command, so the count at the end covers the dialog alone.
    global.GetHistory().Clear();

    tool = std::make_unique<QorToolXForm>(Context());
    dialog = std::make_unique<CQorEditToolXForm>(*tool);
    Show(*dialog);
    // 10000 percent is the factor 100, the same one the script command was refused for.
    Type(*dialog, 1205, "10000");
    EXPECT_EQ(Shown(*dialog, 1205), QStringLiteral("100"));
    EXPECT_EQ(far->GetTransform().GetScale().x, scale.x);
    EXPECT_DOUBLE_EQ(X(far), 5.0);

    Type(*dialog, 1005, "2");
    EXPECT_DOUBLE_EQ(X(far), 7.0);
    // Refused again, now after an accepted move: only the scale field falls back, while the offset
    // of 2 and the position 7 stay.
    Type(*dialog, 1205, "10000");
    EXPECT_EQ(Shown(*dialog, 1205), QStringLiteral("100"));
    EXPECT_EQ(Shown(*dialog, 1005), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(X(far), 7.0);
    EXPECT_EQ(far->GetTransform().GetScale().x, scale.x);
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(Undos(), 1);
    History().Undo();
    EXPECT_DOUBLE_EQ(X(far), 5.0);
}

} // namespace
