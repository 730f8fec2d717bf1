// The dipole coefficients of a subsurface material: the boundary term, the per-channel fit, the
// stored depths and factor, the profile and the point count.

#include "core/QorMaterialFits.h"
#include "shading/QorMaterialData.h"
#include "shading/QorSubsurfaceCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The dipole reflectance 2·Rd that the fitted reduced albedo reproduces.
double DipoleValue(double ior, double albedo) {
    // The factor k sets the virtual source's extra depth, 4A/3 in units of the mean free path.
    // Albedo 1 gives s = 0 and so 1 * 1 * 2 = 2, a reflectance of 1; albedo 0 gives 0.
    const double k = 4.0 * QorSubsurfaceCoefficients::BoundaryTerm(ior) / 3.0;
    const double s = std::sqrt(3.0 * (1.0 - albedo));
    return albedo * std::exp(-s) * (1.0 + std::exp(-k * s));
}

TEST(QorSubsurfaceCoefficients, BoundaryTermsOfTheWorkedIors) {
    // IOR 1 gives a slightly positive Fdr; the formula, not a rounded example, decides.
    EXPECT_NEAR(QorSubsurfaceCoefficients::DiffuseFresnel(1.0), 0.0016, 1e-12);
    // The term is (1 + Fdr) / (1 - Fdr): 1.0016 / 0.9984 = 1.0032, and for IOR 1.3 it is 1.44476 /
    // 0.55524 = 2.602.
    EXPECT_NEAR(QorSubsurfaceCoefficients::BoundaryTerm(1.0), 1.0032, 1e-4);
    EXPECT_NEAR(QorSubsurfaceCoefficients::DiffuseFresnel(1.3), 0.44476, 1e-5);
    EXPECT_NEAR(QorSubsurfaceCoefficients::BoundaryTerm(1.3), 2.60206, 1e-5);
}

TEST(QorSubsurfaceCoefficients, ChannelsFollowTheFitAndTheDipoleDepths) {
    struct Case {
        double ior, translucency, anisotropy;
        QorColor reflectance;
    };
    const Case cases[] = {
        {1.0, 1.0, 0.8, {0.7f, 0.7f, 0.7f, 1.0f}},
        {1.3, 0.25, 0.0, {0.9f, 0.5f, 0.1f, 1.0f}},
        {1.5, 3.0, -0.5, {0.2f, 0.6f, 0.35f, 1.0f}},
    };
    for (const Case& c : cases) {
        const QorSubsurfaceCoefficients k =
            QorSubsurfaceCoefficients::Compute(c.ior, c.translucency, c.reflectance, c.anisotropy);
        const double a = QorSubsurfaceCoefficients::BoundaryTerm(c.ior);
        const float rd[3] = {c.reflectance.r, c.reflectance.g, c.reflectance.b};
        const float sigmaS[3] = {k.sigmaS.r, k.sigmaS.g, k.sigmaS.b};
        const float sigmaA[3] = {k.sigmaA.r, k.sigmaA.g, k.sigmaA.b};
        for (int i = 0; i < 3; ++i) {
            double sPrime = 0.0;
            double absorb = 0.0;
            // The expected values are built from the same fit in double and then cast to float,
            // which is why the checks after the dipole one can ask for exact equality.
            FitSubsurfaceChannel(c.ior, c.translucency, rd[i], sPrime, absorb);
            const double sigmaT = sPrime + absorb;
            // The bounded fit lands near the wanted reflectance (its steps are small by design).
            EXPECT_NEAR(DipoleValue(c.ior, sPrime / sigmaT), 2.0 * rd[i], 0.01) << c.ior << " channel " << i;
            EXPECT_EQ(sigmaA[i], static_cast<float>(absorb));
            // The fit yields reduced scattering, so the stored one is divided by 1 - g: with 0.8
            // it is five times larger, with -0.5 two thirds.
            EXPECT_EQ(sigmaS[i], static_cast<float>(sPrime / (1.0 - c.anisotropy)));
            EXPECT_EQ(k.zr[i], static_cast<float>(1.0 / sigmaT));
            // The two parts are added as floats; adding in double and casting once could differ in
            // the last bit and fail the exact check.
            EXPECT_EQ(k.zv[i], k.zr[i] + static_cast<float>(4.0 * a / (3.0 * sigmaT)));
            EXPECT_EQ(k.sigmaTr[i], static_cast<float>(std::sqrt(3.0 * absorb * sigmaT)));
            // The factor is 1 / pi in each channel, whatever the material.
            EXPECT_EQ(k.f[i], 0.31830987f);
        }
        EXPECT_EQ(k.sigmaS.a, 1.0f);
        EXPECT_EQ(k.sigmaA.a, 1.0f);
    }
}

TEST(QorSubsurfaceCoefficients, AnisotropyOfOneStaysFinite) {
    const QorColor grey(0.5f, 0.5f, 0.5f, 1.0f);
    const QorSubsurfaceCoefficients one = QorSubsurfaceCoefficients::Compute(1.3, 1.0, grey, 1.0);
    const QorSubsurfaceCoefficients none = QorSubsurfaceCoefficients::Compute(1.3, 1.0, grey, 0.0);
    EXPECT_TRUE(std::isfinite(one.sigmaS.r));
    // With g = 1 the divisor 1 - g would be 0. A ratio of 1e7 against g = 0, whose divisor is 1,
    // means it is held near 1e-7.
    EXPECT_NEAR(one.sigmaS.r / none.sigmaS.r, 1e7, 1e3);
    // The anisotropy changes only the scattering colour.
    EXPECT_EQ(one.zr[0], none.zr[0]);
    EXPECT_EQ(one.sigmaA.r, none.sigmaA.r);
}

TEST(QorSubsurfaceCoefficients, ProfileIsTheFloatSumOfTheTwoSources) {
    const QorSubsurfaceCoefficients k =
        QorSubsurfaceCoefficients::Compute(1.3, 0.5, QorColor(0.8f, 0.4f, 0.2f, 1.0f), 0.0);
    const QorColor colour(2.0f, 1.0f, 0.5f, 0.25f);
    for (const double r : {0.0, 0.1, 0.7, 3.0}) {
        const QorColor p = k.EvaluateProfile(colour, 1.5, r);
        const float in[3] = {colour.r, colour.g, colour.b};
        const float out[3] = {p.r, p.g, p.b};
        for (int i = 0; i < 3; ++i) {
            // dr and dv are the distances to the real source at depth zr and the virtual one at
            // zv. Each source adds z (sigmaTr d + 1) exp(-sigmaTr d) / d^3, which stays finite at
            // r = 0, where d is z itself.
            const double dr = std::sqrt(double(k.zr[i]) * k.zr[i] + r * r);
            const double dv = std::sqrt(double(k.zv[i]) * k.zv[i] + r * r);
            const double real = k.zr[i] * (k.sigmaTr[i] * dr + 1.0) * std::exp(-k.sigmaTr[i] * dr) / (dr * dr * dr);
            const double virt = k.zv[i] * (k.sigmaTr[i] * dv + 1.0) * std::exp(-k.sigmaTr[i] * dv) / (dv * dv * dv);
            // The tolerance is relative because the profile falls steeply with r; the 1e-12 covers
            // values close to zero.
            EXPECT_NEAR(out[i], 1.5 * in[i] * (real + virt) / kPi, 1e-5 * std::fabs(out[i]) + 1e-12) << r;
        }
        // Alpha is the colour's own, not scaled by the 1.5.
        EXPECT_EQ(p.a, 0.25f);
    }
    // Farther is darker.
    EXPECT_GT(k.EvaluateProfile(colour, 1.0, 0.1).r, k.EvaluateProfile(colour, 1.0, 0.5).r);
}

TEST(QorSubsurfaceCoefficients, ZeroMeanFreePathAddsNothingRatherThanNaN) {
    const QorSubsurfaceCoefficients k =
        QorSubsurfaceCoefficients::Compute(1.3, 0.0, QorColor(0.5f, 0.5f, 0.5f, 1.0f), 0.0);
    const QorColor p = k.EvaluateProfile(QorColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0, 0.5);
    // A NaN equals nothing, so these exact comparisons would fail on one as well.
    EXPECT_EQ(p.r, 0.0f);
    EXPECT_EQ(p.g, 0.0f);
    EXPECT_EQ(p.b, 0.0f);
}

TEST(QorSubsurfaceCoefficients, PointCountIsTheLargestChannelsAreaOverTheDiscOfZr) {
    QorSubsurfaceCoefficients k;
    k.zr[0] = 1.0f;
    k.zr[1] = 0.5f;
    k.zr[2] = 2.0f;
    EXPECT_EQ(k.GetPointCount(0.0), 0);
    // Each channel asks for area / (pi zr^2) points: 1, 4 and 0.25 for this area. The smallest
    // depth, 0.5, decides with 4, and ten times the area gives 40.
    EXPECT_EQ(k.GetPointCount(kPi), 4);
    EXPECT_EQ(k.GetPointCount(10.0 * kPi), 40);
}

TEST(QorSubsurfaceCoefficients, MaterialKeepsItsOwnCoefficientsOnlyWhenAsked) {
    QorMaterialData data;
    data.ior = 1.3;
    data.subsurfaceTranslucency = 0.5;
    // Never computed: the defaults, and nothing changes by reading.
    EXPECT_EQ(data.subsurfaceCoefficients.zr[0], 0.0f);
    // Make only returns a fresh set; the stored one stays at its defaults until Compute is called.
    const QorSubsurfaceCoefficients made = data.MakeSubsurfaceCoefficients();
    EXPECT_EQ(data.subsurfaceCoefficients.zr[0], 0.0f);
    data.ComputeSubsurfaceCoefficients();
    EXPECT_EQ(data.subsurfaceCoefficients.zr[0], made.zr[0]);
    EXPECT_EQ(data.GetSubsurfacePointCount(0.0), 0);
    const QorColor a = data.EvaluateSubsurfaceProfile(QorColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0, 0.2);
    const QorColor b = made.EvaluateProfile(QorColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0, 0.2);
    EXPECT_EQ(a.r, b.r);
    // Rules out that the two profiles agree merely because both are zero.
    EXPECT_GT(a.r, 0.0f);
}

} // namespace
