/*
 * Gives each character of a line a colour in two passes, first word by word and then the comment
 * over the top. Words are looked up in a set filled once by the constructor, and both filling and
 * lookup go through Key so that they agree on case.
 */
#include "editors/script/QorScriptColorizer.h"

#include "ui/codeedit/QorColorEditWords.h"

#include <algorithm>

QorScriptColorizer::QorScriptColorizer() {
    for (const char* word : kWords)
        AddKeyword(word);
}

QorScriptColorizer::~QorScriptColorizer() = default;

// Folds ASCII letters only and ignores the locale: "Load" becomes "LOAD", other bytes stay.
std::string QorScriptColorizer::Key(const std::string& word) const {
    std::string key = word;
    if (caseInsensitive_)
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return key;
}

void QorScriptColorizer::AddKeyword(const std::string& word) {
    keywords_.insert(Key(word));
}

bool QorScriptColorizer::IsKeyword(const std::string& word) const {
    return keywords_.count(Key(word)) != 0;
}

// The keyword test comes last, so a constant that is also in the vocabulary takes the keyword
// colour. Words that ToAscii refuses keep the default.
QorColorEditColor QorScriptColorizer::WordColor(const std::u32string& word) const {
    std::string ascii;
    if (word.empty() || !QorColorEditWords::ToAscii(word, ascii, false))
        return kDefaultColor;
    QorColorEditColor color = kDefaultColor;
    const std::string upper = Key(ascii);
    if (upper == "TRUE" || upper == "FALSE")
        color = kConstantColor;
    if (IsKeyword(ascii))
        color = kKeywordColor;
    return color;
}

void QorScriptColorizer::ColorLine(const std::u32string& line, QorColorEditColors& colors) {
    if (line.empty()) {
        // Swapping with a temporary also releases the storage, which clear() would keep.
        QorColorEditColors().swap(colors);
        return;
    }
    colors.assign(line.size(), kDefaultColor);
    QorColorEditWords::ForEachWord(line, [&](const std::u32string& word, size_t first) {
        const QorColorEditColor color = WordColor(word);
        std::fill_n(colors.begin() + static_cast<std::ptrdiff_t>(first), word.size(), color);
    });
    // Must follow the words, or keywords inside a comment would keep their own colour.
    QorColorEditWords::PaintComment(line, colors, kCommentColor);
}
