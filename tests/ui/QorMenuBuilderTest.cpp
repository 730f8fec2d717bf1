/*
 * Turns trees of QorMenuItem into Qt menus and checks the result. The builder takes a tree and a
 * QorCommandTable, makes a menu bar from a root and a popup from a category, and writes the
 * table's shortcut into the label behind a tab. The helpers below walk the finished menus through
 * their actions and find entries by title or command id. A built menu keeps its texts and states
 * when the tree or table changes; it has to be built again, or rebuilt in place, to show the
 * change.
 */
#include "ui/QorMenuBuilder.h"

#include "command/QorCommandTable.h"
#include "command/QorDefaultMenus.h"
#include "command/QorMenuItem.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>

// Readable failure output for Qt texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// GoogleTest makes a new fixture for each test, so each gets a fresh table. It is const; a test
// that edits shortcuts needs a table of its own.
class QorMenuBuilderTest : public testing::Test {
protected:
    const QorCommandTable table;
};

// Looks at one level only and compares the whole text, so the title must include its ampersand. An
// action without a submenu is passed over even if its text matches.
QMenu* SubmenuNamed(QWidget* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->text() == title)
            return action->menu();
    return nullptr;
}

// Searches depth first and returns the first hit, or nullptr when the id is nowhere in the menu.
// Entries that open a submenu are entered but not compared themselves, and separators are skipped,
// so a hit is a plain command.
QAction* ActionWithId(QWidget* menu, int32_t id) {
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            if (QAction* hit = ActionWithId(action->menu(), id))
                return hit;
        } else if (!action->isSeparator() && QorMenuBuilder::CommandIdOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

// Visits an entry before the contents of its submenu. Separators and submenu entries are visited
// too, so the callback must cope with more than commands.
void ForEachAction(QWidget* menu, const std::function<void(QAction*)>& visit) {
    for (QAction* action : menu->actions()) {
        visit(action);
        if (action->menu() != nullptr)
            ForEachAction(action->menu(), visit);
    }
}

TEST_F(QorMenuBuilderTest, MainMenuBecomesAMenuBarWithShortcutLabels) {
    const auto tree = QorDefaultMenus::BuildMainMenu();
    std::unique_ptr<QMenuBar> bar(QorMenuBuilder::BuildMenuBar(*tree, table));
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles,
              (QStringList{"&File", "&Edit", "&Tools", "&Create", "&Display", "&Window", "&Rendering", "&Help"}));

    QMenu* file = SubmenuNamed(bar.get(), "&File");
    ASSERT_NE(file, nullptr);
    // The checks below index up to entry 4, so a shorter menu must stop the test here.
    ASSERT_GE(file->actions().size(), 5);
    EXPECT_EQ(file->actions()[0]->text(), QString("&New\tCtrl+N"));
    EXPECT_EQ(QorMenuBuilder::CommandIdOf(file->actions()[0]), 0x1000);
    EXPECT_EQ(file->actions()[3]->text(), QString("Save &As...\tCtrl+A"));
    EXPECT_TRUE(file->actions()[4]->isSeparator());
    // Without a shortcut in the table the label is the name alone.
    EXPECT_EQ(ActionWithId(bar.get(), 0x1005)->text(), QString("E&xit"));
    EXPECT_EQ(ActionWithId(bar.get(), 0x1100)->text(), QString("Undo\tCtrl+Z"));

    QAction* save = ActionWithId(bar.get(), 0x1002);
    ASSERT_NE(save, nullptr);
    // Save starts out disabled in the default tree; the rebuild test further down relies on this
    // when it clears the flag.
    EXPECT_FALSE(save->isEnabled());
    for (int32_t id = 0x1320; id <= 0x1325; ++id) {
        QAction* toggle = ActionWithId(bar.get(), id);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_TRUE(toggle->isChecked());
    }
    // Being checkable is not given to each command, only to those like the six toggles above.
    EXPECT_FALSE(ActionWithId(bar.get(), 0x1310)->isCheckable());
}

// Shortcuts are label text only: the keyboard manager runs them, so no action may carry one.
TEST_F(QorMenuBuilderTest, NoActionCarriesAShortcut) {
    const auto trees = {QorDefaultMenus::BuildMainMenu(), QorDefaultMenus::BuildAnimationMenu()};
    int labelled = 0;
    // The list's elements are const and a unique_ptr cannot be copied, so the loop has to take
    // them by reference.
    for (const auto& tree : trees) {
        std::unique_ptr<QMenuBar> bar(QorMenuBuilder::BuildMenuBar(*tree, table));
        ForEachAction(bar.get(), [&](QAction* action) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
            EXPECT_TRUE(action->shortcuts().isEmpty());
            labelled += action->text().contains('\t') ? 1 : 0;
        });
    }
    // Without this count the test would also pass if the builder dropped shortcuts altogether.
    // More than ten labels must show one as text while the actions carry none.
    EXPECT_GT(labelled, 10);
}

TEST_F(QorMenuBuilderTest, AnimationMenuUsesScopeTwoShortcuts) {
    const auto tree = QorDefaultMenus::BuildAnimationMenu();
    std::unique_ptr<QMenuBar> bar(QorMenuBuilder::BuildMenuBar(*tree, table));
    EXPECT_EQ(ActionWithId(bar.get(), 0x3102)->text(), QString("Copy\tCtrl+C"));
    // The first Delete is the command's name, the one behind the tab is its key.
    EXPECT_EQ(ActionWithId(bar.get(), 0x3100)->text(), QString("Delete\tDelete"));
    EXPECT_EQ(ActionWithId(bar.get(), 0x3104)->text(), QString("Paste (Front)"));
}

TEST_F(QorMenuBuilderTest, HiddenDisabledAndChildrenOfCommands) {
    QorMenuItem top(QorMenuItem::kCategory, "Top", -1, 0);
    top.AddCommand("&New", 0x1000, 0);
    top.AddCommand("Hidden", 0x1001, QorMenuItem::kHidden);
    top.AddSeparator()->SetFlags(QorMenuItem::kHidden);
    top.AddSeparator();
    QorMenuItem* hiddenGroup = top.AddGroup("Hidden Group", QorMenuItem::kHidden);
    hiddenGroup->AddCommand("Inner", 0x1002, 0);
    QorMenuItem* greyed = top.AddCategory("Greyed", QorMenuItem::kDisabled);
    greyed->AddCommand("Still Built", 0x1010, 0);
    QorMenuItem* parentCommand = top.AddCommand("With Children", 0x1011, 0);
    // Commands are leaves: the builder does not descend into them, so id 0x1005 must be missing
    // from the popup and the parent entry gets no submenu.
    parentCommand->AddCommand("Never Built", 0x1005, 0);
    // An id the table does not know still gives an entry, labelled with the name alone.
    top.AddCommand("Unknown", 0x6FFF, 0);

    std::unique_ptr<QMenu> menu(QorMenuBuilder::BuildPopupMenu(top, table));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Eight children go in and six come out. The hidden command and the hidden separator are
    // dropped, and the others keep their order.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), QString("&New\tCtrl+N"));
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr); // a Hidden group is still built
    EXPECT_EQ(actions[2]->text(), QString("Hidden Group"));
    EXPECT_EQ(actions[2]->menu()->actions().size(), 1);
    ASSERT_NE(actions[3]->menu(), nullptr);
    // Disabling a category greys its entry but does not stop its contents from being built.
    EXPECT_FALSE(actions[3]->isEnabled());
    ASSERT_EQ(actions[3]->menu()->actions().size(), 1);
    EXPECT_EQ(actions[3]->menu()->actions()[0]->text(), QString("Still Built"));
    EXPECT_EQ(actions[4]->text(), QString("With Children"));
    EXPECT_EQ(actions[4]->menu(), nullptr);
    EXPECT_EQ(actions[5]->text(), QString("Unknown"));
    EXPECT_EQ(ActionWithId(menu.get(), 0x1001), nullptr);
    EXPECT_EQ(ActionWithId(menu.get(), 0x1005), nullptr);
}

TEST_F(QorMenuBuilderTest, WhatEachKindBuildsWithoutAParent) {
    QorMenuItem command(QorMenuItem::kCommand, "&New", 0x1000, 0);
    QorMenuItem separator(QorMenuItem::kSeparator, "", -1, 0);
    QorMenuItem group(QorMenuItem::kGroup, "G", -1, 0);
    QorMenuItem category(QorMenuItem::kCategory, "C", -1, 0);
    QorMenuItem root(QorMenuItem::kRoot, "R", -1, 0);
    // 9 is not one of the item kinds; like a command or a separator it yields no menu instead of a
    // default one.
    QorMenuItem odd(9, "odd", -1, 0);
    EXPECT_EQ(QorMenuBuilder::BuildMenu(command, table), nullptr);
    EXPECT_EQ(QorMenuBuilder::BuildMenu(separator, table), nullptr);
    EXPECT_EQ(QorMenuBuilder::BuildMenu(odd, table), nullptr);
    // Nothing else owns a menu built without a parent, so the caller must delete it.
    std::unique_ptr<QWidget> g(QorMenuBuilder::BuildMenu(group, table));
    std::unique_ptr<QWidget> c(QorMenuBuilder::BuildMenu(category, table));
    std::unique_ptr<QWidget> r(QorMenuBuilder::BuildMenu(root, table));
    EXPECT_NE(qobject_cast<QMenu*>(g.get()), nullptr);
    EXPECT_NE(qobject_cast<QMenu*>(c.get()), nullptr);
    EXPECT_NE(qobject_cast<QMenuBar*>(r.get()), nullptr);
    // The two typed builders do not convert: a category gives no bar and a root gives no popup,
    // only nullptr.
    EXPECT_EQ(QorMenuBuilder::BuildMenuBar(category, table), nullptr);
    EXPECT_EQ(QorMenuBuilder::BuildPopupMenu(root, table), nullptr);

    // Into a parent the built entries belong to the parent; a Root adds nothing there.
    QMenu parent;
    QorMenuBuilder::BuildInto(command, &parent, table);
    QorMenuBuilder::BuildInto(root, &parent, table);
    QorMenuBuilder::BuildInto(group, &parent, table);
    QorMenuBuilder::BuildInto(command, nullptr, table);
    // Four calls leave two entries, the command and the group. The root adds nothing, and the call
    // with a null parent is ignored.
    ASSERT_EQ(parent.actions().size(), 2);
    // The submenu is a Qt child of the menu it was built into and so is deleted with it.
    EXPECT_EQ(parent.actions()[1]->menu()->parent(), &parent);
    // A missing action reads as -1, so the result of a failed lookup can be passed in directly.
    EXPECT_EQ(QorMenuBuilder::CommandIdOf(nullptr), -1);
}

// A built menu is a copy: a later change to the tree or the table shows only in the next build.
TEST_F(QorMenuBuilderTest, ChangesShowInMenusBuiltAfterThem) {
    QorCommandTable edited;
    auto tree = QorDefaultMenus::BuildMainMenu();
    std::unique_ptr<QMenuBar> before(QorMenuBuilder::BuildMenuBar(*tree, edited));
    // Key 65 with only the second modifier set is what the later label spells as Alt+F1. The
    // earlier bar was built before this and keeps the bare name.
    edited.FindById(0x1005)->SetKey(65);
    edited.FindById(0x1005)->SetModifiers(false, true, false);
    tree->FindById(0x1005)->SetName("&Quit");
    std::unique_ptr<QMenuBar> after(QorMenuBuilder::BuildMenuBar(*tree, edited));
    EXPECT_EQ(ActionWithId(before.get(), 0x1005)->text(), QString("E&xit"));
    EXPECT_EQ(ActionWithId(after.get(), 0x1005)->text(), QString("&Quit\tAlt+F1"));
}

// Every entry of the menu as one line per action, submenus indented: text, id, enabled, checked.
QStringList Entries(QWidget* menu, const QString& indent = QString()) {
    QStringList lines;
    for (QAction* action : menu->actions()) {
        // Ids and states are part of the line, so comparing two lists also catches entries that
        // differ only in being enabled, ticked or a separator.
        lines << indent + action->text() +
                     QString(" #%1 %2%3%4")
                         .arg(QorMenuBuilder::CommandIdOf(action))
                         .arg(action->isEnabled() ? "on" : "off")
                         .arg(action->isChecked() ? " ticked" : "")
                         .arg(action->isSeparator() ? " separator" : "");
        if (action->menu() != nullptr)
            lines << Entries(action->menu(), indent + "  ");
    }
    return lines;
}

// A bar rebuilt in place after a change shows what a bar built anew shows; its old entries are no
// longer among its children, so a search of the bar finds only the new ones.
TEST_F(QorMenuBuilderTest, ABarRebuiltInPlaceMatchesOneBuiltAnew) {
    auto tree = QorDefaultMenus::BuildMainMenu();
    std::unique_ptr<QMenuBar> shown(QorMenuBuilder::BuildMenuBar(*tree, table));
    // A QPointer turns null by itself when the menu is destroyed, which lets the test see when
    // that happens.
    QPointer<QMenu> oldFile = SubmenuNamed(shown.get(), "&File");
    ASSERT_NE(oldFile, nullptr);
    tree->FindById(0x1002)->SetFlag(QorMenuItem::kDisabled, false);
    tree->FindById(0x1005)->SetName("&Quit");
    QorMenuBuilder::RebuildMenuBar(*shown, *tree, table);
    const std::unique_ptr<QMenuBar> anew(QorMenuBuilder::BuildMenuBar(*tree, table));
    EXPECT_EQ(Entries(shown.get()), Entries(anew.get()));
    EXPECT_TRUE(ActionWithId(shown.get(), 0x1002)->isEnabled());
    int quits = 0;
    // findChildren goes through all levels, so an old entry still owned by the bar would be
    // counted as a second 0x1005.
    for (QAction* action : shown->findChildren<QAction*>())
        quits += QorMenuBuilder::CommandIdOf(action) == 0x1005 ? 1 : 0;
    EXPECT_EQ(quits, 1);
    // The old menu goes when the event loop next turns, not at once.
    ASSERT_FALSE(oldFile.isNull());
    EXPECT_NE(oldFile->parent(), shown.get());
    // The test does not return to an event loop, so the posted deletion is delivered by hand.
    // Until then the old menu exists, but outside the bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldFile.isNull());
}

TEST_F(QorMenuBuilderTest, ViewContextMenuIsAPopupWithItsEmptyGroups) {
    const auto tree = QorDefaultMenus::BuildViewContextMenu();
    std::unique_ptr<QMenu> popup(QorMenuBuilder::BuildPopupMenu(*tree, table));
    ASSERT_NE(popup, nullptr);
    QMenu* camera = SubmenuNamed(popup.get(), "Select Camera");
    ASSERT_NE(camera, nullptr);
    // A group without children still becomes a submenu, so its place in the popup exists even when
    // it has nothing to offer.
    EXPECT_TRUE(camera->actions().isEmpty());
    EXPECT_EQ(ActionWithId(popup.get(), 0x2000)->text(), QString("Select\tC"));
    EXPECT_NE(SubmenuNamed(popup.get(), "Cameras"), nullptr);
}

} // namespace
