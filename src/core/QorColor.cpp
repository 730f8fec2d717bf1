#include "core/QorColor.h"

namespace {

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
