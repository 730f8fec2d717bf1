/*
 * Keeps a hidden clone of the whole surface as its undo step and builds the step's description.
 * RecordUndo has to run before the edit, since the clone holds the surface as it is at the call;
 * QorSurfaceUndoText only reads names, and a missing node or info gives an empty name.
 */
#include "scene/QorSurface.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceUndoText.h"
#include "scene/QorWorldNode.h"

void QorSurface::RecordUndo(const QorString& action) {
    if (undoEnabled_ == 0) {
        // A zero flag skips a single record: this call uses it up, so the next one records again.
        undoEnabled_ = 1;
        return;
    }
    int32_t kind = 0;
    if (kind_ == kPolygonal)
        kind = kUndoPolygonal;
    else if (kind_ == kNURBS)
        kind = kUndoNURBS;
    else
        return;
    QorHistoryManager* manager = GetHistoryManager();
    if (manager == nullptr)
        return;

    QorWorldNode* node = list_ != nullptr ? list_->GetOwner() : nullptr;
    auto* record = new QorHistoryRecord(kind, QorSurfaceUndoText(*this, action));
    record->SetTarget(node);
    record->SetSurface(0, this);
    QorSurface* copy = Clone();
    // Without a clone the record is still pushed, with slot 1 left unset.
    if (copy != nullptr) {
        copy->SetHidden(true);
        record->SetSurface(1, copy);
    }
    record->SetFirstString(action);
    manager->PushUndo(record);
}

QorString QorSurfaceUndoText(const QorSurface& surface, const QorString& action) {
    const QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    const QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr;
    const QorSurfaceInfo* info = surface.GetSurfaceInfo();
    const QorString nodeName = node != nullptr ? node->GetName() : QorString();
    const QorString recordName = info != nullptr ? info->GetName() : QorString();
    return QorString("Surface - ") + nodeName + ":" + recordName + " - " + action;
}
