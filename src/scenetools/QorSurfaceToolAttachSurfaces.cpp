/*
 * Joins the selected surfaces of a node's editable Object into the first selected one and takes
 * the others out of the node together with their records. Attach drives the whole step and leaves
 * two things to the subclasses: Accepts says which surfaces can take part and Join merges their
 * geometry. The undo record is filled in two stages, with a copy of the receiver before Join and
 * with the absorbed surfaces after it, and only then pushed. The node's stack is evaluated last,
 * when both the geometry and the record list are in their final state.
 */
#include "scenetools/QorSurfaceToolAttachSurfaces.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceMoveRecord.h"

#include <unordered_set>

bool QorSurfaceToolAttachSurfaces::IsAvailableForKind(const QorSurfaceSelection* selected, bool editable,
                                                      int32_t kind) const {
    return selected != nullptr && selected->GetSelectedCount() > 1 && editable && AllOfKind(selected, kind);
}

void QorSurfaceToolAttachSurfaces::Attach() {
    // The first id names the receiver, so the order of the selection decides which surface
    // survives: with ids 7, 3, 9 surface 7 stays, and 3 and then 9 are joined into it.
    const std::vector<int32_t> ids = CopySelectedIds();
    if (ids.size() > 1) {
        QorWorldNode* node = GetNode();
        QorObject* object = node != nullptr ? GetEditableObject(*node) : nullptr;
        if (object == nullptr)
            return;
        const auto surfaces = object->MapSurfacesByInfoId();
        const auto receiverAt = surfaces.find(ids[0]);
        QorSurfaceInfoList* records = GetSurfaceInfos();
        QorSurfaceInfo* receiverRecord = records->FindById(ids[0]);
        // Without the receiver there is nothing to join into: nothing changes, nothing is recorded.
        if (receiverAt == surfaces.end() || receiverRecord == nullptr || !Accepts(*receiverAt->second))
            return;
        QorSurface* receiver = receiverAt->second;
        // The record swaps back the receiver as it was and puts back the attached surfaces, which
        // it takes over: only the receiver is copied.
        auto* record = new QorHistoryRecord(QorHistoryKind::kAttachSurfaces, "Attach Surfaces");
        record->SetTarget(node);
        QorSurfaceInfo* settings = receiverRecord->Clone(records);
        settings->SetId(receiverRecord->GetId());
        // The receiver has to be cloned before Join, which changes it in place; a later copy would
        // already contain the others.
        QorSurfaceMoveRecord::SetReceiver(*record, ids[0], receiver->Clone(), settings);
        std::vector<QorSurface*> others;
        std::unordered_set<int32_t> joined;
        for (size_t i = 1; i < ids.size(); ++i) {
            const auto at = surfaces.find(ids[i]);
            // The insert is tested last, so joined ends up holding exactly the ids whose surfaces
            // are in others. With ids 7, 3, 3, 9, where 9 is of another kind, only 3 is joined;
            // the second 3 fails the insert and 9 keeps its surface and record.
            if (at == surfaces.end() || at->second == receiver || !Accepts(*at->second) ||
                !joined.insert(ids[i]).second)
                continue;
            others.push_back(at->second);
        }
        Join(*receiver, others);
        // Join reads the others while the Object still holds them; only now do they and their
        // records move into the undo record.
        QorSurfaceMoveRecord::SetPutBack(*record, object->TakeSurfacesByInfoIds(joined), records->TakeByIds(joined));
        Push(record);
        if (QorSurfaceGeneric* generic = object->GetGenericSurface()) {
            generic->SetGeometryChanged(true);
            generic->SetSecondChanged(true);
        }
        receiverRecord->SetName(kAttachedName);
        receiverRecord->SetChanged(true);
        // The receiver's id is passed because its geometry has changed; without it the result
        // would hand on the copy made before the join.
        EvaluateKeepingCopies(*node, {ids[0]});
    }
    Rebuild();
}

bool QorSurfaceToolAttachSurfacesNURBS::IsAvailable(const QorSurfaceSelection* selected, bool editable) {
    return IsAvailableForKind(selected, editable, QorSurface::kNURBS);
}

// A surface passes by its actual class, which is what makes the static casts in Join valid.
bool QorSurfaceToolAttachSurfacesNURBS::Accepts(const QorSurface& surface) const {
    return dynamic_cast<const QorSurfaceNURBS*>(&surface) != nullptr;
}

void QorSurfaceToolAttachSurfacesNURBS::Join(QorSurface& receiver, const std::vector<QorSurface*>& others) {
    auto& nurbs = static_cast<QorSurfaceNURBS&>(receiver);
    for (QorSurface* other : others)
        nurbs.Attach(static_cast<const QorSurfaceNURBS&>(*other), mergeControlPoints != 0, tolerance);
}

bool QorSurfaceToolAttachSurfacesPoly::IsAvailable(const QorSurfaceSelection* selected, bool editable) {
    return IsAvailableForKind(selected, editable, QorSurface::kPolygonal);
}

bool QorSurfaceToolAttachSurfacesPoly::Accepts(const QorSurface& surface) const {
    return dynamic_cast<const QorSurfacePolygonal*>(&surface) != nullptr;
}

// All meshes are appended in one call, so a weld runs once over the joined mesh and not once per
// surface. With kWeldNone the appended vertices stay as they are; only kWeldMerge computes the
// normals again.
void QorSurfaceToolAttachSurfacesPoly::Join(QorSurface& receiver, const std::vector<QorSurface*>& others) {
    auto& mesh = static_cast<QorSurfacePolygonal&>(receiver);
    std::vector<const QorSurfacePolygonal*> meshes;
    meshes.reserve(others.size());
    for (const QorSurface* other : others)
        meshes.push_back(static_cast<const QorSurfacePolygonal*>(other));
    mesh.AppendAll(meshes);
    if (weldMode == kWeldLink) {
        mesh.WeldVertices(kWeldDistance, false);
    } else if (weldMode == kWeldMerge) {
        mesh.WeldVertices(kWeldDistance, true);
        mesh.ComputeTriangleNormals();
        mesh.ComputeVertexNormals();
    }
}
