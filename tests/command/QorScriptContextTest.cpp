/*
 * Checks how a script context reads parameters from a tokenised command line: which tokens a
 * parser consumes, which message a failure leaves and when a caller's variable is written. Most
 * tests build a line from text, run a parser, then compare the stored value or message and a
 * printed form of the tokens still unread. That remainder matters as much as the value, because
 * handlers call parsers one after another on one line and each starts where the previous one
 * stopped. The error state lasts across calls on one context, so table cases build a new context
 * per row.
 */
#include "command/QorScriptContext.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using script_test::Describe;
using script_test::Number;
using script_test::TokenizedLine;

namespace {

// A context over a tokenised, folded command line.
struct ContextOn {
    // Must stay declared before the context: members are initialised in declaration order, and the
    // context is handed a pointer to tokens.line. The context works on that line in place, which
    // is why Rest() sees it shrink as parameters are read.
    TokenizedLine tokens;
    QorScriptContext context;
    // The context starts with the text "Success", so a test that still finds "Success" afterwards
    // knows that no message was written. With fold off, a minus and the number after it reach the
    // context as separate tokens.
    explicit ContextOn(const std::string& text, bool test = false, bool fold = true)
        : tokens(text, fold), context(&tokens.line, test, QorString("Success")) {}
    // Prints the unread tokens in order, so the expected strings in the tables read like "N1|1 O2
    // S[x]": a number, an operator and a symbol.
    std::string Rest() const { return Describe(tokens.line); }
    std::string Text() const { return context.GetText().ToStdString(); }
};

// Joins the components into one string, so a table row can hold the expected colour as text and a
// mismatch shows all four values at once.
std::string ColorText(const QorColor& c) {
    return Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," + Number(c.a);
}

std::string VectorText(const QorVector& v) {
    return Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "," + Number(v.w);
}

// A context built without a line counts as being at its end and hands out null tokens, but that
// alone is no error: ShouldExecute() is still true until some parser fails.
TEST(QorScriptContext, DefaultHasNoLineAndTextNone) {
    QorScriptContext context;
    EXPECT_EQ(context.GetText().ToStdString(), "None");
    EXPECT_TRUE(context.IsAtEnd());
    EXPECT_EQ(context.PeekToken(), nullptr);
    EXPECT_EQ(context.TakeToken(), nullptr);
    EXPECT_FALSE(context.HasError());
    EXPECT_FALSE(context.IsTestMode());
    EXPECT_TRUE(context.ShouldExecute());
}

// ---- The simple parsers ----------------------------------------------------------------------

// Each parser takes the first token whatever it is; the value it stored, or its message.
struct ParserCase {
    const char* name;
    // Parsing and reading are separate steps because a parser returns success or failure and
    // leaves the value inside the context; the second function fetches it and is called after a
    // success.
    std::function<bool(QorScriptContext&)> parse;
    std::function<std::string(const QorScriptContext&)> value;
};

// The values are turned into text so that one table can cover all five types. A bool becomes "1"
// or "0", because std::to_string takes it as an integer.
const ParserCase kParsers[] = {
    {"bool", [](QorScriptContext& c) { return c.ParseBool(); },
     [](const QorScriptContext& c) { return std::to_string(c.GetBoolValue()); }},
    {"int", [](QorScriptContext& c) { return c.ParseInt(); },
     [](const QorScriptContext& c) { return std::to_string(c.GetIntValue()); }},
    {"float", [](QorScriptContext& c) { return c.ParseFloat(); },
     [](const QorScriptContext& c) { return Number(c.GetFloatValue()); }},
    {"string", [](QorScriptContext& c) { return c.ParseSymbolOrString(); },
     [](const QorScriptContext& c) { return c.GetLastText().ToStdString(); }},
    {"operator", [](QorScriptContext& c) { return c.ParseOperator(); },
     [](const QorScriptContext& c) { return std::to_string(c.GetOperatorValue()); }},
};

// Throws on an unknown name, so a mistyped parser name in a table row stops the test instead of
// passing unnoticed.
const ParserCase& Parser(const std::string& name) {
    for (const ParserCase& p : kParsers)
        if (name == p.name)
            return p;
    throw std::logic_error("no parser " + name);
}

// The token is gone even when the parser refuses it: reading an integer from "abc 1" fails and
// leaves the 1, so a caller cannot retry the same token with another parser. Integers drop the
// fraction towards zero (2.7 gives 2, -2.7 gives -2). 16777217 is 2^24 + 1, which a 32-bit float
// cannot hold, and the expected 16777216 is the nearest one that it can. Words such as "TRUE" are
// no boolean: the case counts.
TEST(QorScriptContext, SimpleParsersConsumeWhatTheyLookedAt) {
    const struct {
        const char* parser;
        const char* line;
        const char* result; // the value, or "!" and the message
        const char* rest;
    } cases[] = {
        {"bool", "true x", "1", "S[x]"},
        {"bool", "false", "0", ""},
        {"bool", "TRUE x", "!Boolean parameter missing", "S[x]"},
        {"bool", "", "!Boolean parameter missing", ""},
        {"int", "5", "5", ""},
        {"int", "2.7", "2", ""},
        {"int", "-2.7", "-2", ""},
        {"int", "abc 1", "!Integer parameter missing", "N1|1"},
        {"float", "5", "5", ""},
        {"float", "16777217", "16777216", ""},
        {"float", "-0.25", "-0.25", ""},
        {"float", "( 1", "!Float parameter missing", "N1|1"},
        {"string", "\"a b\" c", "a b", "S[c]"},
        {"string", "Word", "Word", ""},
        {"string", "5", "!Symbol or String parameter missing", ""},
        {"string", "true", "!Symbol or String parameter missing", ""},
        {"operator", ", x", "20", "S[x]"},
        {"operator", ">=", "9", ""},
        {"operator", "x", "!Operator parameter missing", ""},
        {"operator", "", "!Operator parameter missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parser) + " on '" + c.line + "'");
        // A new context for each row, because an error set by one row would otherwise still be
        // reported in the next.
        ContextOn on(c.line);
        const ParserCase& parser = Parser(c.parser);
        const bool ok = parser.parse(on.context);
        // A leading '!' marks a row that must fail, and c.result + 1 skips it to reach the
        // message. This works as long as no expected value begins with '!'.
        if (c.result[0] == '!') {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(on.context.HasError());
            EXPECT_EQ(on.Text(), c.result + 1);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_FALSE(on.context.HasError());
            EXPECT_EQ(parser.value(on.context), c.result);
            // A success leaves the context's text as it was; parsers write text when they fail.
            EXPECT_EQ(on.Text(), "Success");
        }
        // Checked for both outcomes, since the tokens taken by a failure are part of the contract
        // too.
        EXPECT_EQ(on.Rest(), c.rest);
    }
}

// Without a line a parser must report an error instead of touching a null line. Matching a symbol
// behaves differently: with no line it returns false and sets no error.
TEST(QorScriptContext, ParsersWithoutALineFail) {
    for (const ParserCase& parser : kParsers) {
        SCOPED_TRACE(parser.name);
        QorScriptContext context;
        EXPECT_FALSE(parser.parse(context));
        EXPECT_TRUE(context.HasError());
    }
    // Colours and vectors treat a missing line like one that ended too early, so the message is
    // "incomplete" and not "missing". The second failure on the same context replaces the text of
    // the first.
    QorScriptContext context;
    EXPECT_FALSE(context.ParseColor());
    EXPECT_EQ(context.GetText().ToStdString(), "Color parameter is incomplete.");
    EXPECT_FALSE(context.ParseVector());
    EXPECT_EQ(context.GetText().ToStdString(), "Vector parameter is incomplete.");
}

// ---- Colours and vectors ---------------------------------------------------------------------

TEST(QorScriptContext, ColorParser) {
    // A colour has one to four components; green and blue default to 0 and alpha to 1, so "(0.5)"
    // gives 0.5,0,0,1. Either opening bracket may be closed by either closing one. A line that
    // ends early is "incomplete", while a wrong token gets a message naming what was expected
    // there, and that token is consumed: in "(1 0) x" the 0 stands where a separator should be, is
    // taken, and the closing bracket and x remain.
    const struct {
        const char* line;
        const char* result; // the colour, or "!" and the message
        const char* rest;
    } cases[] = {
        {"(0.5)", "0.5,0,0,1", ""},
        {"(1)", "1,0,0,1", ""},
        {"<1, 0.5> x", "1,0.5,0,1", "S[x]"},
        {"(1, 0, 0, 0.5>", "1,0,0,0.5", ""},
        {"(0.25, 0.5, 0.75, 0)", "0.25,0.5,0.75,0", ""},
        {"(-1, - 0.5)", "-1,-0.5,0,1", ""},
        {"(1, 0, 0", "!Color parameter is incomplete.", ""},
        {"(", "!Color parameter is incomplete.", ""},
        {"", "!Color parameter is incomplete.", ""},
        {"1, 0, 0", "!Color parameter missing", "O20 N0|0 O20 N0|0"},
        {"(1 0) x", "!Color ',', ')', or '>' was expected", "O2 S[x]"},
        {"(1; 0)", "!Color ',', ')', or '>' was expected", "N0|0 O2"},
        {"(a)", "!Color red component missing", "O2"},
        {"(1, a)", "!Color green component missing", "O2"},
        {"(1, 0, a)", "!Color blue component missing", "O2"},
        {"(1, 0, 0, a)", "!Color alpha component missing", "O2"},
        {"(1, 0, 0, 0.5, 1) x", "!Color ')', or '>' was expected", "N1|1 O2 S[x]"},
        {"(1, 0, 0, 0.5", "!Color parameter is incomplete.", ""},
    };
    // The traced line identifies the row when a check fails, as all rows share the same few
    // expectations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ContextOn on(c.line);
        const bool ok = on.context.ParseColor();
        if (c.result[0] == '!') {
            EXPECT_FALSE(ok);
            EXPECT_EQ(on.Text(), c.result + 1);
        } else {
            // The stored colour is compared after a success; a failed row checks just the message
            // and the remainder.
            EXPECT_TRUE(ok);
            EXPECT_EQ(ColorText(on.context.GetColorValue()), c.result);
        }
        EXPECT_EQ(on.Rest(), c.rest);
    }
}

// Vectors follow the bracket and comma rules of colours, but z and w default to 0, and a wrong
// token in place of a component is reported as "incomplete" instead of by component name. "(1, 2,
// 3, 4, 5)" fails at the comma after the fourth component, so the 5 and the bracket stay unread.
TEST(QorScriptContext, VectorParser) {
    const struct {
        const char* line;
        // Rows with true get the usual folded line. The row with false sends the minus as its own
        // token to reach the parser's sign handling: "(- 1, 2, - 3.5)" must give -1, 2, -3.5 and
        // the default w of 0.
        bool fold;
        const char* result; // the vector, or "!" and the message
        const char* rest;
    } cases[] = {
        {"<1, 2>", true, "1,2,0,0", ""},
        {"(1.5, -2, 3) x", true, "1.5,-2,3,0", "S[x]"},
        {"(1, 2, 3, 4)", true, "1,2,3,4", ""},
        // An unfolded minus before a component negates it.
        {"(- 1, 2, - 3.5)", false, "-1,2,-3.5,0", ""},
        {"(1, 2,", true, "!Vector parameter is incomplete.", ""},
        {"(1, 2, 3, 4, 5)", true, "!Vector ')', or '>' was expected", "N5|5 O2"},
        {"x", true, "!Vector parameter missing", ""},
        {"", true, "!Vector parameter is incomplete.", ""},
        {"(a)", true, "!Vector parameter is incomplete.", "O2"},
        {"(1 2)", true, "!Vector ',', ')', or '>' was expected", "O2"},
        {"(1, 2", true, "!Vector parameter is incomplete.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The false in the middle is the test mode flag, spelled out to reach the fold parameter
        // after it.
        ContextOn on(c.line, false, c.fold);
        const bool ok = on.context.ParseVector();
        if (c.result[0] == '!') {
            EXPECT_FALSE(ok);
            EXPECT_EQ(on.Text(), c.result + 1);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(VectorText(on.context.GetVectorValue()), c.result);
        }
        EXPECT_EQ(on.Rest(), c.rest);
    }
}

// ---- Words -----------------------------------------------------------------------------------

TEST(QorScriptContext, MatchSymbolLowersTheTokenNotTheWord) {
    // The token is lowered before the comparison and the caller's word is used as given, so a
    // handler must pass its words in lower case. Any capitalisation typed by the user then
    // matches.
    for (const char* written : {"-confirm", "-Confirm", "-CONFIRM"}) {
        ContextOn on(std::string(written) + " x");
        EXPECT_TRUE(on.context.MatchSymbol("-confirm")) << written;
        EXPECT_EQ(on.Rest(), "S[x]");
        // A plain symbol match consumes the token but leaves the option flag alone; MatchOption is
        // what raises it.
        EXPECT_FALSE(on.context.HasOption());
    }
    ContextOn capitals("-confirm");
    // A word with a capital cannot match, even against a token that the user typed the same way,
    // because the token has been lowered by then.
    EXPECT_FALSE(capitals.context.MatchSymbol("-Confirm"));
    EXPECT_FALSE(capitals.context.HasError());
    EXPECT_EQ(capitals.Rest(), "S[-confirm]");

    // A different symbol is an ordinary "no": no error and the token stays, so a handler can try
    // one word after another on the same token.
    ContextOn other("-dialog");
    EXPECT_FALSE(other.context.MatchSymbol("-confirm"));
    EXPECT_FALSE(other.context.HasError());
    EXPECT_EQ(other.Rest(), "S[-dialog]");
}

// Separates the ways a match can fail. A token that is no symbol, or the end of the line, leaves
// the "Symbol parameter missing" text, while a context without a line keeps its text and has no
// error.
TEST(QorScriptContext, MatchSymbolNeedsASymbol) {
    ContextOn number("5");
    EXPECT_FALSE(number.context.MatchSymbol("x"));
    EXPECT_EQ(number.Text(), "Symbol parameter missing");
    EXPECT_EQ(number.Rest(), "N5|5"); // a match only ever looks

    // Matching at the end of a line sets the error, so a handler that loops over optional words
    // has to test IsAtEnd() before each match.
    ContextOn empty("");
    EXPECT_FALSE(empty.context.MatchOption("-dialog"));
    EXPECT_TRUE(empty.context.HasError());
    EXPECT_EQ(empty.Text(), "Symbol parameter missing");
    EXPECT_FALSE(empty.context.HasOption());

    QorScriptContext noLine;
    EXPECT_FALSE(noLine.MatchSymbol("x"));
    EXPECT_FALSE(noLine.HasError());
    EXPECT_EQ(noLine.GetText().ToStdString(), "None");
}

// A mismatch neither raises the flag nor takes the token, so the second call still sees "-dialog"
// and both consumes it and raises the flag.
TEST(QorScriptContext, MatchOptionSetsTheOptionFlag) {
    ContextOn on("-dialog");
    EXPECT_FALSE(on.context.MatchOption("-confirm"));
    EXPECT_FALSE(on.context.HasOption());
    EXPECT_TRUE(on.context.MatchOption("-dialog"));
    EXPECT_TRUE(on.context.HasOption());
    EXPECT_TRUE(on.context.IsAtEnd());
}

// ---- Expecting and getting -------------------------------------------------------------------

TEST(QorScriptContext, ExpectReplacesTheTextWithTheCallersMessage) {
    // The failing read takes "abc", which is why the same call then finds 2.5. The second call
    // succeeds, so its own message is not used, but neither the error nor the earlier text is
    // cleared.
    ContextOn on("abc 2.5");
    EXPECT_FALSE(on.context.ExpectFloat(QorString("Float value expected.")));
    EXPECT_TRUE(on.context.HasError());
    EXPECT_EQ(on.Text(), "Float value expected.");
    EXPECT_TRUE(on.context.ExpectFloat(QorString("unused")));
    EXPECT_EQ(on.Text(), "Float value expected.");
    EXPECT_EQ(on.context.GetFloatValue(), 2.5);

    // Each row is a single token of the wrong type for its parser. The string row uses a number
    // because a word such as x would be accepted. The token is consumed in every row, so the line
    // must end up empty.
    const struct {
        const char* line;
        std::function<bool(QorScriptContext&)> expect;
    } failures[] = {
        {"x", [](QorScriptContext& c) { return c.ExpectBool(QorString("mine")); }},
        {"x", [](QorScriptContext& c) { return c.ExpectInt(QorString("mine")); }},
        {"1", [](QorScriptContext& c) { return c.ExpectString(QorString("mine")); }},
        {"x", [](QorScriptContext& c) { return c.ExpectOperator(QorString("mine")); }},
    };
    for (const auto& f : failures) {
        ContextOn c(f.line);
        EXPECT_FALSE(f.expect(c.context));
        EXPECT_EQ(c.Text(), "mine");
        EXPECT_TRUE(c.context.HasError());
        EXPECT_TRUE(c.context.IsAtEnd());
    }
}

// A handler may preset its variable with a default and call a Get function: on failure the
// variable keeps that default and the error carries the caller's message.
TEST(QorScriptContext, GetLeavesTheCallersVariableAloneOnFailure) {
    ContextOn on("abc");
    int32_t index = 42;
    EXPECT_FALSE(on.context.GetInt(index, QorString("Index expected.")));
    EXPECT_EQ(index, 42);
    EXPECT_TRUE(on.context.HasError());
    EXPECT_EQ(on.Text(), "Index expected.");

    // The tokens are counted out for the calls below. Bool, float and operator take one x each;
    // the colour takes "(", 1 and the x where a separator should be; the vector takes the last x;
    // the string finds the line empty. If one of them took more or fewer tokens, a later call
    // would see different input.
    ContextOn bad("x x x (1 x x");
    // The starting values are chosen to be unlike a cleared variable, so that an unwanted write of
    // zero or false would show.
    bool flag = true;
    double value = 7.0;
    QorString name("keep");
    int32_t op = 3;
    QorColor color(0.1f, 0.2f, 0.3f, 0.4f);
    QorVector vector(1, 2, 3);
    EXPECT_FALSE(bad.context.GetBool(flag, QorString("b")));
    EXPECT_FALSE(bad.context.GetFloat(value, QorString("f")));
    EXPECT_FALSE(bad.context.GetOperator(op, QorString("o")));
    EXPECT_FALSE(bad.context.GetColor(color, QorString("Color value expected.")));
    EXPECT_EQ(bad.Text(), "Color value expected.");
    EXPECT_FALSE(bad.context.GetVector(vector, QorString("v")));
    EXPECT_FALSE(bad.context.GetString(name, QorString("s")));
    EXPECT_EQ(bad.Text(), "s");
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(op, 3);
    // The expected text is made from the same float literals, so the check does not depend on how
    // 0.1f is printed.
    EXPECT_EQ(ColorText(color), ColorText(QorColor(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_EQ(VectorText(vector), "1,2,3,0");
    EXPECT_EQ(name.ToStdString(), "keep");
}

TEST(QorScriptContext, GetCopiesTheValueOnSuccess) {
    // Seven reads in a row on one line: each must stop exactly behind its own parameter, closing
    // bracket included, or the next one fails. The semicolon is read as a normal operator token
    // here and does not end the line.
    ContextOn on("true -7 2.5 ; (1, 0.5) <1, 2, 3> \"a name\"");
    bool flag = false;
    int32_t count = 0;
    double value = 0;
    int32_t op = 0;
    QorColor color;
    QorVector vector;
    QorString name;
    const QorString message("unused");
    EXPECT_TRUE(on.context.GetBool(flag, message));
    EXPECT_TRUE(on.context.GetInt(count, message));
    EXPECT_TRUE(on.context.GetFloat(value, message));
    EXPECT_TRUE(on.context.GetOperator(op, message));
    EXPECT_TRUE(on.context.GetColor(color, message));
    EXPECT_TRUE(on.context.GetVector(vector, message));
    EXPECT_TRUE(on.context.GetString(name, message));
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(op, OperatorEnd);
    EXPECT_EQ(ColorText(color), "1,0.5,0,1");
    EXPECT_EQ(VectorText(vector), "1,2,3,0");
    EXPECT_EQ(name.ToStdString(), "a name");
    EXPECT_EQ(on.Text(), "Success");
    EXPECT_TRUE(on.context.ShouldExecute());
}

// A number too long for a double reads as infinity; the Finite parsers refuse it as they refuse
// text that is no number: the caller's message, the error set, the token taken and the caller's
// variable as it was. The number reader never gives NaN ("nan" is a word, 0e999 is 0).
TEST(QorScriptContext, FiniteParsersRefuseWhatIsNotFiniteAsAMalformedNumber) {
    struct Case {
        const char* kind;
        const char* line;
        bool taken;
        const char* value; // what the caller's variable holds afterwards
    };
    // 1e309 is past the largest double, about 1.8e308, and becomes infinity. 1e39 is a finite
    // double but past the largest 32-bit float, about 3.4e38, so the colour refuses it as alpha
    // while the vector keeps it as w.
    const Case cases[] = {
        {"int", "7", true, "7"},
        {"int", "2.5", true, "2"},
        {"int", "1e309", false, "42"},
        {"int", "-1e309", false, "42"},
        {"int", "abc", false, "42"},
        {"float", "2.5", true, "2.5"},
        {"float", "1e308", true, "1e+308"},
        {"float", "1e309", false, "42"},
        {"float", "-1e309", false, "42"},
        {"float",
         "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000.5",
         false, "42"},
        {"float", "nan", false, "42"},
        {"float", "0e999", true, "0"},
        {"color", "<1, 0.5, 0>", true, "1,0.5,0,1"},
        {"color", "<1e309, 0, 0>", false, "42,42,42,42"},
        {"color", "<0, 0, 0, 1e39>", false, "42,42,42,42"},
        {"vector", "<1, 2, -3>", true, "1,2,-3,0"},
        {"vector", "<1e309, 0, 0>", false, "42,42,42,42"},
        {"vector", "<0, -1e309, 0>", false, "42,42,42,42"},
        {"vector", "<0, 0, 0, 1e39>", true, "0,0,0,1e+39"},
    };
    const QorString message("Mine expected.");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.line);
        // The extra word shows where reading stopped. It must be all that is left in both
        // outcomes, so a colour or vector refused for its first component is still consumed up to
        // its closing bracket.
        ContextOn on(std::string(c.line) + " rest");
        const std::string kind = c.kind;
        bool taken = false;
        std::string value;
        // The branches differ in the type of the variable. Each one starts at 42, the value a
        // refused row must still show.
        if (kind == "int") {
            int32_t v = 42;
            taken = on.context.GetFiniteInt(v, message);
            value = std::to_string(v);
        } else if (kind == "float") {
            double v = 42;
            taken = on.context.GetFiniteFloat(v, message);
            value = Number(v);
        } else if (kind == "color") {
            QorColor v(42, 42, 42, 42);
            taken = on.context.GetFiniteColor(v, message);
            value = ColorText(v);
        } else {
            QorVector v(42, 42, 42, 42);
            taken = on.context.GetFiniteVector(v, message);
            value = VectorText(v);
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(value, c.value);
        // The error must be set exactly when the value was refused, so that ShouldExecute() and
        // the return value agree.
        EXPECT_EQ(on.context.HasError(), !c.taken);
        EXPECT_EQ(on.Text(), c.taken ? "Success" : "Mine expected.");
        EXPECT_EQ(on.Rest(), Describe(TokenizedLine("rest").line));
    }
}

// ---- Errors and test mode --------------------------------------------------------------------

// An integer read refuses a number that has no integer (not finite, or past the 64-bit range its
// truncation takes) with the caller's message, the variable as it was; the language's wraps stay:
// plain digits in 32 bits, a number with a point by the low 32 bits of its 64-bit truncation.
TEST(QorScriptContext, IntegerReadsRefuseANumberWithoutAnIntegerAndKeepTheWraps) {
    const std::string hundred(100, '0');
    // 10^399 + 7: 10^399 is a multiple of 2^32.
    const std::string digits400 = "1" + hundred + hundred + hundred + std::string(98, '0') + "7";
    struct Case {
        std::string line;
        bool taken;
        int32_t value;
    };
    // 5000000000.0 truncates to 5000000000, and taking away 2^32 (4294967296) leaves 705032704.
    // 9223372036854775808.0 is 2^63, one more than a signed 64-bit integer holds, so it is
    // refused. The 400 digits wrap to 7 when written plainly, but with ".5" added they are read as
    // a floating-point number, overflow and are refused.
    const Case cases[] = {
        {"1e309", false, 42},
        {"-1e309", false, 42},
        {"1e39", false, 42},
        {"-1e39", false, 42},
        {"9223372036854775808.0", false, 42},
        {digits400 + ".5", false, 42},
        {"5000000000.0", true, 705032704},
        {"-5000000000.0", true, -705032704},
        {"4294967297.0", true, 1},
        {"4294967296", true, 0},
        {"2147483648", true, -2147483647 - 1},
        {digits400, true, 7},
        {"1" + std::string(9, '0'), true, 1000000000},
    };
    const QorString message("Mine expected.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        // Both integer readers run on every row and must agree, because the range check belongs to
        // plain GetInt as well as to the finite version.
        for (int finite = 0; finite < 2; ++finite) {
            ContextOn on(c.line + " rest");
            int32_t v = 42;
            const bool taken = finite != 0 ? on.context.GetFiniteInt(v, message) : on.context.GetInt(v, message);
            EXPECT_EQ(taken, c.taken);
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(on.Text(), c.taken ? "Success" : "Mine expected.");
            EXPECT_EQ(on.Rest(), Describe(TokenizedLine("rest").line));
        }
    }
}

// The first failure blocks execution for good, while the text follows the latest one. SetError()
// returns -1, the code for a failed command, so a handler can return its result directly.
TEST(QorScriptContext, TheLastFailureWinsAndNothingExecutesAfterTheFirst) {
    ContextOn on("x y 5");
    EXPECT_FALSE(on.context.ParseInt());
    EXPECT_FALSE(on.context.ShouldExecute());
    EXPECT_FALSE(on.context.ParseBool());
    EXPECT_EQ(on.Text(), "Boolean parameter missing");
    EXPECT_TRUE(on.context.ParseInt()); // a later success does not clear the error
    EXPECT_TRUE(on.context.HasError());
    EXPECT_FALSE(on.context.ShouldExecute());
    EXPECT_EQ(on.context.SetError(QorString("Handler failed.")), -1);
    EXPECT_EQ(on.Text(), "Handler failed.");
}

// A test run still reads and stores parameters, so mistakes in them can be reported. Handlers
// should therefore read first and ask ShouldExecute() just before they act; it is false here
// without any error.
TEST(QorScriptContext, TestModeParsesButDoesNotExecute) {
    ContextOn on("5", true);
    EXPECT_TRUE(on.context.IsTestMode());
    EXPECT_FALSE(on.context.ShouldExecute());
    EXPECT_TRUE(on.context.ParseInt());
    EXPECT_EQ(on.context.GetIntValue(), 5);
    EXPECT_FALSE(on.context.HasError());
}

// ---- Copies ----------------------------------------------------------------------------------

TEST(QorScriptContext, CloneOwnsItsOwnLine) {
    // The original is put into a state where each part can be told apart: test mode on, one token
    // read, an error set and a last text of "a".
    ContextOn on("a b c", true);
    on.context.ParseSymbolOrString();
    on.context.SetError(QorString("failed"));
    // Clone() returns a raw pointer that the caller has to free, hence the unique_ptr.
    std::unique_ptr<QorScriptContext> clone(on.context.Clone());
    ASSERT_NE(clone->GetLine(), nullptr);
    EXPECT_NE(clone->GetLine(), on.context.GetLine());
    EXPECT_TRUE(clone->IsTestMode());
    EXPECT_TRUE(clone->HasError());
    EXPECT_EQ(clone->GetText().ToStdString(), "failed");
    EXPECT_EQ(clone->GetLastText().ToStdString(), ""); // parsed values are not copied

    // Reading the clone leaves the original's line alone; both share the runner's tokens.
    EXPECT_EQ(clone->TakeToken(), on.tokens.runner.GetToken(1));
    // The clone has just taken "b" from its own line; the original must still have it.
    EXPECT_EQ(on.Rest(), "S[b] S[c]");

    // Copying again replaces (and frees) the clone's line; a context with no line gives none.
    clone->CopyFrom(on.context);
    // The clone had only "c" left, so seeing "b" again proves that the line was copied afresh from
    // the original.
    EXPECT_EQ(Describe(*clone->GetLine()), "S[b] S[c]");
    QorScriptContext empty;
    clone->CopyFrom(empty);
    EXPECT_EQ(clone->GetLine(), nullptr);
    EXPECT_TRUE(clone->IsAtEnd());
    EXPECT_EQ(clone->GetText().ToStdString(), "None");
    // Copying a context onto itself must not wipe its own state before reading it. The clone has
    // no line at this point, so the text is what is checked.
    clone->CopyFrom(*clone);
    EXPECT_EQ(clone->GetText().ToStdString(), "None");
}

} // namespace
