/*
 * Checks the table of built-in shader functions in two ways. The first test flattens the registry
 * into one string and compares it with a fixture file kept beside this source, so a changed name,
 * prototype, parameter or help line shows up as a text difference. The second test pins chosen
 * entries, then walks the list to check that ids, return types, name prefixes and code sizes agree
 * with each other and with the separate row lookup by id.
 */
#include "shading/QorShaderFunction.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderType.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The registry as text: per entry "id, name, return type, parameter prefixes, prototype" with tabs,
// then each help line after a tab, as the fixture holds it.
std::string RegistryText(const QorShaderFunctionRegistry& registry) {
    std::string text;
    for (int32_t i = 0; i < registry.GetFunctionCount(); ++i) {
        const QorShaderFunction* f = registry.GetFunction(i);
        std::string parameters;
        for (int32_t p = 0; p < f->GetParameterCount(); ++p)
            parameters += QorShaderTypePrefix(f->GetParameter(p));
        text += std::to_string(f->GetId()) + "\t" + f->GetName().ToStdString() + "\t" +
                std::to_string(f->GetReturnType()) + "\t" + parameters + "\t" + f->GetPrototype().ToStdString() + "\n";
        for (int32_t h = 0; h < f->GetHelpLineCount(); ++h)
            text += "\t" + f->GetHelpLine(h).ToStdString() + "\n";
    }
    return text;
}

} // namespace

TEST(QorShaderFunctionRegistry, EveryTextMatchesTheFixture) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "fixtures" / "builtin_functions.txt";
    // Binary mode compares the bytes as stored. RegistryText ends its lines with a bare \n, so a
    // fixture saved with CRLF line ends would fail.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(RegistryText(QorShaderFunctionRegistry()), expected);
}

TEST(QorShaderFunctionRegistry, EntriesLookupsAndRanges) {
    const QorShaderFunctionRegistry registry;
    // Valid indexes run from 0 to 68, which is why index 69 must give null further down.
    ASSERT_EQ(registry.GetFunctionCount(), 69);
    const QorShaderFunction* first = registry.GetFunction(0);
    EXPECT_EQ(first->GetName(), QorString("if"));
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(first->GetReturnType(), 0);
    EXPECT_EQ(first->GetPrototype(), QorString(" if (boolean expression) { statments; } "));
    EXPECT_EQ(registry.FindFunction("fsin"), nullptr);
    // Names are matched by case, so "fsin" above finds nothing. The assertion stops the test
    // before the next line would dereference null.
    ASSERT_NE(registry.FindFunction("fSin"), nullptr);
    EXPECT_EQ(registry.FindFunction("fSin")->GetId(), 1306);
    // The two lookups are compared by address: both must lead to the same stored entry, not to
    // equal copies.
    EXPECT_EQ(registry.FindFunctionById(1306), registry.FindFunction("fSin"));
    EXPECT_EQ(registry.FindFunctionById(1412), nullptr);
    EXPECT_EQ(registry.GetFunction(69), nullptr);
    EXPECT_EQ(registry.FindFunction("vScatterIsotropic")->GetParameterCount(), 0);
    EXPECT_EQ(registry.FindFunction("fFresnelRT")->GetParameterCount(), 7);
    EXPECT_EQ(registry.FindFunction("cTextureSampleUVWFilter")->GetParameterCount(), 10);
    // Parameter types in call order, as type numbers: 6 is a texture, 3 a float, 2 an int and 1 a
    // bool, so these eight read as the prefixes "tffnfnbb".
    const int32_t filter[] = {6, 3, 3, 2, 3, 2, 1, 1};
    const QorShaderFunction* sampleFilter = registry.FindFunction("cTextureSampleFilter");
    for (int32_t p = 0; p < 8; ++p)
        EXPECT_EQ(sampleFilter->GetParameter(p), filter[p]);
    EXPECT_EQ(registry.FindFunction("vFaceForward")->GetParameter(2), QOR_SHADER_TYPE_VECTOR);
    EXPECT_EQ(registry.FindFunction("vSetX")->GetHelpLineCount(), 0);
    const QorShaderFunction* avg = registry.FindFunction("fColorAvg");
    // Pointer arithmetic from one entry to the next works only while these seven entries lie side
    // by side in one array with ids 1322 to 1328. Reordering them breaks this.
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ((avg + k)->GetId(), 1322 + k);
    // Starts at 1 because entry 0, "if", has id 0 and return type 0 and so does not follow the id
    // ranges below.
    for (int32_t i = 1; i < registry.GetFunctionCount(); ++i) {
        const QorShaderFunction* f = registry.GetFunction(i);
        const int32_t id = f->GetId();
        const int32_t expected = id < 1400   ? QOR_SHADER_TYPE_FLOAT
                                 : id < 1500 ? QOR_SHADER_TYPE_COLOR
                                             : QOR_SHADER_TYPE_VECTOR;
        EXPECT_EQ(f->GetReturnType(), expected) << f->GetName().ToStdString();
        EXPECT_EQ(QorShaderTypeFromPrefix(f->GetName().GetBuffer()), expected);
        // Ids 1412 to 1414 are a gap in the numbering, so lookups of 1412 and 1413 find nothing.
        EXPECT_FALSE(id >= 1412 && id <= 1414);
        EXPECT_EQ(QorShaderFindFunctionRow(id)->id, id);
        // A call takes 8 bytes plus 4 per parameter: 8 for vScatterIsotropic with none, 36 for
        // fFresnelRT with seven. An unknown id gives 0.
        EXPECT_EQ(QorShaderBuiltInSize(id), 8 + 4 * f->GetParameterCount());
    }
    EXPECT_EQ(QorShaderFindFunctionRow(1413), nullptr);
    EXPECT_EQ(QorShaderBuiltInSize(1413), 0);
    const QorShaderFunction fresh(1, 3, "fNew");
    EXPECT_EQ(fresh.GetPrototype(), QorString("VOID"));
}
