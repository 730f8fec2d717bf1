#pragma once

#include <condition_variable>
#include <mutex>

// Wait without a time-out.
constexpr int QOR_WAIT_INFINITE = -1;

// A waitable event between threads. An auto-reset event releases one waiter per Set and clears
// itself; a manual-reset event stays signalled until Reset.
class QorSyncEvent {
public:
    explicit QorSyncEvent(bool manualReset = false, bool initiallySet = false);
    QorSyncEvent(const QorSyncEvent&) = delete;
    QorSyncEvent& operator=(const QorSyncEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until the event is signalled or timeoutMs have passed (QOR_WAIT_INFINITE: no limit,
    // 0: only look); true when it was signalled.
    bool Wait(int timeoutMs = QOR_WAIT_INFINITE);

private:
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    const bool manualReset_;
    bool set_;
};
