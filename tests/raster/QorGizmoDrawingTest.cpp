/*
 * Checks the drawing of the editors' manipulation handles by recording primitive calls rather than
 * pixels. The first test covers the directions that depend on the view type; the others draw
 * handles into a recorder and compare the order, positions, sizes and colours of its calls. The
 * recorder's commands flag selects between world-space lines with ball meshes and lines with
 * points in normalized picture coordinates. The tests index calls by position, so a change in
 * drawing order fails them even if the picture looks the same.
 */
#include "raster/QorGizmoDrawing.h"
#include "raster/DrawCompare.h"

#include "QorRecordingPrimitives.h"
#include "raster/QorGizmoShapes.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace G = QorGizmoDrawing;

namespace {

// The members depend on their order: math is constructed from state and eye, so both must be
// declared before it. The scene points into this same object, so a copied View would still refer
// to the state and math of the one it was copied from.
struct View {
    QorViewState state;
    QorViewEye eye;
    QorViewMath math{state, 400, 300, eye};
    QorOverlayScene scene;
    View() {
        scene.state = &state;
        scene.math = &math;
    }
};

// Keeps the call order and the duplicates, so comparing with a list checks the sequence and the
// count at once.
std::vector<std::string> Kinds(const QorRecordingPrimitives& out) {
    std::vector<std::string> kinds;
    for (const auto& call : out.calls)
        kinds.push_back(call.kind);
    return kinds;
}

} // namespace

TEST(QorGizmoDrawing, ViewDirectionsAndAxesByViewType) {
    QorViewState state;
    // The two vectors differ in purpose and sometimes in sign: the top view shades along -Y while
    // its axis is +Y. A view of type none still gets a shading direction, +Z, but has a zero view
    // axis.
    const struct {
        int32_t type;
        QorVector direction;
        QorVector viewAxis;
    } cases[] = {
        {QorViewState::kTypeFront, QorVector(0, 0, 1, 0), QorVector(0, 0, 1, 0)},
        {QorViewState::kTypeTop, QorVector(0, -1, 0, 0), QorVector(0, 1, 0, 0)},
        {QorViewState::kTypeSide, QorVector(1, 0, 0, 0), QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeBall, QorVector(0, 0, 1, 0), QorVector(0.6, 0, 0.8, 0)},
        {QorViewState::kTypeOrbit, QorVector(0, 0, 1, 0), QorVector(0.6, 0, 0.8, 0)},
        {QorViewState::kTypeNone, QorVector(0, 0, 1, 0), QorVector(0, 0, 0, 0)},
    };
    // Set once for all cases. Only the ball and orbit rows expect it back as their view axis; the
    // fixed views must ignore it.
    state.direction = QorVector(0.6, 0, 0.8, 0);
    for (const auto& c : cases) {
        state.viewType = c.type;
        EXPECT_TRUE(draw_compare::Near(G::GetGizmoViewDirection(state, nullptr), c.direction)) << c.type;
        EXPECT_TRUE(draw_compare::Near(G::GetGizmoAxis(state, G::kAxisView), c.viewAxis)) << c.type;
        EXPECT_TRUE(draw_compare::Near(G::GetGizmoAxis(state, G::kAxisY), QorVector(0, 1, 0, 0)));
        // Codes that name no axis give the zero vector, so a handle drawn for one would collapse
        // onto its centre instead of picking some default axis.
        for (const int32_t code : {3, 4, 5, 7, -1})
            EXPECT_TRUE(draw_compare::Near(G::GetGizmoAxis(state, code), QorVector(0, 0, 0, 0))) << code;
    }

    // A camera view shades with the camera-to-target direction; a missing camera or target falls back.
    QorWorld world(nullptr);
    auto* camera =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1, nullptr);
    world.GetRoot()->AddChild(camera);
    state.viewType = QorViewState::kTypeCamera;
    state.cameraNodeId = camera->GetId();
    // The camera has no child yet, so there is nothing to look at and the direction falls back to
    // +Z.
    EXPECT_TRUE(draw_compare::Near(G::GetGizmoViewDirection(state, &world), QorVector(0, 0, 1, 0)));
    auto* target = new QorWorldNode(&world, camera, QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 2, nullptr);
    camera->AddChild(target);
    // The offset from camera to target is (0, -3, 4), of length 5, which gives the unit direction
    // (0, -0.6, 0.8) expected below.
    target->GetTransform().SetTranslate(0, -3, 4, 0);
    target->UpdateTransform();
    EXPECT_TRUE(draw_compare::Near(G::GetGizmoViewDirection(state, &world), QorVector(0, -0.6, 0.8, 0)));
    // An id that matches no node takes the same fallback as a camera without a target.
    state.cameraNodeId = 12345;
    EXPECT_TRUE(draw_compare::Near(G::GetGizmoViewDirection(state, &world), QorVector(0, 0, 1, 0)));
}

TEST(QorGizmoDrawing, HandlesAsCommandsAreSeeThroughLinesAndBallsOfConstantScreenSize) {
    View v;
    // The scaling acts on a point first and the translation second: (0, 1, 0) becomes (0, 2, 0)
    // and then (1, 4, 0). The centre therefore stays at (1, 2, 0).
    QorMatrix m = MatrixTranslation(QorVector(1, 2, 0, 0));
    m.MultiplyInPlace(MatrixScaling(2, 2, 2));
    const double g = v.math.GetGizmoScale();
    QorRecordingPrimitives out;
    out.commands = true;
    G::DrawAxisHandles(out, v.scene, m, G::kAxisY, -1, 1);
    // Lines then balls, in tool units: two units either way along Y for a frame scaled by 2.
    EXPECT_EQ(Kinds(out), (std::vector<std::string>{"lines", "lines", "gizmo", "gizmo"}));
    EXPECT_TRUE(draw_compare::Near(out.calls[0].pairs[0], QorVector(1, 2, 0, 1)));
    EXPECT_TRUE(draw_compare::Near(out.calls[0].pairs[1], QorVector(1, 4, 0, 1)));
    EXPECT_TRUE(draw_compare::Near(out.calls[1].pairs[1], QorVector(1, 0, 0, 1)));
    EXPECT_TRUE(out.calls[0].seeThrough);
    EXPECT_FALSE(out.calls[0].onTop);
    EXPECT_TRUE(draw_compare::SameRgb(out.calls[0].color, G::LineColor()));
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(out.calls[i].shape, QorGizmoShapes::kBall);
        EXPECT_NEAR(out.calls[i].matrix.m[0][0], 0.07 * g, 1e-12) << "the zoom's size, not the frame's";
        EXPECT_TRUE(out.calls[i].seeThrough);
        EXPECT_TRUE(draw_compare::SameRgb(out.calls[i].color, G::RangeEndColor()));
    }
    EXPECT_TRUE(draw_compare::Near(out.calls[2].from, QorVector(1, 4, 0, 1)));

    // The view axis of a view without one: both ends on the centre.
    v.state.viewType = QorViewState::kTypeNone;
    // The recorder appends, so it is emptied before each new handle to make the indices start at 0
    // again.
    out.calls.clear();
    G::DrawAxisHandles(out, v.scene, m, G::kAxisView, -1, 1);
    // The zero axis does not suppress the drawing. The balls are still recorded at indices 2 and
    // 3, both on the centre.
    EXPECT_TRUE(draw_compare::Near(out.calls[2].from, QorVector(1, 2, 0, 1)));
    EXPECT_TRUE(draw_compare::Near(out.calls[3].from, QorVector(1, 2, 0, 1)));
    v.state.viewType = QorViewState::kTypeFront;

    out.calls.clear();
    G::DrawCentreHandle(out, v.scene, m);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_TRUE(draw_compare::SameRgb(out.calls[0].color, G::CentreColor()));

    out.calls.clear();
    G::DrawDirectionHandle(out, v.scene, MatrixTranslation(QorVector(1, 2, 0, 0)), QorVector(1, 0, 0, 0));
    EXPECT_EQ(Kinds(out), (std::vector<std::string>{"lines", "gizmo"}));
    // The arm is as long as the gizmo scale g, so it ends at x = 1 + g. The axis handles above
    // differ: their length follows the frame.
    EXPECT_TRUE(draw_compare::Near(out.calls[1].from, QorVector(1 + g, 2, 0, 1)));
    EXPECT_TRUE(draw_compare::SameRgb(out.calls[1].color, G::DirectionColor()));

    out.calls.clear();
    G::DrawCrossHandles(out, v.scene, MatrixIdentity());
    // The positions pin the order too: index 6 is the +Y end, 9 the -X end and 11 the -Z end, each
    // at distance g from the centre.
    ASSERT_EQ(out.calls.size(), 12u);
    EXPECT_TRUE(draw_compare::Near(out.calls[6].from, QorVector(0, g, 0, 1)));
    EXPECT_TRUE(draw_compare::Near(out.calls[9].from, QorVector(-g, 0, 0, 1)));
    EXPECT_TRUE(draw_compare::Near(out.calls[11].from, QorVector(0, 0, -g, 1)));
}

TEST(QorGizmoDrawing, HandlesInThePictureAreProjectedLinesThenPoints) {
    View v;
    QorRecordingPrimitives out;
    // The commands flag is left at its default here, which selects the picture form: the same four
    // parts, but projected before they are recorded.
    G::DrawAxisHandles(out, v.scene, MatrixIdentity(), G::kAxisX, -1, 1);
    EXPECT_EQ(Kinds(out), (std::vector<std::string>{"line", "line", "point", "point"}));
    // The frame is the identity, so the positive end of the X axis lies at (1, 0, 0). Projecting
    // it with the same math gives the value that both the line's far end and the first point must
    // match.
    const QorVector end = v.math.WorldToNormalized(QorVector(1, 0, 0, 1));
    EXPECT_NEAR(out.calls[0].x1, end.x, 1e-12);
    EXPECT_NEAR(out.calls[0].y1, end.y, 1e-12);
    EXPECT_EQ(out.calls[0].size, 2.0);
    EXPECT_EQ(out.calls[2].size, 7.0);
    EXPECT_NEAR(out.calls[2].x0, end.x, 1e-12);
    EXPECT_TRUE(draw_compare::SameRgb(out.calls[2].color, G::RangeEndColor()));
    out.calls.clear();
    G::DrawCentreHandle(out, v.scene, MatrixTranslation(QorVector(0.5, 0, 0, 0)));
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_EQ(out.calls[0].kind, "point");
    EXPECT_TRUE(draw_compare::SameRgb(out.calls[0].color, G::CentreColor()));
    EXPECT_NEAR(out.calls[0].x0, v.math.WorldToNormalized(QorVector(0.5, 0, 0, 1)).x, 1e-12);
}
