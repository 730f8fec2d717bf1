/*
 * Drives context menus without a user. A chooser installed for a scope receives the popup that
 * Popup builds from a QorMenuItem tree, and the command id it returns is what Popup hands back.
 * Here 0 means nothing was chosen or no menu could be built, and RunCommand answers false for an
 * id it cannot run.
 */
#include "ui/QorContextMenuRun.h"

#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "ui/QorMenuBuilder.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPoint>

namespace {

TEST(QorContextMenuRun, TheChooserGetsTheFreshPopupAndItsAnswerIsTheChoice) {
    const QorCommandTable table;
    QorMenuItem tree(QorMenuItem::kCategory, "Editor Context Menu", -1, 0);
    tree.AddCommand("First", 0x3001, 0);
    tree.AddCommand("Second", 0x3002, QorMenuItem::kChecked);
    int calls = 0;
    QorContextMenuRun::ScopedChooser chooser([&](QMenu& menu) -> int32_t {
        ++calls;
        EXPECT_EQ(menu.actions().size(), 2);
        const QAction* second = menu.actions().value(1);
        EXPECT_TRUE(second != nullptr && second->isChecked());
        return QorMenuBuilder::CommandIdOf(second);
    });
    EXPECT_EQ(QorContextMenuRun::Popup(tree, table, QPoint(10, 10)), 0x3002);
    // A tree changed between openings shows the change: every opening builds its own popup.
    tree.GetChild(1)->SetFlags(0);
    // Installed while the first chooser is still in scope, so the newer one must answer. calls is
    // shared by both and ends at 2, one for each opening.
    QorContextMenuRun::ScopedChooser unchecked([&](QMenu& menu) -> int32_t {
        ++calls;
        EXPECT_FALSE(menu.actions().value(1)->isChecked());
        return 0;
    });
    EXPECT_EQ(QorContextMenuRun::Popup(tree, table, QPoint(10, 10)), 0);
    EXPECT_EQ(calls, 2);
}

TEST(QorContextMenuRun, ATreeThatBuildsNoMenuAndAnUnknownCommandDoNothing) {
    const QorCommandTable table;
    QorMenuItem command(QorMenuItem::kCommand, "Alone", 0x3001, 0);
    bool asked = false;
    QorContextMenuRun::ScopedChooser chooser([&](QMenu&) -> int32_t {
        asked = true;
        return 0x3001;
    });
    // A lone command has no menu of its own, so the result is 0 and the chooser's 0x3001 never
    // appears.
    EXPECT_EQ(QorContextMenuRun::Popup(command, table, QPoint()), 0);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QorContextMenuRun::RunCommand(table, 0x7fff0000, "CQorEditEditorPolygonal"));
}

} // namespace
