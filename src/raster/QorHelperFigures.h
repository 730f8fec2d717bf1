#pragma once

#include "core/QorVector.h"

#include <array>

class QorCamera;
class QorLight;
class QorWorldNode;

// The figures a light or camera shows in the views: computed once here so that what the helper draws
// and what a click tests are the same points.
namespace QorHelperFigures {

constexpr int kCirclePoints = 32;
// The roll and up marks reach this many radii (half heights) from the target.
constexpr double kMarkLength = 1.5;
// The frustum rectangle's sides as pairs of corner indices.
constexpr int kFrustumSides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};

struct Cone {
    std::array<QorVector, kCirclePoints> circle;
    QorVector mark;
};

struct LightFigure {
    QorVector position;
    QorVector target;
    // Unit, from the position towards the target.
    QorVector direction;
    // Cone then penumbra; filled for spot lights only.
    std::array<Cone, 2> cones;
};

struct CameraFigure {
    QorVector position;
    QorVector target;
    QorVector focus;
    // Unit: the line of sight and the rolled up direction across it.
    QorVector direction;
    QorVector up;
    // Bit 0 of the index picks the side along the right vector, bit 1 along the up vector.
    std::array<QorVector, 4> corners;
    // From the middle of the upper side to the up mark.
    QorVector upFrom;
    QorVector upTo;
};

// Child 0, the target; null when the node has none.
const QorWorldNode* Target(const QorWorldNode& node);
// The target's world position; a node without its target looks one unit along +Z.
QorVector TargetPosition(const QorWorldNode& node);
// Two unit vectors across a direction: left (up × d) and the upward one (d × left); a vertical
// direction takes a slightly tilted up vector so both stay defined.
void CrossBasis(const QorVector& d, QorVector& left, QorVector& up);

LightFigure Light(const QorWorldNode& node, const QorLight& light);
CameraFigure Camera(const QorWorldNode& node, const QorCamera& camera);

} // namespace QorHelperFigures
