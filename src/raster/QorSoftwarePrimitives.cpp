#include "raster/QorSoftwarePrimitives.h"

#include "raster/QorRaster.h"
#include "raster/QorViewMath.h"

namespace {

// The visibility weight of a world point mapped into the view: below a half it lies behind the camera.
bool Visible(const QorVector& normalised) {
    return normalised.w >= 0.5;
}

} // namespace

void QorSoftwarePrimitives::DrawPoint(double x, double y, double size, const QorColor& color) {
    RasterPointCoverage(pixels_, width_, height_, x, y, size, color.r, color.g, color.b);
}

void QorSoftwarePrimitives::DrawPointWorld(const QorVector& point, double size, const QorColor& color) {
    const QorVector p = math_.WorldToNormalized(point);
    if (Visible(p))
        DrawPoint(p.x, p.y, size, color);
}

void QorSoftwarePrimitives::DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                                     const QorColor& color) {
    RasterLineCoverage(pixels_, width_, height_, x0, y0, x1, y1, width, dotted, color.r, color.g, color.b);
}

void QorSoftwarePrimitives::DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                                          const QorColor& color) {
    const QorVector a = math_.WorldToNormalized(from);
    const QorVector b = math_.WorldToNormalized(to);
    // No near-plane clipping: the whole line goes.
    if (Visible(a) && Visible(b))
        DrawLine(a.x, a.y, b.x, b.y, width, dotted, color);
}
