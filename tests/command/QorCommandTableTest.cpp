/*
 * Exercises the command table: lookup by id and by key, removal, ids for user commands, and the
 * binary chunk the table saves and loads. A table constructed with false starts empty, while the
 * default constructor fills in 248 entries. The chunk tests save a table to a byte vector, change
 * chosen bytes, load the result into another table and compare both the returned offset and the
 * table's content. Three outcomes are kept apart: a load that replaces the content, a foreign
 * chunk that is stepped over, and a damaged chunk that fails and changes nothing.
 */
#include "command/QorCommandTable.h"

#include "core/QorChunkTags.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using vantor_test::Hex;

// GetSaveSize must run first, because Save writes straight into the vector's storage. Save returns
// the offset behind its last byte, so starting from 0 it has to equal the announced size.
std::vector<uint8_t> SaveTableBytes(const QorCommandTable& table) {
    std::vector<uint8_t> bytes(static_cast<size_t>(table.GetSaveSize(0)));
    EXPECT_EQ(table.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Passes the vector's pointer and length. The callers here keep the vector in a named variable
// until Load has returned.
QorLoadBuffer View(const std::vector<uint8_t>& bytes) {
    return QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Allocates with new and no test frees the result: once passed to Add, the entry is the table's to
// delete. Category 0, Alt off and Shift off are fixed, so tests that need other values construct
// QorCommand themselves.
QorCommand* Command(int32_t scope, int32_t keyIndex, bool ctrl, int32_t id) {
    return new QorCommand(scope, 0, "c", "s", keyIndex, ctrl, false, false, id);
}

TEST(QorCommandTable, CategoryNames) {
    const char* names[] = {"Files",  "Edit", "Tools", "Display", "Create",          "Windows",
                           "Render", "Help", "View",  "Global",  "Animation Editor"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(QorCommandTable::GetCategoryName(i).ToStdString(), names[i]);
    // -2 is the category a blank QorCommand carries and 11 is the first index behind the last
    // name; both give the fallback text.
    EXPECT_EQ(QorCommandTable::GetCategoryName(-2).ToStdString(), "Undefined Command Category");
    EXPECT_EQ(QorCommandTable::GetCategoryName(11).ToStdString(), "Undefined Command Category");
}

TEST(QorCommandTable, GetAtOutsideTheTableIsNull) {
    QorCommandTable table(false);
    table.Add(Command(0, 24, false, 7));
    EXPECT_NE(table.GetAt(0), nullptr);
    // With one entry, index 1 equals the count and is already outside.
    EXPECT_EQ(table.GetAt(1), nullptr);
    EXPECT_EQ(table.GetAt(-1), nullptr);
}

TEST(QorCommandTable, FindByIdTakesTheFirstInTableOrder) {
    QorCommandTable table(false);
    QorCommand* first = Command(0, 0, false, 5);
    table.Add(first);
    // Add accepts a second entry with the same id. The two are alike in every field, so only the
    // pointer comparison below shows which one was found.
    table.Add(Command(0, 0, false, 5));
    EXPECT_EQ(table.FindById(5), first);
    EXPECT_EQ(table.FindById(6), nullptr);
}

TEST(QorCommandTable, FindByKeyTakesTheFirstMatchInItsScope) {
    QorCommandTable table(false);
    QorCommand* first = Command(0, 24, true, 1);
    QorCommand* second = Command(0, 24, true, 2);
    QorCommand* animation = Command(2, 24, true, 3);
    table.Add(first);
    table.Add(second);
    table.Add(animation);
    // Entries are built with a key index but looked up by virtual key code: index 24 has the code
    // 0x41. The remaining arguments are Ctrl, Alt and Shift.
    EXPECT_EQ(table.FindByKey(0, 0x41, 1, 0, 0), first);
    EXPECT_EQ(table.FindByKey(2, 0x41, 1, 0, 0), animation);
    // The modifiers must match exactly: a missing Ctrl, an extra Alt or an extra Shift each finds
    // nothing. Scope 1 has no entry and does not fall back to another scope.
    EXPECT_EQ(table.FindByKey(0, 0x41, 0, 0, 0), nullptr);
    EXPECT_EQ(table.FindByKey(0, 0x41, 1, 1, 0), nullptr);
    EXPECT_EQ(table.FindByKey(0, 0x41, 1, 0, 1), nullptr);
    EXPECT_EQ(table.FindByKey(1, 0x41, 1, 0, 0), nullptr);
}

// Key index 0 means no key and gives the virtual key -1, so none of the 24 combinations tried
// below may hit, not even code 0 with all modifiers set as in the second entry.
TEST(QorCommandTable, KeylessEntriesNeverMatchAKey) {
    QorCommandTable table(false);
    table.Add(Command(0, 0, true, 1));
    table.Add(new QorCommand(0, 0, "c", "s", 0, true, true, true, 2));
    for (uint8_t ctrl : {0, 1})
        for (uint8_t alt : {0, 1})
            for (uint8_t shift : {0, 1})
                for (int32_t code : {0, 0x41, 0x6C})
                    EXPECT_EQ(table.FindByKey(0, code, ctrl, alt, shift), nullptr);
    EXPECT_EQ(table.GetShortcutMenuText(1).ToStdString(), "");
    EXPECT_EQ(table.GetShortcutMenuText(2).ToStdString(), "");
}

TEST(QorCommandTable, ShortcutMenuText) {
    QorCommandTable table(false);
    table.Add(new QorCommand(0, 0, "c", "s", 69, true, true, true, 1));
    // The tab belongs to the returned text and separates the caption from the shortcut in a menu
    // line. An id that is not in the table gives an empty text.
    EXPECT_EQ(table.GetShortcutMenuText(1).ToStdString(), "\tCtrl+Alt+Shift+F5");
    EXPECT_EQ(table.GetShortcutMenuText(99).ToStdString(), "");
}

TEST(QorCommandTable, RemoveByIdDeletesTheFirstEntry) {
    QorCommandTable table(false);
    table.Add(Command(0, 0, false, 1));
    QorCommand* kept = Command(0, 0, false, 2);
    table.Add(kept);
    table.Add(Command(0, 0, false, 2));
    // Ids before the call are 1, 2, 2 and afterwards 1, 2: the later duplicate moves up to index
    // 1. The pointer named kept belongs to the entry that goes, so from here on it may be compared
    // but not dereferenced.
    table.RemoveById(2);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_NE(table.GetAt(1), kept);
    EXPECT_EQ(table.GetAt(1)->GetId(), 2);
    // An id that is not in the table removes nothing.
    table.RemoveById(42);
    EXPECT_EQ(table.GetCount(), 2);
}

TEST(QorCommandTable, UserCommandIdsStartAt0x7000) {
    QorCommandTable table;
    EXPECT_EQ(table.GetNextUserCommandId(), 0x7000);
    table.Add(Command(0, 0, false, 0x7000));
    table.Add(Command(0, 0, false, 0x7005));
    table.Add(Command(0, 0, false, 0x7002));
    // The next id is one above the highest user id, 0x7005 + 1, whatever order the entries were
    // added in; the gap at 0x7001 is not filled.
    EXPECT_EQ(table.GetNextUserCommandId(), 0x7006);

    // Saved and read back like any other entry.
    QorCommandTable loaded(false);
    const std::vector<uint8_t> bytes = SaveTableBytes(table);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_NE(loaded.FindById(0x7005), nullptr);
    EXPECT_EQ(loaded.GetNextUserCommandId(), 0x7006);
}

TEST(QorCommandTable, ChunkGoldenBytes) {
    QorCommandTable table(false);
    // An empty table is just its 12-byte header, little-endian: tag 0xA010, a second 16-bit word
    // of 0, the length 12 and the count 0. The length includes the header itself.
    EXPECT_EQ(SaveTableBytes(table), Hex("10 A0 00 00 0C 00 00 00 00 00 00 00"));
    table.Add(new QorCommand(0, 0, "New", "new -confirm", 37, true, false, false, 0x1000));
    const std::vector<uint8_t> bytes = SaveTableBytes(table);
    // The entry takes 68 bytes, so the length field becomes 12 + 68 = 80 = 0x50 and the count 1.
    ASSERT_EQ(bytes.size(), 12u + 68u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), Hex("10 A0 00 00 50 00 00 00 01 00 00 00"));
    // The entry's own chunk, tag 0xA000, follows the table header without a gap.
    EXPECT_EQ(bytes[12], 0x00);
    EXPECT_EQ(bytes[13], 0xA0);
}

TEST(QorCommandTable, DefaultTableRoundTripsInOrder) {
    const QorCommandTable defaults;
    const std::vector<uint8_t> bytes = SaveTableBytes(defaults);
    QorCommandTable loaded(false);
    // Present before the load, so that its absence afterwards shows that Load replaces the entries
    // and does not append to them.
    loaded.Add(Command(0, 0, false, 0x5555));
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.GetCount(), 248);
    EXPECT_EQ(loaded.FindById(0x5555), nullptr);
    // Equal bytes cover every stored field at once; the loop below then names the entry that
    // differs.
    EXPECT_EQ(SaveTableBytes(loaded), bytes);
    for (int i = 0; i < 248; ++i) {
        const QorCommand* a = defaults.GetAt(i);
        const QorCommand* b = loaded.GetAt(i);
        EXPECT_EQ(a->GetId(), b->GetId());
        EXPECT_EQ(a->GetCaption().ToStdString(), b->GetCaption().ToStdString());
        EXPECT_EQ(a->GetShortcutText().ToStdString(), b->GetShortcutText().ToStdString());
    }
    // A keyless default stores its key text as one blank.
    const QorCommand* exit = loaded.FindById(0x1005);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetKeyText().ToStdString(), " ");
}

TEST(QorCommandTable, StoredTableWithNoEntriesEmptiesTheTable) {
    QorCommandTable table;
    const std::vector<uint8_t> bytes = Hex("10 A0 00 00 0C 00 00 00 00 00 00 00");
    // A count of 0 is a valid table, not a failure: Load returns the end offset 12 and drops the
    // defaults, including the one on Ctrl+N.
    EXPECT_EQ(table.Load(View(bytes), 0), 12);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.FindByKey(0, 0x4E, 1, 0, 0), nullptr);
}

TEST(QorCommandTable, ForeignTableChunkIsSkippedAndLeavesTheTable) {
    // The first header changes the tag, the second the 16-bit word behind it. Either makes the
    // chunk foreign: Load returns its end, 12, so that reading can go on behind it, but the stored
    // count of 0 is not applied.
    for (const char* header : {"11 A0 00 00", "10 A0 01 00"}) {
        QorCommandTable table;
        std::vector<uint8_t> bytes = Hex("10 A0 00 00 0C 00 00 00 00 00 00 00");
        const std::vector<uint8_t> word = Hex(header);
        std::copy(word.begin(), word.end(), bytes.begin());
        EXPECT_EQ(table.Load(View(bytes), 0), 12);
        EXPECT_EQ(table.GetCount(), 248);
    }
}

TEST(QorCommandTable, ForeignEntryChunkLeavesABlankEntry) {
    QorCommandTable one(false);
    one.Add(new QorCommand(0, 0, "New", "new -confirm", 37, true, false, false, 0x1000));
    one.Add(Command(0, 0, false, 7));
    std::vector<uint8_t> bytes = SaveTableBytes(one);
    // Offset 12 is the first byte behind the table header. Only the tag changes, so the entry's
    // length still leads to the second entry. The skipped one keeps its place as a blank entry,
    // which leaves the later indexes unchanged.
    bytes[12] = 0x01; // the first entry's tag becomes 0xA001

    QorCommandTable table;
    ASSERT_EQ(table.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetAt(0)->GetId(), -1);
    EXPECT_EQ(table.GetAt(0)->GetCaption().ToStdString(), "Undefined");
    EXPECT_EQ(table.GetAt(1)->GetId(), 7);
}

// A damaged table chunk must not take every menu and shortcut away: the table stays as it was.
TEST(QorCommandTable, DamagedTableChunkLeavesTheDefaults) {
    const QorCommandTable defaults;
    const std::vector<uint8_t> good = SaveTableBytes(defaults);
    const std::vector<uint8_t> before = good;

    // Bytes 4 to 7 hold the chunk length and 8 to 11 the count, low byte first. Changing byte 8
    // therefore moves the count by little, while byte 11 turns 0x000000F8 into 0x7F0000F8 or, with
    // the sign bit set, 0x800000F8.
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> damages;
    {
        std::vector<uint8_t> b = good;
        b[8] = 0xF9; // 249 entries where 248 are stored
        damages.push_back({"count above the entries", b});
    }
    {
        std::vector<uint8_t> b = good;
        b[11] = 0x7F; // a count no chunk could hold
        damages.push_back({"huge count", b});
    }
    {
        std::vector<uint8_t> b = good;
        b[11] = 0x80; // negative
        damages.push_back({"negative count", b});
    }
    {
        std::vector<uint8_t> b = good;
        // Only the stated length shrinks; the buffer still holds all the bytes. The failure must
        // come from the chunk's own limit, not from the end of the buffer.
        const int32_t shorter = static_cast<int32_t>(good.size()) - 40;
        std::memcpy(b.data() + 4, &shorter, 4); // the last entry runs past the table chunk
        damages.push_back({"entry past the chunk", b});
    }
    {
        std::vector<uint8_t> b = good;
        b[12 + 4] = 0x04; // the first entry's length below its header
        damages.push_back({"entry length below 8", b});
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        QorCommandTable table;
        EXPECT_EQ(table.Load(View(d.bytes), 0), QOR_LOAD_FAILED);
        // Comparing the saved bytes also catches a table that still has 248 entries but with
        // altered content, which a count would miss.
        EXPECT_EQ(SaveTableBytes(table), before);
    }

    // A table chunk cut short fails before it is read.
    QorCommandTable table;
    // The length field still states the full size, twice what the buffer now holds.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size()) / 2);
    EXPECT_EQ(table.Load(View(cut), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(table.GetCount(), 248);
}

TEST(QorCommandTable, TheProgramsTableHoldsTheDefaults) {
    QorCommandTable& table = QorGetCommandTable();
    // Repeated calls must return the same object. Since the whole process shares it, a test that
    // edited this table would break the count below.
    EXPECT_EQ(&table, &QorGetCommandTable());
    EXPECT_EQ(table.GetCount(), QorCommandTable::kDefaultCount);
}

// Seeded mutations of a stored table: every load either fails and leaves the table exactly as it
// was, or ends inside the buffer.
TEST(QorCommandTableFuzz, MutatedChunksNeverReadOutside) {
    const QorCommandTable defaults;
    const std::vector<uint8_t> good = SaveTableBytes(defaults);
    // The fixed seed repeats the same mutations on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(20240611u);
    // Lives across all rounds, so a load also meets a table left by an earlier mutated chunk; the
    // bytes in before are renewed after each load that succeeds.
    QorCommandTable table;
    std::vector<uint8_t> before = SaveTableBytes(table);
    int failed = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = good;
        // One kind per round: 0 overwrites bytes, 1 writes whole words, 2 cuts the buffer short, 3
        // flips single bits.
        const int kind = static_cast<int>(random() % 4);
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            if (kind == 0) {
                bytes[at] = static_cast<uint8_t>(random());
            } else if (kind == 1) {
                // A length or count field: a 4-byte word written whole.
                const uint32_t word = random() % 3 == 0 ? random() : random() % 512;
                // A word that would cross the end is dropped; writing it would run past the
                // vector.
                if (at + 4 <= bytes.size())
                    std::memcpy(bytes.data() + at, &word, 4);
            } else if (kind == 2) {
                // The cut may leave no bytes at all, and another pass would then take a remainder
                // by zero, hence the break.
                bytes.resize(at);
                break;
            } else {
                bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
        }
        if (bytes.empty())
            continue;
        // A private copy of exactly the mutated size, so a sanitizer sees any read past its end.
        std::vector<uint8_t> exact(bytes);
        const int end = table.Load(View(exact), 0);
        if (end == QOR_LOAD_FAILED) {
            ++failed;
            EXPECT_EQ(SaveTableBytes(table), before);
        } else {
            // A successful load has stepped over at least the 8 bytes of tag, second word and
            // length.
            EXPECT_GE(end, 8);
            EXPECT_LE(end, static_cast<int>(exact.size()));
            before = SaveTableBytes(table);
        }
    }
    // Makes sure the failure branch above ran at least once.
    EXPECT_GT(failed, 0);
}

} // namespace
