#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "shading/QorShaderType.h"

#include <cstdint>

// A typed value of the shading language: a named constant (owned by the compiler) or the literal
// of a program (owned by its expression node). Only the field of the value's type carries
// meaning; the others stay at 0 (alpha 1).
class QorShaderValue {
public:
    // Name "Undefined", type 0.
    QorShaderValue();
    QorShaderValue(int32_t id, const QorString& name, bool value);
    QorShaderValue(int32_t id, const QorString& name, int32_t value);
    QorShaderValue(int32_t id, const QorString& name, double value);
    QorShaderValue(int32_t id, const QorString& name, float r, float g, float b, float a);
    QorShaderValue(int32_t id, const QorString& name, double x, double y, double z, double w);
    // Textures: the type given, the id as its texture id.
    QorShaderValue(int32_t id, const QorString& name, int32_t type, int32_t textureId);

    // "TRUE"/"FALSE", the integer, a float with 6 decimals, "(r, g, b : a)" and "(x, y, z)" (each
    // component rounded to 3 decimals, then written with 2 for a colour and 3 for a vector);
    // "UNDEFINED" for a texture or type 0.
    QorString GetText() const;

    int32_t id = 0;
    int32_t type = QOR_SHADER_TYPE_VOID;
    QorString name;
    uint8_t literal = 0;
    uint8_t boolValue = 0;
    int32_t intValue = 0;
    double floatValue = 0.0;
    QorColor color{0.0f, 0.0f, 0.0f, 1.0f};
    QorVector vector{0.0, 0.0, 0.0, 0.0};
    int32_t textureId = 0;
};

// The display text shared by values and shader inputs; `other` is the text of the types without
// one (texture and unknown codes).
QorString QorShaderValueText(int32_t type, uint8_t boolValue, int32_t intValue, double floatValue,
                             const QorColor& color, const QorVector& vector, const char* other);
