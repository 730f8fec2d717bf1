/*
 * Keeps thread names in a fixed table of atomics, looked up by thread id. Publish reuses the
 * thread's slot or claims a free one, then writes the name between two steps of the slot's
 * sequence count; Read copies it and accepts the copy only if that count stayed the same. Forget
 * clears just the id, so the count carries on under the slot's next owner.
 */
#include "platform/QorCrashThreadNames.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr int kReadTries = 64;

struct Slot {
    std::atomic<pid_t> tid{0};
    std::atomic<uint32_t> sequence{0};
    std::atomic<char> name[QorCrashThreadNames::kNameSize] = {};
};

Slot gSlots[QorCrashThreadNames::kMaxThreads];

// Id 0 marks a free slot, which is why Publish and Read turn it away before searching.
Slot* Find(pid_t tid) {
    for (Slot& s : gSlots)
        if (s.tid.load(std::memory_order_acquire) == tid)
            return &s;
    return nullptr;
}

} // namespace

namespace QorCrashThreadNames {

bool Publish(pid_t tid, const char* name) {
    if (tid == 0)
        return false;
    Slot* slot = Find(tid);
    for (Slot& s : gSlots) {
        if (slot != nullptr)
            break;
        // Reset for each slot, because a failed exchange overwrites it with the id found there.
        // Losing a slot to another thread just moves the search on.
        pid_t expected = 0;
        if (s.tid.compare_exchange_strong(expected, tid, std::memory_order_acq_rel))
            slot = &s;
    }
    if (slot == nullptr)
        return false;
    const uint32_t at = slot->sequence.load(std::memory_order_relaxed);
    slot->sequence.store(at + 1, std::memory_order_relaxed);
    // Pairs with the acquire fence in Read: a reader that picked up any new byte also sees the
    // changed count and discards its copy.
    std::atomic_thread_fence(std::memory_order_release);
    size_t i = 0;
    for (; name != nullptr && name[i] != 0 && i + 1 < kNameSize; ++i)
        slot->name[i].store(name[i], std::memory_order_relaxed);
    slot->name[i].store(0, std::memory_order_relaxed);
    slot->sequence.store(at + 2, std::memory_order_release);
    return true;
}

void Forget(pid_t tid) {
    if (Slot* slot = Find(tid))
        slot->tid.store(0, std::memory_order_release);
}

bool Read(pid_t tid, char* to, size_t size) {
    if (size == 0 || tid == 0)
        return false;
    to[0] = 0;
    Slot* slot = Find(tid);
    if (slot == nullptr)
        return false;
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        const uint32_t before = slot->sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;
        size_t i = 0;
        for (; i + 1 < size && i < kNameSize; ++i) {
            to[i] = slot->name[i].load(std::memory_order_relaxed);
            if (to[i] == 0)
                break;
        }
        to[i] = 0;
        std::atomic_thread_fence(std::memory_order_acquire);
        // An equal count means no rewrite overlapped the copy. The id is checked again because the
        // slot may have been released or taken over since Find; an empty name also counts as none.
        if (slot->sequence.load(std::memory_order_relaxed) == before)
            return slot->tid.load(std::memory_order_acquire) == tid && to[0] != 0;
    }
    to[0] = 0;
    return false;
}

} // namespace QorCrashThreadNames
