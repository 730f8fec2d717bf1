#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurveSource;
class QorWorldNode;

// The sweep the two extrude constructors share: a profile's points carried ring by ring along a
// straight direction or a path curve, scaled and twisted on the way.
namespace QorConstructorExtrude {

enum Style : int32_t { kDistance = 0, kPathConstant = 1, kPathTangent = 2 };

struct Settings {
    int32_t style = kDistance;
    // 0 along the profile's normal, 1 X, 2 Y, 3 Z.
    int32_t direction = 0;
    double distance = 1.0;
    int32_t segments = 1;
    // 0 from the pivot to the profile, 1 X, 2 Y, 3 Z.
    int32_t up = 0;
    double twist = 0.0;
    double scale = 1.0;
    bool centerPivot = false;
};

// The path curve with its record and the path node's matrix; no curve when there is no usable path.
struct Path {
    const QorCurve* curve = nullptr;
    const QorCurveSource* source = nullptr;
    QorMatrix matrix = MatrixIdentity();
};

// The first curve of the path source when it has 2 control points and 2 samples; no curve otherwise.
Path FindPath(const QorCurveSource& source, const QorWorldNode* owner);

// The rotation that carries frame A (forward, up hint) onto frame B. An up hint parallel to its
// forward axis (within 1e-7) is replaced by the first of X, Y, Z that is not.
QorMatrix GetFrameRotation(const QorVector& forwardA, const QorVector& upA, const QorVector& forwardB,
                           const QorVector& upB);
// The profile's normal: the sum of the turns of its consecutive edges, +Z for a straight one.
QorVector ProfileNormal(const std::vector<QorVector>& points);
// The number of rings: the path's samples, or segments + 1 (at least 2) in the distance style.
int32_t RingCount(const Settings& settings, const Path& path);
// Ring after ring, each holding the profile's points placed on it.
std::vector<std::vector<QorVector>> Rings(const std::vector<QorVector>& profile, const Settings& settings,
                                          const Path& path);

} // namespace QorConstructorExtrude
