/*
 * Sign flipping, the 64-bit range test and operator names for script tokens.
 */
#include "command/QorScriptToken.h"

void QorScriptToken::Negate() {
    // Unsigned subtraction wraps, so -2147483648 stays itself instead of overflowing a signed
    // integer.
    intValue = static_cast<int32_t>(0u - static_cast<uint32_t>(intValue));
    floatValue = -floatValue;
}

bool QorScriptToken::HasInteger() const {
    return InInt64Range(floatValue);
}

bool QorScriptToken::InInt64Range(double value) {
    // A NaN fails both comparisons and so counts as outside.
    return value > -9223372036854775808.0 && value < 9223372036854775808.0;
}

const char* GetOperatorName(int32_t code) {
    static const char* const names[] = {
        "OperatorLeftBracket",
        "OperatorRightBracket",
        "OperatorLeftWideBracket",
        "OperatorRightWideBracket",
        "OperatorAssign",
        "OperatorEqual",
        "OperatorNotEqual",
        "OperatorLessEqual",
        "OperatorGreaterEqual",
        "OperatorLess",
        "OperatorGreater",
        "OperatorNot",
        "OperatorAnd",
        "OperatorOr",
        "OperatorAdd",
        "OperatorSub",
        "OperatorMul",
        "OperatorDiv",
        "OperatorEnd",
        "OperatorComma",
        "OperatorDot",
    };
    if (code < OperatorLeftBracket || code > OperatorDot)
        return "Unknown";
    // Codes start at 1: OperatorAssign (5) reads names[4]. The table must keep the enum's order.
    return names[code - 1];
}
