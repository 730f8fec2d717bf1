/*
 * Edits the name, material and shading switches held in the surface records, leaving the geometry
 * and the node's stack alone. Each setter takes the same path: RecordUndo stores copies of the
 * records, the live ones are changed and marked, the surface list is refreshed and messages go
 * out. That order matters, because the copies are taken from the live records.
 */
#include "scenetools/QorSurfaceToolProperties.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorldNode.h"

// The editable flag is ignored: these settings live in the records, so the tool also applies to a
// node without an editable Object.
bool QorSurfaceToolProperties::IsAvailable(const QorSurfaceSelection* selected, bool) {
    return selected != nullptr && selected->GetSelectedCount() > 0;
}

void QorSurfaceToolProperties::RecordUndo() {
    QorWorldNode* node = GetNode();
    QorSurfaceInfoList* records = GetSurfaceInfos();
    if (node == nullptr || records == nullptr)
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kSurfacesPropertiesChange, "Surface(s) Properties Change");
    record->SetTarget(node);
    // Every record of the node is copied, not just the selected ones, and slot i holds the copy of
    // the record at position i. Each copy takes the id of its original, so it can still be matched
    // to it.
    for (int i = 0; i < records->GetCount(); ++i) {
        const QorSurfaceInfo* live = records->GetAt(i);
        QorSurfaceInfo* copy = live->Clone(records);
        copy->SetId(live->GetId());
        copy->SetOwnedByRecord(true);
        record->SetSurfaceInfo(i, copy);
    }
    Push(record);
}

void QorSurfaceToolProperties::SetName(const QorString& name) {
    QorSurfaceInfo* selected = GetSelectedCount() == 1 ? GetSelected(0) : nullptr;
    if (selected == nullptr)
        return;
    RecordUndo();
    selected->SetName(name);
    selected->SetChanged(true);
    UpdateSurfaceList();
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}

// Shared by the setters below; apply makes one change to one record. RecordUndo runs once before
// the loop, so changing five selected records gives a single undo step.
template <typename Apply> void QorSurfaceToolProperties::SetFlag(Apply&& apply) {
    RecordUndo();
    for (int i = 0; i < GetSelectedCount(); ++i) {
        if (QorSurfaceInfo* record = GetSelected(i)) {
            apply(*record);
            record->SetChanged(true);
        }
    }
    UpdateSurfaceList();
}

void QorSurfaceToolProperties::SetMaterial(int32_t materialId) {
    SetFlag([materialId](QorSurfaceInfo& record) { record.SetMaterialId(materialId); });
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
    // A material change has this third message, sent with the broadcast parameter where the other
    // two pass 1.
    Send(kClassName, QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR, kBroadcastParam);
}

void QorSurfaceToolProperties::SetSmoothShading(int32_t on) {
    // Any nonzero value switches the flag on, so 2 acts like 1; the three setters below treat
    // their argument the same way.
    SetFlag([on](QorSurfaceInfo& record) { record.SetSmooth(on != 0); });
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}

void QorSurfaceToolProperties::SetFlipNormals(int32_t on) {
    SetFlag([on](QorSurfaceInfo& record) { record.SetFlipNormals(on != 0); });
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}

void QorSurfaceToolProperties::SetDoubleSided(int32_t on) {
    SetFlag([on](QorSurfaceInfo& record) { record.SetDoubleSided(on != 0); });
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}

void QorSurfaceToolProperties::SetShowAsBox(int32_t on) {
    SetFlag([on](QorSurfaceInfo& record) { record.SetDisplayAsBox(on != 0); });
    Send(kClassName, QOR_MESSAGE_UI_VIEW_UPDATE, 1);
    Send(kClassName, QOR_MESSAGE_SURFACE_CHANGED, 1);
}
