#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "raster/QorViewInput.h"
#include "raster/QorViewMath.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scene/QorNodeXForm.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>

namespace {

using app_test::AppFixture;

class CQorViewInputTest : public AppFixture {
protected:
    // A cube of its own, alone in the world's view.
    QorWorldNode* MakeCube(double x) {
        QorWorldNode* root = Global().GetWorld()->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->GetTransform().SetVisible(false);
        if (!Global().GetScriptManager().Execute("create polyCube \"Clicked\""))
            return nullptr;
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Clicked", false);
        if (node != nullptr) {
            node->GetTransform().SetTranslate(x, 0, 0, 0);
            node->UpdateTransform();
        }
        return node;
    }
};

} // namespace

TEST_F(CQorViewInputTest, AClickSelectsTheNodeUnderThePointer) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QorWorldNode* cube = MakeCube(1.0);
    ASSERT_NE(cube, nullptr);
    Global().GetSelection().Clear();
    Global().GetEditingState()->SetTool(0);
    const QorViewEye eye;
    const QorViewMath math(*view->GetViewState(), view->width(), view->height(), eye);
    // The cube's top left front corner, in logical pixels.
    const auto corner = math.WorldToScreen(QorVector(0.0, 1.0, -1.0, 1.0));
    ASSERT_GE(corner[1], QorViewInput::kTitleHeight);

    QTest::mouseClick(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(corner[0], corner[1]));
    EXPECT_EQ(Global().GetSelection().GetCount(), 1);
    EXPECT_TRUE(Global().GetSelection().IsSelected(cube->GetId()));
    // Far from every figure the click clears the selection again.
    QTest::mouseClick(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(corner[0] - 100, corner[1] + 200));
    EXPECT_EQ(Global().GetSelection().GetCount(), 0);
}

TEST_F(CQorViewInputTest, KeysReachTheViewAndADragIsUndone) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QorWorldNode* cube = MakeCube(0.0);
    ASSERT_NE(cube, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_M);
    EXPECT_EQ(Global().GetEditingState()->GetTool(), 1);
    Global().GetSelection().SelectOnly(cube->GetId());
    view->SetViewCursor(5);
    QTest::mousePress(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(view->GetPane(), QPoint(340, 300));
    QTest::mouseRelease(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 300));
    EXPECT_NEAR(cube->GetWorldPosition().x, 40 * view->GetViewState()->zoom.x, 1e-9);
    Global().GetHistory().Undo();
    EXPECT_EQ(cube->GetWorldPosition().x, 0.0);
}

// A cube scaled near the range of a double, dragged further by the scale tool with the mouse: the steps
// whose result would not be finite are refused, so the cube keeps the largest scale the drag gave, the
// drag is one undo step, and the scene saves after it, its undo and its redo.
TEST_F(CQorViewInputTest, AScaleDragPastTheRangeOfADoubleKeepsTheLastScaleTaken) {
    namespace user = vantor_test::user;
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QorWorldNode* cube = MakeCube(0.0);
    ASSERT_NE(cube, nullptr);
    QorString answer;
    ASSERT_TRUE(Global().GetScriptManager().ExecuteWithResult(QorString("scale <1.5e308, 1, 1>"), answer))
        << answer.ToStdString();
    ASSERT_EQ(cube->GetTransform().GetScale().x, 1.5e308);
    Global().GetSelection().SelectOnly(cube->GetId());
    Global().GetHistory().Clear();
    ASSERT_TRUE(user::Activate(view));
    view->setFocus();
    user::Key(view, Qt::Key_S);
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 3);

    // Eight steps of 20 pixels to the right, each a factor of 1.06 along x: the fourth would pass the range.
    const QorViewEye eye;
    const QorViewMath math(*view->GetViewState(), view->width(), view->height(), eye);
    const auto at = math.WorldToScreen(QorVector(0.0, 0.0, 0.0, 1.0));
    const QPoint from(at[0] - 80, at[1]);
    user::Drag(view->GetPane(), from, from + QPoint(160, 0));
    const double dragged = cube->GetTransform().GetScale().x;
    EXPECT_TRUE(std::isfinite(dragged));
    EXPECT_GT(dragged, std::numeric_limits<double>::max() / 1.06) << "the steps that stay finite are taken";
    EXPECT_EQ(cube->GetTransform().GetScale().y, 1.0);
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), 1);
    const std::string folder = vantor_test::MakeTempDir();
    const auto saves = [&](const char* name) {
        QorString result;
        const std::string line = "saveas -file \"" + folder + "/" + name + "\"";
        const bool done = Global().GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result);
        EXPECT_TRUE(done) << name << ": " << result.ToStdString();
    };
    saves("dragged.yvf");
    Global().GetHistory().Undo();
    EXPECT_EQ(cube->GetTransform().GetScale().x, 1.5e308);
    saves("undone.yvf");
    Global().GetHistory().Redo();
    EXPECT_EQ(cube->GetTransform().GetScale().x, dragged);
    saves("redone.yvf");
}
