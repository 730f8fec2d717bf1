/*
 * Checks the photon density estimates against layouts whose answer can be worked out by hand. The
 * tests fill a map with photons of known spacing and power, set the search limits, run an estimate
 * through a QorPhotonQuery and read both the colour and the valid flag. The query is the shared
 * state: it keeps the found count and the accepted flags, so a hull area asked for afterwards is
 * that of the last search. The final test covers the precompute pass with a stop and a rerun.
 */
#include "core/QorString.h"
#include "render/PhotonTestSupport.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using photon_test::MakePhoton;

namespace {

const double kOrigin[3] = {0.0, 0.0, 0.0};
const double kUp[3] = {0.0, 0.0, 1.0};

// (2n+1)^2 photons of the given power on the plane z = 0, spacing h, normals +z: irradiance power / h^2.
void UniformPlane(QorPhotonMap& map, int n, float h, float power) {
    // With n = 30 and h = 0.01 this is 61 x 61 = 3721 photons reaching 0.3 from the origin, so a
    // search radius of 0.1 around the origin stays clear of the edge, where the density would fall
    // off.
    std::vector<QorPhoton> photons;
    for (int i = -n; i <= n; ++i) {
        for (int j = -n; j <= n; ++j)
            photons.push_back(MakePhoton(i * h, j * h, 0.0f, power));
    }
    photon_test::Fill(map.GetPhotons(), photons);
}

// The test sets stop itself and the sink hands it out from the first call. last starts at -1, so a
// positive value proves that progress was reported.
struct StopAfterFirst : QorRenderSink {
    void AddLine(const QorString&) override {}
    void SetProgress(double fraction) override { last = fraction; }
    int32_t GetCommandWord() const override { return stop; }
    double last = -1.0;
    int32_t stop = 0;
};

} // namespace

TEST(QorPhotonEstimate, AUniformPlaneGivesItsIrradianceByEveryAreaMethod) {
    struct Case {
        const char* name;
        uint8_t convex, fixed, filter;
        int32_t searchcount;
        double radius, tolerance;
    };
    // A disc of radius 0.1 covers about 314 grid photons, so a limit of 200 cuts the gather to the
    // nearest ones. The fixed case at 0.05 finds about 80 and stays below its limit. The halved
    // case is over its limit of 50 at 0.1, still over it at 0.05, and settles at 0.025 with about
    // 20.
    const Case cases[] = {
        {"radial", 0, 0, 0, 200, 0.1, 0.08},      {"radial, cone filter", 0, 0, 1, 200, 0.1, 0.1},
        {"convex", 1, 0, 0, 200, 0.1, 0.15},      {"fixed", 0, 1, 0, 200, 0.05, 0.06},
        {"fixed, halved", 0, 1, 0, 50, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        QorCausticsMap map;
        map.convex = c.convex;
        map.fixed = c.fixed;
        map.filter = c.filter;
        map.searchcount = c.searchcount;
        map.searchradius = c.radius;
        map.cooef = 2.0;
        UniformPlane(map, 30, 0.01f, 0.5f);
        QorPhotonQuery query;
        bool valid = false;
        const QorColor result = map.RadianceEstimate(kOrigin, kUp, query, valid);
        EXPECT_TRUE(valid) << c.name;
        // cooef times power over the cell area: 2 * 0.5 / 0.0001 = 10000. The tolerance is
        // relative, so 0.08 allows 800 either way.
        const double expected = 2.0 * 0.5 / (0.01 * 0.01);
        EXPECT_NEAR(result.r, expected, expected * c.tolerance) << c.name;
        EXPECT_EQ(result.g, result.r);
        EXPECT_EQ(result.a, 1.0f);
    }
}

TEST(QorPhotonEstimate, TooFewTiltedOrCollinearPhotonsGiveNoValidResult) {
    QorCausticsMap map;
    map.filter = 0;
    map.searchcount = 100;
    map.searchradius = 1.0;
    QorPhotonQuery query;
    bool valid = false;

    // All eleven lie within the radius and under the search limit, and their power is large, so a
    // black result can only come from there being too few of them.
    std::vector<QorPhoton> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(MakePhoton(0.01f * i, 0.0f, 0.0f, 100.0f));
    photon_test::Fill(map.GetPhotons(), eleven);
    QorColor result = map.RadianceEstimate(kOrigin, kUp, query, valid);
    EXPECT_FALSE(valid) << "eleven photons";
    EXPECT_EQ(result.r, 0.0f);

    std::vector<QorPhoton> tilted;
    for (int i = 0; i < 40; ++i) {
        tilted.push_back(MakePhoton(0.01f * (i % 7), 0.01f * (i / 7), 0.0f));
        tilted.back().normal[0] = 45; // about 32 degrees from the query normal
    }
    photon_test::Fill(map.GetPhotons(), tilted);
    map.RadianceEstimate(kOrigin, kUp, query, valid);
    EXPECT_FALSE(valid) << "tilted normals";

    std::vector<QorPhoton> line;
    for (int i = 0; i < 40; ++i)
        line.push_back(MakePhoton(0.01f * i - 0.2f, 0.0f, 0.0f));
    photon_test::Fill(map.GetPhotons(), line);
    map.RadianceEstimate(kOrigin, kUp, query, valid);
    EXPECT_TRUE(valid) << "the radial method takes a line";
    // The radial call set valid to true; without this reset the next check would rely on the
    // estimate clearing the flag itself.
    valid = false;
    map.convex = 1;
    map.RadianceEstimate(kOrigin, kUp, query, valid);
    EXPECT_FALSE(valid) << "its hull has no area";
    EXPECT_NEAR(QorPhotonMap::ConvexHullArea(query, query.found, kUp), 0.0, 1e-9);
}

TEST(QorPhotonEstimate, ConvexHullOfASquareIsItsArea) {
    QorCausticsMap map;
    std::vector<QorPhoton> square;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j)
            square.push_back(MakePhoton(0.1f * i, 0.1f * j, 0.0f));
    }
    photon_test::Fill(map.GetPhotons(), square);
    QorPhotonQuery query;
    query.Prepare(0.5, 0.5, 0.0, 200, 2.0);
    map.GetPhotons().Locate(query);
    ASSERT_EQ(query.found, 121);
    // Only Locate has run here, not an estimate, so the accepted flags that choose the hull's
    // points are set by hand.
    std::fill(query.accepted.begin(), query.accepted.end(), uint8_t{1});
    EXPECT_NEAR(QorPhotonMap::ConvexHullArea(query, query.found, kUp), 1.0, 1e-5);
    const double side[3] = {1.0, 0.0, 0.0}; // seen along x: the (y, z) coordinates, all on one line
    EXPECT_NEAR(QorPhotonMap::ConvexHullArea(query, query.found, side), 0.0, 1e-9);
    std::fill(query.accepted.begin(), query.accepted.end(), uint8_t{0});
    EXPECT_EQ(QorPhotonMap::ConvexHullArea(query, query.found, kUp), 0.0) << "only accepted photons count";
}

TEST(QorPhotonEstimate, FixedRadiusHalvesUntilTheSearchIsNotFull) {
    QorCausticsMap map;
    map.fixed = 1;
    map.searchcount = 64;
    // A hundred photons on one point fill a limit of 64 at whatever positive radius, so halving
    // never gets below the limit, and the search has to end at radius 0 without a valid result
    // instead of running on.
    std::vector<QorPhoton> heap(100, MakePhoton(0, 0, 0));
    photon_test::Fill(map.GetPhotons(), heap);
    QorPhotonQuery query;
    bool valid = false;
    map.RadianceEstimate(kOrigin, kUp, query, valid);
    EXPECT_FALSE(valid) << "the radius shrinks to 0";
    map.VolumeRadianceEstimate(kOrigin, query, valid);
    EXPECT_FALSE(valid);
}

TEST(QorPhotonEstimate, VolumeEstimates) {
    QorMediaMap map;
    map.searchcount = 300;
    map.searchradius = 0.3;
    std::vector<QorPhoton> cube;
    for (int i = -8; i <= 8; ++i) {
        for (int j = -8; j <= 8; ++j) {
            for (int k = -8; k <= 8; ++k)
                cube.push_back(MakePhoton(0.02f * i, 0.02f * j, 0.02f * k, 0.25f));
        }
    }
    photon_test::Fill(map.GetPhotons(), cube);
    QorPhotonQuery query;
    bool valid = false;
    // 17^3 photons of power 0.25 at spacing 0.02 give 0.25 / 0.000008 = 31250 per unit volume. The
    // nearest 300 fill a sphere of radius about 0.083, well inside the cube's half side of 0.16,
    // so its faces do not thin the result.
    const double expected = 0.25 / (0.02 * 0.02 * 0.02);
    QorColor result = map.VolumeRadianceEstimate(kOrigin, query, valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(result.b, expected, expected * 0.15);

    map.fixed = 1;
    map.searchcount = 1000;
    map.searchradius = 0.1;
    valid = false;
    result = map.VolumeRadianceEstimate(kOrigin, query, valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(result.b, expected, expected * 0.1);

    const double far[3] = {10.0, 0.0, 0.0};
    valid = false;
    result = map.VolumeRadianceEstimate(far, query, valid);
    EXPECT_TRUE(valid) << "no photon in reach is valid and black";
    EXPECT_EQ(result.r, 0.0f);

    map.fixed = 0;
    valid = false;
    map.VolumeRadianceEstimate(far, query, valid);
    EXPECT_FALSE(valid) << "fewer than eight found";
}

TEST(QorPhotonEstimate, PrecomputeStoresValuesAtAboutAnEighthOfThePhotons) {
    QorGlobalMap map;
    map.convex = 0;
    map.searchcount = 100;
    map.searchradius = 0.2;
    UniformPlane(map, 40, 0.01f, 1.0f);
    StopAfterFirst sink;
    map.PrecomputeIrradiance(&sink);
    const QorPhotonArray& photons = map.GetPhotons();
    EXPECT_EQ(photons.GetPrecomputedFlag(), 1);
    int flagged = 0;
    QorPhotonQuery query;
    for (int32_t i = 0; i < photons.GetCount(); ++i) {
        const QorPhoton& photon = photons.GetPhoton(i);
        if ((photon.flags & QorPhoton::kPrecomputed) == 0)
            continue;
        ++flagged;
        const double at[3] = {photon.position[0], photon.position[1], photon.position[2]};
        bool valid = false;
        // The stored value must be the very float a new estimate gives at the photon's place, so
        // the precompute has to search with the same settings and normal as this call.
        const QorColor value = map.RadianceEstimate(at, kUp, query, valid);
        ASSERT_TRUE(valid);
        EXPECT_EQ(photon.precomputed[0], value.r);
    }
    // An eighth of the 81 x 81 = 6561 photons is 820; the two bounds accept 547 to 1092.
    EXPECT_GT(flagged, photons.GetCount() / 12);
    EXPECT_LT(flagged, photons.GetCount() / 6);
    EXPECT_GT(sink.last, 0.0);

    QorGlobalMap stopped;
    UniformPlane(stopped, 40, 0.01f, 1.0f);
    stopped.convex = 0;
    stopped.searchcount = 100;
    stopped.searchradius = 0.2;
    // The stop word is up before the pass starts, yet some photons are found marked below, so the
    // pass reads it only after doing a share of the work.
    sink.stop = 1;
    EXPECT_FALSE(stopped.PrecomputeIrradiance(&sink));
    EXPECT_EQ(stopped.GetPhotons().GetPrecomputedFlag(), 0) << "a stopped precompute is not complete";
    int after = 0;
    for (int32_t i = 0; i < stopped.GetPhotons().GetCount(); ++i)
        after += (stopped.GetPhotons().GetPhoton(i).flags & QorPhoton::kPrecomputed) != 0 ? 1 : 0;
    EXPECT_GT(after, 0);
    EXPECT_LT(after, flagged);
    // Run again unstopped, it gives the values and marks of a precompute never stopped.
    sink.stop = 0;
    EXPECT_TRUE(stopped.PrecomputeIrradiance(&sink));
    EXPECT_EQ(stopped.GetPhotons().GetPrecomputedFlag(), 1);
    const auto bytes = [](const QorPhotonArray& store) {
        std::vector<uint8_t> out(static_cast<size_t>(store.GetSaveSize()));
        store.Save(out.data(), 0);
        return out;
    };
    EXPECT_EQ(bytes(stopped.GetPhotons()), bytes(photons));

    // A stop also takes the marks an earlier precompute left on the photons not reached.
    sink.stop = 1;
    EXPECT_FALSE(stopped.PrecomputeIrradiance(&sink));
    int kept = 0;
    for (int32_t i = 0; i < stopped.GetPhotons().GetCount(); ++i)
        kept += (stopped.GetPhotons().GetPhoton(i).flags & QorPhoton::kPrecomputed) != 0 ? 1 : 0;
    // The stop falls at the same place as before, so an equal count means that the marks beyond
    // it, left by the complete run, were cleared.
    EXPECT_EQ(kept, after);

    QorMediaMap media;
    media.GetPhotons().Init(4);
    media.PrecomputeVolumeIrradiance(nullptr);
    EXPECT_EQ(media.GetPhotons().GetPrecomputedFlag(), 1);
}
