/*
 * Pins down the built-in commands, both as a default-constructed table holds them and as the raw
 * rows returned by QorDefaultCommands. The table is compared entry by entry with a separately
 * listed set of rows, and further tests check rules over the whole set: counts per category,
 * unique ids and shortcuts, order, and lookups by key. Adding, moving or renaming a default
 * command therefore means updating the listed rows and the numbers here as well.
 */
#include "command/QorCommandTable.h"
#include "command/QorDefaultCommands.h"

#include "DefaultCommandRows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

// Taken from the array itself, so the static_assert below stops the build as soon as a row is
// added or dropped.
constexpr int kRowCount = static_cast<int>(sizeof(kDefaultCommandRows) / sizeof(kDefaultCommandRows[0]));

TEST(QorDefaultCommands, EveryEntryAsListed) {
    static_assert(kRowCount == 248);
    const QorCommandTable table;
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(table.GetCount(), kRowCount);
    for (int i = 0; i < kRowCount; ++i) {
        const DefaultCommandRow& row = kDefaultCommandRows[i];
        const QorCommand* entry = table.GetAt(i);
        SCOPED_TRACE(row.caption);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetId(), row.id);
        EXPECT_EQ(entry->GetCategory(), row.category);
        // The name held by the entry must agree with the table's own name for that category
        // number.
        EXPECT_EQ(entry->GetCategoryName().ToStdString(), QorCommandTable::GetCategoryName(row.category).ToStdString());
        EXPECT_EQ(entry->GetScope(), row.scope);
        EXPECT_EQ(entry->GetCaption().ToStdString(), row.caption);
        EXPECT_EQ(entry->GetScript().ToStdString(), row.script);
        EXPECT_EQ(entry->GetShortcutText().ToStdString(), row.shortcut);
        // The key text of a keyless default is one blank, as the key-name table gives it.
        if (row.shortcut[0] == '\0') {
            // An empty shortcut in the list stands for a command without a key.
            EXPECT_EQ(entry->GetKeyIndex(), 0);
            EXPECT_EQ(entry->GetVirtualKey(), -1);
            EXPECT_EQ(entry->GetKeyText().ToStdString(), " ");
        }
    }
}

TEST(QorDefaultCommands, FirstAndLastEntries) {
    const QorCommandTable table;
    ASSERT_EQ(table.GetCount(), 248);
    EXPECT_EQ(table.GetAt(0)->GetCaption().ToStdString(), "New");
    EXPECT_EQ(table.GetAt(0)->GetId(), 0x1000);
    EXPECT_EQ(table.GetAt(247)->GetCaption().ToStdString(), "Tangents - Flat");
    EXPECT_EQ(table.GetAt(247)->GetId(), 0x3152);
    // The last valid index is 247; 248 equals the count and gives null.
    EXPECT_EQ(table.GetAt(248), nullptr);
}

TEST(QorDefaultCommands, CategorySizesAndShortcutCount) {
    // Indexed by category number, 0 to 10; the eleven sizes add up to 248.
    const int expected[] = {17, 14, 7, 7, 45, 4, 4, 8, 82, 17, 43};
    std::map<int32_t, int> counts;
    int withShortcut = 0;
    for (const QorDefaultCommand& row : QorDefaultCommands()) {
        // A category seen for the first time starts at 0, as operator[] of std::map creates the
        // missing element.
        ++counts[row.category];
        // Category 10, "Animation Editor", is the one category in scope 2; every other row is in
        // scope 0.
        EXPECT_EQ(row.scope, row.category == 10 ? 2 : 0);
        withShortcut += row.keyIndex != 0 ? 1 : 0;
    }
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(counts[c], expected[c]) << c;
    EXPECT_EQ(withShortcut, 43);
}

TEST(QorDefaultCommands, IdsAndShortcutsAreUnique) {
    std::set<int32_t> ids;
    std::set<std::tuple<int32_t, int32_t, uint8_t, uint8_t, uint8_t>> keys;
    for (const QorDefaultCommand& row : QorDefaultCommands()) {
        // insert reports false in second when the value was already there. FindById returns the
        // first match, so a repeated id would hide the later command.
        EXPECT_TRUE(ids.insert(row.id).second) << row.caption;
        // Keyless rows are left out, because they all share index 0 and would collide.
        if (row.keyIndex != 0) {
            // The scope is part of the key: plain C may stand for 0x2000 in scope 0 and for 0x312B
            // in scope 2.
            EXPECT_TRUE(keys.insert({row.scope, row.keyIndex, row.ctrl, row.alt, row.shift}).second) << row.caption;
        }
    }
}

TEST(QorDefaultCommands, FilesOrderAndGlobalStart) {
    const QorCommandTable table;
    std::vector<int32_t> files;
    std::vector<int32_t> global;
    // Collects the ids in table order without sorting, because the order itself is under test:
    // 0x1024 comes before 0x1023.
    for (int i = 0; i < table.GetCount(); ++i) {
        if (table.GetAt(i)->GetCategory() == 0)
            files.push_back(table.GetAt(i)->GetId());
        if (table.GetAt(i)->GetCategory() == 9)
            global.push_back(table.GetAt(i)->GetId());
    }
    const std::vector<int32_t> expected = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1010, 0x1011, 0x1012,
                                           0x1013, 0x1014, 0x1015, 0x1020, 0x1021, 0x1022, 0x1024, 0x1023};
    EXPECT_EQ(files, expected);
    ASSERT_FALSE(global.empty());
    EXPECT_EQ(global.front(), 0x300B);
}

TEST(QorDefaultCommands, KeyLookups) {
    struct Lookup {
        int32_t scope;
        int32_t code;
        uint8_t ctrl, alt, shift;
        int32_t id; // -1: nothing
    };
    // Letters and digits serve as virtual key codes directly, 'N' being 0x4E; 0x2D is Insert and
    // 0x2E Delete. Several rows differ in one value only: Ctrl+C finds 0x3102 in scope 2 but
    // nothing in scope 0, and Ctrl+Z stops matching once Shift is added.
    const Lookup lookups[] = {
        {0, 'N', 1, 0, 0, 0x1000},  {0, 'N', 0, 0, 0, -1},      {0, 'C', 0, 0, 0, 0x2000},  {2, 'C', 0, 0, 0, 0x312B},
        {2, 'C', 1, 0, 0, 0x3102},  {0, 'C', 1, 0, 0, -1},      {0, 'A', 1, 0, 0, 0x1003},  {0, 'A', 0, 0, 0, 0x2113},
        {2, 'A', 0, 0, 0, 0x3112},  {0, 'R', 1, 0, 0, 0x1004},  {0, 'R', 0, 0, 0, 0x2002},  {0, 'D', 0, 0, 0, 0x1125},
        {0, 0x2D, 0, 0, 0, 0x2005}, {0, 0x2E, 0, 0, 0, 0x300B}, {2, 0x2E, 0, 0, 0, 0x3100}, {0, 'Z', 1, 0, 0, 0x1100},
        {0, 'Y', 1, 0, 0, 0x1101},  {0, 'Z', 1, 0, 1, -1},      {2, '1', 0, 0, 0, 0x3121},  {2, '9', 0, 0, 0, 0x3129},
        {0, '1', 0, 0, 0, -1},
    };
    const QorCommandTable table;
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.id);
        const QorCommand* hit = table.FindByKey(l.scope, l.code, l.ctrl, l.alt, l.shift);
        if (l.id == -1) {
            EXPECT_EQ(hit, nullptr);
        } else {
            // Stops here on a missing entry, before the pointer is used.
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->GetId(), l.id);
        }
    }
}

TEST(QorDefaultCommands, VocabularyKeptVerbatim) {
    const QorCommandTable table;
    // These texts are compared letter for letter, unusual spellings included, so correcting one in
    // the defaults makes the test fail. The caption of 0x1121 has a tab where that of 0x1122 has a
    // blank.
    EXPECT_EQ(table.FindById(0x1004)->GetCaption().ToStdString(), "Rub Script");
    EXPECT_EQ(table.FindById(0x1014)->GetCaption().ToStdString(), "Import SLT");
    EXPECT_EQ(table.FindById(0x1601)->GetCaption().ToStdString(), "Enviorment Setup");
    EXPECT_EQ(table.FindById(0x1601)->GetScript().ToStdString(), "setupenviorment");
    EXPECT_EQ(table.FindById(0x300A)->GetCaption().ToStdString(), "Show Selected Node Paramaters");
    EXPECT_EQ(table.FindById(0x1121)->GetCaption().ToStdString(), "Select\tAll Objects");
    EXPECT_EQ(table.FindById(0x1122)->GetCaption().ToStdString(), "Select All Curves");
    EXPECT_EQ(table.GetShortcutMenuText(0x1003).ToStdString(), "\tCtrl+A");
}

} // namespace
