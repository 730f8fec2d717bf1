#pragma once

#include "core/QorVector.h"

#include <cstdint>

class QorViewMath;
class QorViewState;
struct QorPickRequest;

// The two geometric questions of picking, in the plane and units that suit the view's projection:
// the axis views in world units on their plane, the ortho ball in normalised coordinates, the
// camera, spotlight and orbit views in pixels. Other view types never answer.
class QorPickTests {
public:
    // Both must outlive the object.
    QorPickTests(const QorViewState& state, const QorViewMath& math);

    // A point request answers when the distance is strictly below the radius; it writes depth and
    // distance into the request. A rectangle request includes its bounds and writes nothing.
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) const;
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) const;

    // A point's depth: smaller is nearer the viewer.
    double Depth(const QorVector& p) const;

    // How many point and segment tests ran (for measuring).
    int64_t GetTestCount() const { return count_; }

private:
    struct Plane {
        double u = 0.0;
        double v = 0.0;
        bool visible = true;
    };
    Plane ToPlane(const QorVector& p) const;
    // Where the mouse lies in the plane.
    Plane RequestPoint(const QorPickRequest& request) const;
    // The rectangle's two corners in the plane.
    void RequestCorners(const QorPickRequest& request, Plane& a, Plane& b) const;
    bool InRectangle(const QorPickRequest& request, const Plane& p) const;
    bool PixelMode() const;

    const QorViewState& state_;
    const QorViewMath& math_;
    int32_t type_;
    double scale_;
    QorVector direction_;
    mutable int64_t count_ = 0;
};
