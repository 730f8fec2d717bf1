#pragma once

#include <atomic>
#include <cstddef>

// The heap of the crash capture's child. A crashed process may have stopped inside the C library's
// heap with its lock held, and a child forked from it would wait for that lock forever. So the
// child maps a region of its own right after the fork and allocates from it alone.
//
// The program's malloc family (QorChildHeapMalloc.cpp, linked into the programs, never under the
// sanitizers) passes every call to the C library until Enter switches the process over; from then
// on blocks come from the region, and frees of blocks that are not the region's are ignored. A
// freed small block is kept for the next request of its size class; a freed large block gives its
// pages back. One thread at a time: the forked child has no other.
namespace QorChildHeap {

namespace Detail {
inline std::atomic<bool> active{false};
inline std::atomic<bool> interposed{false};
} // namespace Detail

// The region asked for first; a system that refuses it gets a smaller one.
inline constexpr size_t kRegionSize = size_t{64} << 30;
// Blocks from this size on are large: page-aligned, their pages given back when freed.
inline constexpr size_t kLargeBlock = size_t{256} << 10;

// Whether the program's malloc family is this heap's.
inline bool Interposed() {
    return Detail::interposed.load(std::memory_order_relaxed);
}
// Said once by the malloc family at start.
void NoteInterposed();

// Whether the process allocates from the region.
inline bool Active() {
    return Detail::active.load(std::memory_order_relaxed);
}

// Maps the region and switches the process's malloc family to it, for good. Only in a forked
// child, with system calls alone. False (nothing switched) when the malloc family is not this
// heap's or no region could be mapped.
bool Enter();

// Maps a region of at most bytes (halved until the system gives one) for the calls below; true
// when one is mapped, also an earlier one. Release unmaps it (tests).
bool Reserve(size_t bytes);
void Release();

// A block of size bytes aligned to alignment (a power of two; 16 at least is given); null when
// the region is spent or no region is mapped.
void* Allocate(size_t size, size_t alignment = 16);
// Blocks that are not the region's are left alone.
void Free(void* block);
// A block of the region grown or kept for size bytes, contents kept; null (block untouched) when
// the region is spent.
void* Reallocate(void* block, size_t size);
// The bytes a block of the region may hold.
size_t UsableSize(const void* block);
bool Owns(const void* block);
// The bytes of the region handed out so far, freed blocks included.
size_t Used();

} // namespace QorChildHeap
