#pragma once

#include <mutex>

// The engine's lock: recursive, because engine code re-enters its own locked sections (a list's
// access by index from inside a walk of the same list).
class QorCriticalSection {
public:
    QorCriticalSection() = default;
    QorCriticalSection(const QorCriticalSection&) = delete;
    QorCriticalSection& operator=(const QorCriticalSection&) = delete;

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    bool TryLock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Scoped lock on a critical section; it can be released early and taken again.
class QorLock {
public:
    explicit QorLock(QorCriticalSection& section, bool lockNow = true) : section_(section) {
        if (lockNow)
            Lock();
    }
    ~QorLock() { Unlock(); }
    QorLock(const QorLock&) = delete;
    QorLock& operator=(const QorLock&) = delete;

    void Lock() {
        if (!locked_) {
            section_.Lock();
            locked_ = true;
        }
    }
    void Unlock() {
        if (locked_) {
            section_.Unlock();
            locked_ = false;
        }
    }
    bool IsLocked() const { return locked_; }

private:
    QorCriticalSection& section_;
    bool locked_ = false;
};
