// The log keeps its entries in a ring of slots: however many times its start has gone round, the
// entries read, drop and save oldest first with what each was given, as the plain log that copies
// every entry and moves the kept ones on each drop.

#include "core/QorEventManager.h"

#include "core/QorMessageManager.h"
#include "platform/QorClock.h"
#include "platform/QorFile.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RingText(const QorString& s) {
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

void AddNumbered(QorEventManager& log, int from, int count) {
    for (int i = from; i < from + count; ++i)
        log.AddEvent(QorEvent(QOR_EVENT_MESSAGE, i, "ring", ("entry " + std::to_string(i)).c_str(), ""));
}

// Entry k of the log holds what was added as number first + k, under id first + k.
void ExpectNumberedFrom(const QorEventManager& log, int first) {
    for (int k = 0; k < log.GetCount(); ++k) {
        const QorEvent event = log.GetEvent(k);
        ASSERT_EQ(event.GetId(), first + k) << k;
        ASSERT_EQ(event.GetCode(), first + k) << k;
        ASSERT_EQ(RingText(event.GetDescription()), "entry " + std::to_string(first + k)) << k;
    }
}

TEST(QorEventManagerRingTest, EntriesStayInOrderAsTheStartGoesRound) {
    QorEventManager log;
    // Past the slot count several times over, with a removal that leaves the start mid-ring.
    AddNumbered(log, 0, 5000);
    int first = 5000 - log.GetCount();
    ExpectNumberedFrom(log, first);
    log.RemoveOldest(300);
    first += 300;
    ExpectNumberedFrom(log, first);
    AddNumbered(log, 5000, 1500);
    first = 6500 - log.GetCount();
    ExpectNumberedFrom(log, first);
    EXPECT_GT(log.GetCount(), QorEventManager::kMaxCount - QorEventManager::kDropCount);
    EXPECT_LE(log.GetCount(), QorEventManager::kMaxCount);

    // Saved and loaded into an empty log, they come back oldest first.
    const std::string folder = vantor_test::MakeTempDir("event_ring");
    ASSERT_TRUE(log.Save(folder + "/ring.yeh"));
    QorEventManager loaded;
    ASSERT_TRUE(loaded.Load(folder + "/ring.yeh"));
    ASSERT_EQ(loaded.GetCount(), log.GetCount() + 1);
    for (int k = 0; k < log.GetCount(); ++k)
        ASSERT_EQ(RingText(loaded.GetEvent(k).GetDescription()), "entry " + std::to_string(first + k)) << k;
}

// The log as first written: every entry copied into its slot, a drop moving every later entry 128
// places to the front. Kept here as the reference that the ring, which moves texts in, must match.
class PlainLog {
public:
    void Add(const QorEvent& event) {
        if (entries_.size() > 1008)
            entries_.erase(entries_.begin(), entries_.begin() + QorEventManager::kDropCount);
        entries_.push_back(event);
        entries_.back().SetId(nextId_++);
    }
    void RemoveOldest(int n) {
        entries_.erase(entries_.begin(), entries_.begin() + std::min<size_t>(static_cast<size_t>(n), entries_.size()));
    }
    // The event-history file's bytes.
    std::vector<uint8_t> Bytes() const {
        int32_t size = 4;
        for (const QorEvent& event : entries_)
            size += event.GetSaveSize(0);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        int offset = QorChunk::WriteInt32(bytes.data(), 0, static_cast<int32_t>(entries_.size()));
        for (const QorEvent& event : entries_)
            offset = event.Save(bytes.data(), offset);
        return bytes;
    }

private:
    std::vector<QorEvent> entries_;
    int32_t nextId_ = 0;
};

// What the panel lists: every entry read back, each field in the event-history file's form.
std::vector<uint8_t> ListedBytes(const QorEventManager& log) {
    std::vector<uint8_t> bytes(4, 0);
    QorChunk::WriteInt32(bytes.data(), 0, log.GetCount());
    for (int k = 0; k < log.GetCount(); ++k) {
        const QorEvent event = log.GetEvent(k);
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(event.GetSaveSize(0)));
        event.Save(bytes.data(), static_cast<int>(at));
    }
    return bytes;
}

std::vector<uint8_t> SavedBytes(const QorEventManager& log, const std::string& name) {
    const std::string path = vantor_test::MakeTempDir("event_ring_plain") + "/" + name;
    EXPECT_TRUE(log.Save(path));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(QorReadWholeFile(path, bytes, QorEventManager::kMaxFileSize));
    return bytes;
}

// Entries added by copy and by move, of texts long and short (a slot's old texts are handed back to
// the event moved in), through many drops and removals: the panel and the file read what the plain
// log holds, ids and times included. The times tick with every entry from a clock of our own.
TEST(QorEventManagerRingTest, EntriesMovedInReadAndSaveAsThePlainLog) {
    static int ticks = 0;
    QorClock::SetLocalTimeSource([] {
        ++ticks;
        return QorLocalTime{ticks / 3600 % 24, ticks / 60 % 60, ticks % 60};
    });
    std::mt19937 random(1105);
    QorEventManager log;
    PlainLog plain;
    for (int i = 0; i < 6000; ++i) {
        const std::string text(random() % 40, static_cast<char>('a' + i % 26));
        const int32_t type = static_cast<int32_t>(random() % 5);
        const QorEvent event(type, i, QorString(("source " + std::to_string(i % 7)).c_str()), QorString(text.c_str()),
                             QorString(static_cast<int64_t>(random())));
        plain.Add(event);
        if (random() % 2 == 0) {
            log.AddEvent(event);
        } else {
            QorEvent moved(event);
            log.AddEvent(std::move(moved));
        }
        if (random() % 997 == 0) {
            const int n = static_cast<int>(random() % 1500);
            log.RemoveOldest(n);
            plain.RemoveOldest(n);
        }
        if (i % 1500 == 1499) {
            ASSERT_EQ(ListedBytes(log), plain.Bytes()) << "after " << i + 1;
            ASSERT_EQ(SavedBytes(log, "moved.yeh"), plain.Bytes()) << "after " << i + 1;
        }
    }
    QorClock::SetLocalTimeSource(nullptr);
}

// A bus message's entry, its description and data built in place, is the entry built from the
// message's name and the data word as texts.
TEST(QorEventManagerRingTest, ABusMessageRecordsTheEntryOfItsNameAndDataAsTexts) {
    QorClock::SetLocalTimeSource([] { return QorLocalTime{21, 7, 9}; });
    QorEventManager log;
    PlainLog plain;
    QorMessageManager bus(&log);
    const QorString sender("CQorEditSender");
    const int32_t ids[] = {QOR_MESSAGE_IDLE, QOR_MESSAGE_SURFACE_CHANGED, QOR_MESSAGE_QUIT, 0x7ffe, -3};
    const intptr_t data[] = {0, 1, -1, static_cast<intptr_t>(INT64_MAX), static_cast<intptr_t>(INT64_MIN), 123456789};
    for (const int32_t id : ids) {
        for (const intptr_t word : data) {
            bus.Send(sender, id, 0, word);
            plain.Add(QorEvent(QOR_EVENT_MESSAGE, id, sender, QorMessageManager::GetMessageName(id),
                               QorString(int64_t{word})));
        }
    }
    EXPECT_EQ(ListedBytes(log), plain.Bytes());
    QorClock::SetLocalTimeSource(nullptr);
}

} // namespace
