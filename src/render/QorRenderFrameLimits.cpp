/*
 * Turns raw render settings into values within a frame's bounds. The order matters: the image size
 * is clamped first because the region is clamped against it, and the region's ends are sorted only
 * after that.
 */
#include "render/QorRenderFrameLimits.h"

#include "render/QorRenderSettings.h"

#include <algorithm>
#include <utility>

QorRenderFrameLimits QorRenderFrameLimits::From(const QorRenderSettings& settings) {
    QorRenderFrameLimits limits;
    limits.width = std::clamp(settings.GetWidth(), 1, kMaxImageSize);
    limits.height = std::clamp(settings.GetHeight(), 1, kMaxImageSize);
    limits.byFrame = std::max(settings.GetByFrame(), 1);
    limits.regionEnabled = settings.GetRegionEnabled();
    limits.regionStartColumn = std::clamp(settings.GetRegionStartColumn(), 0, limits.width - 1);
    limits.regionEndColumn = std::clamp(settings.GetRegionEndColumn(), 0, limits.width - 1);
    limits.regionStartRow = std::clamp(settings.GetRegionStartRow(), 0, limits.height - 1);
    limits.regionEndRow = std::clamp(settings.GetRegionEndRow(), 0, limits.height - 1);
    // With a width of 320, a start of 500 and an end of 100 clamp to 319 and 100, then swap to the
    // region 100 to 319.
    if (limits.regionStartColumn > limits.regionEndColumn)
        std::swap(limits.regionStartColumn, limits.regionEndColumn);
    if (limits.regionStartRow > limits.regionEndRow)
        std::swap(limits.regionStartRow, limits.regionEndRow);
    // Not a number fails this comparison, so it takes the fallback as well.
    limits.gamma = settings.GetGamma() > 0.0 ? settings.GetGamma() : 1.0;
    limits.maxRays = std::clamp(settings.GetMaxRays(), 0, kMaxRayDepth);
    return limits;
}
