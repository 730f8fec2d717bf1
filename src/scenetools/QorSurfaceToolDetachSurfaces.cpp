/*
 * Moves the selected surfaces out of a node's editable Object into a new node under the same
 * parent. Detach first checks all it needs, then makes the node, fills a new Object with clones of
 * the surfaces and records, and moves the originals into the undo record. The new Object then
 * becomes the resource of an editable constructor on the new node's stack. Both stacks are
 * evaluated at the end, the new node's first, and the page and the world tree are refreshed after
 * that.
 */
#include "scenetools/QorSurfaceToolDetachSurfaces.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceMoveRecord.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// Used for the Object that loses surfaces and for the one that receives them; an Object without a
// generic surface is left alone.
void MarkChanged(QorObject& object) {
    if (QorSurfaceGeneric* generic = object.GetGenericSurface()) {
        generic->SetGeometryChanged(true);
        generic->SetSecondChanged(true);
    }
}

} // namespace

bool QorSurfaceToolDetachSurfaces::IsAvailable(const QorSurfaceSelection* selected, bool editable) {
    return selected != nullptr && selected->GetSelectedCount() > 0 && editable;
}

QorWorldNode* QorSurfaceToolDetachSurfaces::Detach() {
    const std::vector<int32_t> ids = CopySelectedIds();
    QorWorldNode* made = nullptr;
    if (!ids.empty()) {
        QorWorldNode* node = GetNode();
        QorObject* object = node != nullptr ? GetEditableObject(*node) : nullptr;
        QorWorld* world = node != nullptr ? node->GetWorld() : nullptr;
        // The descriptor is looked up before anything changes, because the new node cannot get its
        // editable constructor without it. Returning here leaves the scene and the history
        // untouched.
        const QorModifierDescriptor* descriptor =
            QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCollapsed::kClassId);
        if (object == nullptr || world == nullptr || descriptor == nullptr)
            return nullptr;
        QorSurfaceInfoList* records = GetSurfaceInfos();
        const auto surfaces = object->MapSurfacesByInfoId();
        std::unordered_map<int32_t, const QorSurfaceInfo*> recordsById;
        // try_emplace keeps the first record if two in the list share an id.
        for (int i = 0; i < records->GetCount(); ++i)
            recordsById.try_emplace(records->GetAt(i)->GetId(), records->GetAt(i));
        // The selection in its order, each surface once, without those that are not there.
        std::vector<int32_t> moving;
        std::unordered_set<int32_t> present;
        for (int32_t id : ids) {
            // An id needs both a surface and a record, since both are cloned below. The insert
            // comes last and filters repeats: a selection of 5, 2, 5, 8 with no record for 8 gives
            // moving 5, 2. The vector keeps the order for the clones, while the set serves the
            // removals.
            if (surfaces.count(id) != 0 && recordsById.count(id) != 0 && present.insert(id).second)
                moving.push_back(id);
        }
        if (!moving.empty()) {
            // A node without a parent gets its new sibling under the world's root.
            QorWorldNode* parent = node->GetParent() != nullptr ? node->GetParent() : world->GetRoot();
            made = new QorWorldNode(world, parent, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, kObjectTypeCode,
                                    QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
            made->GetTransform().CopyFrom(node->GetTransform());
            made->SetName(newNodeName);
            // The parent hands its world matrix down, so the surfaces stay where they were.
            parent->AddChild(made);

            auto* record = new QorHistoryRecord(QorHistoryKind::kDetachSurfaces, "Detach Surfaces");
            record->SetTarget(node);
            // The undo record refers to both nodes: the source is its target and the new node sits
            // in slot 1.
            record->SetNode(1, made);

            QorSurfaceInfoList& madeRecords = made->GetSurfaceInfos();
            auto* detached = new QorObject(world, made->GetId());
            for (int32_t id : moving) {
                QorSurface* copy = surfaces.at(id)->Clone();
                if (copy == nullptr)
                    continue;
                // The cloned record joins the new node's list, and the id that Add returns is
                // written to the cloned surface. The old id belongs to the source node's list, so
                // the surface must be linked to its record again here.
                copy->SetSurfaceInfoId(madeRecords.Add(recordsById.at(id)->Clone(&madeRecords)));
                copy->SetSurfaceInfoList(&madeRecords);
                detached->AddSurface(copy);
            }
            // The new node holds copies; the originals go into the record, which undo puts back.
            QorSurfaceMoveRecord::SetPutBack(*record, object->TakeSurfacesByInfoIds(present),
                                             records->TakeByIds(present));
            Push(record);
            MarkChanged(*object);

            // The volume keeps its type and is fitted to the box of the detached surfaces; the
            // identity matrix keeps that box in the Object's own coordinates.
            if (QorBoundingVolume* volume = detached->GetGenericSurface()->GetBoundingVolume())
                volume->SetFromBox(volume->GetType(), detached->GetBoundingBox(MatrixIdentity()));
            QorModifierStack& stack = made->GetStack();
            if (QorResourceManager* manager = stack.GetResourceManager())
                manager->Add(detached);
            detached->LinkSurfacesToNode();
            MarkChanged(*detached);
            auto* constructor = static_cast<QorModifierCtrCollapsed*>(descriptor->Create(&stack, 0));
            constructor->AddCollapsedName(kCollapsedName);
            // The constructor needs its resource before the stack is evaluated, because the new
            // node's surfaces come from it.
            constructor->SetResource(detached);
            stack.Append(constructor, descriptor, -1);
            stack.Evaluate();
            // The source only lost surfaces, so no id is named as changed.
            EvaluateKeepingCopies(*node, {});
        }
    }
    Rebuild();
    Send(kSenderName, QOR_MESSAGE_UI_WORLD_TREE_UPDATE, kBroadcastParam);
    Send(kSenderName, QOR_MESSAGE_UI_VIEW_UPDATE, kBroadcastParam);
    return made;
}
