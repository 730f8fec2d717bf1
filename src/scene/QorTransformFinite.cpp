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
    QorNodeXForm& transform = node.GetTransform();
    const QorVector translate = transform.GetTranslate();
    const QorVector rotate = transform.GetRotate();
    const QorVector scale = transform.GetScale();
    const QorVector pivot = transform.GetPivot();
    change(transform);
    transform.UpdateMatrices();
    node.UpdateTransform();
    if (IsSubtreeFinite(node))
        return true;
    transform.SetTranslate(translate.x, translate.y, translate.z, translate.w);
    transform.SetRotate(rotate.x, rotate.y, rotate.z, rotate.w);
    transform.SetScale(scale.x, scale.y, scale.z, scale.w);
    transform.SetPivot(pivot.x, pivot.y, pivot.z, pivot.w);
    transform.UpdateMatrices();
    node.UpdateTransform();
    return false;
}

} // namespace QorTransformFinite
