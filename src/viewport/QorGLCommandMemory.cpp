#include "viewport/QorGLCommandMemory.h"

#include "platform/QorSanitizedHeap.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace QorGLCommandMemory {

namespace {

// Blocks in steps of 32 bytes up to 512; larger ones (none of the commands today) come from the heap.
constexpr std::size_t kStep = 32;
constexpr std::size_t kClasses = 16;
// Blocks are cut from chunks of this size, which are kept for the life of the program.
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* Take(std::size_t size) {
        const std::size_t c = (size + kStep - 1) / kStep - 1;
        FreeBlock*& head = free_[c];
        if (head == nullptr)
            Cut(c);
        FreeBlock* block = head;
        head = block->next;
        return block;
    }
    void Give(void* memory, std::size_t size) {
        const std::size_t c = (size + kStep - 1) / kStep - 1;
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = free_[c];
        free_[c] = block;
    }

private:
    // A new chunk cut into blocks of class c, all put on its free list.
    void Cut(std::size_t c) {
        const std::size_t block = (c + 1) * kStep;
        chunks_.push_back(std::make_unique<std::byte[]>(kChunkBytes));
        std::byte* start = chunks_.back().get();
        for (std::size_t offset = 0; offset + block <= kChunkBytes; offset += block) {
            auto* free = reinterpret_cast<FreeBlock*>(start + offset);
            free->next = free_[c];
            free_[c] = free;
        }
    }

    std::array<FreeBlock*, kClasses> free_{};
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
};

// One per thread, so that no lock is taken per command (a frame makes and destroys a few per surface).
// Made on a thread's first use and never destroyed: a command destroyed during the program's exit, or
// on another thread after its maker's end, still has a list; a block goes to the list of the thread
// that destroys its command, as every chunk lives as long as the program.
Pool& ThePool() {
    thread_local Pool* pool = new Pool();
    return *pool;
}

bool Pooled(std::size_t size) {
#ifdef QOR_SANITIZED_HEAP
    (void)size;
    return false;
#else
    return size > 0 && size <= kStep * kClasses;
#endif
}

} // namespace

void* Take(std::size_t size) {
    if (!Pooled(size))
        return ::operator new(size);
    return ThePool().Take(size);
}

void Give(void* memory, std::size_t size) {
    if (memory == nullptr)
        return;
    if (!Pooled(size)) {
        ::operator delete(memory);
        return;
    }
    ThePool().Give(memory, size);
}

} // namespace QorGLCommandMemory
