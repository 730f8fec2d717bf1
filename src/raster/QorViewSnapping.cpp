/*
 * Rounds raw drag steps to points, grid, angle or scale steps. Each Snap method adds the remainder
 * of the previous call to the new step, rounds, stores the new remainder and returns the rounded
 * step. With its mode off, a method returns its input and leaves the remainder alone.
 */
#include "raster/QorViewSnapping.h"

#include "scene/QorEditorBridge.h"

#include <cmath>

// Using floor keeps negative values right: -0.7 at step 1 gives k = -1 and fraction 0.3, hence -1.
// The step must not be 0.
double QorViewSnapping::SnapToStep(double value, double step) {
    const double k = std::floor(value / step);
    const double fraction = value / step - k;
    return k * step + (fraction > 0.5 ? step : 0.0);
}

double QorViewSnapping::AngleStep(int32_t mode) {
    switch (mode) {
    case 1:
        return 1.0;
    case 2:
        return 5.0;
    case 3:
        return 15.0;
    default:
        return 0.0;
    }
}

double QorViewSnapping::ScaleStep(int32_t mode) {
    switch (mode) {
    case 1:
        return 0.01;
    case 2:
        return 0.05;
    case 3:
        return 0.1;
    default:
        return 0.0;
    }
}

QorVector QorViewSnapping::SnapTranslation(const QorSnapSettings& settings, const QorVector& o, const QorVector& d,
                                           const std::array<bool, 3>& free, int32_t extra) {
    const int32_t mode = settings.pointMode;
    if (mode < 1 || mode > 3)
        return d;
    // With o at 0 and grid 1, a step of 0.4 snaps to 0 and leaves 0.4; the next 0.4 makes 0.8,
    // snaps to 1 and leaves -0.2.
    const std::array<double, 3> t = {o.x + d.x + moveRemainder.x, o.y + d.y + moveRemainder.y,
                                     o.z + d.z + moveRemainder.z};
    std::array<double, 3> s = t;
    if (mode == 1) {
        QorVector point;
        // Without a bridge or a point found, s stays equal to t, so the move is raw and no
        // remainder is left.
        if (settings.bridge != nullptr &&
            settings.bridge->OnViewPointSnap(settings.view, QorVector(t[0], t[1], t[2], o.w), point, extra))
            s = {point.x, point.y, point.z};
    } else {
        const int32_t subdivisions = settings.gridSubdivisions > 0 ? settings.gridSubdivisions : 1;
        const double g = mode == 2 ? settings.gridDensity : settings.gridDensity / subdivisions;
        if (g > 0.0 && std::isfinite(g))
            for (size_t i = 0; i < 3; ++i)
                s[i] = SnapToStep(t[i], g);
    }
    for (size_t i = 0; i < 3; ++i)
        if (!free[i])
            s[i] = t[i];
    moveRemainder = QorVector(t[0] - s[0], t[1] - s[1], t[2] - s[2], 0.0);
    return QorVector(s[0] - o.x, s[1] - o.y, s[2] - o.z, o.w);
}

double QorViewSnapping::SnapAngle(const QorSnapSettings& settings, double degrees) {
    const double step = AngleStep(settings.angleMode);
    if (step == 0.0)
        return degrees;
    // At step 5, 7 degrees return 5 and keep 2; 4 more make 6, return 5 and keep 1.
    const double v = (degrees + angleRemainder) / step;
    const double whole = std::trunc(v);
    angleRemainder = (v - whole) * step;
    return whole * step;
}

double QorViewSnapping::SnapScale(const QorSnapSettings& settings, double factor) {
    const double step = ScaleStep(settings.scaleMode);
    if (step == 0.0)
        return factor;
    const double total = settings.scaleTotal;
    if (std::abs(total) < kTinyTotal)
        return 1.0;
    // The remainder is a ratio here, not a difference. At total 1 and step 0.1, a factor of 1.04
    // gives 1.0 and carries 1.04; the next 1.04 makes 1.0816, which snaps to 1.1.
    const double v = total * scaleRemainder * factor;
    double s = SnapToStep(v, step);
    if (s == 0.0)
        s = step;
    scaleRemainder = v / s;
    return s / total;
}
