#include "core/ChunkTestSupport.h"
#include "render/PhotonTestSupport.h"
#include "render/QorPhotonArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using photon_test::MakePhoton;

namespace {

std::vector<uint8_t> SaveStore(const QorPhotonArray& store) {
    std::vector<uint8_t> bytes(static_cast<size_t>(store.GetSaveSize()));
    EXPECT_EQ(store.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Every node's left subtree lies at or below it on its axis and its right subtree at or above.
void CheckSubtree(const QorPhotonArray& store, uint32_t node, int depth, int& visited) {
    if (node == 0)
        return;
    ++visited;
    const QorPhoton& photon = store.GetPhoton(static_cast<int32_t>(node - 1));
    const int axis = depth % 3;
    EXPECT_EQ(photon.flags & QorPhoton::kAxisMask, 1u << axis);
    std::vector<uint32_t> pending{photon.left};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0)
            continue;
        const QorPhoton& below = store.GetPhoton(static_cast<int32_t>(at - 1));
        EXPECT_LE(below.position[axis], photon.position[axis]);
        pending.push_back(below.left);
        pending.push_back(below.right);
    }
    pending = {photon.right};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0)
            continue;
        const QorPhoton& above = store.GetPhoton(static_cast<int32_t>(at - 1));
        EXPECT_GE(above.position[axis], photon.position[axis]);
        pending.push_back(above.left);
        pending.push_back(above.right);
    }
    CheckSubtree(store, photon.left, depth + 1, visited);
    CheckSubtree(store, photon.right, depth + 1, visited);
}

void ExpectDistances(const QorPhotonQuery& query, const std::vector<double>& expected) {
    const std::vector<float> found = photon_test::Found(query);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], 1e-6);
}

} // namespace

TEST(QorPhotonDirection, CodesFollowTheAnglesAndNegativeAzimuthsWrap) {
    struct Case {
        double x, y, z;
        int theta, phi;
    };
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {0, 0, 1, 0, 0},          {0, 0, -1, 255, 0}, // acos(-1) codes 256, kept at 255
        {1, 0, 0, 128, 0},        {0, 1, 0, 128, 64},    {-1, 0, 0, 128, 128}, {0, -1, 0, 128, 192},
        {s, -s, 0, 128, 224},     {1, -1e-4, 0, 128, 0}, // less than a step below 0 truncates to 0
        {-1, -1e-4, 0, 128, 129},
    };
    for (const Case& c : cases) {
        uint8_t theta = 0, phi = 0;
        QorPhotonDirection::Encode(c.x, c.y, c.z, theta, phi);
        EXPECT_EQ(theta, c.theta) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(phi, c.phi) << c.x << " " << c.y << " " << c.z;
    }
    const double* entry = QorPhotonDirection::Decode(128, 64);
    EXPECT_NEAR(entry[0], 0.0, 1e-12);
    EXPECT_NEAR(entry[1], 1.0, 1e-12);
    EXPECT_NEAR(entry[2], 0.0, 1e-12);
    EXPECT_EQ(entry[3], 0.0);
}

TEST(QorPhotonArray, StoringGrowsTheBoundingBoxFromTheFirstPosition) {
    QorPhotonArray store;
    store.Init(16);
    store.Store(MakePhoton(2, 3, 4), 0.0);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(store.GetBoundsMin()[axis], 2.0 + axis);
        EXPECT_EQ(store.GetBoundsMax()[axis], 2.0 + axis);
    }
    store.Store(MakePhoton(-1, 5, 4), 0.0);
    EXPECT_EQ(store.GetBoundsMin()[0], -1.0);
    EXPECT_EQ(store.GetBoundsMax()[1], 5.0);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_FALSE(store.HasTree());
}

TEST(QorPhotonArray, OnePhotonIsARootWithAxisXFoundOnlyStrictlyInsideTheRadius) {
    QorPhotonArray store;
    store.Init(4);
    store.Store(MakePhoton(1, 0, 0), 0.0);
    ASSERT_TRUE(store.Balance());
    const QorPhoton& root = store.GetPhoton(0);
    EXPECT_EQ(store.GetRoot(), 1u);
    EXPECT_EQ(root.flags, QorPhoton::kAxisX);
    EXPECT_EQ(root.left, 0u);
    EXPECT_EQ(root.right, 0u);

    QorPhotonQuery query;
    query.Prepare(0, 0, 0, 4, 1.0); // squared distance 1 equals the squared radius
    store.Locate(query);
    EXPECT_EQ(query.found, 0);
    query.Prepare(0, 0, 0, 4, 1.0001);
    store.Locate(query);
    ASSERT_EQ(query.found, 1);
    EXPECT_EQ(query.distances[0], 1.0f);
    EXPECT_EQ(root.scratch, 0.0f) << "searches leave the records alone";
}

TEST(QorPhotonArray, BalancedTreeSplitsEveryLevelAtItsMedian) {
    for (int count : {2, 3, 7, 100, 1001}) {
        QorPhotonArray store;
        photon_test::Fill(store, photon_test::RandomPhotons(count, 7u + static_cast<uint32_t>(count)));
        int visited = 0;
        CheckSubtree(store, store.GetRoot(), 0, visited);
        EXPECT_EQ(visited, count);
    }
}

TEST(QorPhotonArray, NearestSearchAgreesWithBruteForce) {
    struct Case {
        int photons;
        int k;
        double radius;
    };
    const Case cases[] = {{50, 1, 2.0}, {500, 8, 0.3}, {2000, 100, 0.5}, {5000, 512, 4.0}, {3000, 64, 0.05}};
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-1.2, 1.2);
    for (const Case& c : cases) {
        QorPhotonArray store;
        photon_test::Fill(store, photon_test::RandomPhotons(c.photons, static_cast<uint32_t>(c.photons)));
        QorPhotonQuery query;
        for (int q = 0; q < 40; ++q) {
            const double at[3] = {coordinate(random), coordinate(random), coordinate(random)};
            query.Prepare(at[0], at[1], at[2], c.k, c.radius);
            store.Locate(query);
            EXPECT_EQ(photon_test::Found(query), photon_test::BruteNearest(store, at, c.k, c.radius))
                << c.photons << " photons, k " << c.k;
        }
    }
}

TEST(QorPhotonArray, AFullListShrinksTheRadiusToItsFarthestEntry) {
    QorPhotonArray store;
    // The root, the median on x, is visited last and is the farthest.
    photon_test::Fill(store, {MakePhoton(-0.1f, 0, 0), MakePhoton(0, 0.5f, 0), MakePhoton(0.1f, 0, 0)});
    QorPhotonQuery query;
    query.Prepare(0, 0, 0, 2, 1.0);
    store.Locate(query);
    EXPECT_EQ(query.found, 2);
    ExpectDistances(query, {0.01, 0.01});
    EXPECT_FLOAT_EQ(static_cast<float>(query.radiusSquared), 0.01f);
}

TEST(QorPhotonArray, MergedAndNonPrecomputedPhotonsAreSkippedAsAsked) {
    QorPhotonArray store;
    std::vector<QorPhoton> photons{MakePhoton(0, 0, 0), MakePhoton(0.1f, 0, 0), MakePhoton(0.2f, 0, 0)};
    photons[0].flags = QorPhoton::kMerged;
    photons[1].flags = QorPhoton::kPrecomputed;
    photon_test::Fill(store, photons);
    QorPhotonQuery query;
    query.Prepare(0, 0, 0, 8, 1.0);
    store.Locate(query);
    ExpectDistances(query, {0.01, 0.04});
    query.Prepare(0, 0, 0, 8, 1.0);
    query.precomputedOnly = 1;
    store.Locate(query);
    ExpectDistances(query, {0.01});
    query.precomputedOnly = 0;

    QorPhotonArray empty;
    empty.Init(4);
    empty.Store(MakePhoton(0, 0, 0), 0.0);
    query.Prepare(0, 0, 0, 8, 1.0);
    empty.Locate(query); // never balanced: no tree, nothing found
    EXPECT_EQ(query.found, 0);
}

TEST(QorPhotonArray, AFullStoreMergesCoplanarNeighboursAndKeepsTheirPower) {
    QorPhotonArray store;
    store.Init(4);
    // Four photons within the merge radius on one plane, one far away, one on a tilted surface.
    store.Store(MakePhoton(0, 0, 0, 1), 0.1);
    store.Store(MakePhoton(0.01f, 0, 0, 2), 0.1);
    store.Store(MakePhoton(0, 0.01f, 0, 3), 0.1);
    QorPhoton tilted = MakePhoton(0.02f, 0, 0, 5);
    tilted.normal[0] = 64; // 45 degrees from +z: below the 0.866 of the normal test
    store.Store(tilted, 0.1);
    store.Store(MakePhoton(5, 5, 5, 7), 0.1); // the fifth finds the store full
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_EQ(store.GetCapacity(), 2); // 6/5 of the two kept, integer division
    EXPECT_EQ(store.GetPhoton(0).power[0], 6.0f);
    EXPECT_EQ(store.GetPhoton(1).power[0], 5.0f);
    EXPECT_EQ(store.GetPhoton(2).power[0], 7.0f);
    EXPECT_FALSE(store.HasTree());
}

TEST(QorPhotonArray, ChunkBytesAreTheHeaderAndTheRecordsWithLinksZeroed) {
    QorPhotonArray store;
    store.Init(10);
    QorPhoton photon = MakePhoton(1.5f, -2.0f, 0.25f, 0.5f);
    photon.normal[0] = 3;
    photon.normal[1] = 4;
    photon.incidence[0] = 5;
    photon.incidence[1] = 6;
    store.Store(photon, 0.0);
    store.Store(MakePhoton(0, 0, 0), 0.0);
    store.Balance();
    const std::vector<uint8_t> bytes = SaveStore(store);
    ASSERT_EQ(bytes.size(), 18u + 128u);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x7500u);
    EXPECT_EQ(chunk_test::U32At(bytes, 4), 146u);
    EXPECT_EQ(chunk_test::I32At(bytes, 8), 10);
    EXPECT_EQ(chunk_test::I32At(bytes, 12), 2);
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[17], 0);
    const std::vector<uint8_t> first(bytes.begin() + 18, bytes.begin() + 82);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 3, 4, 5, 6,
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    2, 0, 0, 0, // y: second level
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(first, expected);
}

TEST(QorPhotonArray, SavedStoresLoadWithTheirFieldsAndAFreshTree) {
    QorPhotonArray store;
    photon_test::Fill(store, photon_test::RandomPhotons(300, 5));
    store.SetPrecomputedFlag(1);
    const std::vector<uint8_t> bytes = SaveStore(store);
    QorPhotonArray loaded;
    loaded.Init(1);
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetCount(), 300);
    EXPECT_EQ(loaded.GetCapacity(), store.GetCapacity());
    EXPECT_EQ(loaded.GetPrecomputedFlag(), 1);
    EXPECT_TRUE(loaded.HasTree());
    EXPECT_EQ(SaveStore(loaded), bytes);
    const double at[3] = {0.1, 0.2, 0.3};
    QorPhotonQuery query;
    query.Prepare(at[0], at[1], at[2], 20, 0.6);
    loaded.Locate(query);
    EXPECT_EQ(photon_test::Found(query), photon_test::BruteNearest(loaded, at, 20, 0.6));

    QorPhotonArray none;
    none.Init(7);
    const std::vector<uint8_t> empty = SaveStore(none);
    ASSERT_EQ(loaded.Load(chunk_test::View(empty), 0), 18);
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(loaded.GetCapacity(), 7);
    EXPECT_FALSE(loaded.HasTree());
}

TEST(QorPhotonArray, ForeignChunksAreSkippedAndDamagedOnesChangeNothing) {
    QorPhotonArray store;
    photon_test::Fill(store, photon_test::RandomPhotons(20, 9));
    std::vector<uint8_t> bytes = SaveStore(store);
    const std::vector<uint8_t> before = bytes;
    QorPhotonArray target;
    photon_test::Fill(target, photon_test::RandomPhotons(5, 1));
    const std::vector<uint8_t> targetBytes = SaveStore(target);

    bytes[2] = 1; // version 1
    EXPECT_EQ(target.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveStore(target), targetBytes);

    bytes = before;
    chunk_test::PutU32(bytes, 12, 21); // one photon more than the length holds
    EXPECT_EQ(target.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveStore(target), targetBytes);

    std::mt19937 random(35);
    for (int round = 0; round < 400; ++round) {
        bytes = before;
        chunk_test::Damage(bytes, random);
        QorPhotonArray fuzzed;
        photon_test::Fill(fuzzed, photon_test::RandomPhotons(5, 1));
        const int end = fuzzed.Load(chunk_test::View(bytes), 0);
        if (end == QOR_LOAD_FAILED) {
            EXPECT_EQ(SaveStore(fuzzed), targetBytes) << round;
        } else {
            EXPECT_LE(end, static_cast<int>(bytes.size()));
            QorPhotonQuery query;
            query.Prepare(0, 0, 0, 8, 10.0);
            fuzzed.Locate(query);
        }
    }
}
