/*
 * Exercises the edits on selected mesh parts: flip, flatten, grouping, deletion and splitting. A
 * test builds a small mesh, sets selection flags straight on its elements, calls an edit, then
 * checks the counts, corners and normals against copies taken beforehand. The copies are needed
 * because an edit rewrites or renumbers the lists it works on. Where an edit must refuse, the
 * saved bytes of the mesh are compared, so a change to any saved field fails the test, not just
 * one to the geometry.
 */
#include "scene/QorPolyFaceEdits.h"

#include "scene/MeshTestSupport.h"
#include "scene/PolySplitMeshes.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace mesh_test;
namespace E = QorPolyFaceEdits;

// Marks the face alone. Its triangles carry their own flag, which this leaves as it was, and the
// deletion tests rely on that difference.
void SelectFace(QorSurfacePolygonal& mesh, int32_t f) {
    mesh.GetFaces()[static_cast<size_t>(f)].flags |= mesh_test::kSelected;
}

// Returns the position by value, so a result stays good after the mesh is edited.
QorVector Corner(const QorSurfacePolygonal& mesh, int32_t v) {
    return mesh.GetVertices()[static_cast<size_t>(v)].position;
}

// Two unit quads meeting at a right angle along x (a floor at z = 0 and a wall at y = 1), and a
// vertex off every face lying on the wall's top corner in a ring with it.
std::unique_ptr<QorSurfacePolygonal> MakeFold() {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1),
                          QorVector(1, 1, 1, 1), QorVector(0, 1, 1, 1), QorVector(1, 1, 1, 1)},
                         {}, {{0, 1, 2, 3}, {3, 2, 4, 5}});
    // Vertex 6 lies where vertex 4 does but belongs to no face, so this link is its one tie to the
    // wall.
    mesh->LinkVertices(6, 4);
    return mesh;
}

TEST(QorPolyFaceEdits, FlipSwapsFirstAndThirdCornersAndTwiceRestoresTheQuad) {
    auto quad = MakeQuad();
    SelectFace(*quad, 0);
    // A nonzero value here makes the reset to 0 that is checked after the flip visible.
    quad->GetTriangles()[0].spare = 7;
    const std::vector<QorPolyTriangle> before = quad->GetTriangles();
    ASSERT_EQ(E::FlipSelectedFaces(*quad), 1);
    for (size_t t = 0; t < 2; ++t) {
        const QorPolyTriangle& now = quad->GetTriangles()[t];
        EXPECT_EQ(now.vertices[0], before[t].vertices[2]);
        EXPECT_EQ(now.vertices[1], before[t].vertices[1]);
        EXPECT_EQ(now.vertices[2], before[t].vertices[0]);
        const QorVector a = Corner(*quad, now.vertices[0]);
        const QorVector b = Corner(*quad, now.vertices[1]);
        const QorVector c = Corner(*quad, now.vertices[2]);
        // Recomputes the normal from the corners as they stand after the flip, so a stored normal
        // that was left stale or merely negated for the wrong winding would show up.
        const QorVector n = QorVector::Cross(QorVector::Subtract(c, b), QorVector::Subtract(b, a)).Normalized();
        EXPECT_NEAR(now.normal.x, n.x, 1e-12);
        EXPECT_NEAR(now.normal.y, n.y, 1e-12);
        EXPECT_NEAR(now.normal.z, n.z, 1e-12);
        EXPECT_NEAR(now.normal.z, -before[t].normal.z, 1e-12);
        EXPECT_EQ(now.normal.w, 0.0);
        EXPECT_EQ(now.spare, 0);
    }
    // The second call again reports one face, so the first flip must have left the face selected.
    ASSERT_EQ(E::FlipSelectedFaces(*quad), 1);
    for (size_t t = 0; t < 2; ++t) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(quad->GetTriangles()[t].vertices[i], before[t].vertices[i]);
        EXPECT_NEAR(quad->GetTriangles()[t].normal.z, before[t].normal.z, 1e-12);
    }
}

TEST(QorPolyFaceEdits, FlipWithoutSelectedFaceChangesNothing) {
    auto cube = MakeCube();
    const auto before = SaveBytes(*cube);
    EXPECT_EQ(E::FlipSelectedFaces(*cube), 0);
    EXPECT_EQ(SaveBytes(*cube), before);
}

TEST(QorPolyFaceEdits, FlattenPutsCornersAndRingPartnersOnTheMeanPlane) {
    auto fold = MakeFold();
    SelectFace(*fold, 0);
    SelectFace(*fold, 1);
    // The expected plane is worked out before the edit, from the sum of the triangle normals,
    // because flattening overwrites both the normals and the positions.
    QorVector n;
    for (const QorPolyTriangle& t : fold->GetTriangles())
        n.AddTo(t.normal);
    n.w = 0.0;
    n = n.Normalized();
    // The plane's offset is the mean over face corners, not over distinct vertices, so shared
    // corners 2 and 3 count twice. Here y - z is 0, 0, 1, 1 on the floor and 1, 1, 0, 0 on the
    // wall: 4 / 8 puts the plane at y - z = 0.5, where six distinct vertices would give 2 / 6.
    double d = 0.0;
    int corners = 0;
    for (const QorPolyFace& f : fold->GetFaces())
        for (int c = 0; c < 4; ++c, ++corners)
            d += QorVector::Dot(n, Corner(*fold, f.vertices[c]));
    d /= corners;

    ASSERT_TRUE(E::FlattenSelectedFaces(*fold));
    // Runs over all seven vertices, including vertex 6, which no face names. Left at (1, 1, 1) it
    // would have y - z = 0 and miss the plane.
    for (int32_t v = 0; v < fold->GetVertexCount(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(QorVector::Dot(n, Corner(*fold, v)), d, 1e-12);
        const QorVector& normal = fold->GetVertices()[static_cast<size_t>(v)].normal;
        EXPECT_NEAR(normal.x, n.x, 1e-12);
        EXPECT_NEAR(normal.y, n.y, 1e-12);
        EXPECT_NEAR(normal.z, n.z, 1e-12);
    }
    // The ring partner went with its corner.
    EXPECT_EQ(Corner(*fold, 6).x, Corner(*fold, 4).x);
    EXPECT_EQ(Corner(*fold, 6).z, Corner(*fold, 4).z);
}

TEST(QorPolyFaceEdits, FlattenRefusesWithoutFacesOrWhenTheNormalsCancel) {
    auto fold = MakeFold();
    auto before = SaveBytes(*fold);
    EXPECT_FALSE(E::FlattenSelectedFaces(*fold));
    EXPECT_EQ(SaveBytes(*fold), before);

    // A quad and its twin facing the other way.
    auto pair = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1)},
                         {}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
    // Opposite windings give opposite normals, so their sum is zero and there is no direction to
    // flatten along. The edit must refuse before it writes anything.
    SelectFace(*pair, 0);
    SelectFace(*pair, 1);
    before = SaveBytes(*pair);
    EXPECT_FALSE(E::FlattenSelectedFaces(*pair));
    EXPECT_EQ(SaveBytes(*pair), before);
}

TEST(QorPolyFaceEdits, GroupOfTheSelectedFaces) {
    auto cube = MakeCube();
    // With no face selected the answer is group 0.
    EXPECT_EQ(E::FirstSelectedFaceGroup(*cube), 0);
    cube->GetFaces()[2].group = 9;
    SelectFace(*cube, 2);
    SelectFace(*cube, 4);
    EXPECT_EQ(E::FirstSelectedFaceGroup(*cube), 9);
    EXPECT_TRUE(E::SetSelectedFacesGroup(*cube, 12));
    EXPECT_EQ(cube->GetFaces()[2].group, 12);
    EXPECT_EQ(cube->GetFaces()[4].group, 12);
    EXPECT_EQ(cube->GetFaces()[0].group, 0);
    // The result tells whether a group changed: both faces are already in 12, so the same call
    // gives false.
    EXPECT_FALSE(E::SetSelectedFacesGroup(*cube, 12));
    EXPECT_TRUE(E::SetSelectedFacesGroup(*cube, 99));
    // A group above the range is clamped to 63. Keeping the low six bits of 99 would give 35
    // instead.
    EXPECT_EQ(cube->GetFaces()[2].group, 63);
}

TEST(QorPolyFaceEdits, DeleteOfOneEdgeOfAClosedCubeTakesItsEndsAndTheirFourFaces) {
    auto cube = MakeCube();
    const int32_t edge = FaceEdge(*cube, 0, 1);
    ASSERT_GE(edge, 0);
    cube->GetFaceEdges()[static_cast<size_t>(edge)].flags |= mesh_test::kSelected;
    ASSERT_TRUE(E::DeleteSelectedEdges(*cube));
    // Both ends of the edge go, 8 - 2 = 6. Each end touches three faces and two of those are
    // common to both, so 3 + 3 - 2 = 4 faces go and 2 remain, with two triangles each.
    EXPECT_EQ(cube->GetVertexCount(), 6);
    EXPECT_EQ(cube->GetFaceCount(), 2);
    EXPECT_EQ(cube->GetTriangleCount(), 4);
    EXPECT_TRUE(FacesCoverTriangles(*cube));
    // Looks for the removed corners by position, since indices no longer identify a vertex once
    // the list has shrunk.
    for (const QorVector& gone : {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1)})
        for (const QorPolyVertex& v : cube->GetVertices())
            EXPECT_FALSE(v.position.x == gone.x && v.position.y == gone.y && v.position.z == gone.z);

    auto untouched = MakeCube();
    const auto before = SaveBytes(*untouched);
    EXPECT_FALSE(E::DeleteSelectedEdges(*untouched));
    EXPECT_EQ(SaveBytes(*untouched), before);
}

TEST(QorPolyFaceEdits, DeleteOfOneTriangleOfAQuadLeavesATriangleFaceInTheQuadsGroup) {
    auto cube = MakeCube();
    cube->GetFaces()[3].group = 5;
    const QorPolyFace quad = cube->GetFaces()[3];
    const QorPolyTriangle kept = cube->GetTriangles()[static_cast<size_t>(quad.triangles[1])];
    cube->GetTriangles()[static_cast<size_t>(quad.triangles[0])].flags |= mesh_test::kSelected;
    // Kind 3 deletes selected triangles, kind 4 selected faces. The quad loses half of itself but
    // keeps its place in the face list, so the face count stays 6 while the triangles drop from 12
    // to 11.
    ASSERT_TRUE(E::DeleteSelectedTrianglesOrFaces(*cube, 3));
    EXPECT_EQ(cube->GetVertexCount(), 8);
    EXPECT_EQ(cube->GetTriangleCount(), 11);
    ASSERT_EQ(cube->GetFaceCount(), 6);
    EXPECT_TRUE(FacesCoverTriangles(*cube));
    const QorPolyFace& face = cube->GetFaces()[3];
    EXPECT_FALSE(face.IsQuad());
    EXPECT_EQ(face.group, 5);
    // The triangle is found through the face's new index, as the one saved in the old quad may
    // have shifted with the deletion.
    const QorPolyTriangle& t = cube->GetTriangles()[static_cast<size_t>(face.triangles[0])];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.vertices[i], kept.vertices[i]);
        EXPECT_EQ(face.vertices[i], kept.vertices[i]);
    }
}

TEST(QorPolyFaceEdits, DeleteOfFacesTakesBothTrianglesAndKeepsVerticesAndEdges) {
    auto cube = MakeCube();
    const int32_t edges = cube->GetFaceEdgeCount();
    SelectFace(*cube, 1);
    ASSERT_TRUE(E::DeleteSelectedTrianglesOrFaces(*cube, 4));
    EXPECT_EQ(cube->GetFaceCount(), 5);
    EXPECT_EQ(cube->GetTriangleCount(), 10);
    EXPECT_EQ(cube->GetVertexCount(), 8);
    // The removed face's sides also bound its neighbours on the closed cube, so no edge or vertex
    // is left without a face.
    EXPECT_EQ(cube->GetFaceEdgeCount(), edges);
    EXPECT_TRUE(FacesCoverTriangles(*cube));

    // Another kind, or nothing of the kind selected: no change.
    auto other = MakeCube();
    SelectFace(*other, 0);
    const auto before = SaveBytes(*other);
    // Kind 3 is the telling case: a face is selected, but its triangles are not flagged
    // themselves, so there is nothing to delete.
    for (int32_t kind : {0, 1, 2, 3}) {
        EXPECT_FALSE(E::DeleteSelectedTrianglesOrFaces(*other, kind)) << kind;
        EXPECT_EQ(SaveBytes(*other), before) << kind;
    }
}

TEST(QorPolyFaceEdits, SplitFacesAppendsTwoUnselectedTriangleFacesInGroupZero) {
    auto cube = MakeCube();
    cube->GetFaces()[0].group = 3;
    SelectFace(*cube, 0);
    const QorPolyFace quad = cube->GetFaces()[0];
    const std::vector<QorPolyTriangle> triangles = cube->GetTriangles();
    const int32_t faceEdges = cube->GetFaceEdgeCount();
    ASSERT_EQ(E::SplitSelectedFaces(*cube), 1);
    ASSERT_EQ(cube->GetFaceCount(), 7);
    EXPECT_EQ(cube->GetTriangleCount(), 12);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cube->GetTriangles()[t].vertices[i], triangles[t].vertices[i]);
    for (int k = 0; k < 2; ++k) {
        // The quad leaves slot 0 and the other five faces move down to 0 to 4, so its two halves
        // sit at 5 and 6.
        const QorPolyFace& f = cube->GetFaces()[static_cast<size_t>(5 + k)];
        EXPECT_FALSE(f.IsQuad());
        EXPECT_EQ(f.group, 0);
        EXPECT_EQ(f.flags & mesh_test::kSelected, 0u);
        // The quad's old triangle indices still hold because a split regroups the triangles
        // without adding, removing or reordering them.
        EXPECT_EQ(f.triangles[0], quad.triangles[k]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.vertices[i], triangles[static_cast<size_t>(quad.triangles[k])].vertices[i]);
    }
    for (size_t f = 0; f < 5; ++f)
        EXPECT_TRUE(cube->GetFaces()[f].IsQuad());
    // The diagonal is an outline edge now.
    EXPECT_EQ(cube->GetFaceEdgeCount(), faceEdges + 1);
    EXPECT_EQ(EdgesOf(cube->GetFaceEdges()), FaceSides(*cube));
    EXPECT_TRUE(FacesCoverTriangles(*cube));

    // The new faces came out unselected and no other face was selected, so a second split finds
    // nothing to do.
    EXPECT_EQ(E::SplitSelectedFaces(*cube), 0);
}

} // namespace
