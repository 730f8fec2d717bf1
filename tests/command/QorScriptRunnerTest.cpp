/*
 * Checks how script text becomes tokens: what a line yields, which error cuts it short, and how
 * minus signs are folded when a range of tokens is put on a line. A test hands its text to a
 * QorScriptRunner, which adds tokens and messages to the lists it keeps, and then compares those
 * lists as text. Folding is a separate later step, so the earlier tests still see a minus as an
 * operator of its own. The last test feeds random lines and checks only rules that must hold
 * whatever the input.
 */
#include "command/QorScriptRunner.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using script_test::Describe;
using script_test::Messages;
using script_test::TokenizedLine;
using script_test::TokenizeLines;

namespace {

// Closes the messages of a tokenizing pass in which no line failed.
const char* const kOk = " * Tokenizer: OK";
// Closes the pass instead when at least one line failed; it comes once, after the errors of the
// single lines.
const char* const kFailed = " * Tokenizer: FAILED";

// ---- One line: tokens, or the error that cut the line ----------------------------------------

struct LineCase {
    const char* input;
    // S[text] is a symbol, N integer|floating a number, B a bool, D a directive, O an operator. So
    // "2.75" is N2|2.75: the integer drops the fraction, the floating value keeps it.
    const char* tokens; // as Describe prints them, before folding
    const char* error;  // the message before the final one, or null when the line is clean
};

// Some values worked out: 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so its second
// value is 16777216. 4294967296 is 2^32 and wraps to 0. 99999999999 less 23 * 2^32 leaves
// 1215752191. The long operator row is also the key to the operator numbers: '=' is 5, "==" is 6,
// ">=" is 9 and '>' is 11, so ">==" reads as O9 O5 and not as O11 O6.
const LineCase kLineCases[] = {
    // Words: letters, digits, '_' and '#'.
    {"abc123_# x", "S[abc123_#] S[x]", nullptr},
    // Digits going straight on with a letter or '_' make one word, as the texture type words do.
    {"12abc", "S[12abc]", nullptr},
    {"2dbitmap 3dnoise", "S[2dbitmap] S[3dnoise]", nullptr},
    {"2_a 0x1F 12abc#", "S[2_a] S[0x1F] S[12abc#]", nullptr},
    {"3d", "S[3d]", nullptr},
    {"1e 1e3x", "S[1e] S[1e3x]", nullptr},
    {"true5 5true", "S[true5] S[5true]", nullptr},
    // A quoted string is a symbol of its own; the quotes are dropped, and inside them '#', "//",
    // blanks and operator characters are text.
    {"\"a.b (c) / d;\"", "S[a.b (c) / d;]", nullptr},
    {"\"\"", "S[]", nullptr},
    {"\"a\" \"b\"", "S[a] S[b]", nullptr},
    {"\"caf\xC3\xA9\"", "S[caf\xC3\xA9]", nullptr},
    {"\"true\" false", "B1 B0", nullptr},
    {"TRUE True", "S[TRUE] S[True]", nullptr},
    {"#", "S[#]", nullptr},
    {"#version", "D1", nullptr},
    {"\"#version\" \"#surfaceAmbient\" \"#\"", "S[#version] S[#surfaceAmbient] S[#]", nullptr},
    {"(\"a\")", "O1 S[a] O2", nullptr},
    // A quote touching a word fails the line: the text glued on was not what the user quoted.
    {"rename \"q\" b\"c\"", "S[rename] S[q]", "Error T0001: Syntax error in line0"},
    {"say\"hello world\"", "", "Error T0001: Syntax error in line0"},
    {"a\"\"b", "", "Error T0001: Syntax error in line0"},
    {"\"a\"b", "", "Error T0001: Syntax error in line0"},
    {"\"a\"\"b\"", "", "Error T0001: Syntax error in line0"},
    {"x \"a\"5", "S[x]", "Error T0001: Syntax error in line0"},
    {"5\"a\"", "N5|5", "Error T0001: Syntax error in line0"},
    {"2d\"x\"", "", "Error T0001: Syntax error in line0"},
    {"a#version", "S[a#version]", nullptr},
    {"#Version", "", "Error T0003: Unknown directive in line 0"},
    {"x #vers y", "S[x]", "Error T0003: Unknown directive in line 0"},
    // Comments outside quotes only.
    {"a//b", "S[a]", nullptr},
    {"\"a//b\"", "S[a//b]", nullptr},
    {"// all of it", "", nullptr},
    {"a / b", "S[a] O18 S[b]", nullptr},
    // Numbers: integers through a 32-bit float, points, wrapping in 32 bits.
    {"16777217", "N16777217|16777216", nullptr},
    {"5.", "N5|5", nullptr},
    {".5", "O21 N5|5", nullptr},
    {"2.75", "N2|2.75", nullptr},
    {"0.001", "N0|0.001", nullptr},
    {"2147483647", "N2147483647|2147483648", nullptr},
    {"2147483648", "N-2147483648|-2147483648", nullptr},
    {"4294967296", "N0|0", nullptr},
    {"99999999999.5", "N1215752191|99999999999.5", nullptr},
    {"2.5abc", "N2|2.5 S[abc]", nullptr},
    {"7 e3", "N7|7 S[e3]", nullptr},
    // An exponent: the value is floating, as with a point.
    {"1e3 1E3", "N1000|1000 N1000|1000", nullptr},
    {"2.5e-3 1e+2 5.e1", "N0|0.0025 N100|100 N50|50", nullptr},
    {"1e-3", "N0|0.001", nullptr},
    {"0e999 1e99999999999", "N0|0 N0|inf", nullptr},
    {"1e3.5", "N1000|1000 O21 N5|5", nullptr},
    {"1.2.3", "", "Error T0002: Multiple dots ('.') in a number in line0"},
    {"7 1..2", "N7|7", "Error T0002: Multiple dots ('.') in a number in line0"},
    // Operators: two-character ones only with the right second character.
    {"( ) { } = == != <= >= < > ! && || + - * / ; , .",
     "O1 O2 O3 O4 O5 O6 O7 O8 O9 O10 O11 O12 O13 O14 O15 O16 O17 O18 O19 O20 O21", nullptr},
    {"> =", "O11 O5", nullptr},
    {">==", "O9 O5", nullptr},
    {"(1,2)", "O1 N1|1 O20 N2|2 O2", nullptr},
    {"a&", "S[a]", "Error T0001: Syntax error in line0"},
    {"|", "", "Error T0001: Syntax error in line0"},
    {"a & & b", "S[a]", "Error T0001: Syntax error in line0"},
    // Blanks: a tab is one, a carriage return is not.
    {"a\tb", "S[a] S[b]", nullptr},
    {"a\r", "S[a]", "Error T0001: Syntax error in line0"},
    {"x $ y", "S[x]", "Error T0001: Syntax error in line0"},
    {"caf\xC3\xA9", "S[caf]", "Error T0001: Syntax error in line0"},
    // A quote left open at the end of the line fails the line rather than run a cut-off text.
    {"save \"name", "S[save]", "Error T0001: Syntax error in line0"},
    {"rename \"q\" b\"c", "S[rename] S[q]", "Error T0001: Syntax error in line0"},
    {"\"", "", "Error T0001: Syntax error in line0"},
};

TEST(QorScriptTokenizer, LineCases) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.input);
        // Each case gets its own runner, since a runner adds to what it already holds and the
        // tokens of one case would show up in the next.
        QorScriptRunner runner;
        const bool ok = TokenizeLines(runner, {c.input});
        // A failed line keeps the tokens read before its error, so tokens are compared in both
        // outcomes.
        EXPECT_EQ(Describe(runner), c.tokens);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(Messages(runner), std::vector<std::string>({kOk}));
        } else {
            EXPECT_FALSE(ok);
            // Exactly two messages: reading stops at the first error of a line, so one line cannot
            // add a second.
            EXPECT_EQ(Messages(runner), std::vector<std::string>({c.error, kFailed}));
        }
    }
}

TEST(QorScriptTokenizer, EveryTokenKnowsItsLineAndColumn) {
    QorScriptRunner runner;
    ASSERT_TRUE(TokenizeLines(runner, {"  ab (12", "", "\t\"q r\">=true #version"}));
    struct Where {
        const char* token;
        int line;
        int column;
    };
    const Where expected[] = {{"S[ab]", 0, 2}, {"O1", 0, 5}, {"N12|12", 0, 6}, {"S[q r]", 2, 1},
                              {"O9", 2, 6},    {"B1", 2, 8}, {"D1", 2, 13}};
    ASSERT_EQ(runner.GetTokenCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const QorScriptToken* token = runner.GetToken(i);
        EXPECT_EQ(Describe(*token), expected[i].token);
        EXPECT_EQ(token->line, expected[i].line) << i;
        EXPECT_EQ(token->column, expected[i].column) << i;
    }
    // An index equal to the count is already out of range and gives null.
    EXPECT_EQ(runner.GetToken(7), nullptr);
}

TEST(QorScriptTokenizer, FieldsOfOtherKindsStayZero) {
    QorScriptRunner runner;
    // One token of each of the five kinds.
    ASSERT_TRUE(TokenizeLines(runner, {"a 2.5 true ; #version"}));
    const QorScriptToken defaults;
    EXPECT_EQ(defaults.kind, TokenNone);
    for (int i = 0; i < runner.GetTokenCount(); ++i) {
        const QorScriptToken& t = *runner.GetToken(i);
        SCOPED_TRACE(Describe(t));
        // Each check reads as "the token is of this kind, or the fields of this kind are empty". A
        // token carried over without clearing would fail here, for example by leaving the 2.5 in
        // the token for true.
        EXPECT_TRUE(t.kind == TokenSymbol || t.text.IsEmpty());
        EXPECT_TRUE(t.kind == TokenNumber || (t.intValue == 0 && t.floatValue == 0.0));
        EXPECT_TRUE(t.kind == TokenBool || t.boolValue == 0);
        EXPECT_TRUE(t.kind == TokenOperator || t.op == OperatorNone);
        EXPECT_TRUE(t.kind == TokenDirective || t.directive == 0);
    }
}

TEST(QorScriptTokenizer, FailedLinesAreCutAndLaterLinesStillRead) {
    QorScriptRunner runner;
    EXPECT_FALSE(TokenizeLines(runner, {"a", "b 1.2.3 c", "d", "#Version e", "f $ g", "h"}));
    EXPECT_EQ(Describe(runner), "S[a] S[b] S[d] S[f] S[h]");
    EXPECT_EQ(runner.GetToken(4)->line, 5);
    // The texts are compared letter by letter. The blank before the line number differs between
    // the errors and is part of what is expected.
    EXPECT_EQ(Messages(runner), std::vector<std::string>({"Error T0002: Multiple dots ('.') in a number in line1",
                                                          "Error T0003: Unknown directive in line 3",
                                                          "Error T0001: Syntax error in line4", kFailed}));
}

TEST(QorScriptTokenizer, EmptyDocumentIsOkWithoutTokens) {
    QorScriptRunner runner;
    // Having no lines is not a failure, and the pass still leaves its closing message.
    EXPECT_TRUE(TokenizeLines(runner, {}));
    EXPECT_EQ(runner.GetTokenCount(), 0);
    EXPECT_EQ(Messages(runner), std::vector<std::string>({kOk}));
}

TEST(QorScriptTokenizer, TokenizeAppendsToEarlierTokensAndMessages) {
    QorScriptRunner runner;
    ASSERT_TRUE(TokenizeLines(runner, {"a"}));
    ASSERT_TRUE(TokenizeLines(runner, {"b"}));
    EXPECT_EQ(Describe(runner), "S[a] S[b]");
    EXPECT_EQ(Messages(runner), std::vector<std::string>({kOk, kOk}));

    // Later tokens move down one place, so an index taken before the deletion no longer names the
    // same token.
    runner.DeleteToken(0);
    EXPECT_EQ(Describe(runner), "S[b]");
    runner.DeleteToken(5); // past the end: nothing
    runner.DeleteAllTokens();
    runner.AddMessage(QorString("extra"));
    EXPECT_EQ(runner.GetTokenCount(), 0);
    // Two closing messages and the added one: deleting the tokens left the messages alone.
    EXPECT_EQ(runner.GetMessageCount(), 3);
    EXPECT_EQ(runner.GetMessage(3), nullptr);
    runner.DeleteAllMessages();
    EXPECT_EQ(runner.GetMessageCount(), 0);
}

// ---- Minus folding ---------------------------------------------------------------------------

TEST(QorScriptTokenizer, MinusSignsFoldIntoTheTokenAfterThem) {
    // A minus goes onto the next number or symbol and passes over tokens such as '(', ';' or true.
    // Several in a row count as one, so "--5" is -5 and not 5. With nothing left to take it, the
    // minus vanishes, as in "a -". It does so after a number too: "5 - 3" becomes 5 and -3, and no
    // subtraction is left.
    const struct {
        const char* input;
        const char* folded;
    } cases[] = {
        {"- 5", "N-5|-5"},
        {"--5", "N-5|-5"},
        {"- ( 5", "O1 N-5|-5"},
        {"-confirm", "S[-confirm]"},
        {"-\"a b\"", "S[-a b]"},
        {"5 - 3", "N5|5 N-3|-3"},
        {"-2.5", "N-2|-2.5"},
        {"-1e3 -2.5E-1", "N-1000|-1000 N0|-0.25"},
        {"-2dbitmap", "S[-2dbitmap]"},
        {"a -", "S[a]"},
        {"---", ""},
        {"- true 5", "B1 N-5|-5"},
        {"- ; x", "O19 S[-x]"},
        // The integer wraps in 32 bits; the floating value simply changes sign.
        {"-2147483648", "N-2147483648|2147483648"},
        {"viewtype -1 front", "S[viewtype] N-1|-1 S[front]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Keeps its own runner beside the folded line, because the line only refers to tokens that
        // the runner holds.
        TokenizedLine t(c.input);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(Describe(t.line), c.folded);
    }
}

TEST(QorScriptTokenizer, FoldingPutsARangeOnTheLine) {
    QorScriptRunner runner;
    // Token indexes: a is 0, the minus 1, the number 2, ';' 3, the second minus 4 and b 5.
    ASSERT_TRUE(TokenizeLines(runner, {"a - 1 ; - b"}));
    QorScriptLine first;
    QorScriptLine second;
    // The end is exclusive: 0 to 3 takes a, the minus and the number, and leaves the ';' out.
    runner.FoldIntoLine(first, 0, 3);
    runner.FoldIntoLine(second, 4, 99); // a range past the end stops at the last token
    EXPECT_EQ(Describe(first), "S[a] N-1|-1");
    EXPECT_EQ(Describe(second), "S[-b]");
}

// ---- Lines -----------------------------------------------------------------------------------

TEST(QorScriptLine, RefersToTokensItDoesNotOwn) {
    TokenizedLine t("a b c");
    // The caller deletes the clone. Its tokens are the same objects as those of the source line,
    // not copies.
    QorScriptLine* clone = t.line.Clone();
    EXPECT_EQ(clone->GetText().ToStdString(), "a b c");
    ASSERT_EQ(clone->GetTokenCount(), 3);
    EXPECT_EQ(clone->GetToken(1), t.line.GetToken(1));

    // Takes the pointer out of this one line and returns it; the source line and the runner keep
    // theirs.
    QorScriptToken* removed = clone->RemoveToken(1);
    EXPECT_EQ(removed, t.runner.GetToken(1));
    EXPECT_EQ(Describe(*clone), "S[a] S[c]");
    EXPECT_EQ(Describe(t.line), "S[a] S[b] S[c]");
    EXPECT_EQ(clone->RemoveToken(7), nullptr);
    delete clone; // frees no token: the runner still holds all three
    EXPECT_EQ(Describe(t.runner), "S[a] S[b] S[c]");

    QorScriptLine copy;
    copy.CopyFrom(t.line);
    // Copying a line onto itself must keep its three tokens; clearing the target first would lose
    // them.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetTokenCount(), 3);
}

// ---- Fuzz ------------------------------------------------------------------------------------

// Random and mutated lines: the tokenizer never reads outside a line, every token lies inside its
// line, and the result agrees with the last message.
TEST(QorScriptTokenizer, FuzzedLinesStayInsideTheirLines) {
    // Mostly well-formed lines, so that a few edits lead to near misses such as an open quote or
    // half an operator.
    const std::vector<std::string> seeds = {"materials.setvalue \"Color\" (1, 0.5, 0.25, 1)",
                                            "move <1.5, -2, 3>",
                                            "open -confirm -dialog; undo",
                                            "#version",
                                            "a//b \"c//d\"",
                                            "x >= 1.25 && y != 2 || !z",
                                            "say\"hello world\"",
                                            "textures.type 2dbitmap 1e-3 2.5E+2"};
    // The two bytes of one UTF-8 letter stand here as separate characters, so a line can get just
    // half of it.
    const std::string alphabet = "abcXYZ_#\"019eE.,;()<>{}=!&|+-*/ \t\r$\xC3\xA9";
    // The seed is fixed and std::mt19937 gives the same sequence everywhere, so a failing round
    // comes back on the next run.
    std::mt19937 random(20240611u);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines;
        for (int i = 0; i < 25; ++i) {
            std::string line;
            if (random() % 2 == 0) {
                line = seeds[random() % seeds.size()];
                const int edits = 1 + static_cast<int>(random() % 4);
                // The check for an empty line keeps the modulo below off a zero divisor, should
                // the edits ever erase a whole seed.
                for (int e = 0; e < edits && !line.empty(); ++e) {
                    const size_t at = random() % line.size();
                    const char c = alphabet[random() % alphabet.size()];
                    switch (random() % 3) {
                    case 0:
                        line[at] = c;
                        break;
                    case 1:
                        line.insert(line.begin() + static_cast<long>(at), c);
                        break;
                    default:
                        line.erase(at, 1);
                        break;
                    }
                }
            } else {
                const int length = static_cast<int>(random() % 40);
                // 0 to 39 characters, so empty lines occur too. About one character in eight is an
                // arbitrary byte, which can be NUL or a line feed inside the line.
                for (int k = 0; k < length; ++k)
                    line.push_back(random() % 8 == 0 ? static_cast<char>(random() % 256)
                                                     : alphabet[random() % alphabet.size()]);
            }
            lines.push_back(line);
        }
        QorScriptRunner runner;
        const bool ok = TokenizeLines(runner, lines);
        // An ASSERT, because the next check reads the last message and there would be none to
        // read.
        ASSERT_GE(runner.GetMessageCount(), 1);
        EXPECT_EQ(runner.GetMessage(runner.GetMessageCount() - 1)->ToStdString(), ok ? kOk : kFailed);
        for (int i = 0; i < runner.GetTokenCount(); ++i) {
            const QorScriptToken* token = runner.GetToken(i);
            ASSERT_GE(token->line, 0);
            ASSERT_LT(token->line, static_cast<int>(lines.size()));
            ASSERT_GE(token->column, 0);
            // Strictly less than the length, so no token can lie on an empty line or begin at the
            // end of one.
            ASSERT_LT(token->column, static_cast<int>(lines[static_cast<size_t>(token->line)].size()));
            // Relies on the order of the enum: the kinds a token may have lie between
            // TokenDirective and TokenOperator.
            ASSERT_GE(token->kind, TokenDirective);
            ASSERT_LE(token->kind, TokenOperator);
        }
        QorScriptLine line;
        // Folds the tokens of all 25 lines as one range. A minus joins a later token or vanishes
        // and nothing is added, so the line can never hold more tokens than the runner.
        runner.FoldIntoLine(line, 0, runner.GetTokenCount());
        // Its output is not checked; it only has to cope with whatever tokens the random lines
        // gave.
        runner.DumpTokens();
        EXPECT_LE(line.GetTokenCount(), runner.GetTokenCount());
    }
}

} // namespace
