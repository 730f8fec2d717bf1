/*
 * Paints glow, halo and flare by adding light to the red, green and blue of each pixel in a band
 * of rows. RenderEffects passes the whole image to RenderEffectRows, which checks the input,
 * clamps the band, builds the Canvas and calls one painter per enabled effect. Distances are
 * measured in pixels and divided by the image's shorter side, so effects stay round in an image of
 * any shape. Each painter works from the full image's size and keeps its noise or flare sequence
 * local, so separate bands join without a seam and share no changing state.
 */
#include "render/QorLightFXRender.h"

#include "core/QorColor.h"
#include "core/QorMath.h"
#include "scene/QorLightFX.h"
#include "textures/QorNoise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using Fields = QorLightFX::Fields;

// The image and the light's place on it, with the pixel offsets as the effects measure them.
struct Canvas {
    int32_t width;
    int32_t height;
    float* image;
    double m; // the shorter side
    // The band of rows painted: first .. end - 1.
    int32_t first;
    int32_t end;

    // Offsets from the centre (cx, cy) in image fractions, in pixels: W·(i/W − cx).
    double Dx(int32_t i, double cx) const { return width * (static_cast<double>(i) / width - cx); }
    double Dy(int32_t j, double cy) const { return height * (static_cast<double>(j) / height - cy); }
    float* At(int32_t i, int32_t j) const {
        return image + (static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)) * 4;
    }
};

// Degrees, 0 .. 360, of the pixel about the centre; atan2 takes dx first.
double PixelAngle(double dx, double dy) {
    // Straight down (dx 0, dy positive) gives 180, right gives 270 and straight up gives 360.
    return (std::atan2(dx, dy) + QorMath::kPi) * 180.0 / QorMath::kPi;
}

// Rounds down rather than towards zero, so the result stays in 0 .. 1 for negative input too:
// -0.25 gives 0.75.
double Fraction(double x) {
    return x - std::floor(x);
}

// Sums are not clamped, so overlapping effects can pass 1; alpha is left alone.
void AddColour(float* p, const QorColor& colour, double amount) {
    const float k = static_cast<float>(amount);
    p[0] += colour.r * k;
    p[1] += colour.g * k;
    p[2] += colour.b * k;
}

// The glow's base profile N and its core s at the distance r (in glow sizes).
void GlowProfile(int32_t type, double r, double& n, double& s) {
    n = 0.0;
    s = 0.0;
    switch (type) {
    case QorLightFX::kEffectLinear:
        // Both turn negative far from the centre, n beyond r = 1 and s beyond r = 0.5; RenderGlow
        // drops a negative total through Clean. At r = 0.25 they are 0.75 and 0.5.
        n = 1.0 - r;
        s = 1.0 - 2.0 * r;
        break;
    case QorLightFX::kEffectExponential:
    case QorLightFX::kEffectLensFlare:
        n = std::exp(-r);
        s = std::exp(-2.0 * r);
        break;
    case QorLightFX::kEffectBall:
        // The bounds keep the roots real; outside them the zeros set above stand.
        if (r < 1.0)
            n = std::sqrt(1.0 - r * r);
        if (r < 0.5)
            s = std::sqrt(1.0 - 4.0 * r * r);
        break;
    case QorLightFX::kEffectRimHalo:
        // The disc inside half the glow size stays empty, and the ring fades from 0.5 at its inner
        // edge to 0 at r = 1.
        if (r > 0.5)
            n = 1.0 - r;
        break;
    default:
        break;
    }
}

double HaloProfile(int32_t type, double r) {
    switch (type) {
    case QorLightFX::kEffectLinear:
        return 1.0 - r;
    case QorLightFX::kEffectExponential:
        return std::exp(-r);
    case QorLightFX::kEffectBall:
        return r < 1.0 ? std::sqrt(1.0 - r * r) : 0.0;
    case QorLightFX::kEffectLensFlare:
        return (1.0 - r) + 0.5 * std::exp(-64.0 * r * r) + 0.1 * std::exp(-64.0 * (r - 0.5) * (r - 0.5));
    case QorLightFX::kEffectRimHalo:
        // The second term is a thin bright ring at r = 0.5, where the sum is 0.5 + 0.5 = 1. At r =
        // 0.55 it has already shrunk to about 0.003.
        return (1.0 - r) + 0.5 * std::exp(-2000.0 * (r - 0.5) * (r - 0.5));
    default:
        return 0.0;
    }
}

// Negative amounts add nothing; so do those that are not finite (a glow or halo of size 0 at its
// own centre), which would otherwise poison the frame.
double Clean(double amount) {
    return std::isfinite(amount) && amount > 0.0 ? amount : 0.0;
}

void RenderGlow(const Fields& fx, const Canvas& canvas, double cx, double cy, double t, double k) {
    QorNoise noise;
    noise.amplitude = 0.5;
    noise.depth = 6;
    noise.smooth = 0;
    noise.timeAnimatable = 0;
    const int32_t points = fx.starPoints;
    const double level = fx.starLevel;
    // At level 0 keep is 1 and the star formula below leaves the profile as it was. A higher level
    // dims the glow between the spikes and narrows them.
    const double keep = std::exp(-level);
    const double threshold = 1.0 - fx.noiseThreshold;
    for (int32_t j = canvas.first; j < canvas.end; ++j) {
        const double dy = canvas.Dy(j, cy);
        for (int32_t i = 0; i < canvas.width; ++i) {
            const double dx = canvas.Dx(i, cx);
            const double r = std::sqrt(dx * dx + dy * dy) / (canvas.m * fx.glowSize * k);
            const double a = PixelAngle(dx, dy) + fx.rotation;
            double n = 0.0, s = 0.0;
            GlowProfile(fx.glowType, r, n, s);
            if (points > 0) {
                const double period = 360.0 / points;
                // u runs from -0.5 to 0.5 across one spike and is 0 on its axis. With 4 points the
                // period is 90, so a = 90 gives 45 / 90 - 0.5 = 0, the peak, and a = 45 gives
                // -0.5, midway between spikes.
                const double u = Fraction((a - period * 0.5) / period) - 0.5;
                const double spike = std::exp(-16.0 * level * level * u * u);
                n = n * (keep + (1.0 - keep) * spike) + (1.0 - keep) * s;
            }
            n = fx.glowIntensity * n * t * 2.0;
            if (fx.noise > 1e-7) {
                const double x = fx.noiseUScale * dx / canvas.width - fx.noiseUOffset;
                const double y = fx.noiseVScale * dy / canvas.height - fx.noiseVOffset;
                double v = noise.Fractal2D(x + 1000.0, y + 1000.0);
                // Pulls the noise towards zero by the threshold and flattens what is smaller: with
                // a threshold of 0.3, 0.5 becomes 0.2 and -0.2 becomes 0. A noiseThreshold of 1
                // changes nothing.
                if (v > 0.0)
                    v = std::max(v - threshold, 0.0);
                else
                    v = std::min(v + threshold, 0.0);
                // Mixes plain and noisy glow: noise 0.5 with v = 0.2 leaves 0.6 of n. Negative
                // noise can push the result below zero, and Clean then removes it.
                n = (1.0 - fx.noise + fx.noise * v) * n;
            }
            if (fx.radialNoise > 1e-7) {
                // Depends on the angle alone, so it makes rays from the centre, and they turn with
                // the rotation already in a.
                const double v = noise.Fractal1D(fx.radialFrequency * a / 360.0);
                n = (1.0 - fx.radialNoise + fx.radialNoise * v) * n;
            }
            n = Clean(n);
            if (n == 0.0)
                continue;
            QorColor colour = fx.glowColor;
            // These two types ignore glowColor and take their hue from the distance. For the lens
            // flare it runs from 240 at the centre through 120 at r = 0.5, and stops at 10 from
            // about r = 0.96; the rim halo runs the same range from r = 0.5 outwards.
            if (fx.glowType == QorLightFX::kEffectLensFlare)
                colour.SetFromHSV(static_cast<float>(std::max(240.0 - 240.0 * r, 10.0)), 0.7f, 0.9f);
            else if (fx.glowType == QorLightFX::kEffectRimHalo)
                colour.SetFromHSV(static_cast<float>(std::max(240.0 - 480.0 * (r - 0.5), 10.0)), 0.7f, 0.9f);
            AddColour(canvas.At(i, j), colour, n);
        }
    }
}

void RenderHalo(const Fields& fx, const Canvas& canvas, double cx, double cy, double t, double k) {
    for (int32_t j = canvas.first; j < canvas.end; ++j) {
        const double dy = canvas.Dy(j, cy);
        for (int32_t i = 0; i < canvas.width; ++i) {
            const double dx = canvas.Dx(i, cx);
            const double r = std::sqrt(dx * dx + dy * dy) / (canvas.m * fx.haloSize * k);
            const double f = Clean(fx.haloIntensity * HaloProfile(fx.haloType, r) * t * 2.0);
            if (f != 0.0)
                AddColour(canvas.At(i, j), fx.haloColor, f);
        }
    }
}

// The flare colour with its hue turned by the circle's share of the spread. The hue is brought
// back into 0 .. 360 whatever the turn, so a wide spread never leaves a circle unturned.
QorColor CircleColour(const Fields& fx, double u, double t) {
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    fx.flareColor.ToHSV(hue, saturation, value);
    // A u of 0.5 keeps the hue. With a spread of 0.25, u = 0.75 turns it by 67.5 - 45 = 22.5
    // degrees.
    double h = hue + u * fx.colorSpread * 360.0 - fx.colorSpread * 180.0;
    h = std::fmod(h, 360.0);
    // fmod keeps the sign of its input, so a negative hue needs a full turn added. For a tiny
    // negative value that sum can round to exactly 360, which the next test brings back to 0.
    if (h < 0.0)
        h += 360.0;
    if (h >= 360.0)
        h -= 360.0;
    QorColor colour = fx.flareColor;
    colour.SetFromHSV(static_cast<float>(h), saturation, value);
    // Scaled after the conversion from HSV, so an intensity above 1 can brighten the colour beyond
    // the HSV range.
    const float scale = static_cast<float>(fx.flareIntensity * t);
    colour.r *= scale;
    colour.g *= scale;
    colour.b *= scale;
    return colour;
}

void RenderFlare(const Fields& fx, const Canvas& canvas, double cx, double cy, double t, double k) {
    // The cap bounds the work, and the return below keeps the two divisions by n from meeting
    // zero.
    const int32_t n = std::min(fx.circles, QorLightFXRender::kMaxFlareCircles);
    if (n < 1)
        return;
    // Circles start at the light and step towards the axis point. From cx 0.1 to axis 0.5 with
    // length 1 and 4 circles the step is 0.1, giving 0.1, 0.2, 0.3 and 0.4; a longer length
    // carries the chain past the axis.
    const double sx = fx.length * (fx.horizontalAxis - cx) / n;
    const double sy = fx.length * (fx.verticalAxis - cy) / n;
    const double b = fx.maxSize;
    const double a = fx.minSize > b ? b : fx.minSize;
    QorLightFXRender::FlareSequence sequence;
    for (int32_t c = 0; c < n; ++c) {
        // Drawn before any circle can be skipped, so a skipped one does not change the sizes and
        // hues of those after it.
        const double u = sequence.Next();
        const double ox = cx + c * sx;
        const double oy = cy + c * sy;
        const QorColor colour = CircleColour(fx, u, t);
        // u may be negative, which takes the radius below the minimum: sizes 0.02 to 0.1 with u =
        // -0.5 give -0.02, and that circle is skipped.
        const double radius = a + u * (b - a);
        if (!(radius > 0.0))
            continue;
        for (int32_t j = canvas.first; j < canvas.end; ++j) {
            const double dy = canvas.Dy(j, oy);
            for (int32_t i = 0; i < canvas.width; ++i) {
                const double dx = canvas.Dx(i, ox);
                const double rho = std::sqrt(dx * dx + dy * dy) / (canvas.m * k);
                if (fx.flareHexagonal != 0) {
                    // w is the distance to the nearest 60-degree boundary, 0 to 0.5. The limit
                    // below is 0.866 of the radius at w = 0 and the full radius at w = 0.5, which
                    // gives six flat sides and six corners.
                    double w = Fraction((PixelAngle(dx, dy) + 195.0) / 60.0);
                    if (w > 0.5)
                        w = 1.0 - w;
                    if (rho > std::sqrt(radius * (w * w * radius + 0.75 * radius)))
                        continue;
                }
                if (!(rho < radius))
                    continue;
                const double x = rho / radius;
                // Full strength up to focus, then a straight fall to 0 at the rim: focus 0.5 at x
                // = 0.75 gives 0.5. Since x is below 1 here, a focus of 1 or more never reaches
                // the division.
                const double weight = x > fx.focus ? (1.0 - x) / (1.0 - fx.focus) : 1.0;
                AddColour(canvas.At(i, j), colour, weight);
            }
        }
    }
}

} // namespace

double QorLightFXRender::FlareSequence::Next() {
    // The remainder keeps the seed's sign, so u turns negative once the seed has wrapped. The
    // first values are about 0.30, 0.56 and 0.83, and the fourth is about -0.18.
    const double u = static_cast<double>(seed_ % 3751) / 3751.0;
    // The seed wraps as a 32-bit two's-complement integer.
    seed_ = static_cast<int32_t>(static_cast<uint32_t>(seed_) + 757931797u);
    return u;
}

void QorLightFXRender::RenderEffects(const QorLightFX& effects, double fx, double fy, double visibility, double scale,
                                     int32_t width, int32_t height, float* image) {
    RenderEffectRows(effects, fx, fy, visibility, scale, width, height, image, 0, height);
}

void QorLightFXRender::RenderEffectRows(const QorLightFX& effects, double fx, double fy, double visibility,
                                        double scale, int32_t width, int32_t height, float* image, int32_t firstRow,
                                        int32_t endRow) {
    if (image == nullptr || width < 1 || height < 1)
        return;
    // Only the painted band is clamped; the painters still get the full height, on which offsets
    // and sizes depend.
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, height);
    if (firstRow >= endRow)
        return;
    const Fields& fields = effects.GetFields();
    const double t = visibility * fields.visibilityMultiplier;
    if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(t) || !std::isfinite(scale))
        return;
    const Canvas canvas{width, height, image, static_cast<double>(std::min(width, height)), firstRow, endRow};
    if (fields.glowType != QorLightFX::kEffectNone)
        RenderGlow(fields, canvas, fx, fy, t, scale);
    if (fields.haloType != QorLightFX::kEffectNone)
        RenderHalo(fields, canvas, fx, fy, t, scale);
    if (fields.flareEnabled != 0)
        RenderFlare(fields, canvas, fx, fy, t, scale);
}
