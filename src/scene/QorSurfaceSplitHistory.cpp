#include "scene/QorSurfaceSplitHistory.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

namespace QorSurfaceSplitHistory {

namespace {

constexpr int kObjectSlot = 0;
constexpr int kPartSlot = 2;
constexpr int kInfoSlot = 0;

} // namespace

void Attach(QorHistoryRecord& record, QorObject& object, QorSurface& part) {
    record.SetResource(kObjectSlot, &object);
    record.SetSurface(kPartSlot, &part);
}

bool HoldsPart(const QorHistoryRecord& record) {
    return record.GetSurface(kPartSlot) != nullptr && dynamic_cast<QorObject*>(record.GetResource(kObjectSlot));
}

void Perform(const QorHistoryRecord& record, QorHistoryRecord& counter) {
    auto* object = dynamic_cast<QorObject*>(record.GetResource(kObjectSlot));
    QorSurface* part = record.GetSurface(kPartSlot);
    QorSurfaceInfoList* list = part != nullptr ? part->GetSurfaceInfoList() : nullptr;
    if (object == nullptr || part == nullptr || list == nullptr)
        return;
    counter.SetResource(kObjectSlot, object);
    counter.SetSurface(kPartSlot, part);
    const int32_t id = part->GetSurfaceInfoId();
    if (object->FindSurfaceByInfoId(id) == part) {
        if (QorSurfaceInfo* live = list->FindById(id)) {
            QorSurfaceInfo* copy = live->Clone(list);
            copy->SetId(id);
            copy->SetOwnedByRecord(true);
            counter.SetSurfaceInfo(kInfoSlot, copy);
            list->Remove(live);
            // As an undone add does: the scene saves as before the split.
            list->GiveBackIds(id);
        }
        // The records keep the part alive while it is out of the Object.
        object->RemoveSurfacesByInfoId(id);
        return;
    }
    if (const QorSurfaceInfo* saved = record.GetSurfaceInfo(kInfoSlot)) {
        QorSurfaceInfo* copy = saved->Clone(list);
        copy->SetOwnedByRecord(false);
        list->Add(copy);
        // Back under its own id, which the list gives out again when it took it back.
        copy->SetId(id);
    }
    part->SetHidden(false);
    object->AddSurface(part);
}

} // namespace QorSurfaceSplitHistory
