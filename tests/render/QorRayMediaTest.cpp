// Participating media along a ray: the march's transmission over homogeneous slabs, the range,
// the sections it runs, its refinement and its early end, the clamps that keep every march
// finite, and the light a medium receives besides the direct lights.

#include "render/MediaTestSupport.h"
#include "render/PhotonTestSupport.h"
#include "render/QorMediaMarch.h"
#include "render/QorPhotonMaps.h"
#include "render/TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using media_test::MakeMedia;
using media_test::MediaMaterial;
using media_test::Num;

class MediaRay : public trace_test::TraceScene {
protected:
    void SetUp() override { Settings().SetMedia(true); }

    // A medium of constant colour and opacity per unit length (the "Media Ambient" section alone).
    MediaMaterial Homogeneous(double r, double g, double b, double alpha) {
        return MakeMedia(global.GetResourceManager(),
                         {"#mediaAmbient",
                          "return cColor(" + Num(r) + ", " + Num(g) + ", " + Num(b) + ", " + Num(alpha) + ");"});
    }
    static void Steps(const MediaMaterial& m, double step, double range, int32_t levels = 0) {
        m.Data().mediaDistance = step;
        m.Data().mediaRange = range;
        m.Data().mediaMaxAntialiasing = levels;
        m.Data().mediaDensity = 1.0;
    }
    // A ray from the render-space origin along +z whose hit lies at the distance.
    QorRay RenderRay(double distance) {
        QorRay ray;
        ray.InitPrimary(context);
        ray.origin = QorVector(0.0, 0.0, 0.0, 1.0);
        ray.direction = QorVector(0.0, 0.0, 1.0, 0.0);
        ray.maxDistance = context.GetFarDistance();
        ray.hit.Reset(distance);
        return ray;
    }
    // What passes a black medium from a white colour behind it: the transmission.
    double Transmission(const MediaMaterial& m, double distance) {
        QorRay ray = RenderRay(distance);
        const QorColor c = ray.ApplyMedia(QorColor(1.0f, 1.0f, 1.0f, 1.0f), m.material);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.r, c.b);
        EXPECT_NEAR(c.a, 1.0 - c.r, 1e-6) << "alpha is the opacity gathered";
        EXPECT_EQ(context.GetNextMachine(), 0) << "the machine is given back";
        return c.r;
    }
};

TEST_F(MediaRay, HomogeneousSlabPassesOneMinusStepTimesAlphaPerStep) {
    struct Case {
        double alpha, step, distance;
        int steps;
    };
    const Case cases[] = {
        {0.5, 0.25, 2.0, 8}, {0.1, 0.5, 10.0, 20}, {2.0, 0.125, 0.75, 6}, {0.01, 1.0, 50.0, 50}, {0.2, 4.0, 4.0, 1},
    };
    Frame();
    for (const Case& c : cases) {
        const MediaMaterial m = Homogeneous(0.0, 0.0, 0.0, c.alpha);
        Steps(m, c.step, 1000.0, 4);
        EXPECT_NEAR(Transmission(m, c.distance), std::pow(1.0 - c.step * c.alpha, c.steps), 1e-6)
            << c.alpha << " over " << c.distance;
    }
}

// The march is a first-order product; its deviation from Beer's law is about
// (alpha d)(h alpha) / 2 of the transmission, within one percent of full transmission here.
TEST_F(MediaRay, SmallStepsFollowTheExponentialLaw) {
    Frame();
    for (const double ha : {0.01, 0.005, 0.001}) {
        for (const double ad : {0.25, 1.0, 2.0}) {
            const double alpha = 1.5;
            const MediaMaterial m = Homogeneous(0.0, 0.0, 0.0, alpha);
            Steps(m, ha / alpha, 1000.0);
            const double expected = std::exp(-ad);
            const double t = Transmission(m, ad / alpha);
            EXPECT_NEAR(t, expected, 0.01) << ha << " " << ad;
            EXPECT_NEAR(t, expected, 0.006 * ad * expected + 1e-6) << ha << " " << ad;
        }
    }
}

TEST_F(MediaRay, TheMediumsColourFillsWhatItTakesFromBehind) {
    Frame();
    const MediaMaterial m = Homogeneous(0.8, 0.4, 0.2, 0.5);
    Steps(m, 0.25, 1000.0);
    QorRay ray = RenderRay(2.0);
    const QorColor c = ray.ApplyMedia(QorColor(0.0f, 0.0f, 1.0f, 1.0f), m.material);
    const double t = std::pow(1.0 - 0.125, 8);
    EXPECT_NEAR(c.r, 0.8 * (1.0 - t), 1e-6);
    EXPECT_NEAR(c.g, 0.4 * (1.0 - t), 1e-6);
    EXPECT_NEAR(c.b, 0.2 * (1.0 - t) + t, 1e-6);
    EXPECT_NEAR(c.a, 1.0 - t, 1e-6);
}

TEST_F(MediaRay, AHitBeyondTheRangeIsMarchedOnlyToTheRange) {
    Frame();
    const MediaMaterial m = Homogeneous(0.0, 0.0, 0.0, 0.25);
    Steps(m, 0.5, 4.0);
    EXPECT_NEAR(Transmission(m, 1000.0), std::pow(1.0 - 0.125, 8), 1e-6);
    EXPECT_NEAR(Transmission(m, 2.0), std::pow(1.0 - 0.125, 4), 1e-6);
}

TEST_F(MediaRay, AThickMediumEndsTheMarchOnceNearlyOpaque) {
    Frame();
    const MediaMaterial m = Homogeneous(0.0, 0.0, 0.0, 0.5);
    Steps(m, 1.0, 100.0);
    // Eight steps gather 1 - 2^-8 > 0.996; a march to the end would leave nothing behind.
    EXPECT_NEAR(Transmission(m, 1000.0), std::pow(0.5, 8), 1e-7);
    EXPECT_LE(Transmission(m, 1000.0), 0.004);

    // A step that alone would take more than everything takes everything: the medium shows its
    // own colour, not a multiple of it.
    const MediaMaterial dense = Homogeneous(0.5, 0.25, 0.0, 10.0);
    Steps(dense, 1.0, 100.0);
    QorRay ray = RenderRay(50.0);
    const QorColor c = ray.ApplyMedia(QorColor(1.0f, 1.0f, 1.0f, 1.0f), dense.material);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(MediaRay, WithoutMediaOrMediaSectionsTheColourPassesUnchanged) {
    Frame();
    const QorColor behind(2.0f, 3.0f, 0.5f, 0.25f);
    const MediaMaterial fog = Homogeneous(0.0, 0.0, 0.0, 0.5);
    const MediaMaterial surfaceOnly =
        MakeMedia(global.GetResourceManager(), {"#surfaceAmbient", "return cColor(1.0, 0.0, 0.0, 1.0);"});
    auto* bare = new QorMaterial();
    global.GetResourceManager().Add(bare);
    auto same = [&](const QorColor& c) {
        return c.r == behind.r && c.g == behind.g && c.b == behind.b && c.a == behind.a;
    };
    QorRay ray = RenderRay(10.0);
    EXPECT_TRUE(same(ray.ApplyMedia(behind, nullptr)));
    EXPECT_TRUE(same(ray.ApplyMedia(behind, bare)));
    EXPECT_TRUE(same(ray.ApplyMedia(behind, surfaceOnly.material)));
    Settings().SetMedia(false);
    EXPECT_TRUE(same(ray.ApplyMedia(behind, fog.material)));
}

TEST_F(MediaRay, MediaLightAloneMultipliesTheLightRunsAlphasIntoOneHundredth) {
    Light("lightpoint", "Bulb", 0.0, 2.0, 0.0);
    Light("lightpoint", "Lamp", 1.0, 2.0, 0.0);
    Light("lightambient", "Room", 0.0, 0.0, 0.0);
    Frame();
    ASSERT_EQ(context.GetLightCount(), 3);
    const MediaMaterial m = MakeMedia(global.GetResourceManager(), {"#mediaLight", "return cColor(0.0, 0.0, 0.0, 0.5);"});
    Steps(m, 1.0, 1000.0);
    // Two point lights run the section; the ambient light does not.
    EXPECT_NEAR(Transmission(m, 10.0), std::pow(1.0 - 0.01 * 0.25, 10), 1e-6);
}

TEST_F(MediaRay, MediaLightSeesEachLightsIllumination) {
    QorWorldNode* bulb = Light("lightpoint", "Bulb", 0.0, 2.0, 0.0);
    Frame();
    QorLight* light = LightOf(bulb);
    light->SetDecay(QorLight::kDecayNone);
    light->SetIntensity(0.5);
    light->SetColor(QorColor(1.0f, 0.5f, 0.25f, 1.0f));
    light->SetShadows(false);
    // Colour: the light arriving; alpha 100 makes the samples' opacity 1 per unit length.
    const MediaMaterial m =
        MakeMedia(global.GetResourceManager(), {"#mediaLight", "return cSetAlpha(cLight, 100.0);"});
    Steps(m, 0.5, 1000.0);
    QorRay ray = RenderRay(1.0);
    const QorColor c = ray.ApplyMedia(QorColor(0.0f, 0.0f, 0.0f, 1.0f), m.material);
    const double opacity = 1.0 - 0.25; // two steps of 0.5 at opacity 1
    EXPECT_NEAR(c.r, 0.5 * opacity, 1e-6);
    EXPECT_NEAR(c.g, 0.25 * opacity, 1e-6);
    EXPECT_NEAR(c.b, 0.125 * opacity, 1e-6);
}

// Opacity growing along the ray, 0.01 per unit: with threshold 0 and no jitter each level halves
// every step, and each piece contributes from its end sample.
TEST_F(MediaRay, RefinementHalvesStepsWhereSamplesDiffer) {
    Frame();
    const MediaMaterial m =
        MakeMedia(global.GetResourceManager(), {"#mediaAmbient", "return cColor(0.0, 0.0, 0.0, fVectorZ(vPoint) * 0.01);"});
    m.Data().mediaAntialiasingThreshold = 0.0;
    m.Data().mediaJitter = 0.0;
    for (int32_t levels = 0; levels <= 3; ++levels) {
        Steps(m, 1.0, 1000.0, levels);
        const int pieces = 4 << levels;
        const double length = 4.0 / pieces;
        double expected = 1.0;
        for (int j = 1; j <= pieces; ++j)
            expected *= 1.0 - length * 0.01 * (j * length);
        EXPECT_NEAR(Transmission(m, 4.0), expected, 1e-6) << levels << " levels";
    }
    // Equal samples are not refined: a homogeneous medium is sampled once per step.
    // With threshold 0.5 only the pieces from t = 0 (contrast 1) split; (0.5, 1) has 1/3.
    m.Data().mediaAntialiasingThreshold = 0.5;
    Steps(m, 1.0, 1000.0, 3);
    const double split = (1.0 - 0.125 * 0.01 * 0.125) * (1.0 - 0.125 * 0.01 * 0.25) * (1.0 - 0.25 * 0.01 * 0.5) *
                         (1.0 - 0.5 * 0.01 * 1.0);
    EXPECT_NEAR(Transmission(m, 1.0), split, 1e-7);
}

TEST_F(MediaRay, StepsAndLevelsAreClampedSoEveryMarchEnds) {
    Frame();
    const MediaMaterial m = Homogeneous(0.0, 0.0, 0.0, 0.25);
    // A step of zero, below zero or not a number spreads the range over the most steps.
    for (const double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-300}) {
        Steps(m, step, 4.0);
        EXPECT_NEAR(Transmission(m, 100.0), std::pow(1.0 - 4.0 * 0.25 / QorMediaMarch::kMaxSteps, QorMediaMarch::kMaxSteps),
                    1e-6)
            << step;
    }
    // A range of zero, below zero or not a number marches nothing.
    for (const double range : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        Steps(m, 1.0, range);
        EXPECT_EQ(Transmission(m, 100.0), 1.0) << range;
    }
    // Levels beyond any use, with a split point thrown far outside by the jitter: the pieces
    // stay inside their step and the opacity still follows the law.
    const MediaMaterial ramp =
        MakeMedia(global.GetResourceManager(), {"#mediaAmbient", "return cColor(0.0, 0.0, 0.0, fVectorZ(vPoint) * 0.01);"});
    ramp.Data().mediaAntialiasingThreshold = 0.0;
    ramp.Data().mediaJitter = 50.0;
    Steps(ramp, 1.0, 1000.0, 1000000000);
    const double t = Transmission(ramp, 2.0);
    EXPECT_NEAR(t, std::exp(-0.01 * 2.0 * 2.0 / 2.0), 1e-4);
}

TEST_F(MediaRay, MediaAmbientLightFromAmbientLightsWithGlobalIlluminationOff) {
    QorWorldNode* room = Light("lightambient", "Room", 0.0, 0.0, 0.0);
    QorWorldNode* hall = Light("lightambient", "Hall", 0.0, 0.0, 0.0);
    Light("lightpoint", "Bulb", 0.0, 2.0, 0.0);
    Frame();
    LightOf(room)->SetColor(QorColor(0.5f, 0.25f, 1.0f, 1.0f));
    LightOf(room)->SetIntensity(0.5);
    LightOf(hall)->SetColor(QorColor(1.0f, 1.0f, 0.5f, 1.0f));
    LightOf(hall)->SetIntensity(3.0);
    LightOf(hall)->SetAllowOverexposure(false);
    QorRay ray = RenderRay(1.0);
    const QorColor c = ray.MediaAmbientLight(QorVector(0.0, 0.0, 1.0, 1.0));
    // The hall's (3, 3, 1.5) is cut to 1 per channel.
    EXPECT_FLOAT_EQ(c.r, 0.25f + 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.125f + 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);

    // The "Media Ambient" section receives it.
    const MediaMaterial m =
        MakeMedia(global.GetResourceManager(), {"#mediaAmbient", "return cSetAlpha(cLightAmbient * 0.5, 1.0);"});
    Steps(m, 1.0, 1000.0);
    const QorColor seen = ray.ApplyMedia(QorColor(0.0f, 0.0f, 0.0f, 1.0f), m.material);
    EXPECT_NEAR(seen.r, 0.625, 1e-6);
    EXPECT_NEAR(seen.g, 0.5625, 1e-6);
}

TEST_F(MediaRay, MediaAmbientLightFromTheMediaMapWithGlobalIlluminationOn) {
    Light("lightambient", "Room", 0.0, 0.0, 0.0);
    Settings().SetGI(true);
    Frame();
    QorPhotonMap* map = Settings().GetPhotonMap(QorPhotonMap::kMedia);
    ASSERT_NE(map, nullptr);
    QorRay ray = RenderRay(1.0);
    const QorVector at(0.0, 0.0, 0.0, 1.0);
    auto black = [](const QorColor& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 1.0f; };

    map->enable = 1;
    EXPECT_TRUE(black(ray.MediaAmbientLight(at))) << "no photons: black, and the ambient light is not used";
    EXPECT_TRUE(black(ray.MediaPhotonRadiance(*map, at)));

    std::vector<QorPhoton> cube;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j)
            for (int k = -4; k <= 4; ++k)
                cube.push_back(photon_test::MakePhoton(0.02f * i, 0.02f * j, 0.02f * k, 0.25f));
    photon_test::Fill(map->GetPhotons(), cube);
    map->searchcount = 100;
    map->searchradius = 0.05;
    QorPhotonQuery query;
    bool valid = false;
    const double p[3] = {0.0, 0.0, 0.0};
    const QorColor estimate = map->VolumeRadianceEstimate(p, query, valid);
    ASSERT_TRUE(valid);
    ASSERT_GT(estimate.r, 0.0f);
    const QorColor c = ray.MediaAmbientLight(at);
    EXPECT_EQ(c.r, estimate.r);
    EXPECT_EQ(c.g, estimate.g);
    EXPECT_EQ(c.b, estimate.b);
    EXPECT_EQ(c.a, 1.0f);

    map->enable = 0;
    EXPECT_TRUE(black(ray.MediaAmbientLight(at))) << "a disabled media map gives nothing";
}

} // namespace
