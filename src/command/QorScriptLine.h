#pragma once

#include "command/QorScriptToken.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>

// The tokens of one command and its source text. The tokens belong to the runner that made them:
// a line only refers to them, and destroying or emptying it never frees one.
class QorScriptLine {
public:
    QorScriptLine() = default;
    QorScriptLine(const QorScriptLine&) = delete;
    QorScriptLine& operator=(const QorScriptLine&) = delete;
    virtual ~QorScriptLine();

    // Takes the other's text and appends its token pointers (the same tokens, not copies).
    virtual void CopyFrom(const QorScriptLine& other);
    // A new line holding this one's text and tokens; the caller owns the line, never the tokens.
    virtual QorScriptLine* Clone() const;

    void SetText(const QorString& text) { text_ = text; }
    QorString GetText() const { return text_; }
    const QorString& Text() const { return text_; }

    void AddToken(QorScriptToken* token);
    int32_t GetTokenCount() const { return tokens_.GetCount(); }
    // The token at index, or null.
    QorScriptToken* GetToken(int index) const { return tokens_.GetAt(index); }
    // Unlinks the token at index and returns it (null when out of range); it is not freed.
    QorScriptToken* RemoveToken(int index);

private:
    QorList<QorScriptToken> tokens_;
    QorString text_;
};
