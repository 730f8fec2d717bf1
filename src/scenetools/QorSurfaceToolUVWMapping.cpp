/*
 * Handles the texture mapping of the one selected record: it opens the editors, copies one mapping
 * channel to another and announces changes. Settings in the record and coordinates in the surface
 * are undone differently, so RecordUndo stores a copy of the record alone, while CopyChannel also
 * stores the surface. MarkAndSend is the common end of the operations that change or refresh the
 * record.
 */
#include "scenetools/QorSurfaceToolUVWMapping.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorUVEditorHost.h"
#include "scene/QorWorldNode.h"

bool QorSurfaceToolUVWMapping::IsAvailable(const QorSurfaceSelection* selected, bool isEditable) {
    // The flag is kept, not tested: a node that is not editable still gets the tool. It is updated
    // even when the answer is false.
    editable = isEditable ? 1 : 0;
    return selected != nullptr && selected->GetSelectedCount() == 1;
}

void QorSurfaceToolUVWMapping::RecordUndo() {
    QorWorldNode* node = GetNode();
    const QorSurfaceInfo* live = GetSurfaceInfo();
    if (node == nullptr || live == nullptr)
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kSurfacesMappingChange, "Surface Mapping Change");
    record->SetTarget(node);
    record->SetId(0, live->GetId());
    QorSurfaceInfo* copy = live->Clone(GetSurfaceInfos());
    copy->SetId(live->GetId());
    copy->SetOwnedByRecord(true);
    record->SetSurfaceInfo(0, copy);
    Push(record);
}

// The record may be null; then nothing is marked, but both messages still go out.
void QorSurfaceToolUVWMapping::MarkAndSend(QorSurfaceInfo* record) const {
    if (record != nullptr)
        record->SetChanged(true);
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}

void QorSurfaceToolUVWMapping::OpenMappingPanel() {
    QorSurfaceInfo* record = GetSurfaceInfo();
    QorWorldNode* node = GetNode();
    if (record == nullptr || node == nullptr)
        return;
    // The title joins both names: node "Hull" and record "Deck" give "Hull (Deck)".
    record->GetMapping().OpenEditor(record, node->GetName() + " (" + record->GetName() + ")");
    MarkAndSend(record);
}

void QorSurfaceToolUVWMapping::CopyChannel(int32_t from, int32_t to) {
    // Valid channels run from 0 to kChannelCount - 1. Copying a channel onto itself would change
    // nothing, so it adds no undo step either.
    if (from == to || from < 0 || from >= kChannelCount || to < 0 || to >= kChannelCount)
        return;
    QorWorldNode* node = GetNode();
    QorSurfaceInfo* live = GetSurfaceInfo();
    QorObject* object = node != nullptr ? GetEditableObject(*node) : nullptr;
    // A missing node, editable Object or selected record each ends in a null surface, so the one
    // test below covers them all before anything is recorded.
    QorSurface* surface = object != nullptr && live != nullptr ? object->FindSurfaceByInfoId(live->GetId()) : nullptr;
    if (surface == nullptr)
        return;
    // The record alone could not bring the coordinates back: the surface as it was goes with it.
    auto* record = new QorHistoryRecord(QorHistoryKind::kSurfacesMappingChange, "Surface Mapping Change");
    record->SetTarget(node);
    record->SetId(0, live->GetId());
    QorSurfaceInfo* copy = live->Clone(GetSurfaceInfos());
    copy->SetId(live->GetId());
    copy->SetOwnedByRecord(true);
    record->SetSurfaceInfo(0, copy);
    // The clone must be taken before CopyMappingChannel overwrites the target channel in place.
    record->SetSurface(0, surface->Clone());
    Push(record);
    surface->CopyMappingChannel(from, to);
    surface->SetGeometryChanged(true);
    surface->SetSecondChanged(true);
    // The stack is evaluated after the surface is marked, since the node's result works on copies
    // that still have the old coordinates.
    EvaluateNode();
    MarkAndSend(live);
}

void QorSurfaceToolUVWMapping::Update() {
    MarkAndSend(GetSurfaceInfo());
}

// Opens the editor for the whole editable Object, not for the selected record; without such an
// Object nothing happens.
void QorSurfaceToolUVWMapping::OpenUVEditor() {
    QorWorldNode* node = GetNode();
    if (QorObject* object = node != nullptr ? GetEditableObject(*node) : nullptr)
        QorUVEditorHost::OpenFor(*object);
}
