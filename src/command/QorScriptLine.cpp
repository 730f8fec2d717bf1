/*
 * Holds a command's text and its token pointers in order; removals pass false to the list, so
 * tokens are unlinked without being freed.
 */
#include "command/QorScriptLine.h"

QorScriptLine::~QorScriptLine() {
    tokens_.RemoveAll(false);
}

void QorScriptLine::CopyFrom(const QorScriptLine& other) {
    // Nothing is emptied before the copy, so 3 tokens copied onto themselves would become 6.
    if (&other == this)
        return;
    text_ = other.text_;
    const int32_t count = other.tokens_.GetCount();
    for (int32_t i = 0; i < count; ++i)
        AddToken(other.tokens_.GetAt(i));
}

QorScriptLine* QorScriptLine::Clone() const {
    QorScriptLine* line = new QorScriptLine;
    line->CopyFrom(*this);
    return line;
}

void QorScriptLine::AddToken(QorScriptToken* token) {
    tokens_.Append(token, tokens_.GetCount());
}

QorScriptToken* QorScriptLine::RemoveToken(int index) {
    QorScriptToken* token = tokens_.GetAt(index);
    if (token != nullptr)
        tokens_.Remove(token, false);
    return token;
}
