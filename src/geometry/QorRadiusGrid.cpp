#include "geometry/QorRadiusGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells per axis at most; with one more on either side for the neighbours, a cell coordinate
// fits in 21 bits and a cell's key in one 64-bit word.
constexpr double kCellsPerAxis = 1 << 20;
constexpr int kFieldBits = 21;

struct Entry {
    uint64_t key;
    int32_t value;
};

// Stable least-significant-digit radix sort, skipping the digits every key shares.
void SortByKey(std::vector<Entry>& entries) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    std::vector<Entry> other(entries.size());
    std::vector<size_t> counts(kBuckets);
    for (int shift = 0; shift < 3 * kFieldBits; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Entry& e : entries)
            ++counts[(e.key >> shift) & (kBuckets - 1)];
        if (std::count(counts.begin(), counts.end(), entries.size()) == 1)
            continue;
        size_t sum = 0;
        for (size_t& c : counts) {
            const size_t n = c;
            c = sum;
            sum += n;
        }
        for (const Entry& e : entries)
            other[counts[(e.key >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(other);
    }
}

} // namespace

bool QorRadiusGrid::Build(QorPointSpan points, double distance) {
    points_.clear();
    cells_.clear();
    cellOf_.clear();
    placeOf_.clear();
    if (!(distance > 0.0) || !std::isfinite(distance * distance))
        return false;
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    for (int32_t i = 0; i < points.size(); ++i) {
        const double c[3] = {points[i].x, points[i].y, points[i].z};
        for (int axis = 0; axis < 3; ++axis) {
            if (!std::isfinite(c[axis]))
                return false;
            low[axis] = i == 0 ? c[axis] : std::min(low[axis], c[axis]);
            high[axis] = i == 0 ? c[axis] : std::max(high[axis], c[axis]);
        }
    }
    // Half the extent: points spread from -1.7e308 to 1.7e308 have an extent no double holds.
    // Halving is exact, so where the whole extent is finite the cells are what it gives.
    double halfExtent = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        halfExtent = std::max(halfExtent, high[axis] * 0.5 - low[axis] * 0.5);
    // Cells a little larger than the distance: points closer than it then lie in neighbouring
    // cells whatever the rounding of the cell arithmetic. Larger still when the points spread
    // too far for the cell coordinates' bits.
    const double size = std::max(distance * 1.01, halfExtent / (kCellsPerAxis * 0.5));
    const double inverse = 1.0 / size;
    if (!std::isfinite(inverse))
        return false;

    const int32_t count = points.size();
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const QorVector& p = points[i];
        uint64_t key = 0;
        // z, y, x from the top: neighbours along x, the way meshes are mostly numbered, lie side
        // by side in the grid's order.
        const double c[3] = {p.z, p.y, p.x};
        const double from[3] = {low[2], low[1], low[0]};
        for (int field = 0; field < 3; ++field) {
            const double offset = c[field] - from[field];
            const double cell = std::floor(
                std::isfinite(offset) ? offset * inverse : (c[field] * 0.5 - from[field] * 0.5) * inverse * 2.0);
            key = (key << kFieldBits) | (static_cast<uint64_t>(std::clamp(cell, 0.0, kCellsPerAxis)) + 1);
        }
        entries[static_cast<size_t>(i)] = Entry{key, i};
    }
    SortByKey(entries);

    // Filled in order rather than resized first: a million points' records are not written twice.
    points_.reserve(static_cast<size_t>(count));
    placeOf_.resize(static_cast<size_t>(count));
    cellOf_.resize(static_cast<size_t>(count));
    std::vector<uint64_t> keys;
    std::vector<int32_t> starts;
    for (int32_t s = 0; s < count; ++s) {
        const Entry& e = entries[static_cast<size_t>(s)];
        if (keys.empty() || keys.back() != e.key) {
            keys.push_back(e.key);
            starts.push_back(s);
        }
        const QorVector& p = points[e.value];
        points_.push_back(Point{p.x, p.y, p.z, e.value});
        placeOf_[static_cast<size_t>(e.value)] = s;
        cellOf_[static_cast<size_t>(e.value)] = static_cast<int32_t>(keys.size()) - 1;
    }
    const size_t cellCount = keys.size();
    starts.push_back(count);

    // The neighbour ranges by one moving pointer per column: a column's first key grows with the
    // cell's own. Cell by cell, so that each record is written once.
    cells_.reserve(cellCount);
    int64_t offsets[kColumns];
    size_t firsts[kColumns];
    for (int column = 0; column < kColumns; ++column) {
        const int64_t dz = column / 3 - 1;
        const int64_t dy = column % 3 - 1;
        offsets[column] = dz * (int64_t{1} << (2 * kFieldBits)) + dy * (int64_t{1} << kFieldBits);
        firsts[column] = 0;
    }
    for (size_t c = 0; c < cellCount; ++c) {
        Cell cell;
        for (int column = 0; column < kColumns; ++column) {
            const uint64_t lowest = static_cast<uint64_t>(static_cast<int64_t>(keys[c]) + offsets[column] - 1);
            const uint64_t highest = lowest + 2;
            size_t& first = firsts[column];
            while (first < cellCount && keys[first] < lowest)
                ++first;
            size_t last = first;
            while (last < cellCount && keys[last] <= highest)
                ++last;
            cell.columnBegin[column] = starts[first];
            cell.columnEnd[column] = starts[last];
        }
        cells_.push_back(cell);
    }
    radiusSquared_ = distance * distance;
    return true;
}
