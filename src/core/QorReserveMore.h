#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Room for `more` further elements without allocating, grown by doubling. A caller that makes its
// room before every append (so that a failed allocation changes nothing) would otherwise copy the
// whole vector each time: a reserve of exactly size() + 1 gives no spare room.
template <typename T, typename Allocator> void QorReserveMore(std::vector<T, Allocator>& items, size_t more) {
    const size_t wanted = items.size() + more;
    if (wanted > items.capacity())
        items.reserve(std::max(wanted, 2 * items.capacity()));
}
