/*
 * Produces pseudo-random integers from 0 to 32767, either from a generator the caller owns or from
 * one shared by the process. The shared one sits behind a mutex with its draw counter, so each
 * draw advances both together; separate instances take no lock.
 */
#include "core/QorRandom.h"

#include <mutex>

namespace {

// A permuted congruential generator: 64 bits of state, 32 bits of well-mixed output, of which
// the top 15 bits are used.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

uint32_t Output(uint64_t state) {
    const uint32_t xorshifted = static_cast<uint32_t>(((state >> 18) ^ state) >> 27);
    const uint32_t rotation = static_cast<uint32_t>(state >> 59);
    // The mask turns the left shift into 0 when rotation is 0; a shift by 32 would be undefined.
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

struct SharedGenerator {
    std::mutex lock;
    QorRandom generator{QorRandom::kStartSeed};
    uint64_t draws = 0;
};

SharedGenerator& Shared() {
    static SharedGenerator shared;
    return shared;
}

} // namespace

QorRandom::QorRandom(uint32_t seed) {
    state_ = seed + kIncrement;
    state_ = state_ * kMultiplier + kIncrement;
}

int32_t QorRandom::Next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    // Dropping 17 of 32 bits leaves 15, so the result is never negative.
    return static_cast<int32_t>(Output(old) >> 17);
}

int32_t QorRandom::Draw() {
    SharedGenerator& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    ++shared.draws;
    return shared.generator.Next();
}

uint64_t QorRandom::GetDrawCount() {
    SharedGenerator& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.draws;
}

void QorRandom::Seed(uint32_t seed) {
    SharedGenerator& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Replaces only the generator; the draw count runs on across reseeding.
    shared.generator = QorRandom(seed);
}
