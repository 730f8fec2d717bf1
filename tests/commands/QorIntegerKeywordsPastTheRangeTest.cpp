// An integer keyword given a number that has no integer (not finite, or past the 64-bit range its
// truncation takes) used to store the 0 of its conversion and answer Success. Every keyword refuses
// it now with its own text and keeps its value; plain digits still wrap in 32 bits.

#include "commands/CommandsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

struct IntegerKeyword {
    std::vector<std::string> setup;
    std::string word; // the line up to the value
    std::string refused;
};

class QorIntegerKeywordsPastTheRangeTest : public CommandsFixture {
protected:
    void Build(const std::vector<std::string>& setup) {
        ASSERT_TRUE(Run("new").done);
        for (const std::string& line : setup)
            ASSERT_TRUE(Run(line).done) << line;
    }
};

TEST_F(QorIntegerKeywordsPastTheRangeTest, EveryIntegerKeywordRefusesANumberWithoutAnIntegerAndKeepsItsValue) {
    const std::string hundred(100, '0');
    const std::string longFloat = "1" + hundred + hundred + hundred + std::string(99, '0') + ".5";
    // 10^399 + 2, which wraps to 2: 10^399 is a multiple of 2^32.
    const std::string longInteger = "1" + hundred + hundred + hundred + std::string(98, '0') + "2";
    const std::vector<std::string> values = {"1e309", "-1e309", "1e39", longFloat};
    const std::string kInt = "Int value expected.";
    const std::vector<IntegerKeyword> keywords = {
        {{"create polycube \"C\""}, "trsetvalue widthsegments", kInt},
        {{"create polyplane \"P\""}, "trsetvalue depthsegments", kInt},
        {{"create polycube \"C\"", "tradd subdivide"}, "trsetvalue iterations", kInt},
        {{"create lightpoint \"L\""}, "trsetvalue samplesmin", kInt},
        {{"create lightsky \"S\""}, "trsetvalue skysamples", kInt},
        {{"create lightpoint \"L\""}, "trsetvalue lightfx.glowstarpoints", kInt},
        {{"materials.create Gold"}, "materials.mediamaxaa", kInt},
        {{"textures.create Wood", "textures.type 2dnoise"}, "textures.setvalue depth", kInt},
    };
    for (const IntegerKeyword& keyword : keywords) {
        SCOPED_TRACE(keyword.word);
        Build(keyword.setup);
        const std::vector<uint8_t> before = Scene();
        const int32_t records = global.GetHistory().GetUndoCount();
        for (const std::string& value : values) {
            SCOPED_TRACE(value.substr(0, 12));
            const Outcome outcome = Run(keyword.word + " " + value);
            EXPECT_FALSE(outcome.done);
            EXPECT_EQ(outcome.text, keyword.refused);
            EXPECT_TRUE(Scene() == before) << "the refused value changed the scene";
            EXPECT_EQ(global.GetHistory().GetUndoCount(), records);
        }
        // Plain digits wrap as they always did: the key takes 2.
        const Outcome wrapped = Run(keyword.word + " " + longInteger);
        EXPECT_TRUE(wrapped.done) << wrapped.text;
        const std::vector<uint8_t> two = Scene();
        ASSERT_TRUE(Run(keyword.word + " 2").done);
        EXPECT_TRUE(Scene() == two) << "the wrapped integer is not 2";
    }
}

} // namespace
