// The statement parser: tokens of one section into a block of statements, with the variable
// table kept as variables are declared by their first assignment.

#include "shading/QorShaderCompiler.h"

// cursor_ is the index of the next token and so also the number of tokens taken. At the end it
// stays put, and further calls keep returning null.
const QorShaderToken* QorShaderCompiler::NextToken() {
    if (cursor_ >= GetTokenCount())
        return nullptr;
    return &tokens_[static_cast<size_t>(cursor_++)];
}

// Puts back the token taken last and returns it, so the following NextToken yields the same one.
// With cursor_ at 2 it moves to 1 and returns tokens_[1].
const QorShaderToken* QorShaderCompiler::PreviousToken() {
    if (cursor_ <= 0)
        return nullptr;
    --cursor_;
    return &tokens_[static_cast<size_t>(cursor_)];
}

// The token taken last, without moving; null before the first one is taken.
const QorShaderToken* QorShaderCompiler::CurrentToken() const {
    return cursor_ > 0 && cursor_ <= GetTokenCount() ? &tokens_[static_cast<size_t>(cursor_ - 1)] : nullptr;
}

// Error recovery: reads on from the current token to a ";" or to the first token of another line,
// so that parsing can go on after a bad statement. The token that ends the skip is taken too.
void QorShaderCompiler::SkipStatement() {
    const QorShaderToken* current = CurrentToken();
    if (current == nullptr)
        return;
    const int32_t line = current->line;
    while (const QorShaderToken* token = NextToken()) {
        if (token->line != line)
            return;
        if (token->IsOperator(QorShaderOp::OperatorEnd))
            return;
    }
}

// Succeeds for a section without tokens, which gives an empty block. After a failure tree_ is
// null, so no partial tree is left behind. The variable table is not reset here.
bool QorShaderCompiler::Parse() {
    tree_.reset();
    scopeDepth_ = 0;
    cursor_ = 0;
    expressionDepth_ = 0;
    tree_ = ParseBlock();
    const bool ok = tree_ != nullptr;
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, ok ? " * Parser: OK" : " * Parser: FAILED");
    return ok;
}

// Reads statements until the tokens run out or, in a nested block, until its "}". A bad statement
// does not end the loop: ok remembers it, later statements are still checked, and the result is
// null at the end. One error in an inner block therefore fails each block around it.
std::unique_ptr<QorShaderBlock> QorShaderCompiler::ParseBlock() {
    auto block = std::make_unique<QorShaderBlock>();
    EnterScope();
    bool ok = true;
    while (const QorShaderToken* token = NextToken()) {
        const int32_t line = token->line;
        const int32_t taken = cursor_;
        bool recover = true;
        bool failed = true;
        switch (token->kind) {
        case QOR_TOKEN_SYMBOL: {
            const QorString name = token->text;
            // Tested ahead of token->function, because "if" is also an entry of the function
            // registry and must not be reported as an unexpected keyword.
            if (token->IsSymbol("if")) {
                if (auto node = ParseIf()) {
                    block->AddStatement(std::move(node));
                    failed = false;
                } else {
                    Error(line, "Error P0010: Failed parsing \"if\" statement");
                }
            } else if (token->IsSymbol("else")) {
                Error(line, "Error P0012: Unexpected \"else\" statement");
            } else if (token->IsSymbol("return")) {
                if (auto node = ParseReturn()) {
                    block->AddStatement(std::move(node));
                    failed = false;
                } else {
                    Error(line, "Error P0013: Failed parsing \"return\" statement");
                }
            } else if (token->function != nullptr) {
                ErrorQuoted(line, "Error P0009: Unexpected keyword \"", name);
            } else if (token->constant != nullptr) {
                ErrorQuoted(line, "Error P0015: Unexpected constant \"", name);
            } else if (const QorShaderVariable* variable = FindVariable(name)) {
                const QorShaderVariable target = *variable;
                if (auto node = ParseAssignment(target)) {
                    block->AddStatement(std::move(node));
                    failed = false;
                } else {
                    Error(line, "Error P0014: Failed parsing declared assignment");
                }
            } else {
                // An unknown name at the start of a statement is a declaration, typed by its
                // prefix: "fTemp = 1.0;" declares a float.
                const int32_t type = QorShaderTypeFromPrefix(name.GetBuffer());
                if (type == QOR_SHADER_TYPE_VOID) {
                    Error(line, "Error P0007: Variable declaration of unknown type");
                } else {
                    const QorShaderVariable variable(type, name, scopeDepth_);
                    if (auto node = ParseAssignment(variable)) {
                        // Added only after the whole assignment has parsed, so the variable is not
                        // in the table while its own first value is read, and a failed declaration
                        // leaves no entry.
                        AddVariable(variable);
                        block->AddStatement(std::move(node));
                        failed = false;
                    } else {
                        Error(line, "Error P0008: Failed parsing undeclared assignment");
                    }
                }
            }
            break;
        }
        case QOR_TOKEN_BOOL:
            Error(line, "Error P0003: Unexpected boolean value");
            break;
        case QOR_TOKEN_FLOAT:
            Error(line, "Error P0004: Unexpected float value");
            break;
        case QOR_TOKEN_INTEGER:
            Error(line, "Error P0005: Unexpected integer value");
            break;
        case QOR_TOKEN_OPERATOR:
            if (token->op == QorShaderOp::OperatorLeftWideBracket) {
                // Too deep a nesting fails here rather than exhausting the stack.
                std::unique_ptr<QorShaderBlock> inner;
                if (scopeDepth_ < kMaxNesting)
                    inner = ParseBlock();
                if (inner) {
                    block->AddStatement(std::move(inner));
                    // The inner block leaves its "}" untaken, so it is consumed here.
                    if (cursor_ < GetTokenCount() &&
                        tokens_[static_cast<size_t>(cursor_)].IsOperator(QorShaderOp::OperatorRightWideBracket))
                        ++cursor_;
                    failed = false;
                } else {
                    Error(line, "Error P0011: Failed parsing code subsection");
                }
            } else if (token->op == QorShaderOp::OperatorRightWideBracket) {
                // Depth 1 is the outermost block, which no bracket closes. In a nested one the "}"
                // is put back for the caller, since ParseIf insists on finding it, and the scope
                // is left here just as on the exit after the loop.
                if (scopeDepth_ > 1) {
                    PreviousToken();
                    LeaveScope();
                    if (!ok)
                        return nullptr;
                    return block;
                }
                Error(line, "Error P0006: Unexpected } bracket");
                // The bracket alone is the error, so the token after it is parsed as a new
                // statement instead of being skipped.
                recover = false;
            } else if (token->op == QorShaderOp::OperatorEnd) {
                // A lone ";" is an empty statement and adds nothing to the block.
                failed = false;
            } else {
                ErrorQuoted(line, "Error P0002: Unexpected operator \"", QorString(QorShaderOperatorText(token->op)));
            }
            break;
        default:
            Error(line, "Error P0001: Syntax error");
            break;
        }
        if (failed) {
            ok = false;
            if (recover)
                SkipStatement();
        }
        // Each statement ends past its first token, so no source makes the block take the same
        // token again.
        if (cursor_ < taken)
            cursor_ = taken;
    }
    LeaveScope();
    if (!ok)
        return nullptr;
    return block;
}

// Starts after "if" has been taken. Each failure reports its own message and returns null, upon
// which ParseBlock adds P0010.
std::unique_ptr<QorShaderIf> QorShaderCompiler::ParseIf() {
    auto node = std::make_unique<QorShaderIf>();
    // Takes one token and demands op. On a mismatch, or at the end of the tokens, it reports and
    // skips by itself, so callers just return null; line is set only on success.
    auto expect = [this](int32_t op, const char* message, int32_t& line) {
        const QorShaderToken* token = NextToken();
        if (token == nullptr || !token->IsOperator(op)) {
            Error(LineOf(token), message);
            SkipStatement();
            return false;
        }
        line = token->line;
        return true;
    };
    int32_t open = -1;
    if (!expect(QorShaderOp::OperatorLeftBracket, "Error P0400: Expected \"(\" not found", open))
        return nullptr;
    node->condition = ParseExpression();
    if (!node->condition) {
        Error(open, "Error P0401: Failed parsing expression");
        SkipStatement();
        return nullptr;
    }
    // Numbers are not taken as conditions: a float result has to be compared with something first.
    if (node->condition->resultType != QOR_SHADER_TYPE_BOOL) {
        Error(open, "Error P0407: Expecting boolean expression");
        SkipStatement();
        return nullptr;
    }
    int32_t line = -1;
    if (!expect(QorShaderOp::OperatorRightBracket, "Error P0402: Expected \")\" not found", line))
        return nullptr;
    int32_t brace = -1;
    if (!expect(QorShaderOp::OperatorLeftWideBracket, "Error P0403: Expected \"{\" not found", brace))
        return nullptr;
    // thenPart stays null both at the nesting limit and after a failed block, so P0404 reports
    // either case.
    if (scopeDepth_ < kMaxNesting)
        node->thenPart = ParseBlock();
    if (!node->thenPart) {
        Error(brace, "Error P0404: Failed parsing \"if\" code block");
        SkipStatement();
        return nullptr;
    }
    if (!expect(QorShaderOp::OperatorRightWideBracket, "Error P0405: Expected \"}\" not found", line))
        return nullptr;
    // The token after "}" decides whether there is an else part. The end of the tokens is fine
    // here, and a token other than "else" belongs to the next statement, so it is put back.
    const QorShaderToken* token = NextToken();
    if (token == nullptr)
        return node;
    if (!token->IsSymbol("else")) {
        PreviousToken();
        return node;
    }
    // A "{" must follow directly, so "else if" is refused; it has to be written as "else { if ...
    // }".
    if (!expect(QorShaderOp::OperatorLeftWideBracket, "Error P0403: Expected \"{\" not found", brace))
        return nullptr;
    if (scopeDepth_ < kMaxNesting)
        node->elsePart = ParseBlock();
    if (!node->elsePart) {
        Error(brace, "Error P0406: Failed parsing \"else\" code block");
        SkipStatement();
        return nullptr;
    }
    if (!expect(QorShaderOp::OperatorRightWideBracket, "Error P0405: Expected \"}\" not found", line))
        return nullptr;
    return node;
}

std::unique_ptr<QorShaderReturn> QorShaderCompiler::ParseReturn() {
    // Noted before the expression moves the cursor, so that errors point at the line of "return".
    const int32_t line = LineOf(CurrentToken());
    auto expression = ParseExpression();
    if (!expression) {
        Error(line, "Error P0500: Failed parsing expression");
        SkipStatement();
        return nullptr;
    }
    // Two comparisons suffice as long as the type codes from bool to vector form one unbroken run.
    if (expression->resultType < QOR_SHADER_TYPE_BOOL || expression->resultType > QOR_SHADER_TYPE_VECTOR) {
        Error(line, "Error P0502: Invalid return type");
        SkipStatement();
        return nullptr;
    }
    const QorShaderToken* token = NextToken();
    if (token == nullptr || !token->IsOperator(QorShaderOp::OperatorEnd)) {
        Error(LineOf(token), "Error P0501: Expected \";\" not found");
        SkipStatement();
        return nullptr;
    }
    return std::make_unique<QorShaderReturn>(std::move(expression));
}

// The name has already been taken by ParseBlock, so parsing starts at "=". The target may not be
// in the variable table yet, which is why it is passed in instead of being looked up.
std::unique_ptr<QorShaderAssignment> QorShaderCompiler::ParseAssignment(const QorShaderVariable& target) {
    const QorShaderToken* token = NextToken();
    if (token == nullptr) {
        Error(-1, "Error P0016: Unexpected end of code");
        return nullptr;
    }
    if (!token->IsOperator(QorShaderOp::OperatorAssign)) {
        Error(token->line, "Error P0200: Expected \"=\" operator not found");
        SkipStatement();
        return nullptr;
    }
    const int32_t assignLine = token->line;
    auto value = ParseExpression();
    if (!value)
        return nullptr;
    // The types must be equal, as nothing is converted: an integer expression assigned to a float
    // variable fails with P0203.
    if (value->resultType != target.type) {
        Error(assignLine, "Error P0203: Type mismatch in assignment statment");
        SkipStatement();
        return nullptr;
    }
    token = NextToken();
    if (token == nullptr || !token->IsOperator(QorShaderOp::OperatorEnd)) {
        // The skip is left to ParseBlock, which recovers after each failed assignment and adds
        // P0014 for a known variable or P0008 for a new one.
        Error(LineOf(token), "Error P0202: Expected \";\" not found");
        return nullptr;
    }
    return std::make_unique<QorShaderAssignment>(target.name, std::move(value));
}
