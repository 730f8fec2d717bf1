// The main frame as the engine's focus seam, and Escape: it still raises the cancel flag, but a
// dialog or a top-level panel closes on it while a hosted panel stays.

#include "app/AppTestSupport.h"

#include "dialogs/CQorEditRenderSetup.h"
#include "scene/QorStructGlobal.h"
#include "ui/controls/CQorEditDialog.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using app_test::AppFixture;

// These tests drive the main frame through the real editing state and synthetic key presses, then
// read back which widget holds the focus and whether the cancel flag is set. ViewFocus starts the
// application before each test and gives access to the editing state, whose activeView index
// decides where FocusActiveView sends the focus. EscapeKey builds on that fixture and adds a read
// of the cancel flag that also resets it, so one test can check several key presses in turn.
class ViewFocus : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    QorStructGlobal& Editing() { return *Global().GetEditingState(); }
};

TEST_F(ViewFocus, TheActiveViewsPaneTakesTheFocus) {
    // Neighbouring values differ, so from the second pass on, a call that left the focus where it
    // was would fail.
    for (int32_t active : {2, 0, 3, 1}) {
        Editing().activeView = active;
        Editing().FocusActiveView();
        EXPECT_EQ(Frame().focusWidget(), Frame().GetViews()[static_cast<size_t>(active)]) << active;
    }
}

TEST_F(ViewFocus, TheSingleViewTakesItInTheOneViewLayout) {
    Frame().ToggleViewLayout();
    ASSERT_TRUE(Frame().IsSingleView());
    // Index 2 is set on purpose: with a single view the focus must still land on widget 0, not on
    // widget 2.
    Editing().activeView = 2;
    Editing().FocusActiveView();
    EXPECT_EQ(Frame().focusWidget(), Frame().GetViews()[0]);
    EXPECT_FALSE(Frame().IsExiting());
}

TEST_F(ViewFocus, EnterInAHostedPanelGivesTheFocusBackToTheView) {
    Editing().activeView = 1;
    auto* panel = new CQorEditDialog(Frame().GetAnimationToolBar());
    auto* field = new QLineEdit(panel);
    Frame().GetAnimationToolBar()->setWidget(panel);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    // isVisibleTo asks whether the panel itself was hidden, which holds even if the frame is not
    // on screen.
    EXPECT_TRUE(panel->isVisibleTo(&Frame()));
    EXPECT_EQ(Frame().focusWidget(), Frame().GetViews()[1]);
}

class EscapeKey : public ViewFocus {
protected:
    bool Cancelled() {
        const bool cancelled = Global().GetKeyState().IsCancelRequested();
        // Clearing after the read means a later true can only come from a later key press.
        Global().GetKeyState().ClearCancelFlag();
        return cancelled;
    }
};

TEST_F(EscapeKey, TheRenderSetupDialogClosesAndTheCancelFlagIsSet) {
    // A flag left over from start-up would otherwise satisfy the final check.
    Global().GetKeyState().ClearCancelFlag();
    CQorEditRenderSetup dialog(Global(), &Frame());
    dialog.show();
    ASSERT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Cancelled());
}

TEST_F(EscapeKey, ATopLevelPanelClosesAndAHostedOneStays) {
    Global().GetKeyState().ClearCancelFlag();
    CQorEditDialog window(&Frame(), CQorEditDialog::Placement::kTopLevel);
    auto* typed = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(typed);
    window.show();
    // The key goes to the child field, so closing must work when the panel itself is not the
    // target.
    QTest::keyClick(typed, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Cancelled());

    // isVisible is true only when every ancestor is shown, so the frame must be shown before the
    // hosted panel is checked.
    Frame().show();
    auto* hosted = new CQorEditDialog(Frame().GetAnimationToolBar());
    auto* field = new QLineEdit(hosted);
    Frame().GetAnimationToolBar()->setWidget(hosted);
    ASSERT_TRUE(hosted->isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(hosted->isVisible());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Cancelled());
}

TEST_F(EscapeKey, InAViewItIsStillConsumed) {
    Frame().show();
    CQorEditView* view = Frame().GetViews()[0];
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(Cancelled());
    EXPECT_TRUE(Frame().isVisible());
}

} // namespace
