#include "textures/QorResample.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

struct Tap {
    int32_t source; // source column or row
    double weight;
};

// The source taps of every destination column (or row): the block from d·n/m to
// min((d+1)·n/m, n−1) in integer division, each tap weighed by how much of the destination cell
// it covers. Products in 64 bits: d·n overflows 32 bits for pictures of some 46000 pixels.
struct Taps {
    std::vector<int32_t> first; // index into taps of each destination cell, plus one end entry
    std::vector<Tap> taps;
};

Taps MakeTaps(int32_t sourceSize, int32_t destSize) {
    Taps out;
    out.first.reserve(static_cast<size_t>(destSize) + 1);
    const int64_t n = sourceSize;
    const int64_t m = destSize;
    for (int64_t d = 0; d < m; ++d) {
        out.first.push_back(static_cast<int32_t>(out.taps.size()));
        const int64_t from = d * n / m;
        const int64_t to = std::min((d + 1) * n / m, n - 1);
        for (int64_t s = from; s <= to; ++s) {
            const double t = static_cast<double>(m) * static_cast<double>(s) / static_cast<double>(n) - d;
            const double t1 = static_cast<double>(m) * static_cast<double>(s + 1) / static_cast<double>(n) - d;
            double c = (t > 0.0) ? 1.0 - t : 1.0;
            if (t1 < 1.0)
                c -= 1.0 - t1;
            if (c > 0.0) // a tap of no weight changes neither the sum nor the colour
                out.taps.push_back({static_cast<int32_t>(s), c});
        }
    }
    out.first.push_back(static_cast<int32_t>(out.taps.size()));
    return out;
}

uint32_t ToByte(double value) {
    const double scaled = std::floor(value * 255.0 + 0.5);
    return static_cast<uint32_t>(std::clamp(scaled, 0.0, 255.0));
}

} // namespace

namespace QorResample {

bool Resample(QorPicture& picture, int32_t newWidth, int32_t newHeight, int64_t maxPixels) {
    if (picture.IsEmpty() || picture.width <= 0 || picture.height <= 0)
        return false;
    if (static_cast<int64_t>(picture.pixels.size()) != static_cast<int64_t>(picture.width) * picture.height)
        return false;
    QorPicture result;
    if (!result.Allocate(newWidth, newHeight, maxPixels))
        return false;

    Taps columns;
    Taps rows;
    try {
        columns = MakeTaps(picture.width, newWidth);
        rows = MakeTaps(picture.height, newHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }

    constexpr double kByte = 1.0 / 255.0;
    for (int32_t i = 0; i < newHeight; ++i) {
        for (int32_t j = 0; j < newWidth; ++j) {
            double r = 0.0, g = 0.0, b = 0.0, sum = 0.0;
            for (int32_t ry = rows.first[i]; ry < rows.first[i + 1]; ++ry) {
                const Tap& row = rows.taps[ry];
                const uint32_t* line = &picture.pixels[static_cast<size_t>(row.source) * picture.width];
                for (int32_t cx = columns.first[j]; cx < columns.first[j + 1]; ++cx) {
                    const Tap& column = columns.taps[cx];
                    const double w = row.weight * column.weight;
                    const uint32_t p = line[column.source];
                    r += w * ((p >> 16) & 0xFF) * kByte;
                    g += w * ((p >> 8) & 0xFF) * kByte;
                    b += w * (p & 0xFF) * kByte;
                    sum += w;
                }
            }
            if (sum < 0.01)
                sum = 0.01;
            result.At(j, i) = 0xFF000000u | (ToByte(r / sum) << 16) | (ToByte(g / sum) << 8) | ToByte(b / sum);
        }
    }
    picture = std::move(result);
    return true;
}

} // namespace QorResample
