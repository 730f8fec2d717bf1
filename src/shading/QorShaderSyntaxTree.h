/*
 * Declares the syntax tree of a shader: blocks hold statements, statements hold expressions, and
 * expressions hold operands or a call with further expressions as arguments. Each parent owns its
 * children through unique_ptr, so destroying the root releases the whole tree, while functions and
 * named constants are only pointed to. Two virtual walks run over the tree, GenerateCode with the
 * compiler and Print with a QorShaderTreePrinter. Expressions and calls also carry the number of a
 * result register, which is -1 until one is set.
 */
#pragma once

#include "core/QorString.h"
#include "shading/QorShaderValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QorShaderCompiler;
class QorShaderFunction;

// Each node class passes its own value to the base constructor, so GetKind tells which class
// stands behind a QorShaderNode pointer.
enum QorShaderNodeKind : int32_t {
    QOR_NODE_BLOCK = 0,
    QOR_NODE_EXPRESSION = 1,
    QOR_NODE_ASSIGNMENT = 2,
    QOR_NODE_CALL = 3,
    QOR_NODE_IF = 4,
    QOR_NODE_RETURN = 5,
};

// Selects which members of an expression count: op, left and right for an operator, literal or
// constant for a constant, variable or call for the other two.
enum QorShaderExpressionForm : int32_t {
    QOR_EXPRESSION_OPERATOR = 0,
    QOR_EXPRESSION_CONSTANT = 1,
    QOR_EXPRESSION_VARIABLE = 2,
    QOR_EXPRESSION_CALL = 3,
};

// Where a tree prints itself: text with an indentation that blocks grow by 4.
class QorShaderTreePrinter {
public:
    void Indent() { out_.append(static_cast<size_t>(indent_), ' '); }
    // The pointer must not be null and the text must end in a zero character; the overload below
    // goes by the stored length instead.
    void Text(const char* text) { out_ += text; }
    void Text(const QorString& text) { out_.append(text.GetBuffer(), static_cast<size_t>(text.GetLength())); }
    void Int(int32_t value) { out_ += std::to_string(value); }
    void LineEnd() { out_ += '\n'; }
    // Calls must balance, as in 0, 4, 8, 4, 0: a negative indentation would become a huge count in
    // Indent.
    void Grow(int32_t by) { indent_ += by; }
    // Refers to the printer's own buffer, so it changes with further printing and ends with the
    // printer.
    const std::string& GetText() const { return out_; }

private:
    int32_t indent_ = 0;
    std::string out_;
};

// The base of the syntax tree's nodes: each writes its own code and prints itself.
class QorShaderNode {
public:
    explicit QorShaderNode(int32_t kind) : kind_(kind) {}
    // Must be virtual because blocks and ifs delete their children through QorShaderNode pointers.
    virtual ~QorShaderNode() = default;
    // Deleting the copies also leaves nodes without a move, so they change hands by unique_ptr and
    // their addresses stay fixed.
    QorShaderNode(const QorShaderNode&) = delete;
    QorShaderNode& operator=(const QorShaderNode&) = delete;

    // True on success; a failing node still writes what it reached.
    virtual bool GenerateCode(QorShaderCompiler& compiler);
    virtual void Print(QorShaderTreePrinter& printer) const;
    int32_t GetKind() const { return kind_; }

private:
    int32_t kind_;
};

// Declared ahead because expressions and calls own each other. The expression's constructors and
// destructor are therefore defined in the source file, where unique_ptr can see the complete call
// class.
class QorShaderCall;

class QorShaderExpression : public QorShaderNode {
public:
    // Operator form without operands.
    QorShaderExpression();
    // The right operand comes first. Both have the same type, so swapped arguments compile
    // unnoticed: for x - y, pass y and then x. A unary operator passes null as left.
    QorShaderExpression(int32_t op, std::unique_ptr<QorShaderExpression> right,
                        std::unique_ptr<QorShaderExpression> left);
    // A named constant of the compiler's table, not owned.
    explicit QorShaderExpression(const QorShaderValue* constant);
    // A literal of the program, owned.
    explicit QorShaderExpression(std::unique_ptr<QorShaderValue> literal);
    explicit QorShaderExpression(std::unique_ptr<QorShaderCall> call);
    explicit QorShaderExpression(const QorString& variable);
    ~QorShaderExpression() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    bool IsVariable() const { return form == QOR_EXPRESSION_VARIABLE; }
    // A literal takes precedence over a table constant; the result is null if the node has
    // neither.
    const QorShaderValue* GetConstant() const { return literal ? literal.get() : constant; }
    int32_t GetRegister() const { return resultRegister; }
    void SetRegister(int32_t r) { resultRegister = r; }

    int32_t form = QOR_EXPRESSION_OPERATOR;
    int32_t resultType = 0;
    std::unique_ptr<QorShaderExpression> right;
    std::unique_ptr<QorShaderExpression> left;
    int32_t op = 0;
    // Must outlive this node, which keeps only the pointer.
    const QorShaderValue* constant = nullptr;
    std::unique_ptr<QorShaderValue> literal;
    std::unique_ptr<QorShaderCall> call;
    QorString variable;
    // Register numbers repeat across the type banks, so this number alone does not identify a
    // register.
    int32_t resultRegister = -1;

private:
    bool GenerateOperator(QorShaderCompiler& compiler);
};

class QorShaderCall : public QorShaderNode {
public:
    explicit QorShaderCall(const QorShaderFunction* function = nullptr);
    ~QorShaderCall() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    // Arguments are kept in the order they are added. None may be null, since Print calls through
    // each one unchecked.
    void AddArgument(std::unique_ptr<QorShaderExpression> argument) { arguments.push_back(std::move(argument)); }
    int32_t GetArgumentCount() const { return static_cast<int32_t>(arguments.size()); }
    int32_t GetRegister() const { return resultRegister; }

    // Null stands for an unresolved function, which Print shows as "UndefinedFunction".
    const QorShaderFunction* function;
    std::vector<std::unique_ptr<QorShaderExpression>> arguments;
    int32_t resultRegister = -1;
};

class QorShaderBlock : public QorShaderNode {
public:
    QorShaderBlock() : QorShaderNode(QOR_NODE_BLOCK) {}
    ~QorShaderBlock() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    // Takes ownership; the statement must not be null, because Print does not check it.
    void AddStatement(std::unique_ptr<QorShaderNode> statement) { statements.push_back(std::move(statement)); }
    int32_t GetStatementCount() const { return static_cast<int32_t>(statements.size()); }
    QorShaderNode* GetStatement(int32_t i) const;

    std::vector<std::unique_ptr<QorShaderNode>> statements;
};

class QorShaderAssignment : public QorShaderNode {
public:
    QorShaderAssignment() : QorShaderNode(QOR_NODE_ASSIGNMENT) {}
    QorShaderAssignment(const QorString& name, std::unique_ptr<QorShaderExpression> value);
    ~QorShaderAssignment() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    // Held as a name, not as a link to a declaration or a register.
    QorString target;
    std::unique_ptr<QorShaderExpression> value;
};

class QorShaderIf : public QorShaderNode {
public:
    QorShaderIf() : QorShaderNode(QOR_NODE_IF) {}
    QorShaderIf(std::unique_ptr<QorShaderExpression> condition, std::unique_ptr<QorShaderNode> thenPart,
                std::unique_ptr<QorShaderNode> elsePart);
    ~QorShaderIf() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    std::unique_ptr<QorShaderExpression> condition;
    // Either branch can be a block or any other single node; a null elsePart means there is no
    // else.
    std::unique_ptr<QorShaderNode> thenPart;
    std::unique_ptr<QorShaderNode> elsePart;
};

class QorShaderReturn : public QorShaderNode {
public:
    QorShaderReturn() : QorShaderNode(QOR_NODE_RETURN) {}
    explicit QorShaderReturn(std::unique_ptr<QorShaderExpression> expression);
    ~QorShaderReturn() override;

    bool GenerateCode(QorShaderCompiler& compiler) override;
    void Print(QorShaderTreePrinter& printer) const override;

    // Null for a return without a value.
    std::unique_ptr<QorShaderExpression> expression;
};
