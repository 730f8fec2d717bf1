/*
 * Does arithmetic on colours, packs them to and from bytes and converts them between RGB and hue,
 * saturation and value. Packing goes through one saturating helper, and the HSV conversion rests
 * on the largest and smallest of r, g and b. Alpha takes part only in the byte conversions that
 * have a place for it.
 */
#include "core/QorColor.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN fails both comparisons and comes back as NaN.
float Limit(float v) {
    if (v > 1.0f)
        v = 1.0f;
    if (v < 0.0f)
        v = 0.0f;
    return v;
}

} // namespace

void QorColor::Clamp() {
    r = Limit(r);
    g = Limit(g);
    b = Limit(b);
}

QorColor QorColor::Multiply(const QorColor& c1, const QorColor& c2) {
    return {c1.r * c2.r, c1.g * c2.g, c1.b * c2.b, c1.a};
}

QorColor QorColor::Scale(const QorColor& c, double s) {
    const float f = static_cast<float>(s);
    return {c.r * f, c.g * f, c.b * f, c.a};
}

namespace {

// The range tests come before the cast, since converting an out-of-range float to an integer is
// undefined. 0.5 gives 127.5 and is cut to 127.
uint8_t ComponentToByte(float c) {
    const float scaled = c * 255.0f;
    if (!(scaled > 0.0f)) // NaN lands here too
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

} // namespace

// The bytes are in blue, green, red, alpha order; a byte of 128 reads as 0.5.
void QorColor::FromBGRA(const uint8_t* bgra) {
    r = static_cast<float>(bgra[2] / 256.0);
    g = static_cast<float>(bgra[1] / 256.0);
    b = static_cast<float>(bgra[0] / 256.0);
    a = static_cast<float>(bgra[3] / 256.0);
}

void QorColor::ToBGR(uint8_t* bgr) const {
    bgr[0] = ComponentToByte(b);
    bgr[1] = ComponentToByte(g);
    bgr[2] = ComponentToByte(r);
}

uint32_t QorColor::ToARGB() const {
    return (static_cast<uint32_t>(ComponentToByte(a)) << 24) | (static_cast<uint32_t>(ComponentToByte(r)) << 16) |
           (static_cast<uint32_t>(ComponentToByte(g)) << 8) | static_cast<uint32_t>(ComponentToByte(b));
}

float QorColor::MaxComponent() const {
    return std::max(r, std::max(g, b));
}

float QorColor::MinComponent() const {
    return std::min(r, std::min(g, b));
}

float QorColor::Average() const {
    return (r + g + b) * 0.3333333f;
}

void QorColor::SetFromHSV(float hue, float saturation, float value) {
    // A full turn would give sector 6, which has no case below; 359.5 stays in sector 5.
    if (hue >= 360.0f)
        hue = 359.5f;
    if (!(hue >= 0.0f)) // negative or NaN: no sector
        return;
    // Each sector spans 60 degrees and f is the position inside it. Hue 90 with saturation and
    // value 1 gives sector 1.5, so i is 1, f is 0.5, q is 0.5 and p is 0: the colour is (0.5, 1,
    // 0).
    const float sector = hue / 60.0f;
    const int i = static_cast<int>(std::floor(sector));
    const float f = sector - static_cast<float>(i);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
    case 0:
        r = value;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = value;
        b = p;
        break;
    case 2:
        r = p;
        g = value;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = value;
        break;
    case 4:
        r = t;
        g = p;
        b = value;
        break;
    case 5:
        r = value;
        g = p;
        b = q;
        break;
    default:
        break;
    }
}

void QorColor::ToHSV(float& hue, float& saturation, float& value) const {
    const float maxC = MaxComponent();
    const float minC = MinComponent();
    value = maxC;
    // Black has no saturation or hue, and dividing by maxC would fail.
    if (maxC == 0.0f) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    const float d = maxC - minC;
    saturation = d / maxC;
    // A grey has no hue; leaving here avoids dividing by a zero d.
    if (std::fabs(d) < 1e-14f) {
        hue = 0.0f;
        return;
    }
    float h;
    // The largest component picks the base sector: 0 for red, 2 for green, 4 for blue. (0.5, 1, 0)
    // gives (0 - 0.5) / 1 + 2 = 1.5, or 90 degrees.
    if (maxC == r)
        h = (g - b) / d;
    else if (maxC == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 60.0f;
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
    if (h < 0.0f)
        h += 360.0f;
    hue = h;
}
