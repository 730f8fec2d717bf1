// The editor's selection of a surface: display words by kind, selection and switch, the surface's
// display word, the pivot and the selection normal in both coordinate modes.

#include "PolyEditorFixture.h"

#include "scene/QorEditorDisplayBits.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;
namespace D = QorEditorDisplay;

// Checks how selection, element mode and the show switches turn into what is drawn and where
// transforms are centred. The tests write to the bridge's state and mode and to the surface's
// selection flags, then have the editor rebuild or update, and only then read the results. These
// are the display words in the elements' spare fields, the surface's own word, the pivot in the
// editing state and the element normal in the bridge. The bridge state outlives a single case, so
// each table resets what it uses before setting its own values.
enum Class { kVertex, kFaceEdge, kTriangleEdge, kTriangle, kFace };

// One row of the table: an element, the mode and switch it is seen under, and the two display bits
// expected for it.
struct BitsCase {
    Class element;
    // The bridge's element mode, 1 to 4 for vertices, edges, triangles and faces. Triangle edges
    // belong to mode 2 together with face edges.
    int32_t mode;
    bool selected;
    // The switch that applies to the element's own state: showSelected for a selected element,
    // showUnselected otherwise.
    bool shown;
    // Bit 1 of the word. In the table it equals shown, whatever the mode is.
    bool drawn;
    // Bit 2 of the word. It needs the element to be selected, shown and of the kind the mode
    // edits: a selected vertex has it in mode 1 but not in mode 2, where it is drawn as an
    // ordinary one.
    bool drawnSelected;
};

// The fixture: two quads sharing an edge, one coincident vertex pair.
TEST_F(PolyEditor, DisplayWordsFollowKindSelectionAndSwitch) {
    UseTwoQuads();
    const BitsCase cases[] = {
        {kVertex, 1, true, true, true, true},         {kVertex, 2, true, true, true, false},
        {kVertex, 1, true, false, false, false},      {kVertex, 1, false, true, true, false},
        {kVertex, 1, false, false, false, false},     {kFaceEdge, 2, true, true, true, true},
        {kFaceEdge, 1, true, true, true, false},      {kFaceEdge, 2, false, false, false, false},
        {kTriangleEdge, 3, true, true, true, false},  {kTriangleEdge, 2, true, true, true, true},
        {kTriangleEdge, 3, false, true, true, false}, {kTriangle, 3, true, true, true, true},
        {kTriangle, 3, false, false, false, false},   {kTriangle, 3, true, false, false, false},
        {kFace, 4, true, true, true, true},           {kFace, 4, true, false, false, false},
        {kFace, 4, false, true, true, false},         {kFace, 1, true, true, true, false},
    };
    QorSurfacePolygonal& surface = *Surface();
    for (const BitsCase& c : cases) {
        // The rows share one surface, so a selection left by the row before would show up in this
        // one. Each kind keeps its own flags and is cleared on its own.
        PSel::ApplyToAll(surface, PSel::kVertices, PSel::kUnselectAll);
        PSel::ApplyToAll(surface, PSel::kEdges, PSel::kUnselectAll);
        PSel::ApplyToAll(surface, PSel::kTriangles, PSel::kUnselectAll);
        PSel::ApplyToAll(surface, PSel::kFaces, PSel::kUnselectAll);
        // Edges of faces and of triangles share switch 1, and triangles and faces share switch 2.
        // Slots 3 and 4 hold the normals and the centres.
        const int slot = c.element == kVertex ? 0 : c.element == kFace || c.element == kTriangle ? 2 : 1;
        // Both arrays start with the element switches on, and then only the one slot matching the
        // row's selection state is changed. For a selected, hidden vertex showSelected[0] becomes
        // 0 while showUnselected[0] stays 1, so reading the wrong array would give the wrong bit.
        bridge->state.showSelected = {1, 1, 1, 0, 1};
        bridge->state.showUnselected = {1, 1, 1, 0, 1};
        (c.selected ? bridge->state.showSelected : bridge->state.showUnselected)[static_cast<size_t>(slot)] =
            c.shown ? 1 : 0;
        bridge->elementMode = c.mode;
        int32_t word = 0;
        switch (c.element) {
        case kVertex:
            PSel::SetSelected(surface.GetVertices()[0], c.selected);
            // The word is written by the rebuild and not by SetSelected, so it must be read after
            // this call.
            editor->RebuildDisplay();
            word = surface.GetVertices()[0].spare;
            break;
        case kFaceEdge:
            PSel::SetSelected(surface.GetFaceEdges()[0], c.selected);
            editor->RebuildDisplay();
            word = surface.GetFaceEdges()[0].spare;
            break;
        case kTriangleEdge:
            PSel::SetSelected(surface.GetTriangleEdges()[0], c.selected);
            editor->RebuildDisplay();
            word = surface.GetTriangleEdges()[0].spare;
            break;
        case kTriangle:
            PSel::SetSelected(surface.GetTriangles()[0], c.selected);
            editor->RebuildDisplay();
            word = surface.GetTriangles()[0].spare;
            break;
        case kFace:
            PSel::SetSelected(surface.GetFaces()[0], c.selected);
            editor->RebuildDisplay();
            word = surface.GetFaces()[0].spare;
            break;
        }
        const std::string name = std::to_string(c.element) + " mode " + std::to_string(c.mode) +
                                 (c.selected ? " selected" : " unselected") + (c.shown ? " shown" : " hidden");
        EXPECT_EQ((word & 1) != 0, c.drawn) << name;
        EXPECT_EQ((word & 2) != 0, c.drawnSelected) << name;
        // The selection is flag 8; the removal mark stays clear.
        EXPECT_EQ(surface.GetVertices()[0].flags & QorPolyVertex::kFlagSelected, 0u);
    }
}

TEST_F(PolyEditor, TrianglesOutsideTriangleModeTakeTheirFacesWords) {
    UseTwoQuads();
    QorSurfacePolygonal& surface = *Surface();
    // Only face 1 is selected and no triangle is. What its triangles show must therefore come from
    // the face that owns them.
    bridge->elementMode = PSel::kFaces;
    PSel::SetSelected(surface.GetFaces()[1], true);
    editor->RebuildDisplay();
    for (int32_t t : surface.GetFaces()[1].triangles) {
        EXPECT_FALSE(PSel::IsSelected(surface.GetTriangles()[static_cast<size_t>(t)]));
        EXPECT_TRUE(D::IsDrawnSelected(surface.GetTriangles()[static_cast<size_t>(t)]));
    }
    // The other face's triangles stay plain, so the drawing follows the owning face and not the
    // mode alone.
    for (int32_t t : surface.GetFaces()[0].triangles)
        EXPECT_FALSE(D::IsDrawnSelected(surface.GetTriangles()[static_cast<size_t>(t)]));
}

TEST_F(PolyEditor, TheSurfaceWordNamesTheShownExtras) {
    UseTwoQuads();
    struct Case {
        const char* name;
        // Changes the default state in place. Because it starts from the defaults, the expected
        // bits include the centres unless the case turns them off.
        std::function<void(QorEditorStatePolygonal&)> set;
        int32_t mode;
        uint32_t bits;
    };
    const Case cases[] = {
        {"defaults", [](QorEditorStatePolygonal&) {}, 1, D::kCentresOfSelected | D::kCentresOfUnselected},
        {"selected normals", [](QorEditorStatePolygonal& s) { s.showSelected[3] = 1; }, 1,
         D::kNormalsOfSelected | D::kCentresOfSelected | D::kCentresOfUnselected},
        {"unselected normals, no centres",
         [](QorEditorStatePolygonal& s) {
             s.showUnselected[3] = 1;
             s.showSelected[4] = 0;
             s.showUnselected[4] = 0;
         },
         1, D::kNormalsOfUnselected},
        {"triangle mode", [](QorEditorStatePolygonal&) {}, 3,
         D::kTriangleMode | D::kCentresOfSelected | D::kCentresOfUnselected},
        {"colours, transparent, double sided",
         [](QorEditorStatePolygonal& s) {
             s.useVertexColors = 1;
             s.transparent = 1;
             s.doubleSided = 1;
         },
         4,
         D::kUseVertexColors | D::kPolygonalTransparent | D::kPolygonalDoubleSided | D::kCentresOfSelected |
             D::kCentresOfUnselected},
    };
    const QorEditorStatePolygonal defaults;
    for (const Case& c : cases) {
        // Starts each case from the defaults again, as the switches of the case before would
        // otherwise add their bits to this one.
        bridge->state = defaults;
        c.set(bridge->state);
        bridge->elementMode = c.mode;
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        // The whole word is compared, so a bit too many fails as well as one missing.
        EXPECT_EQ(D::GetSurfaceBits(*Surface()), c.bits) << c.name;
        // The world copy draws by the same words.
        EXPECT_EQ(D::GetSurfaceBits(*editor->GetWorldCopy()), c.bits) << c.name;
    }
}

TEST_F(PolyEditor, PivotAndNormalFollowTheSelectionInBothModes) {
    UseCube();
    ASSERT_TRUE(Run("select Box").done);
    // Moving the node off the world origin is what makes the two coordinate modes tell apart: the
    // node's origin is now at x 5 and the world's at 0.
    ASSERT_TRUE(Run("move <5, 0, 0>").done);
    const QorVector origin = QorMatrix::Transform(Node()->GetWorldMatrix(), QorVector(0, 0, 0, 1));
    ASSERT_NEAR(origin.x, 5.0, 1e-12);
    QorSurfacePolygonal& surface = *Surface();
    struct Case {
        int32_t kind;
        std::function<void()> select;
    };
    // Each selects the +x side of the cube in its own kind.
    const Case cases[] = {
        {PSel::kVertices,
         [&] {
             for (int32_t v = 4; v < 8; ++v)
                 PSel::ApplyToElement(surface, PSel::kVertices, v, PSel::kAdd, false);
         }},
        {PSel::kEdges,
         [&] {
             // Both ends must be among vertices 4 to 7. Testing one end would also take the edges
             // that run across to the -x side and pull the pivot off 5.5.
             for (QorPolyEdge& edge : surface.GetFaceEdges())
                 if (edge.vertices[0] >= 4 && edge.vertices[0] < 8 && edge.vertices[1] >= 4 && edge.vertices[1] < 8)
                     PSel::SetSelected(edge, true);
         }},
        {PSel::kTriangles,
         [&] {
             PSel::ApplyToElement(surface, PSel::kTriangles, 2, PSel::kAdd),
                 PSel::ApplyToElement(surface, PSel::kTriangles, 3, PSel::kAdd);
         }},
        {PSel::kFaces, [&] { PSel::ApplyToElement(surface, PSel::kFaces, 1, PSel::kAdd); }},
    };
    QorStructGlobal& state = *global.GetEditingState();
    for (int32_t mode : {0, 1}) {
        bridge->coordinateMode = mode;
        for (const Case& c : cases) {
            // Clears the four kinds and not just the present one, since the case before selected
            // in another kind.
            for (int32_t kind = 1; kind <= 4; ++kind)
                PSel::ApplyToAll(surface, kind, PSel::kUnselectAll);
            bridge->elementMode = c.kind;
            editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
            const QorVector empty = state.transformCentre;
            // With nothing selected the pivot falls back to an origin: the node's in mode 0, the
            // world's in mode 1. There is no normal then, so its length is 0.
            EXPECT_NEAR(empty.x, mode == 0 ? 5.0 : 0.0, 1e-12) << c.kind;
            EXPECT_EQ(empty.w, 1.0);
            EXPECT_EQ(bridge->elementNormal.Length(), 0.0);

            c.select();
            editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
            const QorVector pivot = state.transformCentre;
            // With a selection the modes agree: the +x side lies half a unit from the cube's
            // centre, and 5 + 0.5 = 5.5 in world coordinates.
            EXPECT_NEAR(pivot.x, 5.5, 1e-12) << mode << " " << c.kind;
            EXPECT_NEAR(pivot.y, 0.0, 1e-12);
            EXPECT_NEAR(pivot.z, 0.0, 1e-12);
            EXPECT_EQ(pivot.w, 1.0);
            EXPECT_NEAR(bridge->elementNormal.x, 1.0, 1e-12) << mode << " " << c.kind;
            EXPECT_NEAR(bridge->elementNormal.y, 0.0, 1e-12);
            // The normal is a direction and has w 0, where the pivot is a point and has w 1.
            EXPECT_EQ(bridge->elementNormal.w, 0.0);
        }
    }
    // Lock Pivot keeps it wherever the selection goes.
    state.pivotLock = 1;
    // The last case left the pivot at x 5.5, off the cube's centre at 5, so a pivot that followed
    // the selection of all faces would be noticed.
    const QorVector locked = state.transformCentre;
    editor->SelectAllFaces();
    EXPECT_EQ(state.transformCentre.x, locked.x);
    state.pivotLock = 0;
}

} // namespace
