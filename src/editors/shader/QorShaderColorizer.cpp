/*
 * Colours shader source one line at a time. The constructor files the keyword table into groups,
 * and ColorLine then layers its result: default colour, word colours, comment colour. WordColor
 * picks a word's colour from its first letter unless the word belongs to a keyword group.
 */
#include "editors/shader/QorShaderColorizer.h"

#include "ui/codeedit/QorColorEditWords.h"

#include <algorithm>

// The number is the group, used as index into both groups_ and kGroupColors. The array size has to
// be raised when words are added.
const std::array<QorShaderColorizer::Word, 66> QorShaderColorizer::kWords = {{
    {0, "if"},
    {0, "else"},
    {0, "for"},
    {0, "return"},
    {0, "#version"},
    {0, "#displacement"},
    {0, "#surfaceAmbient"},
    {0, "#surfaceLight"},
    {0, "#mediaAmbient"},
    {0, "#mediaLight"},
    {0, "#GIPhoton"},
    {0, "#GIRadiance"},
    {0, "#GIMedia"},
    {0, "#GIEmitter"},
    {0, "true"},
    {0, "false"},
    {1, "bBool"},
    {2, "nInt"},
    {3, "fFloat"},
    {3, "fAdd"},
    {3, "fSub"},
    {3, "fMul"},
    {3, "fDiv"},
    {4, "cColor"},
    {5, "vVector"},
    {6, "tTexture"},
    {7, "sShader"},
    {8, "mMaterial"},
    {9, "bOutPhotonCaustics"},
    {9, "bOutPhotonStore"},
    {9, "nLevel"},
    {9, "fTime"},
    {9, "fDeltaTime"},
    {9, "fEta"},
    {9, "fWeight"},
    {9, "fSurfaceU0"},
    {9, "fSurfaceV0"},
    {9, "fSurfaceW0"},
    {9, "fSurfaceU1"},
    {9, "fSurfaceV1"},
    {9, "fSurfaceW1"},
    {9, "fSurfaceU2"},
    {9, "fSurfaceV2"},
    {9, "fSurfaceW2"},
    {9, "fSurfaceU3"},
    {9, "fSurfaceV3"},
    {9, "fSurfaceW3"},
    {9, "fSubsurfaceG"},
    {9, "fOutPhotonDistance"},
    {9, "vOrigin"},
    {9, "vDir"},
    {9, "vSurface"},
    {9, "vNormal"},
    {9, "vGeoNormal"},
    {9, "vLight"},
    {9, "vLightDir"},
    {9, "vPoint"},
    {9, "vOutPhotonDir"},
    {9, "cSurface"},
    {9, "cLight"},
    {9, "cLightAmbient"},
    {9, "cSubsurfaceRadiance"},
    {9, "cSubsurfaceScattering"},
    {9, "cSubsurfaceAbsorption"},
    {9, "cOutPhotonStore"},
    {9, "cOutPhotonContinue"},
}};

QorShaderColorizer::QorShaderColorizer() {
    for (const Word& word : kWords)
        AddKeyword(word.group, word.word);
}

QorShaderColorizer::~QorShaderColorizer() = default;

// Insertion and lookup both pass through here, so they fold case alike: with caseInsensitive_ set,
// "fTime" is stored and sought as "FTIME". Just a to z are folded, independent of locale.
std::string QorShaderColorizer::Key(const std::string& word) const {
    std::string key = word;
    if (caseInsensitive_)
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return key;
}

void QorShaderColorizer::AddKeyword(int32_t group, const std::string& word) {
    // A group out of range is ignored without notice.
    if (group >= 0 && group < kGroupCount)
        groups_[static_cast<size_t>(group)].insert(Key(word));
}

int32_t QorShaderColorizer::FindGroup(const std::string& word) const {
    const std::string key = Key(word);
    // Groups are searched in ascending order, so a word present in several takes the lowest.
    for (int32_t g = 0; g < kGroupCount; ++g)
        if (groups_[static_cast<size_t>(g)].count(key) != 0)
            return g;
    return -1;
}

bool QorShaderColorizer::IsKeyword(int32_t group, const std::string& word) const {
    return group >= 0 && group < kGroupCount && groups_[static_cast<size_t>(group)].count(Key(word)) != 0;
}

int32_t QorShaderColorizer::GetWordCount(int32_t group) const {
    return group >= 0 && group < kGroupCount ? static_cast<int32_t>(groups_[static_cast<size_t>(group)].size()) : 0;
}

QorColorEditColor QorShaderColorizer::WordColor(const std::u32string& word) const {
    QorColorEditColor color = kDefaultColor;
    if (word.empty())
        return color;
    // The first letter is compared case-sensitively, whatever caseInsensitive_ says.
    for (size_t i = 0; i < 8; ++i)
        if (word[0] == static_cast<char32_t>(kLetters[i]))
            color = kLetterColors[i];
    std::string ascii;
    // A keyword group overrides the letter colour: "fTime" ends with the colour of group 9. A word
    // that does not convert to ASCII keeps the colour it has so far.
    if (QorColorEditWords::ToAscii(word, ascii, false)) {
        const int32_t group = FindGroup(ascii);
        if (group >= 0)
            color = kGroupColors[group];
    }
    return color;
}

void QorShaderColorizer::ColorLine(const std::u32string& line, QorColorEditColors& colors) {
    if (line.empty()) {
        // Swapping with a temporary also releases the old storage, which clear() would keep.
        QorColorEditColors().swap(colors);
        return;
    }
    // Each character of the line has one entry, so positions in the line index colors directly.
    colors.assign(line.size(), kDefaultColor);
    QorColorEditWords::ForEachWord(line, [&](const std::u32string& word, size_t first) {
        const QorColorEditColor color = WordColor(word);
        // A word of 5 characters starting at 4 fills entries 4 to 8.
        std::fill_n(colors.begin() + static_cast<std::ptrdiff_t>(first), word.size(), color);
    });
    // Painting comments last lets their colour replace that of keywords inside them.
    QorColorEditWords::PaintComment(line, colors, kCommentColor);
}
