#pragma once

#include <cstddef>

namespace QorLargePages {

// The size of one large page; 0 where the system has none to offer.
size_t GetSize();

// Asks that the untouched memory in [start, start + bytes) be backed by large pages when it is
// first written: one fault per large page instead of one per small page, which is most of the cost
// of filling a fresh array of tens of megabytes. Only the whole large pages inside the range are
// advised; contents are never changed. Returns the bytes advised (0 when nothing was).
size_t Prefer(void* start, size_t bytes);

} // namespace QorLargePages
