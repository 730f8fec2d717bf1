#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace QorTruncate {

// Truncation toward zero, limited to the int range first: an extrapolated track can grow
// without bound, and converting an out-of-range double is undefined. NaN gives 0.
inline int32_t ToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace QorTruncate
