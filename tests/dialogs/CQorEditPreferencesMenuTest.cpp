// The "Menus" page: the menu trees, the command table's captions and lines, new and deleted commands.

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "dialogs/PreferencesTestSupport.h"
#include "dialogs/preferences/CQorEditPreferencesMenu.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

namespace {

using preferences_test::Choose;
using preferences_test::ClickItem;
using preferences_test::PreferencesFixture;
using preferences_test::TypeAndLeave;
using Tabs = CQorPreferencesTabCtrl;
using Page = CQorEditPreferencesMenu;

// Counts the node itself and everything under it, so a leaf gives 1 and a group of two commands
// gives 3. Comparing counts before and after an edit shows how many nodes it added or removed.
int CountNodes(const QorMenuItem* node) {
    int count = 1;
    for (int i = 0; i < node->GetChildCount(); ++i)
        count += CountNodes(node->GetChild(i));
    return count;
}

// The first node of the kind below node, depth first; null when none.
QorMenuItem* FirstOfKind(QorMenuItem* node, int32_t kind) {
    // The node passed in is tested before its children, so it is returned itself if it is of the
    // kind. Callers that want a command or a separator start from the menu's root.
    if (node->GetKind() == kind)
        return node;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (QorMenuItem* found = FirstOfKind(node->GetChild(i), kind))
            return found;
    }
    return nullptr;
}

class CQorEditPreferencesMenuTest : public PreferencesFixture {
protected:
    Page& MenuPage(CQorEditPreferences& dialog) { return PageOf<Page>(dialog, Tabs::kMenus); }
    QorCommandTable& Table() { return engine.GetCommandTable(); }
    // Looks up the tree item from the menu node at each click, so the tests can hold on to nodes
    // and need not track the items that show them.
    void ClickNode(Page& page, QorMenuItem* node) { ClickItem(*page.GetMenuTree(), page.FindMenuItem(node)); }
    // A group of the main menu with at least three children.
    QorMenuItem* Holder(QorMenuItem* node) {
        // Three children make the first, the second and the last all different, which the Up and
        // Down test needs. The root is passed over, since it has no siblings to move among and
        // cannot stand for an ordinary group.
        if (node->GetKind() != QorMenuItem::kRoot && node->GetChildCount() >= 3)
            return node;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (QorMenuItem* found = Holder(node->GetChild(i)))
                return found;
        }
        return nullptr;
    }
};

TEST_F(CQorEditPreferencesMenuTest, OpensOnTheMainMenuAndSaysTheTreesAreNotSaved) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QComboBox& menus = *page.GetMenus();
    const QStringList names = {"Main Menu", "Animation Editor Menu", "View Context Menu", "View Secondary Menu",
                               "Outliner (Nodes) Menu"};
    ASSERT_EQ(menus.count(), names.size());
    for (int i = 0; i < menus.count(); ++i)
        EXPECT_EQ(menus.itemText(i), names[i]);
    // The row in the menu list is also the index for GetMenu: row 0 shows the main menu, and row
    // 3, chosen at the end, shows the View Secondary Menu.
    EXPECT_EQ(page.GetShownTree(), global.GetMenu(0));
    EXPECT_EQ(page.GetMenuTree()->topLevelItem(0)->text(0).toStdString(), global.GetMenu(0)->GetName().ToStdString());
    // The note has no accessor on the page, so the labels are searched for its text.
    bool noted = false;
    for (QLabel* label : page.findChildren<QLabel*>())
        noted = noted || label->text() == Page::kNotSavedNote;
    EXPECT_TRUE(noted);
    // Nothing selected: every entry control is off.
    EXPECT_EQ(page.GetSelectedItem(), nullptr);
    EXPECT_FALSE(page.GetAddGroup()->isEnabled());
    EXPECT_FALSE(page.GetCreateCommand()->isEnabled());
    QorMenuItem* separator = FirstOfKind(global.GetMenu(0), QorMenuItem::kSeparator);
    ASSERT_NE(separator, nullptr);
    // A separator is shown as a row of dashes in the tree.
    EXPECT_EQ(page.FindMenuItem(separator)->text(0), "------------------------");
    Choose(menus, 3);
    EXPECT_EQ(page.GetShownTree(), global.GetMenu(3));
}

TEST_F(CQorEditPreferencesMenuTest, NewCommandIdsStartAt0x7000OrFollowTheLargest) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    // The start value of 0x7000 applies only while no command has reached it. A larger id already
    // in the table would make the first new id follow that one instead.
    for (int i = 0; i < Table().GetCount(); ++i)
        ASSERT_LT(Table().GetAt(i)->GetId(), 0x7000);
    const QorCommand* base = Table().GetAt(0);
    // Create Command needs a selected command in the table tree, because the new one takes its
    // category and scope.
    ClickItem(*page.GetCommandTree(), page.FindCommandItem(base->GetId()));
    ASSERT_TRUE(page.GetCreateCommand()->isEnabled());
    const int count = Table().GetCount();
    QTest::mouseClick(page.GetCreateCommand(), Qt::LeftButton);
    ASSERT_EQ(Table().GetCount(), count + 1);
    // A new command goes to the end of the table, so the old count is its index.
    const QorCommand* made = Table().GetAt(count);
    EXPECT_EQ(made->GetId(), 0x7000);
    EXPECT_EQ(made->GetCaption().ToStdString(), "No Name");
    EXPECT_EQ(made->GetCategory(), base->GetCategory());
    EXPECT_EQ(made->GetScope(), base->GetScope());
    // The new command becomes the selected one, with its placeholder caption ready for editing.
    EXPECT_EQ(page.GetSelectedCommand(), 0x7000);
    EXPECT_EQ(page.GetCommandName()->text(), "No Name");

    // Leaves a gap between 0x7000 and 0x7123. The next id is 0x7124, one above the largest, and
    // the gap is not filled.
    Table().Add(new QorCommand(0, 1, QorString("Far"), QorString(""), 0, false, false, false, 0x7123));
    QTest::mouseClick(page.GetCreateCommand(), Qt::LeftButton);
    EXPECT_EQ(Table().GetAt(Table().GetCount() - 1)->GetId(), 0x7124);
}

TEST_F(CQorEditPreferencesMenuTest, AddGroupMakesACategoryOnTheRootAndAGroupAfterACommand) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QorMenuItem* root = global.GetMenu(0);
    const int categories = root->GetChildCount();
    ClickNode(page, root);
    // The root takes categories alone, so items and separators cannot be added to it directly.
    EXPECT_FALSE(page.GetAddItem()->isEnabled());
    EXPECT_FALSE(page.GetAddSeparator()->isEnabled());
    QTest::mouseClick(page.GetAddGroup(), Qt::LeftButton);
    ASSERT_EQ(root->GetChildCount(), categories + 1);
    // The same button makes a category or a group, depending on what is selected. On the root the
    // new node is a category, placed last, so the old child count is its index.
    EXPECT_EQ(root->GetChild(categories)->GetKind(), QorMenuItem::kCategory);
    EXPECT_EQ(page.GetSelectedItem(), root->GetChild(categories));
    EXPECT_EQ(page.GetEntryType()->text(), "Category");

    QorMenuItem* command = FirstOfKind(root, QorMenuItem::kCommand);
    QorMenuItem* parent = command->GetParent();
    // Finds the command's place among its siblings and is run on the spot. This has to happen
    // before the group is added, since the new group is expected one place after it.
    const int at = [&] {
        for (int i = 0; i < parent->GetChildCount(); ++i)
            if (parent->GetChild(i) == command)
                return i;
        return -1;
    }();
    ClickNode(page, command);
    QTest::mouseClick(page.GetAddGroup(), Qt::LeftButton);
    QorMenuItem* group = parent->GetChild(at + 1);
    EXPECT_EQ(group->GetKind(), QorMenuItem::kGroup);
    EXPECT_EQ(group->GetName().ToStdString(), "No Name");
    // The tree widget must show the group in the same place as the menu holds it, or later clicks
    // would act on the wrong node.
    EXPECT_EQ(page.FindMenuItem(group)->parent()->indexOfChild(page.FindMenuItem(group)), at + 1);
    // Add Item on the new group appends inside it.
    QTest::mouseClick(page.GetAddItem(), Qt::LeftButton);
    ASSERT_EQ(group->GetChildCount(), 1);
    EXPECT_EQ(group->GetChild(0)->GetKind(), QorMenuItem::kCommand);
    // A new item has no command yet. Its id of -1 shows as " --- " until a command is set.
    EXPECT_EQ(group->GetChild(0)->GetCommandId(), -1);
    EXPECT_EQ(page.GetEntryCommand()->text(), " --- ");
}

TEST_F(CQorEditPreferencesMenuTest, UpAndDownFollowThePlaceAndSwap) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    // The root has no siblings, so there is nothing to move past and both buttons are off.
    ClickNode(page, global.GetMenu(0));
    EXPECT_FALSE(page.GetUp()->isEnabled());
    EXPECT_FALSE(page.GetDown()->isEnabled());
    QorMenuItem* holder = Holder(global.GetMenu(0));
    ASSERT_NE(holder, nullptr);
    // Holder gives at least three children, so last is 2 or more and cannot be the same as the
    // first or the second.
    const int last = holder->GetChildCount() - 1;
    QorMenuItem* first = holder->GetChild(0);
    QorMenuItem* second = holder->GetChild(1);
    ClickNode(page, first);
    EXPECT_FALSE(page.GetUp()->isEnabled());
    EXPECT_TRUE(page.GetDown()->isEnabled());
    ClickNode(page, holder->GetChild(last));
    EXPECT_TRUE(page.GetUp()->isEnabled());
    EXPECT_FALSE(page.GetDown()->isEnabled());

    ClickNode(page, first);
    QTest::mouseClick(page.GetDown(), Qt::LeftButton);
    // The nodes themselves change places, so the two pointers taken before the move stay good and
    // can be compared directly.
    EXPECT_EQ(holder->GetChild(0), second);
    EXPECT_EQ(holder->GetChild(1), first);
    // The selection follows the node that moved and does not stay at its old place. Clicking Down
    // again would move the same node further.
    EXPECT_EQ(page.GetSelectedItem(), first);
    QTreeWidgetItem* holderItem = page.FindMenuItem(holder);
    // Checks the widget as well as the menu: its items must be swapped too, and the current item
    // must be the moved one.
    EXPECT_EQ(Page::NodeOf(holderItem->child(0)), second);
    EXPECT_EQ(Page::NodeOf(holderItem->child(1)), first);
    EXPECT_EQ(page.GetMenuTree()->currentItem(), holderItem->child(1));
    // The node was first and had Up disabled. At place 1 it has a sibling above it, so the button
    // has to come on again.
    EXPECT_TRUE(page.GetUp()->isEnabled());
}

TEST_F(CQorEditPreferencesMenuTest, DeletingKeepsANotDeletableItemAndTakesAGroupWithItsSubtree) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QorMenuItem* root = global.GetMenu(0);
    QorMenuItem* holder = Holder(root);
    QorMenuItem* kept = holder->GetChild(0);
    // The flag is set before the node is clicked, because the buttons are set up from the node
    // when it is selected.
    kept->SetFlag(QorMenuItem::kNoDelete, true);
    ClickNode(page, kept);
    EXPECT_TRUE(page.GetNoDelete()->isChecked());
    EXPECT_FALSE(page.GetDeleteItem()->isEnabled());
    // Even with the button disabled, the click is sent to show that the node stays in place.
    QTest::mouseClick(page.GetDeleteItem(), Qt::LeftButton);
    EXPECT_EQ(holder->GetChild(0), kept);
    // The box shows the flag and stores nothing.
    preferences_test::ClickCheck(*page.GetNoDelete());
    // The click on the box must leave the flag set, and the tick must come back so that it still
    // tells the truth.
    EXPECT_TRUE(kept->HasFlag(QorMenuItem::kNoDelete));
    EXPECT_TRUE(page.GetNoDelete()->isChecked());

    QorMenuItem* group = holder;
    QorMenuItem* parent = group->GetParent();
    // Clears the flag on the group and on its child, so that neither can stand in the way of
    // deleting the group.
    group->SetFlag(QorMenuItem::kNoDelete, false);
    kept->SetFlag(QorMenuItem::kNoDelete, false);
    const int before = CountNodes(root);
    // Counted before the deletion, while the group can still be walked. The group itself is
    // included: a menu of 40 nodes that loses a group with four entries must end at 35.
    const int removed = CountNodes(group);
    ClickNode(page, group);
    ASSERT_TRUE(page.GetDeleteItem()->isEnabled());
    QTest::mouseClick(page.GetDeleteItem(), Qt::LeftButton);
    EXPECT_EQ(CountNodes(root), before - removed);
    // The group is compared by address alone. It must not be followed any more, as it no longer
    // belongs to the menu.
    for (int i = 0; i < parent->GetChildCount(); ++i)
        EXPECT_NE(parent->GetChild(i), group);
    EXPECT_EQ(page.GetSelectedItem(), nullptr);
    EXPECT_FALSE(page.GetDeleteItem()->isEnabled());
}

TEST_F(CQorEditPreferencesMenuTest, RestoreShowsTheDefaultTreeWithNothingSelected) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QorMenuItem* command = FirstOfKind(global.GetMenu(0), QorMenuItem::kCommand);
    // The name and the count are copied before the edits, so that the restored tree can be
    // compared with them and not with nodes it may have replaced.
    const std::string name = command->GetName().ToStdString();
    const int count = CountNodes(global.GetMenu(0));
    ClickNode(page, command);
    // Leaving the field is enough to store the name, in the menu node and in the tree item
    // together.
    TypeAndLeave(*page.GetEntryName(), "Renamed");
    EXPECT_EQ(command->GetName().ToStdString(), "Renamed");
    EXPECT_EQ(page.FindMenuItem(command)->text(0), "Renamed");
    // A second kind of edit, which adds a node. Restore has to undo both the new name and the new
    // separator.
    QTest::mouseClick(page.GetAddSeparator(), Qt::LeftButton);
    EXPECT_EQ(CountNodes(global.GetMenu(0)), count + 1);

    QTest::mouseClick(page.GetRestore(), Qt::LeftButton);
    EXPECT_EQ(page.GetSelectedItem(), nullptr);
    EXPECT_EQ(page.GetShownTree(), global.GetMenu(0));
    EXPECT_EQ(CountNodes(global.GetMenu(0)), count);
    // Looks up the first command again instead of using the earlier pointer, as Restore may have
    // put new nodes in the tree.
    QorMenuItem* restored = FirstOfKind(global.GetMenu(0), QorMenuItem::kCommand);
    EXPECT_EQ(restored->GetName().ToStdString(), name);
    EXPECT_EQ(page.FindMenuItem(restored)->text(0).toStdString(), name);
    // The selection must be gone from the page and from the tree widget alike, and the entry
    // fields emptied. Otherwise later edits could go to a node from before the restore.
    EXPECT_EQ(page.GetMenuTree()->currentItem(), nullptr);
    EXPECT_TRUE(page.GetEntryName()->text().isEmpty());
}

TEST_F(CQorEditPreferencesMenuTest, ADeletedCommandLeavesItsMenuItemsShowingNoCommand) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QorMenuItem* item = FirstOfKind(global.GetMenu(0), QorMenuItem::kCommand);
    const int32_t id = item->GetCommandId();
    const QorCommand* command = Table().FindById(id);
    // The item must point to a command that exists, or there would be nothing to show or delete.
    ASSERT_NE(command, nullptr);
    ClickNode(page, item);
    // A menu entry names its command by category and caption, joined by "::".
    EXPECT_EQ(page.GetEntryCommand()->text().toStdString(),
              command->GetCategoryName().ToStdString() + "::" + command->GetCaption().ToStdString());
    // Goes from the menu entry to its command in the table tree. This also selects the command
    // that Delete Command acts on below.
    QTest::mouseClick(page.GetShowCommand(), Qt::LeftButton);
    EXPECT_EQ(page.GetSelectedCommand(), id);
    EXPECT_EQ(page.GetCommandTree()->currentItem(), page.FindCommandItem(id));

    QTest::mouseClick(page.GetDeleteCommand(), Qt::LeftButton);
    // From here on the pointer taken earlier must not be used, and the command is asked for by id.
    EXPECT_EQ(Table().FindById(id), nullptr);
    EXPECT_EQ(page.FindCommandItem(id), nullptr);
    EXPECT_EQ(page.GetSelectedCommand(), -1);
    // Deleting a command leaves the menus as they are, so the item still holds the old id. The
    // lookup for that id now finds nothing.
    EXPECT_EQ(item->GetCommandId(), id);
    // Clicking the item again makes the page look up its command afresh. An id without a command
    // shows the same " --- " as an item that never had one.
    ClickNode(page, item);
    EXPECT_EQ(page.GetEntryCommand()->text(), " --- ");
    EXPECT_FALSE(page.GetShowCommand()->isEnabled());
}

TEST_F(CQorEditPreferencesMenuTest, CaptionsAndLinesAreSavedAndTheMenuRebuiltAtTheEnd) {
    const QorCommand* command = Table().GetAt(2);
    const int32_t id = command->GetId();
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    ClickItem(*page.GetCommandTree(), page.FindCommandItem(id));
    // The caption and the line are both stored when their fields are left, with no button to
    // confirm them.
    TypeAndLeave(*page.GetCommandName(), "Fresh Caption");
    TypeAndLeave(*page.GetScript(), "undo");
    EXPECT_EQ(Table().FindById(id)->GetCaption().ToStdString(), "Fresh Caption");
    EXPECT_EQ(page.FindCommandItem(id)->text(0), "Fresh Caption");
    EXPECT_EQ(Table().FindById(id)->GetScript().ToStdString(), "undo");
    // Set Cmd gives the selected menu command the selected table command.
    QorMenuItem* item = FirstOfKind(global.GetMenu(0), QorMenuItem::kCommand);
    ClickNode(page, item);
    // Set Cmd needs two selections at once: a command item in the menu tree and a command in the
    // table tree. Clicking the menu item must not drop the command selected earlier.
    ASSERT_TRUE(page.GetSetCommand()->isEnabled());
    QTest::mouseClick(page.GetSetCommand(), Qt::LeftButton);
    EXPECT_EQ(item->GetCommandId(), id);
    // Ending the dialog, even by rejecting it, saves the captions and lines and has the window
    // rebuild its menu.
    dialog->reject();
    dialog.reset();
    EXPECT_FALSE(window.menuChanges.empty());

    // Changes the caption in memory, so that "Fresh Caption" after the load must have come from
    // the file.
    Table().FindById(id)->SetCaption(QorString("Other"));
    global.LoadConfig();
    EXPECT_EQ(engine.GetCommandTable().FindById(id)->GetCaption().ToStdString(), "Fresh Caption");
    EXPECT_EQ(engine.GetCommandTable().FindById(id)->GetScript().ToStdString(), "undo");
}

TEST_F(CQorEditPreferencesMenuTest, CheckedAndDisabledToggleTheirFlagsOnCommandsOnly) {
    auto dialog = OpenOn(Tabs::kMenus);
    Page& page = MenuPage(*dialog);
    QorMenuItem* item = FirstOfKind(global.GetMenu(0), QorMenuItem::kCommand);
    // The starting state is read from the item, so the test checks that a click toggles the flag,
    // whichever way it stood before.
    const bool checked = item->HasFlag(QorMenuItem::kChecked);
    ClickNode(page, item);
    preferences_test::ClickCheck(*page.GetChecked());
    EXPECT_EQ(item->HasFlag(QorMenuItem::kChecked), !checked);
    preferences_test::ClickCheck(*page.GetDisabled());
    EXPECT_TRUE(item->HasFlag(QorMenuItem::kDisabled));
    // The parent is a node that holds others and not a command. Checked and Disabled do not apply
    // to it, while the No Delete box stays on, since that flag can belong to a group as well.
    ClickNode(page, item->GetParent());
    EXPECT_FALSE(page.GetChecked()->isEnabled());
    EXPECT_FALSE(page.GetDisabled()->isEnabled());
    EXPECT_TRUE(page.GetNoDelete()->isEnabled());
}

} // namespace
