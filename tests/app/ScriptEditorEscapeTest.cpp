// Escape pressed in the Script Editor, opened from the main window's menu bar, with the caret in its code
// box or in its output box: the window closes, the typed text is not changed by the key, and the cancel
// flag that long operations poll is raised.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"

#include "command/QorKeyState.h"
#include "editors/script/CQorEditScript.h"
#include "support/UserInput.h"
#include "ui/QorModalRunner.h"
#include "ui/codeedit/CQorColorEditControl.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace {

namespace user = vantor_test::user;

struct EscapeCase {
    const char* field;
    std::function<QWidget*(CQorEditScript&)> widget;
};

class ScriptEditorEscape : public app_test::AppFixture {};

TEST_F(ScriptEditorEscape, EscapeFromEitherBoxClosesTheWindowAndRaisesTheCancelFlag) {
    ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
    const EscapeCase cases[] = {
        {"code box", [](CQorEditScript& w) -> QWidget* { return w.GetEditor(); }},
        {"output box", [](CQorEditScript& w) -> QWidget* { return w.GetOutput(); }},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.field);
        Global().GetKeyState().ClearCancelFlag();
        bool focused = false;
        bool closed = false;
        std::string typed;
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            auto* script = dynamic_cast<CQorEditScript*>(&dialog);
            if (script == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            CQorColorEditControl* code = script->GetEditor();
            user::Click(code);
            user::Type(code, QStringLiteral("move"));
            QWidget* field = c.widget(*script);
            user::Click(field);
            focused = user::WaitFor([field] { return field->hasFocus(); }, 10000);
            user::Key(field, Qt::Key_Escape);
            closed = user::WaitFor([&dialog] { return !dialog.isVisible(); }, 10000);
            typed = code->GetLine(0).ToStdString();
            return dialog.result();
        });
        ASSERT_TRUE(user::Activate(&Frame()));
        ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Script Editor..."));
        ASSERT_TRUE(focused);
        EXPECT_TRUE(closed);
        EXPECT_EQ(typed, "move");
        EXPECT_TRUE(Global().GetKeyState().IsCancelRequested());
    }
    Global().GetKeyState().ClearCancelFlag();
}

} // namespace
