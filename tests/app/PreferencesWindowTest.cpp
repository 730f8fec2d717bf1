// "setuppreferences" in the running application: the word reaches the preferences dialog through the
// main window's window registry, and every one of its six pages can be shown.

#include "app/AppTestSupport.h"
#include "command/QorScriptManager.h"
#include "dialogs/preferences/CQorEditPreferences.h"
#include "ui/QorModalRunner.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

namespace {

class PreferencesWindowTest : public app_test::AppFixture {};

TEST_F(PreferencesWindowTest, TheWordOpensTheDialogAndEachOfItsSixTabs) {
    ASSERT_TRUE(Start({}, true));
    std::vector<QString> shown;
    QWidget* owner = nullptr;
    // The handler receives the dialog in place of a user, so it has to show the dialog, click
    // through the tabs and end it itself. The owner is noted here, while the dialog is known to
    // exist.
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        auto& preferences = dynamic_cast<CQorEditPreferences&>(dialog);
        owner = dialog.parentWidget();
        CQorPreferencesTabCtrl& tabs = *preferences.GetTabs();
        dialog.show();
        for (int i = 0; i < tabs.count(); ++i) {
            // A tab counts only if a real click at its centre both selects its index and makes its
            // page visible; a tab that fails is missing from the list compared below.
            QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, Qt::NoModifier, tabs.tabBar()->tabRect(i).center());
            if (tabs.GetShownIndex() == i && tabs.GetPage(i)->isVisible())
                shown.push_back(tabs.tabText(i));
        }
        dialog.reject();
        return dialog.result();
    });
    QorString result("Success");
    EXPECT_TRUE(Global().GetScriptManager().ExecuteWithResult(QorString("setuppreferences"), result));
    EXPECT_EQ(result.ToStdString(), "Success");
    EXPECT_EQ(shown, (std::vector<QString>{"General", "UI Colors", "Grids", "Image Maps Paths", "Keyboard Shortcuts",
                                           "Menus"}));
    // The owner stays null if the handler never ran, so this check also fails when the word opens
    // no dialog.
    EXPECT_EQ(owner, &Frame());
}

} // namespace
