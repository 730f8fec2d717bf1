// The expression parser: a scan that finds the end of an expression and checks its names, then a
// builder that splits the range at its loosest operator and applies the type rules.

#include "shading/QorShaderCompiler.h"

namespace {

// The split class of an operator, loosest first; 0 for brackets and the rest.
int32_t OperatorClass(int32_t op) {
    // The builder looks for class 1 first, so the loosest operator becomes the root: a + b * c
    // splits at the + (5) before the * (6) is looked for. OperatorNot sits in class 5 and so binds
    // tighter than the comparisons, OperatorAnd and OperatorOr.
    switch (op) {
    case QorShaderOp::OperatorOr:
        return 1;
    case QorShaderOp::OperatorAnd:
        return 2;
    case QorShaderOp::OperatorEqual:
    case QorShaderOp::OperatorNotEqual:
        return 3;
    case QorShaderOp::OperatorLessEqual:
    case QorShaderOp::OperatorGreaterEqual:
    case QorShaderOp::OperatorLess:
    case QorShaderOp::OperatorGreater:
        return 4;
    case QorShaderOp::OperatorNot:
    case QorShaderOp::OperatorAdd:
    case QorShaderOp::OperatorSub:
        return 5;
    case QorShaderOp::OperatorMul:
    case QorShaderOp::OperatorDiv:
        return 6;
    default:
        return 0;
    }
}

// Rests on classes 3 and 4 holding nothing but comparisons: an operator put into either class
// counts as one, and its node then yields a bool.
bool IsComparison(int32_t op) {
    return OperatorClass(op) == 3 || OperatorClass(op) == 4;
}
bool IsArithmetic(int32_t op) {
    return op == QorShaderOp::OperatorAdd || op == QorShaderOp::OperatorSub || op == QorShaderOp::OperatorMul ||
           op == QorShaderOp::OperatorDiv;
}
bool IsLogical(int32_t op) {
    return op == QorShaderOp::OperatorNot || op == QorShaderOp::OperatorAnd || op == QorShaderOp::OperatorOr;
}

// Whether the prototype marks parameter i as written by the built-in ("out fKReflected").
bool IsOutParameter(const QorShaderFunction& function, int32_t index) {
    // Parameter i starts after i commas: in F(a, out b) index 1 steps from the bracket to the
    // comma, skips the blank and finds "out ". The blank inside "out " keeps a name such as output
    // from matching, and a prototype with too few commas gives false.
    const std::string prototype = function.GetPrototype().ToStdString();
    size_t at = prototype.find('(');
    for (int32_t i = 0; i < index && at != std::string::npos; ++i)
        at = prototype.find(',', at + 1);
    if (at == std::string::npos)
        return false;
    const size_t start = prototype.find_first_not_of(' ', at + 1);
    return start != std::string::npos && prototype.compare(start, 4, "out ") == 0;
}

} // namespace

int32_t QorShaderCompiler::SkipArguments(int32_t index, int32_t last) const {
    // Depth is counted from the token after index. For f(g(x)) + y it goes 1, 2, 1, 0 and stops at
    // the second ")". The last + 1 for a list that is never closed ends the loop in
    // CountOperators.
    int32_t depth = 0;
    for (int32_t i = index + 1; i <= last; ++i) {
        const QorShaderToken& token = tokens_[static_cast<size_t>(i)];
        if (token.IsOperator(QorShaderOp::OperatorLeftBracket))
            ++depth;
        else if (token.IsOperator(QorShaderOp::OperatorRightBracket) && --depth <= 0)
            return i;
    }
    return last + 1;
}

int32_t QorShaderCompiler::CountOperators(int32_t first, int32_t last) const {
    int32_t count = 0;
    for (int32_t i = first; i <= last; ++i) {
        const QorShaderToken& token = tokens_[static_cast<size_t>(i)];
        // A call counts as an operand, so f(a + b) * c has one operator. Brackets outside calls do
        // count: (a + b) has three. ParseExpression has to count the same way, or BuildExpression
        // refuses the split.
        if (token.function != nullptr)
            i = SkipArguments(i, last);
        else if (token.kind == QOR_TOKEN_OPERATOR)
            ++count;
    }
    return count;
}

std::unique_ptr<QorShaderExpression> QorShaderCompiler::ParseExpression() {
    // On success the cursor rests on the token that ended the expression, for the caller to read;
    // ParseCallArguments finds its comma or ")" there.
    const int32_t start = cursor_;
    int32_t depth = 0;
    int32_t operators = 0;
    int32_t literals = 0;
    while (const QorShaderToken* token = NextToken()) {
        bool ends = false;
        switch (token->kind) {
        case QOR_TOKEN_SYMBOL:
            if (token->IsSymbol("if") || token->IsSymbol("else") || token->IsSymbol("return")) {
                Error(token->line, "Error P0102: Unexpected keyword in expression");
                SkipStatement();
                return nullptr;
            }
            if (token->function != nullptr) {
                // The argument list is passed over up to its closing ")", so its commas do not end
                // this expression and its operators are not counted. The names in it are checked
                // later, when BuildExpression has the arguments parsed.
                int32_t count = 0;
                while (const QorShaderToken* inner = NextToken()) {
                    if (inner->IsOperator(QorShaderOp::OperatorLeftBracket)) {
                        ++count;
                    } else if (inner->IsOperator(QorShaderOp::OperatorRightBracket)) {
                        if (--count == 0)
                            break;
                        // A ")" before any "(" takes count to -1: the function is named without an
                        // argument list, as in (f).
                        if (count < 0) {
                            Error(inner->line, "Error P0104: Found \")\" without expected \"(\"");
                            SkipStatement();
                            return nullptr;
                        }
                    }
                }
            } else if (token->constant == nullptr && FindVariable(token->text) == nullptr) {
                ErrorQuoted(token->line, "Error P0103: Undeclared variable \"", token->text);
                SkipStatement();
                return nullptr;
            }
            break;
        case QOR_TOKEN_INTEGER:
        case QOR_TOKEN_FLOAT:
        case QOR_TOKEN_BOOL:
            // Two literals with no operator between them, as in 1 2, fail here; each operator
            // starts the count anew.
            if (++literals == 2) {
                Error(token->line, "Error P0100: Expression syntax error");
                SkipStatement();
                return nullptr;
            }
            break;
        case QOR_TOKEN_OPERATOR:
            ++operators;
            literals = 0;
            if (token->op == QorShaderOp::OperatorLeftBracket) {
                // Deeper brackets than the builder may nest fail here, before any splitting.
                if (++depth > kMaxNesting) {
                    Error(token->line, "Error P0120: Expression syntax error");
                    SkipStatement();
                    return nullptr;
                }
            } else if (token->op == QorShaderOp::OperatorRightBracket) {
                // A ")" with no "(" of this expression open belongs to the list around it: in f(a)
                // the argument a ends there, at depth -1.
                ends = --depth < 0;
            } else if (token->op == QorShaderOp::OperatorEnd || token->op == QorShaderOp::OperatorComma) {
                ends = true;
            }
            break;
        default:
            break;
        }
        if (ends)
            break;
    }
    // The token that ended the expression is not part of it; with no token taken there is none to
    // give back, and the cursor never goes back behind the expression's start.
    if (cursor_ > start)
        PreviousToken();
    auto node = std::make_unique<QorShaderExpression>();
    // The ending token was counted as well and is taken off: a + b with its OperatorEnd counts 2
    // and passes 1.
    if (!BuildExpression(*node, start, cursor_ - 1, operators - 1))
        return nullptr;
    return node;
}

// Fills node from the tokens first..last. The operators argument must be what CountOperators gives
// for that range, brackets included and call arguments left out; 0 means a single operand.
bool QorShaderCompiler::BuildExpression(QorShaderExpression& node, int32_t first, int32_t last, int32_t operators) {
    // An empty range has no head to read. It comes from an expression that ends at once, and from
    // () once its brackets are stripped.
    if (last < first)
        return false;
    const QorShaderToken& head = tokens_[static_cast<size_t>(first)];
    if (expressionDepth_ >= kMaxNesting) {
        Error(head.line, "Error P0120: Expression syntax error");
        return false;
    }
    // The depth is lowered again on every return. It is a member, so the arguments of nested
    // calls, which come back here through ParseExpression, draw on the same limit as brackets and
    // operator chains.
    struct DepthGuard {
        int32_t& depth;
        explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(expressionDepth_);

    if (operators == 0) {
        switch (head.kind) {
        case QOR_TOKEN_SYMBOL:
            if (const QorShaderFunction* function = head.function) {
                // ParseExpression has already moved past the call, so the cursor goes back to the
                // "(" for the arguments and is then restored, also after a failure that moved it
                // elsewhere.
                const int32_t saved = cursor_;
                cursor_ = first + 1;
                auto call = ParseCallArguments(*function);
                cursor_ = saved;
                if (!call) {
                    Error(head.line, "Error P0121: Failed parsing function");
                    return false;
                }
                node.form = QOR_EXPRESSION_CALL;
                node.resultType = function->GetReturnType();
                node.call = std::move(call);
                return true;
            }
            if (const QorShaderValue* constant = head.constant) {
                node.form = QOR_EXPRESSION_CONSTANT;
                node.constant = constant;
                node.resultType = constant->type;
                return true;
            }
            if (const QorShaderVariable* variable = FindVariable(head.text)) {
                node.form = QOR_EXPRESSION_VARIABLE;
                // The name is kept, not the pointer: variables_ is a vector, and growing it could
                // leave a pointer into it dangling.
                node.variable = head.text;
                node.resultType = variable->type;
                return true;
            }
            ErrorQuoted(head.line, "Error P0103: Undeclared variable \"", head.text);
            return false;
        case QOR_TOKEN_BOOL:
            node.literal = std::make_unique<QorShaderValue>(0, QorString(), head.boolValue != 0);
            break;
        case QOR_TOKEN_INTEGER:
            node.literal = std::make_unique<QorShaderValue>(0, QorString(), head.intValue);
            break;
        case QOR_TOKEN_FLOAT:
            node.literal = std::make_unique<QorShaderValue>(0, QorString(), head.floatValue);
            break;
        default:
            Error(head.line, "Error P0120: Expression syntax error");
            return false;
        }
        node.literal->literal = 1;
        node.form = QOR_EXPRESSION_CONSTANT;
        node.resultType = node.literal->type;
        return true;
    }

    int32_t split = -1;
    int32_t depth = 0;
    // Each pass looks for one class outside all brackets. Call arguments stand in brackets too, so
    // their operators are never chosen.
    for (int32_t opClass = 1; opClass <= 6 && split < 0; ++opClass)
        for (int32_t i = first; i <= last; ++i) {
            const QorShaderToken& token = tokens_[static_cast<size_t>(i)];
            if (token.kind != QOR_TOKEN_OPERATOR)
                continue;
            if (token.op == QorShaderOp::OperatorLeftBracket) {
                ++depth;
            } else if (token.op == QorShaderOp::OperatorRightBracket) {
                if (--depth < 0) {
                    Error(token.line, "Error P0130: Unexpected \")\" in expression");
                    return false;
                }
            } else if (depth == 0 && OperatorClass(token.op) == opClass) {
                split = i;
                break;
            }
        }
    // With no operator outside brackets, a range like (a + b) loses its outer pair and its count
    // drops from 3 to 1. In (a) (b) the two ends are no pair: stripping leaves a) (b, and the next
    // call meets the ")" first and fails with P0130.
    if (split < 0) {
        const QorShaderToken& tail = tokens_[static_cast<size_t>(last)];
        if (head.IsOperator(QorShaderOp::OperatorLeftBracket) && tail.IsOperator(QorShaderOp::OperatorRightBracket) &&
            last > first)
            return BuildExpression(node, first + 1, last - 1, operators - 2);
        Error(head.line, "Error P0122: Expression syntax error (operators)");
        return false;
    }
    const int32_t leftCount = CountOperators(first, split - 1);
    const int32_t rightCount = CountOperators(split + 1, last);
    // Both sides and the split operator must make up the total: a + b * c gives 0 + 1 + 1 = 2.
    if (leftCount + rightCount + 1 != operators)
        return false;

    const int32_t op = tokens_[static_cast<size_t>(split)].op;
    bool ok = true;
    std::unique_ptr<QorShaderExpression> left;
    std::unique_ptr<QorShaderExpression> right;
    if (split != first) {
        left = std::make_unique<QorShaderExpression>();
        ok = BuildExpression(*left, first, split - 1, leftCount) && ok;
    }
    if (split != last) {
        right = std::make_unique<QorShaderExpression>();
        // The call stands before && ok so that the right side is built, and its errors reported,
        // even when the left has failed.
        ok = BuildExpression(*right, split + 1, last, rightCount) && ok;
    }
    if (!ok)
        return false;
    if (!left && !right) {
        Error(head.line, "Error P0123: Expression syntax error (operators)");
        return false;
    }
    const int32_t type = left ? left->resultType : right->resultType;
    if (left && right && left->resultType != right->resultType) {
        // The one mixed pair allowed is a color or vector multiplied or divided by a float, in
        // that order, and the result keeps the left type: vX * fPI passes as a vector, fPI * vX
        // fails. An integer with a float fails too, as nothing is converted.
        const bool scaled = (op == QorShaderOp::OperatorMul || op == QorShaderOp::OperatorDiv) &&
                            (left->resultType == QOR_SHADER_TYPE_COLOR || left->resultType == QOR_SHADER_TYPE_VECTOR) &&
                            right->resultType == QOR_SHADER_TYPE_FLOAT;
        if (!scaled) {
            Error(head.line, "Error P0124: Type mismatch");
            return false;
        }
    }
    const QorString opText(QorShaderOperatorText(op));
    // The operand type decides which operators may follow: bool takes equality and logic, int and
    // float take arithmetic and comparison, color and vector take arithmetic alone, texture takes
    // none. Two colors therefore cannot be compared, not even for equality.
    switch (type) {
    case QOR_SHADER_TYPE_BOOL:
        if (!(op == QorShaderOp::OperatorEqual || op == QorShaderOp::OperatorNotEqual || IsLogical(op))) {
            ErrorQuoted(head.line, "Error P0129: Invalid boolean operator \"", opText);
            return false;
        }
        break;
    case QOR_SHADER_TYPE_INT:
        if (IsLogical(op)) {
            ErrorQuoted(head.line, "Error P0130: Invalid integer operator \"", opText);
            return false;
        }
        break;
    case QOR_SHADER_TYPE_FLOAT:
        if (IsLogical(op)) {
            ErrorQuoted(head.line, "Error P0131: Invalid float operator \"", opText);
            return false;
        }
        break;
    case QOR_SHADER_TYPE_COLOR:
    case QOR_SHADER_TYPE_VECTOR:
        if (!IsArithmetic(op)) {
            ErrorQuoted(head.line, "Error P0132: Invalid color operator \"", opText);
            return false;
        }
        break;
    case QOR_SHADER_TYPE_TEXTURE:
        Error(head.line, "Error P0125: Invalid operation on Texture type");
        return false;
    default:
        Error(head.line, "Error P0124: Type mismatch");
        return false;
    }
    node.form = QOR_EXPRESSION_OPERATOR;
    node.op = op;
    // A comparison yields a bool whatever it compares, so a < b can be an operand of OperatorAnd.
    node.resultType = IsComparison(op) ? QOR_SHADER_TYPE_BOOL : type;
    node.left = std::move(left);
    node.right = std::move(right);
    return true;
}

std::unique_ptr<QorShaderCall> QorShaderCompiler::ParseCallArguments(const QorShaderFunction& function) {
    auto call = std::make_unique<QorShaderCall>(&function);
    const QorShaderToken* token = NextToken();
    if (token == nullptr || !token->IsOperator(QorShaderOp::OperatorLeftBracket)) {
        Error(LineOf(token), "Error P0300: Expected \"(\" not found");
        SkipStatement();
        return nullptr;
    }
    int32_t takenLine = token->line;
    bool failed = false;
    // The function fixes how many arguments are read. For two parameters f(a) fails with P0303 at
    // the ")", where a comma is due; for one parameter f(a, b) fails with P0301 at the comma.
    const int32_t count = function.GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        // Taken now, because ParseExpression moves the cursor past the argument.
        const int32_t argumentLine = LineOf(GetToken(cursor_));
        auto argument = ParseExpression();
        if (!argument) {
            Error(takenLine, "Error P0302: Failed parsing expression");
            SkipStatement();
            failed = true;
            continue;
        }
        // A texture or an out parameter of the wrong type would let the machine read or write
        // the wrong kind of register: such arguments must match exactly.
        const int32_t parameter = function.GetParameter(i);
        if ((parameter == QOR_SHADER_TYPE_TEXTURE || IsOutParameter(function, i)) &&
            argument->resultType != parameter) {
            Error(argumentLine, "Error P0124: Type mismatch");
            return nullptr;
        }
        call->AddArgument(std::move(argument));
        if (!failed && i != count - 1) {
            token = NextToken();
            if (token == nullptr || !token->IsOperator(QorShaderOp::OperatorComma)) {
                Error(LineOf(token), "Error P0303: Expected \",\" not found");
                SkipStatement();
                return nullptr;
            }
            takenLine = token->line;
        }
    }
    if (failed)
        return nullptr;
    // ParseExpression gave the ")" back, so it is read here; a function without parameters comes
    // straight to it.
    token = NextToken();
    if (token == nullptr || !token->IsOperator(QorShaderOp::OperatorRightBracket)) {
        Error(LineOf(token), "Error P0301: Expected \")\" not found");
        SkipStatement();
        return nullptr;
    }
    return call;
}
