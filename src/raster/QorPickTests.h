#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

class QorViewMath;
class QorViewState;
class QorPickRequest;

// The two geometric questions of picking, in the plane and units that suit the view's projection:
// the axis views in world units on their plane, the ortho ball in normalised coordinates, the
// camera, spotlight and orbit views in pixels. Other view types never answer.
class QorPickTests {
public:
    // Both must outlive the object.
    QorPickTests(const QorViewState& state, const QorViewMath& math);

    // The matrix that carries the points handed to the tests into the world (a surface's or
    // curve's frame); null: they are world points already. Must outlive its use.
    void SetModel(const QorMatrix* model);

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
    // A point handed to the tests (in the model's frame).
    Plane ToPlane(const QorVector& local) const;
    // ToPlane of the camera, spotlight and orbit views, and ToPlane by way of it.
    Plane Pixel(const QorVector& local) const;
    Plane Project(const QorVector& local) const;
    // A world point of the request (never pixel mode).
    Plane WorldPlane(const QorVector& p) const;
    // Where the mouse lies in the plane.
    Plane RequestPoint(const QorPickRequest& request) const;
    // The rectangle's two corners in the plane.
    void RequestCorners(const QorPickRequest& request, Plane& a, Plane& b) const;
    bool InRectangle(const QorPickRequest& request, const Plane& p) const;
    bool PixelMode() const;
    QorVector World(const QorVector& p) const;

    const QorViewState& state_;
    const QorViewMath& math_;
    int32_t type_;
    double scale_;
    QorVector direction_;
    const QorMatrix* model_ = nullptr;
    // Pixel mode: projection × view × model, one product per point instead of three.
    QorMatrix combined_;
    // The view direction carried back into the model's frame (w: its offset).
    QorVector depthRow_;
    mutable int64_t count_ = 0;
};
