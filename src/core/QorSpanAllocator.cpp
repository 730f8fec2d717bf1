/*
 * Hands out and takes back spans of slots, keeping the free runs in two indexes that must always
 * describe the same set. Insert and Erase update both together; Allocate and Free adjust the free
 * count themselves. Growing goes through Free, so new slots merge like returned ones.
 */
#include "core/QorSpanAllocator.h"

#include <iterator>

int64_t QorSpanAllocator::Allocate(int64_t length) {
    if (length < 1)
        return -1;
    // The -1 sorts below every real slot, so this finds the shortest sufficient run, lowest first.
    // With runs of 5 at 0 and 3 at 10, a request for 4 returns 0 and leaves 1 at 4.
    const auto fit = byLength_.lower_bound({length, int64_t{-1}});
    if (fit == byLength_.end())
        return -1;
    const auto [runLength, first] = *fit;
    Erase(byFirst_.find(first));
    if (runLength > length)
        Insert(first + length, runLength - length);
    free_ -= length;
    return first;
}

void QorSpanAllocator::Free(int64_t first, int64_t length) {
    // Subtracting from capacity_ avoids the overflow that first + length could cause.
    if (length < 1 || first < 0 || first > capacity_ - length)
        return;
    // A span that meets a free run was never given out whole: freeing it twice would count it twice.
    auto after = byFirst_.lower_bound(first);
    if (after != byFirst_.end() && after->first < first + length)
        return;
    if (after != byFirst_.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second > first)
            return;
    }
    int64_t start = first;
    int64_t end = first + length;
    if (after != byFirst_.end() && after->first == end) {
        end += after->second;
        // Taken before Erase, which invalidates after.
        const auto next = std::next(after);
        Erase(after);
        after = next;
    }
    if (after != byFirst_.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second == start) {
            start = before->first;
            Erase(before);
        }
    }
    Insert(start, end - start);
    free_ += length;
}

void QorSpanAllocator::Grow(int64_t capacity) {
    if (capacity <= capacity_)
        return;
    const int64_t added = capacity - capacity_;
    const int64_t old = capacity_;
    capacity_ = capacity;
    // The new slots are freed as one span, joining a free run at the old end.
    Free(old, added);
}

void QorSpanAllocator::Reset() {
    capacity_ = 0;
    free_ = 0;
    byFirst_.clear();
    byLength_.clear();
}

void QorSpanAllocator::Insert(int64_t first, int64_t length) {
    byFirst_.emplace(first, length);
    byLength_.emplace(length, first);
}

void QorSpanAllocator::Erase(std::map<int64_t, int64_t>::iterator run) {
    byLength_.erase({run->second, run->first});
    byFirst_.erase(run);
}
