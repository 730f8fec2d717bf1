#include "viewport/QorGLSceneDraw.h"

#include "engine/QorGlobal.h"
#include "raster/QorViewIsolation.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"

namespace {

// The front view's record, or a default front view when none shows the front.
QorViewState FrontView(const QorGlobal& global) {
    for (int i = 0; i < QorGlobal::kViewCount; ++i) {
        const QorViewState* state = global.GetViewState(i);
        if (state != nullptr && state->viewType == QorViewState::kTypeFront) {
            QorViewState copy;
            copy.centre = state->centre;
            copy.direction = state->direction;
            copy.up = state->up;
            copy.zoom = state->zoom;
            return copy;
        }
    }
    return QorViewState();
}

} // namespace

void QorGLSceneDraw::SetUpFrontView(QorDrawingSystem& system, const QorGlobal& global, const QorViewState* own,
                                    int width, int height) {
    if (own != nullptr) {
        system.shadingMode = own->shadingMode;
        system.specular = own->specular != 0;
        system.edgedFaces = own->edgedFaces != 0;
        system.laserGrid = own->shadingMode == 3;
    }
    const QorViewState front = FrontView(global);
    QorVector direction = front.direction.Normalized();
    if (direction.Length() == 0.0)
        direction = QorVector(0.0, 0.0, 1.0, 0.0);
    direction.w = 0.0;
    // Halfway into the depth range, so the scene around the centre lies in front and behind.
    const double distance = 1024.0;
    const QorVector position(front.centre.x - direction.x * distance, front.centre.y - direction.y * distance,
                             front.centre.z - direction.z * distance, 1.0);
    system.SetCamera(position, direction, front.up, width * front.zoom.x, height * front.zoom.y);
    system.DisableLights();
    system.SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);
    system.SetDirectionalLight(0, direction, QorColor{0.7f, 0.7f, 0.7f, 1.0f});
}

void QorGLSceneDraw::AppendScene(QorDrawingSystem& system, QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    if (world == nullptr)
        return;
    // The surface open in the polygonal or NURBS editor is drawn by the editor, live; the node's
    // own mesh of it would show it where it was before the edits.
    const QorOverlayIsolation isolation = QorViewIsolationOf(global);
    const bool surfaceEditor = isolation.editorKind == QorOverlayIsolation::kPolygonEditor ||
                               isolation.editorKind == QorOverlayIsolation::kNURBSEditor;
    for (QorWorldNode* node : world->GetNodes(0, false)) {
        if (node == nullptr || node->GetKind() != QorWorldNode::kKindObject ||
            node->GetRole() == QorWorldNode::kRoleRoot)
            continue;
        const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties());
        if (properties != nullptr && properties->displayType == QorNodePropertiesObject::kDisplayHide)
            continue;
        auto* object =
            dynamic_cast<QorObject*>(global.GetResourceManager().Find(node->GetStack().GetDisplayedResultId(), false));
        if (object == nullptr || object->GetSurfaceCount() == 0)
            continue;
        const bool boxes = properties != nullptr && properties->displayType != QorNodePropertiesObject::kDisplayAll;
        system.AddDrawCommand(new QorGLDrawTransform(system, -1, node->GetWorldMatrix()));
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            QorSurface* surface = object->GetSurface(i);
            if (surface == nullptr)
                continue;
            const QorSurfaceInfo* record = surface->GetSurfaceInfo();
            if (surfaceEditor && node->GetId() == isolation.editedNodeId && record != nullptr &&
                record->GetId() == isolation.editedSurfaceId)
                continue;
            system.AddDrawCommand(
                new QorGLDrawMaterial(system, node->GetId(), record != nullptr ? record->GetMaterialId() : -1));
            const bool box = boxes || (record != nullptr && record->IsDisplayAsBox());
            system.AddDrawCommand(new QorGLDrawSurface(system, surface, 0, box ? 1 : 0));
        }
    }
}
