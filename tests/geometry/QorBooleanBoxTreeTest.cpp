// The box tree stands in for the grid's walks, so it must meet what they meet: the same ray counts,
// every pair the cells around a box list, the cuts made in the same order, and the same result on
// one thread or many.

#include "../../bench/support/BooleanSpheres.h"
#include "core/QorRandom.h"
#include "geometry/QorBooleanBoxTree.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "platform/QorParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

double Unit(QorRandom& random) {
    return random.Next() / 32767.0;
}

// Even in z and in phi, so directions are spread evenly over the sphere, with unit length and w =
// 0.
QorVector RandomDirection(QorRandom& random) {
    const double z = 2.0 * Unit(random) - 1.0, phi = 6.283185307179586 * Unit(random);
    const double s = std::sqrt(1.0 - z * z);
    return {s * std::cos(phi), s * std::sin(phi), z, 0.0};
}

// Builds one of the two bench operands, chosen by which (0 or 1), and its grid, which the tests
// below read.
std::unique_ptr<QorBooleanMesh> SphereMesh(int32_t triangles, int which) {
    auto mesh = bench_support::ToBooleanMesh(bench_support::MakeOperands(triangles)[static_cast<size_t>(which)]);
    mesh->BuildGrid();
    return mesh;
}

// Lists the corner positions of the live triangles in index order. The lists are compared exactly,
// so equality demands the same cuts in the same order, down to the last bit, while vertex numbers
// play no part.
std::vector<std::array<double, 9>> Corners(const QorBooleanMesh& mesh) {
    std::vector<std::array<double, 9>> out;
    for (int32_t i = 0; i < mesh.GetTriangleCount(); ++i) {
        const QorBooleanTriangle& t = mesh.GetTriangle(i);
        if (t.removed)
            continue;
        std::array<double, 9> c{};
        for (int k = 0; k < 3; ++k) {
            c[static_cast<size_t>(3 * k)] = t.positions[k].x;
            c[static_cast<size_t>(3 * k + 1)] = t.positions[k].y;
            c[static_cast<size_t>(3 * k + 2)] = t.positions[k].z;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

TEST(BooleanBoxTreeTest, RayCountsMatchTheGridWalk) {
    auto mesh = SphereMesh(4000, 1);
    mesh->GetRayTree();
    // BuildGrid alone leaves the cells unbuilt, and the walk needs them. The cast is there because
    // GetGrid gives a const reference.
    QorBooleanGrid& grid = const_cast<QorBooleanGrid&>(mesh->GetGrid());
    grid.BuildCells();
    const std::vector<QorBooleanTriangle>& triangles = mesh->GetTriangles();
    const QorBooleanBoxTree& tree = mesh->GetRayTree();
    QorRandom random(7);
    // Kinds of ray: from a triangle's centre along its normal (what the classification casts),
    // from inside and outside the sphere in random directions, and along the axes, where the
    // walk steps along one axis only.
    int32_t rays = 0, hitting = 0;
    for (int kind = 0; kind < 4; ++kind) {
        for (int n = 0; n < 500; ++n) {
            QorVector origin, direction;
            // Drawn for every kind, though only kind 0 uses it; moving it into that branch would
            // change all later rays.
            const QorBooleanTriangle& t = triangles[static_cast<size_t>(random.Next()) % triangles.size()];
            if (kind == 0) {
                origin = QorVector::Divide(
                    QorVector::Add(QorVector::Add(t.positions[0], t.positions[1]), t.positions[2]), 3.0);
                // Makes the centroid a point whatever the vector helpers did with w.
                origin.w = 1.0;
                // Even rays follow the normal and odd ones go against it, so both sides of the
                // surface are tried.
                direction = n % 2 == 0 ? t.normal : QorVector::Scale(t.normal, -1.0);
            } else if (kind == 1 || kind == 2) {
                // The spread is the full width: 0.5 keeps each coordinate within 0.25 of the
                // centre, 3.0 within 1.5.
                const double spread = kind == 1 ? 0.5 : 3.0;
                origin = {0.61 + spread * (Unit(random) - 0.5), 0.23 + spread * (Unit(random) - 0.5),
                          0.17 + spread * (Unit(random) - 0.5), 1.0};
                direction = RandomDirection(random);
            } else {
                origin = {0.61 + Unit(random) - 0.5, 0.23 + Unit(random) - 0.5, 0.17 + Unit(random) - 0.5, 1.0};
                // Runs through +x, +y, +z, -x, -y, -z. For n = 4 the sign is -1 and 4 % 3 is 1, so
                // the ray goes along -y.
                const int axis = n % 6;
                const double sign = axis < 3 ? 1.0 : -1.0;
                direction = {axis % 3 == 0 ? sign : 0.0, axis % 3 == 1 ? sign : 0.0, axis % 3 == 2 ? sign : 0.0, 0.0};
            }
            // The tree is asked only when the ray enters the grid, and a miss counts as 0. The
            // walk is asked every time, so it must report 0 for a miss by itself.
            double entry = 0.0;
            const int32_t byTree =
                grid.Enters(origin, direction, entry) ? tree.CountHits(triangles, origin, direction) : 0;
            const int32_t byWalk = grid.CountHits(triangles, origin, direction);
            ASSERT_EQ(byTree, byWalk) << "kind " << kind << " ray " << n;
            ++rays;
            hitting += byWalk > 0 ? 1 : 0;
        }
    }
    // The rays must have met the surface often enough to mean something.
    EXPECT_GT(hitting, rays / 2);
}

TEST(BooleanBoxTreeTest, BoxSearchFindsEveryTriangleTheBoxTouchesOnce) {
    auto mesh = SphereMesh(2000, 0);
    const std::vector<QorBooleanTriangle>& triangles = mesh->GetTriangles();
    const QorBooleanBoxTree& tree = mesh->GetRayTree();
    QorRandom random(11);
    // The search and the check below must use the same margin, or boxes that barely touch would be
    // judged differently.
    constexpr double kMargin = 1e-7;
    for (int n = 0; n < 300; ++n) {
        // Centres fall within 1.2 of the origin on each axis and boxes are up to 0.4 wide.
        const QorVector centre{2.4 * (Unit(random) - 0.5), 2.4 * (Unit(random) - 0.5), 2.4 * (Unit(random) - 0.5), 1.0};
        const double half = 0.2 * Unit(random);
        const QorVector lo{centre.x - half, centre.y - half, centre.z - half, 1.0};
        const QorVector hi{centre.x + half, centre.y + half, centre.z + half, 1.0};
        std::vector<int32_t> found;
        tree.ForEachNear(lo, hi, kMargin, [&](int32_t i) { found.push_back(i); });
        // The set drops repeats, so a smaller set means that some triangle was reported twice.
        const std::set<int32_t> unique(found.begin(), found.end());
        ASSERT_EQ(unique.size(), found.size()) << "box " << n;
        // Tests every triangle directly as the reference. Only misses fail: the tree may also
        // report triangles that the box does not touch.
        for (size_t i = 0; i < triangles.size(); ++i) {
            const QorBooleanTriangle& t = triangles[i];
            // Two boxes are apart if they are apart on any axis. The comparisons are strict, so a
            // gap of exactly the margin still counts as touching: a maximum of 1 meets a lower
            // bound of 1.00000005.
            const bool touches =
                !(t.maximum.x + kMargin < lo.x || t.minimum.x - kMargin > hi.x || t.maximum.y + kMargin < lo.y ||
                  t.minimum.y - kMargin > hi.y || t.maximum.z + kMargin < lo.z || t.minimum.z - kMargin > hi.z);
            if (touches) {
                ASSERT_TRUE(unique.count(static_cast<int32_t>(i)) == 1) << "box " << n << " triangle " << i;
            }
        }
    }
}

TEST(BooleanBoxTreeTest, CuttingByTheTreeMakesTheWalksCuts) {
    // A tiny triangle entered after the grid's build, far from both surfaces, sends the cutting back
    // to walking the cells; the cut it makes must be the tree's, triangle for triangle.
    const auto soups = bench_support::MakeOperands(3000);
    // Two equal cutters, of which only byWalk gets the extra triangle; any difference in the
    // results then comes from the path taken.
    auto byTree = bench_support::ToBooleanMesh(soups[1]);
    auto byWalk = bench_support::ToBooleanMesh(soups[1]);
    byTree->BuildGrid();
    byWalk->BuildGrid();
    const QorVector centre{0.61, 0.23, 0.17, 1.0};
    const int32_t a = byWalk->AddVertex({});
    const int32_t b = byWalk->AddVertex({});
    const int32_t c = byWalk->AddVertex({});
    // The vertices were added blank, so their positions must be written before AddTriangle uses
    // them.
    byWalk->GetVertex(a).vertex.position = centre;
    byWalk->GetVertex(b).vertex.position = {centre.x + 1e-3, centre.y, centre.z, 1.0};
    byWalk->GetVertex(c).vertex.position = {centre.x, centre.y + 1e-3, centre.z, 1.0};
    byWalk->AddTriangle(a, b, c, QorBooleanTriangle::kTagSurface, -1);
    // Without this difference both cuts would take the same path and the comparison would prove
    // nothing.
    ASSERT_TRUE(byWalk->GetGrid().HasLateEntries());
    ASSERT_FALSE(byTree->GetGrid().HasLateEntries());

    auto cutByTree = bench_support::ToBooleanMesh(soups[0]);
    auto cutByWalk = bench_support::ToBooleanMesh(soups[0]);
    cutByTree->SplitByMesh(*byTree);
    cutByWalk->SplitByMesh(*byWalk);
    // Whether the cells exist after the cutting shows which path each cutter really took.
    EXPECT_TRUE(byWalk->GetGrid().AreCellsBuilt());
    EXPECT_FALSE(byTree->GetGrid().AreCellsBuilt());
    // More triangles than the operand began with, so cuts were truly made.
    EXPECT_GT(cutByTree->GetTriangleCount(), static_cast<int32_t>(soups[0].triangles.size()));
    EXPECT_EQ(cutByTree->GetVertexCount(), cutByWalk->GetVertexCount());
    EXPECT_EQ(Corners(*cutByTree), Corners(*cutByWalk));
}

TEST(BooleanBoxTreeTest, OneThreadAndEightClassifyAlike) {
    const auto soups = bench_support::MakeOperands(20000);
    std::vector<int32_t> locations[2];
    for (int run = 0; run < 2; ++run) {
        // Set before the operands are handed over, so the whole operation runs with this count.
        // The seed is the same in both runs, which leaves the thread count as the only difference.
        QorParallel::SetThreadCount(run == 0 ? 1 : 8);
        QorBooleanOperation op;
        op.SetSeed(5);
        op.SetOperandA(bench_support::ToBooleanMesh(soups[0]));
        op.SetOperandB(bench_support::ToBooleanMesh(soups[1]));
        // A's triangles come first, then B's. Removed ones are entered as 0 rather than skipped,
        // so equal positions in the two lists mean the same triangle.
        for (QorBooleanMesh* cut : {op.GetCutA(), op.GetCutB()})
            for (const QorBooleanTriangle& t : cut->GetTriangles())
                locations[run].push_back(t.removed ? 0 : t.location);
    }
    // The setting outlives this test, so it is put back to 0 for those that follow.
    QorParallel::SetThreadCount(0);
    EXPECT_EQ(locations[0], locations[1]);
    // Two runs that classified nothing would also agree. Some triangles must be inside, but fewer
    // than half of all entries, removed ones included.
    const auto inside = std::count(locations[0].begin(), locations[0].end(), QorBooleanTriangle::kInside);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, static_cast<std::ptrdiff_t>(locations[0].size()) / 2);
}
