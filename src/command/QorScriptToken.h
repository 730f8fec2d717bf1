#pragma once

#include "core/QorString.h"

#include <cstdint>

// Token kinds; a default-constructed token has kind 0.
enum QorScriptTokenKind : int32_t {
    TokenNone = 0,
    TokenDirective = 1,
    TokenSymbol = 2, // a word or a quoted string
    TokenNumber = 3,
    TokenBool = 4,
    TokenOperator = 5,
};

// The only directive, written "#version".
constexpr int32_t DirectiveVersion = 1;

enum QorScriptOperator : int32_t {
    OperatorNone = 0,
    OperatorLeftBracket = 1,      // (
    OperatorRightBracket = 2,     // )
    OperatorLeftWideBracket = 3,  // {
    OperatorRightWideBracket = 4, // }
    OperatorAssign = 5,           // =
    OperatorEqual = 6,            // ==
    OperatorNotEqual = 7,         // !=
    OperatorLessEqual = 8,        // <=
    OperatorGreaterEqual = 9,     // >=
    OperatorLess = 10,            // <
    OperatorGreater = 11,         // >
    OperatorNot = 12,             // !
    OperatorAnd = 13,             // &&
    OperatorOr = 14,              // ||
    OperatorAdd = 15,             // +
    OperatorSub = 16,             // -
    OperatorMul = 17,             // *
    OperatorDiv = 18,             // /
    OperatorEnd = 19,             // ;
    OperatorComma = 20,           // ,
    OperatorDot = 21,             // .
};

// One token of the command language. Only the fields of its kind are set; the others stay zero.
struct QorScriptToken {
    int32_t kind = TokenNone;
    int32_t directive = 0;
    QorString text;          // symbols only
    int32_t intValue = 0;    // numbers: a number with a point keeps the low 32 bits of its truncation
    double floatValue = 0.0; // numbers: a number without a point goes through a 32-bit float
    uint8_t boolValue = 0;
    int32_t op = OperatorNone;
    int32_t line = 0;   // 0-based line of the document
    int32_t column = 0; // 0-based column of the first character

    bool IsSymbol() const { return kind == TokenSymbol; }
    bool IsNumber() const { return kind == TokenNumber; }
    bool IsOperator() const { return kind == TokenOperator; }
    bool IsOperator(int32_t code) const { return kind == TokenOperator && op == code; }

    // Flips the sign of a number (both values) in place; the integer wraps as in 32-bit arithmetic.
    void Negate();
    // Whether a number has an integer to give. Plain digits always have one (they wrap in 32
    // bits); a number with a point or an exponent has the low 32 bits of its truncation to 64 bits
    // only when it lies inside that range: 1e39, 1e309 and a 400-digit number with a point have none.
    bool HasInteger() const;

    // Whether the value truncates into a 64-bit integer (a NaN does not).
    static bool InInt64Range(double value);
};

// "OperatorLeftBracket" ... "OperatorDot"; "Unknown" for any other code.
const char* GetOperatorName(int32_t code);
