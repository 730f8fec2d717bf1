/*
 * Builds an imported file in a private world and resource list, tests the result there, and then
 * hands the same objects to the scene. Run calls the reader and sorts its outcome into success,
 * out of memory or non-finite. MoveInto transfers the resources first, runs the queued material
 * lines, swaps the tokens and only then moves the nodes. It depends on the ids picked at
 * construction, so it declines once the scene has gone past them.
 */
#include "commands/QorImportTrial.h"

#include "command/QorScriptManager.h"
#include "core/QorResource.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportScene.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

std::function<void()>& TeardownHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

QorImportTrial::QorImportTrial() : resources_(nullptr), world_(nullptr) {
    world_.SetResourceManager(&resources_);
    resources_.SetWorld(&world_);
}

QorImportTrial::QorImportTrial(QorGlobal& global, bool newScene) : QorImportTrial() {
    global_ = &global;
    const QorWorld* scene = global.GetWorld();
    // Ids that are free in the scene, so that what is built keeps them when it moves there.
    firstNodeId_ = scene != nullptr ? scene->GetNextId() : 1;
    firstResourceId_ = global.GetResourceManager().GetNextId();
    world_.StartIdsAt(firstNodeId_);
    resources_.SetOuter(nullptr, firstResourceId_);
    materials_ = std::make_unique<QorImportMaterialQueue>(&world_, newScene ? nullptr : &global.GetResourceManager());
}

QorImportTrial::~QorImportTrial() {
    if (TeardownHook())
        TeardownHook()();
    // Members are destroyed in reverse order of declaration, world_ before resources_, so the list
    // lets go of its world pointer before that could dangle.
    resources_.SetWorld(nullptr);
}

void QorImportTrial::SetTeardownHook(std::function<void()> hook) {
    TeardownHook() = std::move(hook);
}

bool QorImportTrial::Run(const std::function<bool()>& read) {
    // Both flags describe the latest run only, so they are cleared before the reader starts.
    outOfMemory_ = false;
    nonFinite_ = false;
    try {
        if (!read())
            return false;
        // This check stays inside the try: its scratch buffer can also run out of memory, and that
        // is then reported as outOfMemory_.
        nonFinite_ = !HoldsOnlyFinite();
        return !nonFinite_;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

bool QorImportTrial::HoldsOnlyFinite() const {
    // Piece by piece into one buffer, so the check holds the largest resource or node, never the file.
    std::vector<uint8_t> scratch;
    // One scope spans both saves, so Met() answers for resources and nodes together.
    const QorChunk::NonFiniteScope note(QorChunk::NonFinite::kNote);
    resources_.SaveEachResource(scratch);
    world_.SaveEachNode(scratch);
    return !note.Met();
}

bool QorImportTrial::MoveInto() {
    if (global_ == nullptr)
        return false;
    QorWorld* scene = global_->GetWorld();
    QorResourceManager& resources = global_->GetResourceManager();
    // A trial that starts at node id 40 is refused when the scene's next id is 41, but accepted at
    // 40, or at 12 after a reset, because the ids from 40 up are still free.
    if (scene == nullptr || scene->GetNextId() > firstNodeId_ || resources.GetNextId() > firstResourceId_)
        return false;
    // Gathered before TakeNodes, because the stack and token passes below must reach the nodes
    // first; the trial's root is left out.
    std::vector<QorWorldNode*> nodes = world_.GetNodes(2, true);
    nodes.erase(std::remove(nodes.begin(), nodes.end(), world_.GetRoot()), nodes.end());

    // From here on the scene's list has changed, so an exception leaves a half-done move for the
    // caller to take out.
    const std::vector<int32_t> ids = resources.TakeFiled(resources_);
    for (int32_t id : ids)
        if (QorResource* resource = resources.Find(id, false); resource != nullptr && resource->GetWorld() == &world_)
            resource->SetWorld(scene);
    for (QorWorldNode* node : nodes)
        node->GetStack().ResourceManagerMoved(&resources_, &resources);

    if (materials_ != nullptr) {
        QorImportScene steps(scene, &global_->GetScriptManager());
        materials_->Run(steps);
        // Tokens can be resolved only after Run has given them materials, and this comes before
        // the announcements so that listeners find final material ids.
        ResolveTokens(nodes, ids);
    }
    scene->TakeNodes(world_);
    resources.AnnounceIds(ids);
    if (materials_ != nullptr)
        for (const char* sender : materials_->GetClosingSenders())
            QorImportScene(scene, nullptr).SendClosingMessages(sender);
    return true;
}

void QorImportTrial::ResolveTokens(const std::vector<QorWorldNode*>& nodes, const std::vector<int32_t>& ids) const {
    for (QorWorldNode* node : nodes) {
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        for (int i = 0; i < records.GetCount(); ++i)
            if (QorSurfaceInfo* record = records.GetAt(i))
                record->SetMaterialId(materials_->Resolve(record->GetMaterialId()));
    }
    const QorResourceManager& resources = global_->GetResourceManager();
    for (int32_t id : ids) {
        // The moved ids cover other kinds of resource too; the cast skips those, and ids that are
        // no longer found.
        auto* object = dynamic_cast<QorObject*>(resources.Find(id, false));
        if (object == nullptr)
            continue;
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(i));
            if (surface == nullptr)
                continue;
            for (int group = 0; group < QorSurfacePolygonal::kGroupCount; ++group)
                if (QorPolyGroup* slot = surface->GetGroup(group))
                    slot->materialId = materials_->Resolve(slot->materialId);
        }
    }
}

bool QorImportTrial::HoldsSomething() const {
    for (const QorWorldNode* node : world_.GetNodes(0, true)) {
        switch (node->GetKind()) {
        case QorWorldNode::kKindCamera:
        case QorWorldNode::kKindLight:
            return true;
        case QorWorldNode::kKindObject: {
            // An object whose constructor resource is missing, is no QorObject or has zero
            // triangles does not settle the answer; the search goes on.
            const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource());
            if (object != nullptr && object->GetTriangleCount() > 0)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}
