/*
 * Feeds random and damaged shader sources to the compiler and checks that every compile ends in a
 * consistent result. One test strings vocabulary words into lines, another makes small edits to a
 * source known to compile; both pass the shader to a shared check that compiles each section and
 * then the whole text. The generators have fixed seeds and run on from round to round, so a traced
 * round number leads back to the same source when the same build runs the test again.
 */
#include "CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace shader_test;

namespace {

// Mixes typed names, built-ins, keywords, brackets, operators and directives with words that break
// the tokenizer on their own, such as "&". The line break is listed twice to double its chance: 2
// words in 55.
const char* const kVocabulary[] = {"fA",
                                   "fB",
                                   "nC",
                                   "bD",
                                   "cE",
                                   "vF",
                                   "tG",
                                   "fPI",
                                   "cRED",
                                   "vX",
                                   "tNULL",
                                   "fSin",
                                   "fPow",
                                   "cColor",
                                   "vCross",
                                   "cTextureSample",
                                   "fFresnel",
                                   "vScatterIsotropic",
                                   "if",
                                   "else",
                                   "return",
                                   "x",
                                   "Float",
                                   "1",
                                   "2.5",
                                   "true",
                                   "(",
                                   ")",
                                   "{",
                                   "}",
                                   "=",
                                   "==",
                                   "!=",
                                   "<",
                                   ">",
                                   "<=",
                                   ">=",
                                   "!",
                                   "&&",
                                   "||",
                                   "+",
                                   "-",
                                   "*",
                                   "/",
                                   ";",
                                   ",",
                                   "#surfaceAmbient",
                                   "#surfaceLight",
                                   "#version",
                                   "#GIEmitter",
                                   "\n",
                                   "\n",
                                   "//",
                                   ".",
                                   "&"};

// The starting point for the mutations. Each section assigns its own variables or uses built-ins
// only, so neither depends on the other.
const std::vector<std::string> kValid = {
    "#surfaceAmbient",
    "fA = 1.0; nB = 2 * 3 + 4;",
    "bC = (fA < 2.0) && !(nB == 10);",
    "cD = cBLACK;",
    "if (bC) { cD = cColor(fA, 0.5, fSin(30.0), 1.0); } else { cD = cRED * 0.5; }",
    "vE = vNorm(vCross(vX, vY)) / 2.0;",
    "fK = 0.0; fT = 0.0; fR = fFresnel(vNormal, vDir, fEta, fK, fT);",
    "return cD + cSurface * fVectorZ(vE);",
    "#surfaceLight",
    "return cLight * fVectorDot(vNormal, vLightDir);",
};

// What every compile must hold: a failure says why, and handed-out code passes the checker.
void CheckCompile(QorShaderCompiler& compiler, QorShader& shader) {
    // The bound is inclusive: QOR_SHADER_SECTION_ALL comes after the single sections and compiles
    // the whole text.
    for (int32_t section = 0; section <= QOR_SHADER_SECTION_ALL; ++section) {
        std::vector<uint8_t> code;
        std::vector<QorShaderMessage> messages;
        const bool ok = compiler.Compile(shader, section, &code, &messages);
        // Has to be an ASSERT, because back() on an empty list is undefined. It leaves only this
        // helper; the calling test goes on with its next round.
        ASSERT_FALSE(messages.empty());
        const std::vector<std::string> texts = Texts(messages);
        EXPECT_EQ(texts.back(), ok ? " Result: Succeeded" : " Result: FAILED");
        if (ok) {
            if (section != QOR_SHADER_SECTION_ALL) {
                EXPECT_TRUE(QorShaderCheckCode(code.data(), static_cast<int32_t>(code.size())).ok);
            }
        } else if (section == QOR_SHADER_SECTION_ALL) {
            // Only a whole-text failure has to explain itself, since a single section also fails,
            // without a numbered error, when the source doesn't contain it. A code generator
            // failure shows up as a progress line and not as a numbered error, so either one
            // counts.
            const bool generatorFailed =
                std::find(texts.begin(), texts.end(), " * Code Generator: FAILED") != texts.end();
            EXPECT_TRUE(!Errors(messages).empty() || generatorFailed);
        }
    }
}

} // namespace

TEST(QorShaderCompilerFuzz, RandomTokenStreams) {
    std::mt19937 random(20261213);
    // One compiler serves all rounds, so anything a failed compile left behind would show up in
    // the rounds after it.
    QorShaderCompiler compiler;
    for (int round = 0; round < 400; ++round) {
        QorShader shader;
        std::string line;
        const int count = static_cast<int>(random() % 80);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            const std::string word = kVocabulary[random() % std::size(kVocabulary)];
            if (word == "\n") {
                lines.push_back(line);
                line.clear();
            } else {
                // About a third of the words get no blank after them and fuse with the next: "="
                // and "=" become "==", "/" and "/" start a comment, "fA" and "1" become the name
                // "fA1".
                line += word + (random() % 3 == 0 ? "" : " ");
            }
        }
        // The loop stores a line only at a line break, so the last one is added here. With a count
        // of 0 the source is a single empty line.
        lines.push_back(line);
        SetSource(shader, lines);
        SCOPED_TRACE(round);
        CheckCompile(compiler, shader);
    }
}

TEST(QorShaderCompilerFuzz, MutatedValidSources) {
    std::mt19937 random(7);
    QorShaderCompiler compiler;
    {
        // The unedited source must compile first; otherwise the edits would only be damaging
        // something already broken.
        QorShader shader;
        SetSource(shader, kValid);
        std::vector<QorShaderMessage> messages;
        ASSERT_TRUE(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, nullptr, &messages)) << Errors(messages).size();
    }
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines = kValid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The reference is taken anew for each edit, because inserting a line can move the
            // vector's storage. No edit removes a line, so the modulo never divides by zero.
            std::string& target = lines[random() % lines.size()];
            // An edit can leave a line empty, and a modulo by its size would then divide by zero;
            // position 0 is still valid for the insertion below.
            const size_t at = target.empty() ? 0 : random() % target.size();
            switch (random() % 4) {
            case 0:
                if (!target.empty())
                    target.erase(at, 1 + random() % 4);
                break;
            case 1:
                // The word goes in without blanks and can split a token: "return" cut after two
                // letters around ";" becomes "re;turn".
                target.insert(at, kVocabulary[random() % std::size(kVocabulary)]);
                break;
            case 2:
                if (!target.empty())
                    target[at] = static_cast<char>(random() % 256);
                break;
            default:
                // Repeats a line at another place, which can move a directive and so change which
                // statements belong to which section.
                lines.insert(lines.begin() + static_cast<long>(random() % lines.size()),
                             lines[random() % lines.size()]);
                break;
            }
        }
        QorShader shader;
        SetSource(shader, lines);
        SCOPED_TRACE(round);
        CheckCompile(compiler, shader);
    }
}

// Compares the error list itself, so a mismatch prints the messages, where the mutation test
// prints only their number.
TEST(QorShaderCompilerFuzz, ValidSourceCompiles) {
    QorShaderCompiler compiler;
    EXPECT_EQ(CompileErrors(compiler, kValid), std::vector<std::string>{});
}
