#pragma once

#include "core/QorVector.h"
#include "scene/QorPolyRecords.h"

#include <cmath>

// How a tool moves one vertex of a step: the point P and the point S a little way along its normal
// both go through the tool's transform; the vertex takes T(P) and the direction from T(P) to T(S)
// as its normal. Shared, inline, by the base's vertex step and the tools that give it their own
// transform without a virtual call per point.
namespace QorEditorToolVertex {

inline bool IsFinite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

inline QorVector Normalized3(const QorVector& v, double w) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0) || !std::isfinite(length))
        return QorVector(0.0, 0.0, 0.0, w);
    return QorVector(v.x / length, v.y / length, v.z / length, w);
}

// transform(point, normal) gives the point's image (S first, then P).
template <typename Transform> void Move(const QorPolyVertex& source, QorPolyVertex& target, Transform&& transform) {
    const QorVector p = source.position;
    const QorVector n = source.normal;
    const QorVector s(p.x + 1e-7 * n.x, p.y + 1e-7 * n.y, p.z + 1e-7 * n.z, p.w);
    const QorVector ts = transform(s, n);
    const QorVector tp = transform(p, n);
    if (!IsFinite(tp)) {
        target.position = p;
        target.normal = n;
        return;
    }
    const QorVector normal = Normalized3(QorVector(ts.x - tp.x, ts.y - tp.y, ts.z - tp.z, 0.0), n.w);
    target.position = tp;
    // Where the offset point collapsed onto the point the copy's normal stays.
    target.normal = IsFinite(ts) && (normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0) ? normal : n;
}

} // namespace QorEditorToolVertex
