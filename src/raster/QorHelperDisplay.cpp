/*
 * Draws the markers for lights and cameras in a view: an icon at the node, a line to its target,
 * and the cones or frustum that show its reach. Both functions take world-space points from
 * QorHelperFigures, pick colours by highlight, and send everything through the view's primitives.
 * Only the icon depends on the route and on the mesh preference; the remaining lines use the same
 * calls either way. The scene's state and math must be set, while a missing colour scheme gives
 * white.
 */
#include "raster/QorHelperDisplay.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMatrix.h"
#include "raster/QorGizmoShapes.h"
#include "raster/QorHelperFigures.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorViewState.h"
#include "scene/QorWorldNode.h"

namespace {

QorColor SchemeColor(const QorOverlayScene& scene, int element) {
    return scene.scheme != nullptr ? scene.scheme->GetColor(element) : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
}

QorVector Offset(const QorVector& p, const QorVector& d, double s) {
    // The w of d is ignored and the result is a point. A negative s steps the other way, which
    // gives the far end of each cross arm.
    return QorVector(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, 1.0);
}

// While an editor isolates its node, the other helpers are hidden.
bool HiddenByEditor(const QorOverlayScene& scene, const QorWorldNode& node) {
    const QorOverlayIsolation& isolation = scene.isolation;
    // Three things must hold at once: an editor is open, it asks to show only its object, and this
    // node is not that object. The edited node's own helper therefore stays visible.
    return isolation.editorKind != QorOverlayIsolation::kNoEditor && isolation.showOnlyCurrentObject &&
           isolation.editedNodeId != node.GetId();
}

// The shaded icons need commands and the preference.
bool UsesMeshes(const QorViewPrimitives& out, const QorOverlayScene& scene) {
    return out.IsCommandPath() && scene.showHelperMeshes;
}

void DrawCone(QorViewPrimitives& out, const QorVector& p, const QorHelperFigures::Cone& cone, const QorColor& color) {
    const auto& c = cone.circle;
    // Four ribs run from the apex to the circle. The indices are fixed, so the circle must keep at
    // least 25 points, and an even spread depends on there being 32.
    for (int i : {0, 8, 16, 24})
        out.DrawLineWorld(p, c[size_t(i)], 1.0, false, color);
    out.DrawLineWorld(c[0], cone.mark, 1.0, false, color);
    // The remainder joins the last point back to the first and closes the circle.
    for (int i = 0; i < QorHelperFigures::kCirclePoints; ++i)
        out.DrawLineWorld(c[size_t(i)], c[size_t((i + 1) % QorHelperFigures::kCirclePoints)], 1.0, false, color);
}

} // namespace

namespace QorHelperDisplay {

QorColor IconColor(const QorOverlayScene& scene, int element, int32_t highlight) {
    // A selected target does not light the icon, and a selected icon does not light the target in
    // TargetColor; a highlighted parent lights both.
    const bool lit = highlight == QorOverlayPass::kSelected || highlight == QorOverlayPass::kParentHighlighted;
    return SchemeColor(scene, lit ? kSelectedItem : element);
}

QorColor TargetColor(const QorOverlayScene& scene, int element, int32_t highlight) {
    const bool lit = highlight == QorOverlayPass::kTargetSelected || highlight == QorOverlayPass::kParentHighlighted;
    return SchemeColor(scene, lit ? kSelectedItem : element);
}

void DrawLightHelper(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                     const QorLight& light, int32_t highlight) {
    // When the view looks through this very light, the icon and the colour point are left out, but
    // the target line and the cones are still drawn. A camera in the same position draws nothing
    // at all.
    const bool own = scene.state->viewType == QorViewState::kTypeSpotlight && scene.state->lightNodeId == node.GetId();
    if (HiddenByEditor(scene, node))
        return;
    const QorHelperFigures::LightFigure f = QorHelperFigures::Light(node, light);
    const QorColor a = IconColor(scene, kLights, highlight);
    const QorColor b = TargetColor(scene, kLights, highlight);
    const QorVector& p = f.position;
    const int32_t type = light.GetType();
    const bool meshes = UsesMeshes(out, scene);
    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    if (!own) {
        const double size = kIconScale * scene.math->GetGizmoScale();
        const QorMatrix scaling = MatrixScaling(size, size, size);
        const QorVector view = scene.math->GetViewDirection();
        if (meshes && type == QorLight::kTypeSpot) {
            const QorVector down(0.0, -1.0, 0.0, 0.0);
            // The lamp's mouth is at -Y. For a light pointing straight up the two vectors are
            // opposite, and X, being perpendicular to both, serves for the half turn.
            const QorMatrix turn = QorGizmoShapes::TurnOnto(down, f.direction, QorVector(1.0, 0.0, 0.0, 0.0));
            // The scale is the same on all axes, so its order with the turn makes no difference.
            out.AppendGizmoMesh(QorGizmoShapes::kLamp, p, QorMatrix::Multiply(turn, scaling), view, a, false);
        } else {
            // A spot light also lands in this branch when meshes are off, and then gets only the
            // cross; other lights with meshes on get both the bulb and the cross.
            if (meshes)
                out.AppendGizmoMesh(QorGizmoShapes::kBulb, p, scaling, view, a, false);
            // Converting a pixel step to world units ties the arm's length to the screen and not
            // to the scene. Each arm runs from +d to -d, so it is twice kCrossPixels long.
            const QorVector d1 = scene.math->ScreenDeltaToWorld(kCrossPixels, 0.0);
            const QorVector d2 = scene.math->ScreenDeltaToWorld(0.0, kCrossPixels);
            const QorVector d3(0.0, 0.0, d1.x, 0.0);
            for (const QorVector* d : {&d1, &d2, &d3})
                out.DrawLineWorld(Offset(p, *d, 1.0), Offset(p, *d, -1.0), 2.0, false, a);
        }
    }
    if (type == QorLight::kTypeDirectional || type == QorLight::kTypeSpot || type == QorLight::kTypeSky) {
        out.DrawLineWorld(p, f.target, 2.0, false, b);
        out.DrawPointWorld(f.target, 5.0, b);
    }
    if (type == QorLight::kTypeSpot) {
        DrawCone(out, p, f.cones[0], a);
        // Only red, green and blue are scaled, so the second cone differs in shade but keeps the
        // opacity of the first.
        QorColor penumbra = a;
        penumbra.r *= kPenumbraShade;
        penumbra.g *= kPenumbraShade;
        penumbra.b *= kPenumbraShade;
        DrawCone(out, p, f.cones[1], penumbra);
    }
    // The colour point goes with the software cross and with the shaded icon, not with the cross alone
    // drawn as commands.
    if (!own && (!out.IsCommandPath() || meshes)) {
        QorColor color = light.GetColor();
        // The light's own alpha is overridden so that the point shows at full opacity.
        color.a = 1.0f;
        out.DrawPointWorld(p, 6.0, color);
    }
}

void DrawCameraHelper(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                      const QorCamera& camera, int32_t highlight) {
    // From inside the camera its own frustum lines would start at the eye, so the whole helper is
    // skipped, target included.
    if (scene.state->viewType == QorViewState::kTypeCamera && scene.state->cameraNodeId == node.GetId())
        return;
    if (HiddenByEditor(scene, node))
        return;
    const QorHelperFigures::CameraFigure f = QorHelperFigures::Camera(node, camera);
    const QorColor a = IconColor(scene, kCameras, highlight);
    const QorColor b = TargetColor(scene, kCameras, highlight);
    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    if (UsesMeshes(out, scene)) {
        // The body's +X along the line of sight, its +Y along the rolled up direction.
        const double size = kIconScale * scene.math->GetGizmoScale();
        // The order of the cross product makes direction, up and side a right-handed set; swapping
        // it would mirror the body. Direction and up should be perpendicular unit vectors, or the
        // icon is skewed or resized.
        const QorVector side = QorVector::Cross(f.direction, f.up);
        QorMatrix turn = MatrixIdentity();
        for (int c = 0; c < 3; ++c) {
            // Column c receives the world direction of local axis c, so local (1, 0, 0) comes out
            // as the line of sight.
            const QorVector& axis = c == 0 ? f.direction : (c == 1 ? f.up : side);
            turn.m[0][c] = axis.x;
            turn.m[1][c] = axis.y;
            turn.m[2][c] = axis.z;
        }
        out.AppendGizmoMesh(QorGizmoShapes::kCamera, f.position,
                            QorMatrix::Multiply(turn, MatrixScaling(size, size, size)), scene.math->GetViewDirection(),
                            a, false);
    } else {
        // Stands in for the body in the software picture, and on the command route when helper
        // meshes are turned off.
        out.DrawPointWorld(f.position, 8.0, a);
    }
    out.DrawLineWorld(f.position, f.target, 2.0, false, b);
    out.DrawPointWorld(f.target, 5.0, b);
    out.DrawLineWorld(f.position, f.focus, 0.8, true, b);
    out.DrawPointWorld(f.focus, 3.0, b);
    for (const QorVector& c : f.corners)
        out.DrawLineWorld(f.position, c, 1.0, false, a);
    // Each entry holds two indices into the figure's corners, so the table and the order of the
    // corners must change together.
    for (const auto& s : QorHelperFigures::kFrustumSides)
        out.DrawLineWorld(f.corners[size_t(s[0])], f.corners[size_t(s[1])], 1.0, false, a);
    out.DrawLineWorld(f.upFrom, f.upTo, 1.0, false, a);
}

} // namespace QorHelperDisplay
