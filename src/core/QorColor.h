#pragma once

#include <cstdint>

// A colour of four 32-bit floats, nominally 0 to 1.
class QorColor {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    QorColor() = default;
    QorColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // r, g and b limited to 0 … 1; alpha untouched.
    void Clamp();
    // r, g, b component-wise; alpha from c1.
    static QorColor Multiply(const QorColor& c1, const QorColor& c2);
    // r, g, b times s, taken as a 32-bit float; alpha kept.
    static QorColor Scale(const QorColor& c, double s);

    // Byte conversions use two scales: a byte b reads as b / 256 (never 1.0), a component c
    // writes as c × 255 truncated. Writing clamps to 0 … 255 first, so an over-bright component
    // saturates instead of wrapping into a dark byte.
    void FromBGRA(const uint8_t* bgra);
    void ToBGR(uint8_t* bgr) const;
    uint32_t ToARGB() const;

    float MaxComponent() const;
    float MinComponent() const;
    float Average() const;

    // Hue in degrees; alpha unchanged. A negative hue leaves the colour unchanged.
    void SetFromHSV(float hue, float saturation, float value);
    void ToHSV(float& hue, float& saturation, float& value) const;
};
