// The code editor's text model without a window: editing, undo and redo, the clipboard text,
// whole-text calls, word jumps, the mouse's cells, scrolling and the wheel.

#include "ui/codeedit/QorColorEditModel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this by argument-dependent lookup in the global namespace, where the model
// class lives, so it has to stay outside the anonymous namespace. Without it a failed comparison
// would not print a readable position.
void PrintTo(const QorColorEditModel::Position& p, std::ostream* os) {
    *os << "(" << p.column << ", " << p.line << ")";
}

namespace {

using Model = QorColorEditModel;
using Pos = QorColorEditModel::Position;

// Copies the whole text so that one comparison checks both the line count and the content. An
// empty document gives one empty string, not an empty vector.
std::vector<std::string> Lines(const Model& model) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < model.GetLineCount(); ++i)
        lines.push_back(model.GetLine(i).ToStdString());
    return lines;
}

// A model showing `rows` rows of 10 x 10 cells, 40 columns wide, holding the lines.
struct Editor {
    explicit Editor(std::vector<std::string> lines = {""}, int32_t rows = 10) {
        // The callback keeps this object's address, so an Editor must not be copied or moved once
        // it is built.
        model.SetNotifier([this](int32_t code) { codes.push_back(code); });
        model.SetCellSize(10, 10);
        model.SetClientSize(400, rows * 10);
        model.ResetContent();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == 0)
                model.SetLineText(QorString(lines[0]), 0);
            else
                model.InsertLine(QorString(lines[i]), static_cast<int32_t>(i));
        }
        // Filling the lines above records undo steps and reports changes. Both are dropped here so
        // that a test counts just what it causes itself.
        model.EmptyUndoBuffer();
        codes.clear();
    }
    // Sends the characters one by one, as a keyboard would, so each one that edits the text
    // becomes an undo step of its own.
    void Type(const std::u32string& text) {
        for (char32_t c : text)
            model.TypeCharacter(c);
    }
    Model model;
    std::vector<int32_t> codes;
};

// Uses a bare model instead of Editor, since Editor sets the cell size and resets the content and
// would hide the defaults.
TEST(QorColorEditModel, StartsWithOneEmptyLineAndNothingSelected) {
    Model model;
    EXPECT_EQ(Lines(model), std::vector<std::string>{""});
    EXPECT_EQ(model.GetCaret(), (Pos{0, 0}));
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.GetCharacterWidth(), 10);
    EXPECT_EQ(model.GetLineHeight(), 10);
    EXPECT_FALSE(model.IsReadOnly());
    EXPECT_FALSE(model.CanUndo());
    EXPECT_TRUE(model.GetText().HasDefaultColorizer());
}

struct EditCase {
    const char* name;
    std::vector<std::string> lines;
    Pos caret;
    std::u32string typed;
    std::vector<std::string> expected;
    Pos caretAfter;
};

// A tab is stored as spaces up to the next multiple of 4: at column 3 that takes 1 space, at
// column 4 it takes 4. Positions are written column first, then line.
TEST(QorColorEditModel, TypingTabAndEnterFollowTheTable) {
    const EditCase cases[] = {
        {"tab at column 3 adds one space", {"abc"}, {3, 0}, U"\t", {"abc "}, {4, 0}},
        {"tab at column 4 adds four", {"abcd"}, {4, 0}, U"\t", {"abcd    "}, {8, 0}},
        {"tab at column 0 adds four", {"x"}, {0, 0}, U"\t", {"    x"}, {4, 0}},
        {"enter splits the line", {"abcd"}, {2, 0}, U"\r", {"ab", "cd"}, {0, 1}},
        {"enter at the end adds an empty line", {"ab"}, {2, 0}, U"\r", {"ab", ""}, {0, 1}},
        {"typing inserts at the caret", {"ac"}, {1, 0}, U"b", {"abc"}, {2, 0}},
        {"control characters do nothing", {"a"}, {1, 0}, U"\x01\x1b\x7f", {"a"}, {1, 0}},
        {"a non-ASCII letter is one column", {"ab"}, {1, 0}, U"\u00e9", {"a\u00e9b"}, {2, 0}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.lines);
        e.model.SetCursorPosition(c.caret.column, c.caret.line);
        // The anchor is put on the caret so that nothing is selected. Otherwise the typed text
        // would replace a selection.
        e.model.SetSelectionAnchor(c.caret.column, c.caret.line);
        e.Type(c.typed);
        EXPECT_EQ(Lines(e.model), c.expected);
        EXPECT_EQ(e.model.GetCaret(), c.caretAfter);
        EXPECT_EQ(e.model.GetAnchor(), c.caretAfter);
    }
}

// The new line starts with the 3 leading spaces of the line that was split, and the caret goes
// behind them, to column 3.
TEST(QorColorEditModel, AutoIndentCopiesTheLeadingSpaces) {
    Editor e({"   ab"});
    e.model.SetAutoIndent(true);
    e.model.SetCursorPosition(5, 0);
    e.model.SetSelectionAnchor(5, 0);
    e.Type(U"\r");
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"   ab", "   "}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{3, 1}));
}

// Enter changes one line and inserts another, but both edits belong to one step, so a single undo
// rejoins the text.
TEST(QorColorEditModel, OneUndoRestoresASplitLineWithTheCaret) {
    Editor e({"abcd"});
    e.model.SetSelection(2, 0, 2, 0);
    e.Type(U"\r");
    e.model.Undo();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"abcd"});
    EXPECT_EQ(e.model.GetCaret(), (Pos{2, 0}));
    e.model.Redo();
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{0, 1}));
}

// After the join the caret stands at column 3, the length of "one", which is where the two texts
// meet.
TEST(QorColorEditModel, BackspaceAtALineStartJoinsItOntoTheLineAbove) {
    Editor e({"one", "two"});
    e.model.SetSelection(0, 1, 0, 1);
    e.model.Backspace();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"onetwo"});
    EXPECT_EQ(e.model.GetCaret(), (Pos{3, 0}));
    e.model.Undo();
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"one", "two"}));
    // The join was recorded after the caret had moved up.
    EXPECT_EQ(e.model.GetCaret(), (Pos{3, 0}));
}

// The first Delete removes "b". That leaves the caret at the line end, so the second one pulls up
// the next line. At the end of the text a third does nothing.
TEST(QorColorEditModel, DeleteJoinsTheNextLineAndRemovesCharacters) {
    Editor e({"ab", "cd"});
    e.model.SetSelection(1, 0, 1, 0);
    e.model.Delete();
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"a", "cd"}));
    e.model.Delete();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"acd"});
    e.model.SetSelection(3, 0, 3, 0);
    e.model.Delete();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"acd"});
}

TEST(QorColorEditModel, UndoAndRedoFollowTypingAndNewTypingEmptiesRedo) {
    Editor e;
    e.Type(U"ab");
    e.model.Backspace();
    ASSERT_EQ(Lines(e.model), std::vector<std::string>{"a"});
    e.model.Undo();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"ab"});
    EXPECT_EQ(e.model.GetCaret(), (Pos{2, 0}));
    e.model.Redo();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"a"});
    e.model.Undo();
    ASSERT_TRUE(e.model.CanRedo());
    e.Type(U"c");
    EXPECT_FALSE(e.model.CanRedo());
    // The steps are "a", "b" and "c". The undone Backspace had moved to the redo stack, and typing
    // "c" emptied that.
    EXPECT_EQ(e.model.GetUndoStack().size(), 3u);
}

// Undo and Redo each report a change even with empty stacks, so a listener can't take kChanged as
// proof that the text differs.
TEST(QorColorEditModel, UndoWithNothingToUndoStillReportsAChange) {
    Editor e({"keep"});
    e.model.Undo();
    e.model.Redo();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"keep"});
    EXPECT_EQ(e.codes, (std::vector<int32_t>{Model::kChanged, Model::kChanged}));
}

TEST(QorColorEditModel, AnActionThatRecordsNothingStillReportsAndAddsNoStep) {
    Editor e({"x"});
    e.model.Backspace(); // at (0, 0)
    EXPECT_EQ(e.codes, std::vector<int32_t>{Model::kChanged});
    EXPECT_FALSE(e.model.CanUndo());
}

// A changed line stores its whole former text, while an inserted line had none and stores an empty
// string. The positions are taken when each record is made: both ends are at (2, 0) in the first,
// but one is already at (0, 1) in the second.
TEST(QorColorEditModel, RecordsHoldTheTextBeforeAndTheCaretBefore) {
    Editor e({"abcd"});
    e.model.SetSelection(2, 0, 2, 0);
    e.Type(U"\r");
    ASSERT_EQ(e.model.GetUndoStack().size(), 1u);
    const auto& records = e.model.GetUndoStack().back().records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QorColorEditUndoRecord{U"abcd", QorColorEditUndoRecord::kLineChanged, 0, 2, 0, 2, 0}));
    EXPECT_EQ(records[1], (QorColorEditUndoRecord{U"", QorColorEditUndoRecord::kLineInserted, 1, 0, 1, 2, 0}));
}

// The text is pasted into "HELLO" at column 2, so "HE" stays in front and "LLO" is the tail.
struct PasteCase {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
    Pos caretAfter;
};

// With a line feed in the text, the caret ends behind the tail: "x\ny" leaves it at column 4 of
// "yLLO". Without one it stops right behind the pasted text, at 2 + 3 = 5 for "abc". A tab pasted
// at column 2 becomes 2 spaces, which reach column 4.
TEST(QorColorEditModel, PasteInsertsLinesAndLeavesTheCaretAfterTheTail) {
    const PasteCase cases[] = {
        {"two lines", "x\ny", {"HEx", "yLLO"}, {4, 1}},
        {"one line", "abc", {"HEabcLLO"}, {5, 0}},
        {"CR LF lines store no CR", "x\r\ny\r\nz", {"HEx", "y", "zLLO"}, {4, 2}},
        {"tabs expand from the caret column", "\tq", {"HE  qLLO"}, {5, 0}},
        {"a trailing line feed", "x\n", {"HEx", "LLO"}, {3, 1}},
        {"three lines", "1\n2\n3", {"HE1", "2", "3LLO"}, {4, 2}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({"HELLO"});
        e.model.SetSelection(2, 0, 2, 0);
        e.model.Paste(c.text);
        EXPECT_EQ(Lines(e.model), c.expected);
        EXPECT_EQ(e.model.GetCaret(), c.caretAfter);
        // One undo takes back the whole paste, however many lines it added, and puts the caret
        // where the paste began.
        e.model.Undo();
        EXPECT_EQ(Lines(e.model), std::vector<std::string>{"HELLO"});
        EXPECT_EQ(e.model.GetCaret(), (Pos{2, 0}));
        e.model.Redo();
        EXPECT_EQ(Lines(e.model), c.expected);
    }
}

TEST(QorColorEditModel, TextEndingInALineFeedAtTheEndLeavesTheCaretPastTheLastLine) {
    Editor e({"ab"});
    e.model.SetSelection(2, 0, 2, 0);
    e.model.Paste("c\n");
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"abc"});
    EXPECT_EQ(e.model.GetCaret(), (Pos{0, 1}));
    e.model.Backspace();
    e.model.Delete();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"abc"});
    e.Type(U"z");
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"abc", "z"}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{1, 1}));
}

TEST(QorColorEditModel, RightFromPastTheLastLineGoesToItsEnd) {
    Editor e({"ab"});
    e.model.SetSelection(2, 0, 2, 0);
    e.model.Paste("c\n");
    e.model.Navigate(Model::kRight, false, false);
    EXPECT_EQ(e.model.GetCaret(), (Pos{3, 0}));
}

TEST(QorColorEditModel, DeletingASelectionAcrossLinesIsOneStep) {
    Editor e({"abc", "def", "ghi", "jkl"});
    e.model.SetSelection(1, 3, 2, 0); // anchor after the caret
    e.model.Delete();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"abkl"});
    EXPECT_EQ(e.model.GetCaret(), (Pos{2, 0}));
    e.model.Undo();
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"abc", "def", "ghi", "jkl"}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{2, 0}));
    EXPECT_EQ(e.model.GetAnchor(), (Pos{1, 3}));
}

// Only the first character meets a selection and removes "hello". The other two are plain inserts.
TEST(QorColorEditModel, TypingReplacesTheSelection) {
    Editor e({"hello world"});
    e.model.SetSelection(0, 0, 5, 0);
    e.Type(U"bye");
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"bye world"});
}

// The end column is exclusive, so column 3 on the last line gives "thi". Lines are joined with CR
// LF here, whereas GetText uses a bare line feed.
TEST(QorColorEditModel, SelectedTextHasCrLfBetweenLinesAndNoneAfter) {
    Editor e({"first", "second", "third"});
    e.model.SetSelection(2, 0, 3, 2);
    EXPECT_EQ(e.model.GetSelectedText().ToStdString(), "rst\r\nsecond\r\nthi");
    e.model.SetSelection(1, 1, 4, 1);
    EXPECT_EQ(e.model.GetSelectedText().ToStdString(), "eco");
    e.model.SetSelection(1, 1, 1, 1);
    EXPECT_TRUE(e.model.GetSelectedText().IsEmpty());
}

TEST(QorColorEditModel, CutGivesTheTextAndDeletesIt) {
    Editor e({"abcdef"});
    e.model.SetSelection(1, 0, 3, 0);
    QorString copied;
    ASSERT_TRUE(e.model.Cut(copied));
    EXPECT_EQ(copied.ToStdString(), "bc");
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"adef"});
    // The first cut left nothing selected, so the second one has nothing to take and returns
    // false.
    EXPECT_FALSE(e.model.Cut(copied));
}

// GetText puts a line feed after each line, the last included, unless there is just one line.
// SetText adds an empty line after the last piece of text, even when the text is empty.
TEST(QorColorEditModel, GetTextJoinsLinesAndSetTextKeepsAnEmptyLastLine) {
    Editor two({"a", "b"});
    QorString text;
    two.model.GetText(text);
    EXPECT_EQ(text.ToStdString(), "a\nb\n");
    Editor one({"a"});
    one.model.GetText(text);
    EXPECT_EQ(text.ToStdString(), "a");

    Model model;
    model.SetText("a\nb");
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"a", "b", ""}));
    // The round trip grows by one empty line each time; hosts keep text line by line.
    model.GetText(text);
    model.SetText(text);
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"a", "b", "", ""}));
    model.SetText("");
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"", ""}));
    // The tab at column 1 becomes 3 spaces, up to column 4. The control character and the CR are
    // dropped.
    model.SetText("x\ty\x01\r");
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"x   y", ""}));
}

// SetText is a single step however many lines it brings, and it leaves the caret at the start of
// the text.
TEST(QorColorEditModel, SetTextCanBeUndoneToOneEmptyLine) {
    Model model;
    model.SetText("a\nb\nc");
    EXPECT_EQ(model.GetCaret(), (Pos{0, 0}));
    model.Undo();
    EXPECT_EQ(Lines(model), std::vector<std::string>{""});
}

// A tab passed in by the host stays a tab, unlike in SetText or Paste. Index 7 and index -1 are
// ignored and add no undo step, but they still report a change: 4 calls give 4 codes and only 2
// steps. Reading a line that does not exist gives an empty string.
TEST(QorColorEditModel, HostLineCallsStoreTextUnchangedAndCheckTheIndex) {
    Editor e({"a"});
    e.model.InsertLine("\tb", 1);
    e.model.InsertLine("z", 7);
    e.model.SetLineText("q", -1);
    e.model.SetLineText("c", 0);
    EXPECT_EQ(Lines(e.model), (std::vector<std::string>{"c", "\tb"}));
    EXPECT_EQ(e.model.GetLine(9).ToStdString(), "");
    EXPECT_EQ(e.model.GetUndoStack().size(), 2u);
    EXPECT_EQ(e.codes.size(), 4u);
}

// Besides the text and the undo steps, the reset also switches auto-indent off, so a host that
// wants it has to set it again afterwards.
TEST(QorColorEditModel, ResetContentCannotBeUndone) {
    Editor e({"a", "b"});
    e.Type(U"x");
    e.model.SetAutoIndent(true);
    e.model.ResetContent();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{""});
    EXPECT_FALSE(e.model.CanUndo());
    EXPECT_FALSE(e.model.IsAutoIndent());
    EXPECT_EQ(e.codes.back(), Model::kChanged);
}

TEST(QorColorEditModel, ReadOnlyBlocksEditingAndUndoButNotCopying) {
    Editor e({"text"});
    // Typed before the model becomes read-only, so that there is a step which the blocked Undo
    // could have taken back.
    e.Type(U"x");
    e.model.SetReadOnly(true);
    e.model.SetSelection(0, 0, 2, 0);
    e.Type(U"y\t\r");
    e.model.Backspace();
    e.model.Delete();
    QorString copied;
    EXPECT_FALSE(e.model.Cut(copied));
    e.model.Paste("zz");
    e.model.Undo();
    EXPECT_EQ(Lines(e.model), std::vector<std::string>{"xtext"});
    // The selection has come through the blocked edits unchanged, so copying still gives its two
    // characters.
    EXPECT_EQ(e.model.GetSelectedText().ToStdString(), "xt");
    e.model.SelectAll();
    EXPECT_EQ(e.model.GetCaret(), (Pos{5, 0}));
}

struct JumpCase {
    const char* name;
    std::vector<std::string> lines;
    Pos from;
    Model::Key key;
    bool ctrl;
    Pos to;
};

// Ctrl with Right stops at the end of a word and Ctrl with Left at its start, each skipping the
// space in between: from column 3 of "foo bar" to 7, and from 4 back to 0. Up and Down cut the
// column to the new line's length, so column 9 becomes 1 on "x". A page is longer than these three
// lines, so it stops at the first or last one.
TEST(QorColorEditModel, NavigationKeysMoveTheCaret) {
    const std::vector<std::string> text{"foo bar", "x", "longer line"};
    const JumpCase cases[] = {
        {"ctrl right to the end of foo", text, {0, 0}, Model::kRight, true, {3, 0}},
        {"ctrl right again to the end of bar", text, {3, 0}, Model::kRight, true, {7, 0}},
        {"ctrl right at a line end goes down", text, {7, 0}, Model::kRight, true, {0, 1}},
        {"ctrl right on the last line end stays", text, {11, 2}, Model::kRight, true, {11, 2}},
        {"ctrl right on punctuation moves one", {"a+b"}, {1, 0}, Model::kRight, true, {2, 0}},
        {"ctrl left to the start of bar", text, {7, 0}, Model::kLeft, true, {4, 0}},
        {"ctrl left over the space to the start", text, {4, 0}, Model::kLeft, true, {0, 0}},
        {"ctrl left at column 0 goes up", text, {0, 1}, Model::kLeft, true, {7, 0}},
        {"ctrl left on punctuation moves one", {"a+b"}, {2, 0}, Model::kLeft, true, {1, 0}},
        {"left at column 0 goes to the line above", text, {0, 1}, Model::kLeft, false, {7, 0}},
        {"left on the first line start stays", text, {0, 0}, Model::kLeft, false, {0, 0}},
        {"right at a line end goes down", text, {7, 0}, Model::kRight, false, {0, 1}},
        {"right at the last end stays", text, {11, 2}, Model::kRight, false, {11, 2}},
        {"up limits the column", text, {9, 2}, Model::kUp, false, {1, 1}},
        {"down limits the column", text, {6, 0}, Model::kDown, false, {1, 1}},
        {"down on the last line stays", text, {2, 2}, Model::kDown, false, {2, 2}},
        {"home", text, {5, 2}, Model::kHome, false, {0, 2}},
        {"ctrl home", text, {5, 2}, Model::kHome, true, {0, 0}},
        {"end", text, {1, 0}, Model::kEnd, false, {7, 0}},
        {"ctrl end", text, {1, 0}, Model::kEnd, true, {11, 2}},
        {"page down stops on the last line", text, {3, 0}, Model::kPageDown, false, {3, 2}},
        {"page up stops on the first line", text, {3, 2}, Model::kPageUp, false, {3, 0}},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.lines);
        e.model.SetSelection(c.from.column, c.from.line, c.from.column, c.from.line);
        e.model.Navigate(c.key, false, c.ctrl);
        EXPECT_EQ(e.model.GetCaret(), c.to);
        EXPECT_EQ(e.model.GetAnchor(), c.to);
    }
}

// Shifted moves leave the anchor at (1, 0) while the caret goes right and then down to (2, 1). The
// selection starts at the anchor and ends just before the caret.
TEST(QorColorEditModel, ShiftKeepsTheAnchorAndAMoveWithoutItCollapses) {
    Editor e({"abc", "def"});
    e.model.SetSelection(1, 0, 1, 0);
    e.model.Navigate(Model::kRight, true, false);
    e.model.Navigate(Model::kDown, true, false);
    EXPECT_EQ(e.model.GetAnchor(), (Pos{1, 0}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{2, 1}));
    EXPECT_TRUE(e.model.IsSelected(0, 1));
    EXPECT_TRUE(e.model.IsSelected(1, 1));
    EXPECT_FALSE(e.model.IsSelected(1, 2));
    EXPECT_FALSE(e.model.IsSelected(0, 0));
    e.model.Navigate(Model::kLeft, false, false);
    EXPECT_FALSE(e.model.HasSelection());
}

// The accented letter counts as part of the word, so the jump lands on column 4. A test for ASCII
// letters alone would stop at 3.
TEST(QorColorEditModel, WordsAreLettersAndDigitsBeyondAscii) {
    Editor e({"caf\u00e9 x"});
    e.model.SetSelection(0, 0, 0, 0);
    e.model.Navigate(Model::kRight, false, true);
    EXPECT_EQ(e.model.GetCaret(), (Pos{4, 0}));
}

struct PressCase {
    const char* name;
    int32_t x;
    int32_t y;
    Pos expected;
};

// The text starts 2 pixels from the left edge and a cell is 10 wide, so the column is (x - 2) / 10
// rounded to the nearest. At x = 6 that is 0.4, giving 0, and at x = 7 it is 0.5, giving 1. The
// result is then limited to the line's length, and the row to the last line.
TEST(QorColorEditModel, APressGoesToTheNearestCharacterBoundary) {
    const PressCase cases[] = {
        {"x-2 = 4 rounds down", 6, 5, {0, 0}},      {"x-2 = 5 rounds up", 7, 5, {1, 0}},
        {"right of the line end", 300, 15, {2, 1}}, {"below the last line", 25, 95, {2, 2}},
        {"left of the margin", 0, 25, {0, 2}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({"abcdef", "xy", "pqrs"});
        e.model.Press(c.x, c.y, false);
        EXPECT_EQ(e.model.GetCaret(), c.expected);
        EXPECT_EQ(e.model.GetAnchor(), c.expected);
    }
}

TEST(QorColorEditModel, ShiftPressExtendsFromTheAnchorAndDraggingSelects) {
    Editor e({"abcdef", "ghijkl"});
    e.model.SetSelection(1, 0, 1, 0);
    e.model.Press(2 + 40, 15, true);
    EXPECT_EQ(e.model.GetAnchor(), (Pos{1, 0}));
    EXPECT_EQ(e.model.GetCaret(), (Pos{4, 1}));
    e.model.Release();
    e.model.Press(2 + 10, 5, false);
    // A drag takes the cell under the mouse and does not round as a press does: 35 / 10 gives
    // column 3, where a press would give 4.
    EXPECT_TRUE(e.model.DragTo(2 + 35, 5));
    EXPECT_EQ(e.model.GetCaret(), (Pos{3, 0}));
    EXPECT_EQ(e.model.GetAnchor(), (Pos{1, 0}));
    // One pixel further is still in cell 3, so the caret stays and the call returns false. After
    // the release below, a drag returns false even over another cell.
    EXPECT_FALSE(e.model.DragTo(2 + 36, 5));
    e.model.Release();
    EXPECT_FALSE(e.model.DragTo(2 + 55, 5));
}

struct WordCase {
    const char* name;
    int32_t cell;
    Pos caret;
    Pos anchor;
};

// The caret goes to the start of the word and the anchor to its end. The underscore is a separator
// and is selected alone, the other way round, with the anchor at 3 and the caret at 4. A click
// past the end takes the last word.
TEST(QorColorEditModel, DoubleClickSelectsTheWordOrTheOneSeparator) {
    const WordCase cases[] = {
        {"on d", 4, {4, 0}, {7, 0}}, {"on f", 6, {4, 0}, {7, 0}},          {"on the underscore", 3, {4, 0}, {3, 0}},
        {"on a", 0, {0, 0}, {3, 0}}, {"past the end", 12, {4, 0}, {7, 0}},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e({"abc_def"});
        // Rounding to the nearest boundary, as a press does, would turn cell 3 into column 4 and
        // select "def" in place of the underscore.
        e.model.SelectWordAt(2 + c.cell * 10 + 7, 5); // the right half of the cell
        EXPECT_EQ(e.model.GetCaret(), c.caret);
        EXPECT_EQ(e.model.GetAnchor(), c.anchor);
    }
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST(QorColorEditModel, TheWheelScrollsFiveLinesANotchWithinTheText) {
    Editor e(Numbered(30), 10);
    EXPECT_TRUE(e.model.Wheel(-120));
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 5);
    e.model.Wheel(-120);
    e.model.Wheel(-120);
    e.model.Wheel(-120);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 20); // 30 lines - 10 rows
    EXPECT_FALSE(e.model.Wheel(-120));
    e.model.Wheel(240);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 10);
    e.model.Wheel(480);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 0);
    EXPECT_FALSE(e.model.Wheel(120));
}

// Seven deltas of 15 make 105, short of a notch, so nothing moves. The eighth reaches 120 and
// scrolls 5 lines at once, from 10 to 5. The remainder must be kept between calls for this to
// work.
TEST(QorColorEditModel, SmallWheelDeltasAddUpToANotch) {
    Editor e(Numbered(30), 10);
    e.model.SetFirstVisibleLine(10);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(e.model.Wheel(15));
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 10);
    EXPECT_TRUE(e.model.Wheel(15));
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 5);
}

TEST(QorColorEditModel, PageDownMayShowBlankRowsAndLineDownWaitsForTheRange) {
    Editor e(Numbered(12), 10);
    e.model.ScrollVertical(Model::kPageDownAction);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 7);
    e.model.ScrollVertical(Model::kLineDown);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 7);
    e.model.ScrollVertical(Model::kLineUp);
    e.model.ScrollVertical(Model::kLineUp);
    e.model.ScrollVertical(Model::kLineUp);
    e.model.ScrollVertical(Model::kLineUp);
    e.model.ScrollVertical(Model::kLineUp);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 2);
    e.model.ScrollVertical(Model::kLineDown);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 2);
    e.model.ScrollVertical(Model::kLineUp);
    e.model.ScrollVertical(Model::kLineDown);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 2);
    e.model.ScrollVertical(Model::kBottom);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 2);
    e.model.ScrollVertical(Model::kTop);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 0);
    e.model.ScrollVertical(Model::kThumb, 99);
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 12);
}

// The values are range, page and position. The range is the last index, so 30 lines give 29. When
// the text is shorter than the window, the page shrinks to the 3 lines present.
TEST(QorColorEditModel, ScrollBarsReportRangePageAndPosition) {
    Editor e(Numbered(30), 10);
    EXPECT_EQ(e.model.GetVerticalBar(), (Model::ScrollBar{29, 10, 0}));
    Editor few(Numbered(3), 10);
    EXPECT_EQ(few.model.GetVerticalBar(), (Model::ScrollBar{0, 3, 0}));
    Editor wide({std::string(100, 'w')});
    EXPECT_EQ(wide.model.GetHorizontalBar(), (Model::ScrollBar{99, 39, 0}));
    wide.model.ScrollHorizontal(Model::kThumb, 500);
    // The thumb is limited to 100 - 39 = 61, where the last of the 39 visible columns shows the
    // end of the line.
    EXPECT_EQ(wide.model.GetFirstColumn(), 61);
}

TEST(QorColorEditModel, TheCaretIsKeptOnView) {
    Editor e(Numbered(30), 10);
    e.model.SetCursorPosition(0, 25);
    e.model.EnsureCursorVisible();
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 16);
    e.model.SetCursorPosition(0, 3);
    e.model.EnsureCursorVisible();
    EXPECT_EQ(e.model.GetFirstVisibleLine(), 3);
    Editor wide({std::string(100, 'w')});
    wide.model.SetCursorPosition(50, 0);
    wide.model.EnsureCursorVisible();
    // 39 visible columns: the caret three quarters of the way across.
    EXPECT_EQ(wide.model.GetFirstColumn(), 50 - 39 + 9);
    wide.model.SetCursorPosition(5, 0);
    wide.model.EnsureCursorVisible();
    // Column 5 lies left of the view, which started at column 20. The view goes all the way back
    // to 0 and not just to column 5.
    EXPECT_EQ(wide.model.GetFirstColumn(), 0);
}

// The return value is the amount passed in, not the amount applied: -4 comes back although the
// line height stays 10.
TEST(QorColorEditModel, SpacingAddsOnlyPositiveAmounts) {
    Model model;
    EXPECT_EQ(model.AddCharacterSpacing(3), 3);
    EXPECT_EQ(model.AddLineSpacing(-4), -4);
    EXPECT_EQ(model.GetCharacterWidth(), 13);
    EXPECT_EQ(model.GetLineHeight(), 10);
}

// A colourer of the tests: digits red, everything else blue.
class DigitColorizer : public QorColorEditColorizer {
public:
    void ColorLine(const std::u32string& line, QorColorEditColors& colors) override {
        // Colours are appended one for each character, so whatever the vector held before has to
        // go first, or the entries would no longer match the columns.
        colors.clear();
        for (char32_t c : line)
            colors.push_back(c >= U'0' && c <= U'9' ? 0x0000FFu : 0xFF0000u);
    }
};

// A colourer that colours only the first two characters.
class ShortColorizer : public QorColorEditColorizer {
public:
    void ColorLine(const std::u32string&, QorColorEditColors& colors) override { colors.assign(2, 0x00FF00u); }
};

// Setting a colourer colours the text already there at once, and typing colours the edited line
// again. The model is given only a pointer, so the colourer is declared before the editor and
// outlives it.
TEST(QorColorEditModel, AColourerColoursEveryEditedLineAndNoneReturnsToTheDefault) {
    DigitColorizer digits;
    Editor e({"a1"});
    e.model.SetColorizer(&digits);
    EXPECT_EQ(e.model.GetText().GetColors(0), (QorColorEditColors{0xFF0000u, 0x0000FFu}));
    e.model.SetSelection(2, 0, 2, 0);
    e.Type(U"2b");
    EXPECT_EQ(e.model.GetText().GetColors(0), (QorColorEditColors{0xFF0000u, 0x0000FFu, 0x0000FFu, 0xFF0000u}));
    e.model.SetColorizer(nullptr);
    EXPECT_TRUE(e.model.GetText().HasDefaultColorizer());
    EXPECT_EQ(e.model.GetText().GetColors(0), QorColorEditColors(4, 0x000000u));
}

TEST(QorColorEditModel, AShortColourVectorReadsAsTheDefaultColourPastItsEnd) {
    ShortColorizer few;
    Editor e({"abcdef"});
    e.model.SetColorizer(&few);
    EXPECT_EQ(e.model.GetText().GetColor(0, 1), 0x00FF00u);
    EXPECT_EQ(e.model.GetText().GetColor(0, 5), 0x000000u);
    EXPECT_EQ(e.model.GetText().GetColor(3, 0), 0x000000u);
    e.model.SetColorizer(nullptr);
}

// The longest line here is the one emptied by Delete, so the length has to fall back to 3, that of
// "abc". A maximum that can only grow would stay at 6.
TEST(QorColorEditModel, TheLongestLineFollowsEveryChange) {
    Editor e({"abc", "abcdef", "a"});
    EXPECT_EQ(e.model.GetText().GetLongestLine(), 6);
    e.model.SetSelection(0, 1, 6, 1);
    e.model.Delete();
    EXPECT_EQ(e.model.GetText().GetLongestLine(), 3);
    e.model.Undo();
    EXPECT_EQ(e.model.GetText().GetLongestLine(), 6);
}

} // namespace
