/*
 * Computes preview colours for textures: dimension 1 is sampled flat, anything else is looked up
 * on a shaded sphere. TileCoordinate turns a pixel into a repeating coordinate, TexturePixel picks
 * the way, and SpherePoint gives RenderSpherePixel both the lookup point and the brightness. No
 * state is kept between calls.
 */
#include "textures/QorTexturePreviewPixels.h"

#include "core/QorMath.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <cmath>

namespace QorTexturePreviewPixels {

namespace {

constexpr double kRadiusSquared = 0.2025; // 0.45²
constexpr double kRotation = 0.707;
constexpr double kAmbient = 0.4;
constexpr double kDiffuse = 0.6;

double Fraction(double x) {
    double whole = 0.0;
    return QorMath::SplitFloor(x, whole);
}

} // namespace

double TileCoordinate(int32_t pixel, int32_t size, int32_t tiles) {
    // With size 100 and 3 tiles the width is 33, so pixel 40 gives the fraction of 40 / 33, about
    // 0.21.
    const int32_t width = std::max(1, size / std::max(1, tiles));
    return Fraction(static_cast<double>(pixel) / static_cast<double>(width));
}

bool SpherePoint(double u, double v, double s, double& px, double& py, double& pz, double& shade) {
    const double x = u - 0.5;
    const double y = v - 0.5;
    const double g = kRadiusSquared - x * x - y * y;
    // The negated test also rejects NaN, before the square root is taken.
    if (!(g > 0.0))
        return false;
    const double z = -std::sqrt(g);
    px = Fraction(kRotation * s * (x - z) + 0.5);
    py = Fraction(s * y + 0.5);
    pz = Fraction(kRotation * s * (x + z) + 0.5);
    // n is (x, y, z) over its length, l is (1, -1, -1) / √3.
    const double length = std::sqrt(x * x + y * y + z * z);
    // At the centre z is -0.45 and dot is 1 / √3, so shade is about 0.75.
    const double dot = (x - y - z) / (length * std::sqrt(3.0));
    shade = kAmbient + kDiffuse * std::max(0.0, dot);
    return true;
}

QorColor RenderSpherePixel(const QorTexture& texture, double u, double v, double s) {
    double x = 0.0, y = 0.0, z = 0.0, shade = 0.0;
    if (!SpherePoint(u, v, s, x, y, z, shade))
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    QorColor colour = texture.Evaluate3D(x, y, z);
    const auto b = static_cast<float>(shade);
    colour.r *= b;
    colour.g *= b;
    colour.b *= b;
    return colour;
}

QorColor TexturePixel(const QorTexture& texture, int32_t dimension, double u, double v, double su, double sv,
                      double s) {
    if (dimension == 1)
        return texture.Evaluate(u, v);
    return RenderSpherePixel(texture, su, sv, s);
}

uint32_t Pack(const QorColor& colour) {
    return colour.ToARGB();
}

} // namespace QorTexturePreviewPixels
