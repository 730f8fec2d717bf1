#pragma once

#include "core/QorColor.h"

#include <cstdint>
#include <vector>

class QorRenderContext;

// A plain camera-ray loop: one sample at each pixel's centre, no anti-aliasing. It stands until the pixel sampler
// renders the passes, and serves headless images and benchmarks of the ray tracing.
namespace QorCameraRayLoop {

// The colour at image point (x, y) (pixels from the top left): the context's RenderPixel.
QorColor TracePixel(QorRenderContext& context, double x, double y, QorColor& glow);
// width × height pixels of 4 floats (r, g, b, a), row by row from the top, of the frame's size.
std::vector<float> RenderImage(QorRenderContext& context);

} // namespace QorCameraRayLoop
