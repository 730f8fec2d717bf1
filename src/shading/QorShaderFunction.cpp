/*
 * Turns the rows of kQorShaderFunctionRows into QorShaderFunction objects once, in the registry's
 * constructor, and then answers lookups by name, id or position. Entries keep the order of the
 * table, so a position in the registry is also a row index. The pointers handed out reach into
 * functions_, which no member function changes after construction.
 */
#include "shading/QorShaderFunction.h"

#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderType.h"

#include <cstring>

QorShaderFunction::QorShaderFunction(int32_t id, int32_t returnType, const QorString& name)
    : id_(id), returnType_(returnType), name_(name) {}

int32_t QorShaderFunction::GetParameter(int32_t index) const {
    return index >= 0 && index < GetParameterCount() ? parameters_[static_cast<size_t>(index)] : 0;
}

QorString QorShaderFunction::GetHelpLine(int32_t index) const {
    return index >= 0 && index < GetHelpLineCount() ? help_[static_cast<size_t>(index)] : QorString();
}

QorShaderFunctionRegistry::QorShaderFunctionRegistry() {
    functions_.reserve(QOR_SHADER_FUNCTION_COUNT);
    for (const QorShaderFunctionRow& row : kQorShaderFunctionRows) {
        QorShaderFunction entry(row.id, row.returnType, row.name);
        for (const char* p = row.parameters; *p != '\0'; ++p) {
            // Each letter is given its own terminator because the conversion takes a string: "ff"
            // adds two parameters, one per letter.
            const char prefix[2] = {*p, '\0'};
            entry.AddParameter(QorShaderTypeFromPrefix(prefix));
        }
        entry.SetPrototype(row.prototype);
        // Blank lines are kept, while a final newline adds none: "a\n\nb" gives "a", "" and "b",
        // and "a\n" gives just "a".
        for (const char* line = row.help; *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            const size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
            entry.AddHelpLine(QorString(std::string(line, length)));
            if (end == nullptr)
                break;
            line = end + 1;
        }
        functions_.push_back(std::move(entry));
    }
}

const QorShaderFunction* QorShaderFunctionRegistry::FindFunction(const QorString& name) const {
    for (const QorShaderFunction& function : functions_)
        if (function.GetName() == name)
            return &function;
    return nullptr;
}

const QorShaderFunction* QorShaderFunctionRegistry::FindFunctionById(int32_t id) const {
    // Id 0 finds the "if" entry here, whereas QorShaderFindFunctionRow returns null for it.
    for (const QorShaderFunction& function : functions_)
        if (function.GetId() == id)
            return &function;
    return nullptr;
}

const QorShaderFunction* QorShaderFunctionRegistry::GetFunction(int32_t index) const {
    return index >= 0 && index < GetFunctionCount() ? &functions_[static_cast<size_t>(index)] : nullptr;
}
