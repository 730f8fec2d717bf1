#include "geometry/QorRadiusGrid.h"

#include "platform/QorParallelFor.h"

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <mutex>
#include <utility>

namespace {

// Cells per axis at most; with one more on either side for the neighbours, a cell coordinate
// fits in 21 bits and a cell's key in one 64-bit word.
constexpr double kCellsPerAxis = 1 << 20;
constexpr int kFieldBits = 21;
// Points a worker of the pool takes at least.
constexpr size_t kKeyGrain = 32768;
// Entries a block of the sort holds at least.
constexpr size_t kSortGrain = 65536;
// Cells per kept cell from which the kept cells' columns are searched for rather than walked: a
// search costs a few dozen steps a column, the walk a few steps a cell.
constexpr size_t kSearchedShare = 64;

struct Entry {
    // Left unset: every entry of a sort buffer is written before it is read, and a buffer of
    // millions is not cleared first.
    Entry() {}
    Entry(uint64_t k, int32_t v) : key(k), value(v) {}
    uint64_t key;
    int32_t value;
};

// Stable least-significant-digit radix sort of the count entries at `entries`, skipping the digits
// every key shares, through as many at `other`. Returns where the sorted entries lie, one or other.
// Each pass cuts the entries into blocks that count their digits and move their entries on the
// pool: a block's entries of a digit go after those of the blocks before it, in their own order,
// so a pass leaves the order one walk over all the entries leaves, however many blocks there are.
// A pass alone on the calling thread moved a million points' entries slower than the rest of the
// build, and the first touch of `other`'s fresh pages is spread with it.
Entry* SortByKey(Entry* entries, Entry* other, size_t count) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    const size_t threads = static_cast<size_t>(std::max(QorParallel::ThreadCount(), 1));
    const size_t blocks = std::clamp<size_t>(count / kSortGrain, 1, 2 * threads);
    const size_t blockSize = (count + blocks - 1) / blocks;
    auto blockRange = [&](size_t b) {
        return std::pair{std::min(count, b * blockSize), std::min(count, (b + 1) * blockSize)};
    };
    // Each block's count of each digit, then where its first entry of each digit goes.
    std::vector<size_t> counts(blocks * kBuckets);
    for (int shift = 0; shift < 3 * kFieldBits; shift += kDigitBits) {
        QorParallel::For(blocks, 1, [&](size_t first, size_t last) {
            for (size_t b = first; b < last; ++b) {
                size_t* own = counts.data() + b * kBuckets;
                std::fill(own, own + kBuckets, 0);
                const auto [begin, end] = blockRange(b);
                for (size_t k = begin; k < end; ++k)
                    ++own[(entries[k].key >> shift) & (kBuckets - 1)];
            }
        });
        size_t shared = 0;
        for (size_t digit = 0; digit < kBuckets; ++digit) {
            size_t total = 0;
            for (size_t b = 0; b < blocks; ++b)
                total += counts[b * kBuckets + digit];
            shared += total == count ? 1 : 0;
        }
        if (shared == 1)
            continue;
        size_t sum = 0;
        for (size_t digit = 0; digit < kBuckets; ++digit) {
            for (size_t b = 0; b < blocks; ++b) {
                size_t& c = counts[b * kBuckets + digit];
                const size_t n = c;
                c = sum;
                sum += n;
            }
        }
        QorParallel::For(blocks, 1, [&](size_t first, size_t last) {
            for (size_t b = first; b < last; ++b) {
                size_t* to = counts.data() + b * kBuckets;
                const auto [begin, end] = blockRange(b);
                for (size_t k = begin; k < end; ++k) {
                    const Entry& e = entries[k];
                    other[to[(e.key >> shift) & (kBuckets - 1)]++] = e;
                }
            }
        });
        std::swap(entries, other);
    }
    return entries;
}

} // namespace

bool QorRadiusGrid::Build(QorPointSpan points, double distance) {
    points_.clear();
    cells_.clear();
    slotOf_.clear();
    largestSpan_ = 0;
    if (!(distance > 0.0) || !std::isfinite(distance * distance))
        return false;
    // The bounds block by block on the pool, as the points' records lie far apart. Which of the two
    // zeros a bound ends with may differ with the blocks; the cells do not.
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    bool finite = true;
    bool joined = false;
    std::mutex joining;
    QorParallel::For(static_cast<size_t>(points.size()), kKeyGrain, [&](size_t begin, size_t end) {
        double blockLow[3] = {0.0, 0.0, 0.0};
        double blockHigh[3] = {0.0, 0.0, 0.0};
        bool blockFinite = true;
        for (auto i = static_cast<int32_t>(begin); i < static_cast<int32_t>(end) && blockFinite; ++i) {
            const double c[3] = {points[i].x, points[i].y, points[i].z};
            for (int axis = 0; axis < 3; ++axis) {
                blockFinite = blockFinite && std::isfinite(c[axis]);
                blockLow[axis] = i == static_cast<int32_t>(begin) ? c[axis] : std::min(blockLow[axis], c[axis]);
                blockHigh[axis] = i == static_cast<int32_t>(begin) ? c[axis] : std::max(blockHigh[axis], c[axis]);
            }
        }
        const std::lock_guard<std::mutex> lock(joining);
        finite = finite && blockFinite;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = joined ? std::min(low[axis], blockLow[axis]) : blockLow[axis];
            high[axis] = joined ? std::max(high[axis], blockHigh[axis]) : blockHigh[axis];
        }
        joined = true;
    });
    if (!finite)
        return false;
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
    std::pmr::memory_resource* memory = points_.get_allocator().resource();
    // The entries and the radix sort's second array in one block: once the grid is built, the
    // next step of a caller that shares the memory finds the whole block to take again. One entry
    // more than twice the points, so that the half the sorted entries leave holds the cells.
    std::pmr::vector<Entry> buffer(2 * static_cast<size_t>(count) + 1, memory);
    Entry* entries = buffer.data();
    // Each point's key is its own: made on the pool, as the points' records lie far apart.
    QorParallel::For(static_cast<size_t>(count), kKeyGrain, [&](size_t begin, size_t end) {
        for (auto i = static_cast<int32_t>(begin); i < static_cast<int32_t>(end); ++i) {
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
            entries[static_cast<size_t>(i)] = Entry(key, i);
        }
    });
    entries = SortByKey(entries, buffer.data() + count + 1, static_cast<size_t>(count));

    // The cells' arrays lie in the half of the buffer the sorted entries leave, whose pages the
    // sort has had the kernel zero already: fresh pages for them cost as much as their work. A key,
    // a start and a kept place a cell, at most a cell a point and one more, fit in the count + 1
    // entries there.
    static_assert(sizeof(Entry) == 2 * sizeof(uint64_t));
    Entry* spare = entries == buffer.data() ? buffer.data() + count : buffer.data();
    std::pmr::monotonic_buffer_resource cellMemory(spare, (static_cast<size_t>(count) + 1) * sizeof(Entry),
                                                   std::pmr::null_memory_resource());

    // The cells in the order of their keys, each with its first entry. Room for a cell per point
    // is reserved, and only the pages the cells fill are touched.
    std::pmr::vector<uint64_t> keys(&cellMemory);
    std::pmr::vector<int32_t> starts(&cellMemory);
    keys.reserve(static_cast<size_t>(count));
    starts.reserve(static_cast<size_t>(count) + 1);
    for (int32_t s = 0; s < count; ++s) {
        const uint64_t key = entries[static_cast<size_t>(s)].key;
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
            starts.push_back(s);
        }
    }
    const size_t cellCount = keys.size();
    starts.push_back(count);

    // The nine columns of cells around each cell by one moving pointer per column: a column's
    // first key grows with the cell's own. Each cell's columns are walked once to find the points
    // alone in their 27 cells, and the kept cells' again (or searched for, when few are kept)
    // rather than stored for all.
    int64_t offsets[kColumns];
    for (int column = 0; column < kColumns; ++column) {
        const int64_t dz = column / 3 - 1;
        const int64_t dy = column % 3 - 1;
        offsets[column] = dz * (int64_t{1} << (2 * kFieldBits)) + dy * (int64_t{1} << kFieldBits);
    }
    auto walkColumns = [&](auto visit) {
        size_t firsts[kColumns] = {};
        for (size_t c = 0; c < cellCount; ++c) {
            size_t ranges[2 * kColumns];
            for (int column = 0; column < kColumns; ++column) {
                const uint64_t lowest = static_cast<uint64_t>(static_cast<int64_t>(keys[c]) + offsets[column] - 1);
                const uint64_t highest = lowest + 2;
                size_t& first = firsts[column];
                while (first < cellCount && keys[first] < lowest)
                    ++first;
                size_t last = first;
                while (last < cellCount && keys[last] <= highest)
                    ++last;
                ranges[2 * column] = first;
                ranges[2 * column + 1] = last;
            }
            visit(c, ranges);
        }
    };

    // A point alone in its 27 cells has no neighbour closer than the distance: it keeps no record
    // and no cell, and its search finds itself. Most points of a fine mesh are so, and a weld then
    // sorts them into cells only to pass them by. A kept cell's columns never reach such a point,
    // whose 27 cells hold no other. kept[c] becomes the first place of cell c among the kept points.
    std::pmr::vector<int32_t> kept(cellCount + 1, 0, &cellMemory);
    int32_t keptPoints = 0;
    size_t keptCells = 0;
    walkColumns([&](size_t c, const size_t* ranges) {
        int32_t span = 0;
        for (int column = 0; column < kColumns; ++column)
            span += starts[ranges[2 * column + 1]] - starts[ranges[2 * column]];
        kept[c] = keptPoints;
        if (span > 1) {
            keptPoints += starts[c + 1] - starts[c];
            ++keptCells;
        }
    });
    kept[cellCount] = keptPoints;

    // Each entry's slot, and a kept point's record, follow from its cell's counts: written block by
    // block of the sorted entries on the pool, as the points' records lie far apart, and each once
    // (the records are left unset by the resize). A block first counts the kept cells that start
    // in it, which numbers the kept cells of the blocks after.
    points_.resize(static_cast<size_t>(keptPoints));
    slotOf_.resize(static_cast<size_t>(count));
    const size_t entryBlocks = (static_cast<size_t>(count) + kKeyGrain - 1) / kKeyGrain;
    auto entryRange = [&](size_t b) {
        return std::pair{static_cast<int32_t>(std::min(static_cast<size_t>(count), b * kKeyGrain)),
                         static_cast<int32_t>(std::min(static_cast<size_t>(count), (b + 1) * kKeyGrain))};
    };
    auto isKept = [&](size_t c) { return kept[c + 1] != kept[c]; };
    const auto firstStart = starts.begin();
    const auto lastStart = starts.begin() + static_cast<std::ptrdiff_t>(cellCount);
    // The kept cells that start before each block.
    std::vector<int32_t> keptBefore(entryBlocks + 1, 0);
    QorParallel::For(entryBlocks, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            const auto [begin, end] = entryRange(b);
            int32_t n = 0;
            for (auto c = static_cast<size_t>(std::lower_bound(firstStart, lastStart, begin) - firstStart);
                 c < cellCount && starts[c] < end; ++c)
                n += isKept(c) ? 1 : 0;
            keptBefore[b + 1] = n;
        }
    });
    for (size_t b = 1; b <= entryBlocks; ++b)
        keptBefore[b] += keptBefore[b - 1];
    QorParallel::For(entryBlocks, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            const auto [begin, end] = entryRange(b);
            // The cell of the block's first entry, and its number among the kept cells.
            auto c = static_cast<size_t>(std::upper_bound(firstStart, lastStart, begin) - firstStart) - 1;
            int32_t cell = keptBefore[b] - (starts[c] < begin && isKept(c) ? 1 : 0);
            for (int32_t s = begin; s < end; ++s) {
                while (starts[c + 1] <= s) {
                    cell += isKept(c) ? 1 : 0;
                    ++c;
                }
                const int32_t value = entries[static_cast<size_t>(s)].value;
                if (isKept(c)) {
                    const int32_t place = kept[c] + s - starts[c];
                    const QorVector& p = points[value];
                    slotOf_[static_cast<size_t>(value)] = Slot(cell, place);
                    points_[static_cast<size_t>(place)] = Point(p.x, p.y, p.z, value);
                } else {
                    // After the kept points, in the order of the entries.
                    slotOf_[static_cast<size_t>(value)] = Slot(kAlone, keptPoints + s - kept[c]);
                }
            }
        }
    });

    cells_.reserve(keptCells);
    auto keepCell = [&](size_t c, const size_t* ranges) {
        if (kept[c + 1] == kept[c])
            return;
        Cell record;
        int64_t span = 0;
        for (int column = 0; column < kColumns; ++column) {
            record.columnBegin[column] = kept[ranges[2 * column]];
            record.columnEnd[column] = kept[ranges[2 * column + 1]];
            span += record.columnEnd[column] - record.columnBegin[column];
        }
        largestSpan_ = std::max(largestSpan_, span);
        cells_.push_back(record);
    };
    if (keptCells * kSearchedShare < cellCount) {
        // Few cells kept among many (the poles of a fine sphere): their columns are searched for,
        // the same ranges the walk finds, rather than walked past every cell alone.
        for (size_t c = 0; c < cellCount; ++c) {
            if (kept[c + 1] == kept[c])
                continue;
            size_t ranges[2 * kColumns];
            for (int column = 0; column < kColumns; ++column) {
                const uint64_t lowest = static_cast<uint64_t>(static_cast<int64_t>(keys[c]) + offsets[column] - 1);
                const auto first = std::lower_bound(keys.begin(), keys.end(), lowest);
                ranges[2 * column] = static_cast<size_t>(first - keys.begin());
                ranges[2 * column + 1] =
                    static_cast<size_t>(std::upper_bound(first, keys.end(), lowest + 2) - keys.begin());
            }
            keepCell(c, ranges);
        }
    } else {
        walkColumns(keepCell);
    }
    radiusSquared_ = distance * distance;
    return true;
}
