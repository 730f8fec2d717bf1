#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

// Places spans of a length in a line of slots [0, capacity): the smallest free run that fits, the
// lowest of those of one length, and a freed span joins the free runs beside it. Every step costs
// the logarithm of the free runs, never a walk.
class QorSpanAllocator {
public:
    int64_t GetCapacity() const { return capacity_; }
    // The first slot of a span of length slots, or -1 when no free run holds it (or length < 1).
    int64_t Allocate(int64_t length);
    // A span given out before; anything else is ignored.
    void Free(int64_t first, int64_t length);
    // The line grows to capacity; the new slots are free.
    void Grow(int64_t capacity);
    // Empty, every slot free, of no capacity.
    void Reset();
    int64_t GetFreeSlots() const { return free_; }
    int64_t GetFreeRuns() const { return static_cast<int64_t>(byFirst_.size()); }

private:
    void Insert(int64_t first, int64_t length);
    void Erase(std::map<int64_t, int64_t>::iterator run);

    int64_t capacity_ = 0;
    int64_t free_ = 0;
    // The free runs by first slot (to join neighbours) and by length then first slot (to fit).
    std::map<int64_t, int64_t> byFirst_;
    std::set<std::pair<int64_t, int64_t>> byLength_;
};
