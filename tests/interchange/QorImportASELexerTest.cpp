/*
 * Pins down how QorImportASE turns ASE text into tokens and how its stream calls then consume
 * them, along with the keyword table behind the command ids. Most tests pass a string to
 * TokenizeText and compare the result, the kept tokens written as short strings by Describe, and
 * the logged messages. The readers are built without a world or script manager, so only the lexing
 * side is at work. Tokens read before an error are kept, which is why many cases check a false
 * result and a token list together.
 */
#include "interchange/import/QorASEKeywords.h"
#include "interchange/import/QorImportASE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using T = QorASEToken;

// A token written compactly: "C12" command 12, "S:text" symbol, "S" symbol without text, "I5"
// integer, "F1.5" fraction, "O3" operator.
std::vector<std::string> Describe(const QorImportASE& reader) {
    std::vector<std::string> out;
    for (const T& token : reader.GetTokens()) {
        switch (token.kind) {
        case T::kCommand:
            out.push_back("C" + std::to_string(token.command));
            break;
        case T::kSymbol: {
            const char* text = reader.GetText(token);
            out.push_back(text != nullptr ? std::string("S:") + text : "S");
            break;
        }
        case T::kNumber:
            // A number carries both a float and an integer. Equal values print as "I"; otherwise
            // both are shown, the float cut to six characters: 1.5 becomes "F1.5000/1" and -.5
            // becomes "F-0.500/0".
            if (token.real == static_cast<float>(token.integer))
                out.push_back("I" + std::to_string(token.integer));
            else
                out.push_back("F" + std::to_string(token.real).substr(0, 6) + "/" + std::to_string(token.integer));
            break;
        default:
            out.push_back("O" + std::to_string(token.op));
        }
    }
    return out;
}

std::vector<std::string> Messages(const QorImportASE& reader) {
    std::vector<std::string> lines;
    for (int i = 0; i < reader.settings.GetMessageCount(); ++i)
        lines.push_back(reader.settings.GetMessage(i).ToStdString());
    return lines;
}

TEST(QorASEKeywordsTest, TableIdsAndWords) {
    EXPECT_EQ(QorASECommandWord(1), std::string("3DSMAX_ASCIIEXPORT"));
    EXPECT_EQ(QorASECommandWord(164), std::string("BONE_LIST"));
    // Id 0 stands for an unknown command and has no word; 165 is one past the last id.
    EXPECT_EQ(QorASECommandWord(0), nullptr);
    EXPECT_EQ(QorASECommandWord(165), nullptr);
    // Every word finds its own id, and the telling rows of each group sit where they belong.
    for (int32_t id = 1; id <= kASECommandCount; ++id) {
        // Two ids sharing one word would fail here, since a lookup can return only one of them.
        const std::string word = QorASECommandWord(id);
        EXPECT_EQ(QorASELookupCommand(word.data(), static_cast<int>(word.size())), id) << word;
    }
    // The loop above compares the table with itself and would pass with its rows shifted. These
    // pairs tie the named constants to the words, so a row added or lost in the middle shows up.
    const std::pair<int32_t, const char*> rows[] = {
        {kASECommandSceneBackground, "SCENE_BACKGROUND_STATIC"},
        {kASECommandSceneEnviormentMap, "SCENE_ENVMAP"},
        {kASECommandMaterialNumSubMaterial, "NUMSUBMTLS"},
        {kASECommandMaterialMapBitmap, "BITMAP"},
        {kASECommandMaterialMapNoUseAmount, "UVW_NOUSE_AMT"},
        {kASECommandNodeTMAnimation, "TM_ANIMATION"},
        {kASECommandLightEnabled, "LIGHT_USELIGHT"},
        {kASECommandLigthExcludeExcluded, "LIGHT_EXCLUDED"},
        {kASECommandLightSettingsIntensity, "LIGHT_INTENS"},
        {kASECommandTMInheritPosition, "INHERIT_POS"},
        {kASECommandTMRotationAxis, "TM_ROTAXIS"},
        {kASECommandMeshFaceMaterialID, "MESH_MTLID"},
        {kASECommandMeshCVertex, "MESH_VERTCOL"},
        {kASECommandSkinVertex, "VERTEX"},
    };
    for (const auto& [id, word] : rows)
        EXPECT_STREQ(QorASECommandWord(id), word);
    // The lookup is case sensitive.
    EXPECT_EQ(QorASELookupCommand("mesh", 4), kASECommandUndefined);
    EXPECT_EQ(QorASELookupCommand("", 0), kASECommandUndefined);
}

TEST(QorImportASELexerTest, TokenClasses) {
    struct Row {
        const char* text;
        std::vector<std::string> tokens;
        bool ok;
    };
    // Some rows look odd but are the rule. Exponents are not understood: 1.5e-005 gives three
    // tokens, and the plus in 1.0e+005 is an error. A minus inside a number sets its sign, so 2-3
    // is -23. A dot may follow a minus but not start a token, and it ends an unquoted word with an
    // error. An unknown command is no error; it gets id 0 and its numbers stay. The face labels A
    // and B are symbols without text.
    const Row rows[] = {
        {"*MESH_VERTEX 0 1.5 -2", {"C133", "I0", "F1.5000/1", "I-2"}, true},
        {"*NODE_TM{", {"C68", "O3"}, true},
        {"( ) { } : ,", {"O1", "O2", "O3", "O4", "O5", "O6"}, true},
        {"*UNKNOWN_WORD 1 2", {"C0", "I1", "I2"}, true},
        {"*", {"C0"}, true},
        {"1.5e-005", {"F1.5000/1", "S:e", "I-5"}, true},
        {"1.0e+005", {"I1", "S:e"}, false},
        {"2-3", {"I-23"}, true},
        {"-", {"I0"}, true},
        {"-.5", {"F-0.500/0"}, true},
        {".5", {}, false},
        {"1.2.3 4", {}, false},
        {"Box01.Target", {"S:Box01"}, false},
        {"\"Box01.Target\" 1", {"S:Box01.Target", "I1"}, true},
        {"\"open quote runs on", {"S:open quote runs on"}, true},
        {"\"caf\xc3\xa9\"", {"S:caf\xc3\xa9"}, true},
        {"caf\xc3\xa9", {"S:caf"}, false},
        {"*MESH_FACE 0: A: 1 B: 2", {"C136", "I0", "O5", "S", "O5", "I1", "S", "O5", "I2"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new reader for each row, so no tokens carry over from the row before.
        QorImportASE reader(nullptr, nullptr);
        EXPECT_EQ(reader.TokenizeText(row.text), row.ok);
        EXPECT_EQ(Describe(reader), row.tokens);
    }
}

TEST(QorImportASELexerTest, ErrorsNameTheirLineAndDropOnlyTheRest) {
    QorImportASE reader(nullptr, nullptr);
    EXPECT_FALSE(reader.TokenizeText("*COMMENT \"a\"\r\n1 ? 2\r\n3 1.2.3\r\n4"));
    EXPECT_EQ(Messages(reader), (std::vector<std::string>{"Error T0001: Syntax error in line2",
                                                          "Error T0002: Multiple dots ('.') in a number in line3"}));
    EXPECT_EQ(Describe(reader), (std::vector<std::string>{"C2", "S:a", "I1", "I3", "I4"}));
}

// LF, CR LF and a lone CR each end a line: the tokens and the line numbers of errors are the same.
TEST(QorImportASELexerTest, EveryLineEndEndsALine) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF");
        QorImportASE reader(nullptr, nullptr);
        EXPECT_FALSE(reader.TokenizeText("*COMMENT \"a\"" + end + "12" + end + end + "34" + end + "?"));
        EXPECT_EQ(Describe(reader), (std::vector<std::string>{"C2", "S:a", "I12", "I34"}));
        EXPECT_EQ(Messages(reader), std::vector<std::string>{"Error T0001: Syntax error in line5"});
    }
}

// A line beyond the limit is refused whole, never cut and parsed on from the middle of a word.
TEST(QorImportASELexerTest, LongLinesAreRefused) {
    QorImportASE fits(nullptr, nullptr);
    // 1998 spaces and two digits make 2000 characters before the line end, which still fit; the
    // 2002 below do not.
    EXPECT_TRUE(fits.TokenizeText(std::string(1998, ' ') + "12\n"));
    EXPECT_EQ(Describe(fits), std::vector<std::string>{"I12"});

    QorImportASE reader(nullptr, nullptr);
    EXPECT_FALSE(reader.TokenizeText("1\n" + std::string(2000, ' ') + "12\n3"));
    // Unlike a syntax error, an overlong line ends the reading: the 3 on the line after it is
    // missing.
    EXPECT_EQ(Describe(reader), std::vector<std::string>{"I1"});
    EXPECT_EQ(Messages(reader), std::vector<std::string>{std::string(QorImportASE::kLineTooLong) + "2"});
    // An overlong word keeps its first 1023 characters.
    QorImportASE words(nullptr, nullptr);
    EXPECT_TRUE(words.TokenizeText(std::string(1500, 'a')));
    // The 477 characters past the limit are dropped without an error and do not form a second
    // token. The check must stop the test, as the next line takes the first token.
    ASSERT_EQ(words.GetTokens().size(), 1u);
    EXPECT_EQ(std::string(words.GetText(words.GetTokens()[0])).size(), 1023u);
}

TEST(QorImportASELexerTest, ArrayGrowsByAThird) {
    QorImportASE reader(nullptr, nullptr);
    EXPECT_EQ(reader.GetCapacity(), 1024);
    std::string text;
    for (int i = 0; i < 1025; ++i)
        text += "1\n";
    reader.TokenizeText(text);
    // The 1025th token is the first that does not fit: 1024 + 1024 / 3 = 1024 + 341 = 1365.
    EXPECT_EQ(reader.GetCapacity(), 1365);
}

TEST(QorImportASELexerTest, StreamOperations) {
    QorImportASE reader(nullptr, nullptr);
    // The calls below walk this one text from left to right, so their order matters and each
    // expectation depends on the calls before it.
    ASSERT_TRUE(reader.TokenizeText("*SCENE { *X { 1 { 2 } } } \"s\" 7 } *COMMENT"));
    EXPECT_EQ(reader.NextCommand(), kASECommandScene);
    // Skips from the opening brace to its matching end across the two nested blocks, leaving "s"
    // as the next token.
    reader.SkipBlock();
    EXPECT_EQ(reader.NextSymbol().ToStdString(), "s");
    // The 7 is consumed although it is no symbol; the block end after it is found by the next
    // call.
    EXPECT_EQ(reader.NextSymbol().ToStdString(), "NOT A SYMBOL");
    EXPECT_TRUE(reader.IsBlockEnd());
    // A block end is consumed when found, while any other token stays: *COMMENT is still there for
    // NextCommand.
    EXPECT_FALSE(reader.IsBlockEnd());
    EXPECT_EQ(reader.NextCommand(), kASECommandComment);
    // The end of the tokens counts as a block end, so a loop that waits for one also stops on a
    // block left open.
    EXPECT_TRUE(reader.IsBlockEnd());
    EXPECT_EQ(reader.NextSymbol().ToStdString(), "NO TOKEN");
    EXPECT_EQ(reader.NextInt(), 0);
    EXPECT_EQ(reader.NextFloat(), 0.0f);
    EXPECT_EQ(reader.NextOperator(), 0);
    // At the end NextCommand returns the same 0 as for an unknown command, so the value alone does
    // not tell the two apart.
    EXPECT_EQ(reader.NextCommand(), 0);
}

} // namespace
