#pragma once

#include <cstdint>

class QorRenderSettings;

// The settings a frame reads, clamped to what a frame can do. The settings keep whatever a script
// or a file gave them; a frame never allocates, loops or recurses by an unchecked value.
struct QorRenderFrameLimits {
    static constexpr int32_t kMaxImageSize = 16384;
    // The deepest ray nesting: the medium stack and the shading machines are sized for it.
    static constexpr int32_t kMaxRayDepth = 64;

    // 1 .. 16384 each.
    int32_t width = 320;
    int32_t height = 240;
    // Below 1 counts as 1.
    int32_t byFrame = 1;
    // Inside the image, start not after end.
    bool regionEnabled = false;
    int32_t regionStartColumn = 0;
    int32_t regionStartRow = 0;
    int32_t regionEndColumn = 0;
    int32_t regionEndRow = 0;
    // 0 or below (or not a number) counts as 1.
    double gamma = 1.0;
    // 0 .. 64.
    int32_t maxRays = 8;

    static QorRenderFrameLimits From(const QorRenderSettings& settings);
};
