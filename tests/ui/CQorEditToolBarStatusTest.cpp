// The status tool bar on the real editing state: a click asks, the state messages paint, the
// enable messages enable, and the editor groups and filter part move with the bar mode.

#include "ui/bars/CQorEditToolBarStatus.h"

#include "BarsTestSupport.h"
#include "core/QorMessageIds.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using bars_test::BarsFixture;
using Message = commands_test::Listener::Message;

// Holds a shown bar over the real editing state. Tests click through ClickAndRecord, which returns
// the traffic of that click, and then compare the state, the button's look and the messages.
class StatusToolBarTest : public BarsFixture {
protected:
    // The bar is built from the global object that the base fixture owns, which is ready because
    // bases are constructed first. The reset comes last, so tests start from the reset values and
    // not from whatever the state held before.
    StatusToolBarTest() : bar(std::make_unique<CQorEditToolBarStatus>(global)) {
        bar->show();
        global.GetEditingState()->Reset();
    }
    // Finds a button by the message that paints it, not by the request it sends. For the editor
    // buttons these are two different ids.
    CQorPushButton* ByState(int32_t id) { return bar->FindByState(id); }
    // Clicks and returns what went over the bus meanwhile.
    std::vector<Message> ClickAndRecord(QWidget* button) {
        // Remembers the length and doesn't clear the listener, so setup traffic stays out of the
        // result. With 5 messages before the click and 7 after it, the last 2 are returned.
        const size_t before = listener->messages.size();
        Click(button);
        return {listener->messages.begin() + static_cast<std::ptrdiff_t>(before), listener->messages.end()};
    }
    // Counts messages by id, with optional filters. A negative param or data matches anything, so
    // 0 is a real filter value while a negative value can't be searched for.
    static int Count(const std::vector<Message>& messages, int32_t id, int32_t param = -1, intptr_t data = -1) {
        int n = 0;
        for (const Message& m : messages)
            if (m.id == id && (param < 0 || m.param == param) && (data < 0 || m.data == data))
                ++n;
        return n;
    }
    QorStructGlobal& State() { return *global.GetEditingState(); }

    // A member of the derived fixture, so it is destroyed before the base members, among them the
    // global object it was built with.
    std::unique_ptr<CQorEditToolBarStatus> bar;
};

// Follows one click through the whole round: the state takes the new constraint, the button gets
// its pressed look, and the view update closes the sequence.
TEST_F(StatusToolBarTest, AnAxisClickSetsTheConstraintAndTheStateMessagesPaintTheButtons) {
    const auto sent = ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_Y));
    // Axis constraints count from 0, X being 0 and Y 1.
    EXPECT_EQ(State().GetAxisConstraint(), 1);
    EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_Y)->GetPressedLook());
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_X)->GetPressedLook());
    // The axis click asks for the view update with param 1, where a tool click below uses 255.
    EXPECT_EQ(Count(sent, QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0), 1);
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().id, QOR_MESSAGE_UI_VIEW_UPDATE);
}

// Clicking the axis that is already set must be silent on the bus, with neither a state message
// nor a view update. The tool buttons in the next test behave the other way.
TEST_F(StatusToolBarTest, TheCurrentAxisSendsNothing) {
    // Done before the recording starts, so messages from this call don't count against the click.
    State().SetAxisConstraint(0);
    EXPECT_TRUE(ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_X)).empty());
    EXPECT_EQ(State().GetAxisConstraint(), 0);
}

TEST_F(StatusToolBarTest, AToolClickSetsTheToolAgainEvenWhenCurrent) {
    // The first round may change the tool, while the second certainly clicks the current one. Both
    // must give the same messages, so a shortcut for an unchanged tool would fail in round 1.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto sent = ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE));
        EXPECT_EQ(State().GetTool(), 1);
        // The state message carries 1 in data for the tool that is now on.
        EXPECT_EQ(Count(sent, QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE, 1, 1), 1);
        EXPECT_EQ(Count(sent, QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0), 1);
        EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE)->GetPressedLook());
        EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECTOR)->GetPressedLook());
    }
}

// Runs grid, angle and scale snapping through one loop. Each click must change its mode and paint
// its button, and apart from snap messages nothing may go over the bus.
TEST_F(StatusToolBarTest, TheSnapButtonsCallTheSettersOnly) {
    const struct {
        int32_t stateId;
        // Pointer to the getter, so that the three separate snap modes can share the loop; it is
        // called through State() below.
        int32_t (QorStructGlobal::*get)() const;
        // The mode expected after the click. The numbers belong to each getter on its own: 3 is
        // the subdivided grid for GetSnapMode but 15 degrees for GetAngleSnapMode.
        int32_t value;
    } cases[] = {
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_GRID, &QorStructGlobal::GetSnapMode, 2},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SUBDIVIDED_GRID, &QorStructGlobal::GetSnapMode, 3},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_ANGLE_15, &QorStructGlobal::GetAngleSnapMode, 3},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_ANGLE_1, &QorStructGlobal::GetAngleSnapMode, 1},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_005, &QorStructGlobal::GetScaleSnapMode, 2},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_NONE, &QorStructGlobal::GetScaleSnapMode, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stateId);
        const auto sent = ClickAndRecord(ByState(c.stateId));
        EXPECT_EQ((State().*c.get)(), c.value);
        EXPECT_TRUE(ByState(c.stateId)->GetPressedLook());
        // Snapping affects later edits and not the picture, so no view update may follow, whatever
        // its param or data.
        EXPECT_EQ(Count(sent, QOR_MESSAGE_UI_VIEW_UPDATE), 0);
        // Accepts an id anywhere from the first to the last snap message. This works only while
        // the snap ids stay together in one range.
        for (const Message& m : sent)
            EXPECT_TRUE(m.id >= QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE &&
                        m.id <= QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_01)
                << m.id;
    }
}

TEST_F(StatusToolBarTest, LockPivotInvertsTheFlagAndPaintsFromItsOwnMessage) {
    CQorPushButton* lock = ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK);
    // Written straight into the field to give the click a known start, so it must turn 0 into 1.
    State().pivotLock = 0;
    auto sent = ClickAndRecord(lock);
    EXPECT_EQ(State().pivotLock, 1);
    EXPECT_TRUE(lock->GetPressedLook());
    // The exact count matters, and the two indexed accesses below need it.
    ASSERT_EQ(sent.size(), 2u);
    // The flag's own message goes first and the view update second, so the button is already
    // painted when the views are asked to update.
    EXPECT_EQ(sent[0].id, QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK);
    EXPECT_EQ(sent[0].param, 1);
    // Data carries the new flag, not the old one.
    EXPECT_EQ(sent[0].data, 1);
    EXPECT_EQ(sent[1].id, QOR_MESSAGE_UI_VIEW_UPDATE);
    EXPECT_EQ(sent[1].param, 255);
    // The second click starts from 1 and has to bring back both the 0 and the released look, which
    // proves an inversion and not a plain set.
    sent = ClickAndRecord(lock);
    EXPECT_EQ(State().pivotLock, 0);
    EXPECT_FALSE(lock->GetPressedLook());
}

// Shows how the two filters are tied: hiding a kind disables its select button, and showing it
// again enables that button without making the kind selectable.
TEST_F(StatusToolBarTest, ShowNoneDisablesTheSelectButtonsAndShowObjectsEnablesItsOwnReleased) {
    auto sent = ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_NONE));
    EXPECT_EQ(State().showFilter.objects, 0);
    EXPECT_EQ(State().showFilter.axis, 0);
    EXPECT_EQ(Count(sent, QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0), 1);
    // Steps through four neighbouring ids from the objects entry on, in both the select and the
    // show row. The ids must stay consecutive and in the same order for this to hold.
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_OBJECTS + k)->isEnabled()) << k;
        EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS + k)->GetPressedLook()) << k;
    }
    sent = ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS));
    EXPECT_EQ(State().showFilter.objects, 1);
    // Showing objects leaves their selectable flag at 0, which is why the button below is enabled
    // but released.
    EXPECT_EQ(State().selectableFilter.objects, 0);
    CQorPushButton* selectObjects = ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_OBJECTS);
    EXPECT_TRUE(selectObjects->isEnabled());
    EXPECT_FALSE(selectObjects->GetPressedLook());
    EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS)->GetPressedLook());
    // Only the kind that was shown comes back; curves are still hidden, so their select button
    // stays disabled.
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_CURVES)->isEnabled());
}

TEST_F(StatusToolBarTest, SelectableAllLeavesPivotsGridAndAxisReleased) {
    // Set to 0 beforehand so that a click that also switched pivots on would be noticed.
    State().selectableFilter.pivots = 0;
    const auto sent = ClickAndRecord(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_ALL));
    EXPECT_EQ(State().selectableFilter.objects, 1);
    EXPECT_EQ(State().selectableFilter.cameras, 1);
    EXPECT_EQ(State().selectableFilter.pivots, 0);
    // What can be selected doesn't alter the picture, so no view update is expected, unlike with
    // the show buttons.
    EXPECT_EQ(Count(sent, QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    for (int32_t k = 0; k < 3; ++k) {
        // Three consecutive ids starting at the pivots entry. These buttons exist in the row but
        // have no tooltip and send nothing.
        CQorPushButton* helper = ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_PIVOTS + k);
        EXPECT_FALSE(helper->GetPressedLook()) << k;
        EXPECT_TRUE(helper->toolTip().isEmpty());
        // Inert: a click asks nothing.
        EXPECT_TRUE(ClickAndRecord(helper).empty()) << k;
    }
    EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_LIGHTS)->GetPressedLook());
}

// A click on an editor button only sends the request. The look waits for the state message, so
// with nobody answering it stays released.
TEST_F(StatusToolBarTest, AClickWhoseStateNeverComesKeepsItsLook) {
    // Mode 1 brings in the polygon group; the assertion below makes sure that the button is on
    // screen before it is clicked.
    bar->SetToolbarMode(1);
    CQorPushButton* vertices = ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES);
    ASSERT_TRUE(vertices->isVisible());
    const auto sent = ClickAndRecord(vertices);
    ASSERT_EQ(sent.size(), 1u);
    // The request has its own id, different from the state id used to find the button and to paint
    // it later.
    EXPECT_EQ(sent[0].id, QOR_MESSAGE_EDITPOLY_SET_VERTICES);
    EXPECT_EQ(sent[0].param, 1);
    EXPECT_EQ(sent[0].data, 0);
    EXPECT_FALSE(vertices->GetPressedLook());
    // The editor's answer paints it.
    global.GetBus().Send(QorString("Editor"), QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES, 1, 1);
    EXPECT_TRUE(vertices->GetPressedLook());
}

// Takes its cases from the bar's own row table, so a new editor row is covered without a change
// here. Rows with other actions are skipped.
TEST_F(StatusToolBarTest, EveryEditorRowSendsItsRequest) {
    for (const CQorEditToolBarStatus::Row& row : CQorEditToolBarStatus::Rows()) {
        if (row.action != CQorEditToolBarStatus::kEditorRequest)
            continue;
        SCOPED_TRACE(row.tooltip);
        // A row's group number is also the toolbar mode that shows it, so the group is switched in
        // before the click.
        bar->SetToolbarMode(row.group);
        const auto sent = ClickAndRecord(ByState(row.stateId));
        ASSERT_EQ(sent.size(), 1u);
        // For this action, value holds the id of the request to send.
        EXPECT_EQ(sent[0].id, row.value);
        // Keeps the rule that an enable id lies 0x100 above its state id.
        EXPECT_EQ(row.enableId, row.stateId + 0x100);
    }
}

// Checks the layout as fixed pixel positions. The filter part starts at x 378 when no editor group
// is shown and at 495 when one is; its controls keep their offsets from that start.
TEST_F(StatusToolBarTest, TheModePlacesTheEditorGroupAndTheFilterPart) {
    bar->SetToolbarMode(2);
    EXPECT_EQ(bar->GetToolbarMode(), 2);
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_POINTS)->pos(), QPoint(409, 0));
    // Buttons in a group are 21 pixels apart, so the second stands at 409 + 21 = 430.
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_PATCHES)->pos(), QPoint(430, 0));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_LOCAL)->pos(), QPoint(382, 20));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_TOGGLE)->pos(), QPoint(472, 20));
    // The filter part starts at 495 here and the label sits 4 pixels in, giving 499.
    EXPECT_EQ(bar->GetShowLabel()->pos(), QPoint(499, 2));
    EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_POINTS)->isVisible());
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES)->isVisible());
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_POINTS)->isVisible());

    // The mode message does the same.
    global.GetBus().Send(QorString("Editor"), QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, 1, 0);
    // The mode is the last argument, 0, and not the 1 before it. Without a group the start drops
    // back to 378, so the label lands at 378 + 4 = 382.
    EXPECT_EQ(bar->GetShowLabel()->pos(), QPoint(382, 2));
    EXPECT_EQ(bar->GetSelectLabel()->pos(), QPoint(382, 20));
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_POINTS)->isVisible());
    // The left part, from the axis buttons to the pivot lock, lies before the groups and doesn't
    // move with the mode.
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_X)->pos(), QPoint(4, 2));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK)->pos(), QPoint(340, 2));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_AXIS)->pos(), QPoint(378 + 212, 0));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_CAMERAS)->pos(), QPoint(378 + 149, 20));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_01)->pos(), QPoint(378 + 346, 20));
    // The layout button belongs to the moving part: 378 + 373 = 751 here and 495 + 373 = 868 with
    // a group.
    EXPECT_EQ(bar->GetLayoutButton()->pos(), QPoint(378 + 373, 2));

    bar->SetToolbarMode(3);
    // The fourth place in the group: three steps of 21 make 63 past 409.
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_CURVES)->pos(), QPoint(409 + 63, 0));
    EXPECT_EQ(bar->GetLayoutButton()->pos(), QPoint(495 + 373, 2));
    // A mode with no group of its own hides the groups and gives the narrow layout, the same as
    // mode 0.
    bar->SetToolbarMode(9);
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_CURVES)->isVisible());
    EXPECT_EQ(bar->GetShowLabel()->pos(), QPoint(382, 2));
}

// Calls the handler directly to see its return value, 1 for a message taken and 0 for one left
// alone. The last argument carries the enable flag.
TEST_F(StatusToolBarTest, EnableMessagesEnableAndUnknownIdsAreLeftAlone) {
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_X, 1, 0), 1);
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_X)->isEnabled());
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_X, 1, 1), 1);
    EXPECT_TRUE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_X)->isEnabled());
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_ENABLE_TOGGLE, 1, 0), 1);
    EXPECT_FALSE(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_TOGGLE)->isEnabled());
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 1);
    // Clicks on this bar lead to view updates, but the bar itself has no use for them.
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0), 0);
    EXPECT_EQ(bar->GetClientName().ToStdString(), "CQorEditToolBarStatus");
}

TEST_F(StatusToolBarTest, TheTooltipsAreTheBarsOwnAndEnterDoesNothing) {
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_Z)->toolTip(), QStringLiteral("use the Z Axis"));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_001)->toolTip(), QStringLiteral("Snap Scale to 0.01"));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_KNOTS)->toolTip(),
              QStringLiteral("Work on Knots (Edit Points)"));
    EXPECT_EQ(ByState(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_ADD)->toolTip(),
              QStringLiteral("Use \"Add\" selection mode"));
    EXPECT_TRUE(bar->GetLayoutButton()->toolTip().isEmpty());
    const size_t before = listener->messages.size();
    // The keys go straight to the bar widget. Qt has separate codes for the main Return key and
    // the keypad Enter, so both are tried.
    QTest::keyClick(bar.get(), Qt::Key_Return);
    QTest::keyClick(bar.get(), Qt::Key_Enter);
    EXPECT_EQ(listener->messages.size(), before);
}

// The request is sent with param 1 and data 0, and nothing else may go over the bus with it.
TEST_F(StatusToolBarTest, TheLayoutButtonAsksForTheOtherLayout) {
    const auto sent = ClickAndRecord(bar->GetLayoutButton());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, QOR_MESSAGE_UI_VIEW_SWITCH);
    EXPECT_EQ(sent[0].param, 1);
    EXPECT_EQ(sent[0].data, 0);
}

} // namespace
