/*
 * Checks an event log that numbers its entries, drops the oldest in blocks when full, filters what
 * is shown and goes to and from a binary file. Small builders fill a log or lay out a file byte by
 * byte, so loading is tested without relying on the code that saves. A snapshot taken before a
 * refused load and compared afterwards shows that neither the entries nor the next id moved. The
 * fixture pins the clock, because creating an event stamps it with the local time, and provides a
 * temporary folder.
 */
#include "core/QorEventManager.h"

#include "platform/QorClock.h"
#include "platform/QorFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantor_test::Hex;
using vantor_test::MakeTempDir;
using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

// Single-digit parts make the zero padding visible: 9, 5, 3 must come out as 09:05:03.
QorLocalTime FixedTime() {
    return QorLocalTime{9, 5, 3};
}

std::string EventText(const QorString& s) {
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

QorEvent MakeEvent(int code) {
    return QorEvent(QOR_EVENT_MESSAGE, code, "GLOBAL", "QOR_MESSAGE_IDLE", "0");
}

// Codes restart at 0 on each call, whereas ids carry on from the log's own counter, so a second
// Fill repeats codes but not ids.
void Fill(QorEventManager& log, int n) {
    for (int i = 0; i < n; ++i)
        log.AddEvent(MakeEvent(i));
}

// What a load could disturb, in comparable form. The next id is held apart from the entries, since
// a refused load could use up ids without leaving an entry behind.
struct Snapshot {
    int count;
    int32_t nextId;
    std::vector<std::string> entries;
};

Snapshot Take(const QorEventManager& log) {
    Snapshot s{log.GetCount(), log.GetNextId(), {}};
    for (int i = 0; i < s.count; ++i) {
        const QorEvent e = log.GetEvent(i);
        // Flattens an entry to id|code|type|time|source|description|data, so one vector comparison
        // covers all seven values and a mismatch prints readably.
        s.entries.push_back(std::to_string(e.GetId()) + "|" + std::to_string(e.GetCode()) + "|" +
                            std::to_string(e.GetType()) + "|" + EventText(e.GetTime()) + "|" + EventText(e.GetSource()) + "|" +
                            EventText(e.GetDescription()) + "|" + EventText(e.GetData()));
    }
    return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.nextId, b.nextId);
    EXPECT_EQ(a.entries, b.entries);
}

// An entry in its stored form.
std::vector<uint8_t> EntryBytes(int32_t id, int32_t code, int32_t type, const std::vector<std::string>& texts) {
    // Id, code and type come first as 32-bit numbers, then time, source, description and data,
    // each as a 32-bit length followed by its bytes without a terminator. Code precedes type here,
    // the reverse of the event constructor.
    std::vector<uint8_t> out;
    auto put32 = [&out](int32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    };
    put32(id);
    put32(code);
    put32(type);
    for (const std::string& t : texts) {
        put32(static_cast<int32_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

std::vector<uint8_t> FileBytes(int32_t count, const std::vector<std::vector<uint8_t>>& entries) {
    // The count is taken as given and not derived from the entries, so a test can write a header
    // that disagrees with what follows.
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &count, 4);
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Every test runs at a fixed wall-clock time of 09:05:03.
class QorEventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QorClock::SetLocalTimeSource(&FixedTime);
        dir_ = MakeTempDir("events");
    }
    void TearDown() override {
        // Both hooks are set through static calls and outlive the fixture object, so they are
        // cleared here, even after a test that stopped early at a failed ASSERT.
        QorClock::SetLocalTimeSource(nullptr);
        QorFileTestHooks::ClearWriteFailure();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(QorEventManagerTest, EventTakesTypeBeforeCodeAndTheLocalTime) {
    const QorEvent e(QOR_EVENT_MENU, 0x205, "source", "description", "data");
    EXPECT_EQ(e.GetId(), 0);
    EXPECT_EQ(e.GetType(), 1);
    EXPECT_EQ(e.GetCode(), 0x205);
    EXPECT_EQ(EventText(e.GetTime()), "09:05:03");
    EXPECT_EQ(EventText(e.GetSource()), "source");
    EXPECT_EQ(EventText(e.GetDescription()), "description");
    EXPECT_EQ(EventText(e.GetData()), "data");
}

TEST_F(QorEventManagerTest, TypeNames) {
    const char* expected[] = {"Message", "Menu", "Redraw", "Modifier", "Error"};
    for (int type = 0; type < 5; ++type)
        EXPECT_STREQ(QorEvent::GetTypeName(type), expected[type]);
    // Numbers on either side of 0 to 4 give an empty string, not a null pointer; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(QorEvent::GetTypeName(5), "");
    EXPECT_STREQ(QorEvent::GetTypeName(-1), "");
    EXPECT_STREQ(QorEvent(QOR_EVENT_ERROR, 0, "", "", "").GetTypeName(), "Error");
}

TEST_F(QorEventManagerTest, FullLogDropsItsOldest128) {
    QorEventManager log;
    EXPECT_EQ(log.GetCount(), 0);
    Fill(log, 1008);
    EXPECT_EQ(log.GetCount(), 1008);
    Fill(log, 1);
    EXPECT_EQ(log.GetCount(), 1009);
    // The log holds 1009 entries at this point, and adding one more costs a block of 128: 1009 -
    // 128 + 1 = 882. Ids 0 to 127 are gone, leaving 128 to 1009.
    Fill(log, 1);
    EXPECT_EQ(log.GetCount(), 882);
    EXPECT_EQ(log.GetEvent(0).GetId(), 128);
    EXPECT_EQ(log.GetEvent(881).GetId(), 1009);
    for (int i = 1; i < log.GetCount(); ++i)
        ASSERT_EQ(log.GetEvent(i).GetId(), log.GetEvent(i - 1).GetId() + 1);
}

TEST_F(QorEventManagerTest, IdsAreNeverReused) {
    QorEventManager log;
    Fill(log, 10);
    log.RemoveOldest(2048);
    Fill(log, 1);
    EXPECT_EQ(log.GetEvent(0).GetId(), 10);
    Fill(log, 3000);
    // 10 + 1 + 3000 events were added in all, so the next id is 3011, however many old entries
    // were dropped on the way.
    EXPECT_EQ(log.GetNextId(), 3011);
    EXPECT_EQ(log.GetEvent(log.GetCount() - 1).GetId(), 3010);
}

TEST_F(QorEventManagerTest, RemoveOldest) {
    struct Case {
        int stored;
        int removed;
        int left;
        int firstId;
    };
    const Case cases[] = {{3, 5, 0, -1},   {10, 5, 5, 5},   {10, 0, 10, 0},
                          {10, -3, 10, 0}, {10, 10, 0, -1}, {10, 1024, 0, -1}};
    for (const Case& c : cases) {
        // A new log per case starts its ids at 0, so the first id left equals the number removed.
        // Zero or a negative number removes nothing, and an emptied log answers -1 for entry 0.
        QorEventManager log;
        Fill(log, c.stored);
        log.RemoveOldest(c.removed);
        EXPECT_EQ(log.GetCount(), c.left) << c.stored << " remove " << c.removed;
        EXPECT_EQ(log.GetEvent(0).GetId(), c.firstId) << c.stored << " remove " << c.removed;
    }
}

TEST_F(QorEventManagerTest, EntryOutsideTheLogHasIdMinusOne) {
    QorEventManager log;
    Fill(log, 2);
    EXPECT_EQ(log.GetEvent(-1).GetId(), -1);
    EXPECT_EQ(log.GetEvent(2).GetId(), -1);
    EXPECT_EQ(log.GetEvent(1).GetId(), 1);
}

TEST_F(QorEventManagerTest, FilterDefaults) {
    QorEventManager log;
    for (int i = 0; i < QorEventManager::kFilterCount; ++i) {
        const uint8_t expected = (i == 17 || i == 18) ? 0 : 1; // switches 18 and 19
        EXPECT_EQ(log.GetFilter(i), expected) << "switch " << i + 1;
    }
    // Index 23 lies beyond the last switch and reads as off; the loop above requires 1 for a valid
    // index that high.
    EXPECT_EQ(log.GetFilter(23), 0);
    EXPECT_EQ(QorEventManager::kFilterSwitches[17].firstCode, 0x1100);
    EXPECT_EQ(QorEventManager::kFilterSwitches[20].lastCode, 0x15FF);
}

TEST_F(QorEventManagerTest, WhichEntriesTheFilterShows) {
    struct Case {
        int switchOff; // index of a switch turned off, -1 for the defaults
        int type;
        int code;
        bool shown;
    };
    // Type switches and code switches both apply. Index 0 hides messages and index 1 menu events,
    // while the code switches act on messages: 0x1105 is hidden by default as a message but shown
    // as a menu event. Index 7 hides 0x205 and not 0x215. The unknown type 9 is shown.
    const Case cases[] = {
        {-1, QOR_EVENT_MESSAGE, 0x0005, true},  {-1, QOR_EVENT_MESSAGE, 0x1105, false},
        {-1, QOR_EVENT_MESSAGE, 0x1205, false}, {-1, QOR_EVENT_MESSAGE, 0x1000, true},
        {-1, QOR_EVENT_MENU, 0x1105, true},     {0, QOR_EVENT_MESSAGE, 0x0005, false},
        {0, QOR_EVENT_MENU, 0, true},           {1, QOR_EVENT_MENU, 0, false},
        {4, QOR_EVENT_ERROR, 0, false},         {7, QOR_EVENT_MESSAGE, 0x205, false},
        {7, QOR_EVENT_MESSAGE, 0x215, true},    {20, QOR_EVENT_MESSAGE, 0x1580, false},
        {20, QOR_EVENT_REDRAW, 0x1580, true},   {-1, 9, 0, true},
    };
    for (const Case& c : cases) {
        QorEventManager log;
        if (c.switchOff >= 0)
            log.SetFilter(c.switchOff, 0);
        EXPECT_EQ(log.IsShown(QorEvent(c.type, c.code, "", "", "")), c.shown)
            << "switch " << c.switchOff << " type " << c.type << " code " << c.code;
    }
    QorEventManager log;
    log.SetFilter(17, 1);
    EXPECT_TRUE(log.IsShown(QorEvent(QOR_EVENT_MESSAGE, 0x1105, "", "", "")));
}

TEST_F(QorEventManagerTest, EmptyLogSavesFourZeroBytes) {
    QorEventManager log;
    ASSERT_TRUE(log.Save(QorString(Path("empty.yeh"))));
    EXPECT_EQ(ReadBytes(Path("empty.yeh")), Hex("00 00 00 00"));
}

TEST_F(QorEventManagerTest, SavedEntryBytes) {
    QorEventManager log;
    Fill(log, 1);
    log.AddEvent(QorEvent(QOR_EVENT_MENU, 7, "Ab", "", "xyz"));
    // Dropping the first event leaves the one with id 1 at index 0, so the expected bytes prove
    // that the id is stored and not the position.
    log.RemoveOldest(1);
    ASSERT_TRUE(log.Save(Path("one.yeh")));
    // Numbers are little-endian: count 1, then id 1, code 7, type 1, then four texts behind their
    // lengths: 8 bytes of 09:05:03, 2 of Ab, none for the empty description and 3 of xyz.
    EXPECT_EQ(ReadBytes(Path("one.yeh")), Hex("01000000"
                                              "01000000 07000000 01000000"
                                              "08000000 30393a30353a3033"
                                              "02000000 4162"
                                              "00000000"
                                              "03000000 78797a"));
}

TEST_F(QorEventManagerTest, LoadingAnEmptyFileAddsOnlyTheLoadedEntry) {
    ASSERT_TRUE(WriteBytes(Path("empty.yeh"), Hex("00 00 00 00")));
    QorEventManager log;
    ASSERT_TRUE(log.Load(Path("empty.yeh")));
    // A successful load ends by logging itself, so even a file with count 0 adds one event,
    // stamped with the current time.
    ASSERT_EQ(log.GetCount(), 1);
    const QorEvent e = log.GetEvent(0);
    EXPECT_EQ(e.GetType(), QOR_EVENT_MENU);
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(EventText(e.GetSource()), "QorEventManager");
    EXPECT_EQ(EventText(e.GetDescription()), "EVENT LIST LOADED");
    EXPECT_EQ(EventText(e.GetData()), "");
    EXPECT_EQ(EventText(e.GetTime()), "09:05:03");
}

TEST_F(QorEventManagerTest, LoadAppendsUnderNewIdsKeepingStoredTimes) {
    const std::vector<uint8_t> file =
        FileBytes(3, {EntryBytes(500, 0x101, 0, {"01:02:03", "GLOBAL", "QOR_MESSAGE_QUIT", "0"}),
                      EntryBytes(501, 0, 1, {"01:02:04", "menu", "File", ""}),
                      EntryBytes(502, 9, 4, {"01:02:05", "render", "failed", "x"})});
    ASSERT_TRUE(WriteBytes(Path("three.yeh"), file));
    QorEventManager log;
    Fill(log, 40);
    // Ids 35 to 39 remain, so loaded entries begin at index 5 while the counter stands at 40. The
    // stored ids 500 to 502 are replaced by 40 to 42, and the load's own entry gets 43.
    log.RemoveOldest(35);
    ASSERT_TRUE(log.Load(Path("three.yeh")));
    ASSERT_EQ(log.GetCount(), 9);
    const int32_t ids[] = {40, 41, 42, 43};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(log.GetEvent(5 + i).GetId(), ids[i]);
    EXPECT_EQ(EventText(log.GetEvent(5).GetTime()), "01:02:03");
    EXPECT_EQ(EventText(log.GetEvent(5).GetDescription()), "QOR_MESSAGE_QUIT");
    EXPECT_EQ(log.GetEvent(5).GetCode(), 0x101);
    EXPECT_EQ(log.GetEvent(6).GetType(), 1);
    EXPECT_EQ(EventText(log.GetEvent(7).GetTime()), "01:02:05");
    EXPECT_EQ(EventText(log.GetEvent(7).GetData()), "x");
    EXPECT_EQ(log.GetEvent(7).GetType(), 4);
    EXPECT_EQ(EventText(log.GetEvent(8).GetDescription()), "EVENT LIST LOADED");
    EXPECT_EQ(EventText(log.GetEvent(8).GetTime()), "09:05:03");
}

TEST_F(QorEventManagerTest, SaveThenLoadKeepsEveryField) {
    QorEventManager saved;
    saved.AddEvent(QorEvent(QOR_EVENT_MODIFIER, -5, "stack", "Bend", std::string(5000, 'b').c_str()));
    saved.AddEvent(QorEvent(QOR_EVENT_REDRAW, 0, "view", "", "\xC3\xA9"));
    ASSERT_TRUE(saved.Save(Path("round.yeh")));
    QorEventManager loaded;
    ASSERT_TRUE(loaded.Load(Path("round.yeh")));
    ASSERT_EQ(loaded.GetCount(), 3);
    // Whole entries, ids included, can be compared because both logs are new and number from 0.
    // The third loaded entry is the load's own record and has no counterpart.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Take(loaded).entries[i], Take(saved).entries[i]);
}

TEST_F(QorEventManagerTest, SaveFailureIsReportedAndKeepsTheOldFile) {
    QorEventManager log;
    Fill(log, 3);
    EXPECT_FALSE(log.Save(Path("no/folder/x.yeh")));
    ASSERT_TRUE(WriteBytes(Path("old.yeh"), Hex("00 00 00 00")));
    // From here a write fails partway, and the four bytes already in the file must survive the
    // attempt.
    QorFileTestHooks::FailWritesAfter(10);
    EXPECT_FALSE(log.Save(Path("old.yeh")));
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(ReadBytes(Path("old.yeh")), Hex("00 00 00 00"));
}

TEST_F(QorEventManagerTest, DamagedFilesAddNothing) {
    const std::vector<uint8_t> good = EntryBytes(1, 2, 0, {"01:02:03", "s", "d", "x"});
    std::vector<uint8_t> truncated = FileBytes(1, {good});
    // Two bytes off the end remove the x of the last text and also the top byte of its length.
    truncated.resize(truncated.size() - 2);
    std::vector<uint8_t> trailing = FileBytes(1, {good});
    trailing.push_back(0);
    // With an empty last text the final four bytes are its length, which the overwrites below
    // replace in place.
    std::vector<uint8_t> hugeText = FileBytes(1, {EntryBytes(1, 2, 0, {"01:02:03", "s", "d", ""})});
    // This file is 42 bytes long, and 42 + 0x7FFFFFF0 exceeds the largest signed 32-bit number, so
    // a bounds check that adds offset and length in that type would overflow.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(hugeText.data() + hugeText.size() - 4, &huge, 4);
    std::vector<uint8_t> negativeText = hugeText;
    const int32_t negative = -1;
    std::memcpy(negativeText.data() + negativeText.size() - 4, &negative, 4);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"short-count", Hex("00 00 00")},
        {"count-beyond-entries", FileBytes(2, {good})},
        {"count-huge", FileBytes(0x7FFFFFFF, {good})},
        {"count-negative", FileBytes(-1, {})},
        {"truncated-text", truncated},
        {"trailing-bytes", trailing},
        {"text-length-huge", hugeText},
        {"text-length-negative", negativeText},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(Path(c.name), c.bytes));
        QorEventManager log;
        Fill(log, 4);
        const Snapshot before = Take(log);
        EXPECT_FALSE(log.Load(Path(c.name))) << c.name;
        ExpectSame(Take(log), before);
    }
}

TEST_F(QorEventManagerTest, MissingOrOversizedFileAddsNothing) {
    QorEventManager log;
    Fill(log, 2);
    const Snapshot before = Take(log);
    EXPECT_FALSE(log.Load(Path("missing.yeh")));
    EXPECT_FALSE(log.Load(""));
    EXPECT_FALSE(log.Load(QorString(Path("missing.yeh"))));
    // A sparse file just over the cap: refused before anything is read.
    ASSERT_TRUE(WriteBytes(Path("big.yeh"), Hex("00 00 00 00")));
    std::filesystem::resize_file(Path("big.yeh"), static_cast<uintmax_t>(QorEventManager::kMaxFileSize) + 1);
    EXPECT_FALSE(log.Load(Path("big.yeh")));
    ExpectSame(Take(log), before);
}

// Mutations of a valid file: whatever the damage, no crash, and a refused file changes nothing.
TEST_F(QorEventManagerTest, FuzzedFilesNeverCrashAndRefusalsLeaveTheLog) {
    const std::vector<uint8_t> valid =
        FileBytes(3, {EntryBytes(10, 0x101, 0, {"01:02:03", "GLOBAL", "QOR_MESSAGE_QUIT", "0"}),
                      EntryBytes(11, 0, 1, {"01:02:04", "menu", "File", ""}),
                      EntryBytes(12, 9, 4, {"01:02:05", "render", "failed", "x"})});
    std::mt19937 random(20240611u);
    const std::string path = Path("fuzz.yeh");
    int accepted = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes = valid;
        const int kind = round % 4;
        if (kind == 0) {
            // The remainder is below the full 156 bytes, so at least one byte is cut and the file
            // may end up empty.
            bytes.resize(random() % bytes.size());
        } else if (kind == 1) {
            for (int flips = 1 + random() % 4; flips > 0; --flips)
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        } else if (kind == 2) {
            // A random 32-bit value over a length or count field.
            const size_t at = (random() % (bytes.size() / 4)) * 4;
            // 156 bytes give offsets 0 to 152 in steps of four, so the four bytes written stay
            // inside the file.
            const uint32_t value = random();
            std::memcpy(bytes.data() + at, &value, 4);
        } else {
            const size_t at = random() % (bytes.size() + 1);
            for (int n = 1 + random() % 8; n > 0; --n)
                bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
        }
        ASSERT_TRUE(WriteBytes(path, bytes));
        QorEventManager log;
        Fill(log, 2);
        const Snapshot before = Take(log);
        if (log.Load(path)) {
            ++accepted;
            // Damage may alter what is read, so just a minimum is known: the load's own record,
            // which comes last.
            EXPECT_GE(log.GetCount(), before.count + 1);
            EXPECT_EQ(EventText(log.GetEvent(log.GetCount() - 1).GetDescription()), "EVENT LIST LOADED");
        } else {
            ExpectSame(Take(log), before);
        }
    }
    // Flips inside texts and ids keep a file readable; the fuzzing must reach both outcomes.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 600);
}

TEST_F(QorEventManagerTest, AddingFromTwoThreadsWhileReading) {
    QorEventManager log;
    auto adder = [&log] {
        for (int i = 0; i < 5000; ++i)
            log.AddEvent(MakeEvent(i));
    };
    std::thread a(adder);
    std::thread b(adder);
    for (int i = 0; i < 2000; ++i) {
        // A drop between the two calls may move the entry away; a copy is then never torn.
        const QorEvent e = log.GetEvent(log.GetCount() - 1);
        // An id of -1 means the log was empty or the index had passed its end by the time of the
        // call.
        if (e.GetId() >= 0) {
            EXPECT_EQ(EventText(e.GetDescription()), "QOR_MESSAGE_IDLE");
        }
        if (i % 500 == 0)
            log.RemoveOldest(10);
    }
    a.join();
    b.join();
    // Two adders of 5000 events each: a lost update of the counter would leave it below 10000.
    EXPECT_EQ(log.GetNextId(), 10000);
    for (int i = 1; i < log.GetCount(); ++i)
        ASSERT_LT(log.GetEvent(i - 1).GetId(), log.GetEvent(i).GetId());
    // Entries are dropped from the front, so the newest one is still there at the end.
    EXPECT_EQ(log.GetEvent(log.GetCount() - 1).GetId(), 9999);
}

} // namespace
