/*
 * Gathers from the scene what a camera, spotlight or orbit view needs, and returns it by value.
 * Find picks the node by the record's view type and checks its resource before ReadNode fills the
 * shared fields, so a failed lookup returns the defaults with found still false.
 */
#include "raster/QorViewEye.h"

#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

void ReadNode(const QorWorldNode& node, QorViewEye& eye) {
    eye.found = true;
    eye.name = node.GetName();
    eye.position = node.GetWorldPosition();
    // A node without children keeps the default target and hasTarget false.
    if (const QorWorldNode* target = node.GetChildCount() > 0 ? node.GetChild(0) : nullptr) {
        eye.hasTarget = true;
        eye.target = target->GetWorldPosition();
    }
}

} // namespace

QorViewEye QorViewEye::Find(const QorWorld* world, const QorViewState& state) {
    QorViewEye eye;
    if (world == nullptr)
        return eye;
    switch (state.viewType) {
    case QorViewState::kTypeCamera: {
        const QorWorldNode* node = world->FindNode(state.cameraNodeId, false);
        const auto* camera = node != nullptr ? dynamic_cast<const QorCamera*>(node->GetCameraResource()) : nullptr;
        if (camera == nullptr)
            return eye;
        ReadNode(*node, eye);
        eye.up = camera->GetUpVector();
        eye.angle = camera->GetFovVertical();
        eye.nearPlane = camera->GetNearPlane();
        eye.farPlane = camera->GetFarPlane();
        eye.viewMatrix = camera->GetViewMatrix(node);
        break;
    }
    case QorViewState::kTypeSpotlight: {
        const QorWorldNode* node = world->FindNode(state.lightNodeId, false);
        const auto* light = node != nullptr ? dynamic_cast<const QorLight*>(node->GetLightResource()) : nullptr;
        if (light == nullptr)
            return eye;
        ReadNode(*node, eye);
        eye.angle = light->GetConeAngle();
        // The clip planes of a spotlight view are fixed here, while the cone angle and matrix come
        // from the light.
        eye.nearPlane = 0.1;
        eye.farPlane = 1024.0;
        eye.viewMatrix = light->GetViewMatrix(node);
        break;
    }
    // An orbit needs no resource; its angle, planes and matrix keep their defaults.
    case QorViewState::kTypeOrbit:
        if (const QorWorldNode* node = world->FindNode(state.orbitNodeId, false))
            ReadNode(*node, eye);
        break;
    default:
        break;
    }
    return eye;
}
