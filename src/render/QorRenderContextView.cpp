/*
 * Sets a render context up to look through a view state. StartFrameForView stores the scene
 * pointers, takes the clamped limits and the host's far distance, and has SetupCameraFromView fill
 * the camera matrices, clip planes and pixel scale before the nodes are fetched and the light list
 * is built. A view resolves either to an eye, target and up, turned into a look-at matrix, or to
 * the view matrix of a camera or light node. Failure at any step returns false and skips the steps
 * after it.
 */
#include "render/QorRenderContext.h"

#include "render/QorRenderFrameLimits.h"
#include "render/QorRenderHost.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

// The axis views look from this far away through a narrow field: nearly orthographic.
constexpr double kAxisDistance = 1000.0;

QorVector Point(double x, double y, double z) {
    return {x, y, z, 1.0};
}

} // namespace

bool QorRenderContext::StartFrameForView(QorRenderSettings* settings, QorStructEnviorment* environment, QorWorld* world,
                                         const QorViewState& view, double time) {
    time_ = time;
    environment_ = environment;
    settings_ = settings;
    world_ = world;
    rayId_ = 1;
    secondPass_ = false;
    // The members are assigned before this check, so a false return still leaves the new pointers,
    // time and counters in place.
    if (settings_ == nullptr || world_ == nullptr)
        return false;
    // The pixels read the limits (gamma, ray depth) and the rays the far distance, as in a frame.
    limits_ = QorRenderFrameLimits::From(*settings_);
    farDistance_ = host_->GetFarDistance();
    if (!SetupCameraFromView(view))
        return false;
    nodes_ = world_->GetNodes(0, false);
    BuildLightList();
    return true;
}

// The matrices, clip planes and pixel scales are written only at the end, so a failed view leaves
// them as they were; the half sizes and the image plane distance are already new by then.
bool QorRenderContext::SetupCameraFromView(const QorViewState& view) {
    if (settings_ == nullptr || world_ == nullptr)
        return false;
    const QorRenderFrameLimits limits = QorRenderFrameLimits::From(*settings_);
    halfWidth_ = limits.width * 0.5;
    halfHeight_ = limits.height * 0.5;
    imagePlaneDistance_ = 1.0;
    // Half the shorter image side: 640 × 480 and 480 × 640 both give 240.
    const double s = limits.width > limits.height ? halfHeight_ : halfWidth_;
    const QorVector& c = view.centre;

    QorVector eye;
    QorVector target;
    QorVector up;
    // Kept by the front, top, side and ball views. By similar triangles, a step of zoom.x / 1000
    // on the image plane at distance 1 spans zoom.x units at a target 1000 away.
    double scale = view.zoom.x / kAxisDistance;
    double nearPlane = 0.1;
    double farPlane = 2.0 * kAxisDistance;
    bool nodeMatrix = false;
    QorMatrix matrix = MatrixIdentity();
    QorVector aim;
    switch (view.viewType) {
    case QorViewState::kTypeFront:
        eye = Point(c.x, c.y, -kAxisDistance);
        target = Point(c.x, c.y, 0.0);
        up = QorVector(0.0, 1.0, 0.0);
        break;
    case QorViewState::kTypeTop:
        eye = Point(c.x, kAxisDistance, c.z);
        target = Point(c.x, 0.0, c.z);
        // This view looks along y, so up has to be another axis: parallel to the view direction it
        // would leave the look-at matrix without a sideways axis.
        up = QorVector(0.0, 0.0, 1.0);
        break;
    case QorViewState::kTypeSide:
        eye = Point(-kAxisDistance, c.y, c.z);
        target = Point(0.0, c.y, c.z);
        up = QorVector(0.0, 1.0, 0.0);
        break;
    case QorViewState::kTypeBall:
        eye = QorVector::Subtract(c, QorVector::Scale(view.direction, kAxisDistance));
        eye.w = 1.0;
        target = Point(c.x, c.y, c.z);
        up = view.up;
        break;
    case QorViewState::kTypeCamera: {
        QorWorldNode* node = world_->FindNode(view.cameraNodeId, false);
        // The cast of a null resource is null too, so a missing node, a node without a camera and
        // a resource of another type all end in the same false.
        const auto* camera = node != nullptr ? dynamic_cast<const QorCamera*>(node->GetCameraResource()) : nullptr;
        if (camera == nullptr)
            return false;
        matrix = camera->GetViewMatrix(node);
        nearPlane = camera->GetNearPlane();
        farPlane = camera->GetFarPlane();
        // Dividing by s makes the field independent of the resolution: a field of 55 with s = 240
        // gives 55 / 26400 = 0.00208, and 240 such steps make 0.5.
        scale = camera->GetFovVertical() / (s * 110.0);
        const QorWorldNode* child = node->GetChild(0);
        aim = child != nullptr ? child->GetWorldPosition() : node->GetWorldPosition();
        nodeMatrix = true;
        break;
    }
    case QorViewState::kTypeSpotlight: {
        QorWorldNode* node = world_->FindNode(view.lightNodeId, false);
        const auto* light = node != nullptr ? dynamic_cast<const QorLight*>(node->GetLightResource()) : nullptr;
        if (light == nullptr)
            return false;
        matrix = light->GetViewMatrix(node);
        // Only the matrix, scale and aim are set here; the clip planes stay at 0.1 and 2000.
        scale = light->GetPenumbraAngle() / (s * 90.0);
        const QorWorldNode* child = node->GetChild(0);
        aim = child != nullptr ? child->GetWorldPosition() : node->GetWorldPosition();
        nodeMatrix = true;
        break;
    }
    case QorViewState::kTypeOrbit: {
        // Without its node the orbit turns about the origin.
        const QorWorldNode* node = world_->FindNode(view.orbitNodeId, false);
        const QorVector centre = node != nullptr ? node->GetWorldPosition() : Point(0.0, 0.0, 0.0);
        // Here c.x is a distance, not a coordinate. With the centre at the origin, direction (0,
        // 0, 1) and c.x = 10, the target is (0, 0, -10) and the eye, one direction length further
        // back, (0, 0, -11).
        QorVector e = QorVector::Subtract(centre, QorVector::Scale(view.direction, c.x));
        e.w = 1.0;
        eye = QorVector::Subtract(e, view.direction);
        eye.w = 1.0;
        target = e;
        up = view.up;
        scale = 0.5 / s;
        break;
    }
    default:
        return false;
    }

    if (nodeMatrix) {
        cameraMatrix_ = matrix;
        cameraTarget_ = aim;
    } else {
        cameraMatrix_ = MatrixLookAt(eye, target, up, 0.0);
        cameraTarget_ = eye;
    }
    cameraToWorld_ = cameraMatrix_;
    cameraToWorld_.Invert();
    pixelScaleX_ = scale;
    pixelScaleY_ = scale;
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
    return true;
}
