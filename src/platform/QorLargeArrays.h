#pragma once

#include "platform/QorLargePages.h"

#include <cstddef>
#include <vector>

// Arrays of millions of records, made fresh: the room is taken once and advised for large pages
// before the first record is written, so filling it faults once per large page rather than once
// per small page. Contents and sizes are those of the plain vector operations they stand for.
namespace QorLargeArrays {

// reserve(count), with the new room advised.
template <typename T> void Reserve(std::vector<T>& array, size_t count) {
    if (array.capacity() >= count)
        return;
    array.reserve(count);
    QorLargePages::Prefer(array.data() + array.size(), (array.capacity() - array.size()) * sizeof(T));
}

// assign(count, value).
template <typename T> void Assign(std::vector<T>& array, size_t count, const T& value) {
    if (array.capacity() < count) {
        std::vector<T>().swap(array);
        Reserve(array, count);
    }
    array.assign(count, value);
}

// to = from.
template <typename T> void Copy(std::vector<T>& to, const std::vector<T>& from) {
    if (&to == &from)
        return;
    if (to.capacity() < from.size()) {
        std::vector<T>().swap(to);
        Reserve(to, from.size());
    }
    to.assign(from.begin(), from.end());
}

} // namespace QorLargeArrays
