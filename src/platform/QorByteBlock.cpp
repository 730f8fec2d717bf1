/*
 * Allocates a block without clearing it, and offers the whole pages inside it back to the system
 * on request.
 */
#include "platform/QorByteBlock.h"

#include "platform/QorLargePages.h"

#include <sys/mman.h>
#include <unistd.h>

QorByteBlock::QorByteBlock(size_t size) : bytes_(size > 0 ? new uint8_t[size] : nullptr), size_(size) {
    QorLargePages::Prefer(bytes_.get(), size_);
}

void QorByteBlock::FreeLazily() {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(bytes_.get());
    // The start rounds up and the end down, sparing neighbours on the edge pages: 10000 bytes at
    // 4100 with 4096-byte pages give 8192 to 12288.
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + size_) & ~(page - 1);
    if (bytes_ != nullptr && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_FREE);
}
