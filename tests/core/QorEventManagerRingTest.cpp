// The log keeps its entries in a ring of slots: however many times its start has gone round, the
// entries read, drop and save oldest first with what each was given.

#include "core/QorEventManager.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
