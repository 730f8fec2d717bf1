/*
 * Exercises extrude, inset and bevel on the selected faces of small polygonal meshes. A fixture
 * builds a mesh, a flag on its faces marks the selection, the operation rewrites the mesh in
 * place, and the test then compares counts, indices, positions or rings with what stood before.
 * ExpectSound is the structural check shared by the table test, the fan test and the seeded test,
 * and the table test recomputes both kinds of normal before calling it. State to compare with must
 * be taken before the operation runs, since faces and vertices are appended and edge lists
 * rebuilt.
 */
#include "scene/QorPolyFaceOperations.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

namespace F = QorPolyFaceOperations;
using mesh_test::MakeMesh;

// Two unit quads side by side sharing the edge 1–4 by index.
std::unique_ptr<QorSurfacePolygonal> MakeTwoAdjacentQuads() {
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(2, 0, 0, 1), QorVector(0, 1, 0, 1),
                     QorVector(1, 1, 0, 1), QorVector(2, 1, 0, 1)},
                    {}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
}

// The corners go in as a triangle instead of a quad, so the resulting face answers false to IsQuad
// and its walls number three.
std::unique_ptr<QorSurfacePolygonal> MakeOneTriangle() {
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {});
}

// A cube whose corners are rings of three coincident vertices (a texture seam at every edge).
std::unique_ptr<QorSurfacePolygonal> MakeWeldedCube() {
    // Welding links the coincident corners into rings but keeps them as separate vertices with
    // their own indices. Neighbouring sides therefore share positions and no index, which the seam
    // rows of the table rely on.
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeSplitCube();
    cube->WeldVertices(1e-6, false);
    return cube;
}

// All four corners at one point: no area, no normal.
std::unique_ptr<QorSurfacePolygonal> MakeCollapsedQuad() {
    // The four indices stay distinct although the points coincide, so by topology this is still a
    // quad and gets its four walls.
    return MakeMesh({QorVector(1, 1, 1, 1), QorVector(1, 1, 1, 1), QorVector(1, 1, 1, 1), QorVector(1, 1, 1, 1)}, {},
                    {{0, 1, 2, 3}});
}

// Three quads on the one edge 0–1 (not a manifold).
std::unique_ptr<QorSurfacePolygonal> MakeThreeQuadFan() {
    // The second quad runs along the shared edge as 1→0 and the other two as 0→1, so edge matching
    // has to work in either direction.
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1),
                     QorVector(1, -1, 0, 1), QorVector(0, -1, 0, 1), QorVector(1, 0, 1, 1), QorVector(0, 0, 1, 1)},
                    {}, {{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}});
}

enum class FaceOp { kExtrude, kInset, kBevel };

// Gives the table and the no-selection test one entry point for all three operations. Inset has no
// region mode, so the flag is dropped there and both of its values lead to the same call.
int32_t RunOperation(QorSurfacePolygonal& surface, FaceOp op, bool region) {
    switch (op) {
    case FaceOp::kExtrude:
        return F::ExtrudeFaces(surface, region);
    case FaceOp::kInset:
        return F::InsetFaces(surface);
    case FaceOp::kBevel:
        return F::BevelFaces(surface, region);
    }
    return 0;
}

// Holds absolute counts when filled by FaceCountsOf, and differences between after and before when
// it is the added field of a Row.
struct FaceCounts {
    int32_t vertices, triangles, faces, triangleEdges, faceEdges;
};

FaceCounts FaceCountsOf(const QorSurfacePolygonal& s) {
    return {s.GetVertexCount(), s.GetTriangleCount(), s.GetFaceCount(), s.GetTriangleEdgeCount(), s.GetFaceEdgeCount()};
}

// Orders the two ends of an edge, so 4–1 and 1–4 both become (1, 4). A set smaller than the list
// it came from thus reveals an edge stored twice, whichever way round.
std::set<std::pair<int32_t, int32_t>> PairSet(const std::vector<QorPolyEdge>& edges) {
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (const QorPolyEdge& e : edges)
        pairs.emplace(std::min(e.vertices[0], e.vertices[1]), std::max(e.vertices[0], e.vertices[1]));
    return pairs;
}

// Indices inside their arrays, each face over triangles of its own corners, rings that are cycles,
// each edge of the mesh exactly once in its list, no working mark and nothing that is not finite.
void ExpectSound(const QorSurfacePolygonal& s) {
    const int32_t v = s.GetVertexCount();
    const auto inside = [](int32_t i, int32_t n) { return i >= 0 && i < n; };
    for (const QorPolyVertex& vertex : s.GetVertices()) {
        EXPECT_TRUE(vertex.next == -1 || inside(vertex.next, v));
        EXPECT_EQ(vertex.flags & F::kWorkMarks, 0u);
        for (double c : {vertex.position.x, vertex.position.y, vertex.position.z, vertex.normal.x, vertex.normal.y,
                         vertex.normal.z})
            EXPECT_TRUE(std::isfinite(c));
    }
    // The count includes the vertex itself: one outside a ring gives 1, a corner of the welded
    // cube gives 3.
    for (int32_t i = 0; i < v; ++i)
        EXPECT_GE(s.GetLinkedVertexCount(i), 1);
    for (const QorPolyTriangle& t : s.GetTriangles()) {
        for (int32_t c : t.vertices)
            EXPECT_TRUE(inside(c, v));
        EXPECT_EQ(t.flags & F::kWorkMarks, 0u);
    }
    for (const QorPolyFace& face : s.GetFaces()) {
        const int32_t n = face.IsQuad() ? 4 : 3;
        // A set, so membership is 1 even for a corner that both triangles of a quad use.
        std::set<int32_t> corners(face.vertices, face.vertices + n);
        for (int32_t k = 0; k < n; ++k)
            EXPECT_TRUE(inside(face.vertices[k], v));
        for (int32_t k = 0; k < (face.IsQuad() ? 2 : 1); ++k) {
            // An assertion rather than an expectation, because the next line indexes the triangle
            // array with this value. It leaves only this function; the calling test carries on.
            ASSERT_TRUE(inside(face.triangles[k], s.GetTriangleCount()));
            for (int32_t c : s.GetTriangles()[static_cast<size_t>(face.triangles[k])].vertices)
                EXPECT_EQ(corners.count(c), 1u);
        }
        EXPECT_EQ(face.flags & F::kWorkMarks, 0u);
    }
    // The reference edge lists are built on a clone, so the surface under test keeps the lists
    // that the operation left and the two can be compared. The unique_ptr takes ownership of the
    // raw pointer that Clone returns.
    std::unique_ptr<QorSurfacePolygonal> fresh(s.Clone());
    fresh->BuildEdges();
    for (auto [list, built] : {std::pair{&s.GetTriangleEdges(), &fresh->GetTriangleEdges()},
                               std::pair{&s.GetFaceEdges(), &fresh->GetFaceEdges()}}) {
        EXPECT_EQ(PairSet(*list).size(), list->size()) << "an edge twice";
        EXPECT_EQ(PairSet(*list), PairSet(*built));
        for (const QorPolyEdge& e : *list)
            EXPECT_EQ(e.flags & F::kWorkMarks, 0u);
    }
}

// One line of the table. The fixture is a function, so a row starts from a fresh mesh, and
// newQuads plus newTriangleFaces must add up to added.faces.
struct Row {
    const char* name;
    std::function<std::unique_ptr<QorSurfacePolygonal>()> fixture;
    std::vector<int32_t> selected;
    FaceOp op;
    bool region;
    FaceCounts added;
    int32_t newQuads;
    int32_t newTriangleFaces;
};

TEST(QorPolyFaceOperations, AddedElementsByFixtureOperationAndRegion) {
    const auto quad = mesh_test::MakeQuad;
    // Walls rise on the border of what moves, two triangles each. For one quad, 4 copied corners
    // and 4 walls give 8 triangles; the face edges grow by 4 uprights and 4 top edges, and the
    // triangle edges by 4 wall diagonals more, hence 8 and 12. Two quads as a region share
    // corners, so 6 copies and 6 walls; apart, 8 and 8, with two walls on edge 1–4. The seam
    // cube's faces 2 and 3 share no index, so even as a region they give 8 and 8.
    const std::vector<Row> rows = {
        {"quad extrude", quad, {0}, FaceOp::kExtrude, false, {4, 8, 4, 12, 8}, 4, 0},
        {"quad extrude region", quad, {0}, FaceOp::kExtrude, true, {4, 8, 4, 12, 8}, 4, 0},
        {"quad inset", quad, {0}, FaceOp::kInset, false, {4, 8, 4, 12, 8}, 4, 0},
        {"quad bevel", quad, {0}, FaceOp::kBevel, false, {4, 8, 4, 12, 8}, 4, 0},
        {"triangle extrude", MakeOneTriangle, {0}, FaceOp::kExtrude, false, {3, 6, 3, 9, 6}, 3, 0},
        {"triangle inset", MakeOneTriangle, {0}, FaceOp::kInset, false, {3, 6, 3, 9, 6}, 3, 0},
        {"two quads extrude region", MakeTwoAdjacentQuads, {0, 1}, FaceOp::kExtrude, true, {6, 12, 6, 18, 12}, 6, 0},
        {"two quads extrude", MakeTwoAdjacentQuads, {0, 1}, FaceOp::kExtrude, false, {8, 16, 8, 24, 16}, 8, 0},
        {"two quads inset", MakeTwoAdjacentQuads, {0, 1}, FaceOp::kInset, false, {8, 16, 8, 24, 16}, 8, 0},
        {"two quads bevel", MakeTwoAdjacentQuads, {0, 1}, FaceOp::kBevel, false, {8, 16, 8, 24, 16}, 8, 0},
        // Six walls, one bridge quad and its two end triangles.
        {"two quads bevel region", MakeTwoAdjacentQuads, {0, 1}, FaceOp::kBevel, true, {8, 16, 9, 24, 17}, 7, 2},
        {"seam cube extrude", MakeWeldedCube, {2}, FaceOp::kExtrude, false, {4, 8, 4, 12, 8}, 4, 0},
        {"seam cube extrude region", MakeWeldedCube, {2, 3}, FaceOp::kExtrude, true, {8, 16, 8, 24, 16}, 8, 0},
        {"collapsed quad extrude", MakeCollapsedQuad, {0}, FaceOp::kExtrude, false, {4, 8, 4, 0, 0}, 4, 0},
        {"collapsed quad inset", MakeCollapsedQuad, {0}, FaceOp::kInset, false, {4, 8, 4, 0, 0}, 4, 0},
        {"collapsed quad bevel", MakeCollapsedQuad, {0}, FaceOp::kBevel, false, {4, 8, 4, 0, 0}, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QorSurfacePolygonal> s = row.fixture();
        for (int32_t f : row.selected)
            s->GetFaces()[static_cast<size_t>(f)].flags |= mesh_test::kSelected;
        const FaceCounts before = FaceCountsOf(*s);
        std::vector<QorPolyFace> oldFaces = s->GetFaces();
        // The operation reports how many faces it worked on, not how many it created.
        EXPECT_EQ(RunOperation(*s, row.op, row.region), static_cast<int32_t>(row.selected.size()));
        // Runs the new geometry through both normal passes, so that ExpectSound's finite check
        // covers the results. This matters for the collapsed quad, where a zero-length normal must
        // not turn into a NaN.
        s->ComputeTriangleNormals();
        s->ComputeVertexNormals();
        const FaceCounts after = FaceCountsOf(*s);
        EXPECT_EQ(after.vertices - before.vertices, row.added.vertices);
        EXPECT_EQ(after.triangles - before.triangles, row.added.triangles);
        EXPECT_EQ(after.faces - before.faces, row.added.faces);
        // A collapsed quad's edges are degenerate pairs: only the counts of the rest are exact.
        if (row.added.triangleEdges > 0) {
            EXPECT_EQ(after.triangleEdges - before.triangleEdges, row.added.triangleEdges);
            EXPECT_EQ(after.faceEdges - before.faceEdges, row.added.faceEdges);
        }
        int32_t quads = 0;
        int32_t triangleFaces = 0;
        // New faces are appended behind the old ones, so the indices from before.faces upwards are
        // exactly the walls and bridge pieces.
        for (int32_t f = before.faces; f < after.faces; ++f) {
            const QorPolyFace& face = s->GetFaces()[static_cast<size_t>(f)];
            // Both branches are int32_t variables, so the conditional yields the variable itself
            // and the increment lands in the chosen counter.
            ++(face.IsQuad() ? quads : triangleFaces);
            EXPECT_EQ(face.flags & mesh_test::kSelected, 0u) << "a wall is selected";
        }
        EXPECT_EQ(quads, row.newQuads);
        EXPECT_EQ(triangleFaces, row.newTriangleFaces);
        // The moved faces keep their index and selection and stand on new vertices.
        for (int32_t f : row.selected) {
            const QorPolyFace& face = s->GetFaces()[static_cast<size_t>(f)];
            EXPECT_NE(face.flags & mesh_test::kSelected, 0u);
            // Copies are appended behind the old vertices. This holds because no region in the
            // table has an inner corner; dropping one renumbers the vertices, as the seeded test
            // at the end provokes.
            for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
                EXPECT_GE(face.vertices[k], before.vertices);
        }
        ExpectSound(*s);
        // A copy of a seam corner is outside the ring; the old corners keep theirs.
        if (std::string(row.name).find("seam") != std::string::npos) {
            // The row's name switches these checks on, so a new row on the welded cube needs
            // "seam" in its name to get them.
            for (int32_t v = before.vertices; v < after.vertices; ++v) {
                EXPECT_EQ(s->GetVertices()[static_cast<size_t>(v)].next, -1);
                EXPECT_EQ(s->GetVertices()[static_cast<size_t>(v)].flags & QorPolyVertex::kFlagLinked, 0u);
            }
            for (int32_t v = 0; v < before.vertices; ++v)
                EXPECT_EQ(s->GetLinkedVertexCount(v), 3);
        }
    }
}

TEST(QorPolyFaceOperations, RegionExtrudeMovesTheSharedEdgeWithTheRegion) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeTwoAdjacentQuads();
    for (QorPolyFace& face : s->GetFaces())
        face.flags |= mesh_test::kSelected;
    F::ExtrudeFaces(*s, true);
    // The references are taken after the extrude, because appending walls may reallocate the face
    // array.
    const QorPolyFace& left = s->GetFaces()[0];
    const QorPolyFace& right = s->GetFaces()[1];
    // The shared corners are copied once.
    EXPECT_EQ(left.vertices[1], right.vertices[0]);
    // Left is 0, 1, 4, 3 and right is 1, 2, 5, 4, so old corner 4 is slot 2 of the left quad and
    // slot 3 of the right one.
    EXPECT_EQ(left.vertices[2], right.vertices[3]);
    EXPECT_EQ(F::FindEdgeInArray(s->GetFaceEdges(), s->GetFaceEdgeCount(), left.vertices[2], left.vertices[1]) >= 0,
              true);
    // A wall here would have the old edge 1–4 as its foot and keep it in the list.
    EXPECT_EQ(F::FindEdgeInArray(s->GetFaceEdges(), s->GetFaceEdgeCount(), 1, 4), -1) << "a wall on the shared edge";
}

TEST(QorPolyFaceOperations, EdgeFlagsSurviveTheRebuild) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeTwoAdjacentQuads();
    s->GetFaces()[1].flags |= mesh_test::kSelected;
    // The outer edge 0–3 of the left quad is selected; the right quad is extruded.
    const int32_t e = F::FindEdgeInArray(s->GetFaceEdges(), s->GetFaceEdgeCount(), 0, 3);
    ASSERT_GE(e, 0);
    // The edge belongs only to the quad that stays, so its vertex pair outlives the rebuild. The
    // second flag stands for a leftover working mark, which must not be carried over with the
    // selection.
    s->GetFaceEdges()[static_cast<size_t>(e)].flags |= mesh_test::kSelected | F::kInteriorMark;
    F::ExtrudeFaces(*s, false);
    // The old index e means nothing after the rebuild, so the edge is looked up again, this time
    // with its ends swapped to show that their order is irrelevant.
    const int32_t after = F::FindEdgeInArray(s->GetFaceEdges(), s->GetFaceEdgeCount(), 3, 0);
    ASSERT_GE(after, 0);
    EXPECT_EQ(s->GetFaceEdges()[static_cast<size_t>(after)].flags, mesh_test::kSelected) << "the working mark stays behind";
    EXPECT_EQ(F::FindMarkedFaceEdge(*s, 0, 3), -1);
}

TEST(QorPolyFaceOperations, InsetOfAUnitSquareHalvesTheSideAboutTheCentroid) {
    std::unique_ptr<QorSurfacePolygonal> s = mesh_test::MakeQuad();
    s->GetFaces()[0].flags |= mesh_test::kSelected;
    F::InsetFaces(*s);
    const QorPolyFace& face = s->GetFaces()[0];
    const auto at = [&](int k) { return s->GetVertices()[static_cast<size_t>(face.vertices[k])].position; };
    QorVector centre;
    // Corners move halfway to the centroid (0.5, 0.5): (0, 0) goes to (0.25, 0.25) and its
    // neighbour to (0.75, 0.25), a side of 0.5. The x values add up to 2, and 2 / 4 gives the old
    // centre.
    for (int k = 0; k < 4; ++k) {
        centre.AddTo(at(k));
        EXPECT_NEAR(QorVector::Subtract(at((k + 1) % 4), at(k)).Length(), 0.5, 1e-12);
        EXPECT_NEAR(at(k).z, 0.0, 1e-12);
    }
    EXPECT_NEAR(centre.x / 4, 0.5, 1e-12);
    EXPECT_NEAR(centre.y / 4, 0.5, 1e-12);
}

TEST(QorPolyFaceOperations, BevelOfAUnitSquareRaisesAHalfSizeCopyByTheCornerDistance) {
    std::unique_ptr<QorSurfacePolygonal> s = mesh_test::MakeQuad();
    s->GetFaces()[0].flags |= mesh_test::kSelected;
    // Copied by value before the bevel, which moves the face and changes the triangle array.
    const QorVector normal = s->GetTriangles()[0].normal;
    // The height below is read off as a dot product with this normal, which is a distance only if
    // its length is 1. In-plane offsets vanish in that product, leaving the lift of sqrt(0.25 +
    // 0.25) ≈ 0.707.
    ASSERT_NEAR(normal.Length(), 1.0, 1e-12);
    F::BevelFaces(*s, false);
    const QorPolyFace& face = s->GetFaces()[0];
    const auto at = [&](int k) { return s->GetVertices()[static_cast<size_t>(face.vertices[k])].position; };
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(QorVector::Subtract(at((k + 1) % 4), at(k)).Length(), 0.5, 1e-12);
        // Raised along the face normal by d = the centre's distance to a corner.
        EXPECT_NEAR(QorVector::Dot(QorVector::Subtract(at(k), QorVector(0.5, 0.5, 0, 1)), normal), std::sqrt(0.5),
                    1e-12);
    }
}

TEST(QorPolyFaceOperations, BevelRegionBridgesOnlyTwoCapsOfANonManifoldEdge) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeThreeQuadFan();
    for (QorPolyFace& face : s->GetFaces())
        face.flags |= mesh_test::kSelected;
    const int32_t faces = s->GetFaceCount();
    int32_t extra = 0;
    // Three caps meet at edge 0–1. Two of them are bridged and the third is reported through
    // extra. None of the three gets a wall on that edge, which is why a quad has three walls and
    // not four.
    EXPECT_EQ(F::BevelFaces(*s, true, &extra), 3);
    EXPECT_EQ(extra, 1);
    // Three walls per face, then one bridge quad with its two end triangles.
    EXPECT_EQ(s->GetFaceCount() - faces, 9 + 3);
    s->ComputeTriangleNormals();
    ExpectSound(*s);
}

TEST(QorPolyFaceOperations, NoSelectedFaceChangesNothing) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeTwoAdjacentQuads();
    // Comparing the saved bytes covers the whole stored mesh at once. The six calls run one after
    // another on the same surface, so a change made by any of them would still show at the end
    // unless a later one undid it.
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*s);
    for (FaceOp op : {FaceOp::kExtrude, FaceOp::kInset, FaceOp::kBevel})
        for (bool region : {false, true})
            EXPECT_EQ(RunOperation(*s, op, region), 0);
    EXPECT_EQ(mesh_test::SaveBytes(*s), bytes);
}

} // namespace

// A 4 × 4 grid of quads sharing their corners by index, with rings through inner vertices.
std::unique_ptr<QorSurfacePolygonal> MakeRingedGrid() {
    // Point (x, y) has index y * 5 + x, so the first quad is 0, 1, 6, 5.
    std::vector<QorVector> points;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            points.emplace_back(x, y, 0, 1);
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            quads.push_back({y * 5 + x, y * 5 + x + 1, y * 5 + x + 6, y * 5 + x + 5});
    std::unique_ptr<QorSurfacePolygonal> grid = MakeMesh(points, {}, quads);
    // Unlike welded corners, these partners stand at different points: 6 at (1, 1) and 7 at (2,
    // 1). A ring that picked up a wrong partner therefore shows in the positions. Vertex 3 lies on
    // the grid's border and cannot become an inner corner, so the last ring mixes corners that can
    // be dropped with one that cannot.
    grid->LinkVertices(6, 7);
    grid->LinkVertices(12, 18);
    grid->LinkVertices(18, 3);
    return grid;
}

// Region extrudes of seeded random face selections on a grid whose dropped inner corners sit in
// rings: after the renumbering every face stands where it stood, with sound rings and lists.
TEST(QorPolyFaceOperations, SeededRegionExtrudesOnRingsKeepEveryFaceWhereItStood) {
    // The standard fixes the sequence of mt19937 for a given seed, so a failing round can be
    // repeated.
    std::mt19937 random(87);
    int32_t dropped = 0;
    for (int round = 0; round < 60; ++round) {
        std::unique_ptr<QorSurfacePolygonal> s = round % 5 == 0 ? MakeWeldedCube() : MakeRingedGrid();
        std::vector<std::vector<QorVector>> stood;
        int32_t copies = 0;
        for (QorPolyFace& face : s->GetFaces()) {
            // Selects about three faces in four. An inner grid corner goes when all four quads
            // around it are selected, with a chance of (3/4)^4, roughly 0.32, so drops are
            // frequent.
            if (random() % 4 != 0)
                face.flags |= mesh_test::kSelected;
            std::vector<QorVector> corners;
            for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
                corners.push_back(s->GetVertices()[static_cast<size_t>(face.vertices[k])].position);
            stood.push_back(corners);
        }
        // A set of indices, because a region copies a corner shared by several selected faces
        // once.
        std::set<int32_t> selectedCorners;
        for (const QorPolyFace& face : s->GetFaces())
            if ((face.flags & mesh_test::kSelected) != 0)
                selectedCorners.insert(face.vertices, face.vertices + (face.IsQuad() ? 4 : 3));
        copies = static_cast<int32_t>(selectedCorners.size());
        const int32_t before = s->GetVertexCount();
        // Maps each position to the positions of its ring partners, itself included. Positions
        // serve as keys because the extrude may renumber vertices. Coincident vertices fall under
        // one key and their partners are merged.
        const auto ringAt = [](const QorSurfacePolygonal& mesh) {
            std::map<std::array<double, 3>, std::set<std::array<double, 3>>> rings;
            for (int32_t v = 0; v < mesh.GetVertexCount(); ++v)
                for (int32_t k = 0; k < mesh.GetLinkedVertexCount(v); ++k) {
                    const QorVector& p = mesh.GetVertices()[static_cast<size_t>(v)].position;
                    const QorVector& q =
                        mesh.GetVertices()[static_cast<size_t>(mesh.GetLinkedVertex(v, k))].position;
                    rings[{p.x, p.y, p.z}].insert({q.x, q.y, q.z});
                }
            return rings;
        };
        // Copies stand exactly on old corners, so at() finds each point; a vertex at a new
        // position would make it throw and fail the test.
        const auto ringsBefore = ringAt(*s);
        F::ExtrudeFaces(*s, true);
        // A ring only loses the corners that went: every partner stood in it before.
        for (const auto& [point, partners] : ringAt(*s))
            for (const auto& partner : partners)
                ASSERT_EQ(ringsBefore.at(point).count(partner), 1u) << round;
        // Old vertices plus one copy per selected corner, less what is there now, is the number
        // dropped. With the four quads around vertex 6 selected, 25 + 9 copies should leave 33, so
        // 1 was dropped.
        dropped += before + copies - s->GetVertexCount();
        ExpectSound(*s);
        // Only the original faces are walked; they keep their indices while walls follow behind.
        // The comparison is exact because this extrude copies corners in place and leaves the
        // moving to a later step.
        for (size_t f = 0; f < stood.size(); ++f)
            for (size_t k = 0; k < stood[f].size(); ++k) {
                const QorVector& now = s->GetVertices()[static_cast<size_t>(s->GetFaces()[f].vertices[k])].position;
                ASSERT_EQ(now.x, stood[f][k].x) << round << " " << f;
                ASSERT_EQ(now.y, stood[f][k].y) << round << " " << f;
                ASSERT_EQ(now.z, stood[f][k].z) << round << " " << f;
            }
    }
    // Without a single drop the renumbering would never have run, and the checks above would have
    // passed without testing it.
    EXPECT_GT(dropped, 0) << "no selection dropped an inner corner";
}
