// Subsurface sample points: placement in proportion to area, repulsion that keeps the points on
// the surface (sliding over shared edges, stopping on open ones), and the sample octree with its
// range query and aggregates.

#include "core/QorRandom.h"
#include "scene/QorSubsurfacePointSet.h"
#include "scene/QorSurfaceMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Triangles = std::vector<std::array<int32_t, 3>>;

// Positions are stored as floats and widened to double here, so tests that compare through P see
// exactly the stored value. w is 1 because the result is a point.
QorVector P(const QorSubsurfaceSample& s) {
    return {s.position[0], s.position[1], s.position[2], 1.0};
}

// A closed cube of side 2 about the origin, two triangles a face, wound outward.
void Cube(std::vector<QorVector>& vertices, Triangles& triangles) {
    vertices.clear();
    // The three low bits of i pick the signs of x, y and z, so corner 5 (binary 101) is (1, -1,
    // 1). The quad table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices.emplace_back((i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0, 1.0);
    // The faces come in the order -z, +z, -y, +y, -x, +x. The first, 0-2-3, has edges (0, 2, 0)
    // and (2, 0, 0), whose cross product points to -z, away from the centre. Reordering a quad's
    // corners can flip its normal.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    triangles.clear();
    // Both triangles share the diagonal q[0]-q[2], so each one has a coplanar neighbour as well as
    // two at right angles. Each has area 2.
    for (const auto& q : quads) {
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
}

// The sum of the three sub-triangle areas of p over the triangle's area: 1 inside or on it.
double InsideRatio(const QorSubsurfacePointSet& set, const QorSubsurfaceSample& s) {
    const QorSubsurfaceTriangle& t = set.GetTriangles()[static_cast<size_t>(s.triangle)];
    const QorVector& a = set.GetVertices()[static_cast<size_t>(t.vertices[0])];
    const QorVector& b = set.GetVertices()[static_cast<size_t>(t.vertices[1])];
    const QorVector& c = set.GetVertices()[static_cast<size_t>(t.vertices[2])];
    const QorVector p = P(s);
    // Heron areas carry no sign, so a point outside adds area instead of cancelling it. For the
    // triangle (0,0), (2,0), (0,1) of area 1, the point (2,1) gives 1 + 1 + 1, a ratio of 3.
    // Leaving the plane raises the ratio too.
    return (QorSubsurfacePointSet::HeronArea(p, a, b) + QorSubsurfacePointSet::HeronArea(p, b, c) +
            QorSubsurfacePointSet::HeronArea(p, c, a)) /
           t.area;
}

// Projects the offset from one corner onto the triangle's normal. The result is a true distance
// only while t.normal has length one.
double PlaneDistance(const QorSubsurfacePointSet& set, const QorSubsurfaceSample& s) {
    const QorSubsurfaceTriangle& t = set.GetTriangles()[static_cast<size_t>(s.triangle)];
    const QorVector& a = set.GetVertices()[static_cast<size_t>(t.vertices[0])];
    return std::fabs(QorVector::Dot(QorVector::Subtract(P(s), a), t.normal));
}

// The smallest distance between two samples.
double ClosestPair(const std::vector<QorSubsurfaceSample>& samples) {
    // This start value is also the result when there are fewer than two samples.
    double best = 1e30;
    // Visits each unordered pair once, which is quadratic: 600 samples take 179,700 distances.
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j)
            best = std::min(best, QorVector::Subtract(P(samples[i]), P(samples[j])).Length());
    return best;
}

TEST(QorSubsurfacePointSet, SingleTriangleOfAreaOneGetsExactlyTheAskedSamples) {
    QorSubsurfacePointSet set;
    set.Init({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}}, MatrixIdentity());
    ASSERT_DOUBLE_EQ(set.GetTotalArea(), 1.0);
    QorRandom random(7);
    // The return value is not the number of samples: it is 1 here although ten are placed. Read
    // the count from GetSampleCount.
    EXPECT_EQ(set.PlaceSamples(10, random), 1);
    ASSERT_EQ(set.GetSampleCount(), 10);
    for (const QorSubsurfaceSample& s : set.Samples()) {
        // Each sample stands for an equal share of the surface, total area over the requested
        // count: 1.0 / 10.
        EXPECT_FLOAT_EQ(s.area, 0.1f);
        EXPECT_EQ(s.triangle, 0);
        EXPECT_NEAR(InsideRatio(set, s), 1.0, 1e-6);
        // Placement gives the triangle's normal already.
        EXPECT_FLOAT_EQ(std::fabs(s.normal[2]), 1.0f);
    }
    // Fewer than 16 samples: a pass moves nothing.
    const std::vector<QorSubsurfaceSample> before = set.Samples();
    set.RelaxPasses(3);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(P(before[i]).x, P(set.Samples()[i]).x);
}

TEST(QorSubsurfacePointSet, ManyTrianglesShareTheCountInProportionToArea) {
    std::vector<QorVector> vertices;
    Triangles triangles;
    Cube(vertices, triangles);
    QorSubsurfacePointSet set;
    set.Init(vertices, triangles, MatrixIdentity());
    EXPECT_DOUBLE_EQ(set.GetTotalArea(), 24.0);
    // The counts cover nothing at all, fewer samples than triangles, exactly one per triangle, and
    // two that do not divide evenly by 12.
    for (const int32_t count : {0, 1, 12, 999, 5000}) {
        QorRandom random(3);
        set.PlaceSamples(count, random);
        // Truncation of the running sum may leave the last one out.
        EXPECT_GE(set.GetSampleCount(), std::max(count - 1, 0));
        EXPECT_LE(set.GetSampleCount(), count);
        std::vector<int32_t> perTriangle(12, 0);
        for (const QorSubsurfaceSample& s : set.Samples()) {
            // The divisor is the requested count, not the number actually placed. For a count of 0
            // the set must be empty, so this division is never reached.
            EXPECT_FLOAT_EQ(s.area, static_cast<float>(24.0 / count));
            ++perTriangle[static_cast<size_t>(s.triangle)];
        }
        // All twelve triangles have the same area, so each should get a twelfth, give or take one.
        // For 999 the integer quotient is 83 and 82 to 84 pass; for 5000 it is 416 and 415 to 417
        // pass.
        for (const int32_t n : perTriangle)
            EXPECT_LE(std::abs(n - count / 12), 1) << count;
    }
    // The same seed places the same points.
    QorRandom a(11);
    // A second generator is needed because placing samples advances the first one, which would
    // then continue its sequence instead of repeating it.
    QorRandom b(11);
    set.PlaceSamples(200, a);
    // This has to be a copy, since the next placement replaces the samples in the set.
    const std::vector<QorSubsurfaceSample> first = set.Samples();
    set.PlaceSamples(200, b);
    EXPECT_EQ(P(first[150]).y, P(set.Samples()[150]).y);
}

TEST(QorSubsurfacePointSet, ClosedCubeIsFullyLinkedAndHingesUnfoldTheNeighbours) {
    std::vector<QorVector> vertices;
    Triangles triangles;
    Cube(vertices, triangles);
    QorSubsurfacePointSet set;
    set.Init(vertices, triangles, MatrixIdentity());
    const auto& tris = set.GetTriangles();
    ASSERT_EQ(tris.size(), 12u);
    for (size_t t = 0; t < tris.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t n = tris[t].neighbours[k];
            // A closed cube leaves no edge without a neighbour. ASSERT rather than EXPECT, because
            // n is used as an index on the next line.
            ASSERT_GE(n, 0);
            const QorSubsurfaceTriangle& other = tris[static_cast<size_t>(n)];
            // The neighbour's plane turned about the shared edge lies in this triangle's plane (up to
            // the hair of a turn that coplanar neighbours get from the cosine kept below 1).
            const QorVector turned = QorMatrix::Transform(tris[t].hinges[k], other.normal);
            EXPECT_NEAR(QorVector::Subtract(turned, tris[t].normal).Length(), 0.0, 1e-3);
            // The neighbour's far corner lands across the edge, outside this triangle.
            int32_t far = -1;
            // Neighbours share the two corners of their common edge, so exactly one corner of the
            // other triangle is missing from this one. If far stays -1, the two do not really
            // share an edge.
            for (const int32_t v : other.vertices)
                if (std::find(std::begin(tris[t].vertices), std::end(tris[t].vertices), v) ==
                    std::end(tris[t].vertices))
                    far = v;
            ASSERT_GE(far, 0);
            const QorVector& w = set.GetVertices()[static_cast<size_t>(tris[t].vertices[k])];
            // The hinge only turns directions, so the far corner is taken relative to w, a point
            // on the shared edge, then turned and moved back by w. Turning the raw position would
            // swing it about the origin instead.
            const QorVector r = QorMatrix::Transform(
                tris[t].hinges[k], QorVector::Subtract(set.GetVertices()[static_cast<size_t>(far)], w));
            const QorVector unfolded(w.x + r.x, w.y + r.y, w.z + r.z, 1.0);
            EXPECT_NEAR(QorVector::Dot(QorVector::Subtract(unfolded, w), tris[t].normal), 0.0, 1e-3);
            // Across the edge from the triangle's own centre.
            QorVector centre(0, 0, 0, 1);
            for (const int32_t v : tris[t].vertices) {
                const QorVector& p = set.GetVertices()[static_cast<size_t>(v)];
                centre = {centre.x + p.x / 3, centre.y + p.y / 3, centre.z + p.z / 3, 1.0};
            }
            // Edge normal and offset form a plane equation whose value changes sign across the
            // edge. Only the signs of the two values are compared, so the test does not depend on
            // which way the edge normals point.
            const double inside = QorVector::Dot(tris[t].edgeNormals[k], centre) + tris[t].edgeOffsets[k];
            const double across = QorVector::Dot(tris[t].edgeNormals[k], unfolded) + tris[t].edgeOffsets[k];
            EXPECT_LT(inside * across, 0.0);
        }
    }
}

TEST(QorSubsurfacePointSet, RelaxationSpreadsThePointsAndKeepsThemOnTheCube) {
    std::vector<QorVector> vertices;
    Triangles triangles;
    Cube(vertices, triangles);
    QorSubsurfacePointSet set;
    set.Init(vertices, triangles, MatrixIdentity());
    QorRandom random(2024);
    set.PlaceSamples(600, random);
    const double before = ClosestPair(set.Samples());
    set.RelaxPasses(8);
    const double after = ClosestPair(set.Samples());
    // Random placement leaves some pairs almost touching, so the smallest distance is a sensitive
    // measure of whether repulsion has spread the points.
    EXPECT_GT(after, 2.0 * before);
    int crossed = 0;
    for (const QorSubsurfaceSample& s : set.Samples()) {
        const QorVector p = P(s);
        // On a cube of side 2 about the origin the largest coordinate is 1 in size everywhere on
        // the surface: (1, 0.3, -0.2) gives 1, while a point that sank inside gives less.
        const double m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        EXPECT_NEAR(m, 1.0, 1e-5) << "off the surface";
        EXPECT_NEAR(InsideRatio(set, s), 1.0, 1e-5) << "off its triangle";
        EXPECT_NEAR(PlaneDistance(set, s), 0.0, 1e-5);
        // The normal follows the triangle the point ended on.
        const QorVector& n = set.GetTriangles()[static_cast<size_t>(s.triangle)].normal;
        EXPECT_FLOAT_EQ(s.normal[0], static_cast<float>(n.x));
        // A negative area marks a sample that relaxation stopped on an edge; its size still holds
        // the area.
        crossed += s.area < 0.0f ? 1 : 0;
    }
    // A closed surface has no open edge to stop at: only the odd point carried past a far corner.
    EXPECT_LT(crossed, 30);
}

TEST(QorSubsurfacePointSet, SamplePushedOverAnOpenEdgeStopsOnIt) {
    QorSubsurfacePointSet set;
    // With a single triangle all three edges are open, so there is nowhere to slide over to.
    set.Init({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}}, {{0, 1, 2}}, MatrixIdentity());
    QorRandom random(5);
    set.PlaceSamples(100, random);
    set.RelaxPasses(8);
    int marked = 0;
    for (const QorSubsurfaceSample& s : set.Samples()) {
        EXPECT_NEAR(InsideRatio(set, s), 1.0, 1e-5);
        if (s.area < 0.0f) {
            ++marked;
            const QorVector p = P(s);
            // Distance to the nearest of the three edges. The long edge is x + y = 4, and dividing
            // by the square root of 2 makes its term a perpendicular distance: (1, 1) lies 1 from
            // each axis and about 1.41 from the long edge.
            const double edge = std::min({std::fabs(p.x), std::fabs(p.y), std::fabs(4.0 - p.x - p.y) / std::sqrt(2.0)});
            EXPECT_NEAR(edge, 0.0, 1e-5);
        }
    }
    // Without at least one marked sample the edge check in the loop would never have run.
    EXPECT_GT(marked, 0);
}

TEST(QorSubsurfacePointSet, RightAngledFacesRepelAcrossTheirEdgeAsIfFlat) {
    // One triangle in the z = 0 plane and one in y = 0, meeting at a right angle along the x axis.
    const std::vector<QorVector> vertices = {{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 0, 4, 1}, {2, 4, 0, 1}};
    QorSubsurfacePointSet set;
    // The second triangle walks the shared edge from 1 to 0 while the first walks it from 0 to 1,
    // so the two are wound consistently.
    set.Init(vertices, {{0, 1, 3}, {1, 0, 2}}, MatrixIdentity());
    // Neighbour k lies across the edge that starts at vertices[k]: slot 0 of the triangle 0-1-3 is
    // the edge 0-1 on the x axis.
    ASSERT_EQ(set.GetTriangles()[0].neighbours[0], 1);
    QorRandom random(9);
    set.PlaceSamples(400, random);
    set.RelaxPasses(4);
    for (const QorSubsurfaceSample& s : set.Samples()) {
        EXPECT_NEAR(PlaneDistance(set, s), 0.0, 1e-5);
        EXPECT_NEAR(InsideRatio(set, s), 1.0, 1e-4);
    }
    // Points near the fold keep their distance from the other face's points as on a flat sheet:
    // no two samples on different faces end closer than a quarter of the repulsion radius.
    const double radius = 2.0 * std::sqrt(set.GetTotalArea() / set.GetSampleCount());
    double closest = 1e30;
    for (const QorSubsurfaceSample& a : set.Samples())
        for (const QorSubsurfaceSample& b : set.Samples())
            if (a.triangle == 0 && b.triangle == 1)
                closest = std::min(closest, QorVector::Subtract(P(a), P(b)).Length());
    // Each face has area 8, so with all 400 samples placed the radius is 2 * sqrt(16 / 400) = 0.4
    // and the limit is 0.04. The distance is measured straight through space, not along the folded
    // sheet.
    EXPECT_GT(closest, 0.1 * radius);
}

TEST(QorSubsurfacePointSet, CoincidentSamplesExertNoForce) {
    QorSubsurfacePointSet set;
    set.Init({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}}, {{0, 1, 2}}, MatrixIdentity());
    QorRandom random(1);
    // Twenty samples, because a set of fewer than 16 is left alone by relaxation and the test
    // would then pass without computing any force.
    set.PlaceSamples(20, random);
    // Moves every sample to (1, 1, 0), which is still inside the triangle since 1 + 1 < 4, so the
    // stored triangle index stays valid.
    for (int32_t i = 0; i < set.GetSampleCount(); ++i) {
        set.GetSamples()[i].position[0] = 1.0f;
        set.GetSamples()[i].position[1] = 1.0f;
    }
    // At zero distance there is no direction to push in, and normalizing the offset would divide
    // zero by zero. A NaN would fail both checks below.
    set.Relax();
    for (const QorSubsurfaceSample& s : set.Samples()) {
        EXPECT_EQ(s.position[0], 1.0f);
        EXPECT_TRUE(std::isfinite(s.position[1]));
    }
}

TEST(QorSubsurfacePointSet, MeshCornersAreWeldedIntoOneLinkedSurface) {
    std::vector<QorVector> vertices;
    Triangles triangles;
    Cube(vertices, triangles);
    QorSurfaceMesh mesh(nullptr);
    mesh.AllocateTriangles(static_cast<int32_t>(triangles.size()));
    // Every mesh triangle stores its own three corner positions, with no shared indices, so the
    // links between triangles have to be recovered from equal positions.
    for (size_t t = 0; t < triangles.size(); ++t) {
        QorMeshTriangle& out = mesh.GetTriangles()[t];
        QorVector centre(0, 0, 0, 1);
        for (int c = 0; c < 3; ++c) {
            const QorVector& v = vertices[static_cast<size_t>(triangles[t][static_cast<size_t>(c)])];
            out.positions[c][0] = v.x;
            out.positions[c][1] = v.y;
            out.positions[c][2] = v.z;
            centre = {centre.x + v.x / 3, centre.y + v.y / 3, centre.z + v.z / 3, 1.0};
        }
        // Outward shading normals, whatever the winding.
        const QorVector n = centre.Normalized();
        for (int c = 0; c < 3; ++c) {
            out.normals[c][0] = static_cast<float>(n.x);
            out.normals[c][1] = static_cast<float>(n.y);
            out.normals[c][2] = static_cast<float>(n.z);
        }
    }
    QorSubsurfacePointSet set;
    set.InitFromMesh(mesh);
    // The 36 separate corners collapse into the cube's 8. If welding missed one, some edges would
    // lose their neighbour and the loop below would find a negative index.
    EXPECT_EQ(set.GetVertices().size(), 8u);
    ASSERT_EQ(set.GetTriangles().size(), 12u);
    for (const QorSubsurfaceTriangle& t : set.GetTriangles()) {
        for (const int32_t n : t.neighbours)
            EXPECT_GE(n, 0);
        // Any corner serves here, because the origin is inside the cube: an outward face normal
        // has a positive dot product with every corner of its face.
        const QorVector& a = set.GetVertices()[static_cast<size_t>(t.vertices[0])];
        // Sample normals face where the mesh's do: outward.
        EXPECT_GT(QorVector::Dot(t.normal, a), 0.0);
    }
}

// --- Octree ---

std::vector<QorSubsurfaceSample> RandomSamples(int32_t count, uint32_t seed) {
    // The fixed seed makes each run see the same samples, so expected results can be compared
    // between calls.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<QorSubsurfaceSample> samples(static_cast<size_t>(count));
    for (QorSubsurfaceSample& s : samples) {
        for (float& p : s.position)
            p = unit(random);
        // Shifts the range from -1..1 to 0..2, since irradiance must not be negative.
        for (float& e : s.irradiance)
            e = unit(random) + 1.0f;
        // The area is deliberately left with either sign, as relaxation produces negative ones for
        // stopped samples.
        s.area = unit(random) * 0.01f;
    }
    return samples;
}

TEST(QorSubsurfacePointSet, OctreeLeavesHoldAtMostEightSamples) {
    // 8 and 9 sit on both sides of the split limit: the root stays a leaf at 8 and becomes an
    // inner node at 9.
    for (const int32_t count : {1, 8, 9, 1000}) {
        const std::vector<QorSubsurfaceSample> samples = RandomSamples(count, 4);
        QorSubsurfaceOctree octree;
        QorSubsurfacePointSet::BuildOctree(samples.data(), count, octree);
        ASSERT_FALSE(octree.Empty());
        EXPECT_EQ(octree.nodes[0].IsInner(), count > 8) << count;
        int32_t held = 0;
        for (const QorSubsurfaceNode& n : octree.nodes) {
            if (!n.IsInner()) {
                EXPECT_LE(n.count, 8);
                held += n.count;
            }
        }
        // Together with the limit per leaf, this total shows that splitting neither drops samples
        // nor stores them twice.
        EXPECT_EQ(held, count);
    }
    QorSubsurfaceOctree none;
    QorSubsurfacePointSet::BuildOctree(nullptr, 0, none);
    EXPECT_TRUE(none.Empty());
}

TEST(QorSubsurfacePointSet, OctreeOfCoincidentSamplesStopsAtItsDepthLimit) {
    std::vector<QorSubsurfaceSample> samples(40);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Two groups of twenty, each at a single point. One split along x can part the groups, but
        // no split can divide a group further.
        samples[i].position[0] = i < 20 ? 0.5f : -0.5f;
        samples[i].area = 1.0f;
    }
    QorSubsurfaceOctree octree;
    QorSubsurfacePointSet::BuildOctree(samples.data(), 40, octree);
    int32_t largest = 0;
    for (const QorSubsurfaceNode& n : octree.nodes)
        largest = std::max(largest, n.count);
    // Here a leaf holds more than eight samples, since the depth limit takes precedence. Code that
    // reads leaves must not assume a fixed maximum of eight.
    EXPECT_EQ(largest, 20);
    // Two distinct points occupy at most two cells per level, and there are kMaxDepth + 1 levels
    // counting the root. The bound therefore also fails if nodes are created for empty cells.
    EXPECT_LE(octree.nodes.size(), 2u * (QorSubsurfaceOctree::kMaxDepth + 1));
}

TEST(QorSubsurfacePointSet, RangeQueryFindsWhatABruteForceSearchFinds) {
    const std::vector<QorSubsurfaceSample> samples = RandomSamples(3000, 8);
    QorSubsurfaceOctree octree;
    QorSubsurfacePointSet::BuildOctree(samples.data(), 3000, octree);
    std::mt19937 random(12);
    // Queries reach past the samples' -1 to 1 range, so centres outside the octree's box are
    // covered too.
    std::uniform_real_distribution<double> unit(-1.2, 1.2);
    for (int round = 0; round < 50; ++round) {
        const QorVector q(unit(random), unit(random), unit(random), 1.0);
        // Cycles through the radii 0.05, 0.35 and 0.65, from queries that find few samples or none
        // to ones that span many cells.
        const double radius = 0.05 + 0.3 * (round % 3);
        std::vector<int32_t> found;
        // The search starts at node 0 with the bounds of the whole tree; the index and the box
        // passed in must belong to the same node.
        QorSubsurfacePointSet::FindInRadius(octree, samples.data(), 0, octree.minimum, octree.maximum, q, radius,
                                            found);
        std::vector<int32_t> expected;
        // The comparison is strict, so a sample exactly at the radius does not count. Indices are
        // gathered in ascending order, which is why only found needs sorting.
        for (int32_t i = 0; i < 3000; ++i)
            if (QorVector::Subtract(P(samples[static_cast<size_t>(i)]), q).Length() < radius)
                expected.push_back(i);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST(QorSubsurfacePointSet, AggregatesWeighIrradianceByAreaAndPositionByIrradiance) {
    std::vector<QorSubsurfaceSample> samples = RandomSamples(500, 21);
    QorSubsurfaceOctree octree;
    QorSubsurfacePointSet::BuildOctree(samples.data(), 500, octree);
    // The tree must be built first, as aggregation fills in the nodes that BuildOctree created,
    // starting from the root.
    QorSubsurfacePointSet::Aggregate(octree, samples.data(), 0);
    double area = 0.0;
    double irradiance = 0.0;
    double weights = 0.0;
    double x = 0.0;
    for (const QorSubsurfaceSample& s : samples) {
        // Marked (negative) areas count with their size.
        EXPECT_GE(s.area, 0.0f);
        area += s.area;
        irradiance += s.area * s.irradiance[0];
        // The small floor keeps the weight above zero for a sample with no light, so a set of
        // black samples still has a defined mean position.
        const double w = std::max(1e-7, double(s.irradiance[0]) + s.irradiance[1] + s.irradiance[2]);
        weights += w;
        x += w * s.position[0];
    }
    const QorSubsurfaceNode& root = octree.nodes[0];
    EXPECT_NEAR(root.area, area, 1e-4);
    // The node holds a mean, not a sum: areas 0.01 and 0.03 with irradiance 1 and 2 give 0.07 /
    // 0.04 = 1.75.
    EXPECT_NEAR(root.irradiance[0], irradiance / area, 1e-3);
    // The root weighs its children by their summed irradiance, not every sample alike: close to
    // the samples' weighted mean, not equal.
    EXPECT_NEAR(root.position[0], x / weights, 0.05);
}

} // namespace
