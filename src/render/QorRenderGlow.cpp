/*
 * Computes the glow pass by gathering, one output pixel per call. GlowPixel starts from the work
 * colour, scans a square window clipped to the grid, and adds the glow of each source that is
 * bright enough, weighted by Decay, intensity and optionally the source's brightness. The output
 * must be a separate buffer from the work copy, because later calls still read the unchanged
 * neighbours there.
 */
#include "render/QorRenderGlow.h"

#include "render/QorRenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

float Average(const float* p) {
    return (p[0] + p[1] + p[2]) * 0.3333333f;
}

} // namespace

QorRenderGlow::Settings QorRenderGlow::Settings::From(const QorRenderSettings& settings) {
    Settings s;
    s.size = settings.GetGlowSize();
    s.intensity = settings.GetGlowIntensity();
    s.sourceColor = settings.GetGlowSourceColor();
    s.sourceMod = settings.GetGlowSourceMod();
    s.sourceExclude = settings.GetGlowSourceExclude();
    s.decayType = settings.GetGlowDecayType();
    return s;
}

// The five named curves reach 0 at d = 1. Beyond that the sphere is not a number and the other
// four are negative, so a caller has to clamp the result, as GlowPixel does.
double QorRenderGlow::Decay(int32_t type, double d) {
    switch (type) {
    case QorRenderSettings::kDecayRoot:
        return 1.0 - std::sqrt(d);
    case QorRenderSettings::kDecayLinear:
        return 1.0 - d;
    case QorRenderSettings::kDecayQuadratic:
        return 1.0 - d * d;
    case QorRenderSettings::kDecayExponential:
        // The shift brings the curve to 0 at d = 1; at d = 0 it gives (1 − 0.368) × 1.5 = 0.948,
        // slightly under the other curves' 1.
        return (std::exp(-d) - std::exp(-1.0)) * 1.5;
    case QorRenderSettings::kDecaySphere:
        return std::sqrt(1.0 - d * d);
    default:
        return 1.0;
    }
}

void QorRenderGlow::GlowPixel(const float* work, const float* glow, float* out, int32_t gridWidth, int32_t gridHeight,
                              int32_t column, int32_t row, const Settings& settings) {
    auto index = [gridWidth](int32_t x, int32_t y) {
        return (static_cast<size_t>(y) * static_cast<size_t>(gridWidth) + static_cast<size_t>(x)) * 4;
    };
    const size_t at = index(column, row);
    const float* c = work + at;
    float result[3] = {c[0], c[1], c[2]};
    double a = 1.0;
    bool excluded = false;
    if (settings.sourceExclude) {
        // The glow image's alpha is the pixel's coverage: at 0.25 the incoming glow keeps 0.75 of
        // its weight, and at practically 1 the window is skipped altogether.
        a = glow[at + 3];
        excluded = a >= 0.9999999;
    }
    // The radius is bounded by the grid before it becomes an integer: the window is clipped to the
    // grid anyway, and a huge or invalid setting must not overflow. A negative one has no window.
    const double reach = std::trunc(settings.size * 0.01 * gridWidth);
    const double bound = static_cast<double>(std::max(gridWidth, gridHeight));
    const int32_t r = reach >= 0.0 ? static_cast<int32_t>(std::min(reach, bound)) : -1;
    if (!excluded && r >= 0) {
        const int32_t x0 = std::max(column - r, 0);
        const int32_t x1 = std::min(column + r, gridWidth - 1);
        const int32_t y0 = std::max(row - r, 0);
        const int32_t y1 = std::min(row + r, gridHeight - 1);
        // The decay uses the radius before truncation: a size of 4 on 640 columns gives 25.6,
        // while the window reaches 25 pixels each way. Its corners lie beyond d = 1, so only the
        // constant decay fills the whole square.
        const double radius = gridWidth * settings.size * 0.01;
        // The window's pixel count grows with the grid's area, so dividing by the area keeps the
        // brightness similar across resolutions. Intensity 1 on 200 × 100 gives 1000 / 20000 =
        // 0.05.
        const double scale = settings.intensity / (static_cast<double>(gridWidth) * gridHeight) * 1000.0;
        const float t = static_cast<float>(settings.sourceColor * 0.01);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const size_t p = index(x, y);
                const float* g = glow + p;
                const float glowAverage = Average(g);
                // Skips dark sources before the costlier distance and decay are computed.
                if (glowAverage < 0.01f)
                    continue;
                const float* src = work + p;
                const double m = settings.sourceMod ? Average(src) : 1.0;
                const double dx = x - column;
                const double dy = y - row;
                // A size of 0 still leaves a window of one pixel, where this is 0 / 0; the check
                // on w turns that into no glow, except for the constant decay, which ignores d.
                const double d = std::sqrt(dx * dx + dy * dy) / radius;
                double w = m * scale * Decay(settings.decayType, d);
                if (settings.sourceExclude)
                    w *= 1.0 - a;
                // Negative beyond the decay's reach; not a number beyond the sphere's.
                if (!(w >= 0.0))
                    w = 0.0;
                const float wf = static_cast<float>(w);
                for (int k = 0; k < 3; ++k)
                    result[k] += g[k] * wf * (1.0f - t) + src[k] * wf * glowAverage * t;
            }
        }
    }
    float* o = out + at;
    o[0] = result[0];
    o[1] = result[1];
    o[2] = result[2];
    o[3] = c[3];
}
