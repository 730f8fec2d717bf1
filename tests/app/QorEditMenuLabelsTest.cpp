// The Edit menu's Undo and Redo entries over a recorded sequence of steps made with the real
// widgets: each entry names the step its command undoes or redoes.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "command/QorScriptManager.h"
#include "core/QorEditMenu.h"
#include "core/QorHistoryManager.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QorMenuBuilder.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using app_test::AppFixture;

class QorEditMenuLabelsTest : public AppFixture {
protected:
    // Searches the menu bar's descendants, so entries inside submenus are found too; null when no
    // action carries the id.
    QAction* MenuAction(int32_t commandId) {
        for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == commandId)
                return action;
        return nullptr;
    }

    // A missing entry gives a readable text instead of a null access, and so shows up as an
    // ordinary label mismatch.
    std::string Label(int32_t commandId) {
        QAction* action = MenuAction(commandId);
        return action != nullptr ? action->text().toStdString() : "(no entry)";
    }

    // A drag in the view with the tool of the key, which chooses the tool as the user does.
    void Drag(CQorEditView* view, Qt::Key key, int32_t idleCursor) {
        // The view needs the focus before the key is sent. No mouse move precedes the press, so
        // the cursor is set by hand after the tool is chosen: 5 with the M key, 7 with R.
        view->setFocus();
        QTest::keyClick(view, key);
        view->SetViewCursor(idleCursor);
        QTest::mousePress(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mouseMove(view->GetPane(), QPoint(340, 290));
        QTest::mouseRelease(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 290));
    }
};

} // namespace

TEST_F(QorEditMenuLabelsTest, UndoAndRedoNameTheStepsTheyWillPerform) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    // Steps recorded while the application started would otherwise remain beneath the ones made
    // here.
    Global().GetHistory().Clear();
    // The trigger helper below uses the found action without a check, so both entries must exist
    // before the steps begin.
    ASSERT_NE(MenuAction(QorEditMenu::kUndoCommandId), nullptr);
    ASSERT_NE(MenuAction(QorEditMenu::kRedoCommandId), nullptr);
    QorWorldNode* root = Global().GetWorld()->GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i)
        root->GetChild(i)->GetTransform().SetVisible(false);

    // The labels are the full action texts, including the tab and the shortcut after it. No text
    // for an empty undo list is needed, because the create step is never undone.
    const std::string nothing = "Redo - Nothing to Redo\tCtrl-y";
    const std::string undoCreate = "Undo - Create Cube\tCtrl-z";
    const std::string undoMove = "Undo - XForm Move Cube\tCtrl-z";
    const std::string undoRotate = "Undo - XForm Rotate Cube\tCtrl-z";
    const std::string redoMove = "Redo - XForm Move Cube\tCtrl-y";
    const std::string redoRotate = "Redo - XForm Rotate Cube\tCtrl-y";
    const auto trigger = [this](int32_t id) { MenuAction(id)->trigger(); };
    // Null until the create step has run; the lambdas hold it by reference and so see the cube
    // once it is found.
    QorWorldNode* cube = nullptr;
    // The cube's place and turn, to show that each command performed the step its label named.
    const auto pose = [&cube] {
        if (cube == nullptr)
            return std::string("none");
        const QorVector& t = cube->GetTransform().GetTranslate();
        const QorVector& r = cube->GetTransform().GetRotate();
        char text[128];
        // Poses are compared as text with six decimals, so differences too small to show there do
        // not count.
        std::snprintf(text, sizeof text, "%.6f %.6f %.6f | %.6f %.6f %.6f", t.x, t.y, t.z, r.x, r.y, r.z);
        return std::string(text);
    };

    // Each row holds a step, the two labels expected after it and the index of the expected pose.
    // After create, move and rotate, the first undo leaves the move as the next step to undo and
    // the rotate as the one to redo, with the cube back in pose 1.
    const struct {
        const char* step;
        std::function<void()> run;
        std::string undo;
        std::string redo;
        int pose; // the pose after the step: 0 made, 1 moved, 2 moved and turned
    } steps[] = {
        {"create",
         [&] {
             ASSERT_TRUE(Global().GetScriptManager().Execute("create polyCube \"Cube\""));
             cube = Global().GetWorld()->FindNodeByName("Cube", false);
             ASSERT_NE(cube, nullptr);
             // The cube has to be selected before the drags, which are expected to move and rotate
             // it.
             Global().GetSelection().SelectOnly(cube->GetId());
         },
         undoCreate, nothing, 0},
        {"move", [&] { Drag(view, Qt::Key_M, 5); }, undoMove, nothing, 1},
        {"rotate", [&] { Drag(view, Qt::Key_R, 7); }, undoRotate, nothing, 2},
        {"undo", [&] { trigger(QorEditMenu::kUndoCommandId); }, undoMove, redoRotate, 1},
        {"undo", [&] { trigger(QorEditMenu::kUndoCommandId); }, undoCreate, redoMove, 0},
        {"redo", [&] { trigger(QorEditMenu::kRedoCommandId); }, undoMove, redoRotate, 1},
        {"redo", [&] { trigger(QorEditMenu::kRedoCommandId); }, undoRotate, nothing, 2},
        {"undo", [&] { trigger(QorEditMenu::kUndoCommandId); }, undoMove, redoRotate, 1},
    };
    std::string poses[3];
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        // A failed ASSERT inside a step's lambda leaves only that lambda, so the loop has to stop
        // here before later steps use a missing cube.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Label(QorEditMenu::kUndoCommandId), s.undo);
        EXPECT_EQ(Label(QorEditMenu::kRedoCommandId), s.redo);
        // The first visit to a pose records it and later visits must match. Pose 1 is recorded
        // after the move and compared again after the fourth, sixth and eighth steps.
        if (poses[s.pose].empty())
            poses[s.pose] = pose();
        EXPECT_EQ(pose(), poses[s.pose]);
    }
    // Without these two checks, drags that changed nothing would give three equal poses and pass
    // every comparison above.
    EXPECT_NE(poses[0], poses[1]);
    EXPECT_NE(poses[1], poses[2]);
}
