#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace QorLargePages {

// The size of one large page; 0 where the system has none to offer.
size_t GetSize();

// Asks that the untouched memory in [start, start + bytes) be backed by large pages when it is
// first written: one fault per large page instead of one per small page, which is most of the cost
// of filling a fresh array of tens of megabytes. Only the whole large pages inside the range are
// advised; contents are never changed. Returns the bytes advised (0 when nothing was).
size_t Prefer(void* start, size_t bytes);

// Room for capacity elements: a list that must move goes to a fresh block advised before its
// elements are moved over, as the move writes every page of it. A list with the room stays.
template <typename Element> void Reserve(std::vector<Element>& list, size_t capacity) {
    if (capacity <= list.capacity())
        return;
    std::vector<Element> fresh;
    fresh.reserve(capacity);
    Prefer(fresh.data(), fresh.capacity() * sizeof(Element));
    fresh.insert(fresh.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.swap(fresh);
}

// The list made a copy of from, its block advised first when it must grow.
template <typename Element> void Assign(std::vector<Element>& list, const std::vector<Element>& from) {
    if (&list == &from)
        return;
    if (from.size() > list.capacity()) {
        list.clear();
        Reserve(list, from.size());
    }
    list.assign(from.begin(), from.end());
}

// The list made count copies of value, its block advised first when it must grow.
template <typename Element> void Fill(std::vector<Element>& list, size_t count, const Element& value) {
    if (count > list.capacity()) {
        list.clear();
        Reserve(list, count);
    }
    list.assign(count, value);
}

} // namespace QorLargePages
