#pragma once

#include <cstdint>

// The blur pass that softens the anti-aliased image: a 3 × 3 kernel over the work copy, mixed
// with the pixel by the blur weight. It reads only the work copy, so rows may run in any order.
namespace QorRenderBlur {

// The pixel (column, row) of out (4 floats a point, gridWidth × gridHeight points) from work:
// c × (1 − weight) + s × weight with s = 0.15 × the four sides + 0.1 × the four corners, a
// neighbour outside the grid counting as c; alpha 1.
void BlurPixel(const float* work, float* out, int32_t gridWidth, int32_t gridHeight, int32_t column, int32_t row,
               double weight);

} // namespace QorRenderBlur
