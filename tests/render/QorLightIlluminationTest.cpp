// The light one light delivers at a point: cone, decay, fade, overexposure, hard and soft
// shadows, object and sky lights, and the ambient sum.

#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "render/QorRenderStatistics.h"
#include "render/TraceTestSupport.h"
#include "scene/QorLight.h"
#include "shading/QorMaterial.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using trace_test::TraceScene;

constexpr double kDeg = 3.141592653589793 / 180.0;

// Fixture for calling LightIllumination directly. The light is a plain member that is never added
// to the scene, so a test can change its settings between calls and see the effect at once. Each
// test calls Frame() before it builds a ray or reads the camera matrix, and anything placed in the
// scene has to come before that call.
class LightIllumination : public TraceScene {
protected:
    // Decay and the range limit are taken out of play, so a test sees one factor at a time. With
    // overexposure off, channels are cut to 1; a test that expects more has to switch it on.
    LightIllumination() : light(nullptr, -1) {
        light.SetDecay(QorLight::kDecayNone);
        light.SetAllowOverexposure(false);
        light.SetMaxRange(1e9);
    }
    // Render-space points: the light at the origin, aimed along +z.
    QorColor At(const QorVector& point, bool shadows = false) {
        // The normal (0, 0, -1) faces back to the light, so points on +z are lit from the front.
        // The coordinates go in untransformed, which suits tests without scene geometry; those
        // with a blocker transform world points themselves.
        QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(0, 0, 1));
        return ray.LightIllumination(light, point, QorVector(0, 0, -1, 0), QorVector(0, 0, 0, 1),
                                     QorVector(0, 0, 10, 1), shadows, 1.0);
    }
    // The point lies in the xz plane at exactly the given distance, so changing the angle does not
    // change the decay. 30 degrees at 5 gives about (2.5, 0, 4.33).
    static QorVector OffAxis(double degrees, double distance) {
        return QorVector(distance * std::sin(degrees * kDeg), 0.0, distance * std::cos(degrees * kDeg), 1.0);
    }
    // The counter adds up over calls, so ClearStatistics() has to run just before the call being
    // measured.
    int64_t ShadowRays() const { return context.GetCounters()[QorRenderStatistics::kShadowRays]; }

    QorLight light;
};

TEST_F(LightIllumination, SpotConeAndPenumbra) {
    Frame();
    light.SetType(QorLight::kTypeSpot);
    // The cone and penumbra settings are full angles, while the falloff compares cosines of half
    // angles: 30 and 45 become 15 and 22.5. At 20 degrees this is (0.9397 - 0.9239) / (0.9659 -
    // 0.9239), about 0.376.
    const double expected =
        (std::cos(20 * kDeg) - std::cos(22.5 * kDeg)) / (std::cos(15 * kDeg) - std::cos(22.5 * kDeg));
    EXPECT_NEAR(expected, 0.3761, 1e-4);
    struct Case {
        double cone, penumbra, offAxis, factor;
    };
    // 10 degrees is inside the half cone of 15 and 23 is outside the half penumbra of 22.5. With
    // both angles at 30 the penumbra has no width and the interpolation would divide by zero, so
    // the light must switch sharply at 15.
    for (const Case& c : {Case{30, 45, 20, expected}, Case{30, 45, 10, 1.0}, Case{30, 45, 23, 0.0},
                          Case{30, 30, 14.9, 1.0}, Case{30, 30, 15.1, 0.0}}) {
        light.SetConeAngle(c.cone);
        light.SetPenumbraAngle(c.penumbra);
        const QorColor got = At(OffAxis(c.offAxis, 5.0));
        EXPECT_NEAR(got.r, c.factor, 1e-6) << c.cone << " " << c.penumbra << " " << c.offAxis;
        // Alpha stays 1 even where the cone leaves the point black.
        EXPECT_EQ(got.a, 1.0f);
    }
}

TEST_F(LightIllumination, SpotProjectionTakesItsColourFromATextureOfThatKindOnly) {
    auto* texture = new QorTexture();
    texture->SetDefinition(new QorTextureChecker(texture));
    global.GetResourceManager().Add(texture);
    auto* material = new QorMaterial();
    global.GetResourceManager().Add(material);
    Frame();
    light.SetType(QorLight::kTypeSpot);
    // On the axis: the middle of the texture, at full intensity.
    light.SetProjectedTextureId(texture->GetId());
    const QorColor centre = At(QorVector(0, 0, 5, 1));
    const QorColor expected = texture->Evaluate(0.5, 0.5);
    EXPECT_FLOAT_EQ(centre.r, expected.r);
    EXPECT_FLOAT_EQ(centre.g, expected.g);
    // Beyond the penumbra: black; behind the light: black.
    EXPECT_EQ(At(OffAxis(30, 5.0)).r, 0.0f);
    EXPECT_EQ(At(QorVector(0, 0, -5, 1)).r, 0.0f);
    // An id of another kind is no texture: the plain cone.
    light.SetProjectedTextureId(material->GetId());
    EXPECT_EQ(At(QorVector(0, 0, 5, 1)).r, 1.0f);
}

TEST_F(LightIllumination, DecayFadeAndTheOverexposureCut) {
    Frame();
    struct Case {
        int32_t decay;
        bool fade;
        double intensity, distance, expected;
        bool overexpose;
    };
    // Without fade the factor is intensity / d^n: 100 / 10² = 1, 2 / 4 = 0.5, 16 / 2³ = 2. With
    // fade it is 2 / (1 + (d / F)^n): for d = 4 and F = 2 that is 2 / 5 when quadratic and 2 / 3
    // when linear. The last two rows differ only in overexposure, which decides whether 5 is cut
    // to 1.
    for (const Case& c : {
             Case{QorLight::kDecayQuadratic, false, 100.0, 10.0, 1.0, false},
             Case{QorLight::kDecayQuadratic, false, 100.0, 1000.0, 0.0, true}, // 1e-4 is below 0.001
             Case{QorLight::kDecayLinear, false, 2.0, 4.0, 0.5, false},
             Case{QorLight::kDecayCubic, false, 16.0, 2.0, 2.0, true},
             Case{QorLight::kDecayQuadratic, true, 1.0, 4.0, 2.0 / (1.0 + 4.0), false}, // F = 2
             Case{QorLight::kDecayLinear, true, 1.0, 4.0, 2.0 / 3.0, false},
             Case{QorLight::kDecayNone, false, 5.0, 3.0, 1.0, false},
             Case{QorLight::kDecayNone, false, 5.0, 3.0, 5.0, true},
         }) {
        light.SetDecay(c.decay);
        light.SetFadeDistanceModel(c.fade);
        light.SetFadeDistance(2.0);
        light.SetIntensity(c.intensity);
        light.SetAllowOverexposure(c.overexpose);
        // The tolerance of 1e-6 is tight enough to tell the dropped 1e-4 from a true 0.
        EXPECT_NEAR(At(QorVector(0, 0, c.distance, 1)).g, c.expected, 1e-6) << c.decay << " " << c.distance;
    }
    // Beyond "Max Range": nothing.
    light.SetMaxRange(2.0);
    // The last row left no decay, intensity 5 and overexposure on, so only the range can make this
    // black.
    EXPECT_EQ(At(QorVector(0, 0, 3.0, 1)).r, 0.0f);
}

TEST_F(LightIllumination, AmbientDisabledUnknownAndAtTheLight) {
    Frame();
    light.SetType(QorLight::kTypeAmbient);
    light.SetIntensity(5.0);
    light.SetColor(QorColor(0.5f, 1.0f, 1.0f, 0.25f));
    const QorColor ambient = At(QorVector(0, 0, 1, 1));
    // 0.5 × 5 stays 2.5 although overexposure is off. Alpha is the colour's own 0.25, not scaled
    // by the intensity.
    EXPECT_FLOAT_EQ(ambient.r, 2.5f); // never cut
    EXPECT_FLOAT_EQ(ambient.a, 0.25f);
    light.SetEnabled(false);
    EXPECT_EQ(At(QorVector(0, 0, 1, 1)).r, 0.0f);
    light.SetEnabled(true);
    light.SetType(6);
    const QorColor unknown = At(QorVector(0, 0, 1, 1));
    EXPECT_EQ(unknown.r, 0.0f);
    EXPECT_EQ(unknown.a, 1.0f);
    // A point on the light itself: the whole light, no decay, never a NaN.
    for (int32_t type : {QorLight::kTypePoint, QorLight::kTypeSpot}) {
        // The colour set above still applies, so red is 0.5 × 0.5 = 0.25. Both the distance and
        // the fade distance are 0 here, and neither may end up as a divisor.
        light.SetType(type);
        light.SetIntensity(0.5);
        light.SetDecay(QorLight::kDecayQuadratic);
        light.SetFadeDistance(0.0);
        const QorColor at = At(QorVector(0, 0, 0, 1), true);
        EXPECT_FLOAT_EQ(at.r, 0.25f) << type;
        EXPECT_TRUE(std::isfinite(at.g));
    }
}

TEST_F(LightIllumination, HardShadowsNeedTheSettingTheLightAndTheReceiver) {
    Sphere("Blocker", 0, 0, 2.5, 0.5);
    Frame();
    // The blocker spans z = 2 to 3 in world space, between lamp and point. Both ends go through
    // the camera matrix because the call works in render space.
    const QorVector behind = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 5, 1));
    const QorVector lamp = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 0, 1));
    QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(0, 0, 1));
    auto lit = [&](bool receiver) {
        return ray.LightIllumination(light, behind, QorVector(0, 0, -1, 0), lamp, behind, receiver, 1.0).r;
    };
    EXPECT_EQ(lit(true), 0.0f);
    EXPECT_EQ(lit(false), 1.0f);
    light.SetShadows(false);
    EXPECT_EQ(lit(true), 1.0f);
    light.SetShadows(true);
    // This is changed after Frame() and still takes effect, so the setting is read when the light
    // is evaluated.
    Settings().SetShadows(false);
    EXPECT_EQ(lit(true), 1.0f);
}

// A light of radius 0.5 at the origin, the point 5 away along +z (world), a blocker between.
class SoftShadows : public LightIllumination {
protected:
    // Add blockers and set sample counts before calling this, since it runs Frame() itself. The
    // light size is set here and overrides an earlier one. The statistics are cleared last, so
    // ShadowRays() counts this one evaluation, and red reads as the unblocked share of the light.
    double Factor() {
        Settings().SetSoftShadows(true);
        Frame();
        light.SetSize(0.5);
        const QorVector point = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 5, 1));
        const QorVector lamp = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 0, 1));
        QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(0, 0, 1));
        context.ClearStatistics();
        return ray.LightIllumination(light, point, QorVector(0, 0, -1, 0), lamp, point, true, 1.0).r;
    }
};

TEST_F(SoftShadows, AllFreeTakesExactlyNmin) {
    EXPECT_EQ(Factor(), 1.0f);
    EXPECT_EQ(ShadowRays(), 7);
}

TEST_F(SoftShadows, AllBlockedTakesExactlyNmin) {
    Sphere("Wall", 0, 0, 2.5, 2.0);
    EXPECT_EQ(Factor(), 0.0f);
    // When the first samples all agree, blocked or free, no more are taken.
    EXPECT_EQ(ShadowRays(), 7);
}

TEST_F(SoftShadows, APenumbraTakesNmax) {
    // Blocks the centre sample only: the ring samples pass beside it.
    Sphere("Pin", 0, 0, 2.5, 0.05);
    const double factor = Factor();
    // Halfway to the light, a pin of radius 0.05 hides only what lies within about 0.1 of the
    // light's centre. The first samples then disagree, which makes the count go on to the maximum.
    EXPECT_EQ(ShadowRays(), 32);
    EXPECT_GT(factor, 0.5);
    EXPECT_LT(factor, 1.0);
}

TEST_F(SoftShadows, SampleCountsOfZeroAreClampedWhereUsed) {
    light.SetMinSamples(0);
    light.SetMaxSamples(0);
    EXPECT_EQ(Factor(), 1.0f);
    // Even with both counts at 0 one ray is cast, so the average never divides by zero.
    EXPECT_EQ(ShadowRays(), 1);
}

TEST(SkyLight, StrataFollowTheFormula) {
    // f = 64: trunc(sqrt(0.562 f)) = 5 and trunc(sqrt(1.78 f)) = 10; the sphere model 7 and 8.
    struct Case {
        int32_t samples;
        double scale;
        bool sphere;
        int32_t theta, phi;
    };
    // 0.562 × 64 = 35.97 has the root 5.997, so truncating gives 5 where rounding would give 6.
    // The scale of 0.25 gives the counts of f = 32, which is 64 × sqrt(0.25). Zero samples or a
    // negative scale give no strata.
    for (const Case& c : {Case{64, 1.0, false, 5, 10}, Case{64, 1.0, true, 7, 8}, Case{64, 0.25, false, 4, 7},
                          Case{0, 1.0, false, 0, 0}, Case{64, -1.0, false, 0, 0}}) {
        // Starting from -1 shows that both outputs are written even when the result is 0.
        int32_t theta = -1, phi = -1;
        QorRay::SkyStrata(c.samples, c.scale, c.sphere, theta, phi);
        EXPECT_EQ(theta, c.theta) << c.samples << " " << c.scale;
        EXPECT_EQ(phi, c.phi) << c.samples << " " << c.scale;
    }
}

TEST(SkyLight, ModelWeights) {
    const double half = 3.141592653589793 / 2.0;
    EXPECT_NEAR(QorRay::SkyModelWeight(QorLight::kSkyCloudy, 0.3, 0.0, 0.2), 1.0, 1e-12);
    // The cloudy weight follows (1 + 2 cos) / 3 of the second argument: 1 at angle 0 and 1/3 at 90
    // degrees.
    EXPECT_NEAR(QorRay::SkyModelWeight(QorLight::kSkyCloudy, 0.3, half, 0.2), 1.0 / 3.0, 1e-12);
    EXPECT_EQ(QorRay::SkyModelWeight(QorLight::kSkyUniform, 0.3, half, 0.2), 1.0);
    EXPECT_EQ(QorRay::SkyModelWeight(QorLight::kSkySphere, 0.3, half, 0.2), 1.0);
    // Clear and partly cloudy skies are 1 toward the sun at the zenith, and finite at the horizon.
    for (int32_t model : {QorLight::kSkyClear, QorLight::kSkyPartlyCloudy}) {
        EXPECT_NEAR(QorRay::SkyModelWeight(model, 0.0, 0.0, 0.0), 1.0, 1e-12);
        EXPECT_TRUE(std::isfinite(QorRay::SkyModelWeight(model, 0.5, half, 0.3)));
    }
}

TEST_F(LightIllumination, SkySamplesAndTheirShadowRays) {
    Frame();
    light.SetType(QorLight::kTypeSky);
    // With the cut on, strata adding up to more than 1 would still read as 1 and pass.
    light.SetAllowOverexposure(true);
    light.SetSkyModel(QorLight::kSkyUniform);
    context.ClearStatistics();
    const QorColor open = At(QorVector(0, 0, 1, 1), true);
    // One ray per stratum: 5 × 10 here and 7 × 8 = 56 for the sphere model below, the counts
    // SkyStrata gives for 64 samples.
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kShadowRays], 50);
    // Uniform model, nothing in the way: the strata add up to the light's colour × intensity.
    EXPECT_NEAR(open.r, 1.0, 1e-5);
    EXPECT_EQ(open.a, 1.0f);
    light.SetSkyModel(QorLight::kSkySphere);
    context.ClearStatistics();
    At(QorVector(0, 0, 1, 1), true);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kShadowRays], 56);
}

TEST_F(LightIllumination, ObjectLightSamplesItsObjectAndStopsAtNminWhenNoneIsBlocked) {
    QorWorldNode* panel = Create("polyplane", "Panel", 0, 3, 0);
    QorWorldNode* lamp = Light("lightobject", "Lamp", 0, 3, 0);
    // The id is set on the constructor's light before Frame(); the light used for rendering is
    // fetched afterwards and must carry it. The remaining values are set on that fetched light.
    Constructor<QorModifierCtrLight>(lamp)->GetLight()->SetEmittingObjectId(panel->GetId());
    Frame();
    QorLight* emitter = LightOf(lamp);
    ASSERT_EQ(emitter->GetEmittingObjectId(), panel->GetId());
    emitter->SetDecay(QorLight::kDecayNone);
    emitter->SetIntensity(2.0);
    emitter->SetAllowOverexposure(false);
    const QorVector point = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 0, 1));
    QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(0, 1, 0));
    context.ClearStatistics();
    // The shaded point is also passed as the light's position and target, so the light can only
    // come from samples on the panel above.
    const QorColor lit = ray.LightIllumination(*emitter, point, QorVector(0, 1, 0, 0), point, point, true, 1.0);
    EXPECT_EQ(ShadowRays(), 7);
    EXPECT_EQ(lit.r, 1.0f); // cut to 1 without overexposure
    EXPECT_EQ(lit.a, 1.0f);
    // No object: black.
    emitter->SetEmittingObjectId(-1);
    EXPECT_EQ(ray.LightIllumination(*emitter, point, QorVector(0, 1, 0, 0), point, point, true, 1.0).r, 0.0f);
}

TEST_F(LightIllumination, DirectionalShinesFromItsPositionTowardItsTarget) {
    Sphere("Blocker", 0, 0, 2.5, 0.5);
    Frame();
    light.SetType(QorLight::kTypeDirectional);
    light.SetIntensity(3.0);
    QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(0, 0, 1));
    const QorVector point = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0, 0, 5, 1));
    // The target is always one unit further along +z, so moving the position leaves the direction
    // unchanged.
    auto from = [&](const QorVector& world) {
        const QorVector s = QorMatrix::Transform(context.GetCameraMatrix(), world);
        const QorVector t =
            QorMatrix::Transform(context.GetCameraMatrix(), QorVector(world.x, world.y, world.z + 1, 1));
        return ray.LightIllumination(light, point, QorVector(0, 0, -1, 0), s, t, true, 1.0).r;
    };
    EXPECT_EQ(from(QorVector(0, 0, -100, 1)), 0.0f); // the blocker lies toward the light
    light.SetAllowOverexposure(true);
    EXPECT_EQ(from(QorVector(3, 0, -100, 1)), 0.0f); // the direction, not the position, matters
    Settings().SetShadows(false);
    // Unshadowed, the full intensity of 3 arrives from 105 units away, as the fixture has no decay
    // and overexposure is on.
    EXPECT_EQ(from(QorVector(0, 0, -100, 1)), 3.0f);
}

} // namespace
