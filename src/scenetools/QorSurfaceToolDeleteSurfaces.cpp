/*
 * Takes the selected surfaces and their records out of a node's editable Object and hands both to
 * one undo record. The ids are first narrowed to those that have a surface, and the same set
 * drives both removals, so a surface and its record leave together. The page rebuild and the view
 * message come last and also happen when none of the selected surfaces was found.
 */
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceMoveRecord.h"

#include <unordered_set>

bool QorSurfaceToolDeleteSurfaces::IsAvailable(const QorSurfaceSelection* selected, bool editable) {
    return selected != nullptr && selected->GetSelectedCount() > 0 && editable;
}

void QorSurfaceToolDeleteSurfaces::Delete() {
    const std::vector<int32_t> ids = CopySelectedIds();
    if (!ids.empty()) {
        QorWorldNode* node = GetNode();
        QorObject* object = node != nullptr ? GetEditableObject(*node) : nullptr;
        if (object == nullptr)
            return;
        const auto surfaces = object->MapSurfacesByInfoId();
        // The set drops repeated ids: a selection of 4, 4, 8 without a surface for 8 gives only 4,
        // and record 8 stays in the list.
        std::unordered_set<int32_t> present;
        for (int32_t id : ids) {
            if (surfaces.count(id) != 0)
                present.insert(id);
        }
        if (!present.empty()) {
            // The surfaces and records go into the record itself: undo puts them back.
            auto* record = new QorHistoryRecord(QorHistoryKind::kDeleteSurfaces, "Delete Surfaces");
            record->SetTarget(node);
            QorSurfaceMoveRecord::SetPutBack(*record, object->TakeSurfacesByInfoIds(present),
                                             GetSurfaceInfos()->TakeByIds(present));
            Push(record);
            if (QorSurfaceGeneric* generic = object->GetGenericSurface()) {
                generic->SetGeometryChanged(true);
                generic->SetSecondChanged(true);
            }
            // The empty set says that no remaining surface was changed, so the copies of all of
            // them can be handed on.
            EvaluateKeepingCopies(*node, {});
        }
    }
    Rebuild();
    Send(kSenderName, QOR_MESSAGE_UI_VIEW_UPDATE, kBroadcastParam);
}
