/*
 * Drives a started main frame by command id, menu action and bus message, and reads the results
 * back from the event log, the script history, the modelling bar's dock, the view records and the
 * status bar. The fixture starts the application before each test body, so the bodies can use
 * Frame() and Global() at once. Views and their state records point at each other, and the view
 * switch test checks both directions of that link after each switch.
 */
#include "app/AppTestSupport.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "core/QorStructAnimation.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorMenuBuilder.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>

namespace {

using app_test::AppFixture;

class CMainFrameTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test touches a frame that
        // did not start.
        ASSERT_TRUE(Start());
    }

    // Copies the menu events out in log order. Other types are filtered out, so that a count of 1
    // means one menu event whatever else was logged.
    std::vector<QorEvent> MenuEvents() {
        std::vector<QorEvent> events;
        for (int i = 0; i < Global().GetEventLog().GetCount(); ++i)
            if (Global().GetEventLog().GetEvent(i).GetType() == QOR_EVENT_MENU)
                events.push_back(Global().GetEventLog().GetEvent(i));
        return events;
    }
};

TEST_F(CMainFrameTest, AMenuEntryRecordsOneMenuEventAndRunsItsLineOnce) {
    const QorCommand* undo = engine_->GetCommandTable().FindById(QorEditMenu::kUndoCommandId);
    ASSERT_NE(undo, nullptr);
    // The count is compared with this baseline, not with 0, so commands run during the start do
    // not matter.
    const int before = Global().GetScriptManager().GetHistoryCount();
    EXPECT_TRUE(Frame().RunMenuCommand(QorEditMenu::kUndoCommandId));
    const std::vector<QorEvent> events = MenuEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].GetCode(), 0);
    EXPECT_EQ(events[0].GetSource().ToStdString(), "CMainFrame");
    // The expected text is built from the table entry as "category:caption", so renaming the
    // command does not break the test.
    EXPECT_EQ(events[0].GetDescription().ToStdString(),
              undo->GetCategoryName().ToStdString() + ":" + undo->GetCaption().ToStdString());
    EXPECT_EQ(events[0].GetData().ToStdString(), "");
    EXPECT_EQ(Global().GetScriptManager().GetHistoryCount(), before + 1);

    // An id the table does not hold does nothing.
    EXPECT_FALSE(Frame().RunMenuCommand(0x6fff));
    EXPECT_EQ(MenuEvents().size(), 1u);
    EXPECT_EQ(Global().GetScriptManager().GetHistoryCount(), before + 1);
}

TEST_F(CMainFrameTest, TriggeringAMenuActionRunsItsCommandOnce) {
    QAction* undo = nullptr;
    for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
        if (QorMenuBuilder::CommandIdOf(action) == QorEditMenu::kUndoCommandId)
            undo = action;
    ASSERT_NE(undo, nullptr);
    // Nothing to undo: the history manager greys the item and writes its text.
    EXPECT_FALSE(undo->isEnabled());
    // A disabled QAction ignores trigger(), so without this no event would be logged.
    undo->setEnabled(true);
    undo->trigger();
    EXPECT_EQ(MenuEvents().size(), 1u);
}

TEST_F(CMainFrameTest, TheToolbarModeSwapsTheModellingBarAndKeepsItsTitle) {
    // Modes 1, 2 and 3 have templates of their own, while 0, 4 and -1 share 407. The last row goes
    // back to mode 1, which checks the swap away from that shared template.
    const struct {
        intptr_t mode;
        int32_t templateId;
    } cases[] = {{1, 406}, {2, 409}, {3, 408}, {0, 407}, {4, 407}, {-1, 407}, {1, 406}};
    QDockWidget* bar = Frame().findChild<QDockWidget*>(QStringLiteral("Constructors ToolBar"));
    ASSERT_NE(bar, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Frame().OnMessage(QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, 255, c.mode), 1);
        EXPECT_EQ(Frame().GetModellingBarTemplate(), c.templateId);
        EXPECT_EQ(bar->widget(), Frame().GetModellingBarDialog());
        EXPECT_EQ(bar->windowTitle(), QStringLiteral("Constructors ToolBar"));
    }
}

TEST_F(CMainFrameTest, TwoViewSwitchesGiveBackFourViewsWithTheirTypes) {
    // Record 2 rather than 0, so that a switch that simply kept the first view would fail.
    Global().GetEditingState()->activeView = 2;
    int32_t types[4];
    for (int i = 0; i < 4; ++i)
        types[i] = Global().GetViewState(i)->viewType;

    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_VIEW_SWITCH, 255, 0);
    ASSERT_TRUE(Frame().IsSingleView());
    EXPECT_EQ(Frame().findChildren<CQorEditView*>().size(), 1);
    // The single view sits in slot 0 but is bound to record 2: slot and record index agree only
    // while four views exist.
    EXPECT_EQ(Frame().GetViews()[0]->GetViewState(), Global().GetViewState(2));
    EXPECT_EQ(Global().GetViewState(2)->view, Frame().GetViews()[0]);
    for (int i : {0, 1, 3})
        EXPECT_EQ(Global().GetViewState(i)->view, nullptr);

    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_VIEW_SWITCH, 255, 0);
    ASSERT_FALSE(Frame().IsSingleView());
    EXPECT_EQ(Frame().findChildren<CQorEditView*>().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Global().GetViewState(i)->viewType, types[i]);
        EXPECT_EQ(Global().GetViewState(i)->view, Frame().GetViews()[i]);
    }
}

TEST_F(CMainFrameTest, TheStatusBarFollowsTheStatusPairWithBitZeroOnly) {
    CQorEditStatusBar* status = Frame().GetStatusBar();
    const QorString busy("Rendering");
    // Code 2 has bit 0 clear, so the text must stay as it was. The string travels as an address in
    // the integer parameter and must outlive the call.
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_STATUS_INFO, 2, reinterpret_cast<intptr_t>(&busy));
    EXPECT_EQ(status->GetText(), QStringLiteral("Ready"));
    Global().GetBus().PostStatusText(busy, 4);
    EXPECT_EQ(status->GetText(), QStringLiteral("Rendering"));
    EXPECT_EQ(status->GetKind(), 4);
}

} // namespace
