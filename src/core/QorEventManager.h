#pragma once

#include "core/QorEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// One display-filter switch of the debug events panel. A switch governs either an event type
// (type >= 0) or a range of bus message codes of type "Message" entries (type -1).
struct QorEventFilterSwitch {
    int32_t type;
    int32_t firstCode;
    int32_t lastCode;
    uint8_t defaultOn;
};

// The bounded history of what happened: bus messages, menu commands, redraws and stack
// operations. Entries may be added from the render thread, so every access takes the log's lock.
class QorEventManager {
public:
    static constexpr int kSlotCount = 1024;
    static constexpr int kMaxCount = 1009; // at this count the next addition drops the oldest
    static constexpr int kDropCount = 128;
    static constexpr int kFilterCount = 23;
    // An event-history file larger than this is refused unread.
    static constexpr int64_t kMaxFileSize = int64_t{16} << 20;
    static const QorEventFilterSwitch kFilterSwitches[kFilterCount];

    QorEventManager();
    QorEventManager(const QorEventManager&) = delete;
    QorEventManager& operator=(const QorEventManager&) = delete;

    // Stores a copy under the next id; at the limit the oldest 128 entries go first.
    void AddEvent(const QorEvent& event);
    // The same without the copy: the entry's texts move into the log, and the event is left with
    // the texts of a slot no entry holds any longer (freed with it, after the log's lock).
    void AddEvent(QorEvent&& event);
    int GetCount() const;
    // Read without the lock: it stamps the last change for the crash files' child, which must not
    // wait for a lock the crashed process held.
    int32_t GetNextId() const { return nextId_.load(std::memory_order_acquire); }
    // A copy of the entry at index (oldest first); an entry with id -1 outside 0..count-1.
    QorEvent GetEvent(int index) const;
    // Drops the n oldest entries (all of them when n is at least the count).
    void RemoveOldest(int n);

    // Switch index 0..22 (the panel's switches 1 to 23); 0 outside that range.
    uint8_t GetFilter(int index) const;
    void SetFilter(int index, uint8_t on);
    // Whether the panel lists the entry under the current switches.
    bool IsShown(const QorEvent& event) const;

    // Writes the event-history file (.yeh) in one atomic replace; false when it could not be written.
    bool Save(const std::string& path) const;
    bool Save(const QorString& path) const { return Save(path.ToStdString()); }
    bool Save(const char* path) const { return Save(std::string(path != nullptr ? path : "")); }
    // Appends the entries of an event-history file under new ids, keeping their stored times,
    // then an "EVENT LIST LOADED" entry. The whole file is checked first: a file that cannot be
    // read, is damaged or is truncated adds nothing and returns false. With replace, a good file's
    // entries take the place of every entry the log held.
    bool Load(const std::string& path, bool replace = false);
    bool Load(const QorString& path, bool replace = false) { return Load(path.ToStdString(), replace); }
    bool Load(const char* path, bool replace = false) {
        return Load(std::string(path != nullptr ? path : ""), replace);
    }

private:
    void DropOldestLocked(int n);
    // The entry at index, oldest first.
    QorEvent& At(int index) const { return events_[static_cast<size_t>((first_ + index) % kSlotCount)]; }

    mutable std::mutex mutex_;
    std::unique_ptr<QorEvent[]> events_;
    int32_t first_ = 0;
    int32_t count_ = 0;
    std::atomic<int32_t> nextId_{0};
    uint8_t filters_[kFilterCount];
};
