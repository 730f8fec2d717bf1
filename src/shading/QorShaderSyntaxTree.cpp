/*
 * Builds, releases and prints the nodes of the shader syntax tree. Printing walks the tree from
 * parent to child, with all nodes appending to one shared QorShaderTreePrinter. Assignments, ifs,
 * returns and blocks write their own indentation and line ends, while expressions and calls write
 * only inline text and rely on the statement around them for the rest. Most child pointers may be
 * null and are then skipped, so an incomplete tree can still be printed.
 */
#include "shading/QorShaderSyntaxTree.h"

#include "shading/QorShaderFunction.h"
#include "shading/QorShaderToken.h"

// The fallback for a node class without its own code generation reports failure, so such a node
// cannot pass as compiled.
bool QorShaderNode::GenerateCode(QorShaderCompiler&) {
    return false;
}

void QorShaderNode::Print(QorShaderTreePrinter&) const {}

QorShaderExpression::QorShaderExpression() : QorShaderNode(QOR_NODE_EXPRESSION) {}

// The form is not set here because its default is already the operator form.
QorShaderExpression::QorShaderExpression(int32_t op_, std::unique_ptr<QorShaderExpression> right_,
                                         std::unique_ptr<QorShaderExpression> left_)
    : QorShaderNode(QOR_NODE_EXPRESSION), right(std::move(right_)), left(std::move(left_)), op(op_) {}

QorShaderExpression::QorShaderExpression(const QorShaderValue* constant_)
    : QorShaderNode(QOR_NODE_EXPRESSION), form(QOR_EXPRESSION_CONSTANT), constant(constant_) {}

QorShaderExpression::QorShaderExpression(std::unique_ptr<QorShaderValue> literal_)
    : QorShaderNode(QOR_NODE_EXPRESSION), form(QOR_EXPRESSION_CONSTANT), literal(std::move(literal_)) {}

QorShaderExpression::QorShaderExpression(std::unique_ptr<QorShaderCall> call_)
    : QorShaderNode(QOR_NODE_EXPRESSION), form(QOR_EXPRESSION_CALL), call(std::move(call_)) {}

QorShaderExpression::QorShaderExpression(const QorString& variable_)
    : QorShaderNode(QOR_NODE_EXPRESSION), form(QOR_EXPRESSION_VARIABLE), variable(variable_) {}

// The resets fix the release order as right, left, literal, call; implicit destruction would go in
// reverse order of declaration, with call first. The named constant is left alone because the node
// does not own it.
QorShaderExpression::~QorShaderExpression() {
    right.reset();
    left.reset();
    literal.reset();
    call.reset();
}

void QorShaderExpression::Print(QorShaderTreePrinter& printer) const {
    switch (form) {
    case QOR_EXPRESSION_OPERATOR:
        // Each operand gets its own pair of angle brackets, so the grouping of the tree shows
        // without knowing operator precedence. A unary operator has no left operand and starts
        // with the operator text. A default-built node has op 0, which is no operator code, and
        // prints "Undefined".
        if (left) {
            printer.Text("<");
            left->Print(printer);
            printer.Text("> ");
        }
        printer.Text(QorShaderOperatorText(op));
        if (right) {
            printer.Text(" <");
            right->Print(printer);
            printer.Text(">");
        }
        break;
    case QOR_EXPRESSION_CONSTANT:
        // Covers both owned literals and table constants; with neither set, nothing is printed.
        if (const QorShaderValue* value = GetConstant())
            printer.Text(value->GetText());
        break;
    case QOR_EXPRESSION_VARIABLE:
        printer.Text(variable);
        break;
    case QOR_EXPRESSION_CALL:
        if (call)
            call->Print(printer);
        break;
    default:
        break;
    }
}

QorShaderCall::QorShaderCall(const QorShaderFunction* function_) : QorShaderNode(QOR_NODE_CALL), function(function_) {}

QorShaderCall::~QorShaderCall() = default;

void QorShaderCall::Print(QorShaderTreePrinter& printer) const {
    if (function != nullptr) {
        printer.Text(function->GetName());
        printer.Text("(");
    } else {
        // A call whose function is null still prints its arguments: with variables x and y it
        // gives "UndefinedFunction(x, y)".
        printer.Text("UndefinedFunction(");
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            printer.Text(", ");
        arguments[i]->Print(printer);
    }
    printer.Text(")");
}

QorShaderBlock::~QorShaderBlock() = default;

// The range check comes before the cast, since a negative index would turn into a huge size_t. The
// block keeps ownership of the returned node.
QorShaderNode* QorShaderBlock::GetStatement(int32_t i) const {
    return i >= 0 && i < GetStatementCount() ? statements[static_cast<size_t>(i)].get() : nullptr;
}

void QorShaderBlock::Print(QorShaderTreePrinter& printer) const {
    printer.Indent();
    printer.Text("{");
    printer.Text("   // Number of Structures: ");
    // Counts direct statements only; a nested block counts as one, whatever it holds.
    printer.Int(GetStatementCount());
    printer.LineEnd();
    printer.Grow(4);
    for (const auto& statement : statements)
        statement->Print(printer);
    // Must undo the growth above exactly, because the indentation belongs to the shared printer
    // and would otherwise shift all later lines, starting with the closing brace.
    printer.Grow(-4);
    printer.Indent();
    printer.Text("}");
    printer.LineEnd();
}

QorShaderAssignment::QorShaderAssignment(const QorString& name, std::unique_ptr<QorShaderExpression> value_)
    : QorShaderNode(QOR_NODE_ASSIGNMENT), target(name), value(std::move(value_)) {}

QorShaderAssignment::~QorShaderAssignment() = default;

void QorShaderAssignment::Print(QorShaderTreePrinter& printer) const {
    printer.Indent();
    printer.Text(target);
    printer.Text(" = ");
    // Without a value the line still prints, as the target followed by " = ;".
    if (value)
        value->Print(printer);
    printer.Text(";");
    printer.LineEnd();
}

QorShaderIf::QorShaderIf(std::unique_ptr<QorShaderExpression> condition_, std::unique_ptr<QorShaderNode> thenPart_,
                         std::unique_ptr<QorShaderNode> elsePart_)
    : QorShaderNode(QOR_NODE_IF), condition(std::move(condition_)), thenPart(std::move(thenPart_)),
      elsePart(std::move(elsePart_)) {}

// Releases the condition first and the else part last, the reverse of what implicit member
// destruction would do.
QorShaderIf::~QorShaderIf() {
    condition.reset();
    thenPart.reset();
    elsePart.reset();
}

void QorShaderIf::Print(QorShaderTreePrinter& printer) const {
    printer.Indent();
    printer.Text("if (");
    if (condition)
        condition->Print(printer);
    printer.Text(")");
    printer.LineEnd();
    if (thenPart)
        thenPart->Print(printer);
    // Only blocks grow the indentation, so an if nested as the else part prints on the line after
    // "else", at the same depth as the outer if.
    if (elsePart) {
        printer.Indent();
        printer.Text("else");
        printer.LineEnd();
        elsePart->Print(printer);
    }
}

QorShaderReturn::QorShaderReturn(std::unique_ptr<QorShaderExpression> expression_)
    : QorShaderNode(QOR_NODE_RETURN), expression(std::move(expression_)) {}

QorShaderReturn::~QorShaderReturn() = default;

// A return without an expression prints "return ;", with the space kept.
void QorShaderReturn::Print(QorShaderTreePrinter& printer) const {
    printer.Indent();
    printer.Text("return ");
    if (expression)
        expression->Print(printer);
    printer.Text(";");
    printer.LineEnd();
}
