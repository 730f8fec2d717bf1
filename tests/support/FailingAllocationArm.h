#pragma once

// The arm of an allocation failure sweep. A test program that replaces operator new asks
// FailsNow of each request: while armed, the requests made on the armed thread are counted and the
// fail-at-th fails; the threads the armed code starts are not counted.

#include <cstdint>

namespace failing_allocations {

inline thread_local bool gArmed = false;
inline thread_local int64_t gCount = 0;
inline thread_local int64_t gFailAt = 0;

// Counts the allocations of what runs inside, failing the fail-at-th (0: none).
class Armed {
public:
    explicit Armed(int64_t failAt) {
        gCount = 0;
        gFailAt = failAt;
        gArmed = true;
    }
    ~Armed() { gArmed = false; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    static int64_t Count() { return gCount; }
};

// Whether this request is the one that fails: the armed thread's requests that count are counted.
inline bool FailsNow(bool counts = true) {
    return counts && gArmed && ++gCount == gFailAt;
}

} // namespace failing_allocations
