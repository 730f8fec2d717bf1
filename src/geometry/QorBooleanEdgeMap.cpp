/*
 * Maps 64-bit edge keys to chains of triangles. Add probes for the key's slot and links each new
 * entry behind the last one, so Find hands back the oldest and GetNext follows the rest. Growing
 * moves only slots, so entry numbers stay valid until Clear.
 */
#include "geometry/QorBooleanEdgeMap.h"

namespace {

uint64_t Spread(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return x;
}

} // namespace

void QorBooleanEdgeMap::Clear() {
    slots_.clear();
    entries_.clear();
    used_ = 0;
}

void QorBooleanEdgeMap::Reserve(size_t triangles) {
    entries_.reserve(triangles * 3);
    // A closed mesh has 1.5 edges per triangle; the table stays at most half full.
    size_t slots = 16;
    while (slots < triangles * 3)
        slots *= 2;
    if (slots > slots_.size())
        Grow(slots);
}

// Linear probing; it ends because Add keeps at least half the slots free. The table must not be
// empty, and its size must be a power of two for the mask.
size_t QorBooleanEdgeMap::SlotOf(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(Spread(key)) & mask;
    while (slots_[i].first >= 0 && slots_[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void QorBooleanEdgeMap::Grow(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{});
    for (const Slot& s : old)
        if (s.first >= 0)
            slots_[SlotOf(s.key)] = s;
}

void QorBooleanEdgeMap::Add(uint64_t key, int32_t triangle) {
    // Grows before a slot reference is taken. With 16 slots holding eight keys, the next Add
    // doubles the table.
    if (2 * (used_ + 1) > slots_.size())
        Grow(slots_.empty() ? 16 : 2 * slots_.size());
    const auto entry = static_cast<int32_t>(entries_.size());
    entries_.push_back({triangle, -1});
    Slot& s = slots_[SlotOf(key)];
    if (s.first < 0) {
        s.key = key;
        s.first = entry;
        ++used_;
    } else {
        entries_[static_cast<size_t>(s.last)].next = entry;
    }
    s.last = entry;
}

int32_t QorBooleanEdgeMap::Find(uint64_t key) const {
    if (slots_.empty())
        return -1;
    return slots_[SlotOf(key)].first;
}
