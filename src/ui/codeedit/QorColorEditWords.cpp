/*
 * Classifies characters, turns words into ASCII for keyword look-ups and paints comments over a
 * colour vector. The functions keep no state, and PaintComment overwrites whatever colours stood
 * there, so it has to run after the keywords are painted.
 */
#include "ui/codeedit/QorColorEditWords.h"

#include <algorithm>
#include <string_view>

namespace {
constexpr std::u32string_view kDelimiters = U" ~`!@$%^&*()-+=[]{}\\|:;'<>,./?";
} // namespace

bool QorColorEditWords::IsDelimiter(char32_t c) {
    return kDelimiters.find(c) != std::u32string_view::npos;
}

bool QorColorEditWords::IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\v' || c == U'\f';
}

// On false, out still holds the characters before the offending one, so it must not be used.
bool QorColorEditWords::ToAscii(const std::u32string& word, std::string& out, bool upperCase) {
    out.clear();
    out.reserve(word.size());
    for (char32_t c : word) {
        if (c == 0 || c > 0x7F)
            return false;
        char b = static_cast<char>(c);
        if (upperCase && b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        out.push_back(b);
    }
    return true;
}

void QorColorEditWords::PaintComment(const std::u32string& line, QorColorEditColors& colors,
                                     QorColorEditColor comment) {
    int32_t run = 0;
    for (size_t i = 0; i < line.size() && i < colors.size(); ++i) {
        run = line[i] == U'/' ? run + 1 : 0;
        if (run == 2) {
            // i stands on the second slash, so the fill starts one earlier: in "a//b" i is 2 and
            // colours change from 1 on.
            std::fill(colors.begin() + static_cast<std::ptrdiff_t>(i - 1), colors.end(), comment);
            return;
        }
    }
}
