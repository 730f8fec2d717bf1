// The polygonal editor window: what it opens with, what it keeps for the next opening, its bus
// table and the whole-kind selection commands with their undo records.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "scene/QorEditorDisplayBits.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

TEST_F(PolyEditor, OpensWithTheDefaultModesPagesAndSwitches) {
    EXPECT_EQ(bridge->editor, editor.get());
    EXPECT_EQ(bridge->coordinateMode, 0);
    EXPECT_EQ(bridge->elementMode, 1);
    EXPECT_EQ(bridge->selectionOperation, 0);
    // Entry 3 is the one display switch that starts off in both arrays; the reopening test turns
    // it on to see that a changed value is kept.
    EXPECT_EQ(bridge->state.showSelected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    EXPECT_EQ(bridge->state.showUnselected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    // One sum covers the three switches: it is 0 when all of them are off.
    EXPECT_EQ(bridge->state.useVertexColors + bridge->state.transparent + bridge->state.doubleSided, 0);

    const std::vector<std::string> titles = {"Selection Parameters", "Vertices Parameters", "Edges Parameters",
                                             "Faces Parameters",     "Groups Parameters",   "Mirror Surfaces",
                                             "Subdivision Surfaces", "Tools Settings",      "Display Options"};
    CQorRollupControl* rollup = editor->GetRollup();
    ASSERT_EQ(rollup->GetPageCount(), 9);
    for (int i = 0; i < 9; ++i) {
        // rfind with position 0 can match only at the start, so this is a prefix test. A title may
        // carry more text, as the tools page does when it adds the name of the current tool.
        EXPECT_EQ(rollup->GetPage(i)->title.toStdString().rfind(titles[static_cast<size_t>(i)], 0), 0u) << i;
        EXPECT_EQ(rollup->IsPageExpanded(i), i == CQorEditEditorPolygonal::kPageTools) << i;
    }
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kLocal)->GetPressedLook());
    EXPECT_FALSE(Page().GetButton(CQorEditEditorPolygonalSelect::kWorld)->GetPressedLook());
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kVertices)->GetPressedLook());
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kSet)->GetPressedLook());
    EXPECT_EQ(Page().GetSelectedCaption().toStdString(), "Selected - Vertices");
    // The total follows the current kind, which is vertices at opening, so it equals the vertex
    // count.
    EXPECT_EQ(Page().GetTotalCount(), Surface()->GetVertexCount());
    // The Select tool is current from the start.
    EXPECT_NE(editor->GetCurrentTool(), nullptr);
}

TEST_F(PolyEditor, OpeningBroadcastsNoViewUpdate) {
    // The fixture's editor is already open. It is closed and the recorded messages are dropped, so
    // the counts below belong to one opening alone.
    Close();
    listener->messages.clear();
    Open();
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    // The Select page told the tool bar the modes it shows.
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_LOCAL), 1);
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES), 1);
}

TEST_F(PolyEditor, ReopeningKeepsTheModesSwitchesAndOpenPages) {
    // Each value set here differs from its default, otherwise a reset would look like a kept
    // value: coordinate mode goes from 0 to 1, element mode from 1 to 4, operation from 0 to 3.
    Click(CQorEditEditorPolygonalSelect::kWorld);
    Click(CQorEditEditorPolygonalSelect::kFaces);
    Click(CQorEditEditorPolygonalSelect::kToggle);
    bridge->state.showSelected[3] = 1;
    // The two pages swap their default states, so both an opened and a closed page have to be
    // remembered.
    editor->GetRollup()->ExpandPage(CQorEditEditorPolygonal::kPageSelect, true);
    editor->GetRollup()->ExpandPage(CQorEditEditorPolygonal::kPageTools, false);
    Close();
    // Closing takes the window out of the bridge while the bridge itself stays, and the modes
    // checked after reopening are read from it.
    EXPECT_EQ(bridge->editor, nullptr);
    Open();
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(bridge->elementMode, 4);
    EXPECT_EQ(bridge->selectionOperation, 3);
    EXPECT_EQ(bridge->state.showSelected[3], 1);
    EXPECT_TRUE(editor->GetRollup()->IsPageExpanded(CQorEditEditorPolygonal::kPageSelect));
    EXPECT_FALSE(editor->GetRollup()->IsPageExpanded(CQorEditEditorPolygonal::kPageTools));
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kWorld)->GetPressedLook());
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kFaces)->GetPressedLook());
    EXPECT_TRUE(Page().GetButton(CQorEditEditorPolygonalSelect::kToggle)->GetPressedLook());
}

TEST_F(PolyEditor, EnterAndEscapeLeaveTheEditorOpen) {
    // In a plain QDialog Escape rejects the dialog and Return can press a default button. Both
    // keys are sent to the window itself, which has to stay visible.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
}

} // namespace

namespace {

TEST_F(PolyEditor, TheBusTableSetsModesToolsAndSubdivisionSteps) {
    // OnMessage returns 1 for a message the editor answers and 0 for one it leaves alone, as the
    // view update at the end of this test shows.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_WORLD, 1, 0), 1);
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_LOCAL, 1, 0), 1);
    EXPECT_EQ(bridge->coordinateMode, 0);

    struct KindCase {
        int32_t message;
        int32_t before;
        int32_t after;
    };
    // The rows form a chain in which each starts from the mode the row before left: 1, 2, 3, 4, 0
    // and back to 1. A new row has to fit between its neighbours.
    for (const KindCase& c :
         {KindCase{QOR_MESSAGE_EDITPOLY_SET_EDGES, 1, 2}, KindCase{QOR_MESSAGE_EDITPOLY_SET_TRIANGLES, 2, 3},
          KindCase{QOR_MESSAGE_EDITPOLY_SET_FACES, 3, 4},
          // The current kind again turns element editing off.
          KindCase{QOR_MESSAGE_EDITPOLY_SET_FACES, 4, 0}, KindCase{QOR_MESSAGE_EDITPOLY_SET_VERTICES, 0, 1}}) {
        // A break in the chain stops the test here, because the following rows would start from
        // the wrong mode.
        ASSERT_EQ(bridge->elementMode, c.before);
        EXPECT_EQ(editor->OnMessage(c.message, 1, 0), 1);
        EXPECT_EQ(bridge->elementMode, c.after);
    }

    // The element mode changes above are dropped, so the count of 0 view updates is about the
    // switch to Add alone.
    listener->messages.clear();
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_ADD, 1, 0), 1);
    EXPECT_EQ(bridge->selectionOperation, 1);
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_TOGGLE, 1, 0), 1);
    EXPECT_EQ(bridge->selectionOperation, 3);

    struct ToolCase {
        int32_t message;
        int32_t mode;
    };
    // Each bus message is paired with the tool number it has to leave in the global editing state.
    // The numbers are not in sequence, so a swapped pair of handlers shows up.
    const ToolCase tools[] = {
        {QOR_MESSAGE_EDITPOLY_SET_MOVE_NORMAL, 5}, {QOR_MESSAGE_EDITPOLY_SET_SCALE_NORMAL, 9},
        {QOR_MESSAGE_EDITPOLY_SET_MOVE_MAGNET, 7}, {QOR_MESSAGE_EDITPOLY_SET_MOVE_NORMAL_MAGNET, 8},
        {QOR_MESSAGE_EDITPOLY_SET_BEND, 15},       {QOR_MESSAGE_EDITPOLY_SET_SKEW, 16},
        {QOR_MESSAGE_EDITPOLY_SET_SQUEEZE, 17},    {QOR_MESSAGE_EDITPOLY_SET_STRETCH, 18},
        {QOR_MESSAGE_EDITPOLY_SET_TAPER, 19},      {QOR_MESSAGE_EDITPOLY_SET_TWIST, 20},
        {QOR_MESSAGE_EDITPOLY_SET_NOISE, 21},      {QOR_MESSAGE_EDITPOLY_SET_SMOOTH, 22},
        {QOR_MESSAGE_EDITPOLY_SET_POLE, 23},       {QOR_MESSAGE_EDITPOLY_SET_VORTEX, 24},
        {QOR_MESSAGE_EDITPOLY_SET_EXTRUDE, 10},    {QOR_MESSAGE_EDITPOLY_SET_INSET, 11},
        {QOR_MESSAGE_EDITPOLY_SET_BEVEL, 12},
    };
    for (const ToolCase& c : tools) {
        EXPECT_EQ(editor->OnMessage(c.message, 1, 0), 1) << c.mode;
        EXPECT_EQ(global.GetEditingState()->GetTool(), c.mode);
        // The tool-mode broadcast brought the matching editing tool.
        ASSERT_NE(editor->GetCurrentTool(), nullptr) << c.mode;
    }
    // The page title follows the current tool, which after the loop is the one of the last row,
    // mode 12.
    EXPECT_EQ(editor->GetRollup()->GetPage(CQorEditEditorPolygonal::kPageTools)->title.toStdString(),
              "Tools Settings - " + editor->GetCurrentTool()->GetName().ToStdString());

    // Ten steps are more than the range holds, so the count has to stop at 6 going up and at 0
    // going down. A step at the limit is still answered with 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0), 1);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 6);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_DEC, 1, 0), 1);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 0);

    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0), 0);
}

TEST_F(PolyEditor, DeleteElementInTriangleModeOrWithNoKindChangesNothing) {
    // All triangles are selected first, so that nothing being deleted is due to the mode and not
    // to an empty selection.
    PSel::ApplyToAll(*Surface(), PSel::kTriangles, PSel::kSelectAll);
    for (int32_t mode : {3, 0}) {
        bridge->elementMode = mode;
        const std::vector<uint8_t> before = Saved();
        const int undos = Undos();
        // The message counts as answered even though it deletes nothing and leaves no undo record.
        EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_DELETE_ELEMENT, 1, 0), 1);
        EXPECT_EQ(Saved(), before) << mode;
        EXPECT_EQ(Undos(), undos);
    }
}

TEST_F(PolyEditor, WholeKindCommandsRecordOnceAndUndoToTheSameBytes) {
    Click(CQorEditEditorPolygonalSelect::kFaces);
    // These bytes are the state that the second Undo below has to bring back exactly.
    const std::vector<uint8_t> start = Saved();
    listener->messages.clear();
    Click(CQorEditEditorPolygonalSelect::kAll);
    EXPECT_EQ(PSel::Count(*Surface(), PSel::kFaces).selected, Surface()->GetFaceCount());
    ASSERT_EQ(Undos(), 1);
    const std::string description = global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString();
    EXPECT_EQ(description.rfind("Surface - Box:", 0), 0u) << description;
    // The ending \" - Select All Faces\" is 19 characters long: 3 for the separator and 16 for the
    // command name. Another command name needs another number.
    EXPECT_EQ(description.substr(description.size() - 19), " - Select All Faces");
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    EXPECT_EQ(Page().GetSelectedCount(), Surface()->GetFaceCount());

    // Nothing left to change: no record.
    Click(CQorEditEditorPolygonalSelect::kAll);
    EXPECT_EQ(Undos(), 1);
    const std::vector<uint8_t> all = Saved();
    // All faces are selected at this point, so inverting leaves none. That is a change and makes
    // the second record.
    Click(CQorEditEditorPolygonalSelect::kInvert);
    EXPECT_EQ(PSel::Count(*Surface(), PSel::kFaces).selected, 0);
    EXPECT_EQ(Undos(), 2);

    // The first Undo takes back the inversion and gives the all-selected bytes, the second takes
    // back Select All and gives the start, and Redo runs forward by one record.
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), all);
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), start);
    global.GetHistory().Redo();
    EXPECT_EQ(Saved(), all);
}

TEST_F(PolyEditor, EdgeCommandsReachTriangleAndFaceEdges) {
    Click(CQorEditEditorPolygonalSelect::kEdges);
    // One command marks two separate edge lists, those of the triangles and those of the faces, so
    // both are walked below.
    editor->SelectAllEdges();
    for (const QorPolyEdge& edge : Surface()->GetTriangleEdges())
        EXPECT_TRUE(PSel::IsSelected(edge));
    for (const QorPolyEdge& edge : Surface()->GetFaceEdges())
        EXPECT_TRUE(PSel::IsSelected(edge));
    // The removal mark is never the selection.
    for (const QorPolyEdge& edge : Surface()->GetFaceEdges())
        EXPECT_EQ(edge.flags & QorPolyEdge::kFlagSelected, 0u);
    EXPECT_EQ(Page().GetSelectedCaption().toStdString(), "Selected - Edges");
    // Triangle edges are selected too, but the page counts the face edges alone.
    EXPECT_EQ(Page().GetSelectedCount(), Surface()->GetFaceEdgeCount());
}

TEST_F(PolyEditor, ANodeMoveRebuildsTheWorkingCopies) {
    // The test asks only that the count grows, since it does not fix how many builds the two
    // commands may cause.
    const int64_t builds = editor->GetCopyBuildCount();
    ASSERT_TRUE(Run("select Box").done);
    ASSERT_TRUE(Run("move <5, 0, 0>").done);
    EXPECT_GT(editor->GetCopyBuildCount(), builds);
    const auto& local = Surface()->GetVertices();
    const auto& world = editor->GetWorldCopy()->GetVertices();
    ASSERT_EQ(local.size(), world.size());
    // The node moves by 5 along x while its own vertices stay put, so a vertex at local x 1 is
    // expected at world x 6. The sizes are asserted first because both lists are read with the
    // same index.
    for (size_t i = 0; i < local.size(); ++i)
        EXPECT_NEAR(world[i].position.x, local[i].position.x + 5.0, 1e-9) << i;
}

TEST_F(PolyEditor, DeletingTheEditedNodeLeavesTheEditorInert) {
    // The node is deleted while the editor is open on it. From here GetSurface returns null, and
    // the calls that follow, Close included, have to cope with that.
    ASSERT_TRUE(Run("select Box").done);
    ASSERT_TRUE(Run("delete").done);
    EXPECT_EQ(editor->GetSurface(), nullptr);
    // Nothing it is asked to do reaches freed memory.
    editor->SelectAllVertices();
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged);
    // The message is answered with 1 even with no surface left to select on.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SELECT_ALL, 1, 0), 1);
    Close();
}

} // namespace
