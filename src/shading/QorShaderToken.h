#pragma once

#include "core/QorString.h"

class QorShaderFunction;
class QorShaderValue;

#include <cstdint>

// What a token of the shading language is.
enum QorShaderTokenKind : int32_t {
    QOR_TOKEN_UNDEFINED = 0,
    QOR_TOKEN_DIRECTIVE = 1,
    QOR_TOKEN_SYMBOL = 2,
    QOR_TOKEN_INTEGER = 3,
    QOR_TOKEN_FLOAT = 4,
    QOR_TOKEN_BOOL = 5,
    QOR_TOKEN_OPERATOR = 6,
};

// Operator codes as tokens carry them and operator nodes store them (a namespace of their own:
// the command language has operators of the same names).
namespace QorShaderOp {
enum QorShaderOperator : int32_t {
    OperatorLeftBracket = 1,
    OperatorRightBracket = 2,
    OperatorLeftWideBracket = 3,
    OperatorRightWideBracket = 4,
    OperatorAssign = 5,
    OperatorEqual = 6,
    OperatorNotEqual = 7,
    OperatorLessEqual = 8,
    OperatorGreaterEqual = 9,
    OperatorLess = 10,
    OperatorGreater = 11,
    OperatorNot = 12,
    OperatorAnd = 13,
    OperatorOr = 14,
    OperatorAdd = 15,
    OperatorSub = 16,
    OperatorMul = 17,
    OperatorDiv = 18,
    OperatorEnd = 19,
    OperatorComma = 20,
};
} // namespace QorShaderOp

// "(" ... "," by code; "Undefined" for any other code. Messages quote these texts.
const char* QorShaderOperatorText(int32_t code);

// One token with the line (from 0) and column of its first character. Fields that do not belong
// to the token's kind stay 0.
struct QorShaderToken {
    int32_t kind = QOR_TOKEN_UNDEFINED;
    int32_t directive = 0;
    QorString text;
    int32_t intValue = 0;
    double floatValue = 0.0;
    uint8_t boolValue = 0;
    int32_t op = 0;
    int32_t line = 0;
    int32_t column = 0;
    // What a symbol names among the built-ins and the constants, resolved once when it is read.
    const QorShaderFunction* function = nullptr;
    const QorShaderValue* constant = nullptr;

    bool IsOperator(int32_t code) const { return kind == QOR_TOKEN_OPERATOR && op == code; }
    bool IsSymbol(const char* name) const;
};

// A compiler message: progress lines have line -1.
enum QorShaderMessageKind : int32_t {
    QOR_SHADER_MESSAGE_PROGRESS = 0,
    QOR_SHADER_MESSAGE_ERROR = 2,
};

struct QorShaderMessage {
    int32_t kind = QOR_SHADER_MESSAGE_PROGRESS;
    int32_t line = -1;
    QorString text;
};
