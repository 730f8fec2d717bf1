/*
 * Hashes frame time, purpose and item into a seed, mixing after each one so that their order
 * matters and equal inputs give equal seeds.
 */
#include "render/QorRenderSeed.h"

#include <cstring>

namespace {

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

uint32_t QorRenderSeed::Make(double frame, uint32_t purpose, int64_t item) {
    uint64_t bits = 0;
    // +0.0 and -0.0 are the same frame.
    const double time = frame == 0.0 ? 0.0 : frame;
    std::memcpy(&bits, &time, sizeof bits);
    uint64_t h = Mix(bits);
    h = Mix(h ^ purpose);
    h = Mix(h ^ static_cast<uint64_t>(item));
    // Folds the upper half into the lower, so all 64 bits count.
    return static_cast<uint32_t>(h ^ (h >> 32));
}
