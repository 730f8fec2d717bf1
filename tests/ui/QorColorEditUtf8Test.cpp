// The code editor's UTF-8 boundary: well-formed text round-trips, every malformed byte becomes one
// replacement character, and random bytes pasted, set or typed never break the text's invariants.

#include "ui/codeedit/QorColorEditUtf8.h"

#include "ui/codeedit/QorColorEditModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Bytes is built from a plain literal, so it would stop at an embedded zero byte; a case that
// needs one has to give its length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

// Replacement is counted per byte, not per broken sequence. E2 82 cut off at the end yields two
// U+FFFD, and ED A0 80, which would spell the surrogate U+D800, yields three.
TEST(QorColorEditUtf8, DecodesCharactersAndReplacesEveryBadByte) {
    const DecodeCase cases[] = {
        {"ascii", "ab", U"ab"},
        {"two bytes", "\xc3\xa9", U"\u00e9"},
        {"three bytes", "\xe2\x82\xac", U"\u20ac"},
        {"four bytes", "\xf0\x9f\x99\x82", U"\U0001F642"},
        {"stray continuation", "a\x80z", U"a\ufffdz"},
        {"overlong slash", "\xc0\xaf", U"\ufffd\ufffd"},
        {"surrogate", "\xed\xa0\x80", U"\ufffd\ufffd\ufffd"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd"},
        {"cut off at the end", "x\xe2\x82", U"x\ufffd\ufffd"},
        {"bad lead byte", "\xff", U"\ufffd"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QorColorEditUtf8::Decode(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.expected);
    }
}

// One character of each encoded length, one to four bytes, plus the tab and newline. Decode is
// called here through its QorString overload, where the table above passes a pointer and a length.
TEST(QorColorEditUtf8, WellFormedTextRoundTrips) {
    const std::u32string text = U"x\u00e9\u20ac\U0001F642\t\n";
    const QorString encoded = QorColorEditUtf8::Encode(text);
    EXPECT_EQ(QorColorEditUtf8::Decode(encoded), text);
}

// The limit counts pieces, not bytes: 60 pieces of three bytes make 180. Four draws in ten add a
// raw byte, zero included; the others add a whole piece, so 7 gives a newline and 4 a two-byte
// character.
std::string RandomBytes(std::mt19937& random, int maxLength) {
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    const char* pieces[] = {"\n", "\r\n", "\t", " ", "\xc3\xa9", "\xe2\x82\xac", "ab"};
    std::string bytes;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        const int k = kind(random);
        if (k < 4)
            bytes.push_back(static_cast<char>(byte(random)));
        else
            bytes += pieces[k % 7];
    }
    return bytes;
}

// An ASSERT here leaves only this helper, so the calling test runs on after a failure.
void ExpectWellFormed(const QorColorEditModel& model) {
    ASSERT_GE(model.GetLineCount(), 1);
    int32_t longest = 0;
    for (int32_t line = 0; line < model.GetLineCount(); ++line) {
        const std::u32string& text = model.GetText().GetLine(line);
        longest = std::max(longest, static_cast<int32_t>(text.size()));
        ASSERT_EQ(model.GetText().GetColors(line).size(), text.size());
    }
    // The longest line is measured afresh in characters, so the model's figure must also fall when
    // that line is shortened or removed.
    ASSERT_EQ(model.GetText().GetLongestLine(), longest);
    const auto caret = model.GetCaret();
    ASSERT_GE(caret.line, 0);
    ASSERT_LE(caret.line, model.GetLineCount());
    ASSERT_GE(caret.column, 0);
}

// Random bytes through every way text enters, then random keys, then every step undone: the text
// keeps its invariants throughout and ends as it began. Seeded and bounded.
TEST(QorColorEditUtf8, RandomBytesKeepTheTextWellFormedAndUndoable) {
    // Every draw comes from this one engine, so adding or removing a draw changes all that follow
    // it.
    std::mt19937 random(68);
    std::uniform_int_distribution<int> action(0, 11);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        QorColorEditModel model;
        // Cells of 10 by 10 in a 200 by 100 area make 20 columns by 10 rows; the mouse points
        // drawn below stay within that area.
        model.SetCellSize(10, 10);
        model.SetClientSize(200, 100);
        model.SetText(QorString(RandomBytes(random, 60)));
        // With the history emptied here, the undo loop at the end stops at this text.
        model.EmptyUndoBuffer();
        // The starting text is read back from the model, because malformed bytes are replaced on
        // the way in and the raw input may differ.
        QorString before;
        model.GetText(before);
        int steps = 0;
        for (int i = 0; i < 25; ++i) {
            const std::string bytes = RandomBytes(random, 12);
            switch (action(random)) {
            case 0:
                model.Paste(QorString(bytes));
                break;
            case 1:
                model.InsertLine(QorString(bytes), static_cast<int32_t>(random() % 6));
                break;
            case 2:
                model.SetLineText(QorString(bytes), static_cast<int32_t>(random() % 6));
                break;
            case 3:
                for (char32_t c : QorColorEditUtf8::Decode(QorString(bytes)))
                    model.TypeCharacter(c == U'\n' ? U'\r' : c);
                break;
            case 4:
                model.Backspace();
                break;
            case 5:
                model.Delete();
                break;
            case 6:
                // The two ends are drawn separately, so they may be equal, reversed or beyond the
                // text.
                model.SetSelection(static_cast<int32_t>(random() % 9), static_cast<int32_t>(random() % 6),
                                   static_cast<int32_t>(random() % 9), static_cast<int32_t>(random() % 6));
                break;
            case 7:
                model.Navigate(static_cast<QorColorEditModel::Key>(random() % 8), random() % 2 == 0, random() % 2 == 0);
                break;
            case 8:
                model.Press(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 100),
                            random() % 2 == 0);
                model.DragTo(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 100));
                model.Release();
                break;
            case 9:
                model.DeleteSelection();
                break;
            case 10:
                model.SelectWordAt(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 100));
                break;
            default:
                // The cast comes before the subtraction, since unsigned arithmetic would wrap
                // below zero; the range is -240 to 240.
                model.Wheel(static_cast<int32_t>(random() % 481) - 240);
                break;
            }
            ++steps;
            ExpectWellFormed(model);
        }
        // The loop counts on Undo using up history; if CanUndo stayed true, the test would hang.
        while (model.CanUndo())
            model.Undo();
        QorString after;
        model.GetText(after);
        EXPECT_EQ(after.ToStdString(), before.ToStdString());
        ExpectWellFormed(model);
    }
}

} // namespace
