/*
 * Keeps the state and editing rules of the source editor (text, caret and anchor, scroll position,
 * undo and redo stacks) without drawing anything. An edit runs in a frame: Begin empties the group
 * being built and the redo stack, helpers change lines and leave a record for each step, and
 * Commit stacks the group and notifies the host. A record carries the old line text where there is
 * one, plus the caret and anchor at that moment, so UndoRedo can play a group backwards while
 * building its inverse for the other stack. The caret may stand one line past the last, and host
 * calls may leave its column beyond a line's end, so the editing helpers limit positions before
 * using them.
 */
#include "ui/codeedit/QorColorEditModel.h"

#include "ui/codeedit/QorColorEditUtf8.h"

#include <algorithm>
#include <cmath>

namespace {

using Record = QorColorEditUndoRecord;

} // namespace

// A tab width below 1 becomes 1, because TabSpaces takes a remainder by it.
QorColorEditModel::QorColorEditModel(int32_t tabWidth) : tabWidth_(std::max(tabWidth, 1)) {
    text_.ColorAll();
}

bool QorColorEditModel::IsWordCharacter(char32_t c) {
    // An underscore is not a word character by this test, so foo_bar counts as two words with a
    // separator between them.
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Without the toolkit's tables: Latin-1 letters, and past it everything but the punctuation
    // and symbol blocks a source text meets.
    if (c < 0x100)
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    // The ranges end where letters and digits begin again: 0x3042 lies past 0x303F and 0xFF10 past
    // 0xFF0F, so both count as word characters.
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFF0F) || c == 0xFFFD)
        return false;
    return true;
}

// Tab, carriage return and line feed fail this test, so callers look for those they want first.
// InsertDecoded and SetText drop a carriage return this way, which makes a CR LF pair act as a
// single line feed.
bool QorColorEditModel::IsPrintable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

void QorColorEditModel::Notify(int32_t code) {
    if (notifier_)
        notifier_(code);
}

void QorColorEditModel::SetColorizer(QorColorEditColorizer* colorizer) {
    text_.SetColorizer(colorizer);
    // The stored colours came from the previous colourer, so the whole text is coloured again at
    // once.
    text_.ColorAll();
}

void QorColorEditModel::Recolor() {
    text_.ColorAll();
}

// ---------------------------------------------------------------- geometry and scrolling

void QorColorEditModel::SetCellSize(int32_t characterWidth, int32_t lineHeight) {
    // Both cell sizes stay at 1 or more because the row, column and mouse calculations divide by
    // them.
    characterWidth_ = std::max(characterWidth, 1);
    lineHeight_ = std::max(lineHeight, 1);
}

void QorColorEditModel::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
}

int32_t QorColorEditModel::AddCharacterSpacing(int32_t n) {
    // Spacing can only grow the cell: a negative n adds nothing, though it is still returned as
    // given. A later SetCellSize replaces the width including what was added here.
    characterWidth_ += std::max(n, 0);
    return n;
}

int32_t QorColorEditModel::AddLineSpacing(int32_t n) {
    lineHeight_ += std::max(n, 0);
    return n;
}

int32_t QorColorEditModel::GetVisibleLineCount(bool unlimited) const {
    // Counts whole rows only. The unlimited form measures the window even where no text stands;
    // the other never exceeds the number of lines.
    const int32_t rows = clientHeight_ / lineHeight_;
    return unlimited ? rows : std::min(rows, GetLineCount());
}

int32_t QorColorEditModel::GetVisibleColumnCount() const {
    // One column fewer than fits, so a client area narrower than a character gives -1. Callers
    // that need a count bring it up to 0 or 1 themselves.
    return clientWidth_ / characterWidth_ - 1;
}

int32_t QorColorEditModel::GetLastVisibleLine() const {
    return std::min(firstLine_ + GetVisibleLineCount(true), GetLineCount());
}

// Rounds the row count up where GetVisibleLineCount rounds down: a height of 95 with lines of 10
// gives 10 rows here and 9 there. The result is exclusive.
int32_t QorColorEditModel::GetPaintEndLine() const {
    // A partly visible last row is drawn too.
    const int32_t rows = (clientHeight_ + lineHeight_ - 1) / lineHeight_;
    return std::min(firstLine_ + rows, GetLineCount());
}

QorColorEditModel::ScrollBar QorColorEditModel::GetVerticalBar() const {
    const int32_t rows = RowsOnView();
    ScrollBar bar;
    // The maximum is the last line's index with the page not taken off: 100 lines on 20 rows give
    // maximum 99 and page 20. When the text fits, a maximum of 0 leaves nothing to scroll.
    bar.maximum = rows < GetLineCount() ? GetLineCount() - 1 : 0;
    bar.page = rows;
    bar.position = firstLine_;
    return bar;
}

QorColorEditModel::ScrollBar QorColorEditModel::GetHorizontalBar() const {
    const int32_t columns = GetVisibleColumnCount();
    ScrollBar bar;
    bar.maximum = columns < text_.GetLongestLine() ? text_.GetLongestLine() - 1 : 0;
    bar.page = std::max(columns, 0);
    bar.position = firstColumn_;
    return bar;
}

void QorColorEditModel::ScrollVertical(ScrollAction action, int32_t thumb) {
    const int32_t rows = RowsOnView();
    switch (action) {
    case kLineUp:
        if (firstLine_ > 0)
            --firstLine_;
        break;
    case kLineDown:
        if (firstLine_ < GetLineCount() - rows)
            ++firstLine_;
        break;
    case kPageUpAction:
        // A page moves three quarters of the rows, so a quarter of the old view stays in sight: 20
        // rows move 15 lines.
        firstLine_ = std::max(0, firstLine_ - rows * 3 / 4);
        break;
    case kPageDownAction:
        // No upper limit: a page may show blank rows below the last line.
        firstLine_ += rows * 3 / 4;
        break;
    case kTop:
        firstLine_ = 0;
        break;
    case kBottom:
        firstLine_ = std::max(0, GetLineCount() - rows);
        break;
    case kThumb:
        // The thumb may reach the line count itself, further than single line steps go.
        firstLine_ = std::clamp(thumb, 0, GetLineCount());
        break;
    case kEndScroll:
        break;
    }
}

void QorColorEditModel::ScrollHorizontal(ScrollAction action, int32_t thumb) {
    // Page steps use the full number of columns, while the limits for single steps and the thumb
    // use one fewer, as GetVisibleColumnCount does.
    const int32_t columns = clientWidth_ / characterWidth_;
    const int32_t visible = columns - 1;
    switch (action) {
    case kLineUp:
        if (firstColumn_ > 0)
            --firstColumn_;
        break;
    case kLineDown:
        if (firstColumn_ < text_.GetLongestLine() - visible)
            ++firstColumn_;
        break;
    case kPageUpAction:
        firstColumn_ = std::max(0, firstColumn_ - columns * 3 / 4);
        break;
    case kPageDownAction:
        firstColumn_ += columns * 3 / 4;
        break;
    case kTop:
        firstColumn_ = 0;
        break;
    case kThumb:
        // With 40 columns, 39 of them counted as visible, and a longest line of 100, the thumb
        // stops at 61. The inner max keeps the upper bound at 0 when the text is narrower than the
        // view.
        firstColumn_ = std::clamp(thumb, 0, std::max(0, text_.GetLongestLine() - visible));
        break;
    case kBottom:
    case kEndScroll:
        break;
    }
}

bool QorColorEditModel::Wheel(int32_t delta) {
    // A touchpad sends small deltas: they add up to whole notches, and a turn back starts afresh.
    if ((delta > 0 && wheelRest_ < 0) || (delta < 0 && wheelRest_ > 0))
        wheelRest_ = 0;
    wheelRest_ += delta;
    // Division rounds toward zero, so a part of a notch in either direction gives 0 and stays in
    // wheelRest_ for the next event.
    const int32_t notches = wheelRest_ / kWheelNotch;
    if (notches == 0)
        return false;
    wheelRest_ -= notches * kWheelNotch;
    // A positive rest scrolls up, hence the minus sign. Two notches up move twice kWheelLines,
    // while a downward turn is held to kWheelLines however many notches have gathered.
    const int32_t lines = std::min(kWheelLines * -notches, kWheelLines);
    const int32_t rows = RowsOnView();
    const int32_t before = firstLine_;
    // The limit is the last full page, so a view that a page step took beyond the text is pulled
    // back here. The result tells whether the first line really changed.
    firstLine_ = std::clamp(firstLine_ + lines, 0, std::max(0, GetLineCount() - rows));
    return firstLine_ != before;
}

void QorColorEditModel::EnsureCursorVisible() {
    // At least one row is assumed, so that a window lower than one line still puts the caret's
    // line first.
    const int32_t rows = std::max(RowsOnView(), 1);
    // Vertically the view moves by the least amount: the caret's line becomes the bottom row when
    // it was below and the top row when it was above.
    if (caret_.line > firstLine_ + rows - 1)
        firstLine_ = caret_.line - rows + 1;
    else if (caret_.line < firstLine_)
        firstLine_ = caret_.line;
    // Sideways the view jumps a quarter further than needed, so typing does not scroll at each
    // character. With 40 visible columns and the first at 0, a caret at 41 makes the first column
    // 41 - 40 + 10 = 11.
    const int32_t visible = std::max(GetVisibleColumnCount(), 1);
    if (caret_.column > firstColumn_ + visible)
        firstColumn_ = caret_.column - visible + visible / 4;
    else if (caret_.column < firstColumn_)
        firstColumn_ = std::max(0, caret_.column - visible / 4);
}

void QorColorEditModel::EnsureLineVisible(int32_t line) {
    // A line out of view becomes the top row; one already fully in view leaves the scroll position
    // alone.
    if (line < firstLine_ || line >= firstLine_ + GetVisibleLineCount(true))
        SetFirstVisibleLine(line);
}

void QorColorEditModel::SetFirstVisibleLine(int32_t line) {
    // std::clamp needs an upper bound no lower than the lower one, so this relies on the text
    // having at least one line, as do the other clamps to the line count.
    firstLine_ = std::clamp(line, 0, GetLineCount() - 1);
}

// ---------------------------------------------------------------- caret and selection

QorColorEditModel::Position QorColorEditModel::Clamp(int32_t column, int32_t line) const {
    Position p;
    // The line is settled first because the column's limit is the length of that very line.
    p.line = std::clamp(line, 0, GetLineCount() - 1);
    p.column = std::clamp(column, 0, text_.GetLength(p.line));
    return p;
}

int32_t QorColorEditModel::LimitColumn(int32_t column, int32_t line) const {
    // Limits only the upper end, so the column passed in must not be negative.
    return std::min(column, text_.GetLength(line));
}

bool QorColorEditModel::IsSelected(int32_t line, int32_t column) const {
    // The anchor may lie after the caret, so the ends are put in text order first. The range is
    // half open: an anchor at column 5 and a caret at 2 select columns 2, 3 and 4.
    Position start = anchor_;
    Position end = caret_;
    if (end.line < start.line || (end.line == start.line && end.column < start.column))
        std::swap(start, end);
    const bool afterStart = line > start.line || (line == start.line && column >= start.column);
    const bool beforeEnd = line < end.line || (line == end.line && column < end.column);
    return afterStart && beforeEnd;
}

void QorColorEditModel::SetCursorPosition(int32_t column, int32_t line) {
    // The anchor stays where it is, so moving the caret alone creates or changes a selection; a
    // host that wants none sets the anchor to the same place.
    caret_ = Clamp(column, line);
}

void QorColorEditModel::SetSelectionAnchor(int32_t column, int32_t line) {
    anchor_ = Clamp(column, line);
}

void QorColorEditModel::SetSelection(int32_t anchorColumn, int32_t anchorLine, int32_t caretColumn, int32_t caretLine) {
    anchor_ = Clamp(anchorColumn, anchorLine);
    caret_ = Clamp(caretColumn, caretLine);
}

void QorColorEditModel::SelectAll() {
    anchor_ = {0, 0};
    const int32_t last = GetLineCount() - 1;
    caret_ = {text_.GetLength(last), last};
    EnsureCursorVisible();
}

// ---------------------------------------------------------------- mouse

QorColorEditModel::Position QorColorEditModel::PositionAt(int32_t x, int32_t y) const {
    // Adding half a cell picks the nearest boundary between characters: with cells of 10, 24
    // pixels past the margin give column 2 and 27 give column 3.
    const int32_t column = std::max(0, (x - kMargin + characterWidth_ / 2) / characterWidth_ + firstColumn_);
    const int32_t line = std::clamp(y / lineHeight_ + firstLine_, 0, GetLineCount() - 1);
    return {LimitColumn(column, line), line};
}

void QorColorEditModel::Press(int32_t x, int32_t y, bool shift) {
    dragging_ = true;
    // Stored without the margin, because DragTo compares it with a pointer position that has the
    // margin taken off too.
    pressX_ = x - kMargin;
    pressY_ = y;
    caret_ = PositionAt(x, y);
    // With shift the old anchor stays, so the click extends the selection to the new caret.
    if (!shift)
        anchor_ = caret_;
}

bool QorColorEditModel::DragTo(int32_t x, int32_t y) {
    if (!dragging_)
        return false;
    const double xp = x - kMargin;
    const double width = characterWidth_;
    // Both branches find the cell under the pointer: with cells of 10, 27 pixels give column 2
    // either way. They differ on an exact edge, where 20 gives 2 to the right of the press and 1
    // otherwise. Left of the margin the result falls below firstColumn_, so a drag can reach text
    // scrolled out on the left.
    int32_t column = xp > pressX_ ? static_cast<int32_t>(std::floor((xp + width) / width)) - 1 + firstColumn_
                                  : static_cast<int32_t>(std::ceil((xp - width) / width)) + firstColumn_;
    const int32_t line = std::clamp(y / lineHeight_ + firstLine_, 0, GetLineCount() - 1);
    column = std::clamp(column, 0, text_.GetLength(line));
    // False means the caret stayed put, which is the usual case while the pointer moves within one
    // cell.
    if (column == caret_.column && line == caret_.line)
        return false;
    caret_ = {column, line};
    return true;
}

void QorColorEditModel::SelectWordAt(int32_t x, int32_t y) {
    // Ends the drag that the first press started, so pointer moves after the double click do not
    // alter the word selection.
    dragging_ = false;
    const Position at = PositionAt(x, y);
    const std::u32string& text = text_.GetLine(at.line);
    const int32_t length = static_cast<int32_t>(text.size());
    // The character under the pointer, not the nearest boundary: a click on the right half of a
    // separator still means that separator.
    const int32_t cell = (x - kMargin) / characterWidth_ + firstColumn_;
    int32_t start = 0;
    int32_t end = 0;
    if (cell >= 0 && cell < length && !wordTest_(text[static_cast<size_t>(cell)])) {
        anchor_ = {cell, at.line};
        caret_ = {cell + 1, at.line};
        return;
    }
    // Beyond the end of the line the nearest boundary stands in for the cell, so a click right of
    // "foo bar" starts at 7 and the scan to the left selects "bar".
    start = cell >= 0 && cell < length ? cell : at.column;
    end = start;
    while (start > 0 && wordTest_(text[static_cast<size_t>(start - 1)]))
        --start;
    while (end < length && wordTest_(text[static_cast<size_t>(end)]))
        ++end;
    // The caret goes to the start of the word and the anchor to its end; code that reads the
    // selection puts the two in order first.
    caret_ = {start, at.line};
    anchor_ = {end, at.line};
}

// ---------------------------------------------------------------- the editing frame

void QorColorEditModel::Begin() {
    current_.records.clear();
    // Redo records name line indexes in the text as it was, so a new edit makes them useless. This
    // happens even when the edit then changes nothing.
    redo_.clear();
}

void QorColorEditModel::Commit() {
    // An edit that recorded nothing adds no group, so Undo never spends a step on it. The host is
    // notified all the same.
    if (!current_.records.empty()) {
        undo_.push_back(std::move(current_));
        // A moved-from group has unspecified contents, so a fresh one takes its place.
        current_ = QorColorEditUndoGroup();
    }
    Notify(kChanged);
}

// Call this before the step it describes: it stores the caret and anchor as they stand, and these
// are what UndoRedo puts back.
void QorColorEditModel::AddRecord(int32_t kind, int32_t line, std::u32string text) {
    Record record;
    record.text = std::move(text);
    record.kind = kind;
    record.line = line;
    record.caretColumn = caret_.column;
    record.caretLine = caret_.line;
    record.anchorColumn = anchor_.column;
    record.anchorLine = anchor_.line;
    current_.records.push_back(std::move(record));
}

// The old line must be recorded before SetLine replaces it. An index outside the text is ignored
// and leaves no record.
void QorColorEditModel::ChangeLine(int32_t line, std::u32string text) {
    if (!text_.IsLine(line))
        return;
    AddRecord(Record::kLineChanged, line, text_.GetLine(line));
    text_.SetLine(line, std::move(text));
    text_.ColorLine(line);
}

void QorColorEditModel::AddLine(int32_t line, std::u32string text) {
    // An index equal to the line count is allowed and appends the line.
    if (line < 0 || line > GetLineCount())
        return;
    // No text is kept for an inserted line: undoing it only removes the line, and UndoRedo reads
    // what stood there for the redo.
    AddRecord(Record::kLineInserted, line, {});
    text_.InsertLine(line, std::move(text));
    text_.ColorLine(line);
}

void QorColorEditModel::DropLine(int32_t line) {
    if (!text_.IsLine(line))
        return;
    AddRecord(Record::kLineRemoved, line, text_.GetLine(line));
    text_.RemoveLine(line);
}

int32_t QorColorEditModel::TabSpaces(int32_t column) const {
    // The spaces up to the next tab stop, from 1 to a full width: with a width of 4, column 6
    // gives 2 and column 8 gives 4.
    return tabWidth_ - column % tabWidth_;
}

// ---------------------------------------------------------------- editing algorithms

void QorColorEditModel::DeleteSelectionInFrame() {
    if (!HasSelection())
        return;
    Position start = anchor_;
    Position end = caret_;
    if (end.line < start.line || (end.line == start.line && end.column < start.column))
        std::swap(start, end);
    // An end one past the last line means the end of the last line.
    const int32_t last = GetLineCount() - 1;
    if (end.line > last)
        end = {text_.GetLength(last), last};
    if (start.line > last)
        start = end;
    // SetLineText and InsertLine change lines without moving the caret or anchor, so either column
    // may lie past the end of its line by now.
    start.column = LimitColumn(start.column, start.line);
    end.column = LimitColumn(end.column, end.line);
    if (start.line == end.line) {
        const std::u32string& line = text_.GetLine(start.line);
        ChangeLine(start.line,
                   line.substr(0, static_cast<size_t>(start.column)) + line.substr(static_cast<size_t>(end.column)));
    } else {
        // The lines between go one by one, each record naming the line after the start line;
        // they leave the text in one step.
        const int32_t between = end.line - start.line - 1;
        for (int32_t k = 0; k < between; ++k)
            AddRecord(Record::kLineRemoved, start.line + 1, text_.GetLine(start.line + 1 + k));
        text_.RemoveLines(start.line + 1, between);
        // With the lines between gone, the selection's last line now follows the start line
        // directly, so its remainder is read at start.line + 1.
        const std::u32string joined = text_.GetLine(start.line).substr(0, static_cast<size_t>(start.column)) +
                                      text_.GetLine(start.line + 1).substr(static_cast<size_t>(end.column));
        ChangeLine(start.line, joined);
        DropLine(start.line + 1);
    }
    // The caret moves only after the records are made, so they hold the old selection and undo
    // brings it back.
    caret_ = start;
    anchor_ = start;
}

// Puts text without line breaks at the caret and leaves the caret behind it. A caret past the last
// line gets a new line for the piece. The callers have already removed any selection.
void QorColorEditModel::InsertAtCaret(const std::u32string& piece) {
    if (text_.IsLine(caret_.line)) {
        const std::u32string& line = text_.GetLine(caret_.line);
        const auto at = static_cast<size_t>(LimitColumn(caret_.column, caret_.line));
        ChangeLine(caret_.line, line.substr(0, at) + piece + line.substr(at));
        caret_.column = static_cast<int32_t>(at + piece.size());
    } else {
        caret_.line = GetLineCount();
        AddLine(caret_.line, piece);
        caret_.column = static_cast<int32_t>(piece.size());
    }
    EnsureCursorVisible();
    anchor_ = caret_;
}

void QorColorEditModel::SplitLine() {
    if (!text_.IsLine(caret_.line)) {
        // Past the last line: Enter adds an empty line and stays past it.
        AddLine(GetLineCount(), {});
        caret_ = {0, GetLineCount()};
        EnsureCursorVisible();
        anchor_ = caret_;
        return;
    }
    const std::u32string line = text_.GetLine(caret_.line);
    const auto at = static_cast<size_t>(LimitColumn(caret_.column, caret_.line));
    std::u32string kept = line.substr(0, at);
    std::u32string rest = line.substr(at);
    int32_t indent = 0;
    // Only spaces before the caret count: splitting "    foo" at its end indents by 4, but
    // splitting it at column 2 indents by 2.
    if (autoIndent_ && !kept.empty()) {
        while (indent < static_cast<int32_t>(kept.size()) && kept[static_cast<size_t>(indent)] == U' ')
            ++indent;
    }
    ChangeLine(caret_.line, std::move(kept));
    caret_ = {0, caret_.line + 1};
    AddLine(caret_.line, std::u32string(static_cast<size_t>(indent), U' ') + rest);
    caret_.column = indent;
    EnsureCursorVisible();
    anchor_ = caret_;
}

// Splits the line at the first line feed and puts the remainder behind the last piece. Inserting
// "a\nb" into "xy" at column 1 leaves "xa" and "by", with the caret at column 2 of the second.
// Lines to add are gathered and join the text at the end, so until then the line count is the old
// one.
void QorColorEditModel::InsertDecoded(const std::u32string& text) {
    DeleteSelectionInFrame();
    // The lines added: consecutive from one index on, so they join the text in one step while
    // their records read as if they had been added one by one.
    std::vector<std::u32string> added;
    int32_t addedAt = -1;
    auto add = [&](std::u32string line) {
        if (addedAt < 0)
            addedAt = caret_.line;
        AddRecord(Record::kLineInserted, caret_.line, {});
        added.push_back(std::move(line));
    };
    std::u32string piece;
    std::u32string tail;
    // Tab stops count from the real column, so a tab in the first piece allows for the text before
    // the caret; after a line feed the count starts at 0.
    int32_t pieceStart = caret_.column;
    bool sawLineFeed = false;
    for (char32_t c : text) {
        if (c == U'\t') {
            piece.append(static_cast<size_t>(TabSpaces(pieceStart + static_cast<int32_t>(piece.size()))), U' ');
        } else if (c == U'\n') {
            // Only the first line feed may split the caret's line. From then on caret_.line can
            // name an existing line that has to move down, not be changed, so later pieces are
            // added as new lines.
            if (!sawLineFeed && text_.IsLine(caret_.line)) {
                const std::u32string& line = text_.GetLine(caret_.line);
                const auto at = static_cast<size_t>(LimitColumn(caret_.column, caret_.line));
                tail = line.substr(at);
                ChangeLine(caret_.line, line.substr(0, at) + piece);
            } else {
                add(std::move(piece));
            }
            sawLineFeed = true;
            caret_ = {0, caret_.line + 1};
            piece.clear();
            pieceStart = 0;
        } else if (IsPrintable(c)) {
            piece.push_back(c);
        }
    }
    if (sawLineFeed) {
        // With both empty, the text ended in a line feed at the end of a line: no line is added,
        // and the caret stays at the start of the next line, or past the last one.
        if (!piece.empty() || !tail.empty()) {
            // The caret ends after the tail, where the inserted text's last line is followed by
            // the rest of the line it went into.
            const auto length = static_cast<int32_t>(piece.size() + tail.size());
            add(piece + tail);
            caret_.column = length;
        }
    } else if (text_.IsLine(caret_.line)) {
        const std::u32string& line = text_.GetLine(caret_.line);
        const auto at = static_cast<size_t>(LimitColumn(caret_.column, caret_.line));
        const auto column = static_cast<int32_t>(at + piece.size());
        ChangeLine(caret_.line, line.substr(0, at) + piece + line.substr(at));
        caret_.column = column;
    } else {
        const auto column = static_cast<int32_t>(piece.size());
        // Must be set before add, which takes the new line's index from the caret.
        caret_.line = GetLineCount();
        add(std::move(piece));
        caret_.column = column;
    }
    if (addedAt >= 0) {
        // Counted before the move, which would leave the vector's size unspecified.
        const auto count = static_cast<int32_t>(added.size());
        text_.InsertLines(addedAt, std::move(added));
        text_.ColorLines(addedAt, count);
    }
    anchor_ = caret_;
}

// Passes spaces first and then one word: from the end of "foo bar  " it goes over two spaces and
// "bar" to column 4. At column 0 it goes to the end of the line above.
void QorColorEditModel::WordLeft() {
    if (caret_.column == 0) {
        if (caret_.line > 0)
            caret_ = {text_.GetLength(caret_.line - 1), caret_.line - 1};
        return;
    }
    const std::u32string& line = text_.GetLine(caret_.line);
    int32_t i = LimitColumn(caret_.column, caret_.line) - 1;
    bool seenOther = false;
    int32_t passed = 0;
    for (; i >= 0; --i) {
        const char32_t c = line[static_cast<size_t>(i)];
        if (c == U' ' && !seenOther) {
            ++passed;
        } else if (c != U' ' && wordTest_(c)) {
            seenOther = true;
            ++passed;
        } else {
            break;
        }
    }
    // Nothing passed means a separator stands directly to the left, and the caret steps over that
    // one character.
    caret_.column = passed == 0 ? caret_.column - 1 : i + 1;
}

// Skips spaces and then a word, so it stops at the word's end, not at the start of the next: in
// "foo bar" it goes from 0 to 3 and then to 7. From the end of a line it goes to the start of the
// next.
void QorColorEditModel::WordRight() {
    const int32_t length = text_.GetLength(caret_.line);
    if (!text_.IsLine(caret_.line) || caret_.column >= length) {
        if (caret_.line + 1 < GetLineCount()) {
            caret_ = {0, caret_.line + 1};
        } else {
            const int32_t last = GetLineCount() - 1;
            if (text_.IsLine(caret_.line))
                caret_ = {text_.GetLength(last), last};
        }
        return;
    }
    const std::u32string& line = text_.GetLine(caret_.line);
    int32_t i = caret_.column;
    bool seenOther = false;
    int32_t passed = 0;
    for (; i < length; ++i) {
        const char32_t c = line[static_cast<size_t>(i)];
        if (c == U' ' && !seenOther) {
            ++passed;
        } else if (c != U' ' && wordTest_(c)) {
            seenOther = true;
            ++passed;
        } else {
            break;
        }
    }
    caret_.column = passed == 0 ? caret_.column + 1 : i;
}

void QorColorEditModel::Navigate(Key key, bool shift, bool ctrl) {
    const bool collapses = key != kHome && key != kEnd;
    if (collapses && !shift)
        CollapseSelection();
    const int32_t rows = RowsOnView();
    const int32_t last = GetLineCount() - 1;
    switch (key) {
    case kPageUp:
        caret_.line = std::max(0, std::min(caret_.line, last + 1) - rows);
        caret_.column = LimitColumn(caret_.column, caret_.line);
        // The caret's line becomes the top row, so EnsureCursorVisible below has only the columns
        // left to adjust.
        firstLine_ = caret_.line;
        break;
    case kPageDown:
        caret_.line = caret_.line + rows < last ? caret_.line + rows : last;
        caret_.column = LimitColumn(caret_.column, caret_.line);
        firstLine_ = std::min(caret_.line, last);
        break;
    case kHome:
        caret_ = ctrl ? Position{0, 0} : Position{0, caret_.line};
        break;
    case kEnd:
        if (ctrl)
            caret_ = {text_.GetLength(last), last};
        else if (text_.IsLine(caret_.line))
            caret_.column = text_.GetLength(caret_.line);
        break;
    case kLeft:
        if (ctrl) {
            WordLeft();
        } else if (caret_.column > 0) {
            --caret_.column;
        } else if (caret_.line > 0) {
            caret_.line = std::min(caret_.line - 1, last);
            caret_.column = text_.GetLength(caret_.line);
        }
        break;
    case kRight:
        if (ctrl) {
            WordRight();
            break;
        }
        // A caret past the last line is first set to the end of the last line, where neither step
        // below can move it further.
        if (caret_.line > last)
            caret_ = {text_.GetLength(last), last};
        if (caret_.column < text_.GetLength(caret_.line))
            ++caret_.column;
        else if (caret_.line < last)
            caret_ = {0, caret_.line + 1};
        break;
    case kUp:
        if (caret_.line > 0) {
            caret_.line = std::min(caret_.line - 1, last);
            caret_.column = LimitColumn(caret_.column, caret_.line);
        }
        break;
    case kDown:
        if (caret_.line < last) {
            ++caret_.line;
            caret_.column = LimitColumn(caret_.column, caret_.line);
        }
        break;
    }
    EnsureCursorVisible();
    // With shift the anchor stays behind and the selection spans to the new caret; without it no
    // selection remains, also after Home and End, which skip the collapse above.
    if (!shift)
        anchor_ = caret_;
}

void QorColorEditModel::TypeCharacter(char32_t c) {
    // A carriage return stands for Enter and a tab for spaces; a line feed is neither printable
    // nor listed, so it is ignored.
    if (readOnly_ || !(IsPrintable(c) || c == U'\r' || c == U'\t'))
        return;
    Begin();
    // Comes before the tab is measured, because the number of spaces depends on where the caret
    // lands after the deletion.
    DeleteSelectionInFrame();
    if (c == U'\t')
        InsertAtCaret(std::u32string(static_cast<size_t>(TabSpaces(caret_.column)), U' '));
    else if (c == U'\r')
        SplitLine();
    else
        InsertAtCaret(std::u32string(1, c));
    Commit();
}

void QorColorEditModel::Backspace() {
    if (readOnly_)
        return;
    Begin();
    if (HasSelection()) {
        DeleteSelectionInFrame();
    } else if (text_.IsLine(caret_.line) && (caret_.column > 0 || caret_.line > 0)) {
        const int32_t column = LimitColumn(caret_.column, caret_.line);
        if (column > 0) {
            std::u32string line = text_.GetLine(caret_.line);
            line.erase(static_cast<size_t>(column - 1), 1);
            ChangeLine(caret_.line, std::move(line));
            caret_.column = column - 1;
        } else {
            const int32_t previous = caret_.line - 1;
            const std::u32string moved = text_.GetLine(caret_.line);
            // Kept because the caret moves to the line above before the old line is dropped.
            // Joining "ab" and "cd" gives "abcd" with the caret at column 2.
            const int32_t removed = caret_.line;
            caret_ = {text_.GetLength(previous), previous};
            ChangeLine(previous, text_.GetLine(previous) + moved);
            DropLine(removed);
        }
        EnsureCursorVisible();
    }
    anchor_ = caret_;
    Commit();
}

void QorColorEditModel::Delete() {
    if (readOnly_)
        return;
    Begin();
    if (HasSelection()) {
        DeleteSelectionInFrame();
    } else if (text_.IsLine(caret_.line)) {
        const int32_t column = LimitColumn(caret_.column, caret_.line);
        if (column < text_.GetLength(caret_.line)) {
            std::u32string line = text_.GetLine(caret_.line);
            line.erase(static_cast<size_t>(column), 1);
            ChangeLine(caret_.line, std::move(line));
        } else if (caret_.line + 1 < GetLineCount()) {
            ChangeLine(caret_.line, text_.GetLine(caret_.line) + text_.GetLine(caret_.line + 1));
            DropLine(caret_.line + 1);
        }
    }
    anchor_ = caret_;
    Commit();
}

void QorColorEditModel::DeleteSelection() {
    if (!HasSelection())
        return;
    Begin();
    DeleteSelectionInFrame();
    Commit();
}

QorString QorColorEditModel::GetSelectedText() const {
    if (!HasSelection())
        return QorString();
    Position start = anchor_;
    Position end = caret_;
    if (end.line < start.line || (end.line == start.line && end.column < start.column))
        std::swap(start, end);
    const int32_t last = GetLineCount() - 1;
    // A selection that ends past the last line yields that line whole, without a line break after
    // it.
    if (end.line > last)
        end = {text_.GetLength(last), last};
    std::u32string out;
    for (int32_t line = start.line; line <= end.line; ++line) {
        const std::u32string& text = text_.GetLine(line);
        // Columns are capped at the line's length, for the same reason as in
        // DeleteSelectionInFrame. Breaks go between lines only, so three selected lines give two.
        const auto from = line == start.line ? std::min<size_t>(static_cast<size_t>(start.column), text.size()) : 0;
        const auto to = line == end.line ? std::min<size_t>(static_cast<size_t>(end.column), text.size()) : text.size();
        if (to > from)
            out.append(text, from, to - from);
        if (line != end.line)
            out.append(U"\r\n");
    }
    return QorColorEditUtf8::Encode(out);
}

bool QorColorEditModel::Cut(QorString& copied) {
    if (readOnly_ || !HasSelection())
        return false;
    // The text must be taken before the deletion removes it. When the function returns false,
    // copied is left as it was.
    copied = GetSelectedText();
    Begin();
    DeleteSelectionInFrame();
    EnsureCursorVisible();
    Commit();
    return true;
}

// The read-only check belongs here, since InsertText is a host call and works on read-only text
// too.
void QorColorEditModel::Paste(const QorString& text) {
    if (readOnly_)
        return;
    InsertText(text);
}

// ---------------------------------------------------------------- host calls

void QorColorEditModel::ResetContent() {
    text_.Clear();
    text_.ColorAll();
    Notify(kChanged);
    caret_ = {};
    anchor_ = {};
    firstLine_ = 0;
    firstColumn_ = 0;
    dragging_ = false;
    // Auto-indent is switched off as well, so a host that wants it has to turn it on again after
    // ResetContent or SetText, which calls this.
    autoIndent_ = false;
    wheelRest_ = 0;
    EmptyUndoBuffer();
}

void QorColorEditModel::EmptyUndoBuffer() {
    current_.records.clear();
    redo_.clear();
    undo_.clear();
}

// The decoded text becomes one line exactly as given: unlike InsertText, this neither expands tabs
// nor splits at line feeds. The caret does not move.
void QorColorEditModel::InsertLine(const QorString& text, int32_t line) {
    Begin();
    AddLine(line, QorColorEditUtf8::Decode(text));
    Commit();
}

void QorColorEditModel::SetLineText(const QorString& text, int32_t line) {
    Begin();
    ChangeLine(line, QorColorEditUtf8::Decode(text));
    Commit();
}

void QorColorEditModel::InsertText(const QorString& text) {
    Begin();
    InsertDecoded(QorColorEditUtf8::Decode(text));
    EnsureCursorVisible();
    Commit();
}

// Loads the text as a single group on an otherwise empty undo stack, so one Undo takes it out
// again. The text "a\nb" gives the lines "a", "b" and an empty one. The host is notified twice, by
// the reset and by Commit.
void QorColorEditModel::SetText(const QorString& text) {
    ResetContent();
    const std::u32string decoded = QorColorEditUtf8::Decode(text);
    std::vector<std::u32string> lines;
    std::u32string piece;
    bool sawLineFeed = false;
    for (char32_t c : decoded) {
        if (c == U'\t') {
            piece.append(static_cast<size_t>(TabSpaces(static_cast<int32_t>(piece.size()))), U' ');
        } else if (c == U'\n') {
            lines.push_back(std::move(piece));
            piece.clear();
            sawLineFeed = true;
        } else if (IsPrintable(c)) {
            piece.push_back(c);
        }
    }
    // The empty line the reset left stays last: the text after the last line feed goes before it
    // when there is any, and a text without line feeds always does.
    if (!piece.empty() || !sawLineFeed)
        lines.push_back(std::move(piece));
    Begin();
    for (size_t k = 0; k < lines.size(); ++k) {
        // The caret is moved only so that each record holds the position it would have had if the
        // lines had been added one by one.
        caret_ = {0, static_cast<int32_t>(k)};
        AddRecord(QorColorEditUndoRecord::kLineInserted, static_cast<int32_t>(k), {});
    }
    text_.InsertLines(0, std::move(lines));
    caret_ = {};
    anchor_ = {};
    firstLine_ = 0;
    firstColumn_ = 0;
    dragging_ = false;
    text_.ColorAll();
    Commit();
}

void QorColorEditModel::GetText(QorString& text) const {
    std::string out;
    const int32_t count = GetLineCount();
    for (int32_t line = 0; line < count; ++line) {
        QorColorEditUtf8::Encode(text_.GetLine(line), out);
        // With several lines each ends in a line feed, the last included, so "a" and an empty line
        // give "a\n\n"; a single line comes out without one.
        if (count > 1)
            out.push_back('\n');
    }
    text = QorString(out);
}

QorString QorColorEditModel::GetLine(int32_t line) const {
    return QorColorEditUtf8::Encode(text_.GetLine(line));
}

// ---------------------------------------------------------------- undo

void QorColorEditModel::Undo() {
    if (readOnly_)
        return;
    // Undo and Redo are the same walk with the stacks exchanged: the group taken from one leaves
    // its inverse on the other.
    UndoRedo(undo_, redo_);
}

void QorColorEditModel::Redo() {
    if (readOnly_)
        return;
    UndoRedo(redo_, undo_);
}

void QorColorEditModel::UndoRedo(std::vector<QorColorEditUndoGroup>& from, std::vector<QorColorEditUndoGroup>& to) {
    if (from.empty()) {
        Notify(kChanged);
        return;
    }
    QorColorEditUndoGroup group = std::move(from.back());
    from.pop_back();
    QorColorEditUndoGroup inverse;
    inverse.records.reserve(group.records.size());
    auto& records = group.records;
    // Newest first, because a record's line index holds for the text as the earlier records had
    // left it.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        QorColorEditUndoRecord undoing;
        // The inverse record takes the caret and anchor from before this step, so playing it later
        // returns to exactly this state.
        undoing.line = it->line;
        undoing.caretColumn = caret_.column;
        undoing.caretLine = caret_.line;
        undoing.anchorColumn = anchor_.column;
        undoing.anchorLine = anchor_.line;
        switch (it->kind) {
        case Record::kLineInserted: {
            // A run of inserted lines, newest (lowest in the text last) first, leaves in one step.
            auto runEnd = it;
            while (std::next(runEnd) != records.rend() && std::next(runEnd)->kind == Record::kLineInserted &&
                   std::next(runEnd)->line == runEnd->line - 1)
                ++runEnd;
            const int32_t first = runEnd->line;
            for (auto r = it;; ++r) {
                QorColorEditUndoRecord inv;
                inv.kind = Record::kLineRemoved;
                inv.line = r->line;
                // No line of the run has left yet, so each text is still found at its own index.
                inv.text = text_.GetLine(r->line);
                inv.caretColumn = caret_.column;
                inv.caretLine = caret_.line;
                inv.anchorColumn = anchor_.column;
                inv.anchorLine = anchor_.line;
                inverse.records.push_back(std::move(inv));
                // Stepping the caret and anchor through the run gives each inverse record the
                // values it would have had if the lines had gone singly.
                caret_ = {r->caretColumn, r->caretLine};
                anchor_ = {r->anchorColumn, r->anchorLine};
                if (r == runEnd)
                    break;
            }
            text_.RemoveLines(first, it->line - first + 1);
            EnsureLineVisible(first);
            // The loop's increment then moves past the whole run, and continue skips the shared
            // ending below, which would add a second record. The count above needs the old
            // iterator, so this comes last.
            it = runEnd;
            continue;
        }
        case Record::kLineRemoved: {
            // A run of removed lines going down the text (what undoing a paste leaves to redo)
            // comes back in one step.
            auto runEnd = it;
            // Here the indexes must rise: 5, 6, 7 go in together at 5. The lines of a deleted
            // selection were recorded under one index, so they fail this test and return one at a
            // time, each pushing the previous one down into its old order.
            while (std::next(runEnd) != records.rend() && std::next(runEnd)->kind == Record::kLineRemoved &&
                   std::next(runEnd)->line == runEnd->line + 1)
                ++runEnd;
            std::vector<std::u32string> texts;
            for (auto r = it;; ++r) {
                QorColorEditUndoRecord inv;
                inv.kind = Record::kLineInserted;
                inv.line = r->line;
                inv.caretColumn = caret_.column;
                inv.caretLine = caret_.line;
                inv.anchorColumn = anchor_.column;
                inv.anchorLine = anchor_.line;
                inverse.records.push_back(std::move(inv));
                caret_ = {r->caretColumn, r->caretLine};
                anchor_ = {r->anchorColumn, r->anchorLine};
                texts.push_back(r->text);
                if (r == runEnd)
                    break;
            }
            const auto count = static_cast<int32_t>(texts.size());
            text_.InsertLines(it->line, std::move(texts));
            text_.ColorLines(it->line, count);
            EnsureLineVisible(it->line);
            it = runEnd;
            continue;
        }
        default:
            undoing.kind = Record::kLineChanged;
            // Read before SetLine overwrites it: the two texts change places, which is why a
            // changed line has the same kind of record in both directions.
            undoing.text = text_.GetLine(it->line);
            text_.SetLine(it->line, it->text);
            text_.ColorLine(it->line);
            break;
        }
        // Reached only by changed lines, since both run cases above continue past it.
        EnsureLineVisible(it->line);
        caret_ = {it->caretColumn, it->caretLine};
        anchor_ = {it->anchorColumn, it->anchorLine};
        inverse.records.push_back(std::move(undoing));
    }
    // The inverse records were added in the order they were played, so the next walk, again from
    // the back, reverses them correctly.
    to.push_back(std::move(inverse));
    Notify(kChanged);
}
