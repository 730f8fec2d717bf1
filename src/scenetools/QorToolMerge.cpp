/*
 * Clones the first listed node, collapses the clone's stack into an editable Object and adds
 * cloned surfaces of the remaining nodes to it. The constructor fills sources_ from the selection
 * and the Add and Remove methods edit it; its order matters, as entry 0 supplies the base and the
 * parent. Execute runs the sequence: it notes the id counters, clones, lets Build fill the node
 * while it is still outside the tree, then inserts and records it. An exception from Build onwards
 * takes the node out again and hands the counters back before it reaches the caller.
 */
#include "scenetools/QorToolMerge.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <memory>

namespace {

// The Object the editable-resource constructor at entry 0 holds.
QorObject* CollapsedObject(QorWorldNode& node) {
    // Null covers three cases: an empty stack, an entry 0 that is another kind of modifier, and a
    // constructor whose resource is not a QorObject.
    QorModifierStack& stack = node.GetStack();
    if (stack.GetCount() < 1)
        return nullptr;
    auto* constructor = dynamic_cast<QorModifierCtrCollapsed*>(stack.GetEntry(0)->modifier);
    return constructor != nullptr ? dynamic_cast<QorObject*>(constructor->GetResource()) : nullptr;
}
} // namespace

QorToolMerge::QorToolMerge(const QorSceneToolContext& context) : QorSceneTool(context) {
    for (QorWorldNode* node : SelectedNodes()) {
        if (IsObjectSource(*node))
            AddSource(node);
    }
    Reset();
}

// The source list is left alone, so a Revert resets the options but keeps the picked nodes.
void QorToolMerge::Reset() {
    transformSources = 1;
    name = kDefaultName;
}

void QorToolMerge::AddSource(QorWorldNode* node) {
    if (node != nullptr && !Contains(node))
        sources_.push_back(node);
}

void QorToolMerge::RemoveSource(QorWorldNode* node) {
    // AddSource admits no duplicates, so at most one entry goes; a node that is not listed changes
    // nothing.
    sources_.erase(std::remove(sources_.begin(), sources_.end(), node), sources_.end());
}

void QorToolMerge::RemoveSourceAt(int index) {
    if (index >= 0 && index < GetSourceCount())
        sources_.erase(sources_.begin() + index);
}

bool QorToolMerge::Contains(const QorWorldNode* node) const {
    return std::find(sources_.begin(), sources_.end(), node) != sources_.end();
}

QorWorldNode* QorToolMerge::GetSource(int index) const {
    return index >= 0 && index < GetSourceCount() ? sources_[static_cast<size_t>(index)] : nullptr;
}

bool QorToolMerge::Build(QorWorldNode& merged) const {
    merged.SetName(name);
    QorObject* object = merged.GetStack().Collapse(nullptr) ? CollapsedObject(merged) : nullptr;
    if (object == nullptr)
        return false;
    const bool bake = transformSources != 0;
    if (bake) {
        // The geometry takes over the world matrix, which must be read before the placement is
        // made neutral below; otherwise the node's own placement would apply twice. In a node
        // merely moved by 5, a vertex at x = 1 is stored at 6 and the node keeps translation 0.
        object->Transform(merged.GetWorldMatrix());
        QorNodeXForm& transform = merged.GetTransform();
        // The copy of a keyed node would go back to its keys, moving the baked geometry again.
        transform.ClearPlacementKeys();
        transform.SetPivot(0.0, 0.0, 0.0, 1.0);
        transform.SetScale(1.0, 1.0, 1.0, 0.0);
        transform.SetRotate(0.0, 0.0, 0.0, 0.0);
        transform.SetTranslate(0.0, 0.0, 0.0, 1.0);
        merged.UpdateTransform();
    }
    QorSurfaceInfoList& infos = merged.GetSurfaceInfos();
    // Starts at 1 because the geometry of source 0 is already in the collapsed Object.
    for (size_t i = 1; i < sources_.size(); ++i) {
        QorWorldNode* node = sources_[i];
        // A node whose stack does not end in an Object has nothing to give.
        const QorObject* result = ResultObject(*node);
        if (result == nullptr)
            continue;
        for (int s = 0; s < result->GetSurfaceCount(); ++s) {
            const QorSurface* surface = result->GetSurface(s);
            QorSurface* copy = surface->Clone();
            // A surface info id refers to the list of its own node. The entry is therefore cloned
            // into the merged node's list, and the copy is pointed at the id that Add returns.
            if (const QorSurfaceInfo* info = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId()))
                copy->SetSurfaceInfoId(infos.Add(info->Clone(&infos)));
            object->AddSurface(copy);
            if (bake) {
                // Without baking, the copy keeps its local coordinates and follows the merged
                // node's placement instead of that of the node it came from.
                copy->Transform(node->GetWorldMatrix());
                // The volume was fitted to the geometry before it moved, so it is rebuilt from the
                // new box with its type kept.
                if (QorBoundingVolume* volume = copy->GetBoundingVolume())
                    volume->SetFromBox(volume->GetType(), copy->GetBoundingBox(MatrixIdentity()));
            }
        }
    }
    // Linking and evaluating come after the loop, so that the added surfaces and their infos take
    // part.
    object->LinkSurfacesToNode();
    merged.GetStack().Evaluate();
    return true;
}

QorWorldNode* QorToolMerge::Execute() {
    if (sources_.size() < 2 || context_.world == nullptr)
        return nullptr;
    QorWorldNode* first = sources_[0];
    QorWorldNode* parent = first->GetParent() != nullptr ? first->GetParent() : context_.world->GetRoot();
    // Both counters are read before the clone exists; the catch block needs these earlier values
    // to give back what the merge used.
    const int32_t firstId = context_.world->GetNextId();
    QorResourceManager* resources = context_.world->GetResourceManager();
    const int32_t persistentHigh = resources != nullptr ? resources->GetPersistentHigh() : 0;
    QorWorldNode* merged = first->Clone();
    // Built whole beside the tree and recorded as it goes in: a merge that runs out of memory
    // leaves no node and no node or resource id used. Held while it goes in: a record dropped on the way must not
    // take it with it.
    merged->AddRef();
    try {
        if (!Build(*merged)) {
            // Nothing was recorded or shown: the clone goes as it came.
            merged->Release();
            return nullptr;
        }
        merged->SetParent(parent);
        // Allocated before AddChild, so that running out of memory here finds the tree untouched;
        // until Push takes it, unique_ptr deletes the record if a step throws.
        auto record = std::make_unique<QorHistoryRecord>(QorHistoryKind::kToolMerge, "Tool Merge Objects");
        record->SetNode(0, merged);
        parent->AddChild(merged);
        Push(record.release());
    } catch (...) {
        // The exception may have come before or after AddChild, so the node is detached only if
        // the parent really lists it.
        if (parent->FindChildById(merged->GetId()) == merged)
            parent->RemoveChildById(merged->GetId(), true);
        merged->Release();
        context_.world->GiveBackIds(firstId);
        if (resources != nullptr)
            resources->GiveBackPersistentHigh(persistentHigh);
        throw;
    }
    merged->Release();
    if (context_.selection != nullptr)
        context_.selection->SelectOnly(merged->GetId());
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    return merged;
}
