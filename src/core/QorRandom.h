#pragma once

#include <cstdint>

// The engine's random generator: integers 0 to 32767, the same sequence on every machine.
// One shared generator serves the whole engine (Draw); it is seeded with kStartSeed on first use
// and never reseeded by the engine. The main and the render threads both draw, so each draw
// takes a lock; no caller may rely on a particular sequence.
//
// An instance is a private sequence of the same kind, independent of the shared one.
class QorRandom {
public:
    static constexpr int32_t kMax = 32767;
    static constexpr uint32_t kStartSeed = 11321;

    explicit QorRandom(uint32_t seed);
    // The next value, 0 to kMax.
    int32_t Next();

    // The next value of the shared generator.
    static int32_t Draw();
    // Restarts the shared generator. For tests only: the engine seeds once, at start.
    static void Seed(uint32_t seed);
    // How many values the shared generator has given since start: what shows that a render,
    // which draws only from generators of its own, leaves the shared sequence alone.
    static uint64_t GetDrawCount();

private:
    uint64_t state_ = 0;
};
