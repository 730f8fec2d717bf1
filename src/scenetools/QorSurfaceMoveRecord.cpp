/*
 * Carries out one undo or redo step on a node's surfaces and their records, and builds the step
 * that reverses it along the way. Perform takes the listed ids out, swaps the receiver, puts the
 * held items in at their indices, and then writes what it removed and added into the opposite
 * record through the three Set functions. The slots those functions write must match the ones
 * Perform reads, so the layout can only be changed in both places together.
 */
#include "scenetools/QorSurfaceMoveRecord.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"

#include <algorithm>
#include <utility>

namespace QorSurfaceMoveRecord {

namespace {

// Surfaces and records to put back: slot 0 of each array is the receiver's.
int32_t PutBackSurfaceCount(const QorHistoryRecord& record) {
    // A record with no surfaces would give -1, hence the clamp; a count of 3 means the receiver's
    // slot and 2 surfaces to put back.
    return std::max(0, record.GetSurfaceCount() - 1);
}

int32_t PutBackRecordCount(const QorHistoryRecord& record) {
    return std::max(0, record.GetSurfaceInfoCount() - 1);
}

} // namespace

void SetPutBack(QorHistoryRecord& record, const TakenSurfaces& surfaces, const TakenRecords& records) {
    int slot = 1;
    for (const auto& [index, surface] : surfaces) {
        record.SetSurface(slot, surface);
        // The record got its own reference from SetSurface, so the one that came with the taken
        // surface is dropped. Releasing first could destroy the surface before the record holds
        // it.
        surface->Release();
        record.SetInt(slot - 1, index);
        ++slot;
    }
    // Surfaces and records share one int array, with the record indices after the surface indices.
    // Surfaces from 4 and 6 and a record from 2 give ints 4, 6, 2, the record's at 2 + 1 - 1 = 2.
    const auto count = static_cast<int>(surfaces.size());
    slot = 1;
    for (const auto& [index, info] : records) {
        info->SetOwnedByRecord(true);
        record.SetSurfaceInfo(slot, info);
        record.SetInt(count + slot - 1, index);
        ++slot;
    }
}

void SetTakeOut(QorHistoryRecord& record, const std::vector<int32_t>& ids) {
    // Perform reads id 0 as the receiver, so an empty record gets -1 there first. A receiver that
    // is already set is left alone.
    if (record.GetIdCount() == 0)
        record.SetId(0, -1);
    int slot = 1;
    for (int32_t id : ids)
        record.SetId(slot++, id);
}

void SetReceiver(QorHistoryRecord& record, int32_t recordId, QorSurface* surface, QorSurfaceInfo* settings) {
    record.SetId(0, recordId);
    if (surface != nullptr)
        record.SetSurface(0, surface);
    if (settings != nullptr) {
        settings->SetOwnedByRecord(true);
        record.SetSurfaceInfo(0, settings);
    }
}

bool Perform(QorHistoryRecord& record, QorWorldNode& node, QorHistoryRecord& opposite) {
    QorObject* object = QorSurfaceTool::GetEditableObject(node);
    // This test comes before the first change, so a refused step leaves the node and both records
    // as they were.
    if (object == nullptr && record.GetSurfaceCount() > 0)
        return false;
    QorSurfaceInfoList& list = node.GetSurfaceInfos();

    std::unordered_set<int32_t> takeIds;
    for (int i = 1; i < record.GetIdCount(); ++i)
        takeIds.insert(record.GetId(i));
    // Taking comes before putting in: the stored indices belong to the lists as they were without
    // the items the opposite step added. If a step replaced B in A, B, C with X, undo must remove
    // X before B goes back to index 1.
    const TakenSurfaces takenSurfaces = object != nullptr ? object->TakeSurfacesByInfoIds(takeIds) : TakenSurfaces();
    const TakenRecords takenRecords = list.TakeByIds(takeIds);

    const int32_t receiverId = record.GetId(0);
    QorSurface* receiverBefore = nullptr;
    QorSurfaceInfo* settingsBefore = nullptr;
    if (receiverId >= 0) {
        if (QorSurface* surface = object != nullptr ? record.GetSurface(0) : nullptr) {
            receiverBefore = object->ReplaceSurfaceByInfoId(receiverId, surface);
            // The Object holds the record's reference now.
            if (receiverBefore != nullptr)
                record.SetSurface(0, nullptr);
        }
        QorSurfaceInfo* live = list.FindById(receiverId);
        if (const QorSurfaceInfo* settings = record.GetSurfaceInfo(0); live != nullptr && settings != nullptr) {
            // The old settings are cloned before CopyFrom overwrites them, as the opposite record
            // needs them. The live record is changed in place rather than replaced, so its id and
            // its ownership flag are set again after the copy.
            settingsBefore = live->Clone(&list);
            settingsBefore->SetId(receiverId);
            live->CopyFrom(*settings);
            live->SetOwnedByRecord(false);
            live->SetId(receiverId);
            live->SetChanged(true);
        }
    }

    const int32_t surfaceCount = PutBackSurfaceCount(record);
    const int32_t recordCount = PutBackRecordCount(record);
    TakenSurfaces putSurfaces;
    TakenRecords putRecords;
    std::vector<int32_t> putIds;
    std::unordered_set<int32_t> seen;
    for (int k = 1; k <= surfaceCount; ++k) {
        if (QorSurface* surface = record.GetSurface(k)) {
            putSurfaces.emplace_back(record.GetInt(k - 1), surface);
            record.SetSurface(k, nullptr);
            // A surface and its record share an id, and several surfaces may too, so each id is
            // listed once. Two surfaces and one record of id 7 leave a single 7 for the opposite
            // step to take out.
            if (seen.insert(surface->GetSurfaceInfoId()).second)
                putIds.push_back(surface->GetSurfaceInfoId());
        }
    }
    for (int r = 1; r <= recordCount; ++r) {
        if (QorSurfaceInfo* info = record.GetSurfaceInfo(r)) {
            // Undoes the mark SetPutBack made, since the list owns the info from here on.
            info->SetOwnedByRecord(false);
            putRecords.emplace_back(record.GetInt(surfaceCount + r - 1), info);
            record.SetSurfaceInfo(r, nullptr);
            if (seen.insert(info->GetId()).second)
                putIds.push_back(info->GetId());
        }
    }
    if (object != nullptr)
        object->InsertTakenSurfaces(putSurfaces);
    list.InsertTaken(putRecords);

    SetPutBack(opposite, takenSurfaces, takenRecords);
    SetReceiver(opposite, receiverId, receiverBefore, settingsBefore);
    // The opposite holds the one the Object let go of.
    if (receiverBefore != nullptr)
        receiverBefore->Release();
    SetTakeOut(opposite, putIds);

    if (object != nullptr) {
        // Linking waits until the surfaces and records are both back in place.
        object->LinkSurfacesToNode();
        if (QorSurfaceGeneric* generic = object->GetGenericSurface()) {
            generic->SetGeometryChanged(true);
            generic->SetSecondChanged(true);
        }
    }
    // Only the receiver changed in place: the result keeps its copies of every other surface.
    std::unordered_set<int32_t> changed;
    // With receiver id -1 the set stays empty, so no surface is named as changed.
    if (receiverId >= 0)
        changed.insert(receiverId);
    QorSurfaceTool::EvaluateKeepingCopies(node, std::move(changed));
    return true;
}

} // namespace QorSurfaceMoveRecord
