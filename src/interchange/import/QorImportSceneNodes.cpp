// The light, camera and placement steps of the importers that keep a node list.

#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorBoundingBox.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

// A node and its target share kind and role, so each has a type code of its own.
constexpr int32_t kLightTypeCode = 2;
constexpr int32_t kLightTargetTypeCode = 9;
constexpr int32_t kCameraTypeCode = 1;
constexpr int32_t kCameraTargetTypeCode = 8;
constexpr const char* kTargetName = "Target";

// No scale, centre or flip is applied here, so file points have to be transformed before they come
// in.
void Place(QorNodeXForm& transform, const QorVector& p) {
    transform.SetTranslate(p.x, p.y, p.z, 0.0);
    transform.SetPivot(p.x, p.y, p.z, 0.0);
}

// A node of the kind with its "Target" child at the target point; the node is parented to the
// root only when placed.
QorWorldNode* CreateWithTarget(QorWorld* world, int32_t kind, int32_t typeCode, uint16_t tag, int32_t targetTypeCode,
                               const QorString& name, const QorVector& position, const QorVector& target) {
    // Checked before anything is allocated, so a missing world or root returns null with nothing
    // to release.
    QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    if (root == nullptr)
        return nullptr;
    // The root is passed in but not given the node as a child; PlaceNodes does that and sets the
    // final parent, which may be a group.
    auto* node =
        new QorWorldNode(world, root, kind, QorWorldNode::kRoleLeaf, typeCode, QorNodeProperties::CreateForTag(tag));
    auto* child = new QorWorldNode(world, node, kind, QorWorldNode::kRoleLeaf, targetTypeCode, new QorNodeProperties());
    node->SetName(name);
    child->SetName(kTargetName);
    Place(child->GetTransform(), target);
    child->SetTargetMode(QorWorldNode::kTargetTarget);
    Place(node->GetTransform(), position);
    node->SetTargetMode(QorWorldNode::kTargetComplex);
    node->AddChild(child);
    node->SetParentMatrix(MatrixIdentity());
    return node;
}

} // namespace

QorWorldNode* QorImportScene::CreateLightNode(const QorString& name, const QorImportSettings& settings, double x,
                                              double y, double z) const {
    // The position goes through centre, scale and flip, while the target is a fixed point none of
    // them touch: with scale 2, centre (1, 0, 0) and no flip, a light at (3, 4, 5) lands at (4, 8,
    // 10) and its target stays at (0, -1, 0).
    QorWorldNode* node = CreateWithTarget(world_, QorWorldNode::kKindLight, kLightTypeCode,
                                          QorNodeProperties::kTagLight, kLightTargetTypeCode, name,
                                          settings.TransformPoint(x, y, z, 1.0, true), QorVector(0.0, -1.0, 0.0, 0.0));
    if (node == nullptr)
        return nullptr;
    QorModifierStack& stack = node->GetStack();
    const QorModifierDescriptor* descriptor =
        QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrLight::kClassId);
    // GetLight looks for this constructor at entry 0, so it has to be the first modifier on the
    // stack.
    stack.Append(new QorModifierCtrLight(&stack, descriptor, QorModifierCtrLight::kPoint, 0), descriptor, -1);
    stack.Evaluate();
    return node;
}

QorWorldNode* QorImportScene::CreateCameraNode(const QorString& name, const QorImportSettings& settings,
                                               const QorVector& position, const QorVector& target) const {
    // Unlike a light's target, this one is given by the caller and takes the same transform as the
    // position, so the two keep their relation under scale, centre and flip.
    QorWorldNode* node = CreateWithTarget(world_, QorWorldNode::kKindCamera, kCameraTypeCode,
                                          QorNodeProperties::kTagCamera, kCameraTargetTypeCode, name,
                                          settings.TransformPoint(position.x, position.y, position.z, 1.0, true),
                                          settings.TransformPoint(target.x, target.y, target.z, 1.0, true));
    if (node == nullptr)
        return nullptr;
    QorModifierStack& stack = node->GetStack();
    const QorModifierDescriptor* descriptor =
        QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCamera::kClassId);
    stack.Append(new QorModifierCtrCamera(&stack, descriptor, 0), descriptor, -1);
    stack.Evaluate();
    return node;
}

QorLight* QorImportScene::GetLight(QorWorldNode* node) {
    QorModifierStackEntry* entry = node != nullptr ? node->GetStack().GetEntry(0) : nullptr;
    // An entry of another modifier class fails the cast and gives null, so a camera or mesh node
    // can be passed too.
    auto* constructor = entry != nullptr ? dynamic_cast<QorModifierCtrLight*>(entry->modifier) : nullptr;
    return constructor != nullptr ? constructor->GetLight() : nullptr;
}

QorCamera* QorImportScene::GetCamera(QorWorldNode* node) {
    QorModifierStackEntry* entry = node != nullptr ? node->GetStack().GetEntry(0) : nullptr;
    auto* constructor = entry != nullptr ? dynamic_cast<QorModifierCtrCamera*>(entry->modifier) : nullptr;
    return constructor != nullptr ? constructor->GetCamera() : nullptr;
}

QorObject* QorImportScene::GetHeldObject(QorWorldNode* node) {
    QorModifierStackEntry* entry = node != nullptr ? node->GetStack().GetEntry(0) : nullptr;
    auto* constructor = entry != nullptr ? dynamic_cast<QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
    QorResource* resource = constructor != nullptr ? constructor->GetResource() : nullptr;
    // The kind is checked before the cast; ResetTransform takes a null from here as its sign to
    // leave the node alone.
    return resource != nullptr && resource->GetKind() == QorResource::kObject ? dynamic_cast<QorObject*>(resource)
                                                                              : nullptr;
}

// Has to run after the vertices have moved, since the boxes are taken from the surfaces as they
// stand. Surfaces without a volume are skipped; the object itself must not be null.
void QorImportScene::RefreshVolumes(QorObject* object) {
    for (int s = 0; s < object->GetSurfaceCount(); ++s) {
        QorSurface* surface = object->GetSurface(s);
        if (QorBoundingVolume* volume = surface->GetBoundingVolume())
            volume->SetFromBox(QorBoundingVolume::kTypeBox, surface->GetBoundingBox(MatrixIdentity()));
    }
    if (QorSurfaceGeneric* generic = object->GetGenericSurface())
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(QorBoundingVolume::kTypeBox, object->GetBoundingBox(MatrixIdentity()));
}

void QorImportScene::ResetTransform(QorWorldNode* node) {
    QorObject* object = GetHeldObject(node);
    if (object == nullptr)
        return;
    // The matrix is copied before the transform is cleared, since the surfaces need the old one.
    // Under a pure shift of (5, 0, 0), a vertex at (1, 0, 0) becomes (6, 0, 0) and the node
    // returns to the origin, so the mesh stays where it was.
    const QorMatrix world = node->GetWorldMatrix();
    for (int s = 0; s < object->GetSurfaceCount(); ++s)
        object->GetSurface(s)->Transform(world);
    RefreshVolumes(object);
    QorNodeXForm& transform = node->GetTransform();
    transform.SetTranslate(0.0, 0.0, 0.0, 0.0);
    transform.SetRotate(0.0, 0.0, 0.0, 0.0);
    transform.SetScale(1.0, 1.0, 1.0, 0.0);
    transform.SetPivot(0.0, 0.0, 0.0, 1.0);
    transform.UpdateMatrices();
    // The cached result still holds the surfaces as they were.
    node->GetStack().Evaluate();
}

void QorImportScene::PlaceNodes(std::vector<QorWorldNode*>& nodes, QorWorldNode* group, bool resetTransforms) const {
    QorWorldNode* parent = group != nullptr ? group : GetRoot();
    for (QorWorldNode* node : nodes) {
        // Done before the parent link, so the surfaces take the world matrix the node had before
        // placement. Lights and cameras hold no Object and keep their transform.
        if (resetTransforms)
            ResetTransform(node);
        if (parent == nullptr)
            continue;
        parent->AddChild(node);
        node->SetParent(parent);
        // Comes last so that the update sees the parent just set, not the root the node was
        // created with.
        node->UpdateTransform();
    }
    // Emptied so that a second call with the same list cannot add the nodes twice.
    nodes.clear();
}
