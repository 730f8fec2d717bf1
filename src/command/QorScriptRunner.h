#pragma once

#include "command/QorScriptLine.h"
#include "command/QorScriptToken.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorScriptManager;

// Turns command text into tokens and carries single command lines out through the command
// manager. A short-lived object on the caller's stack: it owns every token it made and every
// message it collected, and frees them when it is destroyed.
class QorScriptRunner {
public:
    // The manager carries out the lines that RunLine builds; a runner without one only tokenises.
    explicit QorScriptRunner(QorScriptManager* manager = nullptr) : manager_(manager) {}
    QorScriptRunner(const QorScriptRunner&) = delete;
    QorScriptRunner& operator=(const QorScriptRunner&) = delete;
    ~QorScriptRunner();

    // Appends the tokens of every line of the document and the tokenizer's messages; true when no
    // line failed. A failing line is cut at the error and the lines after it are still read.
    // Earlier tokens are kept: callers delete them first.
    bool Tokenize(const QorList<QorString>& lines);

    // Where failed lines were cut, in order. A script run does not carry out the statement a cut
    // falls into.
    struct ScriptCut {
        int32_t token; // the number of tokens made before the error
        bool closed;   // a ';' follows later in the failed line: the statement ends at the cut
    };
    const std::vector<ScriptCut>& GetCuts() const { return cuts_; }

    int32_t GetTokenCount() const { return tokens_.GetCount(); }
    // The token at index, or null past the end.
    QorScriptToken* GetToken(int index) const { return tokens_.GetAt(index); }
    void DeleteToken(int index);
    void DeleteAllTokens();

    void AddMessage(const QorString& text);
    int32_t GetMessageCount() const { return messages_.GetCount(); }
    // The message at index, or null past the end.
    const QorString* GetMessage(int index) const { return messages_.GetAt(index); }
    void DeleteAllMessages();

    // Puts the tokens first .. end - 1 on the line in order, folding every minus sign into the
    // number or symbol after it (in place: fold a range once). A minus left at the end is dropped.
    void FoldIntoLine(QorScriptLine& line, int first, int end);

    // Tokenises one command line and has the manager carry it out; the result text is in and out.
    // A ';' stays on the line: a single command line is never split into statements.
    bool RunLine(const QorString& line, QorString& result);

    // A listing of the tokens for the diagnostic log.
    void DumpTokens();

private:
    bool TokenizeLine(const QorString& text, int32_t lineIndex);
    QorScriptToken* NewToken(int32_t kind, int32_t lineIndex, int32_t column);
    void AddLineMessage(const char* text, int32_t lineIndex);
    // The error message for the line, and the place of the cut among the tokens.
    void Cut(const char* text, int32_t lineIndex, const QorString& line, int32_t at);

    QorScriptManager* manager_ = nullptr;
    QorList<QorScriptToken> tokens_;
    QorList<QorString> messages_;
    std::vector<ScriptCut> cuts_;
};
