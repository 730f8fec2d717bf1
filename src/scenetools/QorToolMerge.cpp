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

namespace {

// The Object the editable-resource constructor at entry 0 holds.
QorObject* CollapsedObject(QorWorldNode& node) {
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

void QorToolMerge::Reset() {
    transformSources = 1;
    name = kDefaultName;
}

void QorToolMerge::AddSource(QorWorldNode* node) {
    if (node != nullptr && !Contains(node))
        sources_.push_back(node);
}

void QorToolMerge::RemoveSource(QorWorldNode* node) {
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

QorWorldNode* QorToolMerge::Execute() {
    if (sources_.size() < 2 || context_.world == nullptr)
        return nullptr;
    QorWorldNode* first = sources_[0];
    QorWorldNode* parent = first->GetParent() != nullptr ? first->GetParent() : context_.world->GetRoot();
    QorWorldNode* merged = first->Clone();
    merged->SetName(name);
    QorObject* object = merged->GetStack().Collapse(nullptr) ? CollapsedObject(*merged) : nullptr;
    if (object == nullptr) {
        // Nothing was recorded or shown: the clone goes as it came.
        merged->Destroy();
        return nullptr;
    }
    const bool bake = transformSources != 0;
    if (bake) {
        object->Transform(merged->GetWorldMatrix());
        QorNodeXForm& transform = merged->GetTransform();
        // The copy of a keyed node would go back to its keys, moving the baked geometry again.
        transform.ClearPlacementKeys();
        transform.SetPivot(0.0, 0.0, 0.0, 1.0);
        transform.SetScale(1.0, 1.0, 1.0, 0.0);
        transform.SetRotate(0.0, 0.0, 0.0, 0.0);
        transform.SetTranslate(0.0, 0.0, 0.0, 1.0);
        merged->UpdateTransform();
    }
    QorSurfaceInfoList& infos = merged->GetSurfaceInfos();
    for (size_t i = 1; i < sources_.size(); ++i) {
        QorWorldNode* node = sources_[i];
        // A node whose stack does not end in an Object has nothing to give.
        const QorObject* result = ResultObject(*node);
        if (result == nullptr)
            continue;
        for (int s = 0; s < result->GetSurfaceCount(); ++s) {
            const QorSurface* surface = result->GetSurface(s);
            QorSurface* copy = surface->Clone();
            if (const QorSurfaceInfo* info = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId()))
                copy->SetSurfaceInfoId(infos.Add(info->Clone(&infos)));
            object->AddSurface(copy);
            if (bake) {
                copy->Transform(node->GetWorldMatrix());
                if (QorBoundingVolume* volume = copy->GetBoundingVolume())
                    volume->SetFromBox(volume->GetType(), copy->GetBoundingBox(MatrixIdentity()));
            }
        }
    }
    object->LinkSurfacesToNode();
    merged->GetStack().Evaluate();
    merged->SetParent(parent);
    parent->AddChild(merged);
    auto* record = new QorHistoryRecord(QorHistoryKind::kToolMerge, "Tool Merge Objects");
    record->SetNode(0, merged);
    Push(record);
    if (context_.selection != nullptr)
        context_.selection->SelectOnly(merged->GetId());
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    return merged;
}
