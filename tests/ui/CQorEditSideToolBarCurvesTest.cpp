// The Curves page: the curves editor for a node's editable Curves, opened only on the shown page
// with the curves mode entered and left through the curves bridge, the "Show Only Node's Curves"
// switch, and the display after undo and redo of the curves editor's records.

#include "EditingPagesTestSupport.h"

#include "core/QorEvent.h"
#include "core/QorHistoryManager.h"
#include "core/QorMatrix.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorHistory.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"

#include <QCheckBox>
#include <QTest>

#include <string>

namespace {

using editing_test::EditingFixture;

// Tests drive the page through the tab control and the bus. The factory keeps each request for an
// editor and the last editor made, while the recorder keeps the messages from which the mode
// changes are read.
class CurvesPage : public EditingFixture {
protected:
    // The cast is unchecked, so it relies on the tab at kPageIndex being the Curves page.
    CQorEditSideToolBarCurves& Page() {
        return *static_cast<CQorEditSideToolBarCurves*>(Tabs().GetPage(CQorEditSideToolBarCurves::kPageIndex));
    }
    QorCurves* CurvesOf(const char* name) { return QorEditableResource::FindCurves(*Node(name)); }
    // The selection is set before the tab is shown, because the page picks its node when it is
    // activated; no update message is needed.
    void Open(const char* name) {
        SelectOnly({Id(name)});
        ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    }
    // Only view updates sent under the page's own name count, so redraws asked for by others do
    // not disturb the totals.
    int ViewUpdatesFromPage(int32_t mark) {
        int count = 0;
        for (const sidebar_test::Sent& sent : MessagesSince(mark))
            count += sent == sidebar_test::Sent{QOR_MESSAGE_UI_VIEW_UPDATE, "CQorEditSideToolBarCurves"} ? 1 : 0;
        return count;
    }
};

TEST_F(CurvesPage, ACurvesNodeOpensTheEditorAndAnObjectClosesIt) {
    SelectOnly({Id("Crv")});
    // The Curves tab is not shown yet, so the update must neither ask for an editor nor enter the
    // mode.
    SideBarUpdate();
    EXPECT_TRUE(factory.requests.empty());
    EXPECT_EQ(ActiveKind(), 0);

    ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    ASSERT_EQ(factory.requests.size(), 1u);
    EXPECT_EQ(factory.requests[0].kind, QorEditorPanelKind::Curves);
    EXPECT_EQ(factory.requests[0].node, Node("Crv"));
    EXPECT_EQ(factory.requests[0].curves, CurvesOf("Crv"));
    EXPECT_NE(factory.requests[0].curves, nullptr);
    EXPECT_EQ(factory.requests[0].bridge, global.GetEditorBridge(3));
    EXPECT_EQ(ActiveKind(), 3);
    EXPECT_EQ(EditingLevel(), 1);
    EXPECT_EQ(global.GetActiveBridge()->nodeId, Id("Crv"));
    // The bridge stores the base class pointer, so the factory's editor is converted to it before
    // the two are compared.
    EXPECT_EQ(global.GetActiveBridge()->editor, static_cast<QorEditorWindow*>(factory.last));
    EXPECT_EQ(Page().GetHostedWidget(), factory.last);
    EXPECT_TRUE(factory.last->isVisible());
    EXPECT_TRUE(Page().GetShowOnlyCurvesCheck()->isEnabled());
    EXPECT_EQ(Modes(), std::vector<intptr_t>{3});

    // Clearing the recorder leaves only the messages of the closing step, so the next check
    // expects the single mode 0 and not 3 followed by 0.
    recorder.messages.clear();
    // A tool other than 0 is set first, so the check below can tell that leaving the mode resets
    // it.
    global.GetEditingState()->SetTool(2);
    SelectOnly({Id("Edit")});
    SideBarUpdate();
    EXPECT_EQ(Modes(), std::vector<intptr_t>{0});
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_EQ(EditingLevel(), 0);
    EXPECT_EQ(global.GetEditingState()->GetTool(), 0);
    // On closing, the bridge must drop both its editor and its node, with -1 meaning no node;
    // otherwise it would still point to an editor that is no longer hosted.
    EXPECT_EQ(global.GetEditorBridge(3)->editor, nullptr);
    EXPECT_EQ(global.GetEditorBridge(3)->nodeId, -1);
    EXPECT_EQ(Page().GetHostedWidget(), nullptr);
    EXPECT_FALSE(Page().GetShowOnlyCurvesCheck()->isEnabled());
    // The Editors page, not shown, opened nothing for the editable object.
    EXPECT_EQ(factory.requests.size(), 1u);
}

// The order of the cases matters: each runs with the state left by the one before. "ObjColl" must
// close what "CrvColl" opened, and "Crv" must open again after two nodes without an editor.
TEST_F(CurvesPage, CollapsedToCurvesIsEditedCollapsedToAnObjectIsNot) {
    const struct {
        const char* node;
        bool edits;
    } cases[] = {{"CrvColl", true}, {"ObjColl", false}, {"Prim", false}, {"Crv", true}};
    ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // Requests are cleared for each case, so the count is 1 or 0 for this node alone.
        factory.requests.clear();
        SelectOnly({Id(c.node)});
        SideBarUpdate();
        EXPECT_EQ(ActiveKind(), c.edits ? 3 : 0);
        EXPECT_EQ(factory.requests.size(), c.edits ? 1u : 0u);
        EXPECT_EQ(Page().GetCurves() != nullptr, c.edits);
    }
    EXPECT_NE(CurvesOf("CrvColl"), nullptr);
}

TEST_F(CurvesPage, OnlyActivateStandsATargetForItsOwner) {
    QorWorldNode* spot = Node("Spot");
    QorWorldNode* target = nullptr;
    for (int i = 0; i < spot->GetChildCount(); ++i)
        if (spot->GetChild(i)->GetTargetMode() == QorWorldNode::kTargetTarget)
            target = spot->GetChild(i);
    ASSERT_NE(target, nullptr);
    SelectOnly({target->GetId()});
    ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    // Showing the tab with a target selected gives the page its owner, the spot. The update
    // message then takes the selection as it is, so the same target becomes the page's node.
    EXPECT_EQ(Page().GetNode(), spot);
    SideBarUpdate();
    EXPECT_EQ(Page().GetNode(), target);
    EXPECT_EQ(ActiveKind(), 0);
    // Two selected: nothing, also for Activate.
    SelectOnly({Id("Crv"), Id("CrvColl")});
    SideBarUpdate();
    EXPECT_EQ(Page().GetNode(), nullptr);
    // Going to tab 0 and back makes this a real page change, so activation runs again with two
    // nodes selected.
    ShowTab(0);
    ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    EXPECT_EQ(Page().GetNode(), nullptr);
    EXPECT_TRUE(factory.requests.empty());
}

TEST_F(CurvesPage, SwitchingBetweenTheEditingTabsHandsTheModeOver) {
    Open("Crv");
    SelectOnly({Id("Edit")});
    recorder.messages.clear();
    ShowTab(CQorEditSideToolBarEditors::kPageIndex);
    // The page being left sends mode 0 before the new one enters its own mode. In the opposite
    // order the closing 0 would cancel the mode just entered.
    EXPECT_EQ(Modes(), (std::vector<intptr_t>{0, 1}));
    EXPECT_EQ(ActiveKind(), 1);
    recorder.messages.clear();
    SelectOnly({Id("Crv")});
    ShowTab(CQorEditSideToolBarCurves::kPageIndex);
    EXPECT_EQ(Modes(), (std::vector<intptr_t>{0, 3}));
    EXPECT_EQ(ActiveKind(), 3);
    // The message is handed straight to the page, which returns 1 and leaves the mode because the
    // deleted node is the one being edited.
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Crv")), 1);
    EXPECT_EQ(ActiveKind(), 0);
}

TEST_F(CurvesPage, TheShowOnlySwitchGoesIntoTheGlobalFlag) {
    Open("Crv");
    const int32_t mark = Mark();
    QCheckBox* check = Page().GetShowOnlyCurvesCheck();
    // A check box reacts only on its box and label, and the middle of a wide one may be empty
    // space, so the click goes 5 pixels from the left edge.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    EXPECT_EQ(global.showOnlyNodesCurves, 1);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    EXPECT_EQ(global.showOnlyNodesCurves, 0);
    // Each of the two clicks has to redraw the views once.
    EXPECT_EQ(ViewUpdatesFromPage(mark), 2);
}

TEST_F(CurvesPage, UndoOfACurvesEditRefreshesTheOpenEditorOrTheViews) {
    Open("Crv");
    QorCurves* curves = CurvesOf("Crv");
    // The record must be taken before the transform, since it keeps the state that undo goes back
    // to.
    curves->RecordUndo(QorString("Move"));
    curves->Transform(MatrixTranslation(QorVector{0.0, 2.0, 0.0, 1.0}));
    ASSERT_EQ(UndoCount(), 1);
    global.GetHistory().Undo();
    // The undo reaches the open editor as a single update carrying the flags for this record, 6 as
    // checked on the next line, and leaves one entry for redo.
    EXPECT_EQ(factory.last->updates, std::vector<int32_t>{QorEditorHistory::GetRefreshFlags(66)});
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(66), 6);
    ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
    EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetDescription().ToStdString(), "Curves Change - Crv - Move");

    // Another node's record redraws the views.
    global.GetHistory().Clear();
    // "CrvColl" is not the node in the open editor, so its undo redraws the views. The editor's
    // update count stays at 1, the one from the first undo.
    CurvesOf("CrvColl")->RecordUndo(QorString("Move"));
    int32_t mark = Mark();
    global.GetHistory().Undo();
    EXPECT_EQ(ViewUpdatesFromPage(mark), 1);
    EXPECT_EQ(factory.last->updates.size(), 1u);

    // A node without Curves: the record is dropped, logged, and nothing is refreshed.
    auto* record = new QorHistoryRecord(QorEditorHistory::kCurves, QorString("Curves - Prim - Move"));
    // The record is built by hand: it carries valid curves cloned from "Crv" but targets a node
    // that has none to restore them to.
    record->SetTarget(Node("Prim"));
    record->SetResource(0, curves->Clone(Id("Prim")));
    record->SetFirstString(QorString("Move"));
    global.GetHistory().Clear();
    global.GetHistory().PushUndo(record);
    mark = Mark();
    global.GetHistory().Undo();
    // The history was cleared before the push, so a redo count of 0 shows that the dropped record
    // was not turned into a redo step.
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    EXPECT_EQ(ViewUpdatesFromPage(mark), 0);
    EXPECT_EQ(factory.last->updates.size(), 1u);
    // Other events may be in the log too, so all of it is searched and not just the last entry.
    bool logged = false;
    const QorEventManager& log = global.GetEventLog();
    for (int i = 0; i < log.GetCount(); ++i)
        logged = logged || log.GetEvent(i).GetDescription().ToStdString().find("Record dropped") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
