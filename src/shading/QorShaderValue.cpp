/*
 * Builds typed values for the shading language and turns them into display text. Each constructor
 * that takes a value sets the type code along with the field that code selects, and GetText passes
 * the fields on to QorShaderValueText, which picks one by the type code.
 */
#include "shading/QorShaderValue.h"

#include "core/QorMath.h"

namespace {

// Rounds in two steps, so a colour component of 0.1249 is already 0.125 when the two-decimal
// conversion sees it.
QorString Rounded(double value, int decimals) {
    return QorString(static_cast<float>(QorMath::RoundTo3Decimals(value)), decimals);
}

} // namespace

QorShaderValue::QorShaderValue() : name("Undefined") {}

QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, bool value)
    : id(id_), type(QOR_SHADER_TYPE_BOOL), name(name_), boolValue(value ? 1 : 0) {}

QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, int32_t value)
    : id(id_), type(QOR_SHADER_TYPE_INT), name(name_), intValue(value) {}

QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, double value)
    : id(id_), type(QOR_SHADER_TYPE_FLOAT), name(name_), floatValue(value) {}

// Four floats select this colour overload and four doubles the vector one below, so the argument
// type alone decides which kind of value is made.
QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, float r, float g, float b, float a)
    : id(id_), type(QOR_SHADER_TYPE_COLOR), name(name_), color(r, g, b, a) {}

QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, double x, double y, double z, double w)
    : id(id_), type(QOR_SHADER_TYPE_VECTOR), name(name_), vector(x, y, z, w) {}

QorShaderValue::QorShaderValue(int32_t id_, const QorString& name_, int32_t type_, int32_t textureId_)
    : id(id_), type(type_), name(name_), textureId(textureId_) {}

QorString QorShaderValue::GetText() const {
    return QorShaderValueText(type, boolValue, intValue, floatValue, color, vector, "UNDEFINED");
}

QorString QorShaderValueText(int32_t type, uint8_t boolValue, int32_t intValue, double floatValue,
                             const QorColor& color, const QorVector& vector, const char* other) {
    switch (type) {
    case QOR_SHADER_TYPE_BOOL:
        // Exactly 1 reads as TRUE; the bool constructor stores nothing but 1 or 0.
        return boolValue == 1 ? "TRUE" : "FALSE";
    case QOR_SHADER_TYPE_INT:
        return QorString(intValue);
    case QOR_SHADER_TYPE_FLOAT:
        // Narrowing to float drops digits a double can hold: 16777217.0 is shown as 16777216.
        return QorString(static_cast<float>(floatValue), 6);
    case QOR_SHADER_TYPE_COLOR:
        return "(" + Rounded(color.r, 2) + ", " + Rounded(color.g, 2) + ", " + Rounded(color.b, 2) + " : " +
               Rounded(color.a, 2) + ")";
    case QOR_SHADER_TYPE_VECTOR:
        // The w component is left out of the text.
        return "(" + Rounded(vector.x, 3) + ", " + Rounded(vector.y, 3) + ", " + Rounded(vector.z, 3) + ")";
    default:
        return other;
    }
}
