#include "core/QorMaterialFits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

struct Fit {
    double scattering = 0;
    double absorption = 0;
    double Albedo() const { return scattering / (scattering + absorption); }
};

Fit FitChannel(double ior, double meanFreePath, double reflectance) {
    Fit f;
    FitSubsurfaceChannel(ior, meanFreePath, reflectance, f.scattering, f.absorption);
    return f;
}

// The dipole diffuse reflectance (times 2) that the fit drives toward 2·Rd.
double DipoleReflectance(double ior, double albedo) {
    const double fdr = -1.44 / (ior * ior) + 0.71 / ior + 0.668 + 0.0636 * ior;
    const double k = (1 + fdr) / (1 - fdr) * 4 / 3;
    const double s = std::sqrt(3 * (1 - albedo));
    return albedo * std::exp(-s) * (1 + std::exp(-k * s));
}

} // namespace

TEST(QorMaterialFits, PreviewSizeByCode) {
    const int32_t expected[][2] = {{0, 16}, {1, 32}, {2, 64}, {3, 128}, {4, 256}, {5, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(GetPreviewSize(e[0]), e[1]) << "code " << e[0];
}

// The fit steps the albedo by a thousandth of the error each round, so within its 4097 rounds
// it approaches a target rather than meeting it: it always ends closer, on the right side of
// the start (albedo 0.5), with the coefficients in the stated relation.
TEST(QorMaterialFits, FitMovesTheAlbedoTowardTheTargetReflectance) {
    for (double ior : {1.0, 1.3, 1.5, 2.0})
        for (double rd : {0.02, 0.07, 0.09, 0.11, 0.2, 0.4, 0.6}) {
            SCOPED_TRACE(testing::Message() << "ior " << ior << " Rd " << rd);
            const double ell = 0.7;
            const Fit f = FitChannel(ior, ell, rd);
            const double albedo = f.Albedo();
            const double start = std::fabs(DipoleReflectance(ior, 0.5) - 2 * rd);
            const double error = std::fabs(DipoleReflectance(ior, albedo) - 2 * rd);
            EXPECT_LT(error, start / 2);
            EXPECT_EQ(albedo > 0.5, 2 * rd > DipoleReflectance(ior, 0.5));
            EXPECT_NEAR(f.scattering + f.absorption, 1 / (ell * std::sqrt(3 * (1 - albedo))), 1e-9);
            EXPECT_NEAR(f.scattering / (f.scattering + f.absorption), albedo, 1e-15);
            EXPECT_GT(f.absorption, 0);
        }
}

// A target met within 1e-7 in the first round stops the fit there.
TEST(QorMaterialFits, FitStopsAtATargetWithinTolerance) {
    const double rd = DipoleReflectance(1.3, 0.5) / 2 + 1e-8;
    const Fit f = FitChannel(1.3, 2.0, rd);
    EXPECT_NEAR(f.Albedo(), 0.5, 1e-10);
    EXPECT_NEAR(f.scattering + f.absorption, 1 / (2.0 * std::sqrt(1.5)), 1e-10);
}

// Targets the model cannot reach end at a clamp bound after at most 4097 rounds.
TEST(QorMaterialFits, FitOfUnreachableTargetsEndsClamped) {
    const Fit none = FitChannel(1.3, 1.0, 0.0);
    EXPECT_LT(none.Albedo(), 0.5);
    EXPECT_GE(none.Albedo(), 1e-14);

    const Fit bright = FitChannel(1.3, 1.0, 5.0);
    EXPECT_GT(bright.Albedo(), 0.5);
    EXPECT_LE(bright.Albedo(), 0.99999999999999);
    EXPECT_TRUE(std::isfinite(bright.scattering));
    EXPECT_TRUE(std::isfinite(bright.absorption));

    const Fit nan = FitChannel(1.3, 1.0, std::nan(""));
    EXPECT_TRUE(std::isfinite(nan.scattering));
    EXPECT_TRUE(std::isfinite(nan.absorption));
}

// An index of refraction of 0 would divide by zero in the Fresnel term; such values are taken
// as 1.
TEST(QorMaterialFits, FitWithAnIndexOfRefractionThatIsNotPositive) {
    const Fit reference = FitChannel(1.0, 0.5, 0.4);
    for (double ior : {0.0, -1.3, std::nan(""), kInfinity}) {
        SCOPED_TRACE(ior);
        const Fit f = FitChannel(ior, 0.5, 0.4);
        EXPECT_EQ(f.scattering, reference.scattering);
        EXPECT_EQ(f.absorption, reference.absorption);
    }
    // A tiny positive index still ends with a clamped, finite result.
    const Fit tiny = FitChannel(1e-200, 0.5, 0.4);
    EXPECT_TRUE(std::isfinite(tiny.scattering));
    EXPECT_TRUE(std::isfinite(tiny.absorption));
}

// A mean free path of 0: the coefficients grow without bound, and the point count that the
// material derives from them is clamped instead of converting infinity to an integer.
TEST(QorMaterialFits, ZeroMeanFreePathGivesInfiniteCoefficientsAndTheMaximumCount) {
    const Fit f = FitChannel(1.3, 0.0, 0.5);
    EXPECT_EQ(f.scattering, kInfinity);
    EXPECT_EQ(f.absorption, kInfinity);
    const float stored = static_cast<float>(1.0 / (f.scattering + f.absorption));
    EXPECT_EQ(GetSubsurfacePointCount(2.0, stored, 1.0f, 1.0f), QOR_SUBSURFACE_POINTS_MAX);
}

TEST(QorMaterialFits, PointCountIsTheLargestChannel) {
    // π / (π·ℓ²) for ℓ = 1, 0.5, 2 gives 1, 4 and 0.25.
    EXPECT_EQ(GetSubsurfacePointCount(kPi, 1.0f, 0.5f, 2.0f), 4);
    EXPECT_EQ(GetSubsurfacePointCount(kPi, 2.0f, 2.0f, 2.0f), 0);
    EXPECT_EQ(GetSubsurfacePointCount(100 * kPi, 0.1f, 1.0f, 1.0f), 9999); // 100 / 0.1f² truncated
    EXPECT_EQ(GetSubsurfacePointCount(0.0, 1.0f, 1.0f, 1.0f), 0);
}

TEST(QorMaterialFits, PointCountStaysInRange) {
    struct Case {
        double area;
        float r, g, b;
        int32_t count;
    };
    const Case cases[] = {
        {1.0, 0.0f, 1.0f, 1.0f, QOR_SUBSURFACE_POINTS_MAX},
        {1.0, 1.0f, kNaNf, 1.0f, QOR_SUBSURFACE_POINTS_MAX},
        {1e30, 1.0f, 1.0f, 1.0f, QOR_SUBSURFACE_POINTS_MAX},
        {kInfinity, 1.0f, 1.0f, 1.0f, QOR_SUBSURFACE_POINTS_MAX},
        {1.0, 1e-30f, 1.0f, 1.0f, QOR_SUBSURFACE_POINTS_MAX},
        {0.0, 0.0f, 0.0f, 0.0f, 0},
        {-5.0, 0.0f, 1.0f, 1.0f, 0},
        {std::nan(""), 1.0f, 1.0f, 1.0f, 0},
        {1.0, -1.0f, 1.0f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area << " " << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(GetSubsurfacePointCount(c.area, c.r, c.g, c.b), c.count);
    }
}

// Areas and stored mean free paths of any bit pattern (fixed seed) give a count in range.
TEST(QorMaterialFits, PointCountOfAnyInputStaysInRange) {
    std::mt19937_64 bits(104);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t a = bits(), b = bits();
        double area;
        std::memcpy(&area, &a, sizeof area);
        float ell[2];
        std::memcpy(ell, &b, sizeof ell);
        const int32_t count = GetSubsurfacePointCount(area, ell[0], ell[1], 1.0f);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, QOR_SUBSURFACE_POINTS_MAX);
    }
}
