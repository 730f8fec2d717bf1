// The tokenizer: source lines into one flat token list, one lexical error at most per line.

#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderData.h"

#include <cstring>
#include <string>

namespace {

// Indexed directly by operator code, so the order has to follow the QorShaderOp values. Entry 0 is
// what QorShaderOperatorText gives for a code outside the operator range.
constexpr const char* kOperatorTexts[] = {
    "Undefined", "(", ")",  "{",  "}", "=", "==", "!=", "<=", ">=", "<",
    ">",         "!", "&&", "||", "+", "-", "*",  "/",  ";",  ",",
};

// Plain ASCII ranges, independent of the locale. An accented letter or other byte above 127 is no
// letter here, and outside a comment it ends its line with T0001.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

const char* QorShaderOperatorText(int32_t code) {
    return code >= QorShaderOp::OperatorLeftBracket && code <= QorShaderOp::OperatorComma ? kOperatorTexts[code]
                                                                                          : kOperatorTexts[0];
}

// The kind is tested before the text, so the words true and false, which become bool tokens, never
// match as symbols.
bool QorShaderToken::IsSymbol(const char* name) const {
    return kind == QOR_TOKEN_SYMBOL && std::strcmp(text.GetBuffer(), name) == 0;
}

// A failed line does not stop the loop: later lines are still read, so one pass reports the first
// error of each faulty line. Tokens found before an error stay in tokens_, which makes the list
// usable only when the result is true.
bool QorShaderCompiler::Tokenize(const QorShader& shader) {
    bool ok = true;
    const QorShaderData* data = shader.GetData();
    for (int32_t line = 0; line < data->GetSourceLineCount(); ++line)
        TokenizeLine(data->GetSourceLine(line), line, ok);
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, ok ? " * Tokenizer: OK" : " * Tokenizer: FAILED");
    return ok;
}

void QorShaderCompiler::TokenizeLine(const QorString& source, int32_t lineIndex, bool& ok) {
    const char* text = source.GetBuffer();
    const int32_t length = source.GetLength();
    int32_t p = 0;
    // Only reports and clears ok; each caller returns right after it, which drops the rest of the
    // line and keeps it to one error.
    auto fail = [&](const char* message) {
        Error(lineIndex, message);
        ok = false;
    };
    while (p < length) {
        // Tested before every character that starts a step, blanks included, so once the list is
        // full any further non-empty line fails here too.
        if (GetTokenCount() >= kMaxTokens) {
            fail("Error T0001: Syntax error");
            return;
        }
        const char c = text[p];
        // At the end of the line the next character reads as a blank, so the two-character
        // operators below never look past the length.
        const char next = p + 1 < length ? text[p + 1] : ' ';
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        QorShaderToken token;
        token.line = lineIndex;
        token.column = p;
        // Digits are accepted only after the first character, while '#' may stand anywhere in a
        // word.
        if (IsLetter(c) || c == '_' || c == '#') {
            int32_t end = p + 1;
            while (end < length && (IsLetter(text[end]) || IsDigit(text[end]) || text[end] == '_' || text[end] == '#'))
                ++end;
            const QorString word(std::string(text + p, static_cast<size_t>(end - p)));
            // A lone '#' is not a directive and goes on as an ordinary symbol.
            if (c == '#' && end - p >= 2) {
                const int32_t id = QorShaderDirectiveId(word);
                if (id == 0) {
                    fail("Error T0003: Unknown directive");
                    return;
                }
                token.kind = QOR_TOKEN_DIRECTIVE;
                token.directive = id;
                token.line = 0;
                token.column = 0;
            } else if (word == QorString("true") || word == QorString("false")) {
                token.kind = QOR_TOKEN_BOOL;
                token.boolValue = word == QorString("true") ? 1 : 0;
            } else {
                token.kind = QOR_TOKEN_SYMBOL;
                token.text = word;
                // A function hides a constant of the same name; a word that is neither keeps both
                // pointers null.
                token.function = FindFunction(word);
                token.constant = token.function == nullptr ? FindConstant(word) : nullptr;
            }
            tokens_.push_back(std::move(token));
            p = end;
            continue;
        }
        // A number must start with a digit: "5." is the float 5, but ".5" is a syntax error. A
        // sign is a separate operator token, and "1e5" splits into the integer 1 and the symbol
        // e5.
        if (IsDigit(c)) {
            int32_t end = p;
            bool dot = false;
            uint32_t integer = 0;
            // Both readings are built side by side because the dot that decides between them may
            // still follow. For "12.5" value goes 1, 12, then scale becomes 0.1 and value 12.5.
            double value = 0.0;
            double scale = 1.0;
            for (; end < length && (IsDigit(text[end]) || text[end] == '.'); ++end) {
                if (text[end] == '.') {
                    if (dot) {
                        fail("Error T0002: Multiple dots ('.') in a number");
                        return;
                    }
                    dot = true;
                    continue;
                }
                const int32_t digit = text[end] - '0';
                // Unsigned arithmetic wraps instead of overflowing, so 4294967297 becomes 1 and
                // 3000000000 ends up as -1294967296, without an error.
                integer = integer * 10u + static_cast<uint32_t>(digit);
                if (dot) {
                    scale *= 0.1;
                    value += digit * scale;
                } else {
                    value = value * 10.0 + digit;
                }
            }
            if (dot) {
                token.kind = QOR_TOKEN_FLOAT;
                token.floatValue = value;
            } else {
                token.kind = QOR_TOKEN_INTEGER;
                token.intValue = static_cast<int32_t>(integer);
            }
            tokens_.push_back(std::move(token));
            p = end;
            continue;
        }
        // Zero means no operator was recognised; size is how many characters the operator takes.
        // The comma expressions below set size to 2 while giving the two-character code, so "==="
        // reads as "==" and then "=".
        int32_t op = 0;
        int32_t size = 1;
        switch (c) {
        case '=':
            op = next == '=' ? (size = 2, QorShaderOp::OperatorEqual) : QorShaderOp::OperatorAssign;
            break;
        case '!':
            op = next == '=' ? (size = 2, QorShaderOp::OperatorNotEqual) : QorShaderOp::OperatorNot;
            break;
        case '<':
            op = next == '=' ? (size = 2, QorShaderOp::OperatorLessEqual) : QorShaderOp::OperatorLess;
            break;
        case '>':
            op = next == '=' ? (size = 2, QorShaderOp::OperatorGreaterEqual) : QorShaderOp::OperatorGreater;
            break;
        case '&':
            // There are no single '&' or '|' operators; alone they leave op at 0 and fail below.
            op = next == '&' ? (size = 2, QorShaderOp::OperatorAnd) : 0;
            break;
        case '|':
            op = next == '|' ? (size = 2, QorShaderOp::OperatorOr) : 0;
            break;
        case '/':
            // A comment ends the line without a token and without touching ok.
            if (next == '/')
                return;
            op = QorShaderOp::OperatorDiv;
            break;
        case '(':
            op = QorShaderOp::OperatorLeftBracket;
            break;
        case ')':
            op = QorShaderOp::OperatorRightBracket;
            break;
        case '{':
            op = QorShaderOp::OperatorLeftWideBracket;
            break;
        case '}':
            op = QorShaderOp::OperatorRightWideBracket;
            break;
        case '+':
            op = QorShaderOp::OperatorAdd;
            break;
        case '-':
            op = QorShaderOp::OperatorSub;
            break;
        case '*':
            op = QorShaderOp::OperatorMul;
            break;
        case ';':
            op = QorShaderOp::OperatorEnd;
            break;
        case ',':
            op = QorShaderOp::OperatorComma;
            break;
        default:
            break;
        }
        if (op == 0) {
            fail("Error T0001: Syntax error");
            return;
        }
        token.kind = QOR_TOKEN_OPERATOR;
        token.op = op;
        tokens_.push_back(std::move(token));
        p += size;
    }
}
