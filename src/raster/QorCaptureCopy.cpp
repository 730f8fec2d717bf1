/*
 * Turns a bottom-up capture into a top-down image, shrinking it by averaging square blocks of
 * pixels. The factor chosen from the sample count sets the block's side.
 */
#include "raster/QorCaptureCopy.h"

#include <cstring>

int CaptureSupersampleFactor(int samples, bool supersample) {
    if (!supersample)
        return 1;
    if (samples >= 8)
        return 3;
    return samples >= 4 ? 2 : 1;
}

bool CopyCapture(const uint8_t* source, int sourcePitch, int factor, int width, int height, uint8_t* destination) {
    if (factor < 1 || factor > 3 || width < 1 || height < 1 || source == nullptr || destination == nullptr)
        return false;
    const int sourceHeight = height * factor;
    // Source row r of the image (from the top) is stored at sourceHeight - 1 - r.
    auto row = [&](int r) {
        return source + static_cast<size_t>(sourceHeight - 1 - r) * static_cast<size_t>(sourcePitch);
    };
    for (int y = 0; y < height; ++y) {
        uint8_t* out = destination + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        if (factor == 1) {
            // The plain copy keeps the source's alpha; the averaged paths write 255 instead.
            std::memcpy(out, row(y), static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                // At factor 2, output pixel (1, 0) reads image rows 0 and 1, columns 2 and 3.
                const uint8_t* in = row(y * factor + dy) + static_cast<size_t>(x * factor) * 4;
                for (int dx = 0; dx < factor; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in[dx * 4 + c];
            }
            // The mean rounds down: 10, 10, 10 and 11 sum to 41, and 41 >> 2 is 10.
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] = static_cast<uint8_t>(factor == 2 ? sum[c] >> 2 : sum[c] / 9);
            out[x * 4 + 3] = 255;
        }
    }
    return true;
}
