/*
 * Hands out blocks from one mapped region by moving gTop towards gEnd, each with a 16-byte header
 * in front that records its capacity and kind. Freed blocks of the size classes go onto one list
 * per class, which is tried before new space is carved; blocks of the other kinds are not handed
 * out again. Reserve must map the region first, as Carve refuses while gBase is 0. The lock is not
 * recursive, so code holding a Guard calls the Locked functions.
 */
#include "platform/QorChildHeap.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace QorChildHeap {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kMinAlignment = 16;
// Size classes of 16 bytes (class 0) doubling up to kLargeBlock / 2.
constexpr uint32_t kClassCount = 14;
constexpr uint32_t kAligned = 100;
constexpr uint32_t kLarge = 101;
constexpr uint32_t kMagic = 0x51434850u;
constexpr size_t kSmallestRegion = size_t{64} << 20;
constexpr size_t kPageSize = 4096;

static_assert((size_t{16} << (kClassCount - 1)) == kLargeBlock / 2);

// Just before each block.
struct Header {
    uint64_t capacity;
    uint32_t kind; // a size class, kAligned or kLarge
    uint32_t magic;
};
static_assert(sizeof(Header) == kHeaderSize);

uintptr_t gBase = 0;
uintptr_t gTop = 0;
uintptr_t gEnd = 0;
void* gFree[kClassCount] = {};
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

class Guard {
public:
    Guard() {
        while (gLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { gLock.clear(std::memory_order_release); }
};

uintptr_t RoundUp(uintptr_t value, size_t to) {
    return (value + to - 1) & ~(uintptr_t{to} - 1);
}

Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(block) - kHeaderSize);
}

// Finds the smallest class that holds size: 100 bytes take three doublings, from 16 to 128, giving
// class 3. Size 0 lands in class 0. The caller keeps size within 128 KiB, the largest class.
uint32_t ClassOf(size_t size) {
    uint32_t c = 0;
    while ((size_t{16} << c) < size)
        ++c;
    return c;
}

void* Carve(size_t capacity, size_t alignment, uint32_t kind) {
    if (gBase == 0)
        return nullptr;
    const uintptr_t block = RoundUp(gTop + kHeaderSize, alignment);
    if (block > gEnd || capacity > gEnd - block)
        return nullptr;
    Header* header = HeaderOf(reinterpret_cast<void*>(block));
    header->capacity = capacity;
    header->kind = kind;
    header->magic = kMagic;
    gTop = block + capacity;
    return reinterpret_cast<void*>(block);
}

void* AllocateLocked(size_t size, size_t alignment) {
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    // Turning away sizes beyond the whole region here also keeps the RoundUp calls below from
    // wrapping on sizes near SIZE_MAX.
    if ((alignment & (alignment - 1)) != 0 || size > gEnd - gBase)
        return nullptr;
    if (alignment == kMinAlignment && size < kLargeBlock / 2 + 1) {
        const uint32_t c = ClassOf(size);
        if (void* block = gFree[c]) {
            std::memcpy(&gFree[c], block, sizeof(void*));
            return block;
        }
        return Carve(size_t{16} << c, kMinAlignment, c);
    }
    if (size >= kLargeBlock)
        return Carve(RoundUp(size, kPageSize), alignment < kPageSize ? kPageSize : alignment, kLarge);
    // Besides greater alignments this takes sizes above 128 KiB and below 256 KiB, which no class
    // covers.
    return Carve(RoundUp(size == 0 ? 1 : size, kMinAlignment), alignment, kAligned);
}

void FreeLocked(void* block) {
    Header* header = HeaderOf(block);
    if (header->kind < kClassCount) {
        // The link to the next free block lives in the freed block's own first bytes; the smallest
        // class has 16, enough for a pointer.
        std::memcpy(block, &gFree[header->kind], sizeof(void*));
        gFree[header->kind] = block;
    } else if (header->kind == kLarge) {
        // A large block starts on a page and spans whole pages, so this drops neither a
        // neighbour's bytes nor its own header, which sits in the page before.
        madvise(block, header->capacity, MADV_DONTNEED);
    }
    // A small block of a greater alignment is rare enough to stay where it is.
}

} // namespace

void NoteInterposed() {
    Detail::interposed.store(true, std::memory_order_relaxed);
}

bool Enter() {
    if (!Interposed() || !Reserve(kRegionSize))
        return false;
    // Set only once Reserve has succeeded, since from here on the malloc family draws on the
    // region.
    Detail::active.store(true, std::memory_order_relaxed);
    return true;
}

bool Reserve(size_t bytes) {
    Guard guard;
    if (gBase != 0)
        return true;
    // The second condition gives a request below 64 MiB its one attempt.
    for (size_t size = bytes; size >= kSmallestRegion || size == bytes; size /= 2) {
        // Reserved, not committed: only the pages the child writes cost memory.
        void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region != MAP_FAILED) {
            gBase = reinterpret_cast<uintptr_t>(region);
            gTop = gBase;
            gEnd = gBase + size;
            return true;
        }
        if (size < 2)
            break;
    }
    return false;
}

void Release() {
    Guard guard;
    if (gBase != 0)
        munmap(reinterpret_cast<void*>(gBase), gEnd - gBase);
    gBase = gTop = gEnd = 0;
    for (void*& list : gFree)
        list = nullptr;
}

void* Allocate(size_t size, size_t alignment) {
    Guard guard;
    return AllocateLocked(size, alignment);
}

void Free(void* block) {
    if (!Owns(block))
        return;
    Guard guard;
    FreeLocked(block);
}

void* Reallocate(void* block, size_t size) {
    if (block == nullptr)
        return Allocate(size);
    Guard guard;
    Header* header = HeaderOf(block);
    if (size <= header->capacity)
        return block;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // The last block grows in place: a buffer grown step by step is not copied each time.
    if (header->kind == kLarge && at + header->capacity == gTop && size <= gEnd - at) {
        header->capacity = RoundUp(size, kPageSize);
        gTop = at + header->capacity;
        return block;
    }
    void* moved = AllocateLocked(size, kMinAlignment);
    if (moved == nullptr)
        return nullptr;
    // The old capacity is less than size here, so the copy fits the new block. It must come before
    // FreeLocked, which overwrites the block's first bytes or drops its pages.
    std::memcpy(moved, block, header->capacity);
    FreeLocked(block);
    return moved;
}

size_t UsableSize(const void* block) {
    return Owns(block) ? HeaderOf(block)->capacity : 0;
}

bool Owns(const void* block) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // No block can start in the first 16 bytes, which a header needs. This is a range test only,
    // so an address inside a block passes too.
    return gBase != 0 && at >= gBase + kHeaderSize && at < gEnd;
}

size_t Used() {
    return gTop - gBase;
}

} // namespace QorChildHeap
