/*
 * Mixes a pixel with a weighted mean of its eight neighbours, reading one buffer and writing
 * another so that no pixel picks up an already blurred neighbour.
 */
#include "render/QorRenderBlur.h"

#include <cstddef>

void QorRenderBlur::BlurPixel(const float* work, float* out, int32_t gridWidth, int32_t gridHeight, int32_t column,
                              int32_t row, double weight) {
    // Widening row first makes the product size_t, so a large grid does not overflow 32 bits.
    const size_t at = (static_cast<size_t>(row) * gridWidth + column) * 4;
    const float* c = work + at;
    auto point = [&](int32_t dx, int32_t dy) -> const float* {
        const int32_t x = column + dx;
        const int32_t y = row + dy;
        if (x < 0 || x > gridWidth - 1 || y < 0 || y > gridHeight - 1)
            return c;
        return work + (static_cast<size_t>(y) * gridWidth + x) * 4;
    };
    const float* sides[4] = {point(-1, 0), point(1, 0), point(0, -1), point(0, 1)};
    const float* corners[4] = {point(-1, -1), point(1, -1), point(-1, 1), point(1, 1)};
    const float w = static_cast<float>(weight);
    float* o = out + at;
    float result[3];
    for (int k = 0; k < 3; ++k) {
        // The weights add up to 4 × 0.15 + 4 × 0.1 = 1, so an even area keeps its brightness.
        const float s = 0.15f * (sides[0][k] + sides[1][k] + sides[2][k] + sides[3][k]) +
                        0.1f * (corners[0][k] + corners[1][k] + corners[2][k] + corners[3][k]);
        result[k] = c[k] * (1.0f - w) + s * w;
    }
    o[0] = result[0];
    o[1] = result[1];
    o[2] = result[2];
    o[3] = 1.0f;
}
