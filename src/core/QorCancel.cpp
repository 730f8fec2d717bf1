/*
 * Holds one process-wide atomic flag and an optional hook that a poll runs, on the polling thread,
 * before reading the flag.
 */
#include "core/QorCancel.h"

#include <atomic>

namespace {

std::atomic<bool> cancelRequested{false};
std::atomic<QorCancel::PollHook> pollHook{nullptr};

} // namespace

namespace QorCancel {

void Set() {
    cancelRequested.store(true);
}

void Clear() {
    cancelRequested.store(false);
}

bool IsCancelRequested() {
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it
    // in between.
    const PollHook hook = pollHook.load();
    if (hook != nullptr)
        hook();
    return cancelRequested.load();
}

void SetPollHook(PollHook hook) {
    pollHook.store(hook);
}

} // namespace QorCancel
