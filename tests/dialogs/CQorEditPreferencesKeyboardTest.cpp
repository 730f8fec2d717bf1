// The "Keyboard Shortcuts" page: who holds a combination, assigning takes it within a scope only.

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "dialogs/PreferencesTestSupport.h"
#include "dialogs/preferences/CQorEditPreferencesKeyboard.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

using preferences_test::Choose;
using preferences_test::ClickCheck;
using preferences_test::ClickItem;
using preferences_test::PreferencesFixture;
using Tabs = CQorPreferencesTabCtrl;

// Finds the index of a key from its name, or -1 when no key has that name. The index serves both
// as a command's key index and as the row in the page's key list.
int KeyIndex(const char* name) {
    const QorKeyNames names;
    for (int i = 0; i < QorKeyNames::kKeyCount; ++i) {
        if (names.GetKeyName(i).ToStdString() == name)
            return i;
    }
    return -1;
}

class CQorEditPreferencesKeyboardTest : public PreferencesFixture {
protected:
    CQorEditPreferencesKeyboard& Page(CQorEditPreferences& dialog) {
        return PageOf<CQorEditPreferencesKeyboard>(dialog, Tabs::kKeyboard);
    }
    QorCommandTable& Table() { return engine.GetCommandTable(); }
    // The n-th command of the scope in table order.
    QorCommand* OfScope(int32_t scope, int n) {
        for (int i = 0; i < Table().GetCount(); ++i) {
            QorCommand* command = Table().GetAt(i);
            // The count goes down only when the scope matches, because && skips n-- otherwise.
            // With n = 2 the first two matches are passed over and the third is returned; with too
            // few matches the result is null.
            if (command->GetScope() == scope && n-- == 0)
                return command;
        }
        return nullptr;
    }
    // Only the commands given hold Ctrl+S, each in its scope.
    void GiveCtrlS(std::initializer_list<QorCommand*> holders) {
        const int s = KeyIndex("S");
        for (int i = 0; i < Table().GetCount(); ++i) {
            QorCommand* command = Table().GetAt(i);
            // Alt and Shift are not looked at, so Ctrl+Shift+S is taken away along with Ctrl+S.
            // Key index 0 stands for no key.
            if (command->GetKeyIndex() == s && command->GetCtrl() != 0) {
                command->SetKey(0);
                command->SetModifiers(false, false, false);
            }
        }
        // Comes after the sweep, which would otherwise clear the holders again. The callers give
        // at most one holder for each scope, so that each scope has a single owner of the
        // combination.
        for (QorCommand* holder : holders) {
            holder->SetKey(s);
            holder->SetModifiers(true, false, false);
        }
    }
};

TEST_F(CQorEditPreferencesKeyboardTest, KeyListHasTheEightyEightKeysWithABlankFirst) {
    auto dialog = OpenOn(Tabs::kKeyboard);
    QComboBox& keys = *Page(*dialog).GetKey();
    ASSERT_EQ(keys.count(), 88);
    // Row 0 is the blank one and matches key index 0, so a command without a key shows as an empty
    // choice.
    EXPECT_EQ(keys.itemText(0), " ");
    EXPECT_EQ(keys.itemText(KeyIndex("S")), "S");
    QTreeWidgetItem* root = Page(*dialog).GetTree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Vantor Commands");
    ASSERT_EQ(root->childCount(), 11);
    EXPECT_EQ(root->child(0)->text(0), "Files");
    EXPECT_EQ(root->child(10)->text(0), "Animation Editor");
}

TEST_F(CQorEditPreferencesKeyboardTest, AssigningTakesTheCombinationFromTheHolderOfTheSameScopeOnly) {
    // Different positions in the same scope give two different commands, one to receive the
    // combination and one to lose it.
    QorCommand* chosen = OfScope(QorCommand::kScopeMainWindow, 3);
    QorCommand* holder = OfScope(QorCommand::kScopeMainWindow, 7);
    QorCommand* animation = OfScope(QorCommand::kScopeAnimationEditor, 0);
    ASSERT_NE(animation, nullptr);
    // The command starts without a shortcut, so a key found on it later can only have come from
    // Assign.
    chosen->SetKey(0);
    chosen->SetModifiers(false, false, false);
    GiveCtrlS({holder, animation});
    auto dialog = OpenOn(Tabs::kKeyboard);
    CQorEditPreferencesKeyboard& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindCommandItem(chosen->GetId()));
    ASSERT_EQ(page.GetSelected(), chosen->GetId());

    // Choosing a key and ticking Ctrl only describes a combination on the page. It is looked up at
    // once, but no command changes until Assign is clicked.
    Choose(*page.GetKey(), KeyIndex("S"));
    ClickCheck(*page.GetCtrl());
    // The holder shows before anything is assigned.
    EXPECT_EQ(page.GetHolderText()->text().toStdString(), holder->GetCaption().ToStdString());
    // GetBound names the command that holds the combination shown, which here differs from the
    // selected command.
    EXPECT_EQ(page.GetBound(), holder->GetId());
    EXPECT_EQ(chosen->GetKeyIndex(), 0);

    QTest::mouseClick(page.GetAssign(), Qt::LeftButton);
    EXPECT_EQ(chosen->GetKeyIndex(), KeyIndex("S"));
    EXPECT_EQ(chosen->GetCtrl(), 1);
    // The former holder in the same scope loses the key and the modifier together, so no two main
    // window commands answer to Ctrl+S.
    EXPECT_EQ(holder->GetKeyIndex(), 0);
    EXPECT_EQ(holder->GetCtrl(), 0);
    // The Animation Editor command has the same combination in another scope, where it is no
    // conflict, and so it keeps it.
    EXPECT_EQ(animation->GetKeyIndex(), KeyIndex("S"));
    EXPECT_EQ(animation->GetCtrl(), 1);
    // The text is refreshed after Assign: the selected command is now the holder of the
    // combination shown.
    EXPECT_EQ(page.GetHolderText()->text().toStdString(), chosen->GetCaption().ToStdString());
}

TEST_F(CQorEditPreferencesKeyboardTest, ACategoryDisablesTheShortcutControls) {
    auto dialog = OpenOn(Tabs::kKeyboard);
    CQorEditPreferencesKeyboard& page = Page(*dialog);
    QorCommand* command = OfScope(QorCommand::kScopeMainWindow, 0);
    // Set while the dialog is already open. The page reads the command when it is clicked, so the
    // key still shows in the list.
    command->SetKey(KeyIndex("S"));
    ClickItem(*page.GetTree(), page.FindCommandItem(command->GetId()));
    EXPECT_TRUE(page.GetKey()->isEnabled());
    EXPECT_EQ(page.GetKey()->currentIndex(), KeyIndex("S"));
    // First a category and then the root. Neither is a command, so both must leave the page with
    // nothing selected, the blank key shown and the controls off.
    for (QTreeWidgetItem* item : {page.GetTree()->topLevelItem(0)->child(1), page.GetTree()->topLevelItem(0)}) {
        ClickItem(*page.GetTree(), item);
        EXPECT_EQ(page.GetSelected(), -1);
        EXPECT_EQ(page.GetKey()->currentIndex(), 0);
        for (QWidget* control : std::initializer_list<QWidget*>{page.GetKey(), page.GetCtrl(), page.GetAlt(),
                                                                page.GetShift(), page.GetClear(), page.GetAssign()})
            EXPECT_FALSE(control->isEnabled());
        EXPECT_TRUE(page.GetHolderText()->text().isEmpty());
    }
}

TEST_F(CQorEditPreferencesKeyboardTest, ACommandWithoutAKeyShowsNoHolderWhateverItsModifiers) {
    QorCommand* command = OfScope(QorCommand::kScopeMainWindow, 2);
    // Leaves modifiers without a key. If the lookup compared modifiers alone, this command would
    // appear as the holder of a combination that does not exist.
    command->SetKey(0);
    command->SetModifiers(true, true, false);
    auto dialog = OpenOn(Tabs::kKeyboard);
    CQorEditPreferencesKeyboard& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindCommandItem(command->GetId()));
    // The ticked box shows that the command was loaded into the page, so the empty holder text is
    // not just a page with nothing selected.
    EXPECT_TRUE(page.GetCtrl()->isChecked());
    EXPECT_TRUE(page.GetHolderText()->text().isEmpty());
}

TEST_F(CQorEditPreferencesKeyboardTest, ClearAssignmentLeavesTheCommandWithoutAShortcut) {
    QorCommand* command = OfScope(QorCommand::kScopeMainWindow, 4);
    GiveCtrlS({command});
    auto dialog = OpenOn(Tabs::kKeyboard);
    CQorEditPreferencesKeyboard& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindCommandItem(command->GetId()));
    // The command holds its own combination, so its caption shows here. This makes the empty text
    // after clearing a real change.
    EXPECT_FALSE(page.GetHolderText()->text().isEmpty());
    // Clear works on the command at once, with no need to click Assign afterwards.
    QTest::mouseClick(page.GetClear(), Qt::LeftButton);
    EXPECT_EQ(command->GetKeyIndex(), 0);
    EXPECT_EQ(command->GetCtrl(), 0);
    EXPECT_EQ(page.GetKey()->currentIndex(), 0);
    EXPECT_TRUE(page.GetHolderText()->text().isEmpty());
}

TEST_F(CQorEditPreferencesKeyboardTest, ShortcutsReachTheFileAndTheMenuWhenTheDialogEnds) {
    QorCommand* command = OfScope(QorCommand::kScopeMainWindow, 5);
    // Kept by value, so that the command can be looked up again in the table after the
    // configuration is loaded.
    const int32_t id = command->GetId();
    command->SetKey(0);
    command->SetModifiers(false, false, false);
    auto dialog = OpenOn(Tabs::kKeyboard);
    CQorEditPreferencesKeyboard& page = Page(*dialog);
    ClickItem(*page.GetTree(), page.FindCommandItem(id));
    Choose(*page.GetKey(), KeyIndex("F5"));
    ClickCheck(*page.GetShift());
    QTest::mouseClick(page.GetAssign(), Qt::LeftButton);
    // Assign changes the command but leaves the window's menu alone. The menu is told when the
    // dialog ends.
    EXPECT_TRUE(window.menuChanges.empty());
    dialog->reject();
    dialog.reset();
    EXPECT_FALSE(window.menuChanges.empty());

    // Wipes the shortcut in memory, so that Shift+F5 after the load can only have been read from
    // the file.
    command->SetKey(0);
    command->SetModifiers(false, false, false);
    global.LoadConfig();
    const QorCommand* loaded = engine.GetCommandTable().FindById(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKeyIndex(), KeyIndex("F5"));
    EXPECT_EQ(loaded->GetShift(), 1);
}

} // namespace
