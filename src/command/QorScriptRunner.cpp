#include "command/QorScriptRunner.h"

#include "command/QorScriptManager.h"
#include "core/QorLogFile.h"

#include <string>

namespace {

const char* const kSyntaxError = "Error T0001: Syntax error in line";
const char* const kMultipleDots = "Error T0002: Multiple dots ('.') in a number in line";
const char* const kUnknownDirective = "Error T0003: Unknown directive in line ";

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsWordStart(char c) {
    return IsLetter(c) || c == '_' || c == '#' || c == '"';
}

bool IsWordChar(char c) {
    return IsWordStart(c) || IsDigit(c);
}

// The low 32 bits of the value truncated toward zero to 64 bits. Out of the 64-bit range the
// conversion gives the "integer indefinite" value of the x86 instruction set, whose low half is 0.
int32_t TruncateLow32(double value) {
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

} // namespace

QorScriptRunner::~QorScriptRunner() {
    DeleteAllTokens();
    DeleteAllMessages();
}

void QorScriptRunner::DeleteToken(int index) {
    QorScriptToken* token = tokens_.GetAt(index);
    if (token != nullptr)
        tokens_.Remove(token, true);
}

void QorScriptRunner::DeleteAllTokens() {
    tokens_.RemoveAll(true);
}

void QorScriptRunner::AddMessage(const QorString& text) {
    messages_.Append(new QorString(text));
}

void QorScriptRunner::DeleteAllMessages() {
    messages_.RemoveAll(true);
}

void QorScriptRunner::AddLineMessage(const char* text, int32_t lineIndex) {
    QorString message(text);
    message.Append(QorString(lineIndex));
    messages_.Append(new QorString(message));
}

QorScriptToken* QorScriptRunner::NewToken(int32_t kind, int32_t lineIndex, int32_t column) {
    QorScriptToken* token = new QorScriptToken;
    token->kind = kind;
    token->line = lineIndex;
    token->column = column;
    return tokens_.Append(token);
}

bool QorScriptRunner::Tokenize(const QorList<QorString>& lines) {
    bool ok = true;
    const int32_t count = lines.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const QorString* text = lines.GetAt(i);
        if (text != nullptr && !TokenizeLine(*text, i))
            ok = false;
    }
    AddMessage(ok ? " * Tokenizer: OK" : " * Tokenizer: FAILED");
    return ok;
}

bool QorScriptRunner::TokenizeLine(const QorString& line, int32_t lineIndex) {
    const char* s = line.GetBuffer();
    const int32_t n = line.GetLength();
    // The character after position i, a blank past the end.
    auto next = [&](int32_t i) { return i + 1 < n ? s[i + 1] : ' '; };

    int32_t i = 0;
    std::string word;
    while (i < n) {
        const char c = s[i];
        const int32_t column = i;
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }

        if (IsWordStart(c)) {
            word.clear();
            bool quoted = false;
            for (; i < n; ++i) {
                const char d = s[i];
                if (d == '"')
                    quoted = !quoted;
                else if (quoted || IsWordChar(d))
                    word.push_back(d);
                else
                    break;
            }
            // A quote still open at the end of the line: the text was most likely cut short, and
            // running a command on a truncated name or path could do harm.
            if (quoted) {
                AddLineMessage(kSyntaxError, lineIndex);
                return false;
            }
            if (word.size() > 1 && word[0] == '#') {
                if (word != "#version") {
                    AddLineMessage(kUnknownDirective, lineIndex);
                    return false;
                }
                NewToken(TokenDirective, lineIndex, column)->directive = DirectiveVersion;
            } else if (word == "true" || word == "false") {
                NewToken(TokenBool, lineIndex, column)->boolValue = word == "true" ? 1 : 0;
            } else {
                NewToken(TokenSymbol, lineIndex, column)->text = QorString(word);
            }
            continue;
        }

        if (IsDigit(c)) {
            // Integer digits wrap in 32 bits as the language always did; unsigned keeps it defined.
            uint32_t integer = 0;
            double value = 0.0;
            double factor = 0.1;
            bool point = false;
            for (; i < n && (IsDigit(s[i]) || s[i] == '.'); ++i) {
                if (s[i] == '.') {
                    if (point) {
                        AddLineMessage(kMultipleDots, lineIndex);
                        return false;
                    }
                    point = true;
                    continue;
                }
                const int digit = s[i] - '0';
                if (!point) {
                    integer = integer * 10u + static_cast<uint32_t>(digit);
                    value = value * 10.0 + digit;
                } else {
                    value += digit * factor;
                    factor *= 0.1;
                }
            }
            QorScriptToken* token = NewToken(TokenNumber, lineIndex, column);
            if (point) {
                token->floatValue = value;
                token->intValue = TruncateLow32(value);
            } else {
                token->intValue = static_cast<int32_t>(integer);
                token->floatValue = static_cast<double>(static_cast<float>(token->intValue));
            }
            continue;
        }

        int32_t op = OperatorNone;
        int32_t length = 1;
        const char after = next(i);
        switch (c) {
        case '(':
            op = OperatorLeftBracket;
            break;
        case ')':
            op = OperatorRightBracket;
            break;
        case '{':
            op = OperatorLeftWideBracket;
            break;
        case '}':
            op = OperatorRightWideBracket;
            break;
        case '=':
            op = after == '=' ? OperatorEqual : OperatorAssign;
            break;
        case '!':
            op = after == '=' ? OperatorNotEqual : OperatorNot;
            break;
        case '<':
            op = after == '=' ? OperatorLessEqual : OperatorLess;
            break;
        case '>':
            op = after == '=' ? OperatorGreaterEqual : OperatorGreater;
            break;
        case '&':
            op = after == '&' ? OperatorAnd : OperatorNone;
            break;
        case '|':
            op = after == '|' ? OperatorOr : OperatorNone;
            break;
        case '+':
            op = OperatorAdd;
            break;
        case '-':
            op = OperatorSub;
            break;
        case '*':
            op = OperatorMul;
            break;
        case '/':
            if (after == '/')
                return true; // the rest of the line is a comment
            op = OperatorDiv;
            break;
        case ';':
            op = OperatorEnd;
            break;
        case ',':
            op = OperatorComma;
            break;
        case '.':
            op = OperatorDot;
            break;
        default:
            break;
        }
        if (op == OperatorNone) {
            AddLineMessage(kSyntaxError, lineIndex);
            return false;
        }
        if (op == OperatorEqual || op == OperatorNotEqual || op == OperatorLessEqual || op == OperatorGreaterEqual ||
            op == OperatorAnd || op == OperatorOr)
            length = 2;
        NewToken(TokenOperator, lineIndex, column)->op = op;
        i += length;
    }
    return true;
}

void QorScriptRunner::FoldIntoLine(QorScriptLine& line, int first, int end) {
    bool minus = false;
    for (int i = first < 0 ? 0 : first; i < end; ++i) {
        QorScriptToken* token = tokens_.GetAt(i);
        if (token == nullptr)
            break;
        if (token->IsOperator(OperatorSub)) {
            minus = true;
            continue;
        }
        if (minus && token->kind == TokenNumber) {
            token->Negate();
            minus = false;
        } else if (minus && token->kind == TokenSymbol) {
            QorString text("-");
            text.Append(token->text);
            token->text = text;
            minus = false;
        }
        line.AddToken(token);
    }
}

bool QorScriptRunner::RunLine(const QorString& text, QorString& result) {
    DeleteAllTokens();
    // A single command line is tokenised as a document of one line.
    bool tokenized = false;
    {
        QorList<QorString> document;
        document.Append(const_cast<QorString*>(&text));
        tokenized = Tokenize(document);
        document.RemoveAll(false);
    }
    if (!tokenized) {
        result = "Command syntax error";
        return false;
    }
    if (GetTokenCount() == 0) {
        result = "Unknown command";
        return false;
    }
    QorScriptLine line;
    line.SetText(text);
    FoldIntoLine(line, 0, GetTokenCount());
    if (manager_ == nullptr) {
        result = "Command has not been processed.";
        return false;
    }
    return manager_->ExecuteLine(line, false, result);
}

void QorScriptRunner::DumpTokens() {
    QorLogFile log(QorString("ScriptTokens.txt"));
    const int32_t count = GetTokenCount();
    for (int32_t i = 0; i < count; ++i) {
        const QorScriptToken* token = tokens_.GetAt(i);
        QorString text(i);
        text.Append(QorString(" ("));
        text.Append(QorString(token->line));
        text.Append(QorString(":"));
        text.Append(QorString(token->column));
        text.Append(QorString(") "));
        switch (token->kind) {
        case TokenDirective:
            text.Append(QorString("Directive #version"));
            break;
        case TokenSymbol:
            text.Append(QorString("Symbol "));
            text.Append(QuoteString(token->text));
            break;
        case TokenNumber:
            text.Append(QorString("Number "));
            text.Append(QorString(token->intValue));
            text.Append(QorString(" "));
            text.Append(QorString(static_cast<float>(token->floatValue), 6));
            break;
        case TokenBool:
            text.Append(QorString(token->boolValue != 0 ? "Bool true" : "Bool false"));
            break;
        case TokenOperator:
            text.Append(QorString("Operator "));
            text.Append(QorString(GetOperatorName(token->op)));
            break;
        default:
            text.Append(QorString("None"));
            break;
        }
        log.Write(0, text);
        log.NewLine();
    }
    log.Close();
}
