// Tracing through the render scene: time samples, fog, the visibility of leaves per ray kind,
// shadow rays, cones, CSG groups and the background, on headless frames of the engine's scene.

#include "render/QorHitList.h"
#include "render/QorRenderStatistics.h"
#include "render/QorTimeSamples.h"
#include "render/TraceTestSupport.h"
#include "scene/QorLight.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceQuadric.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using trace_test::TraceScene;

// Builds small scenes node by node, calls Frame to prepare them, then sends aimed rays whose
// distances can be worked out on paper; the time samples alone need no scene. Settings,
// environment and node properties are also changed between rays after Frame, and tracing is
// expected to follow them without another Frame. The CSG fixture looks at a group in two ways: the
// full list of crossings from CollectHits and the single nearest hit from TraceNode. The context's
// counters add up over rays, so they are cleared before a further ray is counted.
TEST(QorTimeSamples, CountSpacingAndTimes) {
    // The count is samples times weight plus one, and the times divide -1 .. 1 evenly without
    // touching its ends. For 16 x 1.0 that is 17 times with spacing 2 / 18 = 1/9, from -1 + 1/9 =
    // -8/9 to 8/9; for 4 x 0.5 it is 3 times with spacing 1/2. A weight that is negative or not a
    // number leaves the single time 0.
    const struct {
        int32_t samples;
        double weight;
        int32_t count;
        double first, last;
    } cases[] = {
        {16, 1.0, 17, -8.0 / 9.0, 8.0 / 9.0},       {0, 1.0, 1, 0.0, 0.0},           {4, 0.5, 3, -0.5, 0.5},
        {16, 1.0 / 16.0, 2, -1.0 / 3.0, 1.0 / 3.0}, {16, std::nan(""), 1, 0.0, 0.0}, {16, -3.0, 1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const QorTimeSamples t = QorTimeSamples::Make(c.samples, c.weight);
        EXPECT_EQ(t.count, c.count) << c.samples << " x " << c.weight;
        EXPECT_NEAR(t.Time(0), c.first, 1e-15);
        EXPECT_NEAR(t.Time(t.count - 1), c.last, 1e-15);
    }
    EXPECT_NEAR(QorTimeSamples::Make(16, 1.0).spacing, 1.0 / 9.0, 1e-15);
    // A jitter moves a time by that share of the spacing.
    EXPECT_NEAR(QorTimeSamples::Make(16, 1.0).Time(0, 0.5), -8.0 / 9.0 + 0.5 / 9.0, 1e-15);
    // The product, about 1e18, does not fit the 32-bit count, so the limit has to hold for
    // products far beyond that type's range.
    EXPECT_EQ(QorTimeSamples::Make(1 << 30, 1e9).count, QorTimeSamples::kMaxSamples);
}

using Tracing = TraceScene;

TEST_F(Tracing, FogAtTheHalfDistanceIsHalfAndTheFilterGivesTheFogColour) {
    Settings().SetFog(true);
    Environment().SetFogHalfDistance(10.0);
    Environment().SetFogColor(1.0f, 1.0f, 1.0f, 0.25f);
    Frame();
    QorRay ray = WorldRay(QorVector(0, 5, 0), QorVector(1, 0, 0));
    // The hit distance is written by hand, so nothing is traced: ApplyFog takes the length of the
    // fogged path from the hit record. At 10, the half distance, black under white fog becomes
    // 0.5, while alpha is the fog colour's 0.25 and not a blend with the 1.0 passed in.
    ray.hit.distance = 10.0;
    const QorColor half = ray.ApplyFog(QorColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(half.r, 0.5f, 1e-6);
    EXPECT_NEAR(half.b, 0.5f, 1e-6);
    EXPECT_EQ(half.a, 0.25f);

    // With filter 1 the fog colour replaces the incoming one at every distance tested, even at 0,
    // where there is no path for fog to gather on.
    Environment().SetFogFilter(1.0);
    for (double d : {0.0, 0.5, 10.0, 1e6}) {
        ray.hit.distance = d;
        const QorColor c = ray.ApplyFog(QorColor(0.2f, 0.3f, 0.4f, 1.0f));
        EXPECT_NEAR(c.r, 1.0f, 1e-6) << d;
        EXPECT_NEAR(c.g, 1.0f, 1e-6) << d;
    }
    Environment().SetFogFilter(0.0);
    // Translucency 1 lets the colour through whatever the fog.
    Environment().SetFogTranslucency(1.0);
    ray.hit.distance = 10.0;
    EXPECT_NEAR(ray.ApplyFog(QorColor(0.2f, 0.3f, 0.4f, 1.0f)).g, 0.3f, 1e-6);
    Environment().SetFogTranslucency(0.0);
    // Fog off: unchanged, alpha too.
    Settings().SetFog(false);
    const QorColor off = ray.ApplyFog(QorColor(0.2f, 0.3f, 0.4f, 0.7f));
    EXPECT_EQ(off.r, 0.2f);
    EXPECT_EQ(off.a, 0.7f);
}

TEST_F(Tracing, FogFadesWithHeightAlongItsAxis) {
    Settings().SetFog(true);
    Environment().SetFogHalfDistance(10.0);
    Environment().SetFogColor(1.0f, 1.0f, 1.0f, 1.0f);
    Environment().SetFogAxisFadeRatio(1.0);
    Environment().SetFogAxisFadeThreshold(0.0);
    Frame();
    // The slanted directions (sqrt(96), -2) and (sqrt(96), 2) have length sqrt(96 + 4) = 10, so a
    // hit at distance 10 lies exactly two units lower or higher and the ray crosses the threshold
    // at its middle. Both slanted cases expect 0.5 x (0.5 + 0.5 x 0.625) = 0.40625: the fade does
    // not depend on which end is above.
    const struct {
        const char* what;
        QorVector from, along;
        double expected;
    } cases[] = {
        // Both ends at height 1: y = 1/4, so half the fog becomes an eighth.
        {"both ends above", QorVector(0, 1, 0), QorVector(1, 0, 0), 0.125},
        // Both at or below the threshold: unchanged.
        {"both below", QorVector(0, -1, 0), QorVector(1, 0, 0), 0.5},
        // From height 1 down to -1 over the 10 units: u = 1/2, b ×= 1/2 + 1/2 × (1/4 + 1)/2.
        {"start above", QorVector(0, 1, 0), QorVector(std::sqrt(96.0), -2, 0), 0.5 * (0.5 + 0.5 * 1.25 / 2.0)},
        {"end above", QorVector(0, -1, 0), QorVector(std::sqrt(96.0), 2, 0), 0.5 * (0.5 + 0.5 * 1.25 / 2.0)},
    };
    for (const auto& c : cases) {
        QorRay ray = WorldRay(c.from, c.along);
        ray.hit.distance = 10.0;
        EXPECT_NEAR(ray.ApplyFog(QorColor(0.0f, 0.0f, 0.0f, 1.0f)).r, c.expected, 1e-6) << c.what;
    }
    // The X axis: the same ends lie at x = 0 and 10.
    Environment().SetFogGroundAxis(0);
    Environment().SetFogAxisFadeThreshold(20.0);
    QorRay ray = WorldRay(QorVector(0, 1, 0), QorVector(1, 0, 0));
    ray.hit.distance = 10.0;
    EXPECT_NEAR(ray.ApplyFog(QorColor(0.0f, 0.0f, 0.0f, 1.0f)).r, 0.5, 1e-6);
}

TEST_F(Tracing, LeavesAreSeenByRayKindAndRenderSwitches) {
    QorWorldNode* sphere = Sphere("Ball", 0, 0, 0, 1.0);
    struct Case {
        const char* what;
        int32_t kind;
        uint8_t renderable, castsShadows, visible;
        bool hidden, selectionOnly;
        bool hit;
    };
    // The rows separate three switches. Being renderable decides for camera and secondary rays but
    // not for shadow rays, which go by castsShadows alone. Visibility in secondary rays hides the
    // ball from kRaySecondary only; camera and caustic path rays still meet it. A hidden node is
    // missed whatever its other switches say.
    const Case cases[] = {
        {"camera ray", kRayCamera, 1, 1, 1, false, false, true},
        {"camera ray, not renderable", kRayCamera, 0, 1, 1, false, false, false},
        {"camera ray, not visible in secondary rays", kRayCamera, 1, 1, 0, false, false, true},
        {"secondary ray", kRaySecondary, 1, 1, 1, false, false, true},
        {"secondary ray, not visible", kRaySecondary, 1, 1, 0, false, false, false},
        {"secondary ray, not renderable", kRaySecondary, 0, 1, 1, false, false, false},
        {"caustic path ray, not visible", kRayCausticPath, 1, 1, 0, false, false, true},
        {"shadow ray", kRayShadow, 1, 1, 1, false, false, true},
        {"shadow ray, casts no shadow", kRayShadow, 1, 0, 1, false, false, false},
        {"shadow ray, not renderable but casting", kRayShadow, 0, 1, 1, false, false, true},
        {"hidden node", kRayCamera, 1, 1, 1, true, false, false},
        {"only the selection, not selected", kRayCamera, 1, 1, 1, false, true, false},
    };
    Frame();
    for (const Case& c : cases) {
        QorNodePropertiesObject& p = Properties(sphere);
        p.renderable = c.renderable;
        p.castsShadows = c.castsShadows;
        p.visibleInSecondaryRays = c.visible;
        sphere->SetHidden(c.hidden);
        Settings().SetSelectionOnly(c.selectionOnly);
        // The selection has to be empty for the last row, where only selected nodes may be seen
        // and the ball is expected to be missed.
        global.GetSelection().Clear();
        QorRay ray = WorldRay(QorVector(0.2, 0.1, -5), QorVector(0, 0, 1), c.kind);
        EXPECT_EQ(ray.TraceNode(Root(), true), c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(ray.hit.node, sphere) << c.what;
            // The ray passes the centre at offset (0.2, 0.1), so the squared offset is 0.04 + 0.01
            // = 0.05 and the sphere's front lies sqrt(0.95), about 0.975, before the centre: a
            // distance of about 4.025.
            EXPECT_NEAR(ray.hit.distance, 5.0 - std::sqrt(1.0 - 0.05), 1e-9) << c.what;
        }
    }
}

TEST_F(Tracing, ShadowRaysStopAtTheFirstBlockerAndReachOnlyTheLightsRange) {
    Sphere("Near", 0, 0, 0, 1.0);
    Sphere("Far", 0, 0, 4, 1.0);
    Frame();
    QorRay camera = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    EXPECT_TRUE(camera.TraceNode(Root(), true));
    EXPECT_NEAR(camera.hit.distance, 4.0, 1e-9);
    // The camera ray has to test both spheres to know which is nearest. The shadow ray below stops
    // after one, because any blocker settles the answer.
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kObjectTests], 2);

    context.ClearStatistics();
    QorRay shadow = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1), kRayShadow);
    EXPECT_TRUE(shadow.TraceNode(Root(), false));
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kObjectTests], 1);

    QorRay parent = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    QorLight light(global.GetWorld(), -1);
    // TraceShadow gives 1 when the light gets through and 0 when it is blocked. The nearer sphere
    // starts at distance 4, and the ray reaches only as far as the smaller of the segment's length
    // and the light's range: range 4.5 with length 100 is blocked, range 100 with length 3 is not.
    // Without a light only the length counts.
    const struct {
        const char* what;
        const QorLight* light;
        double range, distance, expected;
    } cases[] = {
        {"no light: the whole distance", nullptr, 0, 100.0, 0.0},
        {"the segment ends before the sphere", nullptr, 0, 3.5, 1.0},
        {"range shorter than the sphere", &light, 3.0, 100.0, 1.0},
        {"range beyond the sphere", &light, 4.5, 100.0, 0.0},
        {"range beyond, distance short", &light, 100.0, 3.0, 1.0},
    };
    for (const auto& c : cases) {
        light.SetMaxRange(c.range);
        context.ClearStatistics();
        EXPECT_EQ(parent.TraceShadow(c.light, parent.origin, parent.direction, c.distance, 1.0), c.expected) << c.what;
        EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kShadowRays], 1) << c.what;
    }
}

TEST_F(Tracing, AMissGivesTheBackgroundAndAHitThePlainShade) {
    Environment().SetBackgroundColor(0.1f, 0.2f, 0.3f, 1.0f);
    QorWorldNode* sphere = Sphere("Ball", 0, 0, 0, 1.0);
    // A white ambient light of intensity 1: the default shading gives the node's colour.
    Light("lightambient", "Fill");
    sphere->SetColor(QorColor(1.0f, 0.5f, 0.25f, 1.0f));
    Frame();
    // Trace adds to both counters and does not reset them, which is why the second call below ends
    // at 2 rays but 1 hit.
    int32_t rays = 0, hits = 0;
    QorColor glow(0.0f, 0.0f, 0.0f, 0.0f);
    QorRay miss = WorldRay(QorVector(5, 5, -5), QorVector(0, 0, 1));
    const QorColor background = miss.Trace(0, 0, 1.0, rays, hits, 1.0, glow);
    EXPECT_EQ(background.r, 0.1f);
    EXPECT_EQ(background.b, 0.3f);
    EXPECT_EQ(rays, 1);
    EXPECT_EQ(hits, 0);
    // Straight at the sphere: the shade is the node's colour in the ambient light.
    QorRay straight = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    const QorColor shade = straight.Trace(0, 0, 1.0, rays, hits, 1.0, glow);
    EXPECT_NEAR(shade.r, 1.0f, 1e-6);
    EXPECT_NEAR(shade.g, 0.5f, 1e-6);
    EXPECT_EQ(shade.a, 1.0f);
    EXPECT_EQ(rays, 2);
    EXPECT_EQ(hits, 1);
    // With fog, a miss is fogged over the whole ray length.
    Settings().SetFog(true);
    Environment().SetFogColor(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_NEAR(miss.Trace(0, 0, 1.0, rays, hits, 1.0, glow).r, 0.5f, 1e-6);
}

TEST_F(Tracing, MotionBlurEndsAtAStillHitAndTakesEverySampleOfAMiss) {
    Sphere("Ball", 0, 0, 0, 1.0);
    Settings().SetMotionBlur(true);
    Frame();
    int32_t rays = 0, hits = 0;
    QorColor glow(0.0f, 0.0f, 0.0f, 0.0f);
    QorRay still = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    // Initialising again keeps the origin and direction, as the hit below shows, and sets the
    // motion blur flag from the settings made before Frame.
    still.InitPrimary(context);
    ASSERT_EQ(still.motionBlur, 1);
    still.Trace(0, 0, 1.0, rays, hits, 1.0, glow);
    EXPECT_EQ(rays, 1);
    EXPECT_EQ(hits, 1);
    rays = hits = 0;
    QorRay miss = WorldRay(QorVector(5, 5, -5), QorVector(0, 0, 1));
    const QorColor background = miss.Trace(0, 0, 1.0, rays, hits, 1.0, glow);
    // A miss gives no still hit to end on, so every time sample is traced: the configured number
    // plus one, the same extra sample that QorTimeSamples::Make counts at weight 1. Each returns
    // the background, so their mean is the background again.
    EXPECT_EQ(rays, context.GetMotionBlurSamples() + 1);
    EXPECT_EQ(hits, 0);
    EXPECT_NEAR(background.b, Environment().GetBackgroundColor().b, 1e-6);
    EXPECT_EQ(background.a, 1.0f);
}

TEST_F(Tracing, ConesAreBlackWithoutSecondaryRaysAndStraightAtHalfAngleZero) {
    QorWorldNode* sphere = Sphere("Ball", 0, 0, 0, 1.0);
    sphere->SetColor(QorColor(0.8f, 0.6f, 0.4f, 1.0f));
    Light("lightambient", "Fill");
    Frame();
    QorRay parent = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    parent.depth = 1;
    const QorVector& axis = parent.direction;
    const QorVector normal = QorVector::Scale(axis, -1.0);
    // The value 9 shows whether the cone writes its glow. With secondary rays off it must still be
    // there afterwards, since that path returns black with alpha 1 and leaves the output alone.
    QorColor glow(9.0f, 9.0f, 9.0f, 9.0f);

    Settings().SetSecondaryRays(false);
    QorColor off = parent.TraceCone(parent.origin, normal, axis, 1.0, 10.0, 4, true, false, glow);
    EXPECT_EQ(off.r, 0.0f);
    EXPECT_EQ(off.a, 1.0f);
    EXPECT_EQ(glow.r, 9.0f);
    Settings().SetSecondaryRays(true);
    // A parent already at the depth limit may not send further rays, so the cone is black although
    // secondary rays are on again.
    parent.depth = Settings().GetMaxRays();
    EXPECT_EQ(parent.TraceCone(parent.origin, normal, axis, 1.0, 10.0, 4, true, false, glow).r, 0.0f);

    // Half-angle 0: every ray goes along the axis and meets the sphere head on. The normal here is
    // the surface the cone leaves, facing away from the axis, so the cone is inward.
    parent.depth = 1;
    context.ClearStatistics();
    const QorColor straight = parent.TraceCone(parent.origin, axis, axis, 1.0, 0.0, 5, true, false, glow);
    EXPECT_NEAR(straight.r, 0.8f, 1e-6);
    EXPECT_NEAR(straight.b, 0.4f, 1e-6);
    EXPECT_NEAR(glow.a, 1.0f, 1e-6);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kSecondaryRays], 5);

    // A normal or an axis that is not a number never keeps a sample drawing for ever: the cone
    // answers, and a direction that is not a number meets nothing (the background).
    const QorVector broken(std::nan(""), 0, 0, 0);
    for (bool uniform : {true, false}) {
        EXPECT_EQ(parent.TraceCone(parent.origin, broken, axis, 1.0, 60.0, 3, uniform, true, glow).a, 1.0f);
        const QorColor lost = parent.TraceCone(parent.origin, normal, broken, 1.0, 60.0, 3, uniform, true, glow);
        EXPECT_NEAR(lost.b, Environment().GetBackgroundColor().b, 1e-6);
    }
}

// The distances of a CSG node's crossings along a ray from (-5, y, z) along +x.
class CSG : public TraceScene {
protected:
    // The ray starts at x = -5 and runs along +x, so a crossing at x is reported at distance x +
    // 5. That turns the spans given in the tests into the expected lists.
    std::vector<double> Crossings(const QorWorldNode* group, double y = 0.1, double z = 0.2) {
        QorRay ray = WorldRay(QorVector(-5, y, z), QorVector(1, 0, 0));
        QorHitList list;
        ray.CollectHits(group, list);
        std::vector<double> distances;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            distances.push_back(list.GetHit(i).distance);
        return distances;
    }
    // A failed ASSERT leaves only this helper, not the calling test. The size check has to come
    // first, because the loop indexes both vectors by the length of one.
    static void ExpectNear(const std::vector<double>& got, const std::vector<double>& expected, const char* what) {
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " crossing " << i;
    }
};

TEST_F(CSG, BoxMinusSphereReportsWhereTheRayLeavesTheSphereInsideTheBox) {
    QorWorldNode* box = Create("polyCube", "Box");
    QorWorldNode* ball = Sphere("Ball", -1, 0, 0, 0.75);
    // The first child is the one subtracted from. Here r is sqrt(0.5125), about 0.716, so the ball
    // covers x from -1.716 to -0.284 and swallows the box's entry at -1; the result starts where
    // the ray leaves the ball, at distance 4.716, and ends with the box at 6.
    MakeCSG(QorWorldNode::kCSGSub, {box, ball});
    Frame();
    const double r = std::sqrt(0.75 * 0.75 - 0.1 * 0.1 - 0.2 * 0.2);
    // The box spans -1 .. 1; the sphere -1 - r .. -1 + r: the box's entry lies inside the sphere.
    ExpectNear(Crossings(box->GetParent()), {5.0 - 1.0 + r, 6.0}, "box minus sphere");
    QorRay ray = WorldRay(QorVector(-5, 0.1, 0.2), QorVector(1, 0, 0));
    ASSERT_TRUE(ray.TraceNode(Root(), true));
    EXPECT_NEAR(ray.hit.distance, 4.0 + r, 1e-9);
    // The hit names the child whose surface is crossed, not the group or the first child: the wall
    // of the hollow belongs to the ball.
    EXPECT_EQ(ray.hit.node, ball);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kCSGTests], 1);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kCSGHits], 1);
}

TEST_F(CSG, SphereMinusBoxReportsTheBoxEntryInsideTheSphere) {
    QorWorldNode* ball = Sphere("Ball", -1, 0, 0, 0.75);
    QorWorldNode* box = Create("polyCube", "Box");
    MakeCSG(QorWorldNode::kCSGSub, {ball, box});
    Frame();
    const double r = std::sqrt(0.75 * 0.75 - 0.1 * 0.1 - 0.2 * 0.2);
    // The ball is entered at x = -1 - r and the box at -1, which ends the remaining solid. The
    // ball's own exit at -1 + r lies inside the box and is dropped.
    ExpectNear(Crossings(ball->GetParent()), {4.0 - r, 4.0}, "sphere minus box");
    // A ray that starts on the sphere's surface skips that crossing and takes the box's entry.
    QorRay ray = WorldRay(QorVector(-1 - r, 0.1, 0.2), QorVector(1, 0, 0));
    ASSERT_TRUE(ray.TraceNode(Root(), true));
    EXPECT_NEAR(ray.hit.distance, r, 1e-9);
    EXPECT_EQ(ray.hit.node, box);
}

TEST_F(CSG, UnionSubtractionAndIntersectionOfTwoSpheres) {
    QorWorldNode* a = Sphere("A", -0.5, 0, 0, 1.0);
    QorWorldNode* b = Sphere("B", 0.5, 0, 0, 1.0);
    QorWorldNode* group = MakeCSG(QorWorldNode::kCSGAdd, {a, b});
    Frame();
    // Along y = z = 0: A spans -1.5 .. 0.5, B -0.5 .. 1.5.
    const struct {
        int32_t operation;
        std::vector<double> expected;
    } cases[] = {
        {QorWorldNode::kCSGAdd, {3.5, 6.5}},
        {QorWorldNode::kCSGSub, {3.5, 4.5}},
        {QorWorldNode::kCSGAnd, {4.5, 5.5}},
        {7, {}},
    };
    // Sphere A gives distances 3.5 and 5.5, sphere B 4.5 and 6.5. The union drops the inner pair
    // 4.5 and 5.5, the subtraction ends A where B begins, and the intersection keeps just the
    // inner pair. An operation number that is none of the three, here 7, reports no crossings.
    for (const auto& c : cases) {
        group->SetCSGOperation(c.operation);
        ExpectNear(Crossings(group, 0.0, 0.0), c.expected, "operation");
    }
    // A ray from inside the intersection: its nearest crossing ahead is where it leaves.
    group->SetCSGOperation(QorWorldNode::kCSGAnd);
    QorRay ray = WorldRay(QorVector(0, 0, 0), QorVector(1, 0, 0));
    ASSERT_TRUE(ray.TraceNode(Root(), true));
    EXPECT_NEAR(ray.hit.distance, 0.5, 1e-9);
}

TEST_F(CSG, AGroupOfMoreThan255ChildrenKeepsEveryCrossing) {
    std::vector<QorWorldNode*> balls;
    for (int i = 0; i < 260; ++i)
        balls.push_back(Sphere("Ball" + std::to_string(i), i * 0.5, 0, 0, 0.1));
    QorWorld* world = global.GetWorld();
    auto* group =
        new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindGroup, QorWorldNode::kRoleCSG, 5, nullptr);
    world->GetRoot()->AddChild(group);
    for (QorWorldNode* ball : balls) {
        // The extra reference keeps the ball alive between leaving the root and joining the group.
        // It may be released only after AddChild, or the removal could drop the last reference and
        // leave a dangling pointer.
        ball->AddRef();
        world->GetRoot()->RemoveChildById(ball->GetId(), true);
        ball->SetParent(group);
        group->AddChild(ball);
        ball->Release();
    }
    Frame();
    // The balls have radius 0.1 and stand 0.5 apart, so none overlap and each contributes an entry
    // and an exit: 260 x 2 = 520. A child index or count held in one byte would wrap past 255 and
    // lose some.
    EXPECT_EQ(Crossings(group, 0.0, 0.0).size(), 520u);
}

// A quadric is stored without its cap switches; the evaluation that follows a load gives them back
// from the constructor, so the capped cylinder still stops a ray along its axis.
TEST_F(Tracing, AReloadedQuadricRendersWithItsCapsOnceItsStackIsEvaluated) {
    QorWorldNode* node = Create("quadric", "Tube");
    auto* quadric = Constructor<QorModifierCtrQuadric>(node);
    quadric->type = QorModifierCtrQuadric::kCylinder;
    quadric->b = 0.0;
    // The fields were written straight into the constructor, so the stack has to be evaluated
    // before saving for the final object to be the cylinder.
    node->GetStack().Evaluate();
    const std::vector<uint8_t> saved = Scene();

    // The Object's own chunk brings the surface back with both caps off.
    auto* object =
        dynamic_cast<QorObject*>(global.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false));
    ASSERT_NE(object, nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(object->GetSaveSize(0)));
    ASSERT_EQ(object->Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    // This object is loaded on its own, with no modifier stack to rebuild its surface, so it shows
    // just what the chunk stores: both caps are off.
    QorObject loaded(global.GetWorld(), -1);
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    const auto* bare = dynamic_cast<const QorSurfaceQuadric*>(loaded.GetSurface(0));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetTopCap());
    EXPECT_FALSE(bare->GetBottomCap());

    // The node, constructor and object pointers above belong to the scene being reset and must not
    // be used after this; the tube is looked up again by name.
    global.Reset();
    ASSERT_EQ(global.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
    Frame();
    QorWorldNode* reloaded = global.GetWorld()->FindNodeByName("Tube", false);
    ASSERT_NE(reloaded, nullptr);
    QorRay ray = WorldRay(QorVector(0.2, 5, 0.1), QorVector(0, -1, 0));
    ASSERT_TRUE(ray.TraceNode(Root(), true));
    // Falling parallel to the axis, the ray cannot meet the cylinder's wall, so only a cap can
    // stop it: from y = 5 to the top cap at y = 1 is 4. Had the caps stayed off, it would pass
    // straight through.
    EXPECT_NEAR(ray.hit.distance, 4.0, 1e-9);
    EXPECT_EQ(ray.hit.triangle, QorSurfaceQuadric::kTopCap);
}

} // namespace
