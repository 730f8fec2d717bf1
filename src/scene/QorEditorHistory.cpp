/*
 * Undo and redo of surface and curves records follow one pattern: check that the record fits,
 * build a counter-record from the present state, overwrite the live object, then evaluate the
 * owning node's stack. PerformSurface is also a dispatcher, passing UV, element and selection
 * records on before it treats a record as a whole-surface copy. The counter-record has the same
 * form as its source, so performing it reverses the step. The GetRefreshFlags overloads do not
 * touch the scene.
 */
#include "scene/QorEditorHistory.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorCurves.h"
#include "scene/QorNurbsSelectionUndo.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolySelectionUndo.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSplitHistory.h"
#include "scene/QorSurfaceUVUndo.h"
#include "scene/QorWorldNode.h"

namespace QorEditorHistory {

bool Handles(int32_t kind) {
    return kind == kCurves || kind == kPolygonal || kind == kNURBS;
}

QorHistoryRecord* PerformSurface(const QorHistoryRecord& record) {
    if (QorSurfaceUVUndo::IsRecord(record))
        return QorSurfaceUVUndo::Perform(record);
    // The special forms must be ruled out before the slots below are read as a live surface and
    // its full copy.
    if (QorPolyElementUndo::GetCopy(record) != nullptr)
        return PerformSurfaceElements(record);
    if (QorNurbsSelectionUndo::IsRecord(record))
        return QorNurbsSelectionUndo::Perform(record);
    if (QorPolySelectionUndo::IsRecord(record))
        return QorPolySelectionUndo::Perform(record);
    QorSurface* surface = record.GetSurface(0);
    const QorSurface* saved = record.GetSurface(1);
    const int32_t kind = record.GetKind();
    // Kind 67 asks for polygonal surfaces and 68 for NURBS; other kinds get -1. Both surfaces are
    // checked, since CopyFrom below runs between them.
    const int32_t form = kind == kPolygonal ? QorSurface::kPolygonal : kind == kNURBS ? QorSurface::kNURBS : -1;
    if (surface == nullptr || saved == nullptr || surface->GetKind() != form || saved->GetKind() != form)
        return nullptr;

    QorSurfaceInfoList* list = surface->GetSurfaceInfoList();
    QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr;
    const QorSurfaceInfo* info = surface->GetSurfaceInfo();
    const QorString action = record.GetString(0);
    const QorString nodeName = node != nullptr ? node->GetName() : QorString();
    const QorString recordName = info != nullptr ? info->GetName() : QorString();
    // The names are only descriptive: without an owning node or info record they stay empty,
    // giving "Surface - : - <action>".
    auto* counter = new QorHistoryRecord(kind, QorString("Surface - ") + nodeName + ":" + recordName + " - " + action);
    counter->SetTarget(node);
    counter->SetSurface(0, surface);
    // The clone has to be taken before CopyFrom overwrites the surface, or the counter-record
    // would hold the restored state.
    if (QorSurface* copy = surface->Clone()) {
        copy->SetHidden(true);
        counter->SetSurface(1, copy);
    }
    counter->SetFirstString(action);

    surface->CopyFrom(*saved);
    // Saved copies are kept hidden, as the clone above is, so the live surface is explicitly shown
    // again.
    surface->SetHidden(false);
    surface->SetGeometryChanged(true);
    // Gets both records, after the surface is restored and before the stack is evaluated.
    QorSurfaceSplitHistory::Perform(record, *counter);
    if (node != nullptr)
        node->GetStack().Evaluate();
    return counter;
}

QorHistoryRecord* PerformSurfaceElements(const QorHistoryRecord& record) {
    auto* surface = dynamic_cast<QorSurfacePolygonal*>(record.GetSurface(0));
    if (surface == nullptr || record.GetKind() != kPolygonal)
        return nullptr;
    // Restore builds the counter-record itself; on null this returns before the geometry is marked
    // changed or the stack evaluated.
    QorHistoryRecord* counter = QorPolyElementUndo::Restore(record, *surface);
    if (counter == nullptr)
        return nullptr;
    surface->SetGeometryChanged(true);
    QorSurfaceInfoList* list = surface->GetSurfaceInfoList();
    if (QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr)
        node->GetStack().Evaluate();
    return counter;
}

// Unlike a surface record, this one does not carry the live object, so the caller supplies it.
// Without a node the curves are still restored, but no stack is evaluated.
QorHistoryRecord* PerformCurves(const QorHistoryRecord& record, QorCurves& present) {
    const auto* saved = dynamic_cast<const QorCurves*>(record.GetResource(0));
    if (saved == nullptr || record.GetKind() != kCurves)
        return nullptr;
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    const QorString action = record.GetString(0);
    const QorString nodeName = node != nullptr ? node->GetName() : QorString();
    auto* counter = new QorHistoryRecord(kCurves, QorString("Curves Change - ") + nodeName + " - " + action);
    counter->SetTarget(node);
    QorResource* copy = present.Clone(present.GetOwnerNodeId());
    copy->SetHidden(true);
    counter->SetResource(0, copy);
    counter->SetFirstString(action);

    present.CopyFrom(*saved);
    present.SetHidden(false);
    if (node != nullptr)
        node->GetStack().Evaluate();
    return counter;
}

int32_t GetRefreshFlags(int32_t kind) {
    switch (kind) {
    case kCurves:
        return 6;
    case kPolygonal:
        return 0x80;
    case kNURBS:
        return 1;
    default:
        return 0;
    }
}

// The special forms are tested first because the kind alone cannot tell them from whole copies.
// Element records have no branch here and take the flags of their kind, 0x80 for 67.
int32_t GetRefreshFlags(const QorHistoryRecord& record) {
    if (QorSurfaceUVUndo::IsRecord(record))
        return QorSurfaceUVUndo::kRefreshFlags;
    if (QorNurbsSelectionUndo::IsRecord(record))
        return QorNurbsSelectionUndo::kRefreshFlags;
    if (QorPolySelectionUndo::IsRecord(record))
        return QorPolySelectionUndo::kRefreshFlags;
    return GetRefreshFlags(record.GetKind());
}

} // namespace QorEditorHistory
