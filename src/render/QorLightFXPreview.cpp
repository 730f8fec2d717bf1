#include "render/QorLightFXPreview.h"

#include "render/QorLightFXRender.h"

#include <cstddef>

namespace QorLightFXPreview {

double ZoomFactor(int32_t index) {
    return index >= 0 && index < kZoomCount ? kZoomFactors[index] : 1.0;
}

void Render(const QorLightFX& effects, double zoom, bool checker, int32_t width, int32_t height,
            std::vector<float>& image) {
    if (width < 1 || height < 1) {
        image.clear();
        return;
    }
    image.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    float* point = image.data();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, point += 4) {
            float grey = 0.0f;
            if (checker)
                grey = (x / kCheckerSquare + y / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark;
            point[0] = point[1] = point[2] = grey;
            point[3] = 1.0f;
        }
    }
    QorLightFXRender::RenderEffects(effects, 0.5, 0.5, 1.0, zoom, width, height, image.data());
}

} // namespace QorLightFXPreview
