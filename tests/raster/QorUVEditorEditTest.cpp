/*
 * Drives the UV editor with synthetic mouse gestures and direct calls, then checks what they did
 * to the UVs, the selection flags, the pixels and the undo history. The helpers turn UV points
 * into view pixels and send the move, press and release events in that order; tests that call the
 * Drag functions themselves must first reset the accumulators. Expected values mostly rest on the
 * default scale of 0.002 UV per pixel and on the fixture's grid, where vertex 0 is (0, 0), vertex
 * 4 the centre and vertex 8 (1, 1). The cached drag, the tree search and the partial redraw are
 * compared with their slower counterparts without a tolerance. UndoScene adds a real history
 * manager for tests that count or perform records.
 */
#include "raster/QorUVEditor.h"

#include "UVEditorFixture.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEditorHistory.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using uv_test::UVScene;

// Vertices, edges, triangles and faces share this flag bit. Tests also write it directly, which
// selects an element without a mouse event and without a history record.
constexpr uint32_t kSel = QorUVEditor::kElementSelected;

// Gives a reference into the first UV channel, so callers can both read and overwrite the point.
// The index is not checked, and the reference ends when the grid's vertices are rebuilt.
QorPolyTexCoord& UVOf(UVScene& scene, int32_t vertex) {
    return scene.grid->GetVertices()[static_cast<size_t>(vertex)].uvw[0];
}

// The view pixel of a UV point.
void PixelOf(const QorUVEditor& editor, double u, double v, double& x, double& y) {
    double nx = 0, ny = 0;
    editor.GetMapping().UVToNormalized(u, v, nx, ny);
    editor.GetMapping().NormalizedToPixel(nx, ny, x, y);
}

// Takes a UV point and converts it with the mapping in force at the call, so it stays right after
// a pan or zoom. All three events use the same pixel, so the gesture covers no distance.
void Click(QorUVEditor& editor, double u, double v, QorUVKeys keys = {}) {
    double x = 0, y = 0;
    PixelOf(editor, u, v, x, y);
    editor.OnMouseMove(x, y, keys);
    editor.OnLeftDown(x, y, keys);
    editor.OnLeftUp(x, y);
}

// The coordinates are view pixels, despite the name. The moves are evenly spaced and the last one
// lands exactly on the end point: from x to x + 10 in 2 steps they are x + 5 and x + 10. The
// release adds no further distance.
void DragUV(QorUVEditor& editor, double x0, double y0, double x1, double y1, int steps, QorUVKeys keys = {}) {
    editor.OnMouseMove(x0, y0, keys);
    editor.OnLeftDown(x0, y0, keys);
    for (int i = 1; i <= steps; ++i)
        editor.OnMouseMove(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys);
    editor.OnLeftUp(x1, y1);
}

// Counts vertex flags whatever the element mode is, so it also shows that a gesture left the
// vertices alone.
int SelectedVertices(const UVScene& scene) {
    int n = 0;
    for (const QorPolyVertex& v : scene.grid->GetVertices())
        n += (v.flags & kSel) != 0;
    return n;
}

// The engine's history, as the program has it, for the gestures' records.
struct UndoScene : UVScene {
    // As a member of the derived struct the history is built after the scene and destroyed before
    // it.
    QorHistoryManager history{nullptr};
    UndoScene() { QorSurface::SetHistoryManager(&history); }
    // The manager is set for the surface class as a whole, not for one surface. This body runs
    // before the history member is destroyed, so the class is not left pointing at a dead manager.
    // For the same reason two of these scenes must not overlap: the end of one would take the
    // history from the other.
    ~UndoScene() { QorSurface::SetHistoryManager(nullptr); }
    // Performs the newest record as the history agent does.
    void Undo() {
        QorHistoryRecord* record = history.GetUndoAt(0);
        // A fatal assertion leaves only this helper. The calling test goes on, with the failure
        // already recorded.
        ASSERT_NE(record, nullptr);
        // The call hands back an object the caller has to delete. Index 0 stays the same record
        // afterwards, so a second Undo without a new edit would perform it again.
        delete QorEditorHistory::PerformSurface(*record);
    }
};

TEST(UVEditorPicking, SegmentAndPointTests) {
    // The argument works both ways: on entry it is the largest distance accepted, after a hit it
    // holds the distance found. It must therefore be set again before an unrelated check.
    double best = 1.0;
    // The point lies 0.1 above the middle of a segment of length 1, so the perpendicular distance
    // is the result.
    EXPECT_TRUE(QorUVEditor::HitSegment(0.5, 0.1, 0, 0, 1, 0, best));
    EXPECT_NEAR(best, 0.1, 1e-12);
    best = 1.0;
    // The far end lies farther than the edge is long: no pick, though the line passes near.
    EXPECT_FALSE(QorUVEditor::HitSegment(1.2, 0.01, 0, 0, 1, 0, best));
    EXPECT_FALSE(QorUVEditor::HitSegment(0.5, 0.0, 0, 0, 0, 0, best)) << "degenerate";
    best = 0.6;
    EXPECT_TRUE(QorUVEditor::HitPoint(0, 0, 0.3, 0.4, best));
    // The offsets 0.3 and 0.4 give a distance of √(0.09 + 0.16) = 0.5, which is under the limit of
    // 0.6.
    EXPECT_DOUBLE_EQ(best, 0.5);
    // Swapping the offsets gives 0.5 once more, equal to the best so far. Only a strictly smaller
    // distance may win, and this rule makes the first element in index order win a tie.
    EXPECT_FALSE(QorUVEditor::HitPoint(0, 0, 0.4, 0.3, best)) << "an equal distance keeps the first";
}

TEST(UVEditorPicking, BoxTestsTakeCornersInAnyOrder) {
    EXPECT_TRUE(QorUVEditor::PointInBox(0.5, 0.5, 0, 0, 1, 1));
    EXPECT_TRUE(QorUVEditor::PointInBox(0.5, 0.5, 1, 1, 0, 0));
    // A point exactly on a corner counts as inside.
    EXPECT_TRUE(QorUVEditor::PointInBox(1, 1, 0, 0, 1, 1));
    EXPECT_FALSE(QorUVEditor::PointInBox(1.1, 0.5, 1, 1, 0, 0));
    EXPECT_TRUE(QorUVEditor::SegmentHitsBox(-1, 0.5, 2, 0.5, 0, 0, 1, 1)) << "crosses both sides";
    EXPECT_TRUE(QorUVEditor::SegmentHitsBox(0.5, -1, 0.5, 2, 1, 1, 0, 0));
    // The line falls from v = 2 to 1.5. Over the box's width it runs from about 1.83 to 1.67, so
    // it passes above the top at 1, although its span in u covers the box.
    EXPECT_FALSE(QorUVEditor::SegmentHitsBox(-1, 2, 2, 1.5, 0, 0, 1, 1));
}

TEST(UVEditorPicking, EqualDistancesPickTheLowerIndex) {
    UVScene scene;
    scene.editor->elementMode = QorUVEditor::kVertices;
    // Between vertices 0 (0, 0) and 1 (0.5, 0): both at the same distance from u = 0.25, beyond 8 px at the
    // default scale, so zoom out until they are in reach.
    scene.editor->GetMapping().su = scene.editor->GetMapping().sv = 0.05;
    // The pick radius is given in UV units. Eight pixels are 0.016 at the default scale and 0.4
    // here, which covers the distance of 0.25 to both vertices but not the 0.56 to vertex 3 at (0,
    // 0.5).
    double radius = 8 * 0.05;
    EXPECT_EQ(scene.editor->HitElement(*scene.grid, QorUVEditor::kVertices, 0.25, 0.0, radius), 0);
}

TEST(UVEditorSelection, SelectorClickOnEmptySpaceClearsAndMoveClickKeeps) {
    UVScene scene;
    scene.editor->elementMode = QorUVEditor::kVertices;
    Click(*scene.editor, 0.5, 0.5);
    EXPECT_EQ(SelectedVertices(scene), 1);
    // Picking a vertex also loads its coordinate into the type-in field.
    EXPECT_DOUBLE_EQ(scene.editor->typedU, 0.5);
    Click(*scene.editor, 0.25, 0.25);
    EXPECT_EQ(SelectedVertices(scene), 0);
    Click(*scene.editor, 0.5, 0.5);
    // With the Move tool a press on empty space must not clear the selection, or there would be
    // nothing left to drag. The drag covers 10 pixels of 0.002, which takes vertex 4 from 0.5 to
    // 0.52.
    scene.editor->tool = QorUVEditor::kMove;
    double x = 0, y = 0;
    PixelOf(*scene.editor, 0.25, 0.25, x, y);
    DragUV(*scene.editor, x, y, x + 10, y, 2);
    EXPECT_EQ(SelectedVertices(scene), 1);
    EXPECT_NEAR(UVOf(scene, 4).u, 0.52, 1e-6);
}

TEST(UVEditorSelection, SelectionModesAddRemoveToggle) {
    UVScene scene;
    scene.editor->elementMode = QorUVEditor::kVertices;
    Click(*scene.editor, 0, 0);
    scene.editor->selectionMode = QorUVEditor::kAdd;
    Click(*scene.editor, 1, 1);
    EXPECT_EQ(SelectedVertices(scene), 2);
    scene.editor->selectionMode = QorUVEditor::kRemove;
    Click(*scene.editor, 0, 0);
    EXPECT_EQ(SelectedVertices(scene), 1);
    // Only vertex 8 at (1, 1) is selected at this point. The first toggle takes it out and the
    // second puts vertex 0 in, so the count stays 1 and only the flag check below tells the two
    // apart.
    scene.editor->selectionMode = QorUVEditor::kToggle;
    Click(*scene.editor, 1, 1);
    Click(*scene.editor, 0, 0);
    EXPECT_EQ(SelectedVertices(scene), 1);
    EXPECT_NE(scene.grid->GetVertices()[0].flags & kSel, 0u);
}

TEST(UVEditorSelection, RectanglesInBothDirectionsSelectTheSame) {
    // The first key is Ctrl, which makes the drag span a selection rectangle.
    const QorUVKeys ctrl{true, false, false};
    for (int32_t mode : {QorUVEditor::kVertices, QorUVEditor::kEdges, QorUVEditor::kTriangles, QorUVEditor::kFaces}) {
        std::vector<uint32_t> flags[2];
        for (int direction = 0; direction < 2; ++direction) {
            // A new scene for each direction keeps the second rectangle from adding to the first
            // one's selection.
            UVScene scene(4);
            scene.editor->elementMode = mode;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // Pixel rows grow downwards while v grows upwards, so this is the upper left corner
            // and the next one the lower right.
            PixelOf(*scene.editor, 0.1, 0.6, x0, y0);
            PixelOf(*scene.editor, 0.6, 0.1, x1, y1);
            if (direction == 1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            DragUV(*scene.editor, x0, y0, x1, y1, 3, ctrl);
            // The flags of all four element kinds go into one list, so a difference in a kind
            // other than the active mode is noticed too.
            for (const auto& v : scene.grid->GetVertices())
                flags[direction].push_back(v.flags);
            for (const auto& e : scene.grid->GetFaceEdges())
                flags[direction].push_back(e.flags);
            for (const auto& t : scene.grid->GetTriangles())
                flags[direction].push_back(t.flags);
            for (const auto& f : scene.grid->GetFaces())
                flags[direction].push_back(f.flags);
        }
        EXPECT_EQ(flags[0], flags[1]) << mode;
        // Two empty selections would also be equal, so at least one element has to be selected.
        int selected = 0;
        for (uint32_t f : flags[0])
            selected += (f & kSel) != 0;
        EXPECT_GT(selected, 0) << mode;
    }
}

TEST(UVEditorSelection, OverlappingSurfacesMakeTheEarlierCurrentAndAltPans) {
    UVScene scene;
    // Starting from surface 2 makes the expected 1 a real change rather than the initial value.
    scene.editor->currentSurface = 2;
    // The grid's outline and the patch's side share u = 0 from v = 0 to 1.
    Click(*scene.editor, 0.0, 0.3);
    EXPECT_EQ(scene.editor->currentSurface, 1);
    scene.editor->elementMode = QorUVEditor::kVertices;
    const double cu = scene.editor->GetMapping().cu;
    double x = 0, y = 0;
    PixelOf(*scene.editor, 0.5, 0.5, x, y);
    // The third key is Alt. The press lands exactly on vertex 4, yet it must pan and leave the
    // vertex unselected. Twenty pixels to the right move the view's centre 0.04 to the left, so
    // the content follows the mouse.
    DragUV(*scene.editor, x, y, x + 20, y, 2, QorUVKeys{false, false, true});
    EXPECT_EQ(SelectedVertices(scene), 0);
    EXPECT_DOUBLE_EQ(scene.editor->GetMapping().cu, cu - 20 * 0.002);
}

TEST(UVEditorSelection, HiddenSurfacesAreNotPickedInSurfaceMode) {
    UVScene scene;
    scene.editor->currentSurface = 2;
    scene.editor->GetDisplays()[0].display = false;
    // The point lies on the grid's inner line u = 0.5, between vertices 1 and 4. With the grid's
    // display record switched off, the current surface has to stay 2.
    Click(*scene.editor, 0.5, 0.25);
    EXPECT_EQ(scene.editor->currentSurface, 2);
}

TEST(UVEditorTransforms, GridSnapTakesASingleVertexFromLatticePointToLatticePoint) {
    UVScene scene;
    scene.editor->elementMode = QorUVEditor::kVertices;
    scene.editor->positionSnap = 2;
    UVOf(scene, 4) = {0.31f, 0.52f, 0.0f, 0.0f};
    scene.grid->GetVertices()[4].flags |= kSel;
    // A mouse press is left out here, so the motion gathered so far has to be cleared by hand
    // before the first DragMove.
    scene.editor->ResetDragAccumulators();
    // One pixel gives 0.312, which rounds to 0.3. The v coordinate goes from 0.52 to 0.5 although
    // the mouse did not move vertically, because the whole point is put on the lattice.
    scene.editor->DragMove(1, 0, 1, 0, false);
    EXPECT_NEAR(UVOf(scene, 4).u, 0.3, 1e-6);
    EXPECT_NEAR(UVOf(scene, 4).v, 0.5, 1e-6);
    // The unsnapped motion has to add up across calls. A single pixel of 0.002 added to the
    // snapped 0.3 would round back to 0.3 each time, and the vertex would never leave it.
    for (int i = 0; i < 30; ++i)
        scene.editor->DragMove(1, 0, 2 + i, 0, false);
    // 31 pixels of 0.002 from 0.31: 0.372 rounds to 0.4.
    EXPECT_NEAR(UVOf(scene, 4).u, 0.4, 1e-6);
    EXPECT_NEAR(UVOf(scene, 4).v, 0.5, 1e-6);
    // Two selected vertices move freely.
    scene.grid->GetVertices()[0].flags |= kSel;
    // Three pixels of 0.002 take vertex 0 from 0 to 0.006. That is not a lattice point, so
    // snapping is off for more than one vertex.
    scene.editor->DragMove(3, 0, 3, 0, false);
    EXPECT_NEAR(UVOf(scene, 0).u, 0.006, 1e-6);
}

TEST(UVEditorTransforms, PixelSnapStepsByTheBitmapWidth) {
    UVScene scene;
    scene.editor->elementMode = QorUVEditor::kVertices;
    scene.editor->positionSnap = 1;
    scene.grid->GetVertices()[4].flags |= kSel;
    scene.editor->ResetDragAccumulators();
    scene.editor->DragMove(1, 0, 1, 0, false); // 0.502 snaps to 0.502 without a bitmap
    EXPECT_NEAR(UVOf(scene, 4).u, 0.502, 1e-6);
    auto texture = std::make_unique<QorTexture>();
    auto* bitmap = new QorTextureBitmap(texture.get());
    QorPicture picture;
    picture.Allocate(256, 4);
    bitmap->SetPicture(std::move(picture));
    texture->SetDefinition(bitmap);
    scene.editor->SetTexture(3, texture.get());
    scene.editor->ResetDragAccumulators();
    // The vertex goes from 0.502 to 0.504. Times the width of 256 that is 129.02, which rounds to
    // pixel 129, or 0.50390625 in UV.
    scene.editor->DragMove(1, 0, 1, 0, false);
    EXPECT_NEAR(UVOf(scene, 4).u * 256, std::round(UVOf(scene, 4).u * 256), 1e-3);
    EXPECT_NEAR(UVOf(scene, 4).u, 129.0 / 256, 1e-6);
}

TEST(UVEditorTransforms, RotateSnapShowsWholeStepsOnly) {
    UVScene scene;
    scene.editor->angleSnap = 3;
    scene.editor->ResetDragAccumulators();
    // Compared without a tolerance below: a drag short of one snap step must not touch the UVs at
    // all.
    const float before = UVOf(scene, 0).u;
    scene.editor->DragRotate(10, 0); // 5 degrees: no whole step yet
    EXPECT_EQ(UVOf(scene, 0).u, before);
    EXPECT_DOUBLE_EQ(scene.editor->infoAngle, 0.0);
    // Half a degree per pixel makes 32 pixels 16 degrees. One step of 15 is applied. A snap that
    // dropped the first 5 degrees would see only 11 here and not turn.
    scene.editor->DragRotate(22, 0); // 16 in all: one step of 15
    EXPECT_DOUBLE_EQ(scene.editor->infoAngle, 15.0);
    // Vertex 0 turned 15 degrees about the centre (0.5, 0.5).
    const double c = std::cos(15 * M_PI / 180), s = std::sin(15 * M_PI / 180);
    // Vertex 0 starts at (-0.5, -0.5) from the centre. A counterclockwise turn of 15 degrees puts
    // it at about (0.146, -0.112). No element is selected: in surface mode the whole grid turns.
    EXPECT_NEAR(UVOf(scene, 0).u, 0.5 + (-0.5 * c + 0.5 * s), 1e-6);
    EXPECT_NEAR(UVOf(scene, 0).v, 0.5 + (-0.5 * s - 0.5 * c), 1e-6);
}

TEST(UVEditorTransforms, ShiftScaleWithAVerticalMotionScalesVOnly) {
    UVScene scene;
    scene.editor->ResetDragAccumulators();
    // The last argument is Shift, which limits the scaling to the axis with the larger motion,
    // here 20 pixels against 1. Vertex 0 therefore keeps u = 0 and leaves v = 0.
    scene.editor->DragScale(1, -20, true);
    EXPECT_NEAR(UVOf(scene, 0).u, 0.0, 1e-6);
    EXPECT_LT(UVOf(scene, 0).v, 0.0) << "scaled away from the pivot in v";
}

TEST(UVEditorTransforms, SnappedScaleNeverCollapses) {
    UVScene scene;
    scene.editor->scaleSnap = 3;
    scene.editor->ResetDragAccumulators();
    // Eight steps shrink the unsnapped scale to 0.023, which rounds to 0 on the 0.1 lattice.
    for (int i = 0; i < 8; ++i)
        scene.editor->DragScale(-200, 0, false);
    // The smallest scale is one snap step. At a scale of 0 every vertex would fall on the pivot,
    // and no later factor could pull them apart.
    EXPECT_DOUBLE_EQ(scene.editor->infoScale, 0.1);
    // At a scale of 0.1, vertex 0 is 0.05 from the pivot, down from 0.5.
    EXPECT_GT(std::fabs(UVOf(scene, 0).u - 0.5), 0.01);
    for (int i = 0; i < 20; ++i)
        scene.editor->DragScale(60, 0, false);
    EXPECT_GT(scene.editor->infoScale, 0.5) << "the drag can grow again";
}

TEST(UVEditorTransforms, SoftSelectionWeightsAtHalfRange) {
    // The distance is half the range. With x = 0.5 the nonzero weights equal 1 - x², 1 - x, 1 - √x
    // and 1 - ∛x. Falloff 0 gives no weight, so only selected elements move.
    const double expected[] = {0.0, 0.75, 0.5, 0.2929, 0.2063};
    for (int32_t falloff = 0; falloff <= 4; ++falloff)
        EXPECT_NEAR(QorUVEditor::SoftWeight(falloff, 0.05, 0.1), expected[falloff], 1e-4) << falloff;
    // The weight reaches 0 at the end of the range, so there is no jump between the last vertex
    // pulled along and the first one left behind.
    EXPECT_DOUBLE_EQ(QorUVEditor::SoftWeight(QorUVEditor::kLinear, 0.1, 0.1), 0.0);
}

TEST(UVEditorTransforms, TreeSearchEqualsTheBruteForceSearch) {
    for (int32_t space : {0, 1}) {
        for (uint32_t seed : {1u, 7u, 42u}) {
            std::vector<float> results[2];
            for (int quadratic = 0; quadratic < 2; ++quadratic) {
                UVScene scene(20);
                // Both searches start from the same seed and draw one number per vertex in the
                // same order, so they work on the same selection.
                std::mt19937 random(seed);
                for (auto& v : scene.grid->GetVertices())
                    if (random() % 7 == 0)
                        v.flags |= kSel;
                scene.editor->elementMode = QorUVEditor::kVertices;
                scene.editor->falloff = QorUVEditor::kQuadratic;
                scene.editor->rangeSpace = space;
                scene.editor->range = 0.15;
                scene.editor->useQuadraticSearch = quadratic == 1;
                scene.editor->tool = QorUVEditor::kMove;
                scene.editor->ResetDragAccumulators();
                // Several steps, so the weights are also used after the vertices have begun to
                // move.
                for (int step = 0; step < 3; ++step)
                    scene.editor->DragMove(3, -2, 3 * (step + 1), -2 * (step + 1), false);
                for (const auto& v : scene.grid->GetVertices()) {
                    results[quadratic].push_back(v.uvw[0].u);
                    results[quadratic].push_back(v.uvw[0].v);
                }
            }
            // Exact equality is intended. The tree may only find the nearest selected vertex
            // faster; a different neighbour distance would change the weight and show up in the
            // floats.
            EXPECT_EQ(results[0], results[1]) << space << " " << seed;
        }
    }
}

// A drag keeps the vertices it moves, the selected ones and the soft weights or candidates from its
// start. Every cached step must equal the step of full passes, also for a selection that
// travels far beyond its first candidates, after the selection changed and after an undo.
TEST(UVEditorTransforms, CachedDragStepsEqualFreshOnesAfterSelectionChangesAndUndo) {
    // The UVs after each gesture of one script, with the cache or with full passes at every step.
    const auto run = [](int32_t space, int32_t mode, bool reference) {
        UndoScene s;
        uv_test::BuildGrid(*s.grid, 20);
        // The seed depends on the space and the mode but not on the reference flag, so the cached
        // and the full run begin with the same selection.
        std::mt19937 random(static_cast<uint32_t>(17 + space * 5 + mode));
        // A selection in a small block, so that a long drag takes it away from its first candidates.
        const auto inBlock = [&](int32_t vertex) {
            const QorPolyTexCoord& t = s.grid->GetVertices()[static_cast<size_t>(vertex)].uvw[0];
            return t.u > 0.35 && t.u < 0.6 && t.v > 0.35 && t.v < 0.6;
        };
        for (int32_t i = 0; i < s.grid->GetVertexCount(); ++i)
            if (inBlock(i) && random() % 2 == 0)
                s.grid->GetVertices()[static_cast<size_t>(i)].flags |= kSel;
        for (auto& f : s.grid->GetFaces())
            if (inBlock(f.vertices[0]) && random() % 2 == 0)
                f.flags |= kSel;
        QorUVEditor& editor = *s.editor;
        // The only setting that differs between the two runs.
        editor.useDragCache = !reference;
        editor.elementMode = mode;
        editor.selectionMode = QorUVEditor::kAdd;
        editor.falloff = QorUVEditor::kLinear;
        editor.rangeSpace = space;
        editor.range = 0.08;
        std::vector<std::vector<float>> states;
        // Stores the UVs of all vertices after a gesture, so a mismatch can be traced to the first
        // gesture that caused it.
        const auto keep = [&] {
            std::vector<float> values;
            for (const QorPolyVertex& v : s.grid->GetVertices()) {
                values.push_back(v.uvw[0].u);
                values.push_back(v.uvw[0].v);
            }
            states.push_back(values);
        };
        editor.tool = QorUVEditor::kMove;
        // 0.4 in UV: far beyond the candidates gathered at the drag's start.
        DragUV(editor, 10, 10, 210, 90, 12);
        keep();
        editor.tool = QorUVEditor::kRotate;
        DragUV(editor, 30, 60, 70, 20, 6);
        keep();
        // A new selection between two drags, and one in the middle of a drag.
        auto& vertices = s.grid->GetVertices();
        // The flags are toggled behind the editor's back, with no call that announces it. A cache
        // kept from the drag before would still hold the old selection.
        for (size_t i = 0; i < vertices.size(); i += 5)
            if (inBlock(static_cast<int32_t>(i)))
                vertices[i].flags ^= kSel;
        editor.tool = QorUVEditor::kScale;
        DragUV(editor, 40, 40, 90, 10, 6);
        keep();
        editor.tool = QorUVEditor::kMove;
        // Sent event by event instead of through DragUV, because the selection has to change
        // between two moves of the same drag.
        editor.OnMouseMove(50, 50, {});
        editor.OnLeftDown(50, 50, {});
        editor.OnMouseMove(60, 45, {});
        // This toggle is not limited to the block, so the selection suddenly reaches over the
        // whole grid and the weights gathered at the press no longer hold.
        for (size_t i = 2; i < vertices.size(); i += 7)
            vertices[i].flags ^= kSel;
        editor.OnMouseMove(75, 40, {});
        editor.OnLeftUp(75, 40);
        keep();
        // Undo rewrites the UVs outside any gesture. The next drag must start from the restored
        // values and not from positions kept from before.
        s.Undo();
        keep();
        DragUV(editor, 50, 50, 20, 95, 8);
        keep();
        // One record for each of the five drags (performing the newest leaves it in place).
        EXPECT_EQ(s.history.GetUndoCount(), 5);
        return states;
    };
    for (int32_t space : {0, 1})
        for (int32_t mode : {QorUVEditor::kVertices, QorUVEditor::kFaces}) {
            SCOPED_TRACE(testing::Message() << "space " << space << " mode " << mode);
            const auto cached = run(space, mode, false);
            const auto fresh = run(space, mode, true);
            ASSERT_EQ(cached.size(), fresh.size());
            // Compared without a tolerance, so a cached step may not even round differently from a
            // full pass.
            for (size_t k = 0; k < cached.size(); ++k)
                EXPECT_EQ(cached[k], fresh[k]) << "after gesture " << k;
            // The script moved something at every step.
            for (size_t k = 1; k < cached.size(); ++k)
                EXPECT_NE(cached[k], cached[k - 1]) << k;
        }
}

TEST(UVEditorTransforms, FlipsAndTypeIns) {
    UVScene scene;
    // A copy, since the flips change the vertices in place.
    const std::vector<QorPolyVertex> before = scene.grid->GetVertices();
    scene.editor->FlipU();
    EXPECT_FLOAT_EQ(UVOf(scene, 0).u, 1.0f);
    // Flipping twice has to give the old values back exactly.
    scene.editor->FlipU();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(scene.grid->GetVertices()[i].uvw[0].u, before[i].uvw[0].u);
    // A NURBS surface has no UVs per vertex to flip, so its patch placement changes. The origin
    // goes from 0 to 1 and the S direction from 1 to -1, which maps u to 1 - u.
    scene.editor->currentSurface = 2;
    scene.editor->FlipU();
    const QorNURBSPlacement* p = scene.nurbs->GetPatch(0)->GetPlacement(0);
    EXPECT_DOUBLE_EQ(p->originU, 1.0);
    EXPECT_DOUBLE_EQ(p->directionS.x, -1.0);
    EXPECT_DOUBLE_EQ(p->directionS.y, 0.0);
    EXPECT_DOUBLE_EQ(p->directionS.w, 0.0);
    // A typed U in face mode reaches the vertices that kept their vertex selection.
    scene.editor->currentSurface = 1;
    scene.editor->elementMode = QorUVEditor::kFaces;
    scene.grid->GetVertices()[3].flags |= kSel;
    scene.editor->typedU = 0.75;
    // Only vertex 3 carries the vertex flag, so it gets 0.75 while vertex 2 keeps u = 1.
    scene.editor->SetSelectedU();
    EXPECT_FLOAT_EQ(UVOf(scene, 3).u, 0.75f);
    EXPECT_FLOAT_EQ(UVOf(scene, 2).u, 1.0f);
}

TEST(UVEditorTransforms, AutoUpdateMarksTheSurfaceAndSendsOneUpdate) {
    UVScene scene;
    int sent = 0;
    scene.editor->onViewUpdate = [&] { ++sent; };
    // Cleared first, so that a set flag can only come from the calls below.
    scene.grid->SetGeometryChanged(false);
    // Without automatic updates a flip changes the UVs but neither marks the surface nor informs
    // the views.
    scene.editor->FlipV();
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(scene.grid->IsGeometryChanged());
    scene.editor->autoUpdate = true;
    scene.editor->FlipV();
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(scene.grid->IsGeometryChanged());
    scene.nurbs->SetSecondChanged(false);
    // The explicit update also marks the NURBS surface, although the flips worked on the grid.
    scene.editor->UpdateViews();
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(scene.nurbs->IsSecondChanged());
}

// The view as a whole Redraw draws it: the background with every surface over it, the frame taken over.
std::vector<uint32_t> WholeView(const QorUVEditor& editor) {
    std::vector<uint32_t> pixels = editor.GetBackground();
    // Draws over a copy of the background, so the editor's own pixels stay untouched for the
    // comparison.
    editor.DrawSurfaces(pixels.data());
    const int32_t w = editor.GetMapping().width;
    const int32_t h = editor.GetMapping().height;
    // DrawSurfaces leaves out the frame. The border pixels are copied from the editor, so the
    // comparison says nothing about them.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                pixels[size_t(y * w + x)] = editor.GetPixels()[size_t(y * w + x)];
    return pixels;
}

// Every step of drags, clicks, flips and an undo redraws only the part of the view it changed, and the view
// stays what a whole redraw gives: a grid partly outside the view, with soft selections in both spaces.
TEST(UVEditorRedraw, ChangedPartRedrawEqualsAWholeRedrawAtEveryStep) {
    for (int32_t mode : {QorUVEditor::kSurfaces, QorUVEditor::kVertices, QorUVEditor::kEdges}) {
        for (int32_t space : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " space " << space);
            UndoScene s;
            uv_test::BuildGrid(*s.grid, 30);
            QorUVEditor& editor = *s.editor;
            editor.Resize(120, 90);
            auto& m = editor.GetMapping();
            // The view covers 120 × 0.0095 = 1.14 in u but only 90 × 0.0095 = 0.855 in v, so the
            // grid is cut off at the top and bottom.
            m.su = m.sv = 0.0095;
            editor.gridDisplay = QorUVEditor::kGridComplete;
            // The mapping was changed directly, so the background and the pixels are brought up to
            // date before any partial redraw builds on them.
            editor.RebuildBackground();
            editor.Redraw();
            std::mt19937 random(uint32_t(31 + mode * 2 + space));
            // Selections in a block of the grid, so that a step changes a part of the view.
            auto& vertices = s.grid->GetVertices();
            const auto inBlock = [&](int32_t vertex) {
                const QorPolyTexCoord& t = vertices[size_t(vertex)].uvw[0];
                return t.u > 0.3 && t.u < 0.6 && t.v > 0.3 && t.v < 0.6;
            };
            for (int32_t i = 0; i < s.grid->GetVertexCount(); ++i)
                if (inBlock(i) && random() % 3 == 0)
                    vertices[size_t(i)].flags |= kSel;
            for (auto& e : s.grid->GetFaceEdges())
                if (inBlock(e.vertices[0]) && random() % 3 == 0)
                    e.flags |= kSel;
            editor.elementMode = mode;
            editor.falloff = QorUVEditor::kLinear;
            editor.rangeSpace = space;
            editor.range = 0.05;
            int32_t partial = 0;
            int32_t steps = 0;
            // Compares the view with a whole redraw and counts the steps that drew fewer than all
            // 120 × 90 pixels. A failed assertion leaves only this lambda, and the remaining steps
            // still run.
            const auto check = [&](const char* what) {
                ++steps;
                ASSERT_EQ(editor.GetPixels(), WholeView(editor)) << what << " step " << steps;
                partial += editor.GetRedrawnPixels() < 120 * 90;
            };
            // Checks after the press, after each move and after the release, since any of them may
            // redraw a different part.
            const auto drag = [&](int32_t tool, double x0, double y0, double x1, double y1, int n) {
                editor.tool = tool;
                editor.OnMouseMove(x0, y0, {});
                editor.OnLeftDown(x0, y0, {});
                check("press");
                for (int i = 1; i <= n; ++i) {
                    editor.OnMouseMove(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, {});
                    check("drag");
                }
                editor.OnLeftUp(x1, y1);
                check("release");
            };
            drag(QorUVEditor::kMove, 60, 45, 64, 47, 4);
            // Far enough to take vertices out of the view and back.
            drag(QorUVEditor::kMove, 60, 45, 60, 5, 5);
            drag(QorUVEditor::kMove, 60, 5, 60, 45, 5);
            drag(QorUVEditor::kRotate, 30, 60, 40, 50, 3);
            drag(QorUVEditor::kScale, 40, 40, 50, 35, 3);
            // A click that changes the selection, flips and an undo.
            editor.tool = QorUVEditor::kSelector;
            Click(editor, 0.5, 0.5);
            check("click");
            editor.FlipU();
            check("flip");
            s.Undo();
            // The undo and the direct edits below do not pass through a gesture, so Redraw has to
            // find the changed part by itself.
            editor.Redraw();
            check("undo");
            // A surface not current is drawn in its colour: the changed part too.
            editor.currentSurface = 2;
            editor.Redraw();
            check("current");
            // A shift of 0.001 is about a tenth of a pixel. Even so small a change of the whole
            // grid must match the full redraw.
            for (auto& v : vertices)
                v.uvw[0].u += 0.001f;
            editor.Redraw();
            check("all moved");
            // One vertex moves by about two pixels, so only its surroundings change. The bound
            // below is a quarter of the view, 2700 pixels.
            vertices[100].uvw[0].v += 0.02f;
            editor.Redraw();
            check("one moved");
            EXPECT_LT(editor.GetRedrawnPixels(), 120 * 90 / 4);
            // Most steps drew only a part, where the elements moved are the selected ones.
            if (mode != QorUVEditor::kSurfaces) {
                EXPECT_GT(partial, steps / 2);
            }
        }
    }
}

TEST(UVEditorUndo, AMoveDragLeavesOneRecordAndUndoGivesTheUVsBack) {
    UndoScene scene;
    const std::vector<QorPolyVertex> before = scene.grid->GetVertices();
    scene.editor->tool = QorUVEditor::kMove;
    // Six moves between one press and one release must end up in a single record.
    DragUV(*scene.editor, 50, 50, 80, 70, 6);
    ASSERT_EQ(scene.history.GetUndoCount(), 1);
    EXPECT_EQ(scene.history.GetUndoAt(0)->GetString(0), QorString("UV Move"));
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(*scene.history.GetUndoAt(0)), 4);
    EXPECT_NE(UVOf(scene, 0).u, before[0].uvw[0].u);
    scene.Undo();
    // Exact comparison: moving the UVs back by the opposite distance could leave rounding errors,
    // restoring the old values does not.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(scene.grid->GetVertices()[i].uvw[0].u, before[i].uvw[0].u);
        EXPECT_EQ(scene.grid->GetVertices()[i].uvw[0].v, before[i].uvw[0].v);
    }
}

TEST(UVEditorUndo, FlipsTypeInsAndClicksRecordOnlyWhatChanged) {
    UndoScene scene;
    scene.editor->FlipU();
    scene.editor->FlipV();
    ASSERT_EQ(scene.history.GetUndoCount(), 2);
    EXPECT_EQ(scene.history.GetUndoAt(0)->GetString(0), QorString("UV Flip V"));
    scene.editor->elementMode = QorUVEditor::kVertices;
    // A click that leaves the selection as it was must not add a record, or the user would have
    // undo steps without effect.
    Click(*scene.editor, 0.25, 0.25); // nothing there, nothing selected before
    EXPECT_EQ(scene.history.GetUndoCount(), 2);
    Click(*scene.editor, 0.5, 0.5);
    ASSERT_EQ(scene.history.GetUndoCount(), 3);
    EXPECT_EQ(scene.history.GetUndoAt(0)->GetString(0), QorString("Select"));
    scene.editor->typedV = 0.125;
    scene.editor->SetSelectedV();
    ASSERT_EQ(scene.history.GetUndoCount(), 4);
    EXPECT_EQ(scene.history.GetUndoAt(0)->GetString(0), QorString("UV Set V"));
    // Index 0 is the newest record, here the typed V, so vertex 4 goes from 0.125 back to 0.5.
    scene.Undo();
    EXPECT_FLOAT_EQ(UVOf(scene, 4).v, 0.5f);
    // The patches' layout comes back too.
    scene.editor->currentSurface = 2;
    scene.editor->FlipU();
    scene.Undo();
    EXPECT_DOUBLE_EQ(scene.nurbs->GetPatch(0)->GetPlacement(0)->originU, 0.0);
    EXPECT_DOUBLE_EQ(scene.nurbs->GetPatch(0)->GetPlacement(0)->directionS.x, 1.0);
}

TEST(UVEditorExport, TheUnitSquareFillsTheImageAndTheViewIsKept) {
    UVScene scene;
    // Hides the NURBS patch, so the colours found below come from the grid alone.
    scene.editor->GetDisplays()[1].display = false;
    auto& m = scene.editor->GetMapping();
    // Moves the view far from the unit square. The export has to use a mapping of its own and put
    // this one back.
    m.cu = 3;
    const QorUVViewMapping saved = m;
    const std::vector<uint32_t> pixels = scene.editor->GetPixels();
    const std::vector<uint32_t> image = scene.editor->RenderBitmap(16);
    ASSERT_EQ(image.size(), 256u);
    EXPECT_EQ(scene.editor->GetMapping().cu, saved.cu);
    EXPECT_EQ(scene.editor->GetMapping().width, saved.width);
    EXPECT_EQ(scene.editor->GetPixels(), pixels);
    // The grid's middle row (v = 0.5) crosses row 8; its left column u = 0 is column 0.
    EXPECT_EQ(image[8 * 16 + 4], uv_test::Full(1, 0, 0));
    // v upwards: the selected vertex at (0.5, 1) shows in the top rows.
    scene.editor->elementMode = QorUVEditor::kVertices;
    scene.grid->GetVertices()[7].flags |= kSel;
    const std::vector<uint32_t> vertices = scene.editor->RenderBitmap(16);
    int top = 0, bottom = 0;
    // Splits the image at row 8. In an image drawn upside down the marker would be counted in the
    // lower half.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            (y < 8 ? top : bottom) += vertices[static_cast<size_t>(y * 16 + x)] == uv_test::Full(0, 1, 0);
    EXPECT_GT(top, 0);
    EXPECT_EQ(bottom, 0);
    // Patch mode draws nothing of the polygonal grid.
    scene.editor->elementMode = QorUVEditor::kPatches;
    const std::vector<uint32_t> empty = scene.editor->RenderBitmap(16);
    // With the patch hidden as well nothing is left to draw, so each pixel must be opaque black.
    for (uint32_t p : empty)
        EXPECT_EQ(p, QorColor(0.0f, 0.0f, 0.0f, 1.0f).ToARGB());
}

} // namespace
