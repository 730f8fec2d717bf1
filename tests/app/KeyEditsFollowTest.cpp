// A key changed in the animation editor, and its undo and redo from the Edit menu, as a user does
// them in the main window: the object moves in the views at once, the time bar's key marks and the
// editor's fields follow the keys, the undo gives back the picture and the marks of before and the
// redo those of the edit.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"

#include "app/AnimationEditorInput.h"
#include "command/QorScriptManager.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorStructAnimation.h"
#include "editors/animation/CQorEditAnimation.h"
#include "raster/QorCurveView.h"
#include "raster/QorTimeBar.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/UserInput.h"
#include "ui/bars/CQorEditToolBarAnimation.h"
#include "ui/controls/CQorMultiTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>

#include <set>
#include <string>

namespace {

using app_test::EditorSmokeFixture;
namespace user = vantor_test::user;

class KeyEditsFollowTest : public EditorSmokeFixture {
protected:
    // The frames the time bar marks as keyed.
    std::set<int32_t> KeyMarks() {
        std::set<int32_t> frames;
        for (const QorTimeBar::Mark& mark : Frame().GetAnimationBar()->GetTimeBarLayout().marks)
            if (mark.line.element == QorTimeBar::kKeyMark)
                frames.insert(mark.frame);
        return frames;
    }
    bool Undo() { return ChooseEdit(QStringLiteral("Undo")); }
};

// Fault: the edit sent its animation update, which nobody answered by working the scene out again,
// and the undo sent only the controllers' notice, which the time bar and the fields did not follow.
TEST_F(KeyEditsFollowTest, AKeyEditMovesTheObjectAtOnceAndItsUndoTakesTheMarksBack) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube \"Keyed\"")));
    QorWorldNode* cube = Global().GetWorld()->FindNodeByName(QorString("Keyed"), false);
    ASSERT_NE(cube, nullptr);
    QorController* x = cube->GetTransform().GetAt(0);
    ASSERT_EQ(x->GetName().ToStdString(), "Translate X");
    x->InsertKey(QorControllerKey(0.0f, 0.0));
    x->InsertKey(QorControllerKey(20.0f, 0.0));
    // Between the keys: the current frame's mark would hide a key mark.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("time 10")));
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_REFRESH, 255, 0);
    ASSERT_EQ(KeyMarks(), (std::set<int32_t>{0, 20}));

    CQorEditAnimation* editor = app_test::OpenAnimationEditor(Frame());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(app_test::ChooseChannel(*editor, "Keyed", "Translate X"));
    ASSERT_EQ(editor->GetSelectionKind(), QorCurveView::kSelectChannel);
    const QImage before = FrontView();
    const double atStart = cube->GetWorldMatrix().m[0][3];
    const int frameUpdates = static_cast<int>(SendersOf(QOR_MESSAGE_UI_XFORM_UPDATE).size());

    // The channel raised by 2: the cube stands 2 further at the current time, in every view and on
    // the Nodes page.
    Enter(editor->GetValueEdit(), QStringLiteral("2"));
    ASSERT_EQ(x->GetKey(0)->GetValue(), 2.0);
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], atStart + 2.0, 1e-9);
    EXPECT_GT(static_cast<int>(SendersOf(QOR_MESSAGE_UI_XFORM_UPDATE).size()), frameUpdates);
    const QImage raised = FrontView();
    EXPECT_TRUE(raised != before);

    const int editUpdates = static_cast<int>(SendersOf(QOR_MESSAGE_UI_XFORM_UPDATE).size());
    ASSERT_TRUE(Undo());
    ASSERT_EQ(x->GetKey(0)->GetValue(), 0.0);
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], atStart, 1e-9);
    EXPECT_GT(static_cast<int>(SendersOf(QOR_MESSAGE_UI_XFORM_UPDATE).size()), editUpdates);
    EXPECT_TRUE(FrontView() == before);
    EXPECT_EQ(editor->GetValueEdit()->text(), QStringLiteral("0"));
    // Redo gives back what the edit showed.
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Edit", "Redo"));
    QApplication::processEvents();
    ASSERT_EQ(x->GetKey(0)->GetValue(), 2.0);
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], atStart + 2.0, 1e-9);
    EXPECT_TRUE(FrontView() == raised);
    EXPECT_EQ(editor->GetValueEdit()->text(), QStringLiteral("2"));

    // The channel shifted to time 5: the marks move with it, and back with its undo.
    ASSERT_TRUE(user::Activate(editor));
    Enter(editor->GetTimeEdit(), QStringLiteral("5"));
    ASSERT_EQ(x->GetKey(0)->GetTime(), 5.0f);
    EXPECT_EQ(KeyMarks(), (std::set<int32_t>{5, 25}));
    ASSERT_TRUE(Undo());
    ASSERT_EQ(x->GetKey(0)->GetTime(), 0.0f);
    EXPECT_EQ(KeyMarks(), (std::set<int32_t>{0, 20}));
    EXPECT_EQ(editor->GetTimeEdit()->text(), QStringLiteral("0"));
    // Enter in the field as it reads keeps the keys that are back.
    ASSERT_TRUE(user::Activate(editor));
    Enter(editor->GetTimeEdit(), editor->GetTimeEdit()->text());
    EXPECT_EQ(x->GetKey(0)->GetTime(), 0.0f);
    EXPECT_EQ(KeyMarks(), (std::set<int32_t>{0, 20}));
}

} // namespace
