// The Editors page: the surfaces of an editable object, the editor of the chosen one opened only on
// the shown page with the editing mode entered and left through the bridges, the collapse panel for
// a primitive, the list's order, the "Show Only" switches and the display after undo and redo of the
// surface editors' records.

#include "EditingPagesTestSupport.h"

#include "core/QorHistoryManager.h"
#include "core/QorMatrix.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorModifierStack.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include <string>

namespace {

using editing_test::EditingFixture;
using editing_test::FakeEditor;

// Drives the page through selection, tab switches and real mouse clicks, then reads the outcome
// from three places: the fake factory's requests, the bridges and editing state in global, and the
// recorded messages. The object it edits carries three surfaces, polygonal, NURBS and sphere, in
// that order.
class EditorsPage : public EditingFixture {
protected:
    CQorEditSideToolBarEditors& Page() {
        // The cast is unchecked, so the tab at kPageIndex has to be of this class.
        return *static_cast<CQorEditSideToolBarEditors*>(Tabs().GetPage(CQorEditSideToolBarEditors::kPageIndex));
    }
    QTableWidget& List() { return *Page().GetList(); }
    QorSurface* Surface(int index) { return object->GetSurface(index); }
    // Clicks the middle of the row's first cell. The row must exist: RowOf gives -1 for a kind
    // that is not listed, and that is no row to click.
    void ClickRow(int row) {
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualItemRect(List().item(row, 0)).center());
    }
    // The point lies three pixels above the lower edge of the viewport, so it misses the rows only
    // while the list is short enough to leave free space below them.
    void ClickOutsideRows() {
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(5, List().viewport()->height() - 3));
    }
    // Looks a row up by the text of its third column, because a row's index changes with the sort
    // order. Gives -1 when no row has that kind.
    int RowOf(const char* kind) {
        for (int row = 0; row < List().rowCount(); ++row)
            if (List().item(row, 2)->text() == QLatin1String(kind))
                return row;
        return -1;
    }
    // The Editors tab shown with the editable object selected: its polygonal surface opens.
    void OpenEdit() {
        SelectOnly({Id("Edit")});
        ShowTab(CQorEditSideToolBarEditors::kPageIndex);
        // Opening the editor has already sent its own mode message. Clearing the record here means
        // that Modes() later reports only what the test itself caused.
        recorder.messages.clear();
    }
    // Compares the sender as well as the message, so view updates sent by others since the mark
    // are not counted.
    int ViewUpdatesFromPage(int32_t mark) {
        int count = 0;
        for (const sidebar_test::Sent& sent : MessagesSince(mark))
            count += sent == sidebar_test::Sent{QOR_MESSAGE_UI_VIEW_UPDATE, "CQorEditSideToolBarEditors"} ? 1 : 0;
        return count;
    }
};

TEST_F(EditorsPage, TheEditorOpensOnlyOnTheShownTab) {
    SelectOnly({Id("Edit")});
    // Selecting a node and updating the side bar must not create an editor while another tab is in
    // front: no request, no active kind, no mode message.
    SideBarUpdate();
    EXPECT_TRUE(factory.requests.empty());
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_TRUE(Modes().empty());

    ShowTab(CQorEditSideToolBarEditors::kPageIndex);
    ASSERT_EQ(factory.requests.size(), 1u);
    const editing_test::Request& request = factory.requests[0];
    EXPECT_EQ(request.kind, QorEditorPanelKind::Polygonal);
    EXPECT_EQ(request.node, Node("Edit"));
    EXPECT_EQ(request.object, object);
    EXPECT_EQ(request.surface, Surface(0));
    // The polygonal editor goes with bridge 1, and the same number comes back below as the active
    // kind and as the mode sent. NURBS uses 2 in the same way.
    EXPECT_EQ(request.bridge, global.GetEditorBridge(1));
    EXPECT_EQ(ActiveKind(), 1);
    EXPECT_EQ(EditingLevel(), 1);
    EXPECT_EQ(Modes(), std::vector<intptr_t>{1});
    const QorEditorBridge* bridge = global.GetActiveBridge();
    EXPECT_EQ(bridge->nodeId, Id("Edit"));
    EXPECT_EQ(bridge->surfaceId, Surface(0)->GetSurfaceInfoId());
    EXPECT_EQ(bridge->editor, static_cast<QorEditorWindow*>(factory.last));
    EXPECT_EQ(Page().GetHostedWidget(), factory.last);
    EXPECT_EQ(factory.last->parentWidget(), Page().GetFrame());
    EXPECT_TRUE(factory.last->isVisible());
    EXPECT_TRUE(List().isEnabled());
    // selectedItems() counts cells, not rows, so one selected row of three columns gives 3.
    ASSERT_EQ(List().selectedItems().size(), 3);
    EXPECT_EQ(List().item(List().selectedItems().front()->row(), 2)->text(), QStringLiteral("Polygonal"));
}

TEST_F(EditorsPage, TheListShowsIdNameAndKindOfEachSurface) {
    OpenEdit();
    ASSERT_EQ(List().columnCount(), 3);
    const char* const titles[] = {"ID", "Surface Name", "Surface Type"};
    const int widths[] = {25, 120, 80};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(List().horizontalHeaderItem(c)->text().toStdString(), titles[c]);
        EXPECT_EQ(List().columnWidth(c), widths[c]);
    }
    ASSERT_EQ(List().rowCount(), 3);
    const char* const kinds[] = {"Polygonal", "NURBS", "Sphere"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QorSurface* surface = Surface(row);
        const int32_t id = surface->GetSurfaceInfoId();
        // Numbers below ten get a leading zero: 7 is shown as "07", while 12 stays "12".
        const QString idText = id < 10 ? QStringLiteral("0%1").arg(id) : QString::number(id);
        EXPECT_EQ(List().item(row, 0)->text(), idText);
        EXPECT_EQ(List().item(row, 1)->text().toStdString(), surface->GetSurfaceInfo()->GetName().ToStdString());
        EXPECT_EQ(List().item(row, 2)->text().toStdString(), kinds[row]);
    }
    // Two characters exactly, which holds for any id from 0 to 99.
    EXPECT_EQ(List().item(0, 0)->text().size(), 2);

    // The same column reverses, another starts ascending; names compare byte by byte.
    Page().OnColumnClick(0);
    // The list starts out sorted by column 0 going up, so one more click on that column turns it
    // round and the last surface, the sphere, comes first.
    EXPECT_EQ(List().item(0, 2)->text(), QStringLiteral("Sphere"));
    EXPECT_FALSE(Page().IsSortAscending());
    // This time the click goes through the real header, five pixels into section 2, which also
    // proves that the header is connected to the sorting.
    QTest::mouseClick(List().horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(List().horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(Page().GetSortColumn(), 2);
    EXPECT_TRUE(Page().IsSortAscending());
    EXPECT_EQ(List().item(0, 2)->text(), QStringLiteral("NURBS"));
    EXPECT_EQ(List().item(1, 2)->text(), QStringLiteral("Polygonal"));
    EXPECT_EQ(List().item(2, 2)->text(), QStringLiteral("Sphere"));
    // The edited surface's row stays the selected one.
    EXPECT_EQ(List().item(List().selectedItems().front()->row(), 2)->text(), QStringLiteral("Polygonal"));
}

TEST_F(EditorsPage, AnotherSurfaceFinishesTheEditFirstAndSwitchesTheMode) {
    OpenEdit();
    // A QPointer turns null when its object is destroyed, so the test can ask later whether the
    // old editor is gone without touching freed memory.
    QPointer<FakeEditor> polygonal = factory.last;
    QorSurface* mesh = Surface(0);
    // Cleared beforehand, so that a set flag after the click can only come from finishing the edit
    // of this surface.
    mesh->SetSecondChanged(false);
    const int64_t evaluations = Node("Edit")->GetStack().GetEvaluationCount();

    ClickRow(RowOf("NURBS"));
    EXPECT_TRUE(mesh->IsSecondChanged());
    // At least two more evaluations of the stack are required. More are allowed, so the check does
    // not pin the exact number.
    EXPECT_GE(Node("Edit")->GetStack().GetEvaluationCount(), evaluations + 2);
    // Only 2 is sent. Going straight from one editor to another does not pass through mode 0, and
    // the editing level stays at 1.
    EXPECT_EQ(Modes(), std::vector<intptr_t>{2});
    EXPECT_EQ(ActiveKind(), 2);
    EXPECT_EQ(EditingLevel(), 1);
    ASSERT_EQ(factory.requests.size(), 2u);
    EXPECT_EQ(factory.requests[1].kind, QorEditorPanelKind::NURBS);
    EXPECT_EQ(factory.requests[1].surface, Surface(1));
    EXPECT_EQ(global.GetEditorBridge(1)->editor, nullptr);
    // The bridge left behind is emptied, not merely deactivated: no editor and node id -1.
    EXPECT_EQ(global.GetEditorBridge(1)->nodeId, -1);
    EXPECT_EQ(global.GetEditorBridge(2)->editor, static_cast<QorEditorWindow*>(factory.last));
    // Deferred deletions wait for the event loop, which does not run by itself in a test. They are
    // carried out here so that the pointer check below can succeed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(polygonal.isNull());

    // A sphere has no editor: the mode ends and the create buttons come back.
    recorder.messages.clear();
    ClickRow(RowOf("Sphere"));
    EXPECT_EQ(Modes(), std::vector<intptr_t>{0});
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_EQ(EditingLevel(), 0);
    // Still the two requests from before, since the factory is not even asked for a sphere.
    EXPECT_EQ(factory.requests.size(), 2u);
    EXPECT_EQ(Page().GetHostedWidget(), nullptr);
    EXPECT_EQ(global.GetEditorBridge(2)->editor, nullptr);
}

TEST_F(EditorsPage, AClickOutsideTheRowsOrAnotherTabLeavesTheMode) {
    OpenEdit();
    // A tool other than 0 is set first, otherwise the reset to 0 checked below would prove
    // nothing.
    global.GetEditingState()->SetTool(2);
    const int32_t mark = Mark();
    ClickOutsideRows();
    EXPECT_TRUE(List().selectedItems().isEmpty());
    EXPECT_EQ(Modes(), std::vector<intptr_t>{0});
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_EQ(EditingLevel(), 0);
    EXPECT_EQ(global.GetEditingState()->GetTool(), 0);
    EXPECT_EQ(Page().GetHostedWidget(), nullptr);
    // Leaving the mode redraws the views once, not once for each piece of state that is reset.
    EXPECT_EQ(ViewUpdatesFromPage(mark), 1);

    ClickRow(0);
    EXPECT_EQ(ActiveKind(), 1);
    recorder.messages.clear();
    // Leaving the tab has the same effect as the click outside the rows, and in addition the page
    // lets go of its node.
    ShowTab(0);
    EXPECT_EQ(Modes(), std::vector<intptr_t>{0});
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_EQ(global.GetEditorBridge(1)->nodeId, -1);
    EXPECT_EQ(Page().GetNode(), nullptr);

    // Back on the tab the editor opens again for the selection.
    ShowTab(CQorEditSideToolBarEditors::kPageIndex);
    EXPECT_EQ(ActiveKind(), 1);
}

TEST_F(EditorsPage, APrimitiveGetsTheCollapsePanelAndAnEmptyDisabledList) {
    SelectOnly({Id("Prim")});
    ShowTab(CQorEditSideToolBarEditors::kPageIndex);
    ASSERT_EQ(factory.requests.size(), 1u);
    EXPECT_EQ(factory.requests[0].kind, QorEditorPanelKind::Collapse);
    EXPECT_EQ(factory.requests[0].node, Node("Prim"));
    // The collapse panel is hosted like an editor but has no bridge, so no kind becomes active and
    // no mode message is sent.
    EXPECT_EQ(factory.requests[0].bridge, nullptr);
    EXPECT_EQ(Page().GetHostedWidget(), factory.last);
    EXPECT_EQ(List().rowCount(), 0);
    EXPECT_FALSE(List().isEnabled());
    EXPECT_FALSE(Page().GetShowOnlyObjectCheck()->isEnabled());
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_TRUE(Modes().empty());

    // Curves and nothing selected get neither list nor panel.
    for (const std::vector<int32_t>& selection : {std::vector<int32_t>{Id("Crv")}, std::vector<int32_t>{}}) {
        SelectOnly(selection);
        SideBarUpdate();
        EXPECT_EQ(Page().GetHostedWidget(), nullptr);
        EXPECT_EQ(List().rowCount(), 0);
    }
    // Neither of the two selections asked the factory for anything; the one request is still the
    // primitive's.
    EXPECT_EQ(factory.requests.size(), 1u);
}

TEST_F(EditorsPage, ActivateTakesTheNodeSelectedLastTheUpdateOnlyASingleOne) {
    // The order matters: "Edit" comes last, and the last one is the node that showing the tab
    // picks up.
    SelectOnly({Id("Prim"), Id("Edit")});
    ShowTab(CQorEditSideToolBarEditors::kPageIndex);
    EXPECT_EQ(Page().GetNode(), Node("Edit"));
    EXPECT_EQ(ActiveKind(), 1);
    // The selection has not changed, but an update accepts one node only, so with two selected the
    // page drops its node and the editor closes.
    SideBarUpdate();
    EXPECT_EQ(Page().GetNode(), nullptr);
    EXPECT_EQ(ActiveKind(), 0);
    // A target stands for its owner.
    QorWorldNode* spot = Node("Spot");
    QorWorldNode* target = nullptr;
    // Among the spot's children the target is recognised by its target mode, not by its name or
    // position.
    for (int i = 0; i < spot->GetChildCount(); ++i)
        if (spot->GetChild(i)->GetTargetMode() == QorWorldNode::kTargetTarget)
            target = spot->GetChild(i);
    ASSERT_NE(target, nullptr);
    SelectOnly({target->GetId()});
    SideBarUpdate();
    EXPECT_EQ(Page().GetNode(), spot);
}

TEST_F(EditorsPage, TheEditedNodeDeletedLeavesTheMode) {
    OpenEdit();
    // The message is handed to the page directly and nothing is really deleted. The answer is 1
    // for either node, but only the id of the edited node ends the mode.
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Prim")), 1);
    EXPECT_EQ(ActiveKind(), 1);
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Edit")), 1);
    EXPECT_EQ(ActiveKind(), 0);
    EXPECT_EQ(Page().GetNode(), nullptr);
    EXPECT_EQ(Modes(), std::vector<intptr_t>{0});
}

TEST_F(EditorsPage, TheShowOnlySwitchesGoIntoTheGlobalFlags) {
    OpenEdit();
    const int32_t mark = Mark();
    // This local name hides the fixture's object, the one that Surface() reads, for the rest of
    // the test.
    QCheckBox* object = Page().GetShowOnlyObjectCheck();
    QCheckBox* surfaces = Page().GetShowOnlySurfacesCheck();
    // The click goes near the left edge, where the box itself is. The middle of a wide check box
    // may lie outside its clickable part.
    QTest::mouseClick(object, Qt::LeftButton, {}, QPoint(5, object->height() / 2));
    EXPECT_EQ(global.showOnlyCurrentObject, 1);
    EXPECT_EQ(global.showOnlySelectedSurfaces, 0);
    QTest::mouseClick(surfaces, Qt::LeftButton, {}, QPoint(5, surfaces->height() / 2));
    EXPECT_EQ(global.showOnlySelectedSurfaces, 1);
    QTest::mouseClick(object, Qt::LeftButton, {}, QPoint(5, object->height() / 2));
    EXPECT_EQ(global.showOnlyCurrentObject, 0);
    // Three clicks, three redraws: switching an option off redraws the views just as switching it
    // on does.
    EXPECT_EQ(ViewUpdatesFromPage(mark), 3);
}

// Each record made as the editor makes it, the surface then moved; undo restores it and the open
// editor refreshes with the record's flags, or the views redraw without one.
TEST_F(EditorsPage, UndoOfASurfaceEditRefreshesTheOpenEditorOrTheViews) {
    OpenEdit();
    QorSurface* mesh = Surface(0);
    const std::string name = mesh->GetSurfaceInfo()->GetName().ToStdString();
    // The record has to be made before the surface moves, since it keeps the state that undo
    // brings back.
    mesh->RecordUndo(QorString("Move"));
    mesh->Transform(MatrixTranslation(QorVector{1.0, 0.0, 0.0, 1.0}));
    ASSERT_EQ(UndoCount(), 1);
    global.GetHistory().Undo();
    // One refresh, with the flags that the history itself gives for this kind of record, so the
    // test follows that table and does not repeat its values.
    EXPECT_EQ(factory.last->updates, std::vector<int32_t>{QorEditorHistory::GetRefreshFlags(67)});
    ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
    // The description is put together from the node's name, the surface's name and the text given
    // to RecordUndo.
    EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetDescription().ToStdString(), "Surface - Edit:" + name + " - Move");
    // Redo refreshes the editor as well. The list of updates grows from one entry after the undo
    // to two.
    global.GetHistory().Redo();
    EXPECT_EQ(factory.last->updates.size(), 2u);

    // The NURBS editor refreshes after a change of topology.
    ClickRow(RowOf("NURBS"));
    FakeEditor* nurbs = factory.last;
    // Recorded without changing the surface: undoing the record is enough to make the editor
    // refresh.
    Surface(1)->RecordUndo(QorString("Flip"));
    global.GetHistory().Undo();
    EXPECT_EQ(nurbs->updates, std::vector<int32_t>{QorEditorHistory::GetRefreshFlags(68)});
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(68), 1);

    // Closed: one redraw of the views, nothing else.
    ShowTab(0);
    // Empties the history so that the undo below can only reach the record made next, not one left
    // from the steps above.
    global.GetHistory().Clear();
    mesh->RecordUndo(QorString("Move"));
    // Taken after the record is made, so that only messages caused by the undo are counted.
    const int32_t mark = Mark();
    global.GetHistory().Undo();
    EXPECT_EQ(ViewUpdatesFromPage(mark), 1);
    EXPECT_EQ(nurbs->updates.size(), 1u);
}

} // namespace
