/*
 * Checks which manipulator is drawn for a tool, where its handles sit, how it is coloured and in
 * what order its parts are emitted. Nothing is rendered: drawing goes into a recorder that lists
 * each call with its kind, end points, colour and matrix, and the tests read that list. The
 * fixture tests place nodes, select them, set the tool state and then draw. Drawing also writes
 * the transform centre into that shared state, where later draws and rotate drags read it, so the
 * order of draws within a test matters. The remaining tests call the geometry and colour functions
 * directly or draw a single manipulator from a minimal scene.
 */
#include "PickTestSupport.h"
#include "raster/DrawCompare.h"
#include "QorRecordingPrimitives.h"
#include "core/QorConfigColorScheme.h"
#include "raster/QorGizmoShapes.h"
#include "raster/QorManipulatorDisplay.h"
#include "raster/QorOverlayPass.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace M = QorManipulatorDisplay;

namespace {

// The comparison yields 0 or 1, so adding it counts the matches; an empty recording gives 0.
int CountKind(const QorRecordingPrimitives& out, const std::string& kind) {
    int n = 0;
    for (const auto& call : out.calls)
        n += call.kind == kind;
    return n;
}

// The base fixture supplies the global state, view state, host, input and node creation; this
// class adds what is needed to draw the overlay for them.
class ManipulatorFixture : public pick_test::PickFixture {
protected:
    // The reference is bound to the editing state inside global, so a field set through it is the
    // same one that the tools and the drawing see.
    ManipulatorFixture() : editing(*global.GetEditingState()) {}

    QorOverlayScene Scene(const QorViewMath& math) {
        // The scene stores the address of math, so the caller must keep that object alive while
        // the scene is in use. The bridge is not set here; the test with an open editor adds it
        // afterwards.
        QorOverlayScene scene;
        scene.state = &state;
        scene.math = &math;
        scene.showFilter = &editing.showFilter;
        scene.scheme = global.GetColorScheme();
        scene.world = global.GetWorld();
        scene.selection = &global.GetSelection();
        scene.resources = &global.GetResourceManager();
        scene.editing = &editing;
        return scene;
    }

    // A node whose pivot sits on its position, as the move drags keep it.
    QorWorldNode* Place(const std::string& name, double x, double y, double z) {
        // Creation can give null. That is passed on instead of asserted here, so each caller
        // checks the result with ASSERT_NE before using it.
        QorWorldNode* node = Create("create polyCube", name, x, y, z);
        if (node != nullptr) {
            node->GetTransform().SetPivot(x, y, z, 1.0);
            node->UpdateTransform();
        }
        return node;
    }

    // With commands false the gizmo is recorded as 2D lines and points, with true as line batches
    // and gizmo meshes. Besides returning the recording, a call can update
    // editing.transformCentre, and some tests call it for that alone.
    QorRecordingPrimitives Draw(bool commands = false) {
        // Taken anew on each call, so a change of the view between two draws shows in the second
        // one.
        const QorViewMath math = host.GetViewMath();
        const QorOverlayScene scene = Scene(math);
        QorRecordingPrimitives out;
        out.commands = commands;
        M::DrawManipulators(out, scene, editing);
        return out;
    }

    QorStructGlobal& editing;
};

const QorColor kYellow(1, 1, 0, 1);

} // namespace

// An index outside 0 to 2 means all axes, from below (-1) as well as from above (3).
TEST(QorManipulatorDisplay, AxisCodesKindsAndHighlightColours) {
    EXPECT_EQ(M::AxisCode(0), M::kAxisX);
    EXPECT_EQ(M::AxisCode(2), M::kAxisZ);
    EXPECT_EQ(M::AxisCode(3), M::kAxisAll);
    EXPECT_EQ(M::AxisCode(-1), M::kAxisAll);
    // Tools 0 and 6 have no manipulator. Scale maps to 9 with either alignment, while move, rotate
    // and pivot have separate object and world kinds.
    const struct {
        int32_t tool;
        int32_t local, world;
    } kinds[] = {{0, M::kNoKind, M::kNoKind}, {M::kToolMove, 5, 4},  {M::kToolRotate, 11, 10},
                 {M::kToolScale, 9, 9},       {M::kToolPivot, 1, 0}, {6, M::kNoKind, M::kNoKind}};
    for (const auto& k : kinds) {
        EXPECT_EQ(M::KindForTool(k.tool, true), k.local) << k.tool;
        EXPECT_EQ(M::KindForTool(k.tool, false), k.world) << k.tool;
    }
    // With all axes constrained, the scale kind turns wholly yellow even in the ball view. The
    // world move and pivot kinds do so in the front and side views, but in the ball view the world
    // move lights only its centre, as the object move does in the front view.
    const struct {
        int32_t kind, axis, viewType;
        bool x, y, z, centre; // which turn yellow
    } cases[] = {
        {M::kMoveLocal, M::kAxisY, QorViewState::kTypeBall, false, true, false, false},
        {M::kScaleLocal, M::kAxisAll, QorViewState::kTypeBall, true, true, true, true},
        {M::kMoveWorld, M::kAxisAll, QorViewState::kTypeFront, true, true, true, true},
        {M::kPivotWorld, M::kAxisAll, QorViewState::kTypeSide, true, true, true, true},
        {M::kMoveWorld, M::kAxisAll, QorViewState::kTypeBall, false, false, false, true},
        {M::kMoveLocal, M::kAxisAll, QorViewState::kTypeFront, false, false, false, true},
        {M::kRotateWorld, M::kAxisNone, QorViewState::kTypeFront, false, false, false, false},
    };
    // Each flag is compared with the result of the colour test, so a part that turns yellow when
    // it should not fails just as one that stays plain.
    for (const auto& c : cases) {
        const M::Colors colors = M::GetColors(c.kind, c.axis, c.viewType);
        EXPECT_EQ(draw_compare::SameRgba(colors.axes[0], kYellow), c.x) << c.kind << "/" << c.axis;
        EXPECT_EQ(draw_compare::SameRgba(colors.axes[1], kYellow), c.y) << c.kind << "/" << c.axis;
        EXPECT_EQ(draw_compare::SameRgba(colors.axes[2], kYellow), c.z) << c.kind << "/" << c.axis;
        EXPECT_EQ(draw_compare::SameRgba(colors.centre, kYellow), c.centre) << c.kind << "/" << c.axis;
    }
}

TEST(QorManipulatorDisplay, HandlesFollowTheAnglesOnlyForObjectKindsAndScaleStretchesTheConstrainedAxis) {
    const QorVector p(1, 2, 3, 1);
    const QorVector turned(0, 0, 90, 0);
    // A quarter turn about Z takes the X handle (0.5, 0, 0) to (0, 0.5, 0), which added to p gives
    // (1, 2.5, 3). The Y handle goes to (-0.5, 0, 0) and ends at (0.5, 2, 3).
    M::Handles h = M::PlaceHandles(MatrixIdentity(), p, turned, M::kMoveLocal, M::kAxisAll, 0.5, 1.0);
    EXPECT_TRUE(draw_compare::Near(h.ends[0], QorVector(1, 2.5, 3, 1)));
    EXPECT_TRUE(draw_compare::Near(h.ends[1], QorVector(0.5, 2, 3, 1)));
    // The same angles with a world kind have no effect: X ends at 1 + 0.5 = 1.5.
    h = M::PlaceHandles(MatrixIdentity(), p, turned, M::kMoveWorld, M::kAxisAll, 0.5, 1.0);
    EXPECT_TRUE(draw_compare::Near(h.ends[0], QorVector(1.5, 2, 3, 1)));
    // A scale drag at factor 2 along X: the X handle at twice the length, the others stay.
    h = M::PlaceHandles(MatrixIdentity(), p, QorVector(), M::kScaleLocal, M::kAxisX, 0.5, 2.0);
    // Length 0.5 times factor 2 is 1, so X ends at 1 + 1 = 2, while Y and Z keep 0.5.
    EXPECT_TRUE(draw_compare::Near(h.ends[0], QorVector(2, 2, 3, 1)));
    EXPECT_TRUE(draw_compare::Near(h.ends[1], QorVector(1, 2.5, 3, 1)));
    EXPECT_TRUE(draw_compare::Near(h.ends[2], QorVector(1, 2, 3.5, 1)));
    // With all axes constrained the factor reaches Z too: 3 + 0.5 * 2 = 4.
    h = M::PlaceHandles(MatrixIdentity(), p, QorVector(), M::kScaleLocal, M::kAxisAll, 0.5, 2.0);
    EXPECT_TRUE(draw_compare::Near(h.ends[2], QorVector(1, 2, 4, 1)));
    // Moves never stretch.
    h = M::PlaceHandles(MatrixIdentity(), p, QorVector(), M::kMoveLocal, M::kAxisX, 0.5, 2.0);
    EXPECT_TRUE(draw_compare::Near(h.ends[0], QorVector(1.5, 2, 3, 1)));
}

TEST_F(ManipulatorFixture, NothingSelectedDrawsNothingEvenWithThePivotsFlag) {
    // The flag and a tool that has a gizmo are both set, so the empty selection is the one thing
    // left that can keep the recording empty.
    editing.showFilter.pivots = 1;
    editing.SetTool(M::kToolMove);
    EXPECT_TRUE(Draw().calls.empty());
}

TEST_F(ManipulatorFixture, TheSelectorShowsBracketsAndPivotButNoManipulator) {
    QorWorldNode* a = Place("A", 0.5, 0.25, 0);
    ASSERT_NE(a, nullptr);
    global.GetSelection().Add(a->GetId());
    // Tool 0 has no manipulator kind, which leaves the brackets and the pivot cross as the lines
    // to count.
    editing.SetTool(0);
    editing.showFilter.pivots = 1;
    editing.localAxes = 1;
    const QorRecordingPrimitives out = Draw();
    // Eight bracket arms (2D), three pivot lines (world).
    ASSERT_EQ(CountKind(out, "line"), 8);
    // Both counts are asserted before indexing: the brackets come first as calls 0 to 7, so call 8
    // below is the first line of the pivot cross.
    ASSERT_EQ(CountKind(out, "lineWorld"), 3);
    EXPECT_TRUE(draw_compare::SameRgba(out.calls[0].color, global.GetColorScheme()->GetColor(M::kObjectModifiers)));
    // Brackets of a 32-pixel square around the node: the first corner lower left, its arm inwards.
    const QorViewMath math = host.GetViewMath();
    const QorVector n = math.WorldToNormalized(a->GetWorldPosition());
    // Half of the 32-pixel side, in normalized units. The first arm runs from n.x - half.x to n.x
    // - half.x / 2, which is 8 pixels.
    const QorVector half = math.ViewToNormalized(16, 16);
    EXPECT_NEAR(out.calls[0].x0, n.x - half.x, 1e-12);
    EXPECT_NEAR(out.calls[0].y0, n.y - half.y, 1e-12);
    EXPECT_NEAR(out.calls[0].x1, n.x - half.x / 2, 1e-12);
    // The pivot cross's arms reach 10 pixels; the third runs along Z, zero long in a side view.
    const auto& cross = out.calls[8];
    EXPECT_TRUE(draw_compare::Near(cross.to, QorVector::Add(a->GetWorldPivot(), math.ScreenDeltaToWorld(10, 0))));
    EXPECT_DOUBLE_EQ(cross.size, 3.0);
    state.viewType = QorViewState::kTypeSide;
    // Held in a local because the reference to its last call below points into this recording.
    const QorRecordingPrimitives side = Draw();
    const auto& third = side.calls.back();
    EXPECT_TRUE(draw_compare::Near(third.from, third.to));

    // Shift held: world brackets.
    editing.localAxes = 0;
    // Switching localAxes changes the colour entry used for the brackets, from the object
    // modifiers to the world modifiers.
    EXPECT_TRUE(draw_compare::SameRgba(Draw().calls[0].color, global.GetColorScheme()->GetColor(M::kWorldModifiers)));
    editing.showFilter.pivots = 0;
    EXPECT_EQ(CountKind(Draw(), "lineWorld"), 0);
}

TEST_F(ManipulatorFixture, TheMoveGizmoSitsOnTheMeanPivotAndSetsTheTransformCentre) {
    QorWorldNode* a = Place("A", -1, 0, 0);
    QorWorldNode* b = Place("B", 1, 1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A is turned so that an object-aligned gizmo would differ visibly from a world-aligned one,
    // both with two nodes and later with A alone.
    a->GetTransform().SetRotate(0, 0, 90, 0);
    a->UpdateTransform();
    global.GetSelection().Add(a->GetId());
    global.GetSelection().Add(b->GetId());
    editing.SetTool(M::kToolMove);
    // Constraint 3 stands for all axes, as AxisCode(3) does.
    editing.SetAxisConstraint(3);
    editing.localAxes = 1;
    editing.pivotLock = 0;
    editing.showFilter.pivots = 0;
    // The pivots are (-1, 0, 0) and (1, 1, 0), so their mean is (0, 0.5, 0). With the lock off,
    // the draw stores it as the transform centre.
    QorRecordingPrimitives out = Draw(true);
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, QorVector(0, 0.5, 0, 1)));
    // Two nodes: world-aligned even with local axes; line commands from the centre, S long.
    const double s = host.GetViewMath().GetGizmoScale();
    std::vector<QorRecordingPrimitives::Call> lines;
    // Each axis is one batch whose pairs list holds the segment's two ends in turn, so pairs[0] is
    // the start and pairs[1] the tip.
    for (const auto& call : out.calls)
        if (call.kind == "lines")
            lines.push_back(call);
    ASSERT_EQ(lines.size(), 3u);
    // X runs from the centre along world X to (s, 0.5, 0) although A is turned by 90 degrees,
    // because two nodes are selected.
    EXPECT_TRUE(draw_compare::Near(lines[0].pairs[1], QorVector(s, 0.5, 0, 1)));
    EXPECT_TRUE(lines[0].seeThrough);
    EXPECT_FALSE(lines[0].onTop);
    // Each axis with its cone head: a see-through gizmo mesh at the axis end, 0.07 S large, lit from
    // the viewer, in the axis colour; no points.
    EXPECT_EQ(CountKind(out, "point"), 0);
    const auto heads = out.Of("gizmo");
    ASSERT_EQ(heads.size(), 3u);
    const QorVector view = host.GetViewMath().GetViewDirection();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heads[size_t(i)].shape, QorGizmoShapes::kConeX + i);
        EXPECT_TRUE(draw_compare::Near(heads[size_t(i)].from, lines[size_t(i)].pairs[1]));
        // The heads are not turned here, so the diagonal entry of the head's own axis is its plain
        // scale.
        EXPECT_NEAR(heads[size_t(i)].matrix.m[i][i], 0.07 * s, 1e-12);
        EXPECT_TRUE(heads[size_t(i)].seeThrough);
        EXPECT_TRUE(draw_compare::Near(heads[size_t(i)].viewDirection, view));
        EXPECT_TRUE(draw_compare::SameRgba(heads[size_t(i)].color, lines[size_t(i)].color));
    }
    // Line then head, axis by axis.
    for (size_t k = 0; k + 1 < out.calls.size(); ++k)
        if (out.calls[k].kind == "gizmo") {
            EXPECT_EQ(out.calls[k - 1].kind, "lines");
        }

    // One node: the gizmo follows its rotation (X along world Y).
    global.GetSelection().Clear();
    // With A alone the centre becomes its pivot (-1, 0, 0), and the local axes apply again: X
    // turned by 90 degrees ends at (-1, s, 0).
    global.GetSelection().Add(a->GetId());
    out = Draw(true);
    lines.clear();
    for (const auto& call : out.calls)
        if (call.kind == "lines")
            lines.push_back(call);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(draw_compare::Near(lines[0].pairs[1], QorVector(-1, s, 0, 1), 1e-9));
    // Its heads turn with it: the X cone points along world Y.
    const auto turned = out.Of("gizmo");
    ASSERT_EQ(turned.size(), 3u);
    // The vector has w = 0, so the head's translation drops out and only its turn and its size of
    // 0.07 S remain.
    EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(turned[0].matrix, QorVector(1, 0, 0, 0)), QorVector(0, 0.07 * s, 0, 0)));

    // Locked: the node moves, the gizmo stays.
    editing.pivotLock = 1;
    // Translation and pivot are moved together, as Place sets them; the drawn centre is taken from
    // the pivot.
    a->GetTransform().SetTranslate(-3, 0, 0, 0);
    a->GetTransform().SetPivot(-3, 0, 0, 1);
    a->UpdateTransform();
    // Drawn for its effect on the transform centre. With the lock on it must keep (-1, 0, 0) from
    // the last unlocked draw; after unlocking, the next draw takes the new pivot at -3.
    Draw();
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, QorVector(-1, 0, 0, 1)));
    editing.pivotLock = 0;
    Draw();
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, QorVector(-3, 0, 0, 1)));
}

TEST_F(ManipulatorFixture, TheWorldRotateGizmoInAFrontViewShowsTheFacingHalves) {
    QorWorldNode* a = Place("A", 0, 0, 0);
    ASSERT_NE(a, nullptr);
    global.GetSelection().Add(a->GetId());
    editing.SetTool(M::kToolRotate);
    editing.SetAxisConstraint(3);
    editing.localAxes = 0;
    editing.showFilter.pivots = 0;
    // Kept as line commands so that the software picture can be compared with it at the end. There
    // the 8 bracket lines are subtracted, and the point total is halved because each segment has
    // two points: with 32 points in each half ring, (64 + 32 + 32 + 64) / 2 = 96 lines.
    const QorRecordingPrimitives out = Draw(true);
    std::vector<QorRecordingPrimitives::Call> rings;
    for (const auto& call : out.calls)
        if (call.kind == "lines")
            rings.push_back(call);
    // The order is the view ring, then X, Y and Z. The 64 points of a whole ring make 32 segments.
    ASSERT_EQ(rings.size(), 4u);
    const QorVector v = host.GetViewMath().GetViewDirection();
    EXPECT_TRUE(draw_compare::SameRgba(rings[0].color, M::ViewRingColor()));
    EXPECT_EQ(rings[0].pairs.size(), 64u);
    EXPECT_EQ(rings[3].pairs.size(), 64u); // Z ring: edge-on to the view direction, whole
    // The X and Y rings are cut to about half, 15 to 17 segments; the range allows for a segment
    // more or less where the cut falls.
    for (int k : {1, 2}) {
        EXPECT_GE(rings[size_t(k)].pairs.size(), 30u);
        EXPECT_LE(rings[size_t(k)].pairs.size(), 34u);
        // A kept point must not lie beyond the pivot along the view direction. The small tolerance
        // admits points lying exactly on the dividing plane.
        for (const QorVector& q : rings[size_t(k)].pairs)
            EXPECT_LE(QorVector::Dot(v, QorVector::Subtract(q, a->GetWorldPivot())), 1e-9);
    }
    // The software path draws the same segments as 2D lines.
    EXPECT_EQ(size_t(CountKind(Draw(false), "line")) - 8,
              (rings[0].pairs.size() + rings[1].pairs.size() + rings[2].pairs.size() + rings[3].pairs.size()) / 2);
}

TEST_F(ManipulatorFixture, ScaleAlwaysDrawsTheObjectKindAndRotateTurnsAboutTheDrawnCentre) {
    QorWorldNode* a = Place("A", -1, 0, 0);
    QorWorldNode* b = Place("B", 3, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    global.GetSelection().Add(a->GetId());
    global.GetSelection().Add(b->GetId());
    editing.SetTool(M::kToolScale);
    editing.SetAxisConstraint(3);
    // World alignment is asked for, yet the scale tool still draws its object kind.
    editing.localAxes = 0;
    editing.showFilter.pivots = 0;
    // This draw must come before the drag: it stores the mean of -1 and 3, which is 1, as the
    // centre the rotation then uses.
    const QorRecordingPrimitives out = Draw();
    // Three axes and four cubes, all yellow with axis XYZ.
    EXPECT_EQ(CountKind(out, "point"), 4);
    for (const auto& call : out.calls) {
        if (call.kind == "point") {
            EXPECT_TRUE(draw_compare::SameRgba(call.color, kYellow));
        }
    }
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, QorVector(1, 0, 0, 1)));

    // A rotate drag turns both about the centre the gizmo set: their middle stays put.
    editing.SetTool(M::kToolRotate);
    input.BeginToolDrag(a, QorViewInput::kLeftDrag);
    input.DragRotate(60, 0, 60, 0);
    const QorVector pa = a->GetWorldPosition();
    const QorVector pb = b->GetWorldPosition();
    // Checked first because the midpoint test below would also pass if neither node had moved.
    EXPECT_FALSE(draw_compare::Near(pa, QorVector(-1, 0, 0, 1), 1e-6));
    // The nodes lie 2 units to either side of the centre. A turn about that centre keeps them
    // opposite each other, so their midpoint stays at (1, 0, 0); a turn of each about its own
    // pivot would leave A where it was.
    EXPECT_TRUE(
        draw_compare::Near(QorVector((pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2, 1), QorVector(1, 0, 0, 1), 1e-9));
}

TEST(QorManipulatorDisplay, KindsOutsideTheRangeDrawNothing) {
    QorViewState state;
    QorViewEye eye;
    // The view math is built from state and eye, so both are declared first. The scene carries
    // just the state and the math, which is enough to draw a single manipulator.
    const QorViewMath math(state, 400, 300, eye);
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    QorRecordingPrimitives out;
    // 12 and -1 lie just outside the kinds, which run from 0 to 11, and must be ignored without
    // recording a call.
    M::DrawManipulator(out, scene, MatrixIdentity(), QorVector(0, 0, 0, 1), QorVector(), 12, 0, 1.0);
    M::DrawManipulator(out, scene, MatrixIdentity(), QorVector(0, 0, 0, 1), QorVector(), -1, 0, 1.0);
    EXPECT_TRUE(out.calls.empty());
    // The direction arrow and direction scale of the editors: one line and their heads.
    M::DrawManipulator(out, scene, MatrixIdentity(), QorVector(0, 0, 0, 1), QorVector(0, 1, 0, 0), M::kArrowLocal, 0,
                       1.0);
    EXPECT_EQ(out.calls.size(), 2u);
    // The recorder is not cleared, so the three calls of this kind (near cube, line, far cube)
    // follow the arrow's two and make five. Call 4 is therefore the far cube.
    M::DrawManipulator(out, scene, MatrixIdentity(), QorVector(0, 0, 0, 1), QorVector(0, 1, 0, 0),
                       M::kScaleDirectionLocal, 0, 2.0);
    ASSERT_EQ(out.calls.size(), 5u);
    // The far cube at twice the gizmo length along the direction.
    const QorVector far = math.WorldToNormalized(QorVector(0, 2 * math.GetGizmoScale(), 0, 1));
    EXPECT_NEAR(out.calls[4].y0, far.y, 1e-12);
}

// The heads of the single-direction and scale kinds as commands: cubes and the cone turned onto the
// direction, in the Part's order.
TEST(QorManipulatorDisplay, CommandHeadsOfTheDirectionAndScaleKinds) {
    QorViewState state;
    QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    const double s = math.GetGizmoScale();
    const QorVector p(1, 2, 0, 1);
    const QorVector up(0, 1, 0, 0);
    QorRecordingPrimitives out;
    out.commands = true;
    // For the direction kinds the vector argument is the direction to draw along, not a set of
    // angles; here it is +Y.
    M::DrawManipulator(out, scene, MatrixIdentity(), p, up, M::kArrowLocal, 0, 1.0);
    ASSERT_EQ(out.Of("gizmo").size(), 1u);
    const auto cone = out.Of("gizmo")[0];
    EXPECT_EQ(cone.shape, QorGizmoShapes::kConeX);
    EXPECT_TRUE(draw_compare::Near(cone.from, QorVector(1, 2 + s, 0, 1)));
    // +X turned onto the direction, 0.07 S long.
    EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(cone.matrix, QorVector(1, 0, 0, 0)), QorVector(0, 0.07 * s, 0, 0)));
    EXPECT_TRUE(draw_compare::SameRgba(cone.color, kYellow));

    out.calls.clear();
    M::DrawManipulator(out, scene, MatrixIdentity(), p, up, M::kScaleDirectionLocal, 0, 2.0);
    std::vector<std::string> order;
    for (const auto& call : out.calls)
        order.push_back(call.kind);
    // One transform comes first, then the near cube, the line and the far cube, so a cube moved in
    // the sequence fails even when the counts are right.
    EXPECT_EQ(order, (std::vector<std::string>{"transform", "gizmo", "lines", "gizmo"}));
    const auto cubes = out.Of("gizmo");
    EXPECT_EQ(cubes[0].shape, QorGizmoShapes::kBox);
    // The near cube stays on the position, in its own magenta, while the far one takes the factor:
    // 2 + 2 * s along Y.
    EXPECT_TRUE(draw_compare::Near(cubes[0].from, p));
    EXPECT_TRUE(draw_compare::SameRgba(cubes[0].color, QorColor(1, 0, 1, 1)));
    EXPECT_TRUE(draw_compare::Near(cubes[1].from, QorVector(1, 2 + 2 * s, 0, 1)));
    EXPECT_TRUE(draw_compare::SameRgba(cubes[1].color, kYellow));

    out.calls.clear();
    M::DrawManipulator(out, scene, MatrixIdentity(), p, QorVector(), M::kScaleLocal, M::kAxisNone, 1.0);
    order.clear();
    for (const auto& call : out.calls)
        order.push_back(call.kind);
    // After the transform and the centre cube, each axis gives its line and then its cube: 2 + 3 *
    // 2 = 8 calls.
    EXPECT_EQ(order,
              (std::vector<std::string>{"transform", "gizmo", "lines", "gizmo", "lines", "gizmo", "lines", "gizmo"}));
    for (const auto& cube : out.Of("gizmo")) {
        EXPECT_EQ(cube.shape, QorGizmoShapes::kBox);
        // The angles are zero, so the matrix is not turned and its diagonal holds the cube's size.
        EXPECT_NEAR(cube.matrix.m[1][1], 0.07 * s, 1e-12);
    }
    // The software picture keeps its points.
    QorRecordingPrimitives picture;
    M::DrawManipulator(picture, scene, MatrixIdentity(), p, QorVector(), M::kScaleLocal, M::kAxisNone, 1.0);
    EXPECT_EQ(CountKind(picture, "point"), 4);
    EXPECT_EQ(CountKind(picture, "gizmo"), 0);
}

TEST(QorManipulatorDisplay, DirectionTurnPutsXOntoTheDirection) {
    // The directions are unit length, for example 0.6 and 0.8, so the turned X axis can be
    // compared with them directly. (-1, 0, 0) needs a case of its own: it is opposite to +X, and
    // their cross product, which would give the turning axis, is zero.
    const QorVector cases[] = {QorVector(1, 0, 0, 0), QorVector(-1, 0, 0, 0), QorVector(0, 0, 1, 0),
                               QorVector(0.6, 0.8, 0, 0), QorVector(0, -0.6, -0.8, 0)};
    for (const QorVector& a : cases)
        EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(M::DirectionTurn(a), QorVector(1, 0, 0, 0)), a, 1e-12))
            << a.x << " " << a.y << " " << a.z;
    // Straight back along -X: half a turn about Y, so +Y stays.
    EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(M::DirectionTurn(QorVector(-1, 0, 0, 0)), QorVector(0, 1, 0, 0)),
                     QorVector(0, 1, 0, 0), 1e-12));
    // A zero direction gives no turn, and X stays where it is.
    EXPECT_TRUE(
        draw_compare::Near(QorMatrix::Transform(M::DirectionTurn(QorVector()), QorVector(1, 0, 0, 0)), QorVector(1, 0, 0, 0)));
}

namespace {

// An open editor on a node: its manipulator follows the editor's node and tool.
class ManipulatorBridge : public QorEditorBridge {};

} // namespace

TEST_F(ManipulatorFixture, WithAnEditorOpenTheManipulatorFollowsItsNodeAndTool) {
    QorWorldNode* edited = Place("Edited", 2, 0, 0);
    QorWorldNode* other = Place("Other", -2, 0, 0);
    ASSERT_NE(edited, nullptr);
    ASSERT_NE(other, nullptr);
    edited->GetTransform().SetRotate(0, 0, 90, 0);
    edited->UpdateTransform();
    // The selected node is not the edited one, so a gizmo taken from the selection would show up
    // at the wrong place.
    global.GetSelection().Add(other->GetId());
    ManipulatorBridge bridge;
    bridge.nodeId = edited->GetId();
    bridge.elementNormal = QorVector(0, 0, -1, 0);
    bridge.tangent = QorVector(0, 1, 0, 0);
    // Neither node lies at (5, 5, 0). With the lock off, this value survives just as long as the
    // editor's drawing leaves the stored centre alone.
    editing.transformCentre = QorVector(5, 5, 0, 1);
    editing.pivotLock = 0;
    editing.showFilter.pivots = 1;
    editing.SetAxisConstraint(3);
    // Held for the whole test because the scene keeps its address across the draws below.
    const QorViewMath math = host.GetViewMath();
    QorOverlayScene scene = Scene(math);
    scene.bridge = &bridge;
    const double s = math.GetGizmoScale();
    const struct {
        int32_t tool;
        int32_t kind;
    } tools[] = {{M::kToolMove, M::kMoveLocal},
                 {M::kToolMoveMagnet, M::kMoveLocal},
                 {M::kToolRotate, M::kRotateLocal},
                 {M::kToolScale, M::kScaleLocal},
                 {M::kToolPivot, M::kPivotWorld},
                 {M::kToolMoveNormal, M::kArrowLocal},
                 {M::kToolMoveTangent, M::kArrowLocal},
                 {M::kToolScaleNormal, M::kScaleDirectionLocal},
                 {M::kToolInset, M::kScaleDirectionLocal},
                 {M::kToolBevel, M::kArrowLocal},
                 {0, M::kNoKind},
                 {13, M::kNoKind}};
    // The edited node's turn of 90 degrees about Z, which the object kinds pass on to their
    // handles.
    const QorVector angles = MatrixToEulerAngles(edited->GetWorldMatrix());
    for (const auto& t : tools) {
        const M::EditorManipulator chosen = M::ForEditorTool(t.tool, bridge, angles);
        EXPECT_EQ(chosen.kind, t.kind) << t.tool;
    }
    // For the direction tools the angles field carries a direction: the tangent here, the element
    // normal for inset. The pivot tool is world-aligned and gets zero angles.
    EXPECT_TRUE(draw_compare::Near(M::ForEditorTool(M::kToolMoveTangent, bridge, angles).angles, bridge.tangent));
    EXPECT_TRUE(draw_compare::Near(M::ForEditorTool(M::kToolInset, bridge, angles).angles, bridge.elementNormal));
    EXPECT_TRUE(draw_compare::Near(M::ForEditorTool(M::kToolPivot, bridge, angles).angles, QorVector()));

    // The move gizmo sits on the stored pivot, turned with the edited node; no brackets, and the
    // selection does not move the pivot.
    editing.SetTool(M::kToolMove);
    QorRecordingPrimitives out;
    // Called directly because the fixture's Draw builds a scene of its own without the bridge.
    M::DrawManipulators(out, scene, editing);
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, QorVector(5, 5, 0, 1)));
    const auto rays = out.Of("lineWorld");
    ASSERT_EQ(rays.size(), 3u); // the pivot cross only: the gizmo is drawn as 2D lines
    const auto axes = out.Of("line");
    // The selection's eight brackets would make this 11, so a count of three also shows that they
    // are left out.
    ASSERT_EQ(axes.size(), 3u);
    // The edited node's quarter turn takes X to world Y, so the first axis ends at (5, 5 + s),
    // measured from the stored centre.
    const QorVector x = math.WorldToNormalized(QorVector(5, 5 + s, 0, 1));
    EXPECT_NEAR(axes[0].x1, x.x, 1e-9);
    EXPECT_NEAR(axes[0].y1, x.y, 1e-9);
    // World-aligned: X along world X.
    bridge.worldAligned = 1;
    // The recorder appends, so it is emptied before each new draw; otherwise the counts would add
    // up.
    out.calls.clear();
    M::DrawManipulators(out, scene, editing);
    const QorVector wx = math.WorldToNormalized(QorVector(5 + s, 5, 0, 1));
    ASSERT_EQ(out.Of("line").size(), 3u);
    EXPECT_NEAR(out.Of("line")[0].x1, wx.x, 1e-9);

    // The editor's manipulator switched off: the selection's own gizmo and brackets again.
    bridge.manipulator = 0;
    out.calls.clear();
    M::DrawManipulators(out, scene, editing);
    // The selection path recomputes the centre, so the stored (5, 5, 0) is replaced by the
    // selected node's pivot at (-2, 0, 0).
    EXPECT_TRUE(draw_compare::Near(editing.transformCentre, other->GetWorldPivot()));
    EXPECT_EQ(out.Of("line").size(), 8u + 3u); // brackets, then the gizmo's axes

    // The edited node gone: only the pivot cross.
    bridge.manipulator = 1;
    // An id that finds no node. The other node is still selected, but the drawing must not fall
    // back to its gizmo or brackets while the editor's manipulator is on.
    bridge.nodeId = 99999;
    out.calls.clear();
    M::DrawManipulators(out, scene, editing);
    // The lineWorld and transform calls together account for the whole recording, so no gizmo
    // line, point or bracket can be among them.
    EXPECT_EQ(out.calls.size(), out.Of("lineWorld").size() + out.Of("transform").size());
    EXPECT_EQ(out.Of("lineWorld").size(), 3u);
}
