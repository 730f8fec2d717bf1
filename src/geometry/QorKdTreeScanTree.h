#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// The least and greatest value of each block of 16 points of a range, and of every power-of-two
// run of blocks, kept as points are exchanged: where the next point not below or not above a
// pivot lies, in logarithmic time, with a small tree that a large selection can afford. The scans
// inside a block test the points themselves; a value that is not a number stops both scans, so
// in a block's summary it counts as the greatest and as the least.
template <typename Value> class QorKdTreeScanTree {
public:
    QorKdTreeScanTree(int32_t first, int32_t last, Value value) : value_(value), first_(first), last_(last) {
        const int32_t blocks = (last - first) / kBlock + 1;
        while (leaves_ < blocks)
            leaves_ *= 2;
        high_.assign(2 * static_cast<size_t>(leaves_), -std::numeric_limits<double>::infinity());
        low_.assign(2 * static_cast<size_t>(leaves_), std::numeric_limits<double>::infinity());
        for (int32_t b = 0; b < blocks; ++b)
            Summarise(b);
        for (int32_t i = leaves_ - 1; i >= 1; --i)
            Update(i);
    }

    // After the points at a and b were exchanged.
    void Exchanged(int32_t a, int32_t b) {
        const int32_t x = (a - first_) / kBlock;
        const int32_t y = (b - first_) / kBlock;
        Refresh(x);
        if (y != x)
            Refresh(y);
    }

    // The first position from `from` on, within the range, whose value is not below the pivot;
    // -1 when there is none.
    int32_t NextNotBelow(int32_t from, double pivot) const {
        if (from < first_ || from > last_)
            return -1;
        const int32_t block = (from - first_) / kBlock;
        const int32_t found = FirstNotBelowIn(from, BlockEnd(block), pivot);
        if (found >= 0)
            return found;
        int32_t i = leaves_ + block;
        for (;;) {
            if (i % 2 == 0 && high_[static_cast<size_t>(i + 1)] >= pivot) {
                ++i;
                break;
            }
            i /= 2;
            if (i <= 1)
                return -1;
        }
        while (i < leaves_) {
            i *= 2;
            if (!(high_[static_cast<size_t>(i)] >= pivot))
                ++i;
        }
        const int32_t next = i - leaves_;
        return first_ + next * kBlock > last_ ? -1 : FirstNotBelowIn(first_ + next * kBlock, BlockEnd(next), pivot);
    }

    // The last position from `from` back, within the range, whose value is not above the pivot;
    // -1 when there is none.
    int32_t PreviousNotAbove(int32_t from, double pivot) const {
        if (from < first_ || from > last_)
            return -1;
        const int32_t block = (from - first_) / kBlock;
        const int32_t found = LastNotAboveIn(from, first_ + block * kBlock, pivot);
        if (found >= 0)
            return found;
        int32_t i = leaves_ + block;
        for (;;) {
            if (i % 2 == 1 && low_[static_cast<size_t>(i - 1)] <= pivot) {
                --i;
                break;
            }
            i /= 2;
            if (i <= 1)
                return -1;
        }
        while (i < leaves_) {
            i = 2 * i + 1;
            if (!(low_[static_cast<size_t>(i)] <= pivot))
                --i;
        }
        const int32_t previous = i - leaves_;
        return LastNotAboveIn(BlockEnd(previous), first_ + previous * kBlock, pivot);
    }

private:
    static constexpr int32_t kBlock = 16;

    int32_t BlockEnd(int32_t block) const { return std::min(last_, first_ + block * kBlock + kBlock - 1); }

    int32_t FirstNotBelowIn(int32_t from, int32_t to, double pivot) const {
        for (int32_t p = from; p <= to; ++p)
            if (!(value_(p) < pivot))
                return p;
        return -1;
    }

    int32_t LastNotAboveIn(int32_t from, int32_t to, double pivot) const {
        for (int32_t p = from; p >= to; --p)
            if (!(value_(p) > pivot))
                return p;
        return -1;
    }

    void Summarise(int32_t block) {
        double high = -std::numeric_limits<double>::infinity();
        double low = std::numeric_limits<double>::infinity();
        for (int32_t p = first_ + block * kBlock, end = BlockEnd(block); p <= end; ++p) {
            const double v = value_(p);
            if (std::isnan(v)) {
                high = std::numeric_limits<double>::infinity();
                low = -std::numeric_limits<double>::infinity();
                break;
            }
            high = v > high ? v : high;
            low = v < low ? v : low;
        }
        high_[static_cast<size_t>(leaves_ + block)] = high;
        low_[static_cast<size_t>(leaves_ + block)] = low;
    }

    // Up from the block only while a summary changes: an exchange within a block, or of two points
    // that are neither its least nor its greatest, leaves the nodes above as they were.
    void Refresh(int32_t block) {
        Summarise(block);
        for (int32_t i = (leaves_ + block) / 2; i >= 1; i /= 2) {
            const double high = high_[static_cast<size_t>(i)];
            const double low = low_[static_cast<size_t>(i)];
            Update(i);
            if (high_[static_cast<size_t>(i)] == high && low_[static_cast<size_t>(i)] == low)
                break;
        }
    }

    void Update(int32_t i) {
        const size_t a = 2 * static_cast<size_t>(i);
        high_[static_cast<size_t>(i)] = high_[a] < high_[a + 1] ? high_[a + 1] : high_[a];
        low_[static_cast<size_t>(i)] = low_[a + 1] < low_[a] ? low_[a + 1] : low_[a];
    }

    Value value_;
    int32_t first_ = 0;
    int32_t last_ = 0;
    int32_t leaves_ = 1;
    std::vector<double> high_;
    std::vector<double> low_;
};
