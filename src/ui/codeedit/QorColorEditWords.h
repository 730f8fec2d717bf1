#pragma once

#include "ui/codeedit/QorColorEditColorizer.h"

#include <cstdint>
#include <string>

// The word rules the program's keyword colourers share: a line splits into words at thirty
// punctuation characters (not the tab, digits, '_', '#' or '"'), and "//" turns itself and the
// rest of the line into a comment, quotes or not.
namespace QorColorEditWords {

bool IsDelimiter(char32_t c);
bool IsBlank(char32_t c);

// Calls paint(word, first) for every word of the line in order, the word trimmed of blanks at both
// ends and first the index of its first non-blank character. A word that ends in a tab or a
// carriage return is therefore painted where it stands.
template <typename Paint> void ForEachWord(const std::u32string& line, Paint paint) {
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = start;
        while (end < line.size() && !IsDelimiter(line[end]))
            ++end;
        size_t first = start;
        size_t last = end;
        while (first < last && IsBlank(line[first]))
            ++first;
        while (last > first && IsBlank(line[last - 1]))
            --last;
        paint(line.substr(first, last - first), first);
        start = end + 1;
    }
}

// The word as bytes for a look-up in an ASCII vocabulary; false when it holds any other character
// (no keyword can match it then).
bool ToAscii(const std::u32string& word, std::string& out, bool upperCase);

// Gives the comment colour to a "//" and everything after it.
void PaintComment(const std::u32string& line, QorColorEditColors& colors, QorColorEditColor comment);

} // namespace QorColorEditWords
