// "Variable Name Conflict": the message names the clash, the edit starts with the name, OK gives the
// edited name and Cancel leaves it; the dialog runs only through the modal runner.

#include "dialogs/toolkit/CQorEditVariableNameConflict.h"

#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

using Dialog = CQorEditVariableNameConflict;

// Checks the rename prompt both as a plain widget and through Ask(), which takes the name in, runs
// the dialog and writes the edited name back only on OK. A scoped handler on the modal runner
// replaces the blocking loop: it receives the dialog, acts as the user and returns the dialog's
// result. The handler must therefore be installed before Ask() is called.
TEST(CQorEditVariableNameConflict, TheMessageQuotesTheNameAndTheEditStartsWithIt) {
    Dialog dialog;
    dialog.SetName("uv");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Variable Name Conflict");
    EXPECT_EQ(dialog.GetMessage()->text().toStdString(),
              "The variable name \"uv\" is already being used. Please enter a new unique name.");
    EXPECT_EQ(dialog.GetEdit()->text().toStdString(), "uv");
    EXPECT_TRUE(dialog.GetOkButton()->isDefault());
}

// One run of the prompt: the text put in the edit as UTF-8, the button pressed, the value Ask()
// must return and the name the caller must hold afterwards.
struct AnswerCase {
    const char* name;
    const char* typed;
    bool ok;
    bool answer;
    const char* nameAfter;
};

TEST(CQorEditVariableNameConflict, OkGivesTheEditedNameAndCancelLeavesIt) {
    // In the Cancel row the typed text differs from the expected name, so a name written back by
    // mistake would show.
    const AnswerCase cases[] = {
        {"OK with a new name", "uv2", true, true, "uv2"},
        {"Cancel after typing", "other", false, false, "uv"},
        {"OK with a name beyond ASCII", "\xc3\xa9t\xc3\xa9", true, true, "\xc3\xa9t\xc3\xa9"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the runs of the handler. Its checks are skipped if it is never called, so exactly
        // one run is demanded below.
        int shown = 0;
        // Lives for one pass of the loop, so each case has its own handler and counter.
        QorModalRunner::ScopedHandler handler([&](QDialog& d) {
            // A cast to a reference throws for any other dialog, so the wrong one cannot go
            // unnoticed.
            auto& dialog = dynamic_cast<Dialog&>(d);
            ++shown;
            EXPECT_EQ(dialog.GetEdit()->text().toStdString(), "uv");
            // Typed as an input method commits it: the test keyboard knows only ASCII.
            dialog.GetEdit()->setText(QString::fromUtf8(c.typed));
            QTest::mouseClick(c.ok ? dialog.GetOkButton() : dialog.GetCancelButton(), Qt::LeftButton);
            return dialog.result();
        });
        QorString name("uv");
        EXPECT_EQ(Dialog::Ask(nullptr, name), c.answer);
        EXPECT_EQ(name.ToStdString(), c.nameAfter);
        EXPECT_EQ(shown, 1);
    }
}

TEST(CQorEditVariableNameConflict, EnterInTheEditPressesOk) {
    QorModalRunner::ScopedHandler handler([](QDialog& d) {
        auto& dialog = dynamic_cast<Dialog&>(d);
        // The handler has to show the dialog itself before the edit can take the focus and the
        // keys.
        dialog.show();
        dialog.GetEdit()->setFocus();
        QTest::keyClicks(dialog.GetEdit(), "_b");
        QTest::keyClick(dialog.GetEdit(), Qt::Key_Return);
        return dialog.result();
    });
    QorString name("uv");
    ASSERT_TRUE(Dialog::Ask(nullptr, name));
    // The result is "_b" and not "uv_b": the name offered is selected, so typing replaces it.
    EXPECT_EQ(name.ToStdString(), "_b");
}

} // namespace
