/*
 * Renders an image pixel by pixel, row after row, into a flat array of floats.
 */
#include "render/QorCameraRayLoop.h"

#include "render/QorRenderContext.h"

namespace QorCameraRayLoop {

QorColor TracePixel(QorRenderContext& context, double x, double y, QorColor& glow) {
    return context.RenderPixel(x, y, glow);
}

std::vector<float> RenderImage(QorRenderContext& context) {
    const int32_t width = context.GetLimits().width;
    const int32_t height = context.GetLimits().height;
    // Widened before multiplying, so the product isn't formed in 32-bit integers. Pixel (column,
    // row) starts at (row * width + column) * 4.
    std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_t at = 0;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            QorColor glow;
            // The half offset samples the pixel's middle. The glow isn't part of the returned
            // image.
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
