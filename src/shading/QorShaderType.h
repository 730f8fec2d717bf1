#pragma once

#include <cstdint>

// The value types of the shading language. The same codes name the machine's register banks,
// the type words of the code stream (100 + code - 1), shader inputs and material values.
enum QorShaderType : int32_t {
    QOR_SHADER_TYPE_VOID = 0,
    QOR_SHADER_TYPE_BOOL = 1,
    QOR_SHADER_TYPE_INT = 2,
    QOR_SHADER_TYPE_FLOAT = 3,
    QOR_SHADER_TYPE_COLOR = 4,
    QOR_SHADER_TYPE_VECTOR = 5,
    QOR_SHADER_TYPE_TEXTURE = 6,
};

// The highest type code; register tables are sized from it.
constexpr int32_t QOR_SHADER_TYPE_LAST = QOR_SHADER_TYPE_TEXTURE;

// The type of a name by its first character: "b" 1, "n" 2, "f" 3, "c" 4, "v" 5, "t" 6; any other
// first character (upper case included) or an empty name gives 0.
constexpr int32_t QorShaderTypeFromPrefix(const char* name) {
    if (name == nullptr)
        return QOR_SHADER_TYPE_VOID;
    switch (name[0]) {
    case 'b':
        return QOR_SHADER_TYPE_BOOL;
    case 'n':
        return QOR_SHADER_TYPE_INT;
    case 'f':
        return QOR_SHADER_TYPE_FLOAT;
    case 'c':
        return QOR_SHADER_TYPE_COLOR;
    case 'v':
        return QOR_SHADER_TYPE_VECTOR;
    case 't':
        return QOR_SHADER_TYPE_TEXTURE;
    default:
        return QOR_SHADER_TYPE_VOID;
    }
}

// The prefix letter of a type; '_' for a code outside 1..6.
constexpr char QorShaderTypePrefix(int32_t type) {
    constexpr char kPrefixes[] = "_bnfcvt";
    return type >= QOR_SHADER_TYPE_BOOL && type <= QOR_SHADER_TYPE_LAST ? kPrefixes[type] : '_';
}
