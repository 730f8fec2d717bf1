/*
 * Checks the welding of selected vertices within a radius, in two modes: combining merges them
 * into one vertex and renumbers the rest, while linking keeps them and joins them in a ring
 * through their next indices. WeldSelected is the weld under test, and WeldSelectedPairwise serves
 * as the reference. Small meshes pin down exact results for positions, indices and the radius
 * limit. The random tests build one mesh, clone it before welding, run one weld on each copy and
 * require identical saved bytes. Ring and edge helpers check the structure on their own, so an
 * error shared by both welds can still show.
 */
#include "scene/QorPolyVertexWeld.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <utility>

namespace {

using mesh_test::MakeMesh;
namespace W = QorPolyVertexWeld;

// The bit is added with an OR, so links, locks and other flags on the vertices stay as they were.
void SelectAll(QorSurfacePolygonal& surface) {
    for (QorPolyVertex& vertex : surface.GetVertices())
        vertex.flags |= mesh_test::kSelected;
}

// Every link names a live vertex and every linked vertex lies on a cycle.
bool RingsAreSound(const QorSurfacePolygonal& surface) {
    // Follows the next links from each vertex and demands a return to that same vertex. Two
    // vertices pointing at one successor therefore fail, since one of the walks cannot come back
    // to its start.
    const auto& vertices = surface.GetVertices();
    const auto count = static_cast<int32_t>(vertices.size());
    for (int32_t v = 0; v < count; ++v) {
        int32_t current = vertices[static_cast<size_t>(v)].next;
        // A next of -1 means the vertex is in no ring. Met later in a walk, the same value fails
        // the range check below, because a ring must not end.
        if (current == -1)
            continue;
        // The step limit stops a walk caught in a cycle that misses its start. With links 0 to 1,
        // 1 to 2 and 2 to 1, the walk from 0 never meets 0 again; with three vertices it fails on
        // the fourth step.
        int32_t steps = 0;
        while (current != v) {
            if (current < 0 || current >= count || ++steps > count)
                return false;
            current = vertices[static_cast<size_t>(current)].next;
        }
    }
    return true;
}

// Direction is ignored: each edge is stored as its smaller and larger index, so 1-3 and 3-1 both
// become (1, 3) and the second insertion fails.
bool EdgesAreUnique(const std::vector<QorPolyEdge>& edges) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const QorPolyEdge& edge : edges)
        if (!seen.insert(std::minmax(edge.vertices[0], edge.vertices[1])).second)
            return false;
    return true;
}

// Two triangles apart; vertex 3 lies `gap` along x from vertex 1.
std::unique_ptr<QorSurfacePolygonal> MakeTwoTriangles(double gap) {
    // The triangles share no indices, so only a weld can connect them. A gap of 0 puts vertices 1
    // and 3 at the same point while they stay separate vertices.
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(1 + gap, 0, 0, 1),
                     QorVector(2, 0, 0, 1), QorVector(2, 1, 0, 1)},
                    {{0, 1, 2}, {3, 4, 5}}, {});
}

TEST(QorPolyVertexWeld, CombineKeepsTheLowerIndexAndRepointsTheFaces) {
    auto surface = MakeTwoTriangles(0.0005);
    mesh_test::Select(*surface, {1, 3});
    const W::Result result = W::WeldSelected(*surface, 0.001, true);
    EXPECT_EQ(result.welded, 1);
    EXPECT_EQ(result.removed, 1);
    ASSERT_EQ(surface->GetVertexCount(), 5);
    // The survivor keeps its own position. An average of the two would be 1.00025, which is what
    // the linked mode reaches after its refresh.
    EXPECT_DOUBLE_EQ(surface->GetVertices()[1].position.x, 1.0);
    // Triangle 1 starts as 3, 4, 5. Vertex 3 becomes 1, and 4 and 5 drop to 3 and 4, giving 1, 3,
    // 4. Triangles and polygon faces hold their own indices, so both are checked.
    EXPECT_EQ(surface->GetTriangles()[1].vertices[0], 1);
    EXPECT_EQ(surface->GetFaces()[1].vertices[0], 1);
    EXPECT_EQ(surface->GetTriangles()[1].vertices[1], 3) << "the vertices after the removed one move down";
    EXPECT_TRUE(EdgesAreUnique(surface->GetTriangleEdges()));
    EXPECT_TRUE(EdgesAreUnique(surface->GetFaceEdges()));
}

TEST(QorPolyVertexWeld, LinkKeepsBothInOneRingThatTheRefreshBringsTogether) {
    auto surface = MakeTwoTriangles(0.0005);
    mesh_test::Select(*surface, {1, 3});
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, false).welded, 1);
    ASSERT_EQ(surface->GetVertexCount(), 6);
    EXPECT_TRUE(surface->AreVerticesLinked(1, 3));
    EXPECT_EQ(surface->GetLinkedVertexCount(1), 2);
    // Linking alone joins the ring; the recomputed normals pass then puts its members at their
    // mean, (1 + 1.0005) / 2 = 1.00025.
    surface->ComputeTriangleNormals();
    surface->ComputeVertexNormals();
    EXPECT_DOUBLE_EQ(surface->GetVertices()[1].position.x, surface->GetVertices()[3].position.x);
    EXPECT_DOUBLE_EQ(surface->GetVertices()[1].position.x, 1.00025);
    // Linked already: a second weld changes nothing.
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, false).welded, 0);
}

struct DistanceCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    double gap;
    double radius;
    bool welds;
};

// The fixture has no state of its own and only carries the table row to the test.
class QorPolyVertexWeldDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(QorPolyVertexWeldDistance, EqualityWelds) {
    const DistanceCase& c = GetParam();
    // Each mode gets its own surface, because the first weld changes the mesh. Both modes must
    // draw the line at the same distance.
    for (bool combine : {true, false}) {
        auto surface =
            MakeMesh({QorVector(0, 0, 0, 1), QorVector(c.gap, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {});
        mesh_test::Select(*surface, {0, 1});
        EXPECT_EQ(W::WeldSelected(*surface, c.radius, combine).welded, c.welds ? 1 : 0) << combine;
        // The reference must find no further pair in any row: the two are merged, already in one
        // ring, or too far apart. This also ties its radius rule to that of the first weld.
        EXPECT_EQ(W::WeldSelectedPairwise(*surface, c.radius, combine).welded, 0) << "nothing left to weld";
    }
}

// The limit is inclusive. It is tried with 0.001, which binary doubles only approximate, and with
// 0.5, which they hold exactly. A radius of zero still welds coincident points but not points
// 1e-12 apart.
INSTANTIATE_TEST_SUITE_P(Table, QorPolyVertexWeldDistance,
                         ::testing::Values(DistanceCase{"Inside", 0.0005, 0.001, true},
                                           DistanceCase{"EqualToTheRadius", 0.001, 0.001, true},
                                           DistanceCase{"EqualToAnExactRadius", 0.5, 0.5, true},
                                           DistanceCase{"CoincidentWithRadiusZero", 0.0, 0.0, true},
                                           DistanceCase{"JustOutside", 0.0011, 0.001, false},
                                           DistanceCase{"ApartWithRadiusZero", 1e-12, 0.0, false}),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) { return info.param.name; });

// Distances are taken from the surviving vertex, and an absorbed vertex does not extend its reach.
// Vertex 0 takes vertex 1 at 0.0008, while vertex 2 at 0.0016 is outside the radius of 0.001 and
// stays.
TEST(QorPolyVertexWeld, ThreeInARowTheFirstAbsorbsTheSecondOnly) {
    auto surface =
        MakeMesh({QorVector(0, 0, 0, 1), QorVector(0.0008, 0, 0, 1), QorVector(0.0016, 0, 0, 1), QorVector(0, 1, 0, 1)},
                 {{0, 1, 3}, {1, 2, 3}}, {});
    SelectAll(*surface);
    const W::Result result = W::WeldSelected(*surface, 0.001, true);
    EXPECT_EQ(result.removed, 1);
    ASSERT_EQ(surface->GetVertexCount(), 3);
    // The old vertex 2 has moved down to index 1 with its position unchanged.
    EXPECT_DOUBLE_EQ(surface->GetVertices()[1].position.x, 0.0016);
    // Link mode joins the rings through the shared member.
    auto linked =
        MakeMesh({QorVector(0, 0, 0, 1), QorVector(0.0008, 0, 0, 1), QorVector(0.0016, 0, 0, 1), QorVector(0, 1, 0, 1)},
                 {{0, 1, 3}, {1, 2, 3}}, {});
    SelectAll(*linked);
    // Here vertex 1 remains, so 0-1 and 1-2 are both within the radius. Their links form one ring
    // that holds 0 and 2, although those are 0.0016 apart.
    W::WeldSelected(*linked, 0.001, false);
    EXPECT_TRUE(linked->AreVerticesLinked(0, 2));
}

TEST(QorPolyVertexWeld, UnselectedVerticesAreNotWelded) {
    // Vertices 1 and 3 coincide, so distance cannot be what prevents the weld. Both ends of a pair
    // must be selected, and only vertex 1 is.
    auto surface = MakeTwoTriangles(0.0);
    mesh_test::Select(*surface, {1});
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, true).welded, 0);
    EXPECT_EQ(surface->GetVertexCount(), 6);
}

// The fault: combining left the survivor's ring members linked to it and to the removed vertices.
TEST(QorPolyVertexWeld, SeamCubeKeepsSoundRingsAfterCombining) {
    for (int selection = 0; selection < 3; ++selection) {
        auto cube = mesh_test::MakeSplitCube();
        cube->WeldVertices(1e-6, false);
        // Confirms the rings before combining, so that a failure further down can be put down to
        // the combine step.
        ASSERT_TRUE(RingsAreSound(*cube));
        // All, the first half, every third vertex.
        for (int32_t v = 0; v < cube->GetVertexCount(); ++v)
            if (selection == 0 || (selection == 1 && v < 12) || (selection == 2 && v % 3 == 0))
                cube->GetVertices()[static_cast<size_t>(v)].flags |= mesh_test::kSelected;
        // The partial selections matter most here: a ring can lose some members while unselected
        // ones stay, and those must end up linked only to vertices that still exist.
        W::WeldSelected(*cube, 1e-6, true);
        EXPECT_TRUE(RingsAreSound(*cube)) << selection;
        EXPECT_TRUE(EdgesAreUnique(cube->GetTriangleEdges())) << selection;
        EXPECT_TRUE(EdgesAreUnique(cube->GetFaceEdges())) << selection;
        EXPECT_TRUE(mesh_test::IsClosed(*cube)) << selection;
        EXPECT_TRUE(mesh_test::FacesCoverTriangles(*cube)) << selection;
        // With everything selected the result is a plain cube: 8 corners, 12 face edges, and 18
        // triangle edges once the six quad diagonals are added.
        if (selection == 0) {
            EXPECT_EQ(cube->GetVertexCount(), 8);
            EXPECT_EQ(cube->GetFaceEdgeCount(), 12);
            EXPECT_EQ(cube->GetTriangleEdgeCount(), 18);
            // Each corner is down to one vertex, and a ring of one is stored as no ring at all.
            for (const QorPolyVertex& vertex : cube->GetVertices())
                EXPECT_EQ(vertex.next, -1);
        }
    }
}

// A vertex with more edges than a short scan: a closed fan of 48 triangles, each with vertices of
// its own, combined into one centre with 48 spokes and 48 rim edges, as the reference leaves them.
TEST(QorPolyVertexWeld, CombinedFanCentreKeepsEachOfItsManyEdgesOnce) {
    constexpr int32_t kTriangles = 48;
    std::vector<QorVector> points;
    std::vector<std::array<int32_t, 3>> triangles;
    const auto rim = [](int32_t k) {
        const double angle = 2.0 * 3.14159265358979 * k / kTriangles;
        return QorVector(std::cos(angle), std::sin(angle), 0.0, 1.0);
    };
    for (int32_t k = 0; k < kTriangles; ++k) {
        // Taken before the three pushes, so it is the index of this triangle's own centre vertex.
        const auto base = static_cast<int32_t>(points.size());
        points.push_back(QorVector(0, 0, 0, 1));
        points.push_back(rim(k));
        // The modulo sends the last triangle back to rim(0), so neighbours compute their shared
        // point from the same angle and the copies coincide exactly.
        points.push_back(rim((k + 1) % kTriangles));
        triangles.push_back({base, base + 1, base + 2});
    }
    auto fan = MakeMesh(points, triangles, {});
    SelectAll(*fan);
    // The clone is made after selecting, so both welds start with the same selection.
    std::unique_ptr<QorSurfacePolygonal> reference(fan->Clone());
    W::WeldSelected(*fan, 1e-9, true);
    W::WeldSelectedPairwise(*reference, 1e-9, true);
    // The 144 separate vertices become 48 rim points and one centre. Each triangle is its own
    // face, so face edges and triangle edges both number 48 + 48 = 96.
    EXPECT_EQ(fan->GetVertexCount(), kTriangles + 1);
    EXPECT_EQ(fan->GetTriangleEdgeCount(), 2 * kTriangles);
    EXPECT_EQ(fan->GetFaceEdgeCount(), 2 * kTriangles);
    EXPECT_TRUE(EdgesAreUnique(fan->GetTriangleEdges()));
    EXPECT_EQ(mesh_test::SaveBytes(*fan), mesh_test::SaveBytes(*reference));
}

TEST(QorPolyVertexWeld, NothingSelectedOrNothingNearChangesNothing) {
    auto surface = mesh_test::MakeCube();
    const auto before = mesh_test::SaveBytes(*surface);
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, true).welded, 0);
    SelectAll(*surface);
    // A second snapshot is needed because selection flags are part of the saved bytes, as the last
    // check shows. Comparing with the first would report a change that came from selecting.
    const auto selected = mesh_test::SaveBytes(*surface);
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, true).welded, 0);
    EXPECT_EQ(W::WeldSelected(*surface, 0.001, false).welded, 0);
    EXPECT_EQ(mesh_test::SaveBytes(*surface), selected);
    EXPECT_NE(before, selected);
}

// Random clusters of near points with random selections and rings: the grid search gives exactly
// the surface the pairwise comparison gives, in both modes.
TEST(QorPolyVertexWeldFuzz, GridSearchMatchesThePairwiseWeld) {
    // A fixed seed repeats the same run. The standard library's distributions may produce other
    // numbers on another platform, which is harmless here because both welds receive the same
    // mesh.
    std::mt19937 random(89017u);
    for (int round = 0; round < 40; ++round) {
        const int32_t count = 30 + static_cast<int32_t>(random() % 300);
        std::uniform_real_distribution<double> centre(-1.0, 1.0);
        // The offsets reach 0.002 either way, close to the radii of 0.001 to 0.003 used below, so
        // pairs fall on both sides of the limit.
        std::uniform_real_distribution<double> jitter(-0.002, 0.002);
        std::vector<QorVector> points;
        // About one centre for every four points, which makes crowded neighbourhoods where the
        // order of merging affects the result.
        std::vector<QorVector> centres(static_cast<size_t>(count / 4 + 1));
        for (QorVector& c : centres)
            c = QorVector(centre(random), centre(random), centre(random), 1.0);
        for (int32_t i = 0; i < count; ++i) {
            const QorVector& c = centres[random() % centres.size()];
            // Some exact duplicates, some on a coarse lattice for ties at the radius.
            const int kind = static_cast<int>(random() % 4);
            // Kinds 0 and 3 leave the point exactly on its centre and so produce the duplicates.
            QorVector p = c;
            if (kind == 1)
                p = QorVector(c.x + jitter(random), c.y + jitter(random), c.z + jitter(random), 1.0);
            else if (kind == 2)
                p = QorVector(c.x + 0.001 * static_cast<double>(random() % 3), c.y, c.z, 1.0);
            points.push_back(p);
        }
        std::vector<std::array<int32_t, 3>> triangles;
        // Points left over after the last full triple stay in no triangle. With 31 points the last
        // triple is 27, 28, 29 and vertex 30 is unused.
        for (int32_t i = 0; i + 2 < count; i += 3)
            triangles.push_back({i, i + 1, i + 2});
        auto grid = MakeMesh(points, triangles, {});
        for (int32_t v = 0; v < count; ++v) {
            if (random() % 5 != 0)
                grid->GetVertices()[static_cast<size_t>(v)].flags |= mesh_test::kSelected;
            // The partner is drawn from all vertices, so rings can join distant or unselected ones
            // and the weld has to cope with links it did not make.
            if (random() % 7 == 0)
                grid->LinkVertices(v, static_cast<int32_t>(random() % static_cast<uint32_t>(count)));
        }
        const bool combine = round % 2 == 0;
        // Every fifth round uses radius zero, where only exact duplicates weld. Otherwise the
        // radius cycles through 0.001, 0.002 and 0.003; round 7, for example, gets 0.002.
        const double radius = round % 5 == 4 ? 0.0 : 0.001 * static_cast<double>(1 + round % 3);
        // Cloning must come before either weld, since both alter their surface in place.
        std::unique_ptr<QorSurfacePolygonal> pairwise(grid->Clone());
        const W::Result a = W::WeldSelected(*grid, radius, combine);
        const W::Result b = W::WeldSelectedPairwise(*pairwise, radius, combine);
        EXPECT_EQ(a.welded, b.welded) << round;
        EXPECT_EQ(a.removed, b.removed) << round;
        EXPECT_EQ(mesh_test::SaveBytes(*grid), mesh_test::SaveBytes(*pairwise)) << round;
        EXPECT_TRUE(RingsAreSound(*grid)) << round;
        // Combining repoints edge ends, which can turn two different edges into the same pair:
        // once 3 is merged into 1, edges 1-2 and 3-2 are one.
        if (combine) {
            EXPECT_TRUE(EdgesAreUnique(grid->GetTriangleEdges())) << round;
            EXPECT_TRUE(EdgesAreUnique(grid->GetFaceEdges())) << round;
        }
    }
}

// Strips of quads whose seams repeat their neighbours' vertices, with some mixed triangle faces,
// random selections and rings across the seams: the in-place compaction of the grid weld gives the
// very bytes of the reference's renumbering (quad corners, face edges and rings included).
TEST(QorPolyVertexWeldFuzz, InPlaceCompactionMatchesTheRenumberingOnSeamedQuads) {
    std::mt19937 random(75089u);
    for (int round = 0; round < 24; ++round) {
        const int32_t strips = 2 + static_cast<int32_t>(random() % 3);
        const int32_t columns = 1 + static_cast<int32_t>(random() % 4);
        const int32_t rows = 1 + static_cast<int32_t>(random() % 5);
        const int32_t perStrip = (columns + 1) * (rows + 1);
        std::vector<QorVector> points;
        std::vector<std::array<int32_t, 3>> triangles;
        std::vector<mesh_test::Quad> quads;
        for (int32_t s = 0; s < strips; ++s) {
            const int32_t base = s * perStrip;
            // The last column of a strip repeats the first of the next. The column number is
            // summed as an integer before scaling, so both copies get the same double: with 3
            // columns, strip 0 column 3 and strip 1 column 0 both give 0.01 * 3.
            for (int32_t r = 0; r <= rows; ++r)
                for (int32_t c = 0; c <= columns; ++c)
                    points.push_back(QorVector(0.01 * (s * columns + c), 0.01 * r, 0.0, 1.0));
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < columns; ++c) {
                    // a is the cell's corner in this row and d the one above it. With 2 columns,
                    // base 0, row 1 and column 0, a is 3 and d is 6, so the cell is 3, 4, 7, 6.
                    const int32_t a = base + r * (columns + 1) + c;
                    const int32_t d = a + columns + 1;
                    // About a quarter of the cells become two triangles with the same winding as
                    // the quad, so faces of three and four corners occur in one mesh.
                    if (random() % 4 == 0) {
                        triangles.push_back({a, a + 1, d + 1});
                        triangles.push_back({a, d + 1, d});
                    } else {
                        quads.push_back({a, a + 1, d + 1, d});
                    }
                }
        }
        auto grid = MakeMesh(points, triangles, quads);
        const auto count = static_cast<int32_t>(points.size());
        for (int32_t v = 0; v < count; ++v) {
            if (random() % 6 != 0)
                grid->GetVertices()[static_cast<size_t>(v)].flags |= mesh_test::kSelected;
            if (random() % 5 == 0)
                grid->LinkVertices(v, static_cast<int32_t>(random() % static_cast<uint32_t>(count)));
        }
        const bool combine = round % 3 != 0;
        // A radius of 0.001 reaches only the repeated seam points. Every fourth round uses 0.01,
        // the grid spacing itself, so neighbours within a strip can weld too and quads can lose
        // corners.
        const double radius = round % 4 == 3 ? 0.01 : 0.001;
        std::unique_ptr<QorSurfacePolygonal> reference(grid->Clone());
        const W::Result a = W::WeldSelected(*grid, radius, combine);
        const W::Result b = W::WeldSelectedPairwise(*reference, radius, combine);
        EXPECT_EQ(a.removed, b.removed) << round;
        EXPECT_EQ(mesh_test::SaveBytes(*grid), mesh_test::SaveBytes(*reference)) << round;
        EXPECT_TRUE(RingsAreSound(*grid)) << round;
        // Checked in both modes: after indices move, the polygon faces must still describe the
        // same area as the triangles.
        EXPECT_TRUE(mesh_test::FacesCoverTriangles(*grid)) << round;
    }
}

} // namespace
