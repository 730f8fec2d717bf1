/*
 * Turns command text into tokens and tokens into short strings, so that a test can compare a whole
 * line with one literal. Text passes through TokenizeLines into a runner, TokenizedLine puts the
 * runner's tokens on a line, and the Describe overloads print a runner or a line in the same
 * notation. ScriptedHandler hands a command id on to a function the test supplies.
 */
#pragma once

#include "command/QorScriptDispatch.h"
#include "command/QorScriptLine.h"
#include "command/QorScriptRunner.h"
#include "command/QorScriptToken.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace script_test {

// Tokenises a document of the given lines with a fresh runner.
inline bool TokenizeLines(QorScriptRunner& runner, const std::vector<std::string>& lines) {
    // The document holds pointers to these strings, so they are all built before the first Append;
    // a vector that grew afterwards would move them.
    std::vector<QorString> texts;
    texts.reserve(lines.size());
    for (const std::string& line : lines)
        texts.emplace_back(line);
    QorList<QorString> document;
    for (QorString& text : texts)
        document.Append(&text);
    const bool ok = runner.Tokenize(document);
    // The strings belong to texts and die with it, so the list must give up its pointers without
    // deleting them.
    document.RemoveAll(false);
    return ok;
}

// A command line made as the command manager makes it: tokenised as a document of one line, then
// put on a line with the minus signs folded.
struct TokenizedLine {
    // Declared before the line and so destroyed after it: without folding, the line is handed
    // token pointers taken from this runner.
    QorScriptRunner runner;
    QorScriptLine line;
    bool ok = false;

    explicit TokenizedLine(const std::string& text, bool fold = true) {
        ok = TokenizeLines(runner, {text});
        line.SetText(QorString(text));
        if (fold) {
            runner.FoldIntoLine(line, 0, runner.GetTokenCount());
        } else {
            for (int i = 0; i < runner.GetTokenCount(); ++i)
                line.AddToken(runner.GetToken(i));
        }
    }
};

// Twelve significant digits without trailing zeros: 3.0 gives "3", and 0.1 + 0.2 gives "0.3".
inline std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// S[text] symbol, N<int>|<float> number, B0/B1 bool, O<code> operator, D<id> directive.
inline std::string Describe(const QorScriptToken& token) {
    switch (token.kind) {
    case TokenSymbol:
        return "S[" + token.text.ToStdString() + "]";
    case TokenNumber:
        return "N" + std::to_string(token.intValue) + "|" + Number(token.floatValue);
    case TokenBool:
        return "B" + std::to_string(token.boolValue);
    case TokenOperator:
        return "O" + std::to_string(token.op);
    case TokenDirective:
        return "D" + std::to_string(token.directive);
    default:
        return "?";
    }
}

inline std::string Describe(const QorScriptRunner& runner) {
    std::string text;
    for (int i = 0; i < runner.GetTokenCount(); ++i)
        text += (i > 0 ? " " : "") + Describe(*runner.GetToken(i));
    return text;
}

inline std::string Describe(const QorScriptLine& line) {
    std::string text;
    for (int i = 0; i < line.GetTokenCount(); ++i)
        text += (i > 0 ? " " : "") + Describe(*line.GetToken(i));
    return text;
}

inline std::vector<std::string> Messages(const QorScriptRunner& runner) {
    std::vector<std::string> messages;
    for (int i = 0; i < runner.GetMessageCount(); ++i)
        messages.push_back(runner.GetMessage(i)->ToStdString());
    return messages;
}

// Set handle before a command arrives: calling an empty std::function throws
// std::bad_function_call.
struct ScriptedHandler : QorScriptCommandHandler {
    std::function<int(QorScriptContext&, int32_t)> handle;
    int HandleCommand(QorScriptContext& context, int32_t id) override { return handle(context, id); }
};

} // namespace script_test
