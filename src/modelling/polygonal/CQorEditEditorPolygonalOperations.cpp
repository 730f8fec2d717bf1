// The polygonal editor's face and edge operations: each is one undo record of the edited surface,
// or none when it changes nothing, and ends with the editor's refresh. Flip, Flatten and the group
// keep their elements in place and record only those; deletion, the split and the split-off parts
// renumber and record the whole surface.

#include "modelling/polygonal/CQorEditEditorPolygonal.h"

#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceEdits.h"
#include "scene/QorPolySplit.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceSplitHistory.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"

namespace {

constexpr int32_t kOperationsStatusParam = 1;

} // namespace

bool CQorEditEditorPolygonal::FlipSelectedFaces() {
    QorSurfacePolygonal* surface = GetSurface();
    // Tested before anything is recorded, so a call that would change nothing leaves no empty undo
    // step.
    if (!ready_ || surface == nullptr || !QorPolyFaceEdits::HasSelectedFace(*surface))
        return false;
    // The order matters: the affected elements are collected first, the record is opened on them
    // while they still have their old values, and then the faces are flipped. An element changed
    // but not collected would not come back on undo.
    QorPolyElementSet elements;
    QorPolyFaceEdits::CollectSelectedFaceChanges(*surface, elements, faceNormals_, QorPolyFaceEdits::FaceEdit::kFlip);
    OpenElementRecord("Flip Normals", elements);
    QorPolyFaceEdits::FlipSelectedFaces(*surface);
    // Only around the flipped faces: the element record holds nothing else.
    QorPolyFaceEdits::UpdateSelectedFaceNormals(*surface, faceNormals_);
    // faceNormals_ is a member shared by Flip and Flatten. CollectSelectedFaceChanges fills it,
    // UpdateSelectedFaceNormals uses it, and it is emptied here so that nothing of this selection
    // reaches the next operation.
    faceNormals_.Clear();
    UpdateAfterEdit(kTopologyChanged | kNormalsDone);
    return true;
}

bool CQorEditEditorPolygonal::FlattenSelectedFaces() {
    QorSurfacePolygonal* surface = GetSurface();
    if (!ready_ || surface == nullptr || !QorPolyFaceEdits::CanFlatten(*surface))
        return false;
    QorPolyElementSet elements;
    QorPolyFaceEdits::CollectSelectedFaceChanges(*surface, elements, faceNormals_,
                                                 QorPolyFaceEdits::FaceEdit::kFlatten);
    OpenElementRecord("Flatten", elements);
    QorPolyFaceEdits::FlattenSelectedFaces(*surface);
    QorPolyFaceEdits::UpdateSelectedFaceNormals(*surface, faceNormals_);
    faceNormals_.Clear();
    // Flattening moves vertices but leaves the faces' connections alone, hence the geometry flag
    // where Flip passes the topology flag. kNormalsDone goes along because the normals were
    // brought up to date just above.
    UpdateAfterEdit(kGeometryChanged | kNormalsDone);
    return true;
}

bool CQorEditEditorPolygonal::SetSelectedFacesGroup(int32_t group) {
    QorSurfacePolygonal* surface = GetSurface();
    // Asks whether the group would really change: if the selected faces are all in this group
    // already, there is no record and the result is false.
    if (!ready_ || surface == nullptr || !QorPolyFaceEdits::WouldChangeGroup(*surface, group))
        return false;
    QorPolyElementSet elements;
    QorPolyFaceEdits::CollectGroupChanges(*surface, group, elements);
    OpenElementRecord("Update Group ID", elements);
    QorPolyFaceEdits::SetSelectedFacesGroup(*surface, group);
    return true;
}

bool CQorEditEditorPolygonal::DeleteSelectedEdges() {
    QorSurfacePolygonal* surface = GetSurface();
    if (!ready_ || surface == nullptr || !QorPolyFaceEdits::HasSelectedFaceEdge(*surface))
        return false;
    // Opened without an element set, unlike the edits in place, because deletion renumbers
    // elements and a list of indices taken before would no longer fit.
    OpenRecord("Delete Edges");
    QorPolyFaceEdits::DeleteSelectedEdges(*surface);
    UpdateAfterEdit(kTopologyChanged);
    return true;
}

bool CQorEditEditorPolygonal::DeleteSelectedFaces() {
    QorSurfacePolygonal* surface = GetSurface();
    // Deletion works in triangle or face mode and refuses the vertex and edge modes, even if faces
    // are still selected there. The mode also decides which selection is counted and the name of
    // the undo step.
    const int32_t kind = bridge_.elementMode;
    if (!ready_ || surface == nullptr ||
        (kind != QorPolyEditSelection::kTriangles && kind != QorPolyEditSelection::kFaces))
        return false;
    if (QorPolyEditSelection::Count(*surface, kind).selected == 0)
        return false;
    OpenRecord(kind == QorPolyEditSelection::kTriangles ? "Delete Triangles" : "Delete Faces");
    QorPolyFaceEdits::DeleteSelectedTrianglesOrFaces(*surface, kind);
    UpdateAfterEdit(kTopologyChanged);
    return true;
}

bool CQorEditEditorPolygonal::SplitSelectedFaces() {
    QorSurfacePolygonal* surface = GetSurface();
    // Splitting needs a quad, so a selection of triangles alone ends here without a record.
    if (!ready_ || surface == nullptr || !QorPolyFaceEdits::HasSelectedQuad(*surface))
        return false;
    OpenRecord("Split Faces");
    QorPolyFaceEdits::SplitSelectedFaces(*surface);
    UpdateAfterEdit(kTopologyChanged);
    return true;
}

bool CQorEditEditorPolygonal::ExtractFaces() {
    QorSurfacePolygonal* surface = GetSurface();
    QorPolySplit::Parts parts;
    // The marking fills parts with what SplitOffMarkedPart will take out. It happens before a
    // record is opened, so a selection that yields no part leaves no trace.
    if (!ready_ || surface == nullptr || !QorPolySplit::MarkSelectedFaces(*surface, parts))
        return false;
    return SplitOffMarkedPart(parts, "Extract", ".Extract");
}

bool CQorEditEditorPolygonal::CutAlongEdgeLoop() {
    QorSurfacePolygonal* surface = GetSurface();
    if (!ready_ || surface == nullptr)
        return false;
    QorPolySplit::Parts parts;
    const QorPolySplit::LoopResult result = QorPolySplit::MarkEdgeLoop(*surface, parts);
    if (result != QorPolySplit::LoopResult::kFound) {
        // The message carries the address of this local string, which is valid until the method
        // returns. A receiver that wants the text later has to copy it.
        QorString text(QorPolySplit::GetLoopMessage(result));
        Send(QOR_MESSAGE_STATUS_INFO, kOperationsStatusParam, reinterpret_cast<intptr_t>(&text));
        return false;
    }
    return SplitOffMarkedPart(parts, "Loop Cut", ".Loop Cut");
}

// The common end of Extract and Loop Cut: takes the marked part out of the edited surface, adds it
// to the same object as a new surface named with the suffix, and ties that surface to the undo
// record.
bool CQorEditEditorPolygonal::SplitOffMarkedPart(const QorPolySplit::Parts& parts, const char* action,
                                                 const char* suffix) {
    QorSurfacePolygonal* surface = GetSurface();
    QorWorldNode* node = GetNode();
    QorObject* object = node != nullptr ? QorSurfaceTool::GetEditableObject(*node) : nullptr;
    // Both are needed below, and testing them before OpenRecord keeps a failed call from leaving
    // an undo step.
    if (surface == nullptr || object == nullptr)
        return false;
    const bool recorded = OpenRecord(action);
    QorSurfacePolygonal* part =
        QorPolySplit::AddAsNewSurface(*object, *surface, QorPolySplit::SplitOffMarkedPart(*surface, parts), suffix);
    // The record brings the new surface and its surface record out and back with the edited one.
    QorHistoryManager* history = QorSurface::GetHistoryManager();
    if (recorded && part != nullptr && history != nullptr) {
        // Index 0 is the newest undo record, the one OpenRecord has just made. Nothing between the
        // two may open another record, or the new surface would be attached to the wrong one.
        if (QorHistoryRecord* record = history->GetUndoAt(0)) {
            try {
                QorSurfaceSplitHistory::Attach(*record, *object, *part);
            } catch (...) {
                // A part the record does not hold would stay when the record is taken back.
                TakeOutPart(*object, *part);
                // The caller still learns of the failure, and the list refill and the refresh
                // below are skipped.
                throw;
            }
        }
    }
    // The surface list is filled again first, as the object now has a different set of surfaces.
    // The node's stack is then evaluated before the editor refreshes from it.
    RefillSurfaceList();
    node->GetStack().Evaluate();
    UpdateAfterEdit(kTopologyChanged);
    return true;
}

void CQorEditEditorPolygonal::TakeOutPart(QorObject& object, QorSurfacePolygonal& part) {
    // The id and the list are read before the surface is removed, since the part must not be used
    // after that.
    const int32_t id = part.GetSurfaceInfoId();
    QorSurfaceInfoList* list = part.GetSurfaceInfoList();
    object.RemoveSurfacesByInfoId(id);
    if (list != nullptr) {
        list->Remove(list->FindById(id));
        list->GiveBackIds(id);
    }
}

void CQorEditEditorPolygonal::RefillSurfaceList() {
    // The page does not know its tool bar, so it climbs the parent widgets to the nearest one of
    // that type. Without such a parent, nothing is refilled.
    for (QWidget* host = parentWidget(); host != nullptr; host = host->parentWidget()) {
        if (auto* editors = qobject_cast<CQorEditSideToolBarEditors*>(host)) {
            editors->RefillSurfaceList();
            return;
        }
    }
}
