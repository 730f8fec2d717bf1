// The glow pass over a small grid: one glowing source spread by each decay, the source's own
// colour, pixels excluded by their own glow, and windows clipped at the border.

#include "render/QorRenderGlow.h"
#include "render/QorRenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr int32_t kSide = 11;

// An 11 × 11 grid, grey 0.5 with alpha 1, whose centre point glows white with the given coverage.
struct Grid {
    std::vector<float> work = std::vector<float>(kSide * kSide * 4, 0.0f);
    std::vector<float> glow = std::vector<float>(kSide * kSide * 4, 0.0f);
    std::vector<float> out = std::vector<float>(kSide * kSide * 4, -1.0f);

    explicit Grid(float coverage = 1.0f) {
        for (size_t i = 0; i < work.size(); ++i)
            work[i] = i % 4 == 3 ? 1.0f : 0.5f;
        float* g = Point(glow, 5, 5);
        g[0] = g[1] = g[2] = 1.0f;
        g[3] = coverage;
    }
    static float* Point(std::vector<float>& image, int32_t x, int32_t y) {
        return image.data() + (static_cast<size_t>(y) * kSide + x) * 4;
    }
    float Glow(int32_t x, int32_t y, const QorRenderGlow::Settings& s) {
        QorRenderGlow::GlowPixel(work.data(), glow.data(), out.data(), kSide, kSide, x, y, s);
        return Point(out, x, y)[0];
    }
};

// Size 20 % of the width 11: the window reaches 2 points, the decay's unit distance is 2.2.
QorRenderGlow::Settings Base(int32_t decay) {
    QorRenderGlow::Settings s;
    s.size = 20.0;
    s.intensity = 1.0;
    s.sourceColor = 0.0;
    s.sourceMod = true;
    s.sourceExclude = false;
    s.decayType = decay;
    return s;
}

TEST(RenderGlow, DecaysAtOnePointFromTheSource) {
    const double d = 1.0 / 2.2;
    struct Case {
        int32_t decay;
        double f;
    };
    const Case cases[] = {
        {QorRenderSettings::kDecayNone, 1.0},
        {QorRenderSettings::kDecayRoot, 1.0 - std::sqrt(d)},
        {QorRenderSettings::kDecayLinear, 1.0 - d},
        {QorRenderSettings::kDecayQuadratic, 1.0 - d * d},
        {QorRenderSettings::kDecayExponential, (std::exp(-d) - std::exp(-1.0)) * 1.5},
        {QorRenderSettings::kDecaySphere, std::sqrt(1.0 - d * d)},
        {17, 1.0},
    };
    for (const Case& c : cases) {
        Grid grid;
        // w = brightness of the source 0.5 × intensity / (11 × 11) × f × 1000.
        const double w = 0.5 / 121.0 * c.f * 1000.0;
        EXPECT_NEAR(grid.Glow(6, 5, Base(c.decay)), 0.5 + w, 1e-4) << c.decay;
        EXPECT_EQ(grid.Point(grid.out, 6, 5)[3], 1.0f);
        // Beyond the window nothing arrives.
        EXPECT_FLOAT_EQ(grid.Glow(8, 5, Base(c.decay)), 0.5f) << c.decay;
    }
}

TEST(RenderGlow, WithoutDecayTheWindowsCornersGetTheFullGlowAndTheSphereNone) {
    Grid grid;
    const double full = 0.5 / 121.0 * 1000.0;
    EXPECT_NEAR(grid.Glow(7, 7, Base(QorRenderSettings::kDecayNone)), 0.5 + full, 1e-4);
    // √8 / 2.2 > 1: the sphere is not a number there and gives nothing.
    EXPECT_FLOAT_EQ(grid.Glow(7, 7, Base(QorRenderSettings::kDecaySphere)), 0.5f);
    // The quadratic decay is negative there: nothing either.
    EXPECT_FLOAT_EQ(grid.Glow(7, 7, Base(QorRenderSettings::kDecayQuadratic)), 0.5f);
}

TEST(RenderGlow, TheSourcesOwnColourAndItsBrightness) {
    Grid grid;
    float* src = Grid::Point(grid.work, 5, 5);
    src[0] = 0.9f;
    src[1] = 0.0f;
    src[2] = 0.3f; // average 0.4
    QorRenderGlow::Settings s = Base(QorRenderSettings::kDecayNone);
    s.sourceColor = 25.0;
    s.sourceMod = false;
    const double w = 1000.0 / 121.0;
    // out += g × w × 0.75 + src × w × average(g) × 0.25.
    grid.Glow(5, 4, s);
    const float* p = Grid::Point(grid.out, 5, 4);
    EXPECT_NEAR(p[0], 0.5 + w * 0.75 + 0.9 * w * 0.25, 1e-3);
    EXPECT_NEAR(p[1], 0.5 + w * 0.75, 1e-3);
    s.sourceMod = true;
    grid.Glow(5, 4, s);
    EXPECT_NEAR(p[1], 0.5 + 0.4 * w * 0.75, 1e-3);
}

TEST(RenderGlow, ExcludedPixelsAreThoseThatGlowThemselves) {
    QorRenderGlow::Settings s = Base(QorRenderSettings::kDecayNone);
    s.sourceExclude = true;
    Grid full(1.0f);
    // The source itself is fully covered: it receives no glow, not even its own.
    EXPECT_FLOAT_EQ(full.Glow(5, 5, s), 0.5f);
    // A neighbour without glow of its own (coverage 0) gets the whole glow.
    EXPECT_NEAR(full.Glow(6, 5, s), 0.5 + 0.5 / 121.0 * 1000.0, 1e-4);
    // Half covered: half the glow, on itself as well.
    Grid half(0.5f);
    EXPECT_NEAR(half.Glow(5, 5, s), 0.5 + 0.5 * 0.5 / 121.0 * 1000.0, 1e-4);
}

TEST(RenderGlow, WindowsAreClippedAtTheBorderAndDimSourcesIgnored) {
    Grid grid;
    // Move the source to the corner; the corner's window is clipped to the grid.
    Grid::Point(grid.glow, 5, 5)[0] = 0.0f;
    Grid::Point(grid.glow, 5, 5)[1] = 0.0f;
    Grid::Point(grid.glow, 5, 5)[2] = 0.0f;
    float* g = Grid::Point(grid.glow, 0, 0);
    g[0] = g[1] = g[2] = 1.0f;
    const QorRenderGlow::Settings s = Base(QorRenderSettings::kDecayNone);
    const double full = 0.5 / 121.0 * 1000.0;
    EXPECT_NEAR(grid.Glow(0, 0, s), 0.5 + full, 1e-4);
    EXPECT_NEAR(grid.Glow(2, 2, s), 0.5 + full, 1e-4);
    EXPECT_FLOAT_EQ(grid.Glow(10, 10, s), 0.5f);
    // A source whose glow averages below 0.01 is none.
    g[0] = g[1] = g[2] = 0.0099f;
    EXPECT_FLOAT_EQ(grid.Glow(1, 0, s), 0.5f);
}

TEST(RenderGlow, HugeNegativeAndInvalidSizesStayInsideTheGrid) {
    for (double size : {1e300, -5.0, std::nan(""), 0.0}) {
        Grid grid;
        QorRenderGlow::Settings s = Base(QorRenderSettings::kDecayLinear);
        s.size = size;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                grid.Glow(x, y, s);
        for (float v : grid.out)
            EXPECT_TRUE(std::isfinite(v)) << size;
    }
}

} // namespace
