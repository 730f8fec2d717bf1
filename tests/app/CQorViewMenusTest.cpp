/*
 * Checks the view's popup menus in two ways: by opening them and comparing the item texts with the
 * menu tree, and by passing command ids straight to Act and looking at the view state and event
 * log. Both tests first need the frame shown at a fixed size.
 */
#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "app/CQorViewMenus.h"
#include "command/QorMenuItem.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using app_test::AppFixture;

class CQorViewMenusTest : public AppFixture {
protected:
    void ShowFrame() {
        ASSERT_TRUE(Start({}, true));
        Frame().resize(1000, 800);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    }
};

} // namespace

TEST_F(CQorViewMenusTest, TheContextMenuOpensWithTheTreesItemsAndTheSecondaryWithItsOne) {
    ShowFrame();
    CQorEditView* view = Frame().GetViews()[0];
    QStringList shown;
    // Reads the open popup's top level and closes it, so the tracking returns nothing chosen.
    const auto readAndClose = [&shown] {
        // With no popup open this is null and nothing is collected, so the size checks on the list
        // fail.
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions())
                if (!action->isSeparator())
                    shown << action->text();
            popup->close();
        }
    };
    // The timer has to be armed before Show, which does not return until the popup closes; the
    // callback fires while the menu is being tracked.
    QTimer::singleShot(200, readAndClose);
    CQorViewMenus::Show(*view, false, 50, 50);
    const QorMenuItem* tree = Global().GetMenu(2);
    ASSERT_NE(tree, nullptr);
    QStringList expected;
    // Separators and hidden items are left out so that both lists match index by index.
    for (int i = 0; i < tree->GetChildCount(); ++i)
        if (tree->GetChild(i)->GetKind() != QorMenuItem::kSeparator &&
            !tree->GetChild(i)->HasFlag(QorMenuItem::kHidden))
            expected << QString::fromUtf8(tree->GetChild(i)->GetName().ToStdString());
    // Two empty lists would otherwise compare as equal.
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(expected[i])) << shown[i].toStdString();
    // Nothing chosen: the view is as it was.
    EXPECT_EQ(view->GetViewState()->viewType, QorViewState::kTypeFront);

    // The callback appends and its timer fires once, so the list is emptied and a new timer set
    // for the second menu.
    shown.clear();
    QTimer::singleShot(200, readAndClose);
    CQorViewMenus::Show(*view, true, 50, 50);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Empty - Add Commands"));
}

TEST_F(CQorViewMenusTest, ChoosingFlatLogsAMenuEventAndShadesTheActiveView) {
    ShowFrame();
    CQorEditView* view = Frame().GetViews()[0];
    QorViewContextMenu menu;
    // This popup is built but not shown; the test owns it and hands the chosen id to Act itself.
    std::unique_ptr<QMenu> popup(CQorViewMenus::Build(*view, menu, Frame().GetCommandTable(), false));
    ASSERT_NE(popup, nullptr);
    // Only events from this index on are searched, so those logged during start-up cannot satisfy
    // the check.
    const int before = Global().GetEventLog().GetCount();
    CQorViewMenus::Act(*view, menu, Frame().GetCommandTable(), 8593, false);
    ASSERT_GT(Global().GetEventLog().GetCount(), before);
    bool logged = false;
    for (int i = before; i < Global().GetEventLog().GetCount(); ++i) {
        const QorEvent& event = Global().GetEventLog().GetEvent(i);
        logged = logged || (event.GetType() == QOR_EVENT_MENU && event.GetSource().ToStdString() == "CQorEditView");
    }
    EXPECT_TRUE(logged);
    // The shading is looked up through the active view's index, not through the view passed to
    // Act.
    const int32_t active = Global().GetEditingState()->activeView;
    EXPECT_EQ(Frame().GetViews()[size_t(active)]->GetViewState()->shadingMode, 1);

    // "Set World Origin": an orbit of the origin from 5 units.
    CQorViewMenus::Act(*view, menu, Frame().GetCommandTable(), QorViewContextMenu::kSetWorldOrigin, false);
    EXPECT_EQ(view->GetViewState()->viewType, QorViewState::kTypeOrbit);
    // No node is orbited here, only a point, hence -1.
    EXPECT_EQ(view->GetViewState()->orbitNodeId, -1);
}
