/*
 * Keeps the text as a vector of lines and, beside it, a tally of line lengths from which the
 * longest line is known. The edits report the lengths that appear and disappear to Count, so the
 * tally and the lines must change together. An edit colours nothing: a changed line keeps its old
 * colour vector until one of the colouring calls hands it to the current colourer.
 */
#include "ui/codeedit/QorColorEditText.h"

#include <algorithm>
#include <iterator>

namespace {
// GetLine and GetColors return references, so their answer for a bad index needs an object that
// outlives the call.
const std::u32string kNoLine;
const QorColorEditColors kNoColors;
constexpr QorColorEditColor kDefaultColor = 0x000000u;
} // namespace

QorColorEditText::QorColorEditText() {
    Clear();
}

const std::u32string& QorColorEditText::GetLine(int32_t line) const {
    return IsLine(line) ? lines_[static_cast<size_t>(line)].text : kNoLine;
}

int32_t QorColorEditText::GetLength(int32_t line) const {
    return static_cast<int32_t>(GetLine(line).size());
}

const QorColorEditColors& QorColorEditText::GetColors(int32_t line) const {
    return IsLine(line) ? lines_[static_cast<size_t>(line)].colors : kNoColors;
}

QorColorEditColor QorColorEditText::GetColor(int32_t line, int32_t column) const {
    const QorColorEditColors& colors = GetColors(line);
    if (column < 0 || column >= static_cast<int32_t>(colors.size()))
        return kDefaultColor;
    return colors[static_cast<size_t>(column)];
}

// Adds change to the tally of one length. A new line can only raise the maximum; after a removal
// the loop steps down past lengths that no line has. With lines of 3 and 7 characters, removing
// the 7 passes 6, 5 and 4 and stops at 3. With no line left it stops at 0.
void QorColorEditText::Count(int32_t length, int32_t change) {
    if (length >= static_cast<int32_t>(lengthCounts_.size()))
        lengthCounts_.resize(static_cast<size_t>(length) + 1, 0);
    lengthCounts_[static_cast<size_t>(length)] += change;
    if (change > 0) {
        longest_ = std::max(longest_, length);
        return;
    }
    while (longest_ > 0 && lengthCounts_[static_cast<size_t>(longest_)] == 0)
        --longest_;
}

void QorColorEditText::InsertLine(int32_t line, std::u32string text) {
    if (line < 0 || line > GetLineCount())
        return;
    // The length is read before text is moved from.
    Count(static_cast<int32_t>(text.size()), 1);
    lines_.insert(lines_.begin() + line, Line{std::move(text), {}});
}

void QorColorEditText::InsertLines(int32_t line, std::vector<std::u32string> texts) {
    if (line < 0 || line > GetLineCount() || texts.empty())
        return;
    std::vector<Line> added;
    added.reserve(texts.size());
    for (std::u32string& text : texts) {
        Count(static_cast<int32_t>(text.size()), 1);
        added.push_back(Line{std::move(text), {}});
    }
    lines_.insert(lines_.begin() + line, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void QorColorEditText::RemoveLine(int32_t line) {
    RemoveLines(line, 1);
}

void QorColorEditText::RemoveLines(int32_t line, int32_t count) {
    if (!IsLine(line) || count <= 0)
        return;
    // Clamped first, so the loop counts out only existing lines and the erase range stays inside
    // the vector.
    count = std::min(count, GetLineCount() - line);
    for (int32_t i = line; i < line + count; ++i)
        Count(GetLength(i), -1);
    lines_.erase(lines_.begin() + line, lines_.begin() + line + count);
    if (lines_.empty()) {
        lines_.push_back(Line{});
        Count(0, 1);
    }
}

void QorColorEditText::SetLine(int32_t line, std::u32string text) {
    if (!IsLine(line))
        return;
    Line& target = lines_[static_cast<size_t>(line)];
    // The old length is taken out while target.text still holds it.
    Count(static_cast<int32_t>(target.text.size()), -1);
    Count(static_cast<int32_t>(text.size()), 1);
    target.text = std::move(text);
}

void QorColorEditText::Clear() {
    lines_.clear();
    lines_.push_back(Line{});
    lengthCounts_.assign(1, 1);
    longest_ = 0;
}

void QorColorEditText::SetColorizer(QorColorEditColorizer* colorizer) {
    colorizer_ = colorizer != nullptr ? colorizer : &defaultColorizer_;
}

void QorColorEditText::ColorLine(int32_t line) {
    if (!IsLine(line))
        return;
    Line& target = lines_[static_cast<size_t>(line)];
    colorizer_->ColorLine(target.text, target.colors);
}

void QorColorEditText::ColorLines(int32_t first, int32_t count) {
    const int32_t end = std::min(GetLineCount(), first + std::max(count, 0));
    for (int32_t line = std::max(first, 0); line < end; ++line)
        ColorLine(line);
}

void QorColorEditText::ColorAll() {
    ColorLines(0, GetLineCount());
}
