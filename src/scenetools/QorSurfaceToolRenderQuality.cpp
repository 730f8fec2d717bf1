/*
 * Stores the undo step for the render quality of a single record and decides whether the NURBS or
 * the polygonal variant of the tool applies. RecordUndo changes no setting itself, so it has to
 * run while the live record still holds its old values.
 */
#include "scenetools/QorSurfaceToolRenderQuality.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorldNode.h"

void QorSurfaceToolRenderQuality::RecordUndo() {
    QorWorldNode* node = GetNode();
    const QorSurfaceInfo* live = GetSurfaceInfo();
    if (node == nullptr || live == nullptr)
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kSurfacesQualityChange, "Surface Render Quality Change");
    record->SetTarget(node);
    // Slot 0 holds both the id and the copy, which tie the stored settings to their record.
    record->SetId(0, live->GetId());
    QorSurfaceInfo* copy = live->Clone(GetSurfaceInfos());
    copy->SetId(live->GetId());
    copy->SetOwnedByRecord(true);
    record->SetSurfaceInfo(0, copy);
    Push(record);
}

// Two selected records fail even if both are of the right kind, because GetSurfaceInfo only
// reaches the first.
bool QorSurfaceToolRenderQuality::IsOnlySelectedOfKind(const QorSurfaceSelection* selected, int32_t kind) const {
    if (selected == nullptr || selected->GetSelectedCount() != 1)
        return false;
    const QorSurfaceInfo* record = selected->GetSelected(0);
    return record != nullptr && record->GetKind() == kind;
}

bool QorSurfaceToolRenderQualityNURBS::IsAvailable(const QorSurfaceSelection* selected, bool) {
    return IsOnlySelectedOfKind(selected, QorSurface::kNURBS);
}

bool QorSurfaceToolRenderQualityPoly::IsAvailable(const QorSurfaceSelection* selected, bool) {
    return IsOnlySelectedOfKind(selected, QorSurface::kPolygonal);
}
