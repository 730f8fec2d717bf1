#include "scenetools/QorToolAlign.h"

#include "core/QorBoundingBox.h"
#include "core/QorHistoryKinds.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

// The point of the node's tree box (or its pivot) under the matrix; local says the pivot is wanted
// in the node's own frame.
QorVector PointOf(const QorWorldNode& node, int32_t mode, const QorMatrix& matrix, bool local) {
    if (mode == QorToolAlign::kPointPivot) {
        const QorVector& pivot = node.GetTransform().GetPivot();
        return local ? pivot : QorMatrix::Transform(node.GetParentMatrix(), pivot);
    }
    const QorBoundingBox box = node.GetTreeBoundingBox(matrix);
    const QorVector& min = box.GetMinimum();
    const QorVector& max = box.GetMaximum();
    if (mode == QorToolAlign::kPointMinimum)
        return min;
    if (mode == QorToolAlign::kPointMaximum)
        return max;
    return {(min.x + max.x) * 0.5, (min.y + max.y) * 0.5, (min.z + max.z) * 0.5, min.w};
}

} // namespace

QorToolAlign::QorToolAlign(const QorSceneToolContext& context) : QorSceneTool(context), records_(SelectedNodes()) {
    Reset();
}

QorToolAlign::~QorToolAlign() {
    if (applied != 0)
        RecordUndo();
}

bool QorToolAlign::CanRun() {
    return records_.GetCount() > 0 || Refuse(kEmptySelection);
}

void QorToolAlign::Compute() {
    QorWorldNode* target = context_.world != nullptr ? context_.world->FindNode(targetId, false) : nullptr;
    if (target == nullptr)
        return;
    const bool local = space == 1;
    // Every node first goes back, so that the target point does not depend on which selected nodes
    // were moved before it.
    records_.RestoreAll();
    const QorVector a =
        PointOf(*target, targetPoint, local ? target->GetInverseWorldMatrix() : MatrixIdentity(), local);
    const QorVector& targetAngles = target->GetTransform().GetRotate();
    for (int i = 0; i < records_.GetCount(); ++i) {
        QorToolNodeRecords::Record& record = records_.GetAt(i);
        QorWorldNode& node = *record.node;
        const QorVector b = PointOf(node, sourcePoint, local ? record.savedInverseWorld : MatrixIdentity(), local);
        const QorVector d{alignX != 0 ? a.x - b.x : 0.0, alignY != 0 ? a.y - b.y : 0.0, alignZ != 0 ? a.z - b.z : 0.0,
                          a.w};
        QorVector r = node.GetTransform().GetRotate();
        if (orientX != 0)
            r.x = targetAngles.x;
        if (orientY != 0)
            r.y = targetAngles.y;
        if (orientZ != 0)
            r.z = targetAngles.z;
        QorNodeXForm& transform = node.GetTransform();
        if (local)
            transform.TranslateLocal(d);
        else
            transform.Translate(d.x, d.y, d.z);
        transform.SetRotate(r.x, r.y, r.z, r.w);
        node.UpdateTransform();
    }
    applied = 1;
}

void QorToolAlign::Revert() {
    records_.RestoreAll();
    Reset();
}

void QorToolAlign::Reset() {
    applied = 0;
    space = 0;
    alignX = alignY = alignZ = 0;
    targetId = -1;
    targetPoint = kPointCenter;
    sourcePoint = kPointCenter;
    orientX = orientY = orientZ = 0;
}

void QorToolAlign::Apply() {
    RecordUndo();
    // The matrices are taken again too: a local align after Apply works in the frame the nodes now
    // have.
    for (int i = 0; i < records_.GetCount(); ++i)
        records_.GetAt(i).node->UpdateTransform();
    records_.Renew();
    Reset();
}

void QorToolAlign::RecordUndo() {
    if (QorHistoryRecord* record = records_.MakeUndo(QorHistoryKind::kToolAlign, "Tool Align"))
        Push(record);
}
