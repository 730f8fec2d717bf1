// The exporters never write a number their readers refuse: a cube too big for the format's numbers
// (a float past its range is infinite) is refused with the word's failure text, nothing is
// written and a file of the same name stays as it was. What an exporter does write holds no "inf"
// or "nan".

#include "commands/CommandsTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace export_non_finite_test {

using commands_test::CommandsFixture;
using commands_test::Outcome;

class QorExportNonFiniteTest : public CommandsFixture {};

std::string Lower(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST_F(QorExportNonFiniteTest, NumbersPastTheFormatAreRefusedAndWriteNothing) {
    const struct {
        const char* word;
        const char* file;
        const char* failure;
    } exports[] = {
        {"exportase", "huge.ase", "Failed to write 3D Studio MAX ASE File."},
        {"exportstl -binary", "huge-binary.stl", "Failed to write  Stereolithography STL File."},
        {"exportstl -ascii", "huge-ascii.stl", "Failed to write  Stereolithography STL File."},
    };
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } scenes[] = {
        {"collapsed cube of width 1e308", {"create polycube \"Keep\"", "trsetvalue width 1e308", "trcollapse"}},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ASSERT_TRUE(Run("new").done);
        for (const std::string& line : scene.lines)
            ASSERT_TRUE(Run(line).done) << line;
        for (const auto& row : exports) {
            SCOPED_TRACE(row.word);
            const std::string path = Path(row.file);
            vantor_test::WriteBytes(path, {'o', 'l', 'd'});
            const Outcome outcome = Run(std::string(row.word) + " -file \"" + path + "\"");
            EXPECT_FALSE(outcome.done);
            EXPECT_EQ(outcome.text, row.failure);
            EXPECT_EQ(vantor_test::ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
        }
        // OBJ keeps doubles: a width past a float is written; what is not finite is refused.
        const std::string obj = Path("huge.obj");
        std::remove(obj.c_str());
        const Outcome outcome = Run("exportobj -file \"" + obj + "\"");
        if (outcome.done) {
            const std::string text = Lower(obj);
            EXPECT_EQ(text.find("inf"), std::string::npos);
            EXPECT_EQ(text.find("nan"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.text, "Failed to write Wavefront OBJ Object File.");
            EXPECT_FALSE(std::filesystem::exists(obj));
        }
    }
}

// A cube of an ordinary size still exports in every format.
TEST_F(QorExportNonFiniteTest, OrdinaryValuesStillExport) {
    ASSERT_TRUE(Run("create polycube \"Keep\"").done);
    for (const char* word : {"exportase", "exportstl -binary", "exportstl -ascii", "exportobj"}) {
        const std::string path = Path("ordinary.out");
        const Outcome outcome = Run(std::string(word) + " -file \"" + path + "\"");
        EXPECT_TRUE(outcome.done) << word << ": " << outcome.text;
    }
}

} // namespace export_non_finite_test
