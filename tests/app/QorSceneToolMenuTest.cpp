// The Tools menu entries of the scene tools open their dialogs in the running application, each on
// the main window, and a cancelled dialog leaves no undo step.

#include "app/AppTestSupport.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "ui/QorModalRunner.h"

#include <QDialog>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

using app_test::AppFixture;

using QorSceneToolMenuTest = AppFixture;

TEST_F(QorSceneToolMenuTest, EachEntryOpensItsDialogOnTheMainWindow) {
    ASSERT_TRUE(Start({}, true));
    QorString answer;
    ASSERT_TRUE(Global().GetScriptManager().ExecuteWithResult(QorString("create polyCube"), answer))
        << answer.ToStdString();
    const int undos = Global().GetHistory().GetUndoCount();
    const std::vector<std::string> told = prompts_.MessageTexts();
    std::vector<std::string> titles;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        EXPECT_EQ(dialog.parentWidget(), &Frame());
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->property("controlId").toInt() == 2969)
                button->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    });
    for (int32_t id : {0x1200, 0x1210, 0x1211, 0x1212, 0x1213, 0x1220, 0x1221})
        EXPECT_TRUE(Frame().RunMenuCommand(id)) << id;
    EXPECT_EQ(titles, (std::vector<std::string>{"XForm Type-In Tool", "Cubic Array Tool", "Circular Array Tool",
                                                "Align Tool", "Spacing Tool", "Merge Tool", "Boolean Tool"}));
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), undos);
    // No refusal and no missing window.
    EXPECT_EQ(prompts_.MessageTexts(), told);
}

} // namespace
