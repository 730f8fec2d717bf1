#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// A monotone priority queue for shortest-path searches: pops (key, value) pairs in ascending key
// order, provided no key pushed is below the last key popped, as in Dijkstra's search. Keys are
// non-negative finite doubles, whose bit patterns order like the numbers, kept in 65 buckets by
// the highest bit in which they differ from the last key popped; each entry moves down at most
// 64 times, so pushes are constant time and no heap is sifted.
class QorRadixHeap {
public:
    bool IsEmpty() const { return size_ == 0; }
    size_t GetSize() const { return size_; }

    // key >= the last key popped (0 at start), not negative, finite.
    void Push(double key, int32_t value) {
        const uint64_t bits = Bits(key);
        buckets_[BucketOf(bits)].push_back({bits, value});
        ++size_;
    }

    // The entry with the least key; equal keys in no particular order. Not on an empty heap.
    std::pair<double, int32_t> Pop() {
        if (buckets_[0].empty()) {
            int i = 1;
            while (buckets_[i].empty())
                ++i;
            std::vector<Entry>& bucket = buckets_[i];
            uint64_t least = bucket[0].bits;
            for (const Entry& e : bucket)
                least = e.bits < least ? e.bits : least;
            last_ = least;
            // Every entry of the bucket lands in a lower one: all agree with the new last key above
            // bit i - 1.
            for (const Entry& e : bucket)
                buckets_[BucketOf(e.bits)].push_back(e);
            bucket.clear();
        }
        const Entry e = buckets_[0].back();
        buckets_[0].pop_back();
        --size_;
        double key;
        std::memcpy(&key, &e.bits, sizeof key);
        return {key, e.value};
    }

    // The value that the k-th pop from now gives while the least bucket holds it (no moving
    // between buckets before), else -1: a search can fetch that entry's data early.
    int32_t PeekAhead(size_t k) const {
        const std::vector<Entry>& least = buckets_[0];
        return least.size() > k ? least[least.size() - 1 - k].value : -1;
    }

    void Clear() {
        for (std::vector<Entry>& bucket : buckets_)
            bucket.clear();
        size_ = 0;
        last_ = 0;
    }

private:
    struct Entry {
        uint64_t bits;
        int32_t value;
    };

    static uint64_t Bits(double key) {
        uint64_t bits;
        std::memcpy(&bits, &key, sizeof bits);
        return bits;
    }
    int BucketOf(uint64_t bits) const { return bits == last_ ? 0 : 64 - std::countl_zero(bits ^ last_); }

    std::vector<Entry> buckets_[65];
    uint64_t last_ = 0;
    size_t size_ = 0;
};
