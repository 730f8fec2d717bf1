#pragma once

#include "ui/codeedit/QorColorEditColorizer.h"

#include <cstdint>
#include <string>
#include <vector>

// The code editor's lines with one colour vector each, and the colourer that fills them. There
// is always at least one line. A line index outside the text is a checked no-op.
class QorColorEditText {
public:
    QorColorEditText();
    QorColorEditText(const QorColorEditText&) = delete;
    QorColorEditText& operator=(const QorColorEditText&) = delete;

    int32_t GetLineCount() const { return static_cast<int32_t>(lines_.size()); }
    bool IsLine(int32_t line) const { return line >= 0 && line < GetLineCount(); }
    // The largest character count of any line.
    int32_t GetLongestLine() const { return longest_; }

    // Empty for an index outside the text.
    const std::u32string& GetLine(int32_t line) const;
    int32_t GetLength(int32_t line) const;
    const QorColorEditColors& GetColors(int32_t line) const;
    // The colour the painter uses: a colourer's short vector reads as the default colour past its end.
    QorColorEditColor GetColor(int32_t line, int32_t column) const;

    // Inserts before the index (the line count appends); the new lines are not coloured.
    void InsertLine(int32_t line, std::u32string text);
    void InsertLines(int32_t line, std::vector<std::u32string> texts);
    void RemoveLine(int32_t line);
    // Removes count lines from the index on (fewer when the text ends first); never the last one left.
    void RemoveLines(int32_t line, int32_t count);
    void SetLine(int32_t line, std::u32string text);
    // Back to one empty line.
    void Clear();

    // Installs a colourer without recolouring; none returns to the default colourer. A host's
    // colourer is not owned: the host resets it before its colourer goes.
    void SetColorizer(QorColorEditColorizer* colorizer);
    QorColorEditColorizer* GetColorizer() const { return colorizer_; }
    bool HasDefaultColorizer() const { return colorizer_ == &defaultColorizer_; }
    void ColorLine(int32_t line);
    void ColorLines(int32_t first, int32_t count);
    void ColorAll();

private:
    struct Line {
        std::u32string text;
        QorColorEditColors colors;
    };
    void Count(int32_t length, int32_t change);

    std::vector<Line> lines_;
    // How many lines have each length, so the longest line follows every change without a scan.
    std::vector<int32_t> lengthCounts_;
    int32_t longest_ = 0;
    QorColorEditColorizer defaultColorizer_;
    QorColorEditColorizer* colorizer_ = &defaultColorizer_;
};
