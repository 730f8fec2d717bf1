/*
 * Drives a compilation from shader text to code bytes: tokenize, cut the tokens down to one
 * section, register the inputs, parse, register the inputs again, generate. After the first
 * failure the later main steps are skipped, but the closing messages are still added. Tokens,
 * variables, code and messages are members reused by each run, so one compiler object can serve
 * only one compilation at a time. Code generation and scope handling use the variable list kept
 * here.
 */
#include "shading/QorShaderCompiler.h"

#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"

#include <algorithm>
#include <cstring>

// Builds the name indexes once. They point at entries of the function and constant tables, which
// must therefore stay in place as long as the compiler lives. If a name occurs twice, the first
// entry is kept.
QorShaderCompiler::QorShaderCompiler() {
    for (int32_t i = 0; i < functions_.GetFunctionCount(); ++i) {
        const QorShaderFunction* function = functions_.GetFunction(i);
        functionIndex_.emplace(function->GetName().ToStdString(), function);
    }
    for (int32_t i = 0; i < constants_.GetCount(); ++i) {
        const QorShaderValue* constant = constants_.Get(i);
        constantIndex_.emplace(constant->name.ToStdString(), constant);
    }
}

const QorShaderFunction* QorShaderCompiler::FindFunction(const QorString& name) const {
    const auto found = functionIndex_.find(name.ToStdString());
    return found != functionIndex_.end() ? found->second : nullptr;
}

const QorShaderValue* QorShaderCompiler::FindConstant(const QorString& name) const {
    const auto found = constantIndex_.find(name.ToStdString());
    return found != constantIndex_.end() ? found->second : nullptr;
}

QorShaderCompiler::~QorShaderCompiler() = default;

const QorShaderToken* QorShaderCompiler::GetToken(int32_t index) const {
    return index >= 0 && index < GetTokenCount() ? &tokens_[static_cast<size_t>(index)] : nullptr;
}

// Only errors are limited. The first error over the limit is replaced by a single notice, and the
// count then moves past the limit so that later ones are dropped silently. Progress messages still
// get through.
void QorShaderCompiler::AddMessage(int32_t kind, int32_t line, const QorString& text) {
    if (kind == QOR_SHADER_MESSAGE_ERROR) {
        if (errorCount_ >= kMaxErrors) {
            if (errorCount_ == kMaxErrors) {
                messages_.push_back(QorShaderMessage{QOR_SHADER_MESSAGE_PROGRESS, -1, QorString(kErrorsLeftOut)});
                ++errorCount_;
            }
            return;
        }
        ++errorCount_;
    }
    messages_.push_back(QorShaderMessage{kind, line, text});
}

const QorShaderMessage* QorShaderCompiler::GetMessage(int32_t index) const {
    return index >= 0 && index < GetMessageCount() ? &messages_[static_cast<size_t>(index)] : nullptr;
}

void QorShaderCompiler::Error(int32_t line, const std::string& text) {
    AddMessage(QOR_SHADER_MESSAGE_ERROR, line, QorString(text));
}

void QorShaderCompiler::ErrorQuoted(int32_t line, const char* text, const QorString& word) {
    // Adds only the closing quote; the text passed in must end with the opening one.
    Error(line, std::string(text) + word.ToStdString() + "\"");
}

// The first match wins, and inputs are registered first. The result points into the list, so don't
// hold it across a change to the list.
QorShaderVariable* QorShaderCompiler::FindVariable(const QorString& name) {
    for (QorShaderVariable& variable : variables_)
        if (variable.name == name)
            return &variable;
    return nullptr;
}

void QorShaderCompiler::LeaveScope() {
    // Must come before the decrement, because it compares with the depth of the scope being left.
    variables_.erase(std::remove_if(variables_.begin(), variables_.end(),
                                    [this](const QorShaderVariable& v) { return v.scopeDepth == scopeDepth_; }),
                     variables_.end());
    --scopeDepth_;
}

bool QorShaderCompiler::SelectSection(int32_t section) {
    // Directive codes run two ahead of section numbers: section 0 looks for directive 2.
    const int32_t directive = section + 2;
    size_t start = tokens_.size();
    for (size_t i = 0; i < tokens_.size(); ++i)
        if (tokens_[i].kind == QOR_TOKEN_DIRECTIVE && tokens_[i].directive == directive) {
            start = i;
            break;
        }
    // A section that is not in the text leaves no tokens and counts as a failure.
    if (start == tokens_.size()) {
        tokens_.clear();
        return false;
    }
    size_t end = tokens_.size();
    for (size_t i = start + 1; i < tokens_.size(); ++i)
        if (tokens_[i].kind == QOR_TOKEN_DIRECTIVE) {
            end = i;
            break;
        }
    // The tail goes first: erasing the head would shift the tokens and make the end index wrong.
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(end), tokens_.end());
    tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(start + 1));
    return true;
}

// Matters when the whole text is compiled; a selected section has already lost its directives.
void QorShaderCompiler::RemoveDirectives() {
    tokens_.erase(std::remove_if(tokens_.begin(), tokens_.end(),
                                 [](const QorShaderToken& t) { return t.kind == QOR_TOKEN_DIRECTIVE; }),
                  tokens_.end());
}

// Rebuilds the variable list and the registers from nothing. Predeclared inputs have fixed
// registers, while the shader's own get theirs in input order, and the index is also written back
// into the shader's input.
void QorShaderCompiler::RegisterInputs(QorShader& shader) {
    variables_.clear();
    ResetRegisters();
    for (const QorShaderPredeclared& input : kQorShaderPredeclared)
        variables_.emplace_back(input.type, QorString(input.name), 0, input.registerIndex, true);
    QorShaderData* data = shader.GetData();
    for (int32_t i = 0; i < data->GetInputCount(); ++i) {
        QorShaderInput* input = data->GetInput(i);
        // A full bank leaves the input without a register; a program that reads it then fails to
        // generate, and the machine skips its value.
        const int32_t index = AllocRegister(input->type);
        variables_.emplace_back(input->type, input->GetVariableName(), 0, index, true);
        input->registerIndex = index;
    }
}

std::string QorShaderCompiler::PrintTree() const {
    QorShaderTreePrinter printer;
    if (tree_)
        tree_->Print(printer);
    return printer.GetText();
}

bool QorShaderCompiler::Compile(QorShader& shader, int32_t section, std::vector<uint8_t>* code,
                                std::vector<QorShaderMessage>* messages) {
    ClearMessages();
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, " --- Starting Compiling --- ");
    ClearTokens();
    code_.clear();
    bool ok = Tokenize(shader);
    if (ok && section != QOR_SHADER_SECTION_ALL)
        ok = SelectSection(section);
    RemoveDirectives();
    RegisterInputs(shader);
    if (ok)
        ok = Parse();
    // Generation has to start from the inputs alone: an assignment declares its target only if the
    // name is not found, so a name left over from parsing would get in the way.
    RegisterInputs(shader);
    if (ok)
        ok = GenerateCode();
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, " --- Finished Compiling --- ");
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, "");
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, ok ? " Result: Succeeded" : " Result: FAILED");
    if (messages != nullptr)
        *messages = messages_;
    ClearMessages();
    // The caller's vector is replaced even after a failure, so the result must be checked before
    // the code is used. Its old contents end up in the member and are cleared below.
    if (code != nullptr && section != QOR_SHADER_SECTION_ALL)
        code->swap(code_);
    code_.clear();
    return ok;
}

// A whole-text run keeps its messages in the compiler and leaves the code argument untouched; a
// section run fills the code and drops its messages.
uint8_t QorShaderCompiler::CompileSection(QorShader& shader, int32_t section, std::vector<uint8_t>& code) {
    if (section == QOR_SHADER_SECTION_ALL)
        return Compile(shader, section, nullptr, &wholeTextMessages_) ? 1 : 0;
    return Compile(shader, section, &code, nullptr) ? 1 : 0;
}
