/*
 * Checks a single command entry: what its constructors derive from the key index and category, how
 * its shortcut text is put together, and how its chunk is written and read. Most tests start from
 * the same "New" entry, whose exact bytes are spelled out once as a constant. The loading tests
 * change single bytes of a copy of that constant and then check the returned offset and the
 * entry's fields. A load that fails, or that meets a foreign chunk, must leave the entry as it
 * was.
 */
#include "command/QorCommand.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vantor_test::Hex;

// The buffer is sized by GetSaveSize before Save fills it; with start offset 0 the returned end
// must equal that size.
std::vector<uint8_t> SaveCommandBytes(const QorCommand& entry) {
    std::vector<uint8_t> bytes(static_cast<size_t>(entry.GetSaveSize(0)));
    EXPECT_EQ(entry.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// The arguments are scope, category, caption, script, key index, Ctrl, Alt, Shift and id. Each
// call returns a separate object, so a test may edit its own.
QorCommand NewCommand() {
    return QorCommand(0, 0, "New", "new -confirm", 37, true, false, false, 0x1000);
}

// The "New" entry: key index 37 (N), Ctrl, code 0x4E, id 0x1000, category 0, scope 0, then
// "N", "Files", "New" and "new -confirm"; the 4-byte fields from offset 15 on are unaligned.
const std::vector<uint8_t> kNewChunk = Hex("00 A0 00 00 44 00 00 00"
                                           "25 00 00 00 01 00 00"
                                           "4E 00 00 00 00 10 00 00 00 00 00 00 00 00 00 00"
                                           "01 00 00 00 4E"
                                           "05 00 00 00 46 69 6C 65 73"
                                           "03 00 00 00 4E 65 77"
                                           "0C 00 00 00 6E 65 77 20 2D 63 6F 6E 66 69 72 6D");

TEST(QorCommand, BlankEntry) {
    // A blank entry differs from a keyless one made by the full constructor: its key text is empty
    // instead of one blank, and its category name is "Undefined", not the text used for an unknown
    // category.
    const QorCommand blank;
    EXPECT_EQ(blank.GetKeyIndex(), 0);
    EXPECT_EQ(blank.GetCtrl(), 0);
    EXPECT_EQ(blank.GetAlt(), 0);
    EXPECT_EQ(blank.GetShift(), 0);
    EXPECT_EQ(blank.GetVirtualKey(), -1);
    EXPECT_EQ(blank.GetId(), -1);
    EXPECT_EQ(blank.GetCategory(), -2);
    EXPECT_EQ(blank.GetScope(), 0);
    EXPECT_EQ(blank.GetKeyText().ToStdString(), "");
    EXPECT_EQ(blank.GetCategoryName().ToStdString(), "Undefined");
    EXPECT_EQ(blank.GetCaption().ToStdString(), "Undefined");
    EXPECT_EQ(blank.GetScript().ToStdString(), "");
    EXPECT_EQ(blank.GetShortcutText().ToStdString(), "");
}

TEST(QorCommand, FullConstructorDerivesKeyAndCategoryTexts) {
    const QorCommand entry = NewCommand();
    EXPECT_EQ(entry.GetVirtualKey(), 0x4E);
    EXPECT_EQ(entry.GetKeyText().ToStdString(), "N");
    EXPECT_EQ(entry.GetCategoryName().ToStdString(), "Files");
    EXPECT_EQ(entry.GetShortcutText().ToStdString(), "Ctrl+N");

    // Key index 0 stands for no key: the code becomes -1 and the key text one blank, yet the
    // shortcut text stays empty.
    const QorCommand keyless(2, 10, "Edit - Paste Front", "AniEditor.paste -front", 0, false, false, false, 0x3104);
    EXPECT_EQ(keyless.GetVirtualKey(), -1);
    EXPECT_EQ(keyless.GetKeyText().ToStdString(), " ");
    EXPECT_EQ(keyless.GetCategoryName().ToStdString(), "Animation Editor");
    EXPECT_EQ(keyless.GetShortcutText().ToStdString(), "");

    // Category 11 is one past the last name. The constructor accepts it and takes the fallback
    // name.
    const QorCommand foreign(0, 11, "x", "y", 0, false, false, false, 1);
    EXPECT_EQ(foreign.GetCategoryName().ToStdString(), "Undefined Command Category");
}

TEST(QorCommand, ShortcutPrefixesKeepTheirOrder) {
    struct Case {
        bool ctrl, alt, shift;
        const char* text;
    };
    // All eight modifier combinations with one key. The prefixes come out as Ctrl, Alt, Shift,
    // whichever of them are set.
    const Case cases[] = {
        {false, false, false, "F5"},         {true, false, false, "Ctrl+F5"},
        {false, true, false, "Alt+F5"},      {false, false, true, "Shift+F5"},
        {true, true, false, "Ctrl+Alt+F5"},  {true, false, true, "Ctrl+Shift+F5"},
        {false, true, true, "Alt+Shift+F5"}, {true, true, true, "Ctrl+Alt+Shift+F5"},
    };
    for (const Case& c : cases) {
        QorCommand entry(0, 0, "c", "s", 69, c.ctrl, c.alt, c.shift, 1);
        EXPECT_EQ(entry.GetShortcutText().ToStdString(), c.text);
    }
    // Modifiers without a key make no shortcut.
    const QorCommand modifiersOnly(0, 0, "c", "s", 0, true, true, true, 1);
    EXPECT_EQ(modifiersOnly.GetShortcutText().ToStdString(), "");
}

TEST(QorCommand, SetKeyKeepsTheModifiers) {
    QorCommand entry = NewCommand();
    // SetKey renews the code and key text along with the index but leaves the modifiers alone, so
    // Ctrl+N becomes Ctrl+F5.
    entry.SetKey(69);
    EXPECT_EQ(entry.GetKeyIndex(), 69);
    EXPECT_EQ(entry.GetVirtualKey(), 0x74);
    EXPECT_EQ(entry.GetKeyText().ToStdString(), "F5");
    EXPECT_EQ(entry.GetShortcutText().ToStdString(), "Ctrl+F5");
    entry.SetModifiers(false, true, true);
    EXPECT_EQ(entry.GetShortcutText().ToStdString(), "Alt+Shift+F5");
    // Alt and Shift are still set from the line before; without a key they no longer show in the
    // shortcut text.
    entry.SetKey(0);
    EXPECT_EQ(entry.GetVirtualKey(), -1);
    EXPECT_EQ(entry.GetKeyText().ToStdString(), " ");
    EXPECT_EQ(entry.GetShortcutText().ToStdString(), "");
}

TEST(QorCommand, CaptionAndScriptAreReplaced) {
    QorCommand entry = NewCommand();
    entry.SetCaption("Fresh");
    entry.SetScript("new");
    EXPECT_EQ(entry.GetCaption().ToStdString(), "Fresh");
    EXPECT_EQ(entry.GetScript().ToStdString(), "new");
}

TEST(QorCommand, ChunkGoldenBytes) {
    const QorCommand entry = NewCommand();
    // 31 bytes come before the texts: 8 of header, 4 of key index, 3 modifier bytes and four
    // 4-byte fields. Each text adds a 4-byte length and its characters without a terminator, for
    // example 4 + 5 = 9 for "Files". The sum is 68, the 0x44 in the length field.
    EXPECT_EQ(entry.GetSaveSize(0), 31 + 5 + 9 + 7 + 16);
    EXPECT_EQ(SaveCommandBytes(entry), kNewChunk);
}

TEST(QorCommand, LoadKeepsEveryStoredField) {
    // Key index 37 (N) stored with the code of F5: the stored code is what stays.
    std::vector<uint8_t> bytes = kNewChunk;
    // Offset 15 = 8 + 4 + 3 is the low byte of the virtual key code, so 0x4E becomes 0x74.
    bytes[15] = 0x74;
    QorCommand entry;
    ASSERT_EQ(entry.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(entry.GetKeyIndex(), 37);
    EXPECT_EQ(entry.GetVirtualKey(), 0x74);
    EXPECT_EQ(entry.GetKeyText().ToStdString(), "N");
    EXPECT_EQ(entry.GetCtrl(), 1);
    EXPECT_EQ(entry.GetId(), 0x1000);
    EXPECT_EQ(entry.GetCategoryName().ToStdString(), "Files");
    EXPECT_EQ(entry.GetCaption().ToStdString(), "New");
    EXPECT_EQ(entry.GetScript().ToStdString(), "new -confirm");
    // Saving writes the mismatched code back unchanged, so a load followed by a save loses
    // nothing.
    EXPECT_EQ(SaveCommandBytes(entry), bytes);
}

TEST(QorCommand, ForeignChunkIsSkippedAndLeavesTheEntry) {
    // One header alters the tag, the other the 16-bit word behind it.
    for (const char* header : {"01 A0 00 00", "00 A0 01 00"}) {
        std::vector<uint8_t> bytes = kNewChunk;
        const std::vector<uint8_t> word = Hex(header);
        std::copy(word.begin(), word.end(), bytes.begin());
        QorCommand entry;
        // Skipping still returns the end of the chunk, 68, which lets a caller go on with whatever
        // follows.
        EXPECT_EQ(entry.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
                  static_cast<int>(bytes.size()));
        EXPECT_EQ(entry.GetId(), -1);
        EXPECT_EQ(entry.GetCaption().ToStdString(), "Undefined");
    }
}

TEST(QorCommand, TextRunningPastTheChunkFailsAndLeavesTheEntry) {
    // The chunk claims 8 bytes fewer than its texts need; the buffer itself still holds them.
    std::vector<uint8_t> bytes = kNewChunk;
    // The length drops from 68 to 60, while the script text ends at 68.
    bytes[4] = 0x44 - 8;
    QorCommand entry = NewCommand();
    EXPECT_EQ(entry.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED);
    // The key, the id and the earlier texts lie within the shortened chunk, yet none of them may
    // be taken over once a later text fails.
    EXPECT_EQ(SaveCommandBytes(entry), kNewChunk);

    // A text length far beyond the chunk.
    bytes = kNewChunk;
    // Offset 31 starts the key text's length; its highest byte turns 1 into 0x7F000001. The copy
    // above undid the first damage, so this length is the only fault.
    bytes[31 + 3] = 0x7F;
    EXPECT_EQ(entry.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveCommandBytes(entry), kNewChunk);
}

} // namespace
