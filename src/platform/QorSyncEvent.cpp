/*
 * A flag under a mutex, with a condition variable for those who wait on it. Sets are not counted:
 * two before a Wait release one auto-reset waiter.
 */
#include "platform/QorSyncEvent.h"

#include <chrono>

QorSyncEvent::QorSyncEvent(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

void QorSyncEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    if (manualReset_)
        signal_.notify_all();
    else
        signal_.notify_one();
}

void QorSyncEvent::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool QorSyncEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

bool QorSyncEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto isSet = [this] { return set_; };
    bool signalled;
    if (timeoutMs < 0)
        signalled = (signal_.wait(lock, isSet), true);
    else
        signalled = signal_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet);
    // Cleared under the lock that saw it set, so two waiters cannot both take one Set.
    if (signalled && !manualReset_)
        set_ = false;
    return signalled;
}
