/*
 * Checks a photon store's split tree, its nearest-photon search and its saved chunk bytes. Photons
 * go in through Store, Balance links the records into a tree, and Locate walks that tree for a
 * query that Prepare has set up; photon_test::Fill is relied on to leave a balanced store. A link
 * is the record's index plus one, with 0 for no child, and the split axis cycles through x, y and
 * z with depth. Two plain reference routines recompute the tree and the search, so tests can
 * demand identical links, slots and radii, while brute force checks the nearest distances on their
 * own.
 */
#include "core/ChunkTestSupport.h"
#include "render/PhotonTestSupport.h"
#include "render/QorPhotonArray.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

using photon_test::MakePhoton;

namespace {

// Requires Save to return exactly the size that GetSaveSize promised, because the buffer is
// allocated from that number. Both calls start at offset 0, so the returned end offset equals the
// byte count.
std::vector<uint8_t> SaveStore(const QorPhotonArray& store) {
    std::vector<uint8_t> bytes(static_cast<size_t>(store.GetSaveSize()));
    EXPECT_EQ(store.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Every node's left subtree lies at or below it on its axis and its right subtree at or above.
void CheckSubtree(const QorPhotonArray& store, uint32_t node, int depth, int& visited) {
    if (node == 0)
        return;
    // The count lets the caller compare the nodes reached with the photons stored, since a record
    // left out of the tree would break no ordering check.
    ++visited;
    const QorPhoton& photon = store.GetPhoton(static_cast<int32_t>(node - 1));
    // Depth 0 splits on x, 1 on y, 2 on z and 3 on x again, so the expected flag bits are 1, 2, 4
    // and then 1.
    const int axis = depth % 3;
    EXPECT_EQ(photon.flags & QorPhoton::kAxisMask, 1u << axis);
    // The whole subtree is walked with an explicit stack, not just the direct child: a grandchild
    // can be ordered correctly against its own parent, which splits on another axis, and still lie
    // on the wrong side of this node.
    std::vector<uint32_t> pending{photon.left};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0)
            continue;
        const QorPhoton& below = store.GetPhoton(static_cast<int32_t>(at - 1));
        // Equality is accepted on both sides, because photons with the same coordinate as the
        // median may land in either half.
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
    // Expected values are squared distances, so a photon 0.2 away is listed as 0.04. The size is
    // asserted before the loop, which would otherwise index past the end of the shorter list.
    const std::vector<float> found = photon_test::Found(query);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], 1e-6);
}

// The tree as a plain median quickselect over a list of record indices builds it: the element at
// (n - 1) / 2 on the level's axis, pivot the median of first, middle and last, strict scans.
uint32_t ReferenceBuild(const QorPhotonArray& store, std::vector<int32_t>& list, int32_t lo0, int32_t n, int axis,
                        std::vector<std::array<uint32_t, 3>>& tree) {
    // The range is given by its first position and its length, so an empty half arrives with n
    // equal to 0. With two elements the median is the first one, which leaves 0 on the left and 1
    // on the right.
    if (n <= 0)
        return 0;
    // Keys are read through the index list, so the swaps below reorder indices and leave the
    // records where they are.
    auto key = [&](int32_t at) { return store.GetPhoton(list[static_cast<size_t>(at)]).position[axis]; };
    const int32_t m = lo0 + (n - 1) / 2;
    int32_t lo = lo0, hi = lo0 + n - 1;
    while (hi > lo) {
        // The two steps leave the middle of the three values without sorting them fully. For 5, 1,
        // 3 the swap gives a = 1 and b = 5, b is then cut to 3, and the larger of 1 and 3 is the
        // pivot 3.
        float a = key(lo), b = key(lo + (hi - lo) / 2), c = key(hi);
        if (a > b)
            std::swap(a, b);
        if (b > c)
            b = c;
        const float pivot = a > b ? a : b;
        int32_t i = lo, j = hi;
        while (i <= j) {
            // Strict comparisons make both scans stop at keys equal to the pivot, which keeps them
            // inside the range and divides long runs of equal keys between the halves. They also
            // decide which of several equal photons ends up at the median, so changing them to
            // allow equality would change the links.
            while (key(i) < pivot)
                ++i;
            while (key(j) > pivot)
                --j;
            if (i <= j)
                std::swap(list[static_cast<size_t>(i++)], list[static_cast<size_t>(j--)]);
        }
        // After the partition, lo to j holds keys at or below the pivot and i to hi keys at or
        // above it. If the median position lies in neither part, it sits in the gap between them,
        // already holds the right element, and the selection ends.
        if (m <= j)
            hi = j;
        else if (m >= i)
            lo = i;
        else
            break;
    }
    const int32_t photon = list[static_cast<size_t>(m)];
    const int next = (axis + 1) % 3;
    const uint32_t left = ReferenceBuild(store, list, lo0, m - lo0, next, tree);
    const uint32_t right = ReferenceBuild(store, list, m + 1, lo0 + n - m - 1, next, tree);
    // Results are filed by record index, not by list position, so they can be compared directly
    // with the links stored in each record.
    tree[static_cast<size_t>(photon)] = {left, right, 1u << axis};
    return static_cast<uint32_t>(photon) + 1;
}

void ExpectReferenceTree(const QorPhotonArray& store) {
    // The list must start in record order: with equal keys, the starting order and the sequence of
    // swaps settle which record becomes a node.
    std::vector<int32_t> list(static_cast<size_t>(store.GetCount()));
    for (int32_t i = 0; i < store.GetCount(); ++i)
        list[static_cast<size_t>(i)] = i;
    std::vector<std::array<uint32_t, 3>> tree(list.size());
    EXPECT_EQ(store.GetRoot(), ReferenceBuild(store, list, 0, store.GetCount(), 0, tree));
    // Comparison stops after five wrong records, so a broken tree of 20000 photons does not flood
    // the test log.
    int wrong = 0;
    for (int32_t i = 0; i < store.GetCount() && wrong < 5; ++i) {
        const QorPhoton& photon = store.GetPhoton(i);
        // The flags are masked down to the axis bits because a record may also carry the merged or
        // precomputed mark.
        const std::array<uint32_t, 3> links = {photon.left, photon.right, photon.flags & QorPhoton::kAxisMask};
        EXPECT_EQ(links, tree[static_cast<size_t>(i)]) << "record " << i;
        wrong += links != tree[static_cast<size_t>(i)] ? 1 : 0;
    }
}

// The search walked over the records' own links, the farthest found by a scan (first on ties):
// the store's search must give the same slots in the same order and the same narrowed radius.
void ReferenceSearch(const QorPhotonArray& store, uint32_t node, int depth, QorPhotonQuery& query) {
    if (node == 0)
        return;
    const QorPhoton& photon = store.GetPhoton(static_cast<int32_t>(node - 1));
    const int axis = depth % 3;
    // The sign of d picks the side to search first, and a query exactly on the split goes left
    // first. The other side is tested only afterwards, against a radius the first side may have
    // narrowed. A photon there is at least d away, so when d squared equals the squared radius the
    // side can be skipped: acceptance is strict.
    const double d = query.position[axis] - photon.position[axis];
    if (d > 0.0) {
        ReferenceSearch(store, photon.right, depth + 1, query);
        if (d * d < query.radiusSquared)
            ReferenceSearch(store, photon.left, depth + 1, query);
    } else {
        ReferenceSearch(store, photon.left, depth + 1, query);
        if (d * d < query.radiusSquared)
            ReferenceSearch(store, photon.right, depth + 1, query);
    }
    // A node is considered after both of its subtrees, and a skipped photon still steers the
    // descent. Returning before the recursion would lose the eligible photons below it.
    if ((photon.flags & QorPhoton::kMerged) != 0 ||
        (query.precomputedOnly != 0 && (photon.flags & QorPhoton::kPrecomputed) == 0))
        return;
    const double dx = query.position[0] - photon.position[0];
    const double dy = query.position[1] - photon.position[1];
    const double dz = query.position[2] - photon.position[2];
    const double s = dx * dx + dy * dy + dz * dz;
    // Written as a negated comparison, this also turns away a distance that is not a number.
    if (!(s < query.radiusSquared))
        return;
    // While slots are free, photons are appended in visiting order and the radius stays as it was.
    if (query.found < query.maximum) {
        query.results[static_cast<size_t>(query.found)] = &photon;
        query.distances[static_cast<size_t>(query.found)] = static_cast<float>(s);
        ++query.found;
        return;
    }
    // The strict comparison keeps the first of several equally far entries, which fixes the slot
    // that gets replaced.
    size_t farthest = 0;
    for (size_t i = 1; i < static_cast<size_t>(query.found); ++i) {
        if (query.distances[i] > query.distances[farthest])
            farthest = i;
    }
    // The radius narrows to the farthest entry before the replacement and is not lowered again
    // after it. With 0.01 and 0.25 in a list of two, a photon at 0.04 sets the squared radius to
    // 0.25 and takes that slot; the radius then stays at 0.25 until another photon gets this far.
    query.radiusSquared = query.distances[farthest];
    if (s < query.radiusSquared) {
        query.results[farthest] = &photon;
        query.distances[farthest] = static_cast<float>(s);
    }
}

void ExpectReferenceSearch(const QorPhotonArray& store, const double* at, int32_t k, double radius,
                           uint8_t precomputedOnly, const std::string& what) {
    QorPhotonQuery query, reference;
    query.Prepare(at[0], at[1], at[2], k, radius);
    query.precomputedOnly = precomputedOnly;
    store.Locate(query);
    reference.Prepare(at[0], at[1], at[2], k, radius);
    reference.precomputedOnly = precomputedOnly;
    // The reference walk writes slots by index and never grows the lists, so they need room for k
    // entries first.
    reference.results.resize(static_cast<size_t>(k));
    reference.distances.resize(static_cast<size_t>(k));
    // This walk follows the store's own links, so it checks the search but would not notice a
    // wrongly built tree. ExpectReferenceTree covers that.
    ReferenceSearch(store, store.GetRoot(), 0, reference);
    ASSERT_EQ(query.found, reference.found) << what;
    for (int32_t i = 0; i < query.found; ++i) {
        // Records are compared by address, not just by distance, so among equally distant photons
        // the search must pick the same ones and put them in the same slots.
        ASSERT_EQ(query.results[static_cast<size_t>(i)], reference.results[static_cast<size_t>(i)])
            << what << ", slot " << i;
        ASSERT_EQ(query.distances[static_cast<size_t>(i)], reference.distances[static_cast<size_t>(i)]) << what;
    }
    EXPECT_EQ(query.radiusSquared, reference.radiusSquared) << what;
}

// Photon sets that stress the tree: a cloud, a plane on which one axis cannot split, coordinates
// on a coarse grid (many equal keys and equal distances), and stacked duplicates.
std::vector<QorPhoton> Layout(int layout, int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<QorPhoton> photons;
    for (int i = 0; i < count; ++i) {
        float u = unit(random), v = unit(random), w = unit(random);
        if (layout == 1)
            v = 0.0f;
        else if (layout == 2) {
            // Rounding to steps of 0.25 turns 0.3 into 0.25 and leaves 9 possible values per axis,
            // or 729 positions in all, so a layout of 20000 photons has many in the same place.
            u = std::round(u * 4.0f) / 4.0f;
            v = std::round(v * 4.0f) / 4.0f;
            w = std::round(w * 4.0f) / 4.0f;
        } else if (layout == 3 && i % 3 != 0) {
            // Photons come in runs of three at one position: 0, 1 and 2 coincide, then 3 draws a
            // new place. Index 0 never takes this branch, so there is a predecessor to copy.
            const QorPhoton& before = photons[static_cast<size_t>(i - 1)];
            u = before.position[0];
            v = before.position[1];
            w = before.position[2];
        }
        photons.push_back(MakePhoton(u, v, w));
    }
    return photons;
}

} // namespace

TEST(QorPhotonDirection, CodesFollowTheAnglesAndNegativeAzimuthsWrap) {
    struct Case {
        double x, y, z;
        int theta, phi;
    };
    const double s = std::sqrt(0.5);
    // Polar codes take 256 steps per half turn and azimuth codes 256 per full turn, so -45 degrees
    // is -32 and wraps to 224. Truncation is toward zero and comes before the wrap: an azimuth
    // just past -180 degrees is about -127.996, becomes -127 and ends as 129.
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
    // Codes 128 and 64 both mean 90 degrees, which points along +y. The tolerance is needed
    // because the cosine of a rounded right angle is not exactly 0.
    const double* entry = QorPhotonDirection::Decode(128, 64);
    EXPECT_NEAR(entry[0], 0.0, 1e-12);
    EXPECT_NEAR(entry[1], 1.0, 1e-12);
    EXPECT_NEAR(entry[2], 0.0, 1e-12);
    EXPECT_EQ(entry[3], 0.0);
}

TEST(QorPhotonArray, StoringGrowsTheBoundingBoxFromTheFirstPosition) {
    QorPhotonArray store;
    store.Init(16);
    // The first photon lies away from the origin on purpose: a box that started out at zero would
    // report a minimum of 0 here instead of 2, 3 and 4.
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
    // Sizes 3 and 7 fill their levels completely, while 2, 100 and 1001 leave halves of unequal
    // size.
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
        // One query object serves all 40 searches, so results left over from an earlier search
        // would show up as a mismatch.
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
    // The two outer photons fill both slots at squared distance 0.01. The root, at 0.25, then
    // finds the list full, narrows the squared radius from 1 to 0.01 and is turned away itself.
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
    // Cleared so that the last search comes back empty for want of a tree and not because its
    // photon lacks the precomputed mark.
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
    // The cosine of 45 degrees is 0.707, so this photon stays separate although it lies only 0.02
    // from the first.
    tilted.normal[0] = 64; // 45 degrees from +z: below the 0.866 of the normal test
    store.Store(tilted, 0.1);
    store.Store(MakePhoton(5, 5, 5, 7), 0.1); // the fifth finds the store full
    // The first three merge into one record with power 1 + 2 + 3 = 6, the tilted one stays, and
    // the new photon is appended behind these two.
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
    // Of the x values 1.5 and 0, the lower median is 0, so the second photon becomes the root and
    // the first its right child. That is why the first record is expected to carry the y axis.
    store.Balance();
    const std::vector<uint8_t> bytes = SaveStore(store);
    // The header takes 18 bytes and each photon 64. The length field at offset 4 counts the header
    // too, hence 146.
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
    // A capacity of 1 is far too small for the 300 photons, so Load has to replace the storage as
    // well as the contents.
    loaded.Init(1);
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetCount(), 300);
    EXPECT_EQ(loaded.GetCapacity(), store.GetCapacity());
    EXPECT_EQ(loaded.GetPrecomputedFlag(), 1);
    EXPECT_TRUE(loaded.HasTree());
    // Saved records keep their axis bits, so equal bytes also mean that the rebuilt tree gave each
    // photon the same split axis as before.
    EXPECT_EQ(SaveStore(loaded), bytes);
    const double at[3] = {0.1, 0.2, 0.3};
    QorPhotonQuery query;
    query.Prepare(at[0], at[1], at[2], 20, 0.6);
    loaded.Locate(query);
    EXPECT_EQ(photon_test::Found(query), photon_test::BruteNearest(loaded, at, 20, 0.6));

    // An empty store saves as a bare 18-byte header. Loading it into the filled store must drop
    // the old photons and their tree and take over the capacity of 7.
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
    // A chunk of another version still counts as read: Load returns its end, so a caller can go on
    // behind it, and the target keeps its photons.
    EXPECT_EQ(target.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveStore(target), targetBytes);

    bytes = before;
    // The count sits at offset 12. Twenty photons make 18 + 20 * 64 = 1298 bytes, while 21 would
    // need 1362.
    chunk_test::PutU32(bytes, 12, 21); // one photon more than the length holds
    EXPECT_EQ(target.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveStore(target), targetBytes);

    std::mt19937 random(35);
    for (int round = 0; round < 400; ++round) {
        bytes = before;
        chunk_test::Damage(bytes, random);
        QorPhotonArray fuzzed;
        // Filled with the same arguments as target, so targetBytes is also the expected image of
        // this store after a failed load.
        photon_test::Fill(fuzzed, photon_test::RandomPhotons(5, 1));
        const int end = fuzzed.Load(chunk_test::View(bytes), 0);
        if (end == QOR_LOAD_FAILED) {
            EXPECT_EQ(SaveStore(fuzzed), targetBytes) << round;
        } else {
            EXPECT_LE(end, static_cast<int>(bytes.size()));
            // Damaged values can still form a loadable chunk, so the results are not compared; the
            // search merely has to finish on whatever was loaded.
            QorPhotonQuery query;
            query.Prepare(0, 0, 0, 8, 10.0);
            fuzzed.Locate(query);
        }
    }
}

TEST(QorPhotonArray, BalanceBuildsTheMedianQuickselectTreeOnEveryLayout) {
    for (int layout = 0; layout < 4; ++layout) {
        for (int count : {1, 2, 5, 64, 1000, 20000}) {
            QorPhotonArray store;
            photon_test::Fill(store, Layout(layout, count, static_cast<uint32_t>(count * 4 + layout)));
            ExpectReferenceTree(store);
        }
    }
}

TEST(QorPhotonArray, SearchFillsTheSlotsInTheTreeWalksOrder) {
    std::mt19937 random(9130);
    std::uniform_real_distribution<double> coordinate(-1.1, 1.1);
    struct Case {
        int k;
        double radius;
    };
    // In the random cloud 30000 photons share a cube of volume 8. Well inside it, a radius of 0.05
    // holds about 2 and leaves a list of 16 partly empty, while 0.25 holds about 245 and overfills
    // a list of 100, so both the appending and the replacing path run.
    const Case cases[] = {{1, 0.3}, {8, 0.2}, {100, 0.25}, {100, 3.0}, {512, 0.4}, {16, 0.05}};
    for (int layout = 0; layout < 4; ++layout) {
        std::vector<QorPhoton> photons = Layout(layout, 30000, 35u + static_cast<uint32_t>(layout));
        // The steps of 7 here and 2 below share no factor, so photons with neither mark, with one
        // of them and with both occur.
        for (size_t i = 0; i < photons.size(); i += 7)
            photons[i].flags |= QorPhoton::kMerged;
        QorPhotonArray store;
        photon_test::Fill(store, photons);
        // The precompute marks photons after balancing; the search reads the mark from the records.
        for (int32_t i = 0; i < store.GetCount(); i += 2)
            store.GetPhoton(i).flags |= QorPhoton::kPrecomputed;
        for (const Case& c : cases) {
            for (int q = 0; q < 60; ++q) {
                double at[3] = {coordinate(random), coordinate(random), coordinate(random)};
                // On the plane d is 0 at each y level, so the walk goes left first and cannot skip
                // the other side while the radius is above 0.
                if (layout == 1 && q % 2 == 0)
                    at[1] = 0.0; // on the plane itself
                // A query at 0.125 is equally far from photons at 0 and 0.25, and these values are
                // exact in binary, so true ties arise and the visiting order decides the slots.
                if (layout == 2 && q % 3 == 0)
                    for (double& value : at)
                        value = std::round(value * 8.0) / 8.0; // on the grid and half way between
                const std::string what = "layout " + std::to_string(layout) + ", k " + std::to_string(c.k);
                ExpectReferenceSearch(store, at, c.k, c.radius, static_cast<uint8_t>(q % 4 == 3), what);
            }
        }
    }
}

TEST(QorPhotonArray, PhotonsStoredAfterBalancingStayOutOfTheTreeUntilTheNextBalance) {
    QorPhotonArray store;
    const std::vector<QorPhoton> photons = Layout(0, 400, 77);
    photon_test::Fill(store, std::vector<QorPhoton>(photons.begin(), photons.begin() + 200));
    for (size_t i = 200; i < photons.size(); ++i)
        store.Store(photons[i], 0.0);
    // Also confirms that none of the added photons were merged away, which would spoil the
    // comparisons below.
    ASSERT_EQ(store.GetCount(), 400);
    const double at[3] = {0.1, -0.2, 0.3};
    // The reference walk starts at the root and so sees just the linked photons; agreement means
    // that Locate leaves the later 200 out as well.
    ExpectReferenceSearch(store, at, 50, 2.0, 0, "before the second balance");
    store.Balance();
    ExpectReferenceSearch(store, at, 50, 2.0, 0, "after it");
    // Brute force is needed here because the reference walk uses the store's own links and would
    // agree even if the second balance had missed the added photons.
    QorPhotonQuery query;
    query.Prepare(at[0], at[1], at[2], 50, 2.0);
    store.Locate(query);
    EXPECT_EQ(photon_test::Found(query), photon_test::BruteNearest(store, at, 50, 2.0));
}
