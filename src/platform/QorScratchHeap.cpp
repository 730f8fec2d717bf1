#include "platform/QorScratchHeap.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kSmallest = size_t{1} << 20;
// Every part starts on a line of its own.
constexpr size_t kAlignment = 64;

size_t Rounded(size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

} // namespace

QorScratchHeap::~QorScratchHeap() {
    for (const Block& block : owned_)
        ::operator delete (block.start, std::align_val_t{kAlignment});
}

size_t QorScratchHeap::GetOwnedBytes() const {
    size_t bytes = 0;
    for (const Block& block : owned_)
        bytes += block.bytes;
    return bytes;
}

void* QorScratchHeap::do_allocate(size_t bytes, size_t alignment) {
    if (bytes < kSmallest || alignment > kAlignment)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const size_t need = Rounded(bytes);
    // Room for the part this hands out to come back as a free part of its own: a hand-back, which
    // runs in destructors and when memory is out, never grows the list. Free parts are never more
    // than the parts out plus one gap per block of the system's.
    free_.reserve(handedOut_ + owned_.size() + 2);
    owned_.reserve(owned_.size() + 1);
    // The smallest part handed back that holds it, so that a later, larger request still finds
    // the large parts whole.
    auto best = free_.end();
    for (auto part = free_.begin(); part != free_.end(); ++part) {
        if (part->bytes >= need && (best == free_.end() || part->bytes < best->bytes))
            best = part;
    }
    if (best != free_.end()) {
        std::byte* start = best->start;
        best->start += need;
        best->bytes -= need;
        if (best->bytes == 0)
            free_.erase(best);
        ++handedOut_;
        return start;
    }
    auto* start = static_cast<std::byte*>(::operator new (need, std::align_val_t{kAlignment}));
    owned_.push_back(Block{start, need, owned_.size()});
    ++handedOut_;
    return start;
}

void QorScratchHeap::do_deallocate(void* p, size_t bytes, size_t alignment) {
    if (bytes < kSmallest || alignment > kAlignment) {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
        return;
    }
    --handedOut_;
    auto* start = static_cast<std::byte*>(p);
    const auto owner = std::find_if(owned_.begin(), owned_.end(), [start](const Block& block) {
        return start >= block.start && start < block.start + block.bytes;
    });
    Block part{start, Rounded(bytes), owner->owner};
    auto at = std::lower_bound(free_.begin(), free_.end(), start,
                               [](const Block& block, const std::byte* s) { return block.start < s; });
    // Merged with the parts on either side that it touches, within the same block of the system's.
    if (at != free_.end() && at->owner == part.owner && part.start + part.bytes == at->start) {
        part.bytes += at->bytes;
        at = free_.erase(at);
    }
    if (at != free_.begin()) {
        Block& before = *(at - 1);
        if (before.owner == part.owner && before.start + before.bytes == part.start) {
            before.bytes += part.bytes;
            return;
        }
    }
    free_.insert(at, part);
}
