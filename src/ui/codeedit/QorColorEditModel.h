#pragma once

#include "core/QorString.h"
#include "ui/codeedit/QorColorEditText.h"
#include "ui/codeedit/QorColorEditUndoRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Everything of the code editor that needs no window: the text, caret and anchor, the editing
// actions with their undo records, undo and redo, word jumps, the mouse's cell arithmetic and the
// scroll position. CQorColorEditControl paints it and feeds it keys, mouse and wheel.
//
// Positions are (column, line) in characters. Selections are half-open: a character is selected
// when it lies at or after the earlier end and before the later one. After text that ends with a
// line feed is inserted at the end of the last line, the caret stands at column 0 one past the
// last line; typing there appends a line.
//
// Every editing action runs in one frame: the redo stack is emptied, each change of a line
// appends one record before it is applied, and the records made are committed as one undoable
// step, followed by the change notification (also when nothing was recorded).
class QorColorEditModel {
public:
    // The codes the control sends its host.
    enum Notification : int32_t { kFocusGained = 0x100, kFocusLost = 0x200, kChanged = 0x300, kCaretShown = 0x400 };
    enum Key : int32_t { kPageUp, kPageDown, kHome, kEnd, kLeft, kUp, kRight, kDown };
    // Scroll bar actions; for the horizontal bar up is left, top the left end and bottom the right end.
    enum ScrollAction : int32_t {
        kLineUp,
        kLineDown,
        kPageUpAction,
        kPageDownAction,
        kTop,
        kBottom,
        kThumb,
        kEndScroll
    };

    struct Position {
        int32_t column = 0;
        int32_t line = 0;
        bool operator==(const Position&) const = default;
    };
    // A bar as the scrolled control reports it: positions 0..maximum, the last page included.
    struct ScrollBar {
        int32_t maximum = 0;
        int32_t page = 0;
        int32_t position = 0;
        bool operator==(const ScrollBar&) const = default;
    };

    static constexpr int32_t kMargin = 2;
    static constexpr int32_t kWheelNotch = 120;
    static constexpr int32_t kWheelLines = 5;

    explicit QorColorEditModel(int32_t tabWidth = 4);
    QorColorEditModel(const QorColorEditModel&) = delete;
    QorColorEditModel& operator=(const QorColorEditModel&) = delete;

    // Receives the change notification (0x300); the control adds the focus and caret codes.
    void SetNotifier(std::function<void(int32_t)> notifier) { notifier_ = std::move(notifier); }

    const QorColorEditText& GetText() const { return text_; }
    int32_t GetLineCount() const { return text_.GetLineCount(); }
    int32_t GetTabWidth() const { return tabWidth_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool IsReadOnly() const { return readOnly_; }
    void SetAutoIndent(bool on) { autoIndent_ = on; }
    bool IsAutoIndent() const { return autoIndent_; }

    // What counts as a letter or digit for word jumps and double clicks; the control installs the
    // toolkit's Unicode test.
    using WordTest = bool (*)(char32_t);
    void SetWordTest(WordTest test) { wordTest_ = test != nullptr ? test : &IsWordCharacter; }
    static bool IsWordCharacter(char32_t c);
    // What typed, pasted or set text keeps (besides tabs and line feeds, handled apart).
    static bool IsPrintable(char32_t c);

    // Colourer (not owned; none returns to the default one): installs it and recolours every line.
    void SetColorizer(QorColorEditColorizer* colorizer);
    void Recolor();

    // ---- geometry and scrolling
    void SetCellSize(int32_t characterWidth, int32_t lineHeight);
    int32_t GetCharacterWidth() const { return characterWidth_; }
    int32_t GetLineHeight() const { return lineHeight_; }
    void SetClientSize(int32_t width, int32_t height);
    int32_t GetClientWidth() const { return clientWidth_; }
    int32_t GetClientHeight() const { return clientHeight_; }
    // n pixels more (negative counts as 0); returns n.
    int32_t AddCharacterSpacing(int32_t n);
    int32_t AddLineSpacing(int32_t n);

    int32_t GetFirstVisibleLine() const { return firstLine_; }
    int32_t GetFirstColumn() const { return firstColumn_; }
    // Whole rows in the client area, limited to the line count unless unlimited.
    int32_t GetVisibleLineCount(bool unlimited) const;
    int32_t GetVisibleColumnCount() const;
    // One past the last line on view.
    int32_t GetLastVisibleLine() const;
    // The lines the painter draws: a partly visible last row too.
    int32_t GetPaintEndLine() const;
    ScrollBar GetVerticalBar() const;
    ScrollBar GetHorizontalBar() const;
    void ScrollVertical(ScrollAction action, int32_t thumb = 0);
    void ScrollHorizontal(ScrollAction action, int32_t thumb = 0);
    // A wheel event's delta (120 a notch, toward the user negative); small deltas add up to a
    // notch. Returns whether the first line moved.
    bool Wheel(int32_t delta);
    void EnsureCursorVisible();
    void EnsureLineVisible(int32_t line);
    void SetFirstVisibleLine(int32_t line);

    // ---- caret and selection
    Position GetCaret() const { return caret_; }
    Position GetAnchor() const { return anchor_; }
    bool HasSelection() const { return !(caret_ == anchor_); }
    bool IsSelected(int32_t line, int32_t column) const;
    void SetCursorPosition(int32_t column, int32_t line);
    void SetSelectionAnchor(int32_t column, int32_t line);
    void SetSelection(int32_t anchorColumn, int32_t anchorLine, int32_t caretColumn, int32_t caretLine);
    void SelectAll();

    // ---- mouse, in client pixels
    // The nearest character boundary under the point, on an existing line.
    Position PositionAt(int32_t x, int32_t y) const;
    void Press(int32_t x, int32_t y, bool shift);
    // Returns whether the caret moved.
    bool DragTo(int32_t x, int32_t y);
    void Release() { dragging_ = false; }
    bool IsDragging() const { return dragging_; }
    void SelectWordAt(int32_t x, int32_t y);

    // ---- keys and editing
    void Navigate(Key key, bool shift, bool ctrl);
    // A typed character; Tab moves to the next stop and carriage return splits the line. Ignored
    // when read-only and for control characters.
    void TypeCharacter(char32_t c);
    void Backspace();
    void Delete();
    void DeleteSelection();
    // The selection with CR LF between lines; empty without a selection.
    QorString GetSelectedText() const;
    // Gives the selected text and deletes it; false (and nothing changes) when read-only or
    // without a selection.
    bool Cut(QorString& copied);
    void Paste(const QorString& text);

    // ---- host calls
    void ResetContent();
    void EmptyUndoBuffer();
    void InsertLine(const QorString& text, int32_t line);
    void SetLineText(const QorString& text, int32_t line);
    void InsertText(const QorString& text);
    void SetText(const QorString& text);
    // The lines joined: with more than one line, each followed by a line feed.
    void GetText(QorString& text) const;
    QorString GetLine(int32_t line) const;

    // ---- undo
    void Undo();
    void Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    const std::vector<QorColorEditUndoGroup>& GetUndoStack() const { return undo_; }
    const std::vector<QorColorEditUndoGroup>& GetRedoStack() const { return redo_; }

private:
    void Notify(int32_t code);
    void Begin();
    void Commit();
    void AddRecord(int32_t kind, int32_t line, std::u32string text);
    void ChangeLine(int32_t line, std::u32string text);
    void AddLine(int32_t line, std::u32string text);
    void DropLine(int32_t line);
    Position Clamp(int32_t column, int32_t line) const;
    void CollapseSelection() { anchor_ = caret_; }
    int32_t LimitColumn(int32_t column, int32_t line) const;
    int32_t RowsOnView() const { return GetVisibleLineCount(false); }
    int32_t TabSpaces(int32_t column) const;
    void DeleteSelectionInFrame();
    void InsertAtCaret(const std::u32string& piece);
    void SplitLine();
    void InsertDecoded(const std::u32string& text);
    void WordLeft();
    void WordRight();
    void UndoRedo(std::vector<QorColorEditUndoGroup>& from, std::vector<QorColorEditUndoGroup>& to);

    QorColorEditText text_;
    std::function<void(int32_t)> notifier_;
    WordTest wordTest_ = &IsWordCharacter;
    int32_t tabWidth_;
    bool readOnly_ = false;
    bool autoIndent_ = false;

    int32_t characterWidth_ = 10;
    int32_t lineHeight_ = 10;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    int32_t firstLine_ = 0;
    int32_t firstColumn_ = 0;
    int32_t wheelRest_ = 0;

    Position caret_;
    Position anchor_;
    bool dragging_ = false;
    int32_t pressX_ = 0;
    int32_t pressY_ = 0;

    QorColorEditUndoGroup current_;
    std::vector<QorColorEditUndoGroup> undo_;
    std::vector<QorColorEditUndoGroup> redo_;
};
