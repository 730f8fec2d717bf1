#pragma once

#include <cstdint>

// What the process can get for the next large piece of work: the address space left under
// RLIMIT_AS (0 limit: none set), the physical memory the kernel reports available, and a margin
// held back for what follows the work. Read from the kernel each time; an import and a picture
// file ask it before they build.
struct QorMemoryRoom {
    static constexpr const char* kNoMemory = "There is not enough memory to complete the operation.";
    // The least margin: the window and the undo record that follow any large piece of work.
    static constexpr uint64_t kMarginFloor = uint64_t{64} << 20;

    uint64_t addressLimit = 0;
    uint64_t addressUsed = 0;
    uint64_t physicalAvailable = 0;
    uint64_t margin = 0;
    // The least of the two, less the margin (0 when the margin takes it all).
    uint64_t available = 0;

    // Gives back the memory kept only to be quicker next time (AddKeptMemory), then reads the
    // kernel: what the process can still get counts it.
    static QorMemoryRoom Measure(uint64_t margin);
    // Memory the process keeps only to be quicker the next time (a save's buffers): release gives
    // it back, leaving alone what is in use. At most kKeptMemoryKinds; answers whether it was noted.
    using KeptMemoryRelease = void (*)();
    static constexpr int kKeptMemoryKinds = 8;
    static bool AddKeptMemory(KeptMemoryRelease release);
    // Gives back all of it (Measure does it first).
    static void ReleaseKeptMemory();
    // Whether `bytes` more fit, with the margin the floor and a quarter of them.
    static bool Fits(uint64_t bytes);
};
