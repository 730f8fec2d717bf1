// "Node Parameters..." from the scene tree's menu opens the node's window in front of the main window,
// active, on its first opening.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "dialogs/scene/CQorEditProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/UserInput.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QMenu>
#include <QTimer>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

using NodeParametersWindowTest = AppFixture;

// A cube made by script gives the scene tree a row of a known name. A right click on that row
// opens the menu, a timer set up beforehand picks the entry, and the window is then looked for
// among the application's top-level widgets.
TEST_F(NodeParametersWindowTest, OpensInFrontOfTheMainWindowAndActive) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube \"Shown\"")));

    auto* page = Frame().findChild<CQorEditSideToolBarXForm*>();
    ASSERT_NE(page, nullptr);
    CQorWorldTreeCtrl* tree = page->GetTree();
    QModelIndex item;
    ASSERT_TRUE(user::WaitFor([&] {
        for (const QModelIndex& row : app_test::AllRows(*tree->model()))
            if (row.data().toString() == QStringLiteral("Shown"))
                item = row;
        return item.isValid() && tree->isVisible();
    }));
    // Scrolling comes first because visualRect answers in viewport coordinates for the current
    // scroll position; a centre taken earlier could miss the row.
    tree->scrollTo(item);
    const QPoint at = tree->visualRect(item).center();

    // The tree's menu runs its own loop: its entry is chosen once it shows.
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No visible menu yet: the timer keeps running and looks again 20 ms later.
        if (menu == nullptr || !menu->isVisible())
            return;
        for (QAction* action : menu->actions())
            if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Node Parameters...") &&
                action->isEnabled()) {
                // Stopped before the click, so that events handled during the click cannot bring a
                // second choice.
                chooser.stop();
                chosen = true;
                user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        // The entry is missing or disabled: closing the menu ends its loop, and chosen stays false
        // so the test fails instead of hanging.
        chooser.stop();
        menu->close();
    });
    chooser.start();
    user::Click(tree->viewport(), Qt::RightButton, {}, at);
    // A stopped timer marks both outcomes; the next line tells them apart.
    ASSERT_TRUE(user::WaitFor([&] { return !chooser.isActive(); }));
    ASSERT_TRUE(chosen);

    CQorEditProperties* window = nullptr;
    ASSERT_TRUE(user::WaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CQorEditProperties*>(top); found != nullptr && found->isVisible())
                window = found;
        return window != nullptr;
    }));
    // Active, and what lies at its centre on the screen is the window itself.
    EXPECT_TRUE(user::WaitFor([&] {
        // widgetAt gives the innermost widget, often a child control, so its window() is what gets
        // compared.
        const QWidget* top = QApplication::widgetAt(window->mapToGlobal(window->rect().center()));
        return QApplication::activeWindow() == window && top != nullptr && top->window() == window;
    })) << "active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->metaObject()->className() : "none");
}

} // namespace
