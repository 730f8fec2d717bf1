#pragma once

#include "core/QorString.h"
#include "shading/QorShaderType.h"

#include <cstdint>

// An entry of the compiler's variable table: a name with its type, the depth of the block that
// declared it (0 for predeclared and shader-input variables) and its register.
struct QorShaderVariable {
    QorShaderVariable() = default;
    QorShaderVariable(int32_t type_, const QorString& name_, int32_t scopeDepth_)
        : type(type_), name(name_), scopeDepth(scopeDepth_) {}
    QorShaderVariable(int32_t type_, const QorString& name_, int32_t scopeDepth_, int32_t reg, bool input_)
        : type(type_), name(name_), scopeDepth(scopeDepth_), registerIndex(reg), input(input_ ? 1 : 0) {}

    int32_t type = QOR_SHADER_TYPE_VOID;
    QorString name;
    int32_t scopeDepth = 0;
    int32_t registerIndex = -1;
    uint8_t input = 0;
};
