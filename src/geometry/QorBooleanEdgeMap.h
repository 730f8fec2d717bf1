#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Edge keys to the triangles made with them, in the order they were added: one open-addressed
// table of keys and one array of entries chained per key, so adding a triangle's edges allocates
// nothing once the arrays have grown.
class QorBooleanEdgeMap {
public:
    void Clear();
    // Room for this many triangles' edges without growing.
    void Reserve(size_t triangles);
    void Add(uint64_t key, int32_t triangle);
    // The first entry of the key, -1 none; entries chain through GetNext.
    int32_t Find(uint64_t key) const;
    int32_t GetTriangle(int32_t entry) const { return entries_[static_cast<size_t>(entry)].triangle; }
    int32_t GetNext(int32_t entry) const { return entries_[static_cast<size_t>(entry)].next; }

private:
    struct Slot {
        uint64_t key = 0;
        int32_t first = -1;
        int32_t last = -1;
    };
    struct Entry {
        int32_t triangle;
        int32_t next;
    };
    size_t SlotOf(uint64_t key) const;
    void Grow(size_t slots);

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    size_t used_ = 0;
};
