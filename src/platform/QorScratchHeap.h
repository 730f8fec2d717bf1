#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

// Memory that the steps of one long job hand on to one another. A large block handed back is kept
// and handed out again, whole or in part, until the heap itself goes: a block fresh from the system
// costs the kernel a zeroed page for each of its pages, and a weld of millions of vertices spends
// more on that than on its own work when every step takes fresh blocks. Blocks below a megabyte
// come from the ordinary heap. One thread at a time.
class QorScratchHeap final : public std::pmr::memory_resource {
public:
    QorScratchHeap() = default;
    QorScratchHeap(const QorScratchHeap&) = delete;
    QorScratchHeap& operator=(const QorScratchHeap&) = delete;
    ~QorScratchHeap() override;

    // The bytes taken from the system so far.
    size_t GetOwnedBytes() const;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Block {
        std::byte* start;
        size_t bytes;
        // Which block of the system's it lies in: free parts merge only within one.
        size_t owner;
    };
    std::vector<Block> owned_;
    // The parts handed back, in order of address.
    std::vector<Block> free_;
    // Large parts handed out and not yet back.
    size_t handedOut_ = 0;
};
