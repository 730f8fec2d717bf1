/*
 * Keeps the log in a fixed ring of slots, where first_ is the oldest entry and At turns an age
 * index into a slot. Additions swap their texts into the next free slot, and a nearly full ring
 * first lets go of its oldest block. Display filters decide only what IsShown answers, never what
 * is stored. Public methods take mutex_ themselves, so none of them may be called with it held.
 */
#include "core/QorEventManager.h"

#include "platform/QorFile.h"

#include <climits>
#include <utility>
#include <vector>

// IsShown reads switch 0 as the one for all messages, so QOR_EVENT_MESSAGE must stay first. Codes
// in no range, such as 0x230, are shown whenever switch 0 is on.
const QorEventFilterSwitch QorEventManager::kFilterSwitches[kFilterCount] = {
    {QOR_EVENT_MESSAGE, 0, 0, 1}, {QOR_EVENT_MENU, 0, 0, 1}, {QOR_EVENT_REDRAW, 0, 0, 1}, {QOR_EVENT_MODIFIER, 0, 0, 1},
    {QOR_EVENT_ERROR, 0, 0, 1},   {-1, 0x000, 0x0FF, 1},     {-1, 0x100, 0x1FF, 1},       {-1, 0x200, 0x20F, 1},
    {-1, 0x210, 0x21F, 1},        {-1, 0x220, 0x22F, 1},     {-1, 0x300, 0x3FF, 1},       {-1, 0x400, 0x4FF, 1},
    {-1, 0x500, 0x5FF, 1},        {-1, 0x600, 0x6FF, 1},     {-1, 0x700, 0x7FF, 1},       {-1, 0x800, 0x8FF, 1},
    {-1, 0x900, 0x9FF, 1},        {-1, 0x1100, 0x11FF, 0}, // interface updates
    {-1, 0x1200, 0x12FF, 0},                               // status texts
    {-1, 0x1300, 0x13FF, 1},      {-1, 0x1400, 0x15FF, 1},   {-1, 0x2400, 0x24FF, 1},     {-1, 0x2600, 0x26FF, 1},
};

namespace {
// id, code, type and four empty texts.
constexpr int kMinEntrySize = 12 + 4 * 4;
} // namespace

QorEventManager::QorEventManager() : events_(new QorEvent[kSlotCount]) {
    for (int i = 0; i < kFilterCount; ++i)
        filters_[i] = kFilterSwitches[i].defaultOn;
}

// The caller holds mutex_. With first_ at 1000, dropping 128 moves it to 1128 % 1024 = 104.
void QorEventManager::DropOldestLocked(int n) {
    if (n <= 0)
        return;
    if (n > count_)
        n = count_;
    // The slots are a ring: the oldest go by moving its start, not by copying every entry left. A
    // slot let go keeps its texts until an entry takes its place; nothing reads it meanwhile.
    first_ = (first_ + n) % kSlotCount;
    count_ -= n;
}

void QorEventManager::AddEvent(const QorEvent& event) {
    // Copied before the lock is taken, so other threads do not wait for it.
    QorEvent copy(event);
    AddEvent(std::move(copy));
}

void QorEventManager::AddEvent(QorEvent&& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= kMaxCount)
        DropOldestLocked(kDropCount);
    // At 1009 entries the drop leaves 881, so the new one goes to index 881. The count stays below
    // kSlotCount, which keeps this slot free.
    QorEvent& slot = At(count_);
    slot.Swap(event);
    // Set after the swap, which brought in the event's own id. Numbering under the lock keeps ids
    // in log order.
    slot.SetId(nextId_.fetch_add(1, std::memory_order_acq_rel));
    ++count_;
}

int QorEventManager::GetCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

QorEvent QorEventManager::GetEvent(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= count_) {
        QorEvent none;
        none.SetId(-1);
        return none;
    }
    return At(index);
}

void QorEventManager::RemoveOldest(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    DropOldestLocked(n);
}

uint8_t QorEventManager::GetFilter(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (index >= 0 && index < kFilterCount) ? filters_[index] : 0;
}

void QorEventManager::SetFilter(int index, uint8_t on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= 0 && index < kFilterCount)
        filters_[index] = on != 0 ? 1 : 0;
}

// Other types follow their own switch, and a type without one, such as 7, is shown. A message
// needs switch 0 on and no switched-off range holding its code: 0x1105 is hidden by default, as
// 0x1100 to 0x11FF starts off.
bool QorEventManager::IsShown(const QorEvent& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t type = event.GetType();
    if (type != QOR_EVENT_MESSAGE) {
        for (int i = 0; i < kFilterCount; ++i)
            if (kFilterSwitches[i].type == type)
                return filters_[i] != 0;
        return true;
    }
    if (!filters_[0])
        return false;
    for (int i = 0; i < kFilterCount; ++i) {
        const QorEventFilterSwitch& s = kFilterSwitches[i];
        if (s.type < 0 && !filters_[i] && event.GetCode() >= s.firstCode && event.GetCode() <= s.lastCode)
            return false;
    }
    return true;
}

bool QorEventManager::Save(const std::string& path) const {
    std::vector<uint8_t> bytes;
    {
        // Sizing and writing share one lock: an entry added between them would not fit the buffer.
        // The lock ends before the file is written, so additions do not wait for the disk.
        std::lock_guard<std::mutex> lock(mutex_);
        // Starts with the 4 bytes of the count. The sum is 64-bit so that it can pass INT_MAX and
        // be refused.
        int64_t size = 4;
        for (int i = 0; i < count_; ++i)
            size += At(i).GetSaveSize(0);
        if (size > INT_MAX)
            return false;
        bytes.resize(static_cast<size_t>(size));
        int offset = QorChunk::WriteInt32(bytes.data(), 0, count_);
        for (int i = 0; i < count_; ++i)
            offset = At(i).Save(bytes.data(), offset);
    }
    return QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool QorEventManager::Load(const std::string& path, bool replace) {
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path, bytes, kMaxFileSize))
        return false;
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t count = 0;
    const int first = QorChunk::ReadCount(buffer, 0, count, kMinEntrySize);
    if (first < 0)
        return false;
    // The whole file is checked before anything is added, without holding a copy of every entry.
    QorEvent entry;
    // A damaged entry ends the loop with a negative offset, which the size test below refuses too.
    int offset = first;
    for (int32_t i = 0; i < count && offset >= 0; ++i)
        offset = entry.Load(buffer, offset);
    // Bytes beyond the last entry mean the file is not what it claims to be.
    if (offset != buffer.Size())
        return false;

    if (replace)
        RemoveOldest(GetCount());
    offset = first;
    for (int32_t i = 0; i < count; ++i) {
        offset = entry.Load(buffer, offset);
        // Passed as an lvalue, so it is copied and entry can be read into again. A file with more
        // entries than the log's limit loses its oldest ones here.
        AddEvent(entry); // the stored id is replaced by the next id of this log
    }
    AddEvent(QorEvent(QOR_EVENT_MENU, 0, "QorEventManager", "EVENT LIST LOADED", ""));
    return true;
}
