// The shading-language colourer: the colour of every character for the lines that matter, the
// vocabulary as data, and random lines that must always give one colour per character.

#include "editors/shader/QorShaderColorizer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Colors = QorColorEditColors;
constexpr QorColorEditColor kShaderBlack = 0x000000u;
constexpr QorColorEditColor kBlue = 0xFF0000u;
constexpr QorColorEditColor kShaderGreen = 0x008000u;
constexpr QorColorEditColor kInt = 0x600000u;
constexpr QorColorEditColor kFloat = 0x603000u;
constexpr QorColorEditColor kVector = 0x203000u;
constexpr QorColorEditColor kBuiltIn = 0x2020E0u;

Colors ShaderColor(const std::u32string& line) {
    QorShaderColorizer colorizer;
    Colors colors{1, 2, 3};
    colorizer.ColorLine(line, colors);
    return colors;
}

// Runs of colour: (count, colour) pairs written out.
Colors ShaderRuns(std::initializer_list<std::pair<int, QorColorEditColor>> runs) {
    Colors colors;
    for (const auto& [count, color] : runs)
        colors.insert(colors.end(), static_cast<size_t>(count), color);
    return colors;
}

TEST(QorShaderColorizer, ColoursOfTheLinesThatMatter) {
    struct Case {
        std::u32string line;
        Colors colors;
    };
    const Case cases[] = {
        {U"return", ShaderRuns({{6, kBlue}})},
        {U"#surfaceLight", ShaderRuns({{13, kBlue}})},
        // Case-sensitive: no group, and R picks no type letter.
        {U"Return", ShaderRuns({{6, kShaderBlack}})},
        {U"vNormal", ShaderRuns({{7, kBuiltIn}})},
        {U"vMyVector", ShaderRuns({{9, kVector}})},
        {U"nCount = 3; // x", ShaderRuns({{6, kInt}, {6, kShaderBlack}, {4, kShaderGreen}})},
        // A single slash opens nothing.
        {U"fA / fB", ShaderRuns({{2, kFloat}, {3, kShaderBlack}, {2, kFloat}})},
        {U"\tif", ShaderRuns({{1, kShaderBlack}, {2, kBlue}})},
        // for is a keyword although it starts with f; fTime is a built-in, fOpacity a user float.
        {U"for fTime fOpacity", ShaderRuns({{3, kBlue}, {1, kShaderBlack}, {5, kBuiltIn}, {1, kShaderBlack}, {8, kFloat}})},
        {U"0.5", ShaderRuns({{3, kShaderBlack}})},
        {U"//", ShaderRuns({{2, kShaderGreen}})},
        {U"x/y//z/", ShaderRuns({{3, kShaderBlack}, {4, kShaderGreen}})},
        // Quotes do not protect a comment.
        {U"\"a//b\"", ShaderRuns({{2, kShaderBlack}, {4, kShaderGreen}})},
    };
    for (const Case& c : cases) {
        const std::string name(c.line.begin(), c.line.end());
        EXPECT_EQ(ShaderColor(c.line), c.colors) << name;
    }
}

TEST(QorShaderColorizer, AnEmptyLineGivesAnEmptyVector) {
    EXPECT_TRUE(ShaderColor(U"").empty());
}

// A word that ends in a tab or a carriage return (a file written on another system) keeps its
// colour on its own characters.
TEST(QorShaderColorizer, TrailingTabOrCarriageReturnColoursTheSameCharacters) {
    const Colors plain = ShaderColor(U"fX = nY");
    Colors withReturn = ShaderColor(U"fX = nY\r");
    ASSERT_EQ(withReturn.size(), plain.size() + 1);
    EXPECT_EQ(withReturn.back(), kShaderBlack);
    withReturn.pop_back();
    EXPECT_EQ(withReturn, plain);
    EXPECT_EQ(ShaderColor(U"fX\t+ 1"), ShaderRuns({{2, kFloat}, {4, kShaderBlack}}));
}

TEST(QorShaderColorizer, VocabularyIsSixtySixWordsInOrderWithoutRepeats) {
    const auto& words = QorShaderColorizer::kWords;
    ASSERT_EQ(words.size(), 66u);
    EXPECT_STREQ(words.front().word, "if");
    EXPECT_STREQ(words[4].word, "#version");
    EXPECT_STREQ(words[16].word, "bBool");
    EXPECT_STREQ(words.back().word, "cOutPhotonContinue");
    std::set<std::string> distinct;
    int32_t previousGroup = 0;
    for (const auto& w : words) {
        distinct.insert(w.word);
        EXPECT_GE(w.group, previousGroup) << w.word;
        previousGroup = w.group;
    }
    EXPECT_EQ(distinct.size(), 66u);

    QorShaderColorizer colorizer;
    const int32_t expected[QorShaderColorizer::kGroupCount] = {16, 1, 1, 5, 1, 1, 1, 1, 1, 38, 0, 0, 0, 0, 0, 0};
    for (int32_t g = 0; g < QorShaderColorizer::kGroupCount; ++g)
        EXPECT_EQ(colorizer.GetWordCount(g), expected[g]) << g;
    EXPECT_EQ(colorizer.FindGroup("fTime"), 9);
    EXPECT_EQ(colorizer.FindGroup("fTimes"), -1);
    EXPECT_TRUE(colorizer.IsKeyword(3, "fAdd"));
    EXPECT_FALSE(colorizer.IsKeyword(0, "fAdd"));
    // A word already present is not added twice.
    colorizer.AddKeyword(0, "if");
    EXPECT_EQ(colorizer.GetWordCount(0), 16);
}

TEST(QorShaderColorizer, RandomLinesGiveOneColourPerCharacter) {
    std::mt19937 random(91);
    const std::u32string alphabet = U"fnbcvtsm#/ \t\r()=;.,0123456789abcXYZ\"\u00e9\U0001F600";
    QorShaderColorizer colorizer;
    for (int i = 0; i < 2000; ++i) {
        std::u32string line(random() % 40, U' ');
        for (char32_t& c : line)
            c = alphabet[random() % alphabet.size()];
        Colors colors;
        colorizer.ColorLine(line, colors);
        ASSERT_EQ(colors.size(), line.size());
    }
}

} // namespace
