// Picking in the polygonal editor: clicks by kind, operation and tool with their undo records,
// rectangles, snapping, the software overlay and the surfaces handed to a drawing view.

#include "PolyEditorFixture.h"
#include "PolyEditorView.h"
#include "ShiftKeyInput.h"

#include "command/QorKeyState.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorMessageIds.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// Picks on two squares of side 100 that lie next to each other, with view coordinates equal to
// model coordinates. Vertex 0 is at (0, 0), 1 at (100, 0), 2 at (100, 100), 3 at (0, 100), 4 at
// (200, 0) and 5 at (200, 100); vertex 6 lies on 2 and is linked with it in a ring. The face
// centres are (50, 50) and (150, 50), so in vertex mode a click on (50, 50) hits nothing.
class PolyPick : public PolyEditor {
protected:
    PolyPick() {
        UseTwoQuads();
        global.GetKeyState().SetInput(&shift);
    }
    // The shift member is destroyed before the base class is, so the key state has to let go of
    // the pointer first.
    ~PolyPick() override { global.GetKeyState().SetInput(nullptr); }

    // Reads the flags back from the surface, element by element, so the tests see what is stored
    // there and not what a pick reported. For edges it reads the face edges; the triangle edges
    // have a list of their own that is left out here.
    std::set<int32_t> Selected(int32_t kind) const {
        std::set<int32_t> selected;
        const QorSurfacePolygonal& surface = *Surface();
        const int32_t count = kind == PSel::kVertices    ? surface.GetVertexCount()
                              : kind == PSel::kEdges     ? surface.GetFaceEdgeCount()
                              : kind == PSel::kTriangles ? surface.GetTriangleCount()
                                                         : surface.GetFaceCount();
        for (int32_t i = 0; i < count; ++i)
            if (PSel::IsElementSelected(surface, kind, i))
                selected.insert(i);
        return selected;
    }
    void Preselect(int32_t kind, const std::set<int32_t>& elements) {
        // All four kinds are cleared, as a table may change the kind from one case to the next and
        // the old selection would stay on the surface.
        for (int32_t k = 1; k <= 4; ++k)
            PSel::ApplyToAll(*Surface(), k, PSel::kUnselectAll);
        // The final false keeps the ring out, so a case can start with vertex 6 selected and 2
        // not. Without that argument the ring partner is selected too.
        for (int32_t i : elements)
            PSel::ApplyToElement(*Surface(), kind, i, PSel::kAdd, false);
    }
    // The lowest face edge that has the vertex as an end.
    int32_t FirstEdgeAt(int32_t v) const {
        const auto& edges = Surface()->GetFaceEdges();
        for (size_t e = 0; e < edges.size(); ++e)
            if (edges[e].vertices[0] == v || edges[e].vertices[1] == v)
                return static_cast<int32_t>(e);
        return -1;
    }

    ShiftKey shift;
    PolyEditorView view;
};

TEST_F(PolyPick, AClickSelectsByKindOperationAndTool) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t operation;
        int32_t tool;
        int32_t x;
        int32_t y;
        std::set<int32_t> before;
        std::set<int32_t> after;
        bool record;
    };
    // Clicks lie a pixel or two off their targets. The last case aims at the centre of the
    // triangle (0, 0), (100, 0), (100, 100), which is (200 / 3, 100 / 3), about (67, 33). The
    // record column is true exactly where before and after differ.
    const Case cases[] = {
        // Vertex 2 and 6 lie together: the tie goes to the lower index, the ring comes along.
        {"vertex with its ring", PSel::kVertices, PSel::kSet, 0, 101, 99, {0}, {2, 6}, true},
        {"set on empty space clears", PSel::kVertices, PSel::kSet, 0, 50, 50, {0, 4}, {}, true},
        {"set on empty space with Move keeps", PSel::kVertices, PSel::kSet, 1, 50, 50, {0}, {0}, false},
        {"set on the only selected", PSel::kVertices, PSel::kSet, 0, 1, 1, {0}, {0}, false},
        {"add a selected one", PSel::kVertices, PSel::kAdd, 0, 1, 1, {0}, {0}, false},
        {"add another", PSel::kVertices, PSel::kAdd, 0, 199, 1, {0}, {0, 4}, true},
        {"remove", PSel::kVertices, PSel::kRemove, 0, 1, 1, {0, 4}, {4}, true},
        {"remove an unselected one", PSel::kVertices, PSel::kRemove, 0, 199, 1, {}, {}, false},
        {"toggle a ring", PSel::kVertices, PSel::kToggle, 0, 100, 100, {2, 6}, {}, true},
        // A ring moves as one: the clicked vertex's new state for all its members.
        {"toggle a split ring", PSel::kVertices, PSel::kToggle, 0, 100, 100, {6}, {2, 6}, true},
        {"toggle on empty space", PSel::kVertices, PSel::kToggle, 0, 50, 50, {0}, {0}, false},
        {"face by its centre", PSel::kFaces, PSel::kSet, 0, 52, 50, {1}, {0}, true},
        {"toggle a face", PSel::kFaces, PSel::kToggle, 0, 150, 50, {0}, {0, 1}, true},
        {"triangle by its centre", PSel::kTriangles, PSel::kSet, 0, 67, 33, {}, {0}, true},
    };
    for (const Case& c : cases) {
        bridge->elementMode = c.kind;
        bridge->selectionOperation = c.operation;
        global.GetEditingState()->SetTool(c.tool);
        Preselect(c.kind, c.before);
        // Counted after Preselect, which works on the surface directly.
        const int undos = Undos();
        // A click is reported as taken even if it hits nothing or changes nothing, so the return
        // value does not tell whether the selection changed.
        EXPECT_TRUE(editor->PickPoint(&view, c.x, c.y, true)) << c.name;
        EXPECT_EQ(Selected(c.kind), c.after) << c.name;
        EXPECT_EQ(Undos(), undos + (c.record ? 1 : 0)) << c.name;
        if (c.record) {
            EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetString(0).ToStdString(), "Select") << c.name;
        }
    }
}

// A click that selects nothing discards its "Select" record: the Redo an Undo left stays, and a full
// history keeps its oldest step.
TEST_F(PolyPick, AnEmptyPickAfterAnUndoKeepsTheRedoAndTheOldestUndo) {
    bridge->elementMode = PSel::kVertices;
    bridge->selectionOperation = PSel::kToggle;
    QorHistoryManager& history = global.GetHistory();
    history.SetDepth(QorHistoryManager::kDefaultDepth);
    // The clicks alternate between vertex 0 and vertex 4 in toggle mode, so each of them changes
    // the selection and adds a step. The bound of 20 ends the loop if the count stops growing, and
    // the assertion after it then fails.
    for (int i = 0; history.GetUndoCount() < history.GetDepth() && i < 20; ++i)
        ASSERT_TRUE(editor->PickPoint(&view, i % 2 == 0 ? 1 : 199, 1, true));
    ASSERT_EQ(history.GetUndoCount(), history.GetDepth());
    // Leaves one step to redo and one free place in the history, the state in which a new record
    // would do harm: it would drop the redo.
    history.Undo();
    ASSERT_EQ(history.GetRedoCount(), 1);
    // The records are compared by address, so one that was discarded and created again with the
    // same content would not pass.
    const QorHistoryRecord* oldest = history.GetUndoAt(history.GetUndoCount() - 1);
    const QorHistoryRecord* redo = history.GetRedoAt(0);
    const int undos = history.GetUndoCount();

    // Toggling at (50, 50) hits no vertex, so nothing changes and the record begun for the click
    // must vanish without a trace.
    editor->PickPoint(&view, 50, 50, true);
    EXPECT_EQ(history.GetUndoCount(), undos);
    EXPECT_EQ(history.GetUndoAt(undos - 1), oldest);
    ASSERT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0), redo);

    // Puts the last step back, so the history is full and a record kept by mistake would push out
    // the oldest one.
    history.Redo();
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(history.GetUndoCount(), history.GetDepth());
    // Full again: the empty pick now costs no Undo either.
    const QorHistoryRecord* oldestOfFull = history.GetUndoAt(history.GetDepth() - 1);
    editor->PickPoint(&view, 50, 50, true);
    EXPECT_EQ(history.GetUndoCount(), history.GetDepth());
    EXPECT_EQ(history.GetUndoAt(history.GetDepth() - 1), oldestOfFull);
}

TEST_F(PolyPick, AnEdgeClickTakesTheLowestOfEqualCandidates) {
    bridge->elementMode = PSel::kEdges;
    editor->PickPoint(&view, 2, 1, true);
    // Two face edges meet at vertex 0. The expected index is looked up in the surface, so the test
    // does not depend on the order in which the edges were built.
    EXPECT_EQ(Selected(PSel::kEdges), (std::set<int32_t>{FirstEdgeAt(0)}));
}

TEST_F(PolyPick, ShiftTakesTheFrontMostOverTheNearest) {
    // Vertex 4 now appears 3 pixels from vertex 0 and in front of it. At (0, 0) the nearest is
    // still vertex 0, at distance 0, so the two rules give different answers.
    Surface()->GetVertices()[4].position = QorVector(3.0, 0.0, -5.0, 1.0);
    // Positions written directly to the surface are not noticed by the editor; this call has to
    // follow before the next pick.
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged);
    editor->PickPoint(&view, 0, 0, true);
    EXPECT_EQ(Selected(PSel::kVertices), (std::set<int32_t>{0}));
    shift.down = true;
    editor->PickPoint(&view, 0, 0, true);
    EXPECT_EQ(Selected(PSel::kVertices), (std::set<int32_t>{4}));
}

TEST_F(PolyPick, AClickSeesOnlyShownVerticesARectangleSeesThemAll) {
    // Index 0 of these flags stands for vertices. The click at (1, 1) then misses although vertex
    // 0 is right beside it.
    bridge->state.showUnselected[0] = 0;
    editor->PickPoint(&view, 1, 1, true);
    EXPECT_TRUE(Selected(PSel::kVertices).empty());
    EXPECT_TRUE(editor->PickRect(&view, -1, -1, 101, 101));
    // The left square's four corners and vertex 6, which lies on 2. Vertices 4 and 5 are at x =
    // 200, outside the rectangle.
    EXPECT_EQ(Selected(PSel::kVertices), (std::set<int32_t>{0, 1, 2, 3, 6}));
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetString(0).ToStdString(), "Select Rect");
}

TEST_F(PolyPick, ARectangleActsByOperationWithoutRings) {
    struct Case {
        int32_t kind;
        int32_t operation;
        std::set<int32_t> before;
        std::set<int32_t> after;
        bool record;
    };
    // The rectangle holds vertices 1, 2 and 6 (not 2's ring partner's own ring beyond it), the
    // right face's centre and the left face's none.
    const Case cases[] = {
        {PSel::kVertices, PSel::kSet, {0}, {1, 2, 6}, true}, {PSel::kVertices, PSel::kAdd, {1, 2, 6}, {1, 2, 6}, false},
        {PSel::kVertices, PSel::kRemove, {0, 1}, {0}, true}, {PSel::kVertices, PSel::kToggle, {1, 4}, {2, 4, 6}, true},
        {PSel::kFaces, PSel::kSet, {0}, {1}, true},          {PSel::kFaces, PSel::kToggle, {1}, {}, true},
    };
    // In the vertex toggle case 1 is inside and goes off, 2 and 6 are inside and come on, and 4 is
    // outside and stays, which turns {1, 4} into {2, 4, 6}. A face counts by its centre: x = 150
    // is within 99 to 151, x = 50 is not.
    for (const Case& c : cases) {
        bridge->elementMode = c.kind;
        bridge->selectionOperation = c.operation;
        Preselect(c.kind, c.before);
        const int undos = Undos();
        EXPECT_TRUE(editor->PickRect(&view, 99, -1, 151, 101));
        EXPECT_EQ(Selected(c.kind), c.after) << c.kind << " " << c.operation;
        EXPECT_EQ(Undos(), undos + (c.record ? 1 : 0)) << c.kind << " " << c.operation;
    }
}

// With no element mode the rectangle is still reported as taken, though it reaches no element and
// writes no record. Collecting picks, in contrast, answers false.
TEST_F(PolyPick, ARectangleWithNoKindIsTakenAndSelectsNothing) {
    bridge->elementMode = PSel::kNone;
    const std::vector<uint8_t> before = Saved();
    EXPECT_TRUE(editor->PickRect(&view, -1000, -1000, 1000, 1000));
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), 0);
    QorPickList list;
    QorPickRequest request;
    EXPECT_FALSE(editor->CollectPicks(&view, &list, &request));
}

TEST_F(PolyPick, EdgeRectanglesReachBothEdgeLists) {
    bridge->elementMode = PSel::kEdges;
    EXPECT_TRUE(editor->PickRect(&view, -1, -1, 101, 101));
    // The two lists are separate arrays with flags of their own, so a rectangle that updated just
    // one would leave them in disagreement.
    for (const auto* edges : {&Surface()->GetTriangleEdges(), &Surface()->GetFaceEdges()})
        for (const QorPolyEdge& edge : *edges) {
            // An edge is taken when both its ends are inside. Vertices 4 and 5 are the ones
            // outside, so an edge that touches either of them must stay unselected.
            const bool inside =
                edge.vertices[0] != 4 && edge.vertices[0] != 5 && edge.vertices[1] != 4 && edge.vertices[1] != 5;
            EXPECT_EQ(PSel::IsSelected(edge), inside) << edge.vertices[0] << "-" << edge.vertices[1];
        }
}

TEST_F(PolyPick, SnappingTakesTheHighestShownVertexButNotTheMovedOne) {
    // Apart, so that the normal pass does not pull them together.
    Surface()->UnlinkVertex(6);
    Surface()->GetVertices()[6].position = QorVector(101.0, 100.0, 0.0, 1.0);
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged);
    QorVector snapped;
    // Vertex 2 is exactly on the point and vertex 6 is one unit away. The higher index still wins,
    // so x is 101. The -1 leaves no vertex out.
    ASSERT_TRUE(editor->FindSnapPoint(&view, QorVector(100, 100, 0, 1), snapped, -1));
    EXPECT_EQ(snapped.x, 101.0);
    // With 6 left out as the vertex being moved, 2 is the next one in reach. Otherwise a dragged
    // vertex would snap to itself.
    ASSERT_TRUE(editor->FindSnapPoint(&view, QorVector(100, 100, 0, 1), snapped, 6));
    EXPECT_EQ(snapped.x, 100.0);
    EXPECT_FALSE(editor->FindSnapPoint(&view, QorVector(50, 50, 0, 1), snapped, -1));
    bridge->state.showUnselected[0] = 0;
    EXPECT_FALSE(editor->FindSnapPoint(&view, QorVector(100, 100, 0, 1), snapped, -1));
    bridge->state.showUnselected[0] = 1;
    // The vertices are shown again, so the failure below is due to the coordinate mode alone: in
    // world mode this call finds no snap point.
    bridge->coordinateMode = 1;
    EXPECT_FALSE(editor->FindSnapPoint(&view, QorVector(100, 100, 0, 1), snapped, -1));
}

TEST_F(PolyPick, LocalModePicksAndSnapsThroughTheNodesMatrix) {
    ASSERT_TRUE(Run("select Box").done);
    // Moves the node and not the vertices: vertex 4 keeps its local x of 200 and appears at 200 +
    // 5 = 205.
    ASSERT_TRUE(Run("move <5, 0, 0>").done);
    for (int32_t mode : {0, 1}) {
        bridge->coordinateMode = mode;
        editor->PickPoint(&view, 205, 1, true);
        EXPECT_EQ(Selected(PSel::kVertices), (std::set<int32_t>{4})) << mode;
        // The click on empty space drops the selection, so the next mode has to pick vertex 4
        // anew.
        editor->PickPoint(&view, 50, 50, true);
    }
    bridge->coordinateMode = 0;
    QorVector snapped;
    ASSERT_TRUE(editor->FindSnapPoint(&view, QorVector(205, 0, 0, 1), snapped, -1));
    // The snapped point comes back in world coordinates, 205 and not the local 200.
    EXPECT_EQ(snapped.x, 205.0);
}

// Lets the tests tell drawn elements apart by colour alone. Each colour id is stored as a red
// value of id / 100, and Counts turns the red of every painted item back into the id: id 19 is
// drawn with 0.19 and counted under 19.
class PolyOverlay : public PolyPick {
protected:
    PolyOverlay() {
        // A colour of its own for each element drawn.
        for (int id : {19, 20, 21, 23, 24, 25, 31, 32})
            global.GetColorScheme()->SetColor(id, static_cast<float>(id) / 100.0f, 0.0f, 0.0f, 1.0f);
    }
    std::map<int, int> Counts() const {
        std::map<int, int> counts;
        // Rounded and not cut off, since a float such as 0.19 times 100 may come out slightly
        // below 19.
        for (const auto& p : view.painted)
            ++counts[static_cast<int>(std::lround(p.color.r * 100.0f))];
        return counts;
    }
};

TEST_F(PolyOverlay, SoftwareDrawingCountsEachColourElement) {
    Preselect(PSel::kVertices, {0});
    // Called without the last argument, so vertex 6 is selected together with 2. Vertex 0 above is
    // selected by itself, which gives the two colours for selected vertices, 23 and 24.
    PSel::ApplyToElement(*Surface(), PSel::kVertices, 2, PSel::kAdd);
    PSel::SetSelected(Surface()->GetFaceEdges()[0], true);
    // Index 3 stands for normals, in the order vertices, edges, faces, normals, centers.
    bridge->state.showUnselected[3] = 1;
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    view.zoom = 2.0;
    EXPECT_FALSE(editor->DrawOverlay(&view));
    // Vertices 1, 3, 4, 5 plain, 0 selected, 2 and 6 selected in their ring; a centre and a
    // normal per face; eight face edges, one of them selected but drawn plain outside edge mode.
    EXPECT_EQ(Counts(), (std::map<int, int>{{19, 4}, {23, 1}, {24, 2}, {32, 2}, {21, 8}, {31, 2}}));
    for (const auto& p : view.painted) {
        const int id = static_cast<int>(std::lround(p.color.r * 100.0f));
        if (id == 31) {
            EXPECT_NEAR(QorVector::Subtract(p.b, p.a).Length(), 32.0, 1e-9);
        }
        EXPECT_EQ(p.size, id == 31 ? 1.0 : id == 32 ? 3.0 : id == 21 || id == 25 ? 2.0 : 4.0) << id;
    }

    view.painted.clear();
    bridge->elementMode = PSel::kEdges;
    // The mode was written directly to the bridge, so the editor has to be told before it draws
    // again.
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    editor->DrawOverlay(&view);
    // In edge mode the one selected edge gets its own colour, which leaves 8 - 1 = 7 plain ones.
    EXPECT_EQ(Counts()[25], 1);
    EXPECT_EQ(Counts()[21], 7);
    // Vertices 2 and 6 form the one ring. They are drawn in 20 or 24, depending on whether they
    // show as selected, so the sum is checked.
    EXPECT_EQ(Counts()[20] + Counts()[24], 2);

    // Triangle mode: the triangles' edges and centres.
    view.painted.clear();
    bridge->elementMode = PSel::kTriangles;
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    editor->DrawOverlay(&view);
    // Each of the two squares is made of two triangles, so there are four centres in place of two.
    EXPECT_EQ(Counts()[32], 4);
    EXPECT_EQ(Counts()[21] + Counts()[25], Surface()->GetTriangleEdgeCount());
}

TEST_F(PolyOverlay, PointsAndLinesBehindTheCameraAreSkipped) {
    Surface()->GetVertices()[5].position.z = -10.0;
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged);
    // Points with z below -1 now count as behind. Vertex 5 at -10 does, and so does the right
    // face's centre, whose z is the mean of its four corners, -10 / 4 = -2.5. A line is dropped
    // whole when one of its ends is behind: 8 - 2 = 6 edges remain.
    view.behindBelow = -1.0;
    editor->DrawOverlay(&view);
    // Vertex 5 and its two edges are gone; the right face's centre lies behind too.
    EXPECT_EQ(Counts()[19] + Counts()[20], 6);
    EXPECT_EQ(Counts()[21], 6);
    EXPECT_EQ(Counts()[32], 1);
}

// A view that draws surfaces itself gets the surface, and nothing is painted in software. In local
// mode it receives the edited surface with the model flag set; in world mode it receives the world
// copy without the flag, because the node's matrix is already in those positions and must not be
// applied twice.
TEST_F(PolyOverlay, ADrawingViewIsHandedTheSurfaceOnce) {
    view.drawsSurfaces = true;
    editor->DrawOverlay(&view);
    ASSERT_EQ(view.handed.size(), 1u);
    EXPECT_EQ(view.handed[0].surface, Surface());
    EXPECT_EQ(view.handed[0].role, 0);
    EXPECT_TRUE(view.handed[0].model);
    EXPECT_TRUE(view.painted.empty());
    view.handed.clear();
    bridge->coordinateMode = 1;
    editor->DrawOverlay(&view);
    ASSERT_EQ(view.handed.size(), 1u);
    EXPECT_EQ(view.handed[0].surface, editor->GetWorldCopy());
    EXPECT_FALSE(view.handed[0].model);
}

// Seeded random selection commands, then every undo and every redo gives back the saved bytes of
// each step. The cube's corners are rings of three, the two quads' shared corner a ring of two.
TEST_F(PolyPick, RandomSelectionsUndoAndRedoToTheSavedBytes) {
    BuildUnitCube(*Surface());
    QorSurfacePolygonal two(nullptr);
    BuildTwoQuads(two, 1.0, 2.0);
    Surface()->Append(two);
    // The edges are rebuilt after the append, since the edge lists have to cover both parts before
    // edges can be selected.
    Surface()->BuildEdges();
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
    // From here on the number of undo steps must equal the number of recorded states minus one, so
    // the history has to start empty.
    global.GetHistory().Clear();
    view.zoom = 0.02;

    // The seed is fixed and the engine's sequence is laid down by the standard. The numbers are
    // reduced with % because the standard distributions may differ from one library to another.
    std::mt19937 random(20261214);
    std::vector<std::vector<uint8_t>> states{Saved()};
    // random() % 5 gives 0 to 4, so the coordinates run from -2 to 2.
    const auto coordinate = [&] { return static_cast<int32_t>(random() % 5) - 2; };
    for (int step = 0; step < 200; ++step) {
        const int undos = Undos();
        // Gives 1 to 4, so there is an element kind in every step.
        bridge->elementMode = 1 + static_cast<int32_t>(random() % 4);
        bridge->selectionOperation = static_cast<int32_t>(random() % 4);
        switch (random() % 4) {
        case 0:
            editor->PickPoint(&view, coordinate(), coordinate(), true);
            break;
        case 1: {
            // Kept in variables because each value is used for two corners of the rectangle.
            const int32_t x = coordinate();
            const int32_t y = coordinate();
            editor->PickRect(&view, x, y, x + 1, y + 1);
            break;
        }
        case 2:
            Page().OnSelectCommand(static_cast<int32_t>(random() % 3));
            break;
        default:
            editor->PickPoint(&view, 0, 0, true);
            break;
        }
        // A single action may add one step at most, or undoing it would take the user more than
        // one Undo.
        ASSERT_LE(Undos(), undos + 1);
        // A state is stored exactly when a step was recorded. In the other case the bytes must
        // equal the last stored state, so a change without a record is found at the step that made
        // it.
        if (Undos() == undos + 1)
            states.push_back(Saved());
        else
            ASSERT_EQ(Saved(), states.back()) << step;
    }
    // Makes sure that the random steps did change the selection often enough for the replay below
    // to mean something.
    ASSERT_GT(states.size(), 20u);
    // Holds only while the history is deep enough to have dropped none of the steps.
    ASSERT_EQ(Undos(), static_cast<int>(states.size()) - 1);
    // Stops at i = 1, whose Undo leads back to states[0], the state before the first step. The
    // loop after it walks the same list forwards.
    for (size_t i = states.size() - 1; i > 0; --i) {
        global.GetHistory().Undo();
        ASSERT_EQ(Saved(), states[i - 1]) << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        global.GetHistory().Redo();
        ASSERT_EQ(Saved(), states[i]) << i;
    }
}

} // namespace

namespace {

TEST_F(PolyOverlay, ADrawingViewGetsThePreviewFirstAndOnlyThePreviewWhenTheSourceIsHidden) {
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0), 1);
    ASSERT_NE(editor->GetSubdivisionPreview(), nullptr);
    // One iteration splits each triangle's share of a face so that the preview has four times the
    // triangles of its source.
    EXPECT_EQ(editor->GetSubdivisionPreview()->GetTriangleCount(), 4 * Surface()->GetTriangleCount());
    view.drawsSurfaces = true;
    struct Case {
        int32_t mode;
        bool hide;
        std::vector<const QorSurface*> surfaces;
        std::vector<int32_t> roles;
    };
    // The addresses are taken once, before the loop changes the mode or hides the source. The test
    // thus also requires that neither change replaces the preview or one of the world copies. Role
    // 2 marks the preview and role 0 the edited surface.
    const Case cases[] = {
        {0, false, {editor->GetSubdivisionPreview(), Surface()}, {2, 0}},
        {1, false, {editor->GetSubdivisionWorldCopy(), editor->GetWorldCopy()}, {2, 0}},
        {1, true, {editor->GetSubdivisionWorldCopy()}, {2}},
    };
    for (const Case& c : cases) {
        bridge->coordinateMode = c.mode;
        editor->SetHideSourceSurface(c.hide);
        view.handed.clear();
        editor->DrawOverlay(&view);
        std::vector<const QorSurface*> surfaces;
        std::vector<int32_t> roles;
        for (const auto& h : view.handed) {
            surfaces.push_back(h.surface);
            roles.push_back(h.role);
            // In local mode both surfaces still need the node's matrix; in world mode both are
            // copies that already contain it.
            EXPECT_EQ(h.model, c.mode == 0);
        }
        EXPECT_EQ(surfaces, c.surfaces) << c.mode << c.hide;
        EXPECT_EQ(roles, c.roles) << c.mode << c.hide;
    }
    // The software drawing shows the preview in place of the surface.
    view.drawsSurfaces = false;
    view.painted.clear();
    editor->DrawOverlay(&view);
    // The preview has more vertices than the source, so a count above the source's own shows which
    // of the two was painted.
    EXPECT_GT(Counts()[19] + Counts()[20], Surface()->GetVertexCount());
    // Back at 0 iterations both the preview and its world copy are gone, so the pointers in the
    // table above must not be used after this line.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_DEC, 1, 0), 1);
    EXPECT_EQ(editor->GetSubdivisionPreview(), nullptr);
    EXPECT_EQ(editor->GetSubdivisionWorldCopy(), nullptr);
}

} // namespace
