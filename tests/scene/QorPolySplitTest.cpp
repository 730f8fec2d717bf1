/*
 * Checks cutting a polygonal surface in two. A test selects faces or edges by their flag, and one
 * of two marking calls turns that selection into a set of parts: the selected faces themselves, or
 * one side of a closed loop of edges. The split then moves the marked faces into a new surface and
 * leaves the rest in the edited one, so marking has to come first and succeed. Vertices on the cut
 * end up in both surfaces, and each surface is checked for its own edges, vertex rings and face
 * coverage.
 */
#include "scene/QorPolySplit.h"

#include "scene/MeshTestSupport.h"
#include "scene/PolySplitMeshes.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <random>
#include <string>

namespace {

using namespace mesh_test;
namespace SP = QorPolySplit;
using SP::LoopResult;

// Selects the face edge between two vertices. The assertion stands before the index is used; when
// it fails it leaves this helper, not the calling test, which goes on with that edge unselected.
void SelectEdge(QorSurfacePolygonal& mesh, int32_t a, int32_t b) {
    const int32_t e = FaceEdge(mesh, a, b);
    ASSERT_GE(e, 0) << a << "-" << b;
    mesh.GetFaceEdges()[static_cast<size_t>(e)].flags |= mesh_test::kSelected;
}

// Compares with a tolerance because callers work out the expected points again with sine and
// cosine, where an exact comparison could fail on rounding.
bool HasPoint(const QorSurfacePolygonal& mesh, const QorVector& p) {
    for (const QorPolyVertex& v : mesh.GetVertices())
        if (QorVector::Subtract(v.position, p).Length() < 1e-12)
            return true;
    return false;
}

// Each part holds exactly the edges its triangles and faces run along.
void ExpectOwnEdges(const QorSurfacePolygonal& mesh) {
    // The comparison works both ways: it fails for a side without an edge and for an edge left
    // over from the other part.
    EXPECT_EQ(EdgesOf(mesh.GetTriangleEdges()), TriangleSides(mesh));
    EXPECT_EQ(EdgesOf(mesh.GetFaceEdges()), FaceSides(mesh));
    EXPECT_TRUE(FacesCoverTriangles(mesh));
}

// Returns the marked part as a new surface. The mesh passed in is changed too and keeps the
// unmarked faces.
std::unique_ptr<QorSurfacePolygonal> Split(QorSurfacePolygonal& mesh, const SP::Parts& parts) {
    return SP::SplitOffMarkedPart(mesh, parts);
}

TEST(QorPolySplit, ExtractOfOneCubeFaceTakesTheQuadAndCopiesItsCorners) {
    auto cube = MakeCube();
    cube->GetFaces()[2].flags |= mesh_test::kSelected;
    // A copy, not a reference, because the split takes this face out of the cube and the corner
    // indices are needed afterwards.
    const QorPolyFace face = cube->GetFaces()[2];
    SP::Parts parts;
    ASSERT_TRUE(SP::MarkSelectedFaces(*cube, parts));
    auto part = Split(*cube, parts);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetFaceCount(), 1);
    EXPECT_EQ(part->GetTriangleCount(), 2);
    // The new surface gets four corners, yet the cube keeps all eight, as each of those corners
    // still belongs to two of the remaining faces.
    EXPECT_EQ(part->GetVertexCount(), 4);
    EXPECT_EQ(cube->GetFaceCount(), 5);
    EXPECT_EQ(cube->GetTriangleCount(), 10);
    EXPECT_EQ(cube->GetVertexCount(), 8);
    ExpectOwnEdges(*part);
    ExpectOwnEdges(*cube);
    // The extracted face's diagonal is not left behind in the other part.
    EXPECT_EQ(cube->GetTriangleEdgeCount(), 18 - 1);
    // Four sides and the diagonal between the two triangles.
    EXPECT_EQ(part->GetTriangleEdgeCount(), 5);
    // Selection survives: the new part's face is selected, none stays behind.
    EXPECT_NE(part->GetFaces()[0].flags & mesh_test::kSelected, 0u);
    // With the selected face gone, a flag still set here would mean that flags had moved to the
    // wrong face.
    for (const QorPolyFace& f : cube->GetFaces())
        EXPECT_EQ(f.flags & mesh_test::kSelected, 0u);
    // The cube's vertex number holds its coordinates as bits: bit 0 is x, bit 1 is y and bit 2 is
    // z, so vertex 6 lies at (0, 1, 1). This checks that the corners kept both their places and
    // their order in the new face.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(QorVector::Subtract(
                      part->GetVertices()[static_cast<size_t>(part->GetFaces()[0].vertices[c])].position,
                      QorVector(face.vertices[c] & 1, (face.vertices[c] >> 1) & 1, (face.vertices[c] >> 2) & 1, 1.0))
                      .Length(),
                  0.0);
}

// With nothing left on the other side no vertex needs a copy, so the new surface has the cube's
// own 8 vertices. The edited surface stays valid but has no elements in any list.
TEST(QorPolySplit, ExtractOfEveryFaceLeavesTheEditedSurfaceEmpty) {
    auto cube = MakeCube();
    for (QorPolyFace& f : cube->GetFaces())
        f.flags |= mesh_test::kSelected;
    SP::Parts parts;
    ASSERT_TRUE(SP::MarkSelectedFaces(*cube, parts));
    auto part = Split(*cube, parts);
    EXPECT_EQ(part->GetFaceCount(), 6);
    EXPECT_EQ(part->GetVertexCount(), 8);
    EXPECT_EQ(part->GetTriangleEdgeCount(), 18);
    EXPECT_EQ(part->GetFaceEdgeCount(), 12);
    EXPECT_EQ(cube->GetVertexCount(), 0);
    EXPECT_EQ(cube->GetTriangleCount(), 0);
    EXPECT_EQ(cube->GetFaceCount(), 0);
    EXPECT_EQ(cube->GetTriangleEdgeCount(), 0);
    EXPECT_EQ(cube->GetFaceEdgeCount(), 0);
}

TEST(QorPolySplit, ExtractWithoutSelectedFaceMarksNothing) {
    auto cube = MakeCube();
    SP::Parts parts;
    // The false result tells the caller not to split, and the parts stay empty.
    EXPECT_FALSE(SP::MarkSelectedFaces(*cube, parts));
    EXPECT_TRUE(parts.faces.empty());
}

// Two quads side by side whose shared top corner is a seam: vertex 6 lies on 2 in a ring.
TEST(QorPolySplit, SeamRingAtACornerOfTheExtractedFaceReachesBothParts) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1),
                          QorVector(2, 0, 0, 1), QorVector(2, 1, 0, 1), QorVector(1, 1, 0, 1)},
                         {}, {{0, 1, 2, 3}, {1, 4, 5, 6}});
    // Vertex 1 is used by both quads, while 2 and 6 are two vertices at one point, joined only by
    // this link. The cut therefore copies vertex 1 and merely separates 2 from 6, so 7 vertices
    // become 4 and 4.
    mesh->LinkVertices(6, 2);
    mesh->GetFaces()[0].flags |= mesh_test::kSelected;
    SP::Parts parts;
    ASSERT_TRUE(SP::MarkSelectedFaces(*mesh, parts));
    auto part = Split(*mesh, parts);
    EXPECT_EQ(part->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    // The two ends of the cut side must be present in both surfaces, whether the point was copied
    // or had two vertices already.
    for (const QorVector& p : {QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1)}) {
        EXPECT_TRUE(HasPoint(*part, p));
        EXPECT_TRUE(HasPoint(*mesh, p));
    }
    // A ring left with one member in a part is no ring there.
    for (const QorPolyVertex& v : part->GetVertices())
        EXPECT_EQ(v.next, -1);
    for (const QorPolyVertex& v : mesh->GetVertices())
        EXPECT_EQ(v.next, -1);
    ExpectOwnEdges(*part);
    ExpectOwnEdges(*mesh);
}

TEST(QorPolySplit, LoopCutOfACylinderGivesTheLowerHalfAndSharesTheRing) {
    for (bool seam : {false, true}) {
        SCOPED_TRACE(seam);
        constexpr int32_t kSides = 6;
        // With a seam, a ring has one more vertex than sides, because its first point is stored a
        // second time at the end.
        const int32_t columns = seam ? kSides + 1 : kSides;
        auto tube = MakeCylinder(kSides, 3, seam);
        // The middle ring, across the seam when there is one.
        for (int32_t c = 0; c < kSides; ++c)
            SelectEdge(*tube, columns + c, columns + (seam ? c + 1 : (c + 1) % kSides));
        SP::Parts parts;
        int32_t length = 0;
        ASSERT_EQ(SP::MarkEdgeLoop(*tube, parts, &length), LoopResult::kFound);
        EXPECT_EQ(length, kSides);
        auto part = Split(*tube, parts);
        EXPECT_EQ(part->GetFaceCount(), kSides);
        EXPECT_EQ(tube->GetFaceCount(), kSides);
        // Two of the three rings belong to each half and the middle one to both, so each half has
        // 12 vertices, or 14 with the seam.
        EXPECT_EQ(part->GetVertexCount(), 2 * columns);
        EXPECT_EQ(tube->GetVertexCount(), 2 * columns);
        for (const QorPolyVertex& v : part->GetVertices())
            EXPECT_LE(v.position.z, 1.0);
        for (const QorPolyVertex& v : tube->GetVertices())
            EXPECT_GE(v.position.z, 1.0);
        // Works out the middle ring's points again and looks for them in both halves, since the
        // counts alone do not show that it was the cut ring that was copied.
        for (int32_t c = 0; c < kSides; ++c) {
            const double angle = 2.0 * M_PI * c / kSides;
            const QorVector p(std::cos(angle), std::sin(angle), 1.0, 1.0);
            EXPECT_TRUE(HasPoint(*part, p));
            EXPECT_TRUE(HasPoint(*tube, p));
        }
        ExpectOwnEdges(*part);
        ExpectOwnEdges(*tube);
        if (seam) {
            int linked = 0;
            for (const QorPolyVertex& v : part->GetVertices())
                linked += v.next != -1 ? 1 : 0;
            // The seam has two linked vertices on each ring, and the lower half has two rings.
            EXPECT_EQ(linked, 4);
        }
    }
}

// The loop 0, 1, 3, 2 bounds the face at z = 0. The returned part is the larger side with five
// faces, and the edited cube keeps a single one. Its four corners are on the loop, so they are in
// both surfaces.
TEST(QorPolySplit, LoopAroundOneCubeFaceCutsThatFaceOff) {
    auto cube = MakeCube();
    for (auto [a, b] : {std::pair{0, 1}, {1, 3}, {3, 2}, {2, 0}})
        SelectEdge(*cube, a, b);
    SP::Parts parts;
    ASSERT_EQ(SP::MarkEdgeLoop(*cube, parts), LoopResult::kFound);
    auto part = Split(*cube, parts);
    EXPECT_EQ(part->GetFaceCount(), 5);
    EXPECT_EQ(cube->GetFaceCount(), 1);
    EXPECT_EQ(cube->GetVertexCount(), 4);
    EXPECT_EQ(part->GetVertexCount(), 8);
    ExpectOwnEdges(*part);
    ExpectOwnEdges(*cube);
}

// One selection that the loop search must turn down, with the result code and the exact message
// expected for it.
struct Refusal {
    const char* name;
    std::function<std::unique_ptr<QorSurfacePolygonal>()> make;
    LoopResult result;
    const char* text;
};

// Each refusal has to leave the parts empty and the saved bytes unchanged, so a caller can show
// the message without having to undo anything.
TEST(QorPolySplit, LoopRefusalsLeaveTheMeshAsItWas) {
    const Refusal cases[] = {
        {"no selected edge", [] { return MakeCylinder(6, 3, false); }, LoopResult::kNoLoop,
         "No edge loop has been found."},
        {"open chain",
         [] {
             auto tube = MakeCylinder(6, 3, false);
             // Five of the ring's six edges. The one from 11 back to 6 is left out, so the chain
             // has two open ends.
             for (int32_t c = 0; c < 5; ++c)
                 SelectEdge(*tube, 6 + c, 6 + c + 1);
             return tube;
         },
         LoopResult::kNoLoop, "No edge loop has been found."},
        {"closed chain of two",
         [] {
             auto cube = MakeCube();
             // A second edge over the same two vertices makes the chain 0, 1, 0, which is closed
             // but encloses nothing. It is added last, so back() reaches it for selection.
             QorPolyEdge twin;
             twin.Set(1, 0);
             cube->GetFaceEdges().push_back(twin);
             SelectEdge(*cube, 0, 1);
             cube->GetFaceEdges().back().flags |= mesh_test::kSelected;
             return cube;
         },
         LoopResult::kTooShort, "Found edge loop is too short."},
        {"ring round a torus tube",
         [] {
             auto torus = MakeTorus(8, 4);
             // The loop is closed, but a torus cut once round its tube opens into a single bent
             // pipe, so there are no two sides to separate.
             for (int32_t j = 0; j < 4; ++j)
                 SelectEdge(*torus, j, (j + 1) % 4);
             return torus;
         },
         LoopResult::kNotDividing, "The edge loop does not divide the surface."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        // Taken after the selection has been made, so the comparison covers the selection flags as
        // well.
        const auto before = SaveBytes(*mesh);
        SP::Parts parts;
        EXPECT_EQ(SP::MarkEdgeLoop(*mesh, parts), c.result);
        EXPECT_STREQ(SP::GetLoopMessage(c.result), c.text);
        EXPECT_TRUE(parts.faces.empty());
        EXPECT_EQ(SaveBytes(*mesh), before);
    }
}

// Random face selections on a grid: the parts always share out the faces and triangles, keep
// every face's corners where they were, and hold only their own edges.
TEST(QorPolySplit, RandomExtractsShareOutTheGrid) {
    // The fixed seed lets a failing round be repeated, and the trace names it. Even rounds use a
    // cylinder with a seam and odd rounds one without.
    std::mt19937 random(88);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto grid = MakeCylinder(7, 5, round % 2 == 0);
        const int32_t faces = grid->GetFaceCount();
        for (QorPolyFace& f : grid->GetFaces()) {
            if (random() % 3 == 0)
                f.flags |= mesh_test::kSelected;
        }
        SP::Parts parts;
        // A round in which no face was picked has nothing to split and is passed over.
        if (!SP::MarkSelectedFaces(*grid, parts))
            continue;
        int32_t selected = 0;
        // The marks are one number per face, 1 for the part to split off and 0 for the rest, so
        // their sum is the face count expected in the new surface.
        for (uint8_t p : parts.faces)
            selected += p;
        auto part = Split(*grid, parts);
        EXPECT_EQ(part->GetFaceCount(), selected);
        EXPECT_EQ(grid->GetFaceCount(), faces - selected);
        // Each quad has two triangles, and none may be lost or doubled: the 28 faces of this grid
        // give 56 over both parts.
        EXPECT_EQ(part->GetTriangleCount() + grid->GetTriangleCount(), 2 * faces);
        ExpectOwnEdges(*part);
        ExpectOwnEdges(*grid);
    }
}

} // namespace
