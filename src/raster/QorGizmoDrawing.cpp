/*
 * Turns a tool frame and a few tool-local points into world-space lines and balls, and hands them
 * to the view's primitives. The handle functions only work out end points and colours; the shared
 * Draw then picks the route, shaded meshes and line lists when the primitives take commands,
 * normalised lines and points otherwise. The view direction is used only to shade the balls on the
 * command route. No state is kept between calls, so the frame and the overlay scene must be passed
 * in each time, with the scene's math set.
 */
#include "raster/QorGizmoDrawing.h"

#include "raster/QorGizmoShapes.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <utility>
#include <vector>

namespace {

// A ball's position is already in world space; the tool frame has been applied before it is stored
// here.
struct Ball {
    QorVector at;
    QorColor color;
};

// Lines first, then balls, each in its own colour.
void Draw(QorViewPrimitives& out, const QorOverlayScene& scene,
          const std::vector<std::pair<QorVector, QorVector>>& lines, const std::vector<Ball>& balls) {
    const QorViewMath& math = *scene.math;
    if (out.IsCommandPath()) {
        // The ball mesh has radius 1, so r is its world radius: with a gizmo scale of 10 it is
        // 0.07 · 10 = 0.7. Tying it to the gizmo scale keeps the ball in proportion to the handle
        // arms.
        const double r = QorGizmoDrawing::kBallSize * math.GetGizmoScale();
        const QorVector view = QorGizmoDrawing::GetGizmoViewDirection(*scene.state, scene.world);
        for (const auto& [from, to] : lines)
            out.AppendLineList({from, to}, QorGizmoDrawing::LineColor(), false, true);
        for (const Ball& ball : balls)
            out.AppendGizmoMesh(QorGizmoShapes::kBall, ball.at, MatrixScaling(r, r, r), view, ball.color, true);
        return;
    }
    for (const auto& [from, to] : lines) {
        const QorVector a = math.WorldToNormalized(from);
        const QorVector b = math.WorldToNormalized(to);
        out.DrawLine(a.x, a.y, b.x, b.y, QorGizmoDrawing::kLineWidth, false, QorGizmoDrawing::LineColor());
    }
    for (const Ball& ball : balls) {
        const QorVector p = math.WorldToNormalized(ball.at);
        out.DrawPoint(p.x, p.y, QorGizmoDrawing::kPointSize, ball.color);
    }
}

QorVector Point(const QorMatrix& m, const QorVector& local) {
    // w is forced to 1 so that the frame's translation applies, whatever w the local point
    // carries; the axes from GetGizmoAxis, for one, carry 0.
    return QorMatrix::Transform(m, QorVector(local.x, local.y, local.z, 1.0));
}

QorVector Scaled(const QorVector& v, double s) {
    return QorVector(v.x * s, v.y * s, v.z * s, 1.0);
}

} // namespace

namespace QorGizmoDrawing {

QorColor LineColor() {
    return QorColor(0.0f, 1.0f, 1.0f, 1.0f);
}
QorColor CentreColor() {
    return QorColor(0.0f, 1.0f, 0.0f, 1.0f);
}
QorColor RangeEndColor() {
    return QorColor(1.0f, 1.0f, 0.0f, 1.0f);
}
QorColor DirectionColor() {
    return QorColor(1.0f, 0.0f, 0.0f, 1.0f);
}

QorVector GetGizmoViewDirection(const QorViewState& state, const QorWorld* world) {
    switch (state.viewType) {
    case QorViewState::kTypeTop:
        return QorVector(0.0, -1.0, 0.0, 0.0);
    case QorViewState::kTypeSide:
        return QorVector(1.0, 0.0, 0.0, 0.0);
    case QorViewState::kTypeCamera: {
        const QorWorldNode* camera = world != nullptr ? world->FindNode(state.cameraNodeId) : nullptr;
        // The camera's target is taken to be its first child node.
        const QorWorldNode* target = camera != nullptr && camera->GetChildCount() > 0 ? camera->GetChild(0) : nullptr;
        if (target == nullptr)
            break;
        const QorVector c = camera->GetWorldPosition();
        const QorVector t = target->GetWorldPosition();
        const QorVector d = QorVector(t.x - c.x, t.y - c.y, t.z - c.z, 0.0).Normalized();
        // A camera sitting on its target gives no usable direction; the test then lets the code
        // fall through to +Z instead of shading with a zero vector.
        if (d.Length() > 0.0)
            return d;
        break;
    }
    default:
        break;
    }
    return QorVector(0.0, 0.0, 1.0, 0.0);
}

QorVector GetGizmoAxis(const QorViewState& state, int32_t axisCode) {
    switch (axisCode) {
    case kAxisX:
        return QorVector(1.0, 0.0, 0.0, 0.0);
    case kAxisY:
        return QorVector(0.0, 1.0, 0.0, 0.0);
    case kAxisZ:
        return QorVector(0.0, 0.0, 1.0, 0.0);
    // This axis is not always the looking direction: in the top view it is +Y while the view looks
    // along -Y, so there a positive distance moves towards the viewer. Don't swap it with
    // GetGizmoViewDirection.
    case kAxisView:
        switch (state.viewType) {
        case QorViewState::kTypeFront:
            return QorVector(0.0, 0.0, 1.0, 0.0);
        case QorViewState::kTypeTop:
            return QorVector(0.0, 1.0, 0.0, 0.0);
        case QorViewState::kTypeSide:
            return QorVector(1.0, 0.0, 0.0, 0.0);
        case QorViewState::kTypeBall:
        case QorViewState::kTypeCamera:
        case QorViewState::kTypeSpotlight:
        case QorViewState::kTypeOrbit:
            // Copied as it stands, without normalising, so a direction that is not of unit length
            // stretches the handle ranges built on it.
            return QorVector(state.direction.x, state.direction.y, state.direction.z, 0.0);
        default:
            break;
        }
        break;
    default:
        break;
    }
    // With a zero axis, DrawAxisHandles places both range ends on the centre.
    return QorVector(0.0, 0.0, 0.0, 0.0);
}

void DrawCentreHandle(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m) {
    Draw(out, scene, {}, {{Point(m, QorVector()), CentreColor()}});
}

void DrawAxisHandles(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m, int32_t axisCode,
                     double low, double high) {
    const QorVector a = GetGizmoAxis(*scene.state, axisCode);
    const QorVector c = Point(m, QorVector());
    // The range is in tool units and passes through the frame: for the X axis, low -2 and high 5
    // under an identity frame give ends at (-2, 0, 0) and (5, 0, 0). A scale in the frame
    // stretches both.
    const QorVector up = Point(m, Scaled(a, high));
    const QorVector down = Point(m, Scaled(a, low));
    Draw(out, scene, {{c, up}, {c, down}}, {{up, RangeEndColor()}, {down, RangeEndColor()}});
}

void DrawDirectionHandle(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m,
                         const QorVector& direction) {
    const QorVector c = Point(m, QorVector());
    // The direction is not normalised here, so the arm is the gizmo scale times the direction's
    // length, before any scale in the frame.
    const QorVector end = Point(m, Scaled(direction, scene.math->GetGizmoScale()));
    Draw(out, scene, {{c, end}}, {{end, DirectionColor()}});
}

void DrawCrossHandles(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m) {
    const double g = scene.math->GetGizmoScale();
    const QorVector c = Point(m, QorVector());
    const QorVector arms[6] = {QorVector(0, g, 0, 1),  QorVector(0, -g, 0, 1), QorVector(g, 0, 0, 1),
                               QorVector(-g, 0, 0, 1), QorVector(0, 0, g, 1),  QorVector(0, 0, -g, 1)};
    std::vector<std::pair<QorVector, QorVector>> lines;
    std::vector<Ball> balls;
    // Each arm goes through the whole frame, so the cross turns with the tool and is not tied to
    // the world axes.
    for (const QorVector& arm : arms) {
        const QorVector end = Point(m, arm);
        lines.emplace_back(c, end);
        balls.push_back({end, RangeEndColor()});
    }
    Draw(out, scene, lines, balls);
}

} // namespace QorGizmoDrawing
