#pragma once

#include "ui/codeedit/QorColorEditColorizer.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// Colours shading-language source: a variable's first letter tells its type (b, n, f, c, v, t, s,
// m), so a word takes its type's colour; keywords, section headers, the type names and the
// built-in inputs take the colour of their group, and "//" comments are green. Case-sensitive.
// Colours are 0x00BBGGRR.
class QorShaderColorizer : public QorColorEditColorizer {
public:
    static constexpr int32_t kGroupCount = 16;
    static constexpr QorColorEditColor kDefaultColor = 0x000000u;
    static constexpr QorColorEditColor kCommentColor = 0x008000u;
    // b, n, f, c, v, t, s, m.
    static constexpr char kLetters[8] = {'b', 'n', 'f', 'c', 'v', 't', 's', 'm'};
    static constexpr QorColorEditColor kLetterColors[8] = {0x404040u, 0x600000u, 0x603000u, 0x000060u,
                                                           0x203000u, 0x002028u, 0x400030u, 0x003020u};
    // Groups 10..15 hold no words.
    static constexpr QorColorEditColor kGroupColors[kGroupCount] = {
        0xFF0000u, 0x808080u, 0xA00000u, 0xA06000u, 0x00008Cu, 0x507000u, 0x004050u, 0x800060u,
        0x006040u, 0x2020E0u, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u};

    struct Word {
        int32_t group;
        const char* word;
    };
    // The vocabulary, inserted in this order.
    static const std::array<Word, 66> kWords;

    QorShaderColorizer();
    ~QorShaderColorizer() override;

    void ColorLine(const std::u32string& line, QorColorEditColors& colors) override;
    virtual void AddKeyword(int32_t group, const std::string& word);
    // The first group holding the word, or -1.
    virtual int32_t FindGroup(const std::string& word) const;
    virtual bool IsKeyword(int32_t group, const std::string& word) const;

    int32_t GetWordCount(int32_t group) const;
    // The colour a trimmed word takes.
    QorColorEditColor WordColor(const std::u32string& word) const;

private:
    std::string Key(const std::string& word) const;

    std::array<std::set<std::string>, kGroupCount> groups_;
    bool caseInsensitive_ = false;
};
