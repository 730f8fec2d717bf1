#include "command/QorScriptRunner.h"

#include "command/QorScriptManager.h"
#include "core/QorLogFile.h"

#include <algorithm>
#include <cmath>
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
    return IsLetter(c) || c == '_' || c == '#';
}

// What continues a word, and the quote that may not touch one.
bool IsWordChar(char c) {
    return IsWordStart(c) || IsDigit(c) || c == '"';
}

// The end of an exponent ("e3", "E-12") at i, or i when there is none.
int32_t ExponentEnd(const char* s, int32_t i, int32_t n) {
    if (i >= n || (s[i] != 'e' && s[i] != 'E'))
        return i;
    int32_t k = i + 1;
    if (k < n && (s[k] == '+' || s[k] == '-'))
        ++k;
    if (k >= n || !IsDigit(s[k]))
        return i;
    while (k < n && IsDigit(s[k]))
        ++k;
    return k;
}

// The digits at i go straight on with a letter or '_', and not as a whole number with an exponent.
bool StartsDigitWord(const char* s, int32_t i, int32_t n) {
    int32_t j = i;
    while (j < n && IsDigit(s[j]))
        ++j;
    if (j >= n || !(IsLetter(s[j]) || s[j] == '_'))
        return false;
    const int32_t end = ExponentEnd(s, j, n);
    return end == j || (end < n && IsWordChar(s[end]));
}

// value x 10^exponent for the exponent text (sign and digits) between begin and end.
double ApplyExponent(double value, const char* begin, const char* end) {
    const bool negative = begin < end && *begin == '-';
    if (begin < end && (*begin == '-' || *begin == '+'))
        ++begin;
    // Past 400 every double has gone to infinity or zero; more digits change nothing.
    int exponent = 0;
    for (; begin < end; ++begin)
        exponent = std::min(exponent * 10 + (*begin - '0'), 400);
    if (value == 0.0 || exponent == 0)
        return value;
    // Dividing by the exact power keeps 1e-3 at the double nearest 0.001.
    const double power = std::pow(10.0, exponent);
    return negative ? value / power : value * power;
}

// The low 32 bits of the value truncated toward zero to 64 bits. Out of the 64-bit range the
// conversion gives the "integer indefinite" value of the x86 instruction set, whose low half is 0.
int32_t TruncateLow32(double value) {
    if (!QorScriptToken::InInt64Range(value))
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
    if (token == nullptr)
        return;
    tokens_.Remove(token, true);
    for (ScriptCut& cut : cuts_)
        if (cut.token > index)
            --cut.token;
}

void QorScriptRunner::DeleteAllTokens() {
    tokens_.RemoveAll(true);
    cuts_.clear();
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

void QorScriptRunner::Cut(const char* text, int32_t lineIndex, const QorString& line, int32_t at) {
    AddLineMessage(text, lineIndex);
    // A ';' later in the line, outside quotes, shows that the statement with the error ends here.
    const char* s = line.GetBuffer();
    const int32_t n = line.GetLength();
    bool quoted = false;
    bool closed = false;
    for (int32_t k = at; k < n && !closed; ++k) {
        if (s[k] == '"')
            quoted = !quoted;
        else if (!quoted && s[k] == '/' && k + 1 < n && s[k + 1] == '/')
            break;
        else if (!quoted && s[k] == ';')
            closed = true;
    }
    cuts_.push_back({GetTokenCount(), closed});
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

        if (c == '"') {
            // A quoted string is one symbol of its own: everything up to the closing quote is text,
            // a '#' or "//" included.
            int32_t close = i + 1;
            while (close < n && s[close] != '"')
                ++close;
            // Left open, the text was most likely cut short, and running a command on a truncated
            // name or path could do harm. A word character touching either quote would glue on
            // text that the user did not quote.
            if (close >= n || (close + 1 < n && IsWordChar(s[close + 1])) || (i > 0 && IsWordChar(s[i - 1]))) {
                Cut(kSyntaxError, lineIndex, line, i);
                return false;
            }
            word.assign(s + i + 1, s + close);
            i = close + 1;
            if (word == "true" || word == "false")
                NewToken(TokenBool, lineIndex, column)->boolValue = word == "true" ? 1 : 0;
            else
                NewToken(TokenSymbol, lineIndex, column)->text = QorString(word);
            continue;
        }

        // Digits that go straight on with a letter or '_' begin a word ("2dbitmap"), unless they
        // read as a number with an exponent ("1e3").
        if (IsWordStart(c) || (IsDigit(c) && StartsDigitWord(s, i, n))) {
            word.clear();
            for (; i < n && IsWordChar(s[i]) && s[i] != '"'; ++i)
                word.push_back(s[i]);
            if (i < n && s[i] == '"') {
                Cut(kSyntaxError, lineIndex, line, i);
                return false;
            }
            if (word.size() > 1 && word[0] == '#') {
                if (word != "#version") {
                    Cut(kUnknownDirective, lineIndex, line, column);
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
                        Cut(kMultipleDots, lineIndex, line, column);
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
            const int32_t exponentEnd = ExponentEnd(s, i, n);
            const bool exponent = exponentEnd > i;
            if (exponent) {
                value = ApplyExponent(value, s + i + 1, s + exponentEnd);
                i = exponentEnd;
            }
            QorScriptToken* token = NewToken(TokenNumber, lineIndex, column);
            if (point || exponent) {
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
            Cut(kSyntaxError, lineIndex, line, i);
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
