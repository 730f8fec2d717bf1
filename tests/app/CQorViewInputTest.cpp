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

#include <QTest>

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
