#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Adds to one of an import's statistics counters, kept within 0 … the int32 maximum however large
// or damaged the file.
inline void QorImportAddCount(int32_t& counter, int64_t amount) {
    counter = static_cast<int32_t>(std::clamp<int64_t>(counter + amount, 0, std::numeric_limits<int32_t>::max()));
}
