// The irradiance cache lookup's rules, the final gather over a photon map filled by hand, and the
// cache through the render thread: its pre-pass, reuse, lock and thread count.

#include "core/QorMath.h"
#include "constructors/QorModifierCtrPlane.h"
#include "render/PhotonTestSupport.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderStatistics.h"
#include "render/RenderJobTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Makes a sample with one value in its three colour channels, to be handed to a map. The normal
// may have any length but zero, since it is divided by its length: (1, 1, 0) becomes (0.707,
// 0.707, 0).
QorIrradianceSample* NewSample(double x, double y, double z, double nx, double ny, double nz, float value,
                               double r = 1.0) {
    auto* sample = new QorIrradianceSample();
    sample->position[0] = x;
    sample->position[1] = y;
    sample->position[2] = z;
    sample->position[3] = 1.0;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    sample->normal[0] = nx / length;
    sample->normal[1] = ny / length;
    sample->normal[2] = nz / length;
    for (int c = 0; c < 3; ++c)
        sample->value[c] = value;
    sample->value[3] = 1.0f;
    sample->harmonicDistance = r;
    return sample;
}

// Lookups at the origin, facing +y, in a context without a scene: every gather ray misses, so a
// new sample is black with R = 1e14 and always storable.
class CacheLookup : public ::testing::Test {
protected:
    CacheLookup() {
        map.gatherEnable = 1;
        map.samples = 2;
        // The cache has to exist before a sample goes in or a lookup is made; without one a lookup
        // is black and stores nothing, as the first test shows.
        map.ResetCache(10.0);
        ray.InitPrimary(context);
    }
    QorColor Lookup() { return ray.IrradianceCacheLookup(map, point, up, context, 1.0); }
    int32_t Count() const { return map.GetCache()->CountSamples(); }

    QorGlobalMap map;
    QorRenderContext context;
    QorRay ray;
    const QorVector point{0.0, 0.0, 0.0, 1.0};
    const QorVector up{0.0, 1.0, 0.0, 0.0};
};

} // namespace

TEST_F(CacheLookup, WithoutACacheTheLookupIsBlack) {
    QorGlobalMap none;
    const QorColor c = ray.IrradianceCacheLookup(none, point, up, context, 1.0);
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(none.GetCache(), nullptr);
}

TEST_F(CacheLookup, ThreeWeightySamplesAreInterpolatedAndNothingIsAdded) {
    // d = 0.05, R = 1, same normal: w = 1 / (0.05 + 0.01) = 16.7 each, above 12.
    map.InsertSample(NewSample(0.05, 0.0, 0.0, 0, 1, 0, 1.0f));
    map.InsertSample(NewSample(-0.05, 0.0, 0.0, 0, 1, 0, 2.0f));
    map.InsertSample(NewSample(0.0, 0.0, 0.05, 0, 1, 0, 6.0f));
    // The weights are equal, so the result is the plain mean, (1 + 2 + 6) / 3 = 3. Three counted
    // samples are enough, so no gather is made.
    const QorColor c = Lookup();
    EXPECT_NEAR(c.r, 3.0f, 1e-5);
    EXPECT_EQ(Count(), 3);
}

TEST_F(CacheLookup, OnlyTwoCountedComputesANewSampleUnlessLocked) {
    map.InsertSample(NewSample(0.05, 0.0, 0.0, 0, 1, 0, 1.0f));
    map.InsertSample(NewSample(-0.05, 0.0, 0.0, 0, 1, 0, 2.0f));
    // Locked, the two samples are used as they are: (1 + 2) / 2 = 1.5. Unlocked, a new gather runs
    // and its own black result is returned, not a blend. The locked lookup comes first because the
    // unlocked one adds a third sample.
    map.gatherLock = 1;
    EXPECT_NEAR(Lookup().r, 1.5f, 1e-5);
    EXPECT_EQ(Count(), 2);
    map.gatherLock = 0;
    EXPECT_EQ(Lookup().r, 0.0f) << "the new gather sees nothing";
    EXPECT_EQ(Count(), 3);
}

TEST_F(CacheLookup, SamplesBeyondTheMaximumAngleOrOffThePlaneNeverCount) {
    // With no least weight, only the angle and the plane rule can leave a sample out. The two
    // valid ones average 1.5, and either of the 9s would pull that up.
    map.allowedweight = 0.0;
    map.InsertSample(NewSample(0.05, 0.0, 0.0, 0, 1, 0, 1.0f));
    map.InsertSample(NewSample(-0.05, 0.0, 0.0, 0, 1, 0, 2.0f));
    // 45 degrees from N; and one 0.03 above the tangent plane, beyond maxradius / 16 = 0.025.
    map.InsertSample(NewSample(0.0, 0.0, 0.05, 1, 1, 0, 9.0f));
    map.InsertSample(NewSample(0.0, 0.03, -0.05, 0, 1, 0, 9.0f));
    map.gatherLock = 1; // the cached value is used whatever the count: it shows what counted
    EXPECT_NEAR(Lookup().r, 1.5f, 1e-5);
    // The wider limits let both in: 45 is within 50 degrees and 0.03 within 0.8 / 16 = 0.05. They
    // are set back before the last lookup, which counts two samples again and, unlocked, adds one
    // to the four.
    map.maxangle = 50.0;
    map.maxradius = 0.8;
    const QorColor wider = Lookup();
    EXPECT_GT(wider.r, 1.5f) << "within 50 degrees and 0.05 of the plane both count";
    map.maxangle = 30.0;
    map.maxradius = 0.4;
    map.gatherLock = 0;
    Lookup();
    EXPECT_EQ(Count(), 5) << "two counted: a new sample";
}

TEST_F(CacheLookup, ALockedCacheWithNoWeightStillGrows) {
    // The lock stops growth only where something can be used. The first lookup finds nothing and
    // stores its gather; the second meets that sample at distance 0, where the weight is 1 / (0 +
    // 0.01) = 100.
    map.gatherLock = 1;
    Lookup();
    EXPECT_EQ(Count(), 1);
    Lookup();
    EXPECT_EQ(Count(), 1) << "locked, the sample now at the point weighs: it is used";
}

TEST_F(CacheLookup, PassTwoUsesAnyWeightAndLowWeightsAreSkipped) {
    // d = 0.3, R = 0.1: w = 1 / (3 + 0.01) = 0.33, below allowedweight 4: no weight at all.
    map.InsertSample(NewSample(0.3, 0.0, 0.0, 0, 1, 0, 5.0f, 0.1));
    context.SetSecondPass(true);
    EXPECT_EQ(Lookup().r, 0.0f);
    EXPECT_EQ(Count(), 2) << "pass 2 grows the cache only where nothing weighs";
    context.SetSecondPass(false);
    // A separate map keeps the samples above out of this lookup. Its one sample weighs 1 / (0.05 +
    // 0.01) = 16.7: too few samples for the first pass, but enough for the second, so its value
    // comes back and nothing is added.
    QorGlobalMap other;
    other.gatherEnable = 1;
    other.ResetCache(10.0);
    other.InsertSample(NewSample(0.05, 0.0, 0.0, 0, 1, 0, 5.0f));
    context.SetSecondPass(true);
    EXPECT_EQ(ray.IrradianceCacheLookup(other, point, up, context, 1.0).r, 5.0f);
    EXPECT_EQ(other.GetCache()->CountSamples(), 1);
}

TEST_F(CacheLookup, GradientsMoveTheInterpolatedValue) {
    // Three equal samples reach the count that lets a lookup interpolate. The point lies 0.05
    // along +x from them, and their x gradient of 2 is one of irradiance, so it is divided by pi:
    // 1 + 0.05 × 2 / 3.1416 = 1.0318.
    for (int i = 0; i < 3; ++i) {
        QorIrradianceSample* s = NewSample(-0.05, 0.0, 0.0, 0, 1, 0, 1.0f);
        for (int c = 0; c < 3; ++c)
            s->translational[0][c] = 2.0f;
        map.InsertSample(s);
    }
    EXPECT_NEAR(Lookup().r, 1.0f, 1e-6) << "gradients off";
    map.gradients = 1;
    EXPECT_NEAR(Lookup().r, 1.0 + 0.05 * 2.0 / kPi, 1e-6);
    EXPECT_EQ(Count(), 3);
}

TEST_F(CacheLookup, TheGatherModeDecidesWhereANewSampleGoes) {
    // A reference into the context, so a mode set here rules the next lookup. Read only uses a new
    // sample and forgets it; collect puts it in pending and leaves the tree alone.
    QorGatherState& state = context.GetGatherState();
    state.mode = QorGatherState::kReadOnly;
    EXPECT_EQ(Lookup().r, 0.0f);
    EXPECT_EQ(Count(), 0) << "read only: used, not kept";
    state.mode = QorGatherState::kCollect;
    Lookup();
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(state.pending.size(), 1u);
    EXPECT_EQ(state.pending[0].position[1], 0.0);
    EXPECT_EQ(state.pending[0].normal[1], 1.0);
    EXPECT_EQ(state.pending[0].harmonicDistance, 1e14) << "no hit";
    state.mode = QorGatherState::kGrow;
    // With output 2 and viewcache on, a lookup that gathers returns yellow instead of the light.
    // The point still has fewer than three samples at the last lookup, so that one gathers too,
    // and it is viewcache that turns the marker off.
    map.output = 2;
    const QorColor marker = Lookup();
    EXPECT_EQ(marker.r, 1.0f);
    EXPECT_EQ(marker.g, 1.0f);
    EXPECT_EQ(marker.b, 0.0f);
    map.viewcache = 0;
    EXPECT_EQ(Lookup().r, 0.0f);
}

TEST_F(CacheLookup, GathersAreSeededByThePathAndLeaveTheShadingGenerator) {
    context.GetGatherState().pathKey = 77;
    // The generator is put in a known state, so the draw after the gather tells whether the gather
    // took numbers from it. Starting tooClose as true shows that the call writes it.
    context.GetRandom() = QorRandom(5);
    QorIrradianceSample a;
    bool tooClose = true;
    map.FinalGather(point, up, context, ray, true, a, tooClose);
    EXPECT_FALSE(tooClose);
    EXPECT_EQ(context.GetGatherState().pathIndex, 1);
    EXPECT_EQ(context.GetRandom().Next(), QorRandom(5).Next()) << "the shading sequence goes on untouched";
    EXPECT_EQ(a.harmonicDistance, 1e14);
    EXPECT_EQ(a.value[0], 0.0f);
    EXPECT_EQ(a.value[3], 1.0f);
    EXPECT_EQ(a.translational[1][3], 1.0f);
}

TEST(FinalGatherStrata, SamplesGiveMTimesMPiRaysWithinTheCap) {
    // The second number is pi times the first as a whole number: 8 × 3.14 = 25.1 gives 25. Counts
    // below zero give no rays and counts above 64 are cut to 64, so one gather sends at most 64 ×
    // 201 = 12864 rays.
    const std::pair<int32_t, int32_t> cases[] = {{8, 25}, {1, 3}, {0, 0}, {-5, 0}, {64, 201}, {100000, 201}};
    for (const auto& [samples, columns] : cases) {
        int32_t m = -1, n = -1;
        QorGlobalMap::GatherStrata(samples, m, n);
        EXPECT_EQ(n, columns) << samples;
        EXPECT_EQ(m, std::clamp(samples, 0, QorGlobalMap::kMaxGatherSamples)) << samples;
    }
}

namespace {

// A floor of 20 x 20 under a gather point one unit above it, facing down; the global map holds
// a lattice of photons on the floor, in render space.
class GatherOverPhotons : public trace_test::TraceScene {
protected:
    void SetUp() override {
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 20.0;
        plane->depth = 20.0;
        floor->GetStack().Evaluate();
        floor->SetColor(QorColor(0.5f, 0.25f, 1.0f, 1.0f));
        // The order counts: the floor is complete before the frame is prepared, and ToRender needs
        // the camera matrix of that frame to put the point and the direction in the space of the
        // photons.
        Frame();
        map.searchcount = 16;
        map.convex = 0;
        point = ToRender(QorVector(0.0, 1.0, 0.0, 1.0));
        down = ToRender(QorVector(0.0, -1.0, 0.0, 0.0)).Normalized();
        down.w = 0.0;
        ray.InitPrimary(context);
    }
    QorVector ToRender(const QorVector& v) const { return QorMatrix::Transform(context.GetCameraMatrix(), v); }

    // Photons every 0.05 over [-6, 6]^2 of the floor; power by world x.
    void FillFloor(const std::function<float(double)>& power, bool precomputed) {
        std::vector<QorPhoton> photons;
        const QorVector up = ToRender(QorVector(0.0, 1.0, 0.0, 0.0));
        // 241 × 241 = 58081 photons, each standing for 0.05 × 0.05 = 0.0025 of area, which makes
        // 400 to a unit. The power follows the world x although the position is stored in render
        // space, so a test can describe its field without the camera.
        for (int i = -120; i <= 120; ++i) {
            for (int k = -120; k <= 120; ++k) {
                const QorVector p = ToRender(QorVector(i * 0.05, 0.0, k * 0.05, 1.0));
                QorPhoton photon = photon_test::MakePhoton(static_cast<float>(p.x), static_cast<float>(p.y),
                                                           static_cast<float>(p.z), power(i * 0.05));
                QorPhotonDirection::Encode(up.x, up.y, up.z, photon.normal[0], photon.normal[1]);
                if (precomputed) {
                    photon.flags |= QorPhoton::kPrecomputed;
                    photon.precomputed[0] = 0.2f;
                    photon.precomputed[1] = 0.4f;
                    photon.precomputed[2] = 0.6f;
                }
                photons.push_back(photon);
            }
        }
        photon_test::Fill(map.GetPhotons(), photons);
    }

    QorGlobalMap map;
    QorVector point;
    QorVector down;
    QorRay ray;
};

} // namespace

TEST_F(GatherOverPhotons, AUniformFieldGivesTheFloorColourTimesItsDensity) {
    FillFloor([](double) { return 0.01f; }, false);
    QorIrradianceSample sample;
    bool tooClose = true;
    const int64_t before = context.GetStatistics()[QorRenderStatistics::kSecondaryRays];
    const QorColor c = map.FinalGather(point, down, context, ray, false, sample, tooClose);
    EXPECT_EQ(context.GetStatistics()[QorRenderStatistics::kSecondaryRays] - before, 200) << "8 x 25 rays";
    EXPECT_FALSE(tooClose);
    // 0.01 per photon, 400 photons per unit area; a few rays land beyond the photons.
    const double density = 0.01 * 400.0;
    // The floor's red of 0.5 times the density of 4 is 2, so red must lie between 1.7 and 2.16.
    // Rays that land beyond the photons bring no light, hence the wider margin below. The ratios
    // are the floor's own: 0.25 / 0.5 and 1 / 0.5.
    EXPECT_GT(c.r, 0.85 * 0.5 * density);
    EXPECT_LT(c.r, 1.08 * 0.5 * density);
    EXPECT_NEAR(c.g / c.r, 0.5, 1e-5);
    EXPECT_NEAR(c.b / c.r, 2.0, 1e-5);
    // 1 / D = cos theta, whose mean under the cosine is 2/3.
    EXPECT_NEAR(sample.harmonicDistance, 1.5, 0.12);
    EXPECT_EQ(sample.value[0], c.r);
}

TEST_F(GatherOverPhotons, PrecomputedValuesAreAveragedWhereAsked) {
    FillFloor([](double) { return 0.01f; }, true);
    map.irradianceenable = 1;
    QorIrradianceSample sample;
    bool tooClose = true;
    const QorColor c = map.FinalGather(point, down, context, ray, false, sample, tooClose);
    // The floor's (0.5, 0.25, 1) times (0.2, 0.4, 0.6) where the rays land on photons.
    EXPECT_GT(c.r, 0.93f * 0.1f);
    // Red and green both come to 0.1 and blue to 0.6, hence the ratios 1 and 6. The stored values
    // are used without the density of 4, and rays without photons can only lower the mean, so the
    // upper bound is tight.
    EXPECT_LE(c.r, 0.1f + 1e-6f);
    EXPECT_NEAR(c.g / c.r, 1.0f, 1e-4);
    EXPECT_NEAR(c.b / c.r, 6.0f, 1e-4);
}

TEST_F(GatherOverPhotons, ARayNearerThanTheMinimumDistanceMakesTheSampleNotStorable) {
    FillFloor([](double) { return 0.01f; }, false);
    QorIrradianceSample sample;
    bool tooClose = false;
    // The floor is 1 away straight down and 1 / cos theta along a slanted ray, so rays within
    // about 18 degrees of the normal are shorter than 1.05. The light is still computed and
    // returned.
    map.mindistance = 1.05;
    const QorColor c = map.FinalGather(point, down, context, ray, false, sample, tooClose);
    EXPECT_TRUE(tooClose);
    EXPECT_GT(c.r, 0.0f);

    // The lookup then gives the nearest cached value, or the computed one with none.
    map.gatherEnable = 1;
    map.ResetCache(100.0);
    // At 0.1 away with R = 0.001 the weight is 1 / (100 + 0.01), about 0.01, too small to
    // interpolate. The lookup gathers, finds the result not storable and falls back on this
    // sample's 7.
    map.InsertSample(NewSample(point.x + 0.1, point.y, point.z, down.x, down.y, down.z, 7.0f, 1e-3));
    const QorColor nearest = ray.IrradianceCacheLookup(map, point, down, context, 1.0);
    EXPECT_EQ(nearest.r, 7.0f);
    EXPECT_EQ(map.GetCache()->CountSamples(), 1);
}

TEST_F(GatherOverPhotons, GradientsFollowAFieldThatBrightensAlongX) {
    // The power is 0.01 under the point and changes by 0.001 per unit of x, a tenth of that. It
    // stays positive over all the photons: at x = -6 it is 0.004.
    FillFloor([](double x) { return static_cast<float>(0.01 * (1.0 + 0.1 * x)); }, false);
    map.samples = 16;
    QorIrradianceSample sample;
    bool tooClose = false;
    const QorColor c = map.FinalGather(point, down, context, ray, true, sample, tooClose);
    const QorVector x = ToRender(QorVector(1.0, 0.0, 0.0, 0.0));
    const QorVector z = ToRender(QorVector(0.0, 0.0, 1.0, 0.0));
    // Gradients are kept per axis of render space, so the red one is projected on a world axis
    // turned into that space. The field does not change along z, so what remains there is sampling
    // noise.
    auto along = [&](const QorVector& axis) {
        return sample.translational[0][0] * axis.x + sample.translational[1][0] * axis.y +
               sample.translational[2][0] * axis.z;
    };
    // The value grows by 10 % per unit of x; the gradients are the irradiance's, pi times the
    // value's, which the lookup divides by pi.
    EXPECT_GT(along(x) / kPi, 0.07 * c.r);
    EXPECT_LT(along(x) / kPi, 0.13 * c.r);
    EXPECT_LT(std::fabs(along(z)), 0.5 * along(x));
}

namespace {

// A small lit scene rendered through the render thread with the final gather on: the gather
// rays see the direct light where they land, so the cache holds light of its own.
class CacheRender : public render_job_test::RenderJobScene {
protected:
    void SetUp() override {
        Settings().SetWidth(24);
        Settings().SetHeight(18);
        Settings().SetAAEnable(true);
        Settings().SetAAJitter(true);
        Settings().SetAAMinSamples(2);
        Settings().SetAAMaxSamples(2);
        Settings().SetAABlur(0.5);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        Settings().SetGI(true);
        Sphere("Ball", -0.5, 0.6, 0.0, 0.6);
        Sphere("Clay", 0.9, 0.45, 0.4, 0.45)->SetColor(QorColor(0.9f, 0.5f, 0.3f, 1.0f));
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        Light("lightpoint", "Bulb", 2.5, 2.5, -1.5);
        // The gather takes direct light where its rays land and no photon map, so the cache does
        // not depend on photons. Three samples make 3 × 9 = 27 rays for each gather.
        Map().gatherEnable = 1;
        Map().direct = 1;
        Map().photonmap = 0;
        Map().samples = 3;
        Map().maxradius = 1.0;
    }
    QorGlobalMap& Map() { return *dynamic_cast<QorGlobalMap*>(Settings().GetPhotonMap(0)); }
    std::vector<uint8_t> CacheBytes() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Map().CacheImage(bytes));
        return bytes;
    }
};

} // namespace

TEST_F(CacheRender, OneAndEightThreadsGiveTheSameCacheAndImage) {
    const Result one = RenderWith(1);
    // Copied before the next render, because an unlocked cache is built anew in the same map.
    const std::vector<uint8_t> cache = CacheBytes();
    EXPECT_GT(Map().GetCache()->CountSamples(), 10);
    const Result eight = RenderWith(8);
    EXPECT_EQ(CacheBytes(), cache);
    EXPECT_EQ(one.colour, eight.colour);
    EXPECT_EQ(one.statistics, eight.statistics);
    bool logged = false;
    for (const QorString& line : one.lines)
        logged = logged || line == QorString(QorRenderThread::kCachePrePass);
    EXPECT_TRUE(logged);

    // Without the gather the image differs: the cache brought light.
    Map().gatherEnable = 0;
    EXPECT_NE(RenderWith(2).colour, one.colour);
}

TEST_F(CacheRender, AReusedOrLockedCacheGivesTheSameImageAndIsKeptAcrossFrames) {
    RenderWith(3);
    const std::vector<uint8_t> cache = CacheBytes();
    const QorString path((vantor_test::MakeTempDir("cache") + "/frame.yfg").c_str());
    ASSERT_TRUE(Map().SaveCache(path));

    Map().gatherLock = 1;
    const Result locked = RenderWith(4);
    EXPECT_EQ(CacheBytes(), cache) << "a locked cache is neither reset nor grown";
    EXPECT_EQ(RenderWith(2).colour, locked.colour);

    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(2);
    RenderWith(4);
    EXPECT_EQ(CacheBytes(), cache) << "three locked frames leave the cache as it was";

    // A cache loaded from its file renders the same image as the one it was saved from.
    Settings().SetSingleFrame(true);
    // The reset empties the map, so equal bytes can only come from the file. The lock is still on
    // from above; without it the render would rebuild the cache instead of using the loaded one.
    Map().ResetCache(1.0);
    ASSERT_TRUE(Map().LoadCache(path));
    EXPECT_EQ(CacheBytes(), cache);
    EXPECT_EQ(RenderWith(1).colour, locked.colour);
}

TEST_F(CacheRender, StopsDuringThePrePassGiveTheUninterruptedCache) {
    const Result whole = RenderWith(4);
    const std::vector<uint8_t> cache = CacheBytes();
    std::mt19937 random(35);
    std::uniform_int_distribution<int> pause(0, 4000);
    QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
    QorRenderThread thread(job, JobScene(), 4);
    ASSERT_TRUE(thread.Start());
    int stops = 0;
    // The job may finish before 30 stops. Each stop is followed by a render command, the last one
    // too, so the job is not left stopped when the wait below begins. The thread quits before the
    // cache and the image are read.
    while (!job.finished.load() && stops < 30) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        job.PostCommand(QorRenderJob::kCommandStop);
        ++stops;
        job.PostCommand(QorRenderJob::kCommandRender);
    }
    ASSERT_TRUE(WaitFinished(job));
    thread.Quit();
    EXPECT_EQ(CacheBytes(), cache);
    EXPECT_EQ(job.GetImages().GetImage(0), whole.colour) << stops << " stops";
}
