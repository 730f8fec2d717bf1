// Modal dialogs answered by a test handler: the handler sees the dialog, its answer is the result, the dialog
// is not left on screen, and scoped handlers nest.

#include "ui/QorModalRunner.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <string>
#include <vector>

TEST(QorModalRunner, TheHandlerDrivesTheDialogAndItsAnswerIsTheResult) {
    QDialog dialog;
    dialog.setWindowTitle("Choose Color...");
    auto* edit = new QLineEdit(&dialog);
    std::vector<std::string> seen;
    {
        // The handler stands in for the user: it gets the dialog passed to Run, may change its
        // controls, and its return value becomes the result. The surrounding braces end its scope
        // so that HasHandler can be seen to turn false.
        QorModalRunner::ScopedHandler handler([&](QDialog& shown) {
            seen.push_back(shown.windowTitle().toStdString());
            // Shown on purpose, so that the later visibility check proves that Run takes the
            // dialog off the screen.
            shown.show();
            edit->setText("typed");
            return static_cast<int>(QDialog::Accepted);
        });
        EXPECT_TRUE(QorModalRunner::HasHandler());
        EXPECT_EQ(QorModalRunner::Run(dialog), QDialog::Accepted);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"Choose Color..."});
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QorModalRunner::HasHandler());
}

TEST(QorModalRunner, AnInnerHandlerAnswersUntilItsScopeEndsThenTheOuterOneAgain) {
    QDialog dialog;
    // The outer handler stays installed while the inner one answers Accepted; when the inner scope
    // closes, Run gives Rejected again without anything being set anew.
    QorModalRunner::ScopedHandler outer([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    {
        QorModalRunner::ScopedHandler inner([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
        EXPECT_EQ(QorModalRunner::Run(dialog), QDialog::Accepted);
    }
    EXPECT_EQ(QorModalRunner::Run(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
