#pragma once

#include "shading/QorShader.h"
#include "shading/QorShaderConstants.h"
#include "shading/QorShaderFunction.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderSyntaxTree.h"
#include "shading/QorShaderToken.h"
#include "shading/QorShaderVariable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The shading-language compiler: tokenizer, section cut, input registration, parser and code
// generator, run in that order by Compile for one section (0..8) or the whole text (9). There is
// one per program; compiles run one at a time on the main thread.
//
// Nesting (blocks, brackets and operator chains) and the token count are capped so that no text
// can exhaust the stack or the time: past a cap the compile fails with a numbered message. A
// compile keeps its first kMaxErrors error messages; one line then says the rest were left out.
class QorShaderCompiler : public QorShaderSectionCompiler {
public:
    static constexpr int32_t kMaxNesting = 200;
    static constexpr int32_t kMaxTokens = 1 << 20;
    static constexpr int32_t kMaxErrors = 1000;
    // The most messages one compile hands over: the errors kept, the line that says the rest were
    // left out, and the progress lines of the steps.
    static constexpr int32_t kMaxMessages = kMaxErrors + 1 + 7;
    static constexpr const char* kErrorsLeftOut = " * Too many errors: the rest were left out";

    QorShaderCompiler();
    ~QorShaderCompiler() override;

    // Compiles one section of the shader. The code (sections 0..8) and the messages are handed
    // over when asked for; the code always ends with END after a generation, and is empty for a
    // section the text does not hold. True when every step succeeded.
    bool Compile(QorShader& shader, int32_t section, std::vector<uint8_t>* code,
                 std::vector<QorShaderMessage>* messages);
    uint8_t CompileSection(QorShader& shader, int32_t section, std::vector<uint8_t>& code) override;
    // The messages of the last whole-text compile made through CompileSection.
    const std::vector<QorShaderMessage>& GetWholeTextMessages() const { return wholeTextMessages_; }

    // The steps, public for the tests and the syntax-tree nodes.
    bool Tokenize(const QorShader& shader);
    // Cuts the token list down to the section; false when the text does not hold it.
    bool SelectSection(int32_t section);
    void RemoveDirectives();
    void RegisterInputs(QorShader& shader);
    bool Parse();
    bool GenerateCode();

    int32_t GetTokenCount() const { return static_cast<int32_t>(tokens_.size()); }
    const QorShaderToken* GetToken(int32_t index) const;
    void ClearTokens() { tokens_.clear(); }

    void AddMessage(int32_t kind, int32_t line, const QorString& text);
    int32_t GetMessageCount() const { return static_cast<int32_t>(messages_.size()); }
    const QorShaderMessage* GetMessage(int32_t index) const;
    void ClearMessages() {
        messages_.clear();
        errorCount_ = 0;
    }

    // The tree of the last parse, printed; empty without one.
    std::string PrintTree() const;
    const QorShaderBlock* GetTree() const { return tree_.get(); }

    // Name look-ups: exact, the first match.
    const QorShaderFunction* FindFunction(const QorString& name) const;
    const QorShaderValue* FindConstant(const QorString& name) const;
    QorShaderVariable* FindVariable(const QorString& name);
    const QorShaderConstants& GetConstants() const { return constants_; }
    const QorShaderFunctionRegistry& GetFunctions() const { return functions_; }

    // Code generation.
    void ResetRegisters() { registers_.Reset(); }
    int32_t AllocRegister(int32_t type) { return registers_.Allocate(type); }
    void FreeRegister(int32_t type, int32_t index) { registers_.Free(type, index); }
    void EmitInt(int32_t value);
    void EmitDouble(double value);
    void EmitColor(const QorColor& color);
    void EmitVector(const QorVector& vector);
    int32_t GetCodeLength() const { return static_cast<int32_t>(code_.size()); }
    void PatchInt(int32_t position, int32_t value);
    int32_t GetScopeDepth() const { return scopeDepth_; }
    void EnterScope() { ++scopeDepth_; }
    // Removes the variables declared at the current depth, then lowers it.
    void LeaveScope();
    void AddVariable(const QorShaderVariable& variable) { variables_.push_back(variable); }

private:
    // Tokenizer.
    void TokenizeLine(const QorString& line, int32_t lineIndex, bool& ok);
    void Error(int32_t line, const std::string& text);
    void ErrorQuoted(int32_t line, const char* text, const QorString& word);

    // Statement parser.
    const QorShaderToken* NextToken();
    const QorShaderToken* PreviousToken();
    const QorShaderToken* CurrentToken() const;
    int32_t LineOf(const QorShaderToken* token) const { return token != nullptr ? token->line : -1; }
    std::unique_ptr<QorShaderBlock> ParseBlock();
    std::unique_ptr<QorShaderIf> ParseIf();
    std::unique_ptr<QorShaderReturn> ParseReturn();
    std::unique_ptr<QorShaderAssignment> ParseAssignment(const QorShaderVariable& target);
    void SkipStatement();

    // Expression parser.
    std::unique_ptr<QorShaderExpression> ParseExpression();
    bool BuildExpression(QorShaderExpression& node, int32_t first, int32_t last, int32_t operators);
    std::unique_ptr<QorShaderCall> ParseCallArguments(const QorShaderFunction& function);
    // Operator tokens in first..last, the argument lists of calls left out.
    int32_t CountOperators(int32_t first, int32_t last) const;
    // The index of the ")" closing the argument list that opens after index; past last when none.
    int32_t SkipArguments(int32_t index, int32_t last) const;

    QorShaderConstants constants_;
    QorShaderFunctionRegistry functions_;
    // Names of the two fixed tables, the first entry of a name kept.
    std::unordered_map<std::string, const QorShaderFunction*> functionIndex_;
    std::unordered_map<std::string, const QorShaderValue*> constantIndex_;
    std::vector<QorShaderToken> tokens_;
    std::vector<QorShaderVariable> variables_;
    std::vector<QorShaderMessage> messages_;
    // Error messages kept since the list was last cleared; one more once the rest are left out.
    int32_t errorCount_ = 0;
    std::vector<uint8_t> code_;
    QorShaderRegisterTable registers_;
    std::unique_ptr<QorShaderBlock> tree_;
    int32_t cursor_ = 0;
    int32_t scopeDepth_ = 0;
    int32_t expressionDepth_ = 0;
    std::vector<QorShaderMessage> wholeTextMessages_;
};
