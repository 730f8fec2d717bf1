#pragma once

#include "core/QorColor.h"

#include <cstdint>
#include <vector>

class QorRenderContext;

// A plain camera-ray loop: one ray through each pixel's centre by the context's projection, no
// lens and no anti-aliasing, gamma applied. It stands until the pixel sampler renders the passes,
// and serves headless images and benchmarks of the ray tracing.
namespace QorCameraRayLoop {

// The colour at image point (x, y) (pixels from the top left): a primary ray from the camera's
// origin, traced with weight 1; the primary-ray counter grows by the rays sent. Red, green and
// blue are raised to 1 / gamma.
QorColor TracePixel(QorRenderContext& context, double x, double y, QorColor& glow);
// width × height pixels of 4 floats (r, g, b, a), row by row from the top, of the frame's size.
std::vector<float> RenderImage(QorRenderContext& context);

} // namespace QorCameraRayLoop
