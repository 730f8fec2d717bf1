#include "render/QorCameraRayLoop.h"

#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderStatistics.h"

#include <cmath>

namespace QorCameraRayLoop {

QorColor TracePixel(QorRenderContext& context, double x, double y, QorColor& glow) {
    QorRay ray;
    ray.InitPrimary(context);
    ray.origin = QorVector(0.0, 0.0, 0.0, 1.0);
    ray.direction =
        QorVector((x - context.GetHalfWidth()) * context.GetPixelScaleX(),
                  (context.GetHalfHeight() - y) * context.GetPixelScaleY(), context.GetImagePlaneDistance(), 0.0)
            .Normalized();
    ray.direction.w = 0.0;
    int32_t rays = 0, hits = 0;
    glow = QorColor(0.0f, 0.0f, 0.0f, 0.0f);
    QorColor colour = ray.Trace(x, y, 1.0, rays, hits, 1.0, glow);
    context.GetStatistics()[QorRenderStatistics::kPrimaryRays] += rays;
    const double gamma = context.GetLimits().gamma;
    if (gamma != 1.0) {
        const double power = 1.0 / gamma;
        auto correct = [power](float c) { return c > 0.0f ? static_cast<float>(std::pow(c, power)) : c; };
        colour = QorColor(correct(colour.r), correct(colour.g), correct(colour.b), colour.a);
    }
    return colour;
}

std::vector<float> RenderImage(QorRenderContext& context) {
    const int32_t width = context.GetLimits().width;
    const int32_t height = context.GetLimits().height;
    std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_t at = 0;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            QorColor glow;
            const QorColor c = TracePixel(context, column + 0.5, row + 0.5, glow);
            pixels[at++] = c.r;
            pixels[at++] = c.g;
            pixels[at++] = c.b;
            pixels[at++] = c.a;
        }
    }
    return pixels;
}

} // namespace QorCameraRayLoop
