/*
 * Pins down the shader compiler from tokens to running code: token kinds and positions, the exact
 * error texts, how directives cut a source into sections, register numbers, the printed tree, the
 * code listing and the colours that compiled shaders return. Tests of a single stage call a local
 * compiler directly. Those that go through QorShader::Compile first install a compiler for the
 * shader resource, then compile, then run the section in a scene. Line numbers in messages count
 * from 0.
 */
#include "CompilerTestSupport.h"

#include "shading/QorShaderInput.h"
#include "scene/QorSurface.h"
#include "shading/QorShaderRay.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace shader_test;

namespace {

// The compiler installed for the shader resource while a test runs.
struct InstalledCompiler {
    // The pointer given to QorShader is shared by all shaders, so it must not outlive this object.
    // The member is built before the constructor body installs it, and the destructor body clears
    // the pointer before the member goes away. Two of these alive at once would break that, as the
    // first to end clears the pointer for both.
    QorShaderCompiler compiler;
    InstalledCompiler() { QorShader::SetCompiler(&compiler); }
    ~InstalledCompiler() { QorShader::SetCompiler(nullptr); }
};

// Labels a failing case with its source, one line of text per source line.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

} // namespace

TEST(QorShaderTokenizer, TokensCarryKindValueLineAndColumn) {
    QorShaderCompiler compiler;
    QorShader shader;
    // The second line packs in the edge cases: no blank before "==", a number too large for 32
    // bits, "False" with a capital, which is a plain symbol, and "2e3", which splits into the
    // integer 2 and the symbol "e3" because there is no exponent form. "1." is a float, a lone "#"
    // or one inside a word makes a symbol, and the closing comment yields no token.
    SetSource(shader, {"fA = 1.5;", "  nB== 4294967297 != true False 2e3 1. #surfaceLight # x#y // c"});
    ASSERT_TRUE(compiler.Tokenize(shader));
    struct Want {
        int32_t kind;
        int32_t line;
        int32_t column;
    };
    const Want want[] = {
        {QOR_TOKEN_SYMBOL, 0, 0}, {QOR_TOKEN_OPERATOR, 0, 3},  {QOR_TOKEN_FLOAT, 0, 5},    {QOR_TOKEN_OPERATOR, 0, 8},
        {QOR_TOKEN_SYMBOL, 1, 2}, {QOR_TOKEN_OPERATOR, 1, 4},  {QOR_TOKEN_INTEGER, 1, 7},  {QOR_TOKEN_OPERATOR, 1, 18},
        {QOR_TOKEN_BOOL, 1, 21},  {QOR_TOKEN_SYMBOL, 1, 26},   {QOR_TOKEN_INTEGER, 1, 32}, {QOR_TOKEN_SYMBOL, 1, 33},
        {QOR_TOKEN_FLOAT, 1, 36}, {QOR_TOKEN_DIRECTIVE, 0, 0}, {QOR_TOKEN_SYMBOL, 1, 53},  {QOR_TOKEN_SYMBOL, 1, 55}};
    // Stops the test on a wrong count, since the loop below indexes the expected table by the
    // compiler's own token count.
    ASSERT_EQ(compiler.GetTokenCount(), static_cast<int32_t>(std::size(want)));
    for (int32_t i = 0; i < compiler.GetTokenCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compiler.GetToken(i)->kind, want[i].kind);
        EXPECT_EQ(compiler.GetToken(i)->line, want[i].line);
        EXPECT_EQ(compiler.GetToken(i)->column, want[i].column);
    }
    EXPECT_EQ(compiler.GetToken(2)->floatValue, 1.5);
    EXPECT_EQ(compiler.GetToken(5)->op, QorShaderOp::OperatorEqual);
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(compiler.GetToken(6)->intValue, 1); // 32-bit wrap-around
    EXPECT_EQ(compiler.GetToken(8)->boolValue, 1);
    EXPECT_EQ(compiler.GetToken(9)->text, QorString("False"));
    EXPECT_EQ(compiler.GetToken(11)->text, QorString("e3"));
    EXPECT_EQ(compiler.GetToken(12)->floatValue, 1.0);
    EXPECT_EQ(compiler.GetToken(13)->directive, 4);
    EXPECT_EQ(compiler.GetToken(14)->text, QorString("#"));
    EXPECT_EQ(compiler.GetToken(15)->text, QorString("x#y"));
}

TEST(QorShaderTokenizer, LexicalErrorsAbandonTheirLineOnly) {
    QorShaderCompiler compiler;
    // Each bad line gives one error and the rest of it is dropped, so "fC = 1.0;" after "1.2.3"
    // goes unseen. There are no parser errors for the half-read statements because the parser
    // doesn't run once the tokenizer has failed.
    EXPECT_EQ(
        CompileErrors(compiler, {"fA = .5;", "fB = 1.2.3; fC = 1.0;", "#SurfaceLight", "fD = 1 & 2;", "fE = 1.0;"}),
        (std::vector<std::string>{"0: Error T0001: Syntax error", "1: Error T0002: Multiple dots ('.') in a number",
                                  "2: Error T0003: Unknown directive", "3: Error T0001: Syntax error"}));
    QorShader shader;
    SetSource(shader, {"= =", "=="});
    // Tokenize is called directly here, so the tokens of the previous source are cleared first and
    // the count covers this source alone.
    compiler.ClearTokens();
    EXPECT_TRUE(compiler.Tokenize(shader));
    // "= =" gives two tokens and "==" one: a blank keeps the signs apart.
    EXPECT_EQ(compiler.GetTokenCount(), 3);
    SetSource(shader, {"fA = fB % 2;", "fC = 4 / 2 // 3"});
    compiler.ClearTokens();
    EXPECT_FALSE(compiler.Tokenize(shader));
    EXPECT_EQ(compiler.GetTokenCount(), 3 + 5);
}

TEST(QorShaderCompiler, ProgressLinesOfSuccessAndOfATokenizerFailure) {
    QorShaderCompiler compiler;
    QorShader shader;
    std::vector<QorShaderMessage> messages;
    std::vector<uint8_t> code;
    // A shader without any source still compiles as a whole text: all three steps run and report
    // OK.
    EXPECT_TRUE(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, &code, &messages));
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{" --- Starting Compiling --- ", " * Tokenizer: OK",
                                                         " * Parser: OK", " * Code Generator: OK",
                                                         " --- Finished Compiling --- ", "", " Result: Succeeded"}));
    // Asking for a section that the source lacks is a failure, and the code buffer must come back
    // empty.
    EXPECT_FALSE(compiler.Compile(shader, QOR_SHADER_SECTION_SURFACE_AMBIENT, &code, &messages));
    EXPECT_TRUE(code.empty());
    SetSource(shader, {"fA = 1.0 $"});
    EXPECT_FALSE(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, &code, &messages));
    // The list is compared in full although the same vector served the earlier compiles, so each
    // compile must replace its contents. Steps after the failed one leave no line.
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{" --- Starting Compiling --- ", "Error T0001: Syntax error",
                                                         " * Tokenizer: FAILED", " --- Finished Compiling --- ", "",
                                                         " Result: FAILED"}));
}

// Every numbered message of the parser and the expression parser, with a source that raises it.
TEST(QorShaderCompiler, NumberedMessages) {
    struct Case {
        std::vector<std::string> source;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {{"fA = 1.0;", "fB = fA + 2.0;"}, {}},
        {{"= 1.0;"}, {"0: Error P0002: Unexpected operator \"=\""}},
        {{"true;"}, {"0: Error P0003: Unexpected boolean value"}},
        {{"1.0;"}, {"0: Error P0004: Unexpected float value"}},
        {{"1;"}, {"0: Error P0005: Unexpected integer value"}},
        {{"}", "fA = 1.0;"}, {"0: Error P0006: Unexpected } bracket"}},
        {{"x = 1.0;"}, {"0: Error P0007: Variable declaration of unknown type"}},
        {{"Float = 1.0;"}, {"0: Error P0007: Variable declaration of unknown type"}},
        {{"fA = fA + 1.0;", "fB = 2.0;"},
         {"0: Error P0103: Undeclared variable \"fA\"", "0: Error P0008: Failed parsing undeclared assignment",
          "1: Error P0002: Unexpected operator \"=\""}},
        {{"fSin(1.0);"}, {"0: Error P0009: Unexpected keyword \"fSin\""}},
        {{"bA = true;", "if (bA) { fX = 1.0; } else fX = 2.0;"},
         {"1: Error P0403: Expected \"{\" not found", "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"if (fA) {}"},
         {"0: Error P0103: Undeclared variable \"fA\"", "0: Error P0401: Failed parsing expression",
          "0: Error P0010: Failed parsing \"if\" statement"}},
        {{"if (1.0) {}"},
         {"0: Error P0407: Expecting boolean expression", "0: Error P0010: Failed parsing \"if\" statement"}},
        {{"{ fA = 1.0 }"},
         {"0: Error P0202: Expected \";\" not found", "0: Error P0008: Failed parsing undeclared assignment",
          "0: Error P0011: Failed parsing code subsection"}},
        {{"else { }"}, {"0: Error P0012: Unexpected \"else\" statement"}},
        {{"return fA"},
         {"0: Error P0103: Undeclared variable \"fA\"", "0: Error P0500: Failed parsing expression",
          "0: Error P0013: Failed parsing \"return\" statement"}},
        {{"fA = 1.0;", "return fA"},
         {"1: Error P0500: Failed parsing expression", "1: Error P0013: Failed parsing \"return\" statement"}},
        {{"fA = 1.0;", "return fA + fA"},
         {"1: Error P0501: Expected \";\" not found", "1: Error P0013: Failed parsing \"return\" statement"}},
        {{"return tNULL;"},
         {"0: Error P0502: Invalid return type", "0: Error P0013: Failed parsing \"return\" statement"}},
        {{"fA = 1.0;", "fA = 1;"},
         {"1: Error P0203: Type mismatch in assignment statment",
          "1: Error P0014: Failed parsing declared assignment"}},
        {{"fPI = 2.0;"}, {"0: Error P0015: Unexpected constant \"fPI\""}},
        {{"fA"}, {"-1: Error P0016: Unexpected end of code", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA 1.0;"},
         {"0: Error P0200: Expected \"=\" operator not found", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"if fA"}, {"0: Error P0400: Expected \"(\" not found", "0: Error P0010: Failed parsing \"if\" statement"}},
        {{"bA = true;", "if (bA fB"},
         {"1: Error P0103: Undeclared variable \"fB\"", "1: Error P0401: Failed parsing expression",
          "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"bA = true;", "if (bA) fA"},
         {"1: Error P0403: Expected \"{\" not found", "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"bA = true;", "if (bA) { 1; }"},
         {"1: Error P0005: Unexpected integer value", "1: Error P0404: Failed parsing \"if\" code block",
          "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"bA = true;", "if (bA) { fA = 1.0;"},
         {"-1: Error P0405: Expected \"}\" not found", "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"bA = true;", "if (bA) { } else { 1; }"},
         {"1: Error P0005: Unexpected integer value", "1: Error P0406: Failed parsing \"else\" code block",
          "1: Error P0010: Failed parsing \"if\" statement"}},
        {{"fA = 1.0 2.0;"},
         {"0: Error P0100: Expression syntax error", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = return;"},
         {"0: Error P0102: Unexpected keyword in expression", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fSin);"},
         {"0: Error P0104: Found \")\" without expected \"(\"",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fPI * 2;"}, {"0: Error P0124: Type mismatch", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fPI * 2.0;"}, {}},
        {{"cA = cRED;", "fK = 2.0;", "cB = cA * fK;", "cC = fK * cA;"},
         {"3: Error P0124: Type mismatch", "3: Error P0008: Failed parsing undeclared assignment"}},
        {{"bA = cRED == cRED;"},
         {"0: Error P0132: Invalid color operator \"==\"", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"bA = vX < vY;"},
         {"0: Error P0132: Invalid color operator \"<\"", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"tA = tNULL + tNULL;"},
         {"0: Error P0125: Invalid operation on Texture type", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"nA = 1;", "bB = !nA;"},
         {"1: Error P0130: Invalid integer operator \"!\"", "1: Error P0008: Failed parsing undeclared assignment"}},
        {{"bA = true + false;"},
         {"0: Error P0129: Invalid boolean operator \"+\"", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"bA = 1.0 && 2.0;"},
         {"0: Error P0131: Invalid float operator \"&&\"", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = (1.0)(2.0);"},
         {"0: Error P0130: Unexpected \")\" in expression", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = );"}, {"0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = - 1.0"},
         {"0: Error P0120: Expression syntax error", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = 1.0 (2.0);"},
         {"0: Error P0122: Expression syntax error (operators)",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fSin + (1.0);"},
         {"0: Error P0300: Expected \"(\" not found", "0: Error P0121: Failed parsing function",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fSin(1.0, 2.0);"},
         {"0: Error P0301: Expected \")\" not found", "0: Error P0121: Failed parsing function",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fPow(2.0);"},
         {"0: Error P0303: Expected \",\" not found", "0: Error P0121: Failed parsing function",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = fSin(fQ);"},
         {"0: Error P0103: Undeclared variable \"fQ\"", "0: Error P0302: Failed parsing expression",
          "0: Error P0121: Failed parsing function", "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"fA = vScatterIsotropic();"},
         {"0: Error P0203: Type mismatch in assignment statment",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"bFlag = true;", "fA = fSin(bFlag);"}, {}},
        // A texture parameter and an out parameter take only their own type.
        {{"cA = cTextureSample(1.0, 0.5, 0.5);"},
         {"0: Error P0124: Type mismatch", "0: Error P0121: Failed parsing function",
          "0: Error P0008: Failed parsing undeclared assignment"}},
        {{"cA = cRED;", "fR = fFresnel(vX, vY, 1.5, cA, cA);"},
         {"1: Error P0124: Type mismatch", "1: Error P0121: Failed parsing function",
          "1: Error P0008: Failed parsing undeclared assignment"}},
        {{"fK = 0.0;", "fT = 0.0;", "fR = fFresnel(vX, vY, 1.5, fK, fT);"}, {}},
        {{"fA = 1.0; fB = 2.0;", "if (fA < fB == true) { fC = 1.0; }", "cOutPhotonStore = cRED;"}, {}},
        {{"{ fY = 1.0; }", "fZ = fY;"},
         {"1: Error P0103: Undeclared variable \"fY\"", "1: Error P0008: Failed parsing undeclared assignment"}},
        {{"fpi = 1.0;"}, {}},
    };
    // Sharing one compiler also checks that declarations don't survive a compile: the first case
    // assigns fA, and later ones still expect it to be undeclared.
    QorShaderCompiler compiler;
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.source));
        // Whole texts are compared and not just numbers, because P0130 heads two different
        // messages.
        EXPECT_EQ(CompileErrors(compiler, c.source), c.errors);
    }
}

TEST(QorShaderCompiler, SectionsAreCutByTheirDirectives) {
    QorShaderCompiler compiler;
    const std::vector<std::string> source = {"fEarly = 1.0;",   "#surfaceLight", "fA = 1.0;",     "return cRED;",
                                             "#version",        "fB = fEarly;",  "#surfaceLight", "return cBLUE;",
                                             "#surfaceAmbient", "fC = fA;"};
    // The whole text sees every statement in text order.
    EXPECT_TRUE(CompileErrors(compiler, source).empty());
    EXPECT_TRUE(CompileErrors(compiler, source, QOR_SHADER_SECTION_SURFACE_LIGHT).empty());
    // fA was first assigned in another section: the section compile fails with P0103.
    EXPECT_EQ(CompileErrors(compiler, source, QOR_SHADER_SECTION_SURFACE_AMBIENT),
              (std::vector<std::string>{"9: Error P0103: Undeclared variable \"fA\"",
                                        "9: Error P0008: Failed parsing undeclared assignment"}));
    // A section missing from the source fails without a numbered error; the result line is the
    // only sign of it in the messages. Callers can't count on an error text for every failure.
    QorShader shader;
    SetSource(shader, source);
    std::vector<uint8_t> code;
    std::vector<QorShaderMessage> messages;
    EXPECT_FALSE(compiler.Compile(shader, QOR_SHADER_SECTION_DISPLACEMENT, &code, &messages));
    EXPECT_TRUE(code.empty());
    EXPECT_TRUE(Errors(messages).empty());
    EXPECT_EQ(Texts(messages).back(), " Result: FAILED");
}

TEST(QorShaderCompiler, InputsTakeRegistersFrom64PerType) {
    QorShaderCompiler compiler;
    QorShader shader;
    // Source lines refer to an input by its type letter and its name, so these three are read as
    // fA, cB and fC.
    shader.GetData()->AddInput(new QorShaderInput(F, "A"));
    shader.GetData()->AddInput(new QorShaderInput(C, "B"));
    shader.GetData()->AddInput(new QorShaderInput(F, "C"));
    SetSource(shader, {"#surfaceAmbient", "fD = fA + fC;", "return cB;"});
    // Register numbers count up from 64 separately for each type: fA gets 64, fC gets 65, and cB
    // starts again at 64. The second run must give the same numbers, so a compile starts the count
    // afresh and doesn't carry on from the last one.
    for (int run = 0; run < 2; ++run) {
        std::vector<uint8_t> code;
        EXPECT_TRUE(compiler.Compile(shader, QOR_SHADER_SECTION_SURFACE_AMBIENT, &code, nullptr));
        EXPECT_EQ(shader.GetData()->GetInput(0)->registerIndex, 64);
        EXPECT_EQ(shader.GetData()->GetInput(1)->registerIndex, 64);
        EXPECT_EQ(shader.GetData()->GetInput(2)->registerIndex, 65);
    }
}

TEST(QorShaderCompiler, TreePrintsOperatorsWithTheirOperands) {
    QorShaderCompiler compiler;
    QorShader shader;
    // The last line shows how chains group: "8 - 4 - 2" nests to the right as 8 - (4 - 2), which
    // is 6, so the comparison with 6 holds. "*" binds tighter than "+", as the line for fD shows.
    SetSource(shader, {"fA = 1.0; fB = 2.0; fC = 3.0;", "fD = fA + fB * fC;", "fE = -fA;", "bX = true;",
                       "if (bX) { } else { bY = 8 - 4 - 2 == 6; }"});
    ASSERT_TRUE(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, nullptr, nullptr));
    // PrintTree shows the tree kept from the compile above, so it has to follow it. Each block
    // counts only its own statements: the outer 7 are six assignments and the "if", while the
    // assignment to bY counts in the "else" block.
    EXPECT_EQ(compiler.PrintTree(), "{   // Number of Structures: 7\n"
                                    "    fA = 1.000000;\n"
                                    "    fB = 2.000000;\n"
                                    "    fC = 3.000000;\n"
                                    "    fD = <fA> + <<fB> * <fC>>;\n"
                                    "    fE = - <fA>;\n"
                                    "    bX = TRUE;\n"
                                    "    if (bX)\n"
                                    "    {   // Number of Structures: 0\n"
                                    "    }\n"
                                    "    else\n"
                                    "    {   // Number of Structures: 1\n"
                                    "        bY = <<8> - <<4> - <2>>> == <6>;\n"
                                    "    }\n"
                                    "}\n");
}

TEST(QorShaderCompiler, ListingOfASmallShaderMatchesItsFixture) {
    QorShaderCompiler compiler;
    QorShader shader;
    SetSource(shader, {"#surfaceAmbient", "nX = 1 + 2;", "fF = 2.0;", "fG = -fF;", "bB = !(nX < 3);",
                       "if (bB) { return cRED; }", "return cSurface * fG;"});
    std::vector<uint8_t> code;
    ASSERT_TRUE(compiler.Compile(shader, QOR_SHADER_SECTION_SURFACE_AMBIENT, &code, nullptr));
    // The code must pass the checker before it is listed, so a mismatch below concerns which
    // instructions were generated, not whether they are well formed.
    EXPECT_TRUE(QorShaderCheckCode(code.data(), static_cast<int32_t>(code.size())).ok);
    std::string listing;
    for (const QorString& line : QorShaderListCode(code.data(), static_cast<int32_t>(code.size())))
        listing += line.ToStdString() + "\n";
    // The fixture is found relative to this source file, which needs a build that passes paths
    // with forward slashes.
    const std::string path =
        std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/fixtures/compiled_listing.txt";
    // If the file can't be opened, the expected text stays empty and the comparison fails.
    std::ifstream file(path);
    std::stringstream expected;
    expected << file.rdbuf();
    // On a mismatch the listing is printed in full. A deliberate change to the generated code or
    // to the listing format needs the fixture changed with it.
    EXPECT_EQ(listing, expected.str()) << listing;
}

TEST(QorShaderCompiler, ATextWithoutDirectivesYieldsNoSectionCode) {
    InstalledCompiler installed;
    QorShader shader;
    SetSource(shader, {"fA = 1.0;"});
    // The return value speaks for the whole text only: it is 1 here although no section has code,
    // because statements ahead of any directive belong to none. Callers must ask IsPresent before
    // running a section.
    EXPECT_EQ(shader.Compile(), 1);
    for (int32_t section = 0; section < QOR_SHADER_SECTION_COUNT; ++section)
        EXPECT_FALSE(shader.IsPresent(section));
    SetSource(shader, {"fA = ;"});
    EXPECT_EQ(shader.Compile(), 0);
    // After a failure the messages of the whole-text compile can still be read from the installed
    // compiler.
    EXPECT_EQ(Texts(installed.compiler.GetWholeTextMessages()).back(), " Result: FAILED");
}

// Compiles the lines as the surface-ambient section of the scene's shader and runs it.
static QorColor CompileAndRun(ShadedScene& scene, const std::vector<std::string>& body) {
    std::vector<std::string> lines = {"#surfaceAmbient"};
    lines.insert(lines.end(), body.begin(), body.end());
    SetSource(*scene.shader, lines);
    // These are EXPECTs because an ASSERT can't be used in a function that returns a value; after
    // a failure the scene still runs, and the source is printed. Index 1 is the section that
    // "#surfaceAmbient" opens.
    EXPECT_EQ(scene.shader->Compile(), 1) << Join(lines);
    EXPECT_TRUE(scene.shader->IsPresent(1)) << Join(lines);
    return scene.Run();
}

TEST(QorShaderCompiler, CompiledShadersReturnTheirColours) {
    InstalledCompiler installed;
    struct Case {
        std::vector<std::string> body;
        QorColor want;
    };
    // The second case fixes the order of evaluation: 8 - (4 - 2) is 6 and gives 0.6, 8 / (4 * 2)
    // is 1, and 2 * 3 + 4 is 10, which gives 1.0. Grouping from the left would give 0.2 and 4.0
    // for the first two. Scaling cWHITE by 0.5 halves red, green and blue but leaves alpha at 1.
    // The cross product of vX and vY is the z axis, hence the 1 in red.
    const Case cases[] = {
        {{"return cColor(0.25, 0.5, 0.75, 1.0);"}, {0.25f, 0.5f, 0.75f, 1.0f}},
        {{"fA = 8.0 - 4.0 - 2.0;", "fB = 8.0 / 4.0 * 2.0;", "nC = 2 * 3 + 4;",
          "return cColor(fA / 10.0, fB, fInt(nC) / 10.0, 1.0);"},
         {0.6f, 1.0f, 1.0f, 1.0f}},
        {{"fX = 3.0;", "if (fX > 2.0) { return cRED; } else { return cBLUE; }"}, {1, 0, 0, 1}},
        {{"fX = 1.0;", "if (fX > 2.0) { return cRED; } else { return cBLUE; }"}, {0, 0, 1, 1}},
        {{"cC = cGREEN;", "fX = 1.0;", "if (fX > 2.0) { cC = cRED; }", "return cC;"}, {0, 1, 0, 1}},
        {{"cC = cBLACK;", "nA = 5;",
          "if (nA >= 3) { if (nA < 5) { cC = cRED; } else { if (nA == 5) { cC = cWHITE; } } }", "return cC;"},
         {1, 1, 1, 1}},
        {{"bA = true;", "bB = false;", "if ((1.0 < 2.0) && (bA || bB)) { return cWHITE * 0.5; }", "return cBLACK;"},
         {0.5f, 0.5f, 0.5f, 1.0f}},
        {{"fN = -fONE;", "return cColor(fAbs(fN), fSqrt(0.25), fMax(fPI, 0.0) - 3.0, 1.0);"},
         {1.0f, 0.5f, 0.14159265f, 1.0f}},
        {{"vA = vCross(vX, vY);", "return cColor(fVectorZ(vA), fVectorDot(vX, vX), 0.0, 1.0);"}, {1, 1, 0, 1}},
        {{"cOutPhotonStore = cRED;", "fWeight = 0.25;", "return cSurface;"}, {0.5f, 0.5f, 0.5f, 1.0f}},
        {{"nX = -3;", "if (!(nX > 0)) { return cRED; }", "return cBLUE;"}, {1, 0, 0, 1}},
        {{"bA = true;", "bB = !bA;", "if (bB) { return cRED; }", "return cGREEN;"}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.body));
        // A new scene for each case keeps outputs written by one shader, such as cOutPhotonStore,
        // from reaching the next.
        ShadedScene scene;
        // Gives cSurface a known value for the case that returns it.
        scene.inputs.colors[QorShadeInputs::kSurfaceColor] = QorColor(0.5f, 0.5f, 0.5f, 1.0f);
        const QorColor got = CompileAndRun(scene, c.body);
        // The tolerance covers rounding to float, as in pi - 3.
        EXPECT_NEAR(got.r, c.want.r, 1e-6);
        EXPECT_NEAR(got.g, c.want.g, 1e-6);
        EXPECT_NEAR(got.b, c.want.b, 1e-6);
        EXPECT_NEAR(got.a, c.want.a, 1e-6);
    }
    // Outputs are written back to the input block.
    ShadedScene scene;
    CompileAndRun(scene, {"cOutPhotonStore = cRED;", "fWeight = 0.25;", "vOutPhotonDir = vY;", "return cBLACK;"});
    ExpectColor(scene.inputs.colors[QorShadeInputs::kOutPhotonStore], 1, 0, 0, 1);
    // 0.25 and 1.0 are exact in binary, so these outputs can be compared without a tolerance.
    EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kWeight], 0.25);
    EXPECT_EQ(scene.inputs.vectors[QorShadeInputs::kOutPhotonDir].y, 1.0);
}

namespace {

// A texture whose colour is its coordinates, a surface with a fixed hit UVW, and a ray on it.
class CoordinateTexture : public QorTextureDefinition {
public:
    // With u in red and v in green, a sampled colour tells directly which coordinates the shader
    // asked for.
    CoordinateTexture() : QorTextureDefinition(nullptr, 0x7F01) {}
    QorColor Evaluate(double u, double v) const override {
        return QorColor(static_cast<float>(u), static_cast<float>(v), 0.0f, 1.0f);
    }
    QorColor Evaluate3D(double u, double v, double w) const override { return Evaluate(u, v); }
};

class FixedUVSurface : public QorSurface {
public:
    FixedUVSurface() : QorSurface(nullptr, 0) {}
    // Ignores the ray, the hit and the index, so the test alone decides what vGetUVW sees by
    // setting uvw before each run.
    QorVector GetHitUVW(const QorRenderRay&, const QorRenderHit&, int) const override { return uvw; }
    QorVector uvw;
};

// Supplies only what the background shader needs: a hit whose surface the test fills in. There is
// no random source, so this ray doesn't suit shaders that draw random numbers.
class SurfaceRay : public QorShaderRay {
public:
    int32_t GetKind() const override { return 1; }
    const QorRenderRay& GetRenderRay() const override { return ray; }
    const QorRenderHit& GetRenderHit() const override { return hit; }
    QorRandom* GetRandom() override { return nullptr; }
    QorColor TraceCone(const QorShaderCone&, QorColor& glow) override {
        // glow is handed back by reference, so it is set here and doesn't keep whatever the caller
        // had in it.
        glow = QorColor(0, 0, 0, 0);
        return QorColor();
    }
    QorRenderRay ray;
    QorRenderHit hit;
};

} // namespace

TEST(QorShaderCompiler, PreviewBackgroundShaderSamplesItsTexture) {
    InstalledCompiler installed;
    ShadedScene scene;
    auto* texture = new QorTexture();
    texture->SetDefinition(new CoordinateTexture());
    // The texture goes into the scene's resources because the material input refers to it by id,
    // not by pointer.
    scene.resources.Add(texture);
    scene.shader->GetData()->AddInput(new QorShaderInput(T, "Background"));
    SetSource(*scene.shader,
              {"#surfaceAmbient", "vUVW = vGetUVW(0);", "fU   = fRem(fVectorX(vUVW) * 10.0, 1.0);",
               "fV   = fRem(fVectorY(vUVW) * 10.0, 1.0);", "return cTextureSample(tBackground, fU, fV);"});
    ASSERT_EQ(scene.shader->Compile(), 1);
    ASSERT_TRUE(scene.shader->IsPresent(1));
    EXPECT_EQ(scene.shader->GetData()->GetInput(0)->registerIndex, 64);
    // Order matters here: the shader is compiled, UpdateInputs gives the material its entry for
    // the shader's input, the texture id is stored in that entry, and only then are the values
    // refreshed. The count is asserted in between because GetInput(1, 0) is dereferenced at once.
    scene.material->UpdateInputs(1);
    ASSERT_EQ(scene.material->GetData()->GetInputCount(1), 1);
    scene.material->GetData()->GetInput(1, 0)->textureId = texture->GetId();
    scene.material->GetData()->RefreshValues();

    FixedUVSurface surface;
    SurfaceRay ray;
    // The hit only points at the surface, which therefore has to live as long as the runs below.
    ray.hit.surface = &surface;
    // The shader repeats the texture ten times along each axis. For 0.13, 0.27 the products are
    // 1.3 and 2.7, so the remainders 0.3 and 0.7 are sampled and come back as red and green.
    const double uvs[][2] = {{0.0, 0.0}, {0.13, 0.27}, {0.555, 0.91}, {0.99, 0.05}};
    for (const auto& uv : uvs) {
        surface.uvw = QorVector(uv[0], uv[1], 0.0, 0.0);
        const QorColor got = scene.Run(1, &ray);
        // Computed with the same steps in double and read from the same texture, so both sides go
        // through the same conversion to float.
        const QorColor want = texture->Evaluate(std::fmod(uv[0] * 10.0, 1.0), std::fmod(uv[1] * 10.0, 1.0));
        ExpectColor(got, want.r, want.g, want.b, want.a);
    }
}

TEST(QorShaderCompiler, NestingLimitsFailWithAMessage) {
    QorShaderCompiler compiler;
    // Built in place: g++ 12 takes the temporaries of a chained + for an overflow (-Warray-bounds).
    std::string parens(100000, '(');
    parens += "1.0";
    parens.append(100000, ')');
    // Nesting this deep must come back as an ordinary error and not exhaust the stack. Only the
    // first message is compared, as the enclosing statement adds its own after it.
    std::vector<std::string> errors = CompileErrors(compiler, {"fA = " + parens + ";"});
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "0: Error P0120: Expression syntax error");

    // A chain without any brackets nests too: since operators group to the right, each "+" holds
    // the rest of the chain as its right operand, 5000 levels deep.
    std::string chain = "fA = 1.0";
    for (int i = 0; i < 5000; ++i)
        chain += " + 1.0";
    errors = CompileErrors(compiler, {chain + ";"});
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "0: Error P0120: Expression syntax error");

    // Calls nest through their arguments, a different path from plain brackets, so they need their
    // own check.
    std::string calls = "fA = ";
    for (int i = 0; i < 5000; ++i)
        calls += "fAbs(";
    calls += "1.0" + std::string(5000, ')') + ";";
    EXPECT_FALSE(CompileErrors(compiler, {calls}).empty());

    // The brackets balance, so depth is the only thing wrong with this source, and the error names
    // the subsection.
    const std::string blocks = std::string(100000, '{') + std::string(100000, '}');
    errors = CompileErrors(compiler, {blocks});
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "0: Error P0011: Failed parsing code subsection");

    // None of these blocks is closed, so an error is due at any depth; what counts is that the
    // compile returns with one.
    std::vector<std::string> ifs = {"bA = true;"};
    for (int i = 0; i < 1000; ++i)
        ifs.push_back("if (bA) {");
    EXPECT_FALSE(CompileErrors(compiler, ifs).empty());
}

TEST(QorShaderCompiler, AFullRegisterBankFailsCodeGeneration) {
    QorShaderCompiler compiler;
    // Every variable has a different name and the same type, so all 961 compete for one register
    // bank. Reusing a name would not fill it.
    std::vector<std::string> lines;
    for (int i = 0; i < 961; ++i)
        lines.push_back("fV" + std::to_string(i) + " = 1.0;");
    QorShader shader;
    SetSource(shader, lines);
    std::vector<QorShaderMessage> messages;
    EXPECT_FALSE(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, nullptr, &messages));
    const std::vector<std::string> texts = Texts(messages);
    // The source is valid for the tokenizer and the parser, so the failure appears only as the
    // progress line of the last step. The test looks for that line and not for a numbered error.
    EXPECT_NE(std::find(texts.begin(), texts.end(), " * Code Generator: FAILED"), texts.end());
}
