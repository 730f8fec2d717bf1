/*
 * Checks how the editor tools measure distances from a selection and how they reshape meshes and
 * NURBS control points. The distance tests build a small mesh, mark a selection, run
 * ComputeSelectionDistances and hold the result against LiteralDistances, a slow reference that
 * reads the same mesh; in both, -1 stands for a vertex no seed reaches. The shape tests follow the
 * order of a drag: a Begin call records the start shape, then ApplyToVertex or ApplyToControlPoint
 * runs index by index, and the new positions are compared with worked numbers. Noise also takes a
 * DragStep in between, which sets its draw counter back.
 */
#include "QorFakeEditorView.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include "modifiers/QorModifierNoise.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "raster/tools/QorEditorToolMultipurpose.h"
#include "raster/tools/QorEditorToolNoise.h"
#include "raster/tools/QorEditorToolSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr uint32_t kEditSelected = QorEditorTool::kFlagEditSelected;

// A 3 × 3 grid of unit quads in z = 0 whose middle column of vertices is split into two coincident
// copies (a seam: no edge crosses it, the rings join it), and a triangle far away that no edge
// reaches. Vertices 0 .. 15 are the grid x + 4y, 16 .. 19 the second copies of column x = 1.
std::unique_ptr<QorSurfacePolygonal> MakeSeamGrid() {
    std::vector<QorVector> points;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            points.push_back(QorVector(x, y, 0, 1));
    for (int y = 0; y < 4; ++y)
        points.push_back(QorVector(1, y, 0, 1));
    points.push_back(QorVector(10, 10, 0, 1));
    points.push_back(QorVector(11, 10, 0, 1));
    points.push_back(QorVector(10, 11, 0, 1));
    const auto at = [](int x, int y) { return x + 4 * y; };
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y < 3; ++y) {
        quads.push_back({at(0, y), at(1, y), at(1, y + 1), at(0, y + 1)});
        // The quads right of the seam use the second copies.
        quads.push_back({16 + y, at(2, y), at(2, y + 1), 16 + y + 1});
        quads.push_back({at(2, y), at(3, y), at(3, y + 1), at(2, y + 1)});
    }
    auto mesh = mesh_test::MakeMesh(points, {{20, 21, 22}}, quads);
    // Each pair becomes its own ring of two, such as 16 with 1 and 19 with 13. The links are the
    // only way along edges from the left column of quads to the rest of the grid.
    for (int y = 0; y < 4; ++y)
        mesh->LinkVertices(16 + y, at(1, y));
    return mesh;
}

// Collects the ring that v belongs to, v itself included: four linked copies give a ring of four.
// LiteralDistances relies on this, because a write to the ring must also reach v, even when v has
// no copies.
std::vector<int32_t> Ring(const QorSurfacePolygonal& s, int32_t v) {
    std::vector<int32_t> ring;
    for (int32_t n = 0; n < s.GetLinkedVertexCount(v); ++n)
        ring.push_back(s.GetLinkedVertex(v, n));
    return ring;
}

// The passes over the triangle edges as written, each assignment going to the whole ring, then
// each vertex taking its ring's smallest distance; or the nearest seed, straight.
std::vector<double> LiteralDistances(QorSurfacePolygonal& s, bool alongEdges, int32_t mode) {
    const int32_t count = s.GetVertexCount();
    std::vector<uint8_t> seed(static_cast<size_t>(count), 0);
    const auto seedRing = [&](int32_t v) {
        for (const int32_t r : Ring(s, v))
            seed[static_cast<size_t>(r)] = 1;
    };
    // Mode 1 marks the selected vertex alone and not its ring. Its coincident copies still come
    // out at 0: ringMin spreads the value when going along edges, and the straight branch measures
    // a length of 0 between equal positions.
    if (mode == 1)
        for (int32_t v = 0; v < count; ++v)
            seed[static_cast<size_t>(v)] = (s.GetVertices()[static_cast<size_t>(v)].flags & kEditSelected) != 0;
    if (mode == 2)
        for (const QorPolyEdge& e : s.GetFaceEdges())
            if ((e.flags & kEditSelected) != 0)
                for (const int32_t v : e.vertices)
                    seedRing(v);
    if (mode == 3)
        for (const QorPolyTriangle& t : s.GetTriangles())
            if ((t.flags & kEditSelected) != 0)
                for (const int32_t v : t.vertices)
                    seedRing(v);
    if (mode == 4)
        for (const QorPolyFace& f : s.GetFaces())
            if ((f.flags & kEditSelected) != 0)
                for (int k = 0; k < (f.IsQuad() ? 4 : 3); ++k)
                    seedRing(f.vertices[k]);
    // -1 means not reached yet. Lengths are never negative, so it can't be confused with a
    // distance, but it has to be tested before a comparison: as a plain number it would win
    // against every real distance.
    std::vector<double> d(static_cast<size_t>(count), -1.0);
    for (int32_t v = 0; v < count; ++v)
        if (seed[static_cast<size_t>(v)] != 0)
            d[static_cast<size_t>(v)] = 0.0;
    const auto pos = [&](int32_t v) { return s.GetVertices()[static_cast<size_t>(v)].position; };
    // Takes the smallest reached value in the ring, or -1 when no copy has one. The copies can
    // differ: in mode 1 one copy starts at 0 while its twin is still at -1.
    const auto ringMin = [&](int32_t v) {
        double best = -1.0;
        for (const int32_t r : Ring(s, v))
            if (d[static_cast<size_t>(r)] != -1.0 && (best == -1.0 || d[static_cast<size_t>(r)] < best))
                best = d[static_cast<size_t>(r)];
        return best;
    };
    const auto setRing = [&](int32_t v, double value) {
        for (const int32_t r : Ring(s, v))
            d[static_cast<size_t>(r)] = value;
    };
    if (alongEdges) {
        // Repeats whole passes until one changes nothing. A change either reaches a ring for the
        // first time or strictly lowers its value, so an edge of zero length or two equal paths
        // can't keep the loop running.
        for (bool changed = true; changed;) {
            changed = false;
            for (const QorPolyEdge& e : s.GetTriangleEdges()) {
                const int32_t a = e.vertices[0], b = e.vertices[1];
                const double g = ringMin(a), h = ringMin(b);
                // Neither end is reached yet. The edge gets another try in the next pass, which
                // follows whenever something else changed in this one.
                if (g == -1.0 && h == -1.0)
                    continue;
                const QorVector pa = pos(a), pb = pos(b);
                const double l = std::sqrt((pa.x - pb.x) * (pa.x - pb.x) + (pa.y - pb.y) * (pa.y - pb.y) +
                                           (pa.z - pb.z) * (pa.z - pb.z));
                if (g == -1.0) {
                    setRing(a, h + l);
                    changed = true;
                } else if (h == -1.0) {
                    setRing(b, g + l);
                    changed = true;
                } else {
                    // At most one of the two tests can hold, as l is not negative: with g = 1, h =
                    // 4 and l = 2 the first asks for 3 < 4 and the second for 6 < 1. So it does no
                    // harm that h is out of date after the write.
                    if (g + l < h) {
                        setRing(b, g + l);
                        changed = true;
                    }
                    if (h + l < g) {
                        setRing(a, h + l);
                        changed = true;
                    }
                }
            }
        }
        std::vector<double> out(d.size());
        for (int32_t v = 0; v < count; ++v)
            out[static_cast<size_t>(v)] = ringMin(v);
        return out;
    }
    // Seeds keep their 0 from d, and a mesh without seeds comes back as -1 throughout. The other
    // vertices are measured against every seed whether or not edges join them, which is why the
    // loose triangle gets a distance here.
    std::vector<double> out = d;
    for (int32_t v = 0; v < count; ++v) {
        if (seed[static_cast<size_t>(v)] != 0)
            continue;
        for (int32_t w = 0; w < count; ++w)
            if (seed[static_cast<size_t>(w)] != 0) {
                const QorVector a = pos(v), b = pos(w);
                const double l =
                    std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                if (out[static_cast<size_t>(v)] == -1.0 || l < out[static_cast<size_t>(v)])
                    out[static_cast<size_t>(v)] = l;
            }
    }
    return out;
}

// Selects one element of the mode: vertex 13 (x 1, y 3, left of the seam), the first face edge
// that touches vertex 5, the triangle 2, the face 4.
void SelectForMode(QorSurfacePolygonal& s, int32_t mode) {
    if (mode == 1)
        s.GetVertices()[13].flags |= kEditSelected;
    if (mode == 2)
        for (QorPolyEdge& e : s.GetFaceEdges())
            if (e.vertices[0] == 5 || e.vertices[1] == 5) {
                e.flags |= kEditSelected;
                break;
            }
    if (mode == 3)
        s.GetTriangles()[2].flags |= kEditSelected;
    if (mode == 4)
        s.GetFaces()[4].flags |= kEditSelected;
}

} // namespace

TEST(QorEditorToolDistances, MatchTheLiteralPassesForEverySeedMode) {
    for (const bool alongEdges : {true, false})
        for (int32_t mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "along edges " << alongEdges << " mode " << mode);
            std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
            SelectForMode(*s, mode);
            QorEditorTool tool;
            tool.ComputeSelectionDistances(*s, alongEdges, mode);
            // The reference runs after the tool and on the same mesh. Had the tool cleared the
            // selection, the reference would find no seed and return -1 everywhere, so the
            // comparison also guards the flags.
            const std::vector<double> expected = LiteralDistances(*s, alongEdges, mode);
            const std::vector<double>& got = tool.GetDistances();
            ASSERT_EQ(got.size(), expected.size());
            for (size_t v = 0; v < got.size(); ++v)
                EXPECT_NEAR(got[v], expected[v], 1e-12) << "vertex " << v;
            // The seed mark is gone, the selection stays.
            for (const QorPolyVertex& v : s->GetVertices())
                EXPECT_EQ(v.flags & QorEditorTool::kFlagSeed, 0u);
            // Coincident vertices are one place.
            for (int y = 0; y < 4; ++y)
                EXPECT_EQ(got[static_cast<size_t>(16 + y)], got[static_cast<size_t>(1 + 4 * y)]);
            // Only the straight measure reaches the loose triangle. In mode 1 the seed is at (1,
            // 3), so vertex 20 at (10, 10) lies sqrt(81 + 49), about 11.4, away.
            if (alongEdges)
                for (size_t v = 20; v < 23; ++v)
                    EXPECT_EQ(got[v], -1.0);
            else
                EXPECT_GT(got[20], 0.0);
        }
}

TEST(QorEditorToolDistances, EqualTheLiteralPassesToTheLastBitOnAnUnevenGrid) {
    // 24 × 24 quads with jittered heights and many seeds: paths of equal length in exact
    // arithmetic round differently, so only the same minimum over the same sums agrees bit for bit.
    std::mt19937 random(2718);
    // The generator has a fixed seed, but the standard distributions may turn it into other
    // numbers with another standard library. The checks therefore compare two computations on the
    // same grid and name no expected value.
    std::uniform_real_distribution<double> height(-0.3, 0.3);
    const int side = 25;
    std::vector<QorVector> points;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            points.push_back(QorVector(x * 0.1, y * 0.1, height(random), 1));
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = x + side * y;
            quads.push_back({a, a + 1, a + side + 1, a + side});
        }
    std::unique_ptr<QorSurfacePolygonal> grid = mesh_test::MakeMesh(points, {}, quads);
    std::uniform_int_distribution<int> pick(0, side * side - 1);
    for (int k = 0; k < 12; ++k)
        grid->GetVertices()[static_cast<size_t>(pick(random))].flags |= kEditSelected;
    for (const bool alongEdges : {true, false}) {
        SCOPED_TRACE(alongEdges);
        QorEditorTool tool;
        tool.ComputeSelectionDistances(*grid, alongEdges, 1);
        const std::vector<double> expected = LiteralDistances(*grid, alongEdges, 1);
        ASSERT_EQ(tool.GetDistances().size(), expected.size());
        for (size_t v = 0; v < expected.size(); ++v)
            EXPECT_EQ(tool.GetDistances()[v], expected[v]) << "vertex " << v;
    }
}

TEST(QorEditorToolDistances, AToolKeptBetweenCallsAnswersAsAFreshOne) {
    // The search keeps its working arrays between calls: a larger mesh before a smaller one, or a
    // seam mesh with rings after either, must leave nothing behind.
    std::mt19937 random(314);
    std::uniform_real_distribution<double> height(-0.2, 0.2);
    const auto uneven = [&](int side) {
        std::vector<QorVector> points;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                points.push_back(QorVector(x * 0.1, y * 0.1, height(random), 1));
        std::vector<mesh_test::Quad> quads;
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x)
                quads.push_back({x + side * y, x + 1 + side * y, x + 1 + side * (y + 1), x + side * (y + 1)});
        std::unique_ptr<QorSurfacePolygonal> grid = mesh_test::MakeMesh(points, {}, quads);
        std::uniform_int_distribution<int> pick(0, side * side - 1);
        for (int k = 0; k < 5; ++k)
            grid->GetVertices()[static_cast<size_t>(pick(random))].flags |= kEditSelected;
        return grid;
    };
    // The vertex counts run 400, 23, 49, 23 and 144, so the kept tool meets both shrinking and
    // growing meshes. Entries left from a longer mesh, or ring data from a seam grid, would show
    // up as wrong distances.
    std::vector<std::unique_ptr<QorSurfacePolygonal>> meshes;
    meshes.push_back(uneven(20));
    meshes.push_back(MakeSeamGrid());
    meshes.back()->GetVertices()[0].flags |= kEditSelected;
    meshes.push_back(uneven(7));
    meshes.push_back(MakeSeamGrid());
    meshes.back()->GetVertices()[14].flags |= kEditSelected;
    meshes.push_back(uneven(12));
    QorEditorTool kept;
    for (size_t m = 0; m < meshes.size(); ++m) {
        SCOPED_TRACE(testing::Message() << "mesh " << m);
        kept.ComputeSelectionDistances(*meshes[m], true, 1);
        // A mismatch with the fresh tool points to data kept between calls; a mismatch with the
        // reference alone points to the search itself.
        QorEditorTool fresh;
        fresh.ComputeSelectionDistances(*meshes[m], true, 1);
        ASSERT_EQ(kept.GetDistances().size(), fresh.GetDistances().size());
        for (size_t v = 0; v < fresh.GetDistances().size(); ++v)
            EXPECT_EQ(kept.GetDistances()[v], fresh.GetDistances()[v]) << "vertex " << v;
        const std::vector<double> expected = LiteralDistances(*meshes[m], true, 1);
        for (size_t v = 0; v < expected.size(); ++v)
            EXPECT_EQ(kept.GetDistances()[v], expected[v]) << "vertex " << v;
    }
}

TEST(QorEditorToolDistances, CrossTheSeamThroughTheRings) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
    s->GetVertices()[0].flags |= kEditSelected;
    QorEditorTool tool;
    // The path runs from 0 to 1, on to 16 through the ring at no cost, then to 2 and 3, which adds
    // up to 1 + 0 + 1 + 1 = 3.
    tool.ComputeSelectionDistances(*s, true, 1);
    // From (0, 0) to (3, 0) along the bottom row, over the seam at x = 1.
    EXPECT_NEAR(tool.GetDistances()[3], 3.0, 1e-12);
    EXPECT_NEAR(tool.GetDistances()[16], 1.0, 1e-12);
    // No seed, no mode: everything unreached.
    QorEditorTool none;
    // Vertex 0 is still selected here. Mode 9 names none of the four element kinds, so the flag is
    // not taken as a seed and both measures give -1.
    none.ComputeSelectionDistances(*s, true, 9);
    EXPECT_TRUE(
        std::all_of(none.GetDistances().begin(), none.GetDistances().end(), [](double d) { return d == -1.0; }));
    none.ComputeSelectionDistances(*s, false, 9);
    EXPECT_EQ(none.GetDistances()[5], -1.0);
}

TEST(QorEditorToolDistances, AFanOfCopiesAroundOneCornerIsOnePlace) {
    // Four triangles around the origin, each with its own copy of the shared corner (0 .. 3) and
    // the copies linked into one ring of four; no edge joins two triangles. From the far corner of
    // the first triangle every other triangle is reached through the ring at no cost.
    std::vector<QorVector> points(4, QorVector(0, 0, 0, 1));
    std::vector<std::array<int32_t, 3>> triangles;
    for (int k = 0; k < 4; ++k) {
        const double a = k * 3.141592653589793 / 2.0;
        points.push_back(QorVector(std::cos(a), std::sin(a), 0.25 * k, 1));
        points.push_back(QorVector(std::cos(a + 1.0), std::sin(a + 1.0), 0.5, 1));
        triangles.push_back({k, 4 + 2 * k, 5 + 2 * k});
    }
    std::unique_ptr<QorSurfacePolygonal> fan = mesh_test::MakeMesh(points, triangles, {});
    for (int32_t k = 1; k < 4; ++k)
        fan->LinkVertices(k, 0);
    ASSERT_EQ(Ring(*fan, 2).size(), 4u);
    fan->GetVertices()[4].flags |= kEditSelected;
    QorEditorTool tool;
    tool.ComputeSelectionDistances(*fan, true, 1);
    const std::vector<double> expected = LiteralDistances(*fan, true, 1);
    ASSERT_EQ(tool.GetDistances().size(), expected.size());
    for (size_t v = 0; v < expected.size(); ++v)
        EXPECT_EQ(tool.GetDistances()[v], expected[v]) << "vertex " << v;
    // Vertex 4 lies at (1, 0, 0), exactly 1 from the origin, so each copy must hold 1.0 to the
    // last bit and no rounding margin is needed.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(tool.GetDistances()[static_cast<size_t>(k)], 1.0) << "copy " << k;
    // Vertex 10 belongs to the fourth triangle and stands 0.75 above the origin's plane. Its spoke
    // is sqrt(1 + 0.5625) = 1.25 long, so the path comes to about 1 + 1.25 = 2.25.
    EXPECT_GT(tool.GetDistances()[10], 1.0);
}

TEST(QorEditorToolDistances, ABrokenRingLinkIsNoPath) {
    // A ring link that leads out of the mesh (a damaged file) is passed over.
    std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
    s->GetVertices()[0].flags |= kEditSelected;
    s->GetVertices()[7].next = 999;
    s->GetVertices()[20].next = -5;
    QorEditorTool tool;
    tool.ComputeSelectionDistances(*s, true, 1);
    // The way along the bottom row uses the intact ring of 1 and 16 and does not pass vertex 7, so
    // the damage must not change it. Vertex 20 has to stay unreached instead of picking up a value
    // through its bad link.
    EXPECT_NEAR(tool.GetDistances()[3], 3.0, 1e-12);
    EXPECT_EQ(tool.GetDistances()[20], -1.0);
}

// The press copies the vertex list alone: the distances still come from the surface's lists, the
// seed marks never reach the surface, and a kept tool's next press on a larger mesh copies it whole.
TEST(QorEditorToolMagnet, PressCopiesTheVerticesAloneAndMeasuresOverTheSurfacesLists) {
    QorEditorToolMagnet magnet;
    // A press on a smaller mesh first: the kept copy must grow.
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeCube();
    magnet.BeginPolygonal(MatrixIdentity(), *cube);
    ASSERT_EQ(magnet.GetPolygonalCopy()->GetVertexCount(), cube->GetVertexCount());
    for (const bool alongEdges : {true, false})
        for (int32_t mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "along edges " << alongEdges << " mode " << mode);
            std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
            SelectForMode(*s, mode);
            const std::vector<QorPolyVertex> before = s->GetVertices();
            magnet.space = alongEdges ? QorEditorToolMagnet::kSpaceEdges : QorEditorToolMagnet::kSpaceStraight;
            magnet.elementMode = mode;
            magnet.BeginPolygonal(MatrixIdentity(), *s);
            const std::vector<double> expected = LiteralDistances(*s, alongEdges, mode);
            ASSERT_EQ(magnet.GetDistances().size(), expected.size());
            for (size_t v = 0; v < expected.size(); ++v)
                EXPECT_NEAR(magnet.GetDistances()[v], expected[v], 1e-12) << "vertex " << v;
            for (size_t v = 0; v < before.size(); ++v)
                EXPECT_EQ(s->GetVertices()[v].flags, before[v].flags) << "vertex " << v;
            const QorSurfacePolygonal* copy = magnet.GetPolygonalCopy();
            ASSERT_NE(copy, nullptr);
            // Without triangles or faces the copy can't tell which vertices are joined by edges,
            // so the distances checked above need the surface's own lists. The ring links do
            // survive, as next is part of each vertex.
            EXPECT_EQ(copy->GetTriangleCount(), 0);
            EXPECT_EQ(copy->GetFaceCount(), 0);
            ASSERT_EQ(copy->GetVertexCount(), s->GetVertexCount());
            for (size_t v = 0; v < before.size(); ++v) {
                EXPECT_EQ(copy->GetVertices()[v].flags, before[v].flags) << "vertex " << v;
                EXPECT_EQ(copy->GetVertices()[v].position.x, before[v].position.x) << "vertex " << v;
                EXPECT_EQ(copy->GetVertices()[v].next, before[v].next) << "vertex " << v;
            }
        }
}

TEST(QorEditorToolMagnet, MovesTheSelectionWholeAndItsSurroundingsByTheFalloff) {
    QorFakeEditorView view;
    std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
    s->GetVertices()[5].flags |= kEditSelected;
    QorEditorToolMagnet magnet;
    magnet.elementMode = 1;
    magnet.range = 1.5;
    magnet.BeginPolygonal(MatrixIdentity(), *s);
    const QorVector v(0.0, 0.0, 2.0, 0.0);
    // Hands the tool the total move since the press, then visits the vertices. The loop goes two
    // indices past the last vertex, to 23 and 24, which the tool has to pass over. The amount
    // stays at 0.0, since the move comes from moveVector.
    const auto step = [&](const QorVector& total) {
        magnet.moveVector = total;
        for (int32_t i = 0; i < s->GetVertexCount() + 2; ++i)
            magnet.ApplyToVertex(&view, s.get(), i, 0.0, 0);
    };
    step(v);
    EXPECT_EQ(s->GetVertices()[5].position.z, 2.0);
    // Distance 1 at range 1.5 with the root falloff: 1 - (1 / 1.5)^2.
    EXPECT_NEAR(s->GetVertices()[4].position.z, 2.0 * (1.0 - 4.0 / 9.0), 1e-12);
    // Vertex 15 at (3, 3) is about 2.83 from the seed at (1, 1), beyond the range of 1.5. The
    // loose triangle must stay too, whether it counts as far off or as -1: an unreached vertex
    // must not pass for a near one.
    EXPECT_EQ(s->GetVertices()[15].position.z, 0.0);
    EXPECT_EQ(s->GetVertices()[20].position.z, 0.0);
    const std::vector<QorPolyVertex> once = s->GetVertices();

    // Four steps of a quarter, each handed the total so far, end where one step does.
    std::unique_ptr<QorSurfacePolygonal> t = MakeSeamGrid();
    t->GetVertices()[5].flags |= kEditSelected;
    magnet.BeginPolygonal(MatrixIdentity(), *t);
    // The totals are 0.5, 1, 1.5 and 2. Each step must start again from the shape at the press;
    // adding to the last result would lift vertex 5 by 5 instead of 2.
    for (int k = 1; k <= 4; ++k) {
        magnet.moveVector = QorVector(0.0, 0.0, 0.5 * k, 0.0);
        for (int32_t i = 0; i < t->GetVertexCount(); ++i)
            magnet.ApplyToVertex(&view, t.get(), i, 0.0, 0);
    }
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_NEAR(t->GetVertices()[i].position.z, once[i].position.z, 1e-12) << i;

    // At the range, or with no falloff, nothing moves.
    for (const auto& [range, falloff] : {std::pair{1.0, 1}, std::pair{1.5, 0}}) {
        std::unique_ptr<QorSurfacePolygonal> u = MakeSeamGrid();
        u->GetVertices()[5].flags |= kEditSelected;
        magnet.range = range;
        magnet.falloff = falloff;
        magnet.BeginPolygonal(MatrixIdentity(), *u);
        magnet.moveVector = v;
        for (int32_t i = 0; i < u->GetVertexCount(); ++i)
            magnet.ApplyToVertex(&view, u.get(), i, 0.0, 0);
        // Vertex 4 is 1 away, so at range 1.0 its weight is 1 - (1 / 1)^2 = 0. The selected vertex
        // still moves by the full 2.0 there, while falloff 0 holds even that vertex in place.
        EXPECT_EQ(u->GetVertices()[4].position.z, 0.0);
        EXPECT_EQ(u->GetVertices()[5].position.z, falloff == 0 ? 0.0 : 2.0);
    }
}

TEST(QorEditorToolNoise, ReplaysTheSequenceAndMovesAlongTheNormal) {
    const double raw[] = {0.7479171184822917, -0.3626542454585433, -0.8566900389268994, -0.34480129648};
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(QorModifierNoise::RawRandom(n), raw[n], n < 3 ? 1e-15 : 1e-10) << n;
    QorEditorToolNoise noise;
    // No press has come before this step. One value can still be drawn after it, and further draws
    // give 0.0.
    noise.DragStep(nullptr, 1.0, false);
    EXPECT_NEAR(noise.NextRandom(), raw[0], 1e-15);
    for (int n = 1; n < 4; ++n)
        EXPECT_EQ(noise.NextRandom(), 0.0);
    noise.DragStep(nullptr, 1.0, false);
    EXPECT_EQ(noise.drawCounter, 0);

    QorFakeEditorView view;
    // Runs one whole drag on a new cube. The vertices are visited in index order because values
    // are handed out in the order of the draws; another order would give vertex k a different
    // value.
    const auto drag = [&](int32_t type, double amount) {
        std::unique_ptr<QorSurfacePolygonal> s = mesh_test::MakeCube();
        noise.deformationType = type;
        noise.BeginPolygonal(MatrixIdentity(), *s);
        noise.DragStep(&view, amount, false);
        for (int32_t v = 0; v < s->GetVertexCount(); ++v)
            noise.ApplyToVertex(&view, s.get(), v, amount, 0);
        return s;
    };
    // With a rate of 2.0 and an amount of 0.5 the expected scale is 1.0, so the shifts below are
    // simply the drawn value less the centre 0.5.
    noise.minimum = -1.0;
    noise.rate = 2.0;
    const std::unique_ptr<QorSurfacePolygonal> start = mesh_test::MakeCube();
    {
        SCOPED_TRACE("type 0: vertex k takes value k along its normal");
        const std::unique_ptr<QorSurfacePolygonal> s = drag(0, 0.5);
        for (int32_t k = 0; k < 8; ++k) {
            const QorPolyVertex& a = s->GetVertices()[static_cast<size_t>(k)];
            const QorPolyVertex& b = start->GetVertices()[static_cast<size_t>(k)];
            // Vertex 0 draws 0.7479 and moves 0.2479 along its normal; vertex 1 draws -0.3627 and
            // moves 0.8627 against it.
            const double d = (std::clamp(QorModifierNoise::RawRandom(k), -1.0, 1.0) - 0.5) * 1.0;
            EXPECT_NEAR(a.position.x, b.position.x + b.normal.x * d, 1e-12);
            EXPECT_NEAR(a.position.z, b.position.z + b.normal.z * d, 1e-12);
            EXPECT_EQ(a.normal.x, b.normal.x);
            EXPECT_EQ(a.normal.z, b.normal.z);
        }
        // A second drag on an equal cube must repeat the first to the last bit, which holds only
        // if the sequence starts anew instead of going on.
        const std::unique_ptr<QorSurfacePolygonal> again = drag(0, 0.5);
        for (int32_t k = 0; k < 8; ++k)
            EXPECT_EQ(again->GetVertices()[static_cast<size_t>(k)].position.y,
                      s->GetVertices()[static_cast<size_t>(k)].position.y);
    }
    {
        SCOPED_TRACE("type 1: vertex k takes values 3k to 3k + 2");
        const std::unique_ptr<QorSurfacePolygonal> s = drag(1, 0.5);
        // Each axis takes its own draw and the normal plays no part. Vertex 0 shifts by 0.2479 in
        // x, -0.8627 in y and -1.3567 in z; vertex 1 goes on with value 3.
        for (int32_t k = 0; k < 8; ++k) {
            const QorVector& a = s->GetVertices()[static_cast<size_t>(k)].position;
            const QorVector& b = start->GetVertices()[static_cast<size_t>(k)].position;
            EXPECT_NEAR(a.x, b.x + (QorModifierNoise::RawRandom(3 * k) - 0.5), 1e-12);
            EXPECT_NEAR(a.y, b.y + (QorModifierNoise::RawRandom(3 * k + 1) - 0.5), 1e-12);
            EXPECT_NEAR(a.z, b.z + (QorModifierNoise::RawRandom(3 * k + 2) - 0.5), 1e-12);
        }
    }
    // Types 2 and 7 must leave the vertices as they are and use up no value, which the counter at
    // 0 shows.
    for (const int32_t type : {2, 7}) {
        SCOPED_TRACE(type);
        const std::unique_ptr<QorSurfacePolygonal> s = drag(type, 0.5);
        for (int32_t k = 0; k < 8; ++k)
            EXPECT_EQ(s->GetVertices()[static_cast<size_t>(k)].position.x,
                      start->GetVertices()[static_cast<size_t>(k)].position.x);
        EXPECT_EQ(noise.drawCounter, 0);
    }
    // Equal thresholds: every point moves by (v - centre) · m.
    noise.deformationType = QorEditorToolNoise::kTypeNormal;
    // With both limits at 0.8 each draw is clamped to 0.8, so the result does not depend on which
    // value comes next: (0.8 - 0.5) · 1.0 = 0.3 along y, giving 1.3.
    noise.minimum = noise.maximum = 0.8;
    const QorVector moved = noise.TransformPoint(&view, QorVector(1, 1, 1, 1), QorVector(0, 1, 0, 0), 0.5, 0);
    EXPECT_NEAR(moved.y, 1.0 + 0.3 * 1.0, 1e-12);
    EXPECT_EQ(moved.w, 1.0);
    // Scaled in the usual way this amount would shift y by about 6e-9, which a double near 1 can
    // still show. Exact equality therefore means that a tiny amount is treated as no drag at all.
    EXPECT_EQ(noise.TransformPoint(&view, QorVector(1, 1, 1, 1), QorVector(0, 1, 0, 0), 1e-8, 0).y, 1.0);
}

// Beta gives the weight of one neighbour, so a vertex with n neighbours keeps 1 - n · beta of its
// own position: 0.75 for one neighbour, 0.4375 for three, 0.625 for six. With no neighbours the
// weight is 0 and the vertex stays put.
TEST(QorEditorToolSmooth, LoopWeights) {
    const std::pair<int32_t, double> cases[] = {{0, 0.0}, {1, 0.25}, {2, 0.125}, {3, 0.1875}, {6, 0.0625}};
    for (const auto& [n, beta] : cases)
        EXPECT_NEAR(QorEditorToolSmooth::Beta(n), beta, 1e-15) << n;
}

TEST(QorEditorToolSmooth, ControlPointsMoveTowardsTheirNeighbours) {
    QorFakeEditorView view;
    QorSurfaceNURBS surface(nullptr);
    // Two control points in one row: each the other's only neighbour.
    surface.AllocateControlPoints(2);
    surface.GetControlPoint(1)->SetPosition(QorVector(0, 4, 0, 1));
    surface.GetControlPoint(0)->SetPosition(QorVector(0, 0, 0, 1));
    auto* patch = new QorNURBSPatch(&surface);
    patch->AllocateControlGrid(1, 2);
    patch->SetControlIndex(0, 0, 0);
    patch->SetControlIndex(0, 1, 1);
    surface.AddPatch(patch);
    // A lone control point, in no patch.
    QorControlPoint lone;
    lone.SetPosition(QorVector(7, 7, 7, 1));
    // The weight differs from 1 on purpose of the check below: the tool writes the point back with
    // a weight of 1 even though no neighbour moves it.
    lone.w = 0.5;
    surface.GetControlPoints().push_back(lone);
    QorEditorToolSmooth smooth;
    smooth.BeginNURBS(MatrixIdentity(), surface);
    // The surface has three control points, so index 3 is one too many and must be passed over.
    for (int32_t i = 0; i < 4; ++i)
        smooth.ApplyToControlPoint(&view, &surface, i, 4.0, 0);
    // One neighbour at full strength: a quarter of the way.
    EXPECT_NEAR(surface.GetControlPoint(0)->y, 1.0, 1e-12);
    // Both points are worked out from the start shape: 4 + 0.25 · (0 - 4) = 3. If the second read
    // its neighbour after the move, at 1.0, the result would be 3.25.
    EXPECT_NEAR(surface.GetControlPoint(1)->y, 3.0, 1e-12);
    EXPECT_EQ(surface.GetControlPoint(2)->x, 7.0);
    EXPECT_EQ(surface.GetControlPoint(2)->w, 1.0);
    // A drag back below the start writes the start.
    for (int32_t i = 0; i < 3; ++i)
        smooth.ApplyToControlPoint(&view, &surface, i, -1.0, 0);
    // A negative amount counts as no smoothing, not as a push away from the neighbours, so the
    // exact start values return.
    EXPECT_EQ(surface.GetControlPoint(0)->y, 0.0);
    EXPECT_EQ(surface.GetControlPoint(1)->y, 4.0);
}

TEST(QorEditorToolSmooth, ClosedDirectionsAddTheirWrapEdges) {
    for (const int32_t typeV : {QorNURBSPatch::kClampedKnots, QorNURBSPatch::kClosedKnots}) {
        QorSurfaceNURBS surface(nullptr);
        QorNURBSPatch* patch =
            nurbs_test::AddGridPatch(surface, 3, 4, nurbs_test::FlatGrid, 2, 2, QorNURBSPatch::kClampedKnots, typeV);
        QorEditorToolSmooth smooth;
        smooth.BeginNURBS(MatrixIdentity(), surface);
        // In a clamped grid the corner (0, 0) has the neighbours (0, 1) and (1, 0). Closing the
        // direction of four points adds the edge to (0, 3), which makes three. The other direction
        // stays clamped in both rounds, so (2, 0) is not joined.
        const int32_t corner = patch->GetControlIndex(0, 0);
        const int32_t wrap = patch->GetControlIndex(0, 3);
        const auto& list = smooth.GetNeighbourList();
        // The neighbours of all points share one flat list. A point's own part starts at its
        // offset and is as long as its count, so a search has to stop there or it would run into
        // the next point's entries.
        const int32_t begin = smooth.GetNeighbourOffsets()[static_cast<size_t>(corner)];
        const int32_t count = smooth.GetNeighbourCounts()[static_cast<size_t>(corner)];
        const bool hasWrap =
            std::find(list.begin() + begin, list.begin() + begin + count, wrap) != list.begin() + begin + count;
        EXPECT_EQ(hasWrap, typeV == QorNURBSPatch::kClosedKnots);
        EXPECT_EQ(count, typeV == QorNURBSPatch::kClosedKnots ? 3 : 2);
    }
}

TEST(QorEditorToolSmooth, VerticesGatherTheirRingsNeighboursOnceAndAtMost256) {
    QorFakeEditorView view;
    // One vertex with one face-edge neighbour on each side of the seam: the seam grid's corner
    // (1, 0) and its second copy see (0, 0), (1, 1), (2, 0) and the copy's (1, 1) twin.
    std::unique_ptr<QorSurfacePolygonal> s = MakeSeamGrid();
    const std::unique_ptr<QorSurfacePolygonal> start(s->Clone());
    QorEditorToolSmooth smooth;
    smooth.BeginPolygonal(MatrixIdentity(), *s);
    smooth.ApplyToVertex(&view, s.get(), 1, 2.0, 0);
    // Neighbours (0, 0), (1, 1) and (2, 0): n = 3, w = 0.1875; their sum (3, 1, 0).
    const double w = 0.1875;
    // The x value comes to 0.4375 + 0.5625 = 1.0, and y to 0.1875. Without the ring there would be
    // two neighbours at weight 0.125 and x would be 0.875; counting both copies of (1, 1) would
    // make four neighbours.
    EXPECT_NEAR(s->GetVertices()[1].position.x, (1 - 3 * w) * 1.0 + w * 3.0, 1e-12);
    EXPECT_NEAR(s->GetVertices()[1].position.y, w * 1.0, 1e-12);
    EXPECT_EQ(s->GetVertices()[1].position.w, 1.0);
    // A negative drag writes the start back.
    smooth.ApplyToVertex(&view, s.get(), 1, -3.0, 0);
    EXPECT_EQ(s->GetVertices()[1].position.x, start->GetVertices()[1].position.x);
    EXPECT_EQ(s->GetVertices()[1].position.y, start->GetVertices()[1].position.y);

    // A fan of 300 spokes: the hub gathers 256 of them.
    std::vector<QorVector> points{QorVector(0, 0, 0, 1)};
    std::vector<std::array<int32_t, 3>> triangles;
    for (int k = 0; k < 300; ++k) {
        const double a = 2.0 * 3.141592653589793 * k / 300.0;
        points.push_back(QorVector(std::cos(a), std::sin(a), 0, 1));
        // The modulo closes the fan: the last triangle, k = 299, leads back to vertex 1, so the
        // hub has 300 different neighbours.
        triangles.push_back({0, 1 + k, 1 + (k + 1) % 300});
    }
    std::unique_ptr<QorSurfacePolygonal> fan = mesh_test::MakeMesh(points, triangles, {});
    smooth.BeginPolygonal(MatrixIdentity(), *fan);
    std::vector<int32_t> first;
    const auto& list = smooth.GetNeighbourList();
    // Rebuilds what the tool should gather: the first 256 different neighbours in list order. A
    // neighbour that the list names twice is taken once.
    for (int32_t e = 0; e < smooth.GetNeighbourCounts()[0] && first.size() < 256; ++e) {
        const int32_t u = list[static_cast<size_t>(smooth.GetNeighbourOffsets()[0] + e)];
        if (std::find(first.begin(), first.end(), u) == first.end())
            first.push_back(u);
    }
    ASSERT_EQ(first.size(), 256u);
    // The 300 spokes are spread evenly, so all their x values together would sum to about 0.
    // Leaving 44 out upsets that balance and makes the limit show. The hub itself starts at x = 0,
    // so only the weighted sum remains in its new position.
    double sx = 0.0;
    for (const int32_t u : first)
        sx += fan->GetVertices()[static_cast<size_t>(u)].position.x;
    smooth.ApplyToVertex(&view, fan.get(), 0, 2.0, 0);
    EXPECT_NEAR(fan->GetVertices()[0].position.x, QorEditorToolSmooth::Beta(256) * sx, 1e-12);
}

TEST(QorEditorToolMultipurpose, GivesBackTheStartShape) {
    QorFakeEditorView view;
    std::unique_ptr<QorSurfacePolygonal> s = mesh_test::MakeCube();
    const std::unique_ptr<QorSurfacePolygonal> start(s->Clone());
    QorEditorToolMultipurpose tool;
    tool.BeginPolygonal(MatrixIdentity(), *s);
    // Moves the vertex far off by hand, so that the start position can only come from what the
    // press recorded. The amount of 5.0 must have no influence on the result.
    s->GetVertices()[3].position = QorVector(9, 9, 9, 1);
    tool.ApplyToVertex(&view, s.get(), 3, 5.0, 0);
    EXPECT_EQ(s->GetVertices()[3].position.x, start->GetVertices()[3].position.x);
    EXPECT_NEAR(s->GetVertices()[3].normal.x, start->GetVertices()[3].normal.x, 1e-6);
}
