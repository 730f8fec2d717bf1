// The script colourer: keywords ignoring case, the two constants, comments, and the vocabulary as
// data.

#include "editors/script/QorScriptColorizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>

namespace {

using Colors = QorColorEditColors;
constexpr QorColorEditColor kBlack = 0x000000u;
constexpr QorColorEditColor kKeyword = 0xFA0000u;
constexpr QorColorEditColor kConstant = 0x405080u;
constexpr QorColorEditColor kGreen = 0x008000u;

// A new colorizer for each call means no case can depend on words added or lines coloured by
// another.
Colors Color(const std::u32string& line) {
    QorScriptColorizer colorizer;
    Colors colors;
    colorizer.ColorLine(line, colors);
    return colors;
}

// Expands (count, colour) pairs to one entry per character: {4, kKeyword}, {8, kBlack}, {4,
// kGreen} gives 16 entries, the length of "move -x 1.5 // c".
Colors Runs(std::initializer_list<std::pair<int, QorColorEditColor>> runs) {
    Colors colors;
    for (const auto& [count, color] : runs)
        colors.insert(colors.end(), static_cast<size_t>(count), color);
    return colors;
}

TEST(QorScriptColorizer, ColoursOfTheLinesThatMatter) {
    struct Case {
        std::u32string line;
        Colors colors;
    };
    // "selected" stays black throughout because a keyword must match the whole word, not its
    // start. A lone slash opens no comment, and a trailing carriage return still takes an entry of
    // its own. The odd spellings, such as "enviorment", are the vocabulary's own and must stay as
    // they are.
    const Case cases[] = {
        {U"SELECT", Runs({{6, kKeyword}})},
        {U"Select", Runs({{6, kKeyword}})},
        {U"select", Runs({{6, kKeyword}})},
        {U"selected", Runs({{8, kBlack}})},
        {U"move -x 1.5 // c", Runs({{4, kKeyword}, {8, kBlack}, {4, kGreen}})},
        {U"True", Runs({{4, kConstant}})},
        {U"FALSE", Runs({{5, kConstant}})},
        {U"1/2", Runs({{3, kBlack}})},
        {U"\tselect", Runs({{1, kBlack}, {6, kKeyword}})},
        {U"enviorment cooef mediadistanc",
         Runs({{10, kKeyword}, {1, kBlack}, {5, kKeyword}, {1, kBlack}, {12, kKeyword}})},
        {U"select\r", Runs({{6, kKeyword}, {1, kBlack}})},
    };
    for (const Case& c : cases) {
        // Narrowing each char32_t to char loses nothing while the lines above are ASCII; the name
        // only labels a failure.
        const std::string name(c.line.begin(), c.line.end());
        EXPECT_EQ(Color(c.line), c.colors) << name;
    }
    EXPECT_TRUE(Color(U"").empty());
}

TEST(QorScriptColorizer, VocabularyIsDistinctIgnoringCase) {
    // Words that differ only in case fall together here, so the size counts spellings regardless
    // of case.
    std::set<std::string> upper;
    for (const char* word : QorScriptColorizer::kWords) {
        std::string w(word);
        // The unsigned char parameter matters: std::toupper is undefined for negative values other
        // than EOF.
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::toupper(c); });
        upper.insert(w);
    }
    EXPECT_EQ(upper.size(), 404u);
    EXPECT_STREQ(QorScriptColorizer::kWords.front(), "time");
    EXPECT_STREQ(QorScriptColorizer::kWords.back(), "submaxerror");
    QorScriptColorizer colorizer;
    EXPECT_EQ(colorizer.GetKeywordCount(), 404);
    // Inserting every word again, in any case, adds nothing.
    for (const char* word : QorScriptColorizer::kWords)
        colorizer.AddKeyword(word);
    colorizer.AddKeyword("POLYCUBE");
    EXPECT_EQ(colorizer.GetKeywordCount(), 404);
    EXPECT_TRUE(colorizer.IsKeyword("polycube"));
    // The constants are kept apart from the keywords, which is how "True" gets kConstant in the
    // table above.
    EXPECT_FALSE(colorizer.IsKeyword("true"));
}

TEST(QorScriptColorizer, RandomLinesGiveOneColourPerCharacter) {
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 random(116);
    const std::u32string alphabet = U"selctmove/ \t\r-.1TRUEfalse\u00e9";
    QorScriptColorizer colorizer;
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 39, so empty lines are tried too.
        std::u32string line(random() % 40, U' ');
        for (char32_t& c : line)
            c = alphabet[random() % alphabet.size()];
        Colors colors;
        colorizer.ColorLine(line, colors);
        ASSERT_EQ(colors.size(), line.size());
    }
}

} // namespace
