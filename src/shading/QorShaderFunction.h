#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <vector>

// One entry of the built-in function registry: id (the instruction code of a call; 0 for "if"),
// return type, parameter types, name, prototype and help lines.
class QorShaderFunction {
public:
    // Prototype "VOID", no parameters, no help.
    QorShaderFunction(int32_t id, int32_t returnType, const QorString& name);

    int32_t GetId() const { return id_; }
    int32_t GetReturnType() const { return returnType_; }
    QorString GetName() const { return name_; }
    const QorString& GetPrototype() const { return prototype_; }
    int32_t GetParameterCount() const { return static_cast<int32_t>(parameters_.size()); }
    // 0 outside 0 .. count - 1.
    int32_t GetParameter(int32_t index) const;
    int32_t GetHelpLineCount() const { return static_cast<int32_t>(help_.size()); }
    // Empty outside 0 .. count - 1.
    QorString GetHelpLine(int32_t index) const;

    void AddParameter(int32_t type) { parameters_.push_back(type); }
    void AddHelpLine(const QorString& line) { help_.push_back(line); }
    void SetPrototype(const QorString& prototype) { prototype_ = prototype; }

private:
    int32_t id_;
    int32_t returnType_;
    QorString name_;
    QorString prototype_{"VOID"};
    std::vector<int32_t> parameters_;
    std::vector<QorString> help_;
};

// The registry: "if" and the 68 built-in functions in their fixed order.
class QorShaderFunctionRegistry {
public:
    // Registers every entry of the function table.
    QorShaderFunctionRegistry();

    // Exact, case-sensitive; the first match, or null.
    const QorShaderFunction* FindFunction(const QorString& name) const;
    const QorShaderFunction* FindFunctionById(int32_t id) const;
    // Null outside 0 .. count - 1.
    const QorShaderFunction* GetFunction(int32_t index) const;
    int32_t GetFunctionCount() const { return static_cast<int32_t>(functions_.size()); }

private:
    std::vector<QorShaderFunction> functions_;
};
