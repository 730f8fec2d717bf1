// Every compile ends, whatever the source: broken statements at the end of a section, sources full
// of errors, and broken copies of every shipped shader, each compiled section by section as the
// shader resource does, hand over a bounded list of messages.

#include "CompilerTestSupport.h"
#include "support/ShaderSourceVariants.h"

#include "engine/QorShippedShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace shader_test;

namespace {

// The compiler the shader resource compiles with while a test runs.
struct ResourceCompiler {
    QorShaderCompiler compiler;
    ResourceCompiler() { QorShader::SetCompiler(&compiler); }
    ~ResourceCompiler() { QorShader::SetCompiler(nullptr); }
};

std::string ShadingFixture(const std::string& name) {
    const std::string path = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/fixtures/" + name;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Compiles the section and checks what every compile hands over: a bounded list that ends with
// the result line.
std::vector<QorShaderMessage> CompileBounded(QorShaderCompiler& compiler, QorShader& shader, int32_t section) {
    std::vector<uint8_t> code;
    std::vector<QorShaderMessage> messages;
    const bool ok = compiler.Compile(shader, section, &code, &messages);
    EXPECT_LE(messages.size(), static_cast<size_t>(QorShaderCompiler::kMaxMessages));
    EXPECT_FALSE(messages.empty());
    if (!messages.empty()) {
        EXPECT_EQ(messages.back().text.ToStdString(), ok ? " Result: Succeeded" : " Result: FAILED");
    }
    return messages;
}

TEST(QorShaderCompilerEnds, TheRunawayFixtureCompilesToItsErrors) {
    QorShaderCompiler compiler;
    QorShader shader;
    const std::string text = ShadingFixture("shader-compile-runaway.txt");
    ASSERT_FALSE(text.empty());
    SetSource(shader, shader_variants::Lines(text));
    // No displacement section: the compile fails without a message of its own.
    EXPECT_EQ(CompileBounded(compiler, shader, QOR_SHADER_SECTION_DISPLACEMENT).size(), 5u);
    // The ambient section is a "return" with nothing after it (the rest of its line is a comment).
    EXPECT_EQ(Errors(CompileBounded(compiler, shader, QOR_SHADER_SECTION_SURFACE_AMBIENT)),
              (std::vector<std::string>{"3: Error P0500: Failed parsing expression",
                                        "3: Error P0013: Failed parsing \"return\" statement"}));
    for (int32_t section = QOR_SHADER_SECTION_SURFACE_LIGHT; section <= QOR_SHADER_SECTION_ALL; ++section) {
        SCOPED_TRACE(section);
        CompileBounded(compiler, shader, section);
    }
    EXPECT_FALSE(Errors(CompileBounded(compiler, shader, QOR_SHADER_SECTION_ALL)).empty());

    // Through the shader resource, as the shader page's "Compile" and the shaders words compile.
    ResourceCompiler installed;
    EXPECT_EQ(shader.Compile(), 0);
    const std::vector<std::string> texts = Texts(installed.compiler.GetWholeTextMessages());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), " Result: FAILED");
    EXPECT_FALSE(shader.IsPresent(QOR_SHADER_SECTION_SURFACE_AMBIENT));
}

// A statement the tokens end inside, first or last in its section, fails with its messages.
TEST(QorShaderCompilerEnds, AStatementCutOffByTheEndOfItsSectionFails) {
    struct Case {
        std::vector<std::string> source;
        int32_t section;
        std::vector<std::string> errors;
    };
    const std::string ret = "Error P0500: Failed parsing expression";
    const std::string retFailed = "Error P0013: Failed parsing \"return\" statement";
    const Case cases[] = {
        {{"#surfaceAmbient", "return"}, QOR_SHADER_SECTION_SURFACE_AMBIENT, {"1: " + ret, "1: " + retFailed}},
        {{"#surfaceAmbient", "return", ""}, QOR_SHADER_SECTION_SURFACE_AMBIENT, {"1: " + ret, "1: " + retFailed}},
        {{"#surfaceAmbient", "return", "#surfaceLight", "return cRED;"},
         QOR_SHADER_SECTION_SURFACE_AMBIENT,
         {"1: " + ret, "1: " + retFailed}},
        {{"return"}, QOR_SHADER_SECTION_ALL, {"0: " + ret, "0: " + retFailed}},
        {{"#surfaceAmbient", "fA ="},
         QOR_SHADER_SECTION_SURFACE_AMBIENT,
         {"1: Error P0008: Failed parsing undeclared assignment"}},
        {{"#surfaceAmbient", "if"},
         QOR_SHADER_SECTION_SURFACE_AMBIENT,
         {"-1: Error P0400: Expected \"(\" not found", "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"#surfaceAmbient", "if ("},
         QOR_SHADER_SECTION_SURFACE_AMBIENT,
         {"1: Error P0401: Failed parsing expression", "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"#surfaceAmbient", "return ("}, QOR_SHADER_SECTION_SURFACE_AMBIENT, {"1: " + ret, "1: " + retFailed}},
        {{"#surfaceAmbient", "fA = fSin("},
         QOR_SHADER_SECTION_SURFACE_AMBIENT,
         {"1: Error P0122: Expression syntax error (operators)",
          "1: Error P0008: Failed parsing undeclared assignment"}},
    };
    QorShaderCompiler compiler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.back());
        QorShader shader;
        SetSource(shader, c.source);
        EXPECT_EQ(Errors(CompileBounded(compiler, shader, c.section)), c.errors);
    }
}

// A source of more errors than the list keeps: the first ones, then one line saying the rest were
// left out, then the step's FAILED line and the closing lines; the next compile keeps its own again.
TEST(QorShaderCompilerEnds, ManyErrorsKeepTheFirstAndSayTheRestWereLeftOut) {
    struct Case {
        const char* line;
        const char* failedStep;
    };
    const Case cases[] = {{"1;", " * Parser: FAILED"}, {"&", " * Tokenizer: FAILED"}};
    QorShaderCompiler compiler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QorShader shader;
        SetSource(shader, std::vector<std::string>(3 * QorShaderCompiler::kMaxErrors, c.line));
        const std::vector<QorShaderMessage> messages = CompileBounded(compiler, shader, QOR_SHADER_SECTION_ALL);
        EXPECT_EQ(Errors(messages).size(), static_cast<size_t>(QorShaderCompiler::kMaxErrors));
        const std::vector<std::string> texts = Texts(messages);
        const auto leftOut = std::find(texts.begin(), texts.end(), QorShaderCompiler::kErrorsLeftOut);
        ASSERT_NE(leftOut, texts.end());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), QorShaderCompiler::kErrorsLeftOut), 1);
        EXPECT_EQ(std::vector<std::string>(leftOut + 1, texts.end()),
                  (std::vector<std::string>{c.failedStep, " --- Finished Compiling --- ", "", " Result: FAILED"}));
        EXPECT_EQ(Errors(messages).back(),
                  std::to_string(QorShaderCompiler::kMaxErrors - 1) + ": " +
                      (c.line[0] == '1' ? "Error P0005: Unexpected integer value" : "Error T0001: Syntax error"));
    }
    EXPECT_EQ(CompileErrors(compiler, {"1;"}), std::vector<std::string>{"0: Error P0005: Unexpected integer value"});
}

// Each shipped shader, cut at each blank and line break and with each ";" removed, compiles section
// by section to an end and a bounded list.
TEST(QorShaderCompilerEnds, EveryBrokenCopyOfAShippedShaderEnds) {
    QorShaderCompiler compiler;
    std::set<std::string> sources;
    for (int32_t i = 0; i < QorShippedShaders::GetCount(); ++i)
        sources.insert(QorShippedShaders::Get(i)->source);
    ASSERT_GE(sources.size(), 3u);
    size_t copies = 0;
    for (const std::string& source : sources) {
        for (const std::string& copy : shader_variants::BrokenCopies(source)) {
            SCOPED_TRACE(copy);
            QorShader shader;
            SetSource(shader, shader_variants::Lines(copy));
            for (int32_t section = 0; section <= QOR_SHADER_SECTION_ALL; ++section)
                CompileBounded(compiler, shader, section);
            ++copies;
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(copies, 300u);
}

} // namespace
