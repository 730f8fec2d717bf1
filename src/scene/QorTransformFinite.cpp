#include "scene/QorTransformFinite.h"

#include "core/QorChunk.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <vector>

namespace QorTransformFinite {

namespace {

bool MatrixIsFinite(const QorMatrix& matrix) {
    for (const auto& row : matrix.m)
        for (double value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

bool VectorIsFinite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// What placing a node again can change: its matrices, world position and pivot, and its
// transformation's four vectors and matrices (a constraint may set the vectors). Not the tracks.
bool IsPlacementFinite(const QorWorldNode& node) {
    if (!MatrixIsFinite(node.GetParentMatrix()) || !MatrixIsFinite(node.GetWorldMatrix()) ||
        !VectorIsFinite(node.GetWorldPosition()) || !VectorIsFinite(node.GetWorldPivot()))
        return false;
    const QorNodeXForm& transform = node.GetTransform();
    return VectorIsFinite(transform.GetTranslate()) && VectorIsFinite(transform.GetRotate()) &&
           VectorIsFinite(transform.GetScale()) && VectorIsFinite(transform.GetPivot()) &&
           MatrixIsFinite(transform.GetMatrix()) && MatrixIsFinite(transform.GetInverseMatrix()) &&
           MatrixIsFinite(transform.GetRotationMatrix()) && MatrixIsFinite(transform.GetInverseRotationMatrix());
}

bool IsSubtreePlacementFinite(const QorWorldNode& node) {
    if (!IsPlacementFinite(node))
        return false;
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (!IsSubtreePlacementFinite(*node.GetChild(i)))
            return false;
    return true;
}

} // namespace

bool IsFinite(const QorWorldNode& node) {
    if (!MatrixIsFinite(node.GetParentMatrix()) || !MatrixIsFinite(node.GetWorldMatrix()) ||
        !VectorIsFinite(node.GetWorldPosition()) || !VectorIsFinite(node.GetWorldPivot()))
        return false;
    const QorNodeXForm& transform = node.GetTransform();
    std::vector<uint8_t> bytes(static_cast<size_t>(transform.GetSaveSize(0)));
    const QorChunk::NonFiniteScope note(QorChunk::NonFinite::kNote);
    transform.Save(bytes.data(), 0);
    return !note.Met();
}

bool IsSubtreeFinite(const QorWorldNode& node) {
    if (!IsFinite(node))
        return false;
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (!IsSubtreeFinite(*node.GetChild(i)))
            return false;
    return true;
}

bool Change(QorWorldNode& node, const std::function<void(QorNodeXForm&)>& change) {
    return Change(std::vector<QorWorldNode*>{&node}, [&change](QorWorldNode& each) { change(each.GetTransform()); });
}

bool Change(const std::vector<QorWorldNode*>& nodes, const std::function<void(QorWorldNode&)>& change) {
    struct Before {
        QorWorldNode* node;
        QorVector translate, rotate, scale, pivot;
    };
    std::vector<Before> before;
    for (QorWorldNode* node : nodes) {
        if (node == nullptr)
            continue;
        const QorNodeXForm& transform = node->GetTransform();
        before.push_back(
            {node, transform.GetTranslate(), transform.GetRotate(), transform.GetScale(), transform.GetPivot()});
        change(*node);
        node->GetTransform().UpdateMatrices();
        node->UpdateTransform();
    }
    // Only what the change touched: the keys of the tracks stay as they were, and reading them
    // all would make every move cost as much as the keys the node holds.
    bool finite = true;
    for (const Before& b : before)
        finite = finite && IsSubtreePlacementFinite(*b.node);
    if (finite)
        return true;
    // All values first, then the matrices: a node placed again before its parent is placed again
    // with it.
    for (const Before& b : before) {
        QorNodeXForm& transform = b.node->GetTransform();
        transform.SetTranslate(b.translate.x, b.translate.y, b.translate.z, b.translate.w);
        transform.SetRotate(b.rotate.x, b.rotate.y, b.rotate.z, b.rotate.w);
        transform.SetScale(b.scale.x, b.scale.y, b.scale.z, b.scale.w);
        transform.SetPivot(b.pivot.x, b.pivot.y, b.pivot.z, b.pivot.w);
    }
    for (const Before& b : before) {
        b.node->GetTransform().UpdateMatrices();
        b.node->UpdateTransform();
    }
    return false;
}

} // namespace QorTransformFinite
