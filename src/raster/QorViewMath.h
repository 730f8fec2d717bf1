#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "raster/QorViewEye.h"

#include <array>

class QorViewState;

// The coordinate maths of one 3D view: client pixels (origin top left, y down), view coordinates
// (pixels from the client centre, y up), normalised coordinates (-1 .. 1 across the client, y up)
// and the world. The axis views and the ortho ball work from the record's centre, direction, up and
// zoom; camera, spotlight and orbit views from the matrices UpdateViewMatrices wrote into the
// record. Width and height are logical pixels, as mouse events are.
//
// A zoom component at or below 1e-12 is taken as 1e-12 and a size below 1 as 1 wherever they
// divide, so a zero zoom or a minimised pane never gives infinities; the record keeps its values.
class QorViewMath {
public:
    static constexpr double kMinZoom = 1e-12;
    // WorldToScreen clamps view coordinates to this, so far points stay representable ints.
    static constexpr int kMaxScreen = 1 << 28;

    // The record and eye must outlive the object.
    QorViewMath(const QorViewState& state, int width, int height, const QorViewEye& eye);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

    // Length of the zoom's (x, y, z) / √3 for types 1 to 7, else 0.
    double GetZoom() const;
    // The world size of a gizmo of constant size on the screen.
    double GetGizmoScale() const { return GetZoom() * 96.0; }

    QorVector ViewToWorld(double x, double y) const;
    QorVector ScreenToWorld(int x, int y) const;
    QorVector NormalizedToWorld(double nx, double ny) const;
    // Pixels (y up) to a world vector: w 1 for the axis views, 0 for the others. Never transform
    // the result as a point.
    QorVector ScreenDeltaToWorld(double dx, double dy) const;
    QorVector NormalizedDeltaToWorld(double nx, double ny) const;

    // (vx, vy, 0, visible): visible 0 for a point behind a camera, spotlight or orbit view.
    QorVector WorldToView(const QorVector& p) const;
    // (-1, -1) for a point behind the viewer; truncation toward zero, within ±kMaxScreen of the
    // centre.
    std::array<int, 2> WorldToScreen(const QorVector& p) const;
    QorVector WorldToNormalized(const QorVector& p) const;
    QorVector WorldDeltaToView(const QorVector& v) const;
    QorVector WorldDeltaToNormalized(const QorVector& v) const;
    QorVector ViewToNormalized(double x, double y) const;
    QorVector NormalizedToView(double nx, double ny) const;

    QorVector GetViewDirection() const;
    // Which world axes a drag in this view can move along.
    std::array<bool, 3> GetFreeAxes() const;
    // a lies nearer to the viewer than b.
    bool IsNearer(const QorVector& a, const QorVector& b) const;

    static QorVector GetAxisY() { return QorVector(0.0, 1.0, 0.0, 0.0); }
    static QorVector GetAxisX() { return QorVector(1.0, 0.0, 0.0, 0.0); }

    // The aspect factors of the perspective views: the longer side over the shorter on that side's
    // axis, 1 on the other.
    static void GetAspect(int width, int height, double& kx, double& ky);

    // Before each paint: the view and projection matrices, near distance and (camera, spotlight)
    // direction of types 4 to 7. A camera or spotlight whose node or target is missing leaves the
    // record as it was, so a view whose camera was just deleted keeps its last picture.
    static void UpdateViewMatrices(QorViewState& state, const QorViewEye& eye, int width, int height);

private:
    double ZoomX() const;
    double ZoomY() const;
    double ZoomZ() const;
    double HalfWidth() const;
    double HalfHeight() const;
    QorVector PerspectiveViewToWorld(double x, double y, double scale) const;

    const QorViewState& state_;
    int width_;
    int height_;
    const QorViewEye& eye_;
};
