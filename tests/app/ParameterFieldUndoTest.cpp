// A parameter field left as it was shown records nothing: after typing into one field and tabbing on
// through the next, one Undo from the Edit menu takes the typed value back and leaves only a Redo.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "app/MenuBarInput.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "support/UserInput.h"
#include "ui/controls/CQorParameterEdit.h"

#include <QLabel>
#include <QTabBar>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class ParameterFieldUndoTest : public AppFixture {
protected:
    // The shown parameter field of the label's text in the main window; null without one.
    CQorParameterEdit* Field(const QString& label) {
        for (QLabel* shown : Frame().findChildren<QLabel*>())
            if (shown->text() == label && shown->isVisible())
                if (auto* edit = qobject_cast<CQorParameterEdit*>(shown->buddy()))
                    return edit;
        return nullptr;
    }
};

TEST_F(ParameterFieldUndoTest, TabbingThroughAnUnchangedFieldLeavesOneUndoForTheTypedValue) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polySphere")));
    // The sphere's parameters are on the side bar's Transformations page: its tab is clicked.
    QTabBar* tabs = nullptr;
    int page = -1;
    for (QTabBar* bar : Frame().findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabToolTip(i) == QStringLiteral("Transformations")) {
                tabs = bar;
                page = i;
            }
    ASSERT_NE(tabs, nullptr);
    user::Click(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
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
