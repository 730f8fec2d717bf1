/*
 * Turns a light or camera node into the world-space points its helper shows. Both builders take
 * the node's position and its target's, derive a unit direction and the distance between them, and
 * lay two axes across that direction with CrossBasis. Circle radii and rectangle half sizes are
 * the tangent of half the angle times the distance, so these shapes lie in the plane through the
 * target.
 */
#include "raster/QorHelperFigures.h"

#include "core/QorMatrix.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// The cosine of about 0.026 degrees: a direction closer to the Y axis than that, up or down,
// counts as vertical.
constexpr double kVertical = 0.9999999;

QorVector Along(const QorVector& p, const QorVector& d, double s) {
    return QorVector(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, 1.0);
}

QorVector Difference(const QorVector& to, const QorVector& from) {
    return QorVector(to.x - from.x, to.y - from.y, to.z - from.z, 0.0);
}

// A target on the node itself gives no direction: look along +Z then too.
QorVector Direction(const QorVector& p, const QorVector& t) {
    const QorVector d = Difference(t, p);
    return d.Length() > 0.0 ? d.Normalized() : QorVector(0.0, 0.0, 1.0, 0.0);
}

} // namespace

namespace QorHelperFigures {

const QorWorldNode* Target(const QorWorldNode& node) {
    return node.GetChildCount() > 0 ? node.GetChild(0) : nullptr;
}

QorVector TargetPosition(const QorWorldNode& node) {
    if (const QorWorldNode* target = Target(node))
        return target->GetWorldPosition();
    return Along(node.GetWorldPosition(), QorVector(0.0, 0.0, 1.0, 0.0), 1.0);
}

void CrossBasis(const QorVector& d, QorVector& left, QorVector& up) {
    QorVector reference(0.0, 1.0, 0.0, 0.0);
    // The cross product with a parallel reference is zero and cannot be normalized. For d = (0, 1,
    // 0) the tilted reference gives left = (-1, 0, 0) and up = (0, 0, 1).
    if (std::abs(QorVector::Dot(d, reference)) > kVertical)
        reference = QorVector(0.0, 1.0, 0.01, 0.0).Normalized();
    left = QorVector::Cross(reference, d).Normalized();
    up = QorVector::Cross(d, left).Normalized();
}

LightFigure Light(const QorWorldNode& node, const QorLight& light) {
    LightFigure f;
    f.position = node.GetWorldPosition();
    f.target = TargetPosition(node);
    f.direction = Direction(f.position, f.target);
    if (light.GetType() != QorLight::kTypeSpot)
        return f;
    const QorVector& d = f.direction;
    // Without a target node this is 1, so a 90 degree cone gets a radius of tan(45°) × 1 = 1.
    const double distance = Difference(f.target, f.position).Length();
    QorVector left, up;
    CrossBasis(d, left, up);
    const double roll = -light.GetProjectionRoll() * kDegrees;
    const double angles[2] = {light.GetConeAngle(), light.GetPenumbraAngle()};
    for (size_t k = 0; k < 2; ++k) {
        const double r = std::tan(angles[k] / 2.0 * kDegrees) * distance;
        Cone& cone = f.cones[k];
        for (int i = 0; i < kCirclePoints; ++i) {
            // Steps of π/16 close the circle in 32 points. With no roll, point 0 lies along up and
            // point 8 along left; the roll shifts every point, and the mark through point 0 shows
            // it.
            const double theta = i * std::numbers::pi / 16.0 + roll;
            cone.circle[size_t(i)] = Along(Along(f.target, left, r * std::sin(theta)), up, r * std::cos(theta));
        }
        cone.mark = Along(f.target, Difference(cone.circle[0], f.target), kMarkLength);
    }
    return f;
}

CameraFigure Camera(const QorWorldNode& node, const QorCamera& camera) {
    CameraFigure f;
    f.position = node.GetWorldPosition();
    f.target = TargetPosition(node);
    const QorVector d = Direction(f.position, f.target);
    const double distance = Difference(f.target, f.position).Length();
    // Measured from the target along the line of sight, not from the camera: a focus distance of 0
    // lands on the target.
    f.focus = Along(f.target, d, camera.GetFocusDistance());
    QorVector right, up;
    CrossBasis(d, right, up);
    // Both axes turn by the same matrix about the line of sight, so they stay perpendicular to it
    // and to each other.
    const QorMatrix roll = MatrixRotationAxis(d, camera.GetRoll());
    right = QorMatrix::Transform(roll, right);
    up = QorMatrix::Transform(roll, up);
    f.direction = d;
    f.up = up;
    const double hw = std::tan(camera.GetFovHorizontal() / 2.0 * kDegrees) * distance;
    const double hh = std::tan(camera.GetFovVertical() / 2.0 * kDegrees) * distance;
    // Index 2, for example, has only bit 1 set and gives the corner at -hw, +hh.
    for (int i = 0; i < 4; ++i)
        f.corners[size_t(i)] = Along(Along(f.target, right, (i & 1) ? hw : -hw), up, (i & 2) ? hh : -hh);
    f.upFrom = Along(f.target, up, hh);
    f.upTo = Along(f.target, up, kMarkLength * hh);
    return f;
}

} // namespace QorHelperFigures
