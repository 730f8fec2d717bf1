#pragma once

#include "core/QorColor.h"

#include <cstdint>

// What the material preview thread renders with: the preview scene's render context behind a
// small face, so the thread's protocol can be driven by a fake that needs no scene.
class QorMaterialPreviewRenderer {
public:
    virtual ~QorMaterialPreviewRenderer() = default;
    // Before a job's pixels: the image size, the camera, the material in every preview surface,
    // the tessellation and the subsurface set-up. False when nothing can be rendered.
    virtual bool Prepare(int32_t width, int32_t height, int32_t materialId) = 0;
    // The first-pass colour of pixel (x, y).
    virtual QorColor RenderPixel(double x, double y) = 0;
    // The second-pass colour of pixel (x, y) from the first-pass colours (four floats a pixel,
    // width × height pixels).
    virtual QorColor RefinePixel(int32_t x, int32_t y, int32_t width, int32_t height, const float* colours) = 0;
};
