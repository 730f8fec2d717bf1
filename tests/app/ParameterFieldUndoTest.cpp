// A parameter field left as it was shown records nothing: after typing into one field and tabbing on
// through the next, one Undo from the Edit menu takes the typed value back and leaves only a Redo.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "support/UserInput.h"
#include "ui/controls/CQorParameterEdit.h"

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class ParameterFieldUndoTest : public AppFixture {
protected:
    // The shown parameter field of the label's text in the main window; null without one.
    CQorParameterEdit* Field(const QString& label) { return app_test::ParameterField(Frame(), label); }
};

TEST_F(ParameterFieldUndoTest, TabbingThroughAnUnchangedFieldLeavesOneUndoForTheTypedValue) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polySphere")));
    // The sphere's parameters are on the side bar's Transformations page: its tab is clicked.
    ASSERT_NE(app_test::ClickTabOfTip(Frame(), QStringLiteral("Transformations")), nullptr);
    CQorParameterEdit* radius = nullptr;
    ASSERT_TRUE(user::WaitFor([&] { return (radius = Field(QStringLiteral("Radius"))) != nullptr; }));
    const QString shown = radius->text();
    ASSERT_NE(shown, QStringLiteral("2"));
    QorHistoryManager& history = Global().GetHistory();
    const int undos = history.GetUndoCount();

    ASSERT_TRUE(user::Reachable(radius));
    user::Click(radius);
    ASSERT_TRUE(user::WaitFor([&] { return radius->hasFocus(); }));
    user::Key(radius, Qt::Key_A, Qt::ControlModifier);
    user::Type(radius, QStringLiteral("2"));
    user::Key(radius, Qt::Key_Tab);
    ASSERT_TRUE(user::WaitFor([&] { return !radius->hasFocus(); }));
    ASSERT_EQ(history.GetUndoCount(), undos + 1);
    // The next field holds the focus, unchanged.
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, radius);

    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Edit", "Undo"));
    EXPECT_EQ(history.GetUndoCount(), undos);
    EXPECT_EQ(history.GetRedoCount(), 1);
    // The page shows the sphere as it was.
    EXPECT_TRUE(user::WaitFor([&] {
        CQorParameterEdit* field = Field(QStringLiteral("Radius"));
        return field != nullptr && field->text() == shown;
    }));
}

} // namespace
