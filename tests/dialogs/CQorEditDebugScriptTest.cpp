// The script console on a started engine: the history as a list, lines run from the edit with
// Enter, the history reset, and a console that only "OK" closes.

#include "support/TestDisplay.h"
#include "dialogs/debug/CQorEditDebugScript.h"

#include "commands/CommandsTestSupport.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "support/UserInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Types lines into the script console and checks the rows against the script manager's history.
// The fixture clears the history first, then opens the console and makes it the active window.
// TypeAndEnter takes the keyboard path a user would: the line runs in the engine, its history
// entry becomes a row, and the edit is emptied for the next line. The tests then compare rows,
// entries and the world's node count.
class CQorEditDebugScriptTest : public commands_test::CommandsFixture {
protected:
    CQorEditDebugScriptTest() {
        // Removes whatever was run before the test, so row 0 and history entry 0 are the first
        // line typed here.
        global.GetScriptManager().ClearHistory();
        dialog = std::make_unique<CQorEditDebugScript>(global.GetScriptManager());
        dialog->show();
        // A widget gets the keyboard focus only in an active window, which the focus changes below
        // depend on.
        EXPECT_TRUE(vantor_test::user::Activate(dialog.get()));
    }
    void TypeAndEnter(const char* line) {
        dialog->GetEdit()->setFocus();
        QTest::keyClicks(dialog->GetEdit(), QString::fromUtf8(line));
        QTest::keyClick(dialog->GetEdit(), Qt::Key_Return);
    }
    QTreeWidget& List() { return *dialog->GetList(); }

    std::unique_ptr<CQorEditDebugScript> dialog;
};

TEST_F(CQorEditDebugScriptTest, ColumnsAndTitle) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DEBUG - Script History"));
    ASSERT_EQ(List().columnCount(), 3);
    EXPECT_EQ(List().headerItem()->text(0), QStringLiteral("Script Command"));
    EXPECT_EQ(List().headerItem()->text(1), QStringLiteral("Result"));
    EXPECT_EQ(List().headerItem()->text(2), QStringLiteral("Error Message"));
    // Enter in a dialog presses its default button, so this has to be the execute button and not
    // "OK".
    EXPECT_TRUE(dialog->GetExecuteButton()->isDefault());
}

TEST_F(CQorEditDebugScriptTest, EnterInTheEditRunsTheLineAndAddsOneRow) {
    const int nodesBefore = global.GetWorld()->GetNodeCount(true);
    TypeAndEnter("create polyCube");
    ASSERT_EQ(List().topLevelItemCount(), 1);
    QTreeWidgetItem* row = List().topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("create polyCube"));
    // A result of 1 means that the line succeeded; the failing line below must give another code.
    EXPECT_EQ(row->text(1), QStringLiteral("1"));
    const QorScriptHistoryEntry* entry = global.GetScriptManager().GetHistoryEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(row->text(2).toStdString(), entry->result.ToStdString());
    EXPECT_TRUE(dialog->GetEdit()->text().isEmpty());
    // Exactly one more node shows that a single Enter ran the line once, not once for the edit and
    // again for the default button.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodesBefore + 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CQorEditDebugScriptTest, AFailingLineIsListedWithItsResultAndText) {
    TypeAndEnter("create noSuchThing");
    ASSERT_EQ(List().topLevelItemCount(), 1);
    const QorScriptHistoryEntry* entry = global.GetScriptManager().GetHistoryEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->code, 1);
    EXPECT_EQ(List().topLevelItem(0)->text(1), QString::number(entry->code));
    // The error column shows the entry's own text, and the next check makes sure that two empty
    // strings did not match.
    EXPECT_EQ(List().topLevelItem(0)->text(2).toStdString(), entry->result.ToStdString());
    EXPECT_FALSE(entry->result.ToStdString().empty());
}

TEST_F(CQorEditDebugScriptTest, ResetEmptiesTheHistory) {
    TypeAndEnter("create polyCube");
    TypeAndEnter("create polyCube");
    ASSERT_EQ(List().topLevelItemCount(), 2);
    QTest::mouseClick(dialog->GetResetButton(), Qt::LeftButton);
    EXPECT_EQ(List().topLevelItemCount(), 0);
    EXPECT_EQ(global.GetScriptManager().GetHistoryCount(), 0);
}

TEST_F(CQorEditDebugScriptTest, EnterNeverClosesTheConsoleAndOkDoes) {
    bool finished = false;
    // The signal is emitted whether a dialog is accepted or rejected, so one flag catches both
    // ways of closing.
    QObject::connect(dialog.get(), &QDialog::finished, [&finished] { finished = true; });
    QTest::keyClick(dialog->GetEdit(), Qt::Key_Return); // an empty line runs nothing
    // Enter is tried from three places: the edit, the list with the keypad key, and "OK" itself,
    // where a focused button might take it as a click.
    List().setFocus();
    QTest::keyClick(&List(), Qt::Key_Enter);
    dialog->GetOkButton()->setFocus();
    QTest::keyClick(dialog->GetOkButton(), Qt::Key_Return);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialog->isVisible());
    // The key presses on an empty edit must not leave entries in the history either.
    EXPECT_EQ(global.GetScriptManager().GetHistoryCount(), 0);
    QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
    EXPECT_TRUE(finished);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

} // namespace
