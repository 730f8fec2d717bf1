#include "scene/QorPolyEdgeTable.h"

#include <algorithm>

namespace {

uint64_t Word(int32_t lo, int32_t hi) {
    return static_cast<uint64_t>(static_cast<uint32_t>(lo)) << 32 | static_cast<uint32_t>(hi);
}

size_t Slot(uint64_t word, size_t mask) {
    return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 17) & mask;
}

} // namespace

QorPolyEdgeTable& QorPolyEdgeTable::ForThisThread() {
    thread_local QorPolyEdgeTable table;
    return table;
}

void QorPolyEdgeTable::Reset(int32_t vertexCount, std::vector<QorPolyEdge>* out) {
    vertexCount_ = std::max(vertexCount, 0);
    const size_t n = static_cast<size_t>(vertexCount_);
    if (counts_.size() < n) {
        counts_.resize(n);
        ends_.resize(n * kEnds);
    }
    std::fill(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
    if (overflowCount_ > 0)
        std::fill(overflow_.begin(), overflow_.end(), kEmpty);
    overflowCount_ = 0;
    hasEmptyPair_ = false;
    out_ = out;
}

bool QorPolyEdgeTable::AddToOverflow(int32_t lo, int32_t hi) {
    const uint64_t word = Word(lo, hi);
    if (word == kEmpty) {
        const bool added = !hasEmptyPair_;
        hasEmptyPair_ = true;
        return added;
    }
    // At most half full, so a probe always meets a free slot.
    if (2 * (overflowCount_ + 1) > overflow_.size())
        GrowOverflow();
    const size_t mask = overflow_.size() - 1;
    for (size_t slot = Slot(word, mask);; slot = (slot + 1) & mask) {
        if (overflow_[slot] == word)
            return false;
        if (overflow_[slot] == kEmpty) {
            overflow_[slot] = word;
            ++overflowCount_;
            return true;
        }
    }
}

void QorPolyEdgeTable::GrowOverflow() {
    std::vector<uint64_t> old = std::move(overflow_);
    overflow_.assign(std::max<size_t>(64, 2 * old.size()), kEmpty);
    const size_t mask = overflow_.size() - 1;
    for (const uint64_t word : old) {
        if (word == kEmpty)
            continue;
        size_t slot = Slot(word, mask);
        while (overflow_[slot] != kEmpty)
            slot = (slot + 1) & mask;
        overflow_[slot] = word;
    }
}
