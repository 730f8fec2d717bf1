/*
 * Checks the fixed table that ties a key index to a display name and a virtual-key code, in both
 * directions. Sample rows pin the ends of the runs, loops then walk the digit, number pad, letter
 * and function-key runs, and the last two tests cover indexes outside the table and the way back
 * from code to index. Index 0 is the entry for no key, with name " " and code -1, and failed
 * lookups fall back to it.
 */
#include "command/QorKeyNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct KeyCase {
    int index;
    const char* name;
    int32_t code;
};

// The ends of every run of the table, and every key that breaks a run.
constexpr KeyCase kKeyCases[] = {
    {0, " ", -1},           {1, "Backspace", 0x08}, {2, "Tab", 0x09},     {3, "Space", 0x20},   {4, "PageUp", 0x21},
    {5, "PageDown", 0x22},  {6, "End", 0x23},       {7, "Home", 0x24},    {8, "Left", 0x25},    {9, "Up", 0x26},
    {10, "Right", 0x27},    {11, "Down", 0x28},     {12, "Insert", 0x2D}, {13, "Delete", 0x2E}, {14, "0", 0x30},
    {23, "9", 0x39},        {24, "A", 0x41},        {37, "N", 0x4E},      {49, "Z", 0x5A},      {50, "NumPad 0", 0x60},
    {59, "NumPad 9", 0x69}, {60, "Grey *", 0x6A},   {61, "Grey +", 0x6B}, {62, "Grey -", 0x6D}, {63, "Grey .", 0x6E},
    {64, "Grey /", 0x6F},   {65, "F1", 0x70},       {69, "F5", 0x74},     {76, "F12", 0x7B},    {77, ";", 0xBA},
    {78, "+", 0xBB},        {79, ",", 0xBC},        {80, "-", 0xBD},      {81, ".", 0xBE},      {82, "/", 0xBF},
    {83, "`", 0xC0},        {84, "[", 0xDB},        {85, "\\", 0xDC},     {86, "]", 0xDD},      {87, "'", 0xDE},
};

TEST(QorKeyNames, NamesAndCodesOfTheTable) {
    const QorKeyNames keys;
    for (const KeyCase& c : kKeyCases) {
        // Adds the row's index to a failure message, since all rows share these two checks.
        SCOPED_TRACE(c.index);
        EXPECT_EQ(keys.GetKeyName(c.index).ToStdString(), c.name);
        EXPECT_EQ(keys.KeyIndexToVirtualKey(c.index), c.code);
    }
}

TEST(QorKeyNames, RunsCountUpByOne) {
    const QorKeyNames keys;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(keys.GetKeyName(14 + i).ToStdString(), std::to_string(i));
        EXPECT_EQ(keys.KeyIndexToVirtualKey(14 + i), 0x30 + i);
        EXPECT_EQ(keys.GetKeyName(50 + i).ToStdString(), "NumPad " + std::to_string(i));
        EXPECT_EQ(keys.KeyIndexToVirtualKey(50 + i), 0x60 + i);
    }
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(keys.GetKeyName(24 + i).ToStdString(), std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(keys.KeyIndexToVirtualKey(24 + i), 0x41 + i);
    }
    for (int i = 0; i < 12; ++i) {
        // Names count from 1 but the offset from 0: i = 11 gives index 76, "F12" and code 0x7B.
        EXPECT_EQ(keys.GetKeyName(65 + i).ToStdString(), "F" + std::to_string(i + 1));
        EXPECT_EQ(keys.KeyIndexToVirtualKey(65 + i), 0x70 + i);
    }
}

TEST(QorKeyNames, IndexOutsideTheTableIsNoKey) {
    const QorKeyNames keys;
    // -1 and 88 lie just outside the valid range 0 to 87.
    for (int index : {-1, 88, 1000, INT32_MIN}) {
        EXPECT_EQ(keys.GetKeyName(index).ToStdString(), " ");
        EXPECT_EQ(keys.KeyIndexToVirtualKey(index), -1);
    }
}

TEST(QorKeyNames, VirtualKeyToKeyIndex) {
    const QorKeyNames keys;
    EXPECT_EQ(keys.VirtualKeyToKeyIndex(0x6C), 0); // the separator key has no index
    EXPECT_EQ(keys.VirtualKeyToKeyIndex(0x41), 24);
    EXPECT_EQ(keys.VirtualKeyToKeyIndex(0x1B), 0);
    EXPECT_EQ(keys.VirtualKeyToKeyIndex(-1), 0);
    std::set<int32_t> codes;
    // Starts at 1 because index 0 has code -1, which belongs to no key. The codes must be unique
    // for the way back to work: of two keys sharing a code, only one could get its own index
    // again.
    for (int i = 1; i < QorKeyNames::kKeyCount; ++i) {
        const int32_t code = keys.KeyIndexToVirtualKey(i);
        EXPECT_TRUE(codes.insert(code).second) << "code used twice: " << code;
        EXPECT_EQ(keys.VirtualKeyToKeyIndex(code), i);
    }
}

} // namespace
