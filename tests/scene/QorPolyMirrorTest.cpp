/*
 * Checks the builder that doubles a surface by mirroring it across the plane through the origin
 * along one axis. The result holds the original elements first and their images after them, so an
 * image's index can be worked out from the source counts. With a weld distance above zero,
 * vertices that close to the plane are shared by both halves instead of getting an image. A table
 * of meshes checks the totals, and small meshes with known indices check corner order, sharing and
 * vertex rings.
 */
#include "scene/QorPolyMirror.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using mesh_test::MakeMesh;

// Half a unit cylinder (y >= 0) of four quads between the rings z = 0 (vertices 0-4) and z = 1
// (5-9); its open ends lie in the plane y = 0.
std::unique_ptr<QorSurfacePolygonal> MakeHalfCylinder() {
    std::vector<QorVector> points;
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k <= 4; ++k) {
            // With pi rounded to a double, the sine at k = 4 and the cosine at k = 2 come out near
            // 1e-16, not zero. The half-cylinder cases need a small weld above zero for these
            // vertices to count as lying on the plane.
            const double angle = k * M_PI / 4.0;
            points.push_back(QorVector(std::cos(angle), std::sin(angle), ring, 1.0));
        }
    std::vector<mesh_test::Quad> quads;
    // The second ring starts at index 5, so k = 3 gives the quad 3, 4, 9, 8.
    for (int k = 0; k < 4; ++k)
        quads.push_back({k, k + 1, k + 6, k + 5});
    return MakeMesh(points, {}, quads);
}

// Every linked vertex lies on a cycle of valid links.
bool RingsAreCycles(const QorSurfacePolygonal& surface) {
    const auto& vertices = surface.GetVertices();
    const auto count = static_cast<int32_t>(vertices.size());
    for (int32_t v = 0; v < count; ++v) {
        int32_t current = vertices[static_cast<size_t>(v)].next;
        // A next of -1 marks a vertex in no ring. A vertex linked to itself passes too, as the
        // walk below ends before its first step.
        if (current == -1)
            continue;
        int32_t steps = 0;
        while (current != v) {
            // The index is checked before it is used. The step limit ends a walk that has run into
            // a loop not containing v: a ring cannot have more members than the surface has
            // vertices, so more steps than that means v is never reached again.
            if (current < 0 || current >= count || ++steps > count)
                return false;
            current = vertices[static_cast<size_t>(current)].next;
        }
    }
    return true;
}

struct CountCase {
    std::string name;
    // A function rather than a built mesh, so the mesh is made when the test runs and belongs to
    // that test alone.
    std::function<std::unique_ptr<QorSurfacePolygonal>()> make;
    int axis;
    double weld;
    // Expected totals of the mirrored surface. For the cube on the x plane, 8 vertices with 4
    // shared give 2 * 8 - 4 = 12. Its 18 triangle edges give 36 less the 4 sides and the diagonal
    // of the shared face, 31, and its 12 face edges give 24 - 4 = 20.
    int32_t vertices, triangles, faces, triangleEdges, faceEdges;
};

// Counts worked out by hand: 2V - c vertices, 2T triangles, 2F faces, 2Et - ct and 2Ef - cf edges.
const CountCase kCountCases[] = {
    {"CubeWeldZeroSharesNothing", mesh_test::MakeCube, 0, 0.0, 16, 24, 12, 36, 24},
    {"CubeFaceOnTheXPlane", mesh_test::MakeCube, 0, 0.5, 12, 24, 12, 31, 20},
    {"CubeFaceOnTheZPlane", mesh_test::MakeCube, 2, 0.001, 12, 24, 12, 31, 20},
    {"CubeWhollyWithinTheWeld", mesh_test::MakeCube, 1, 2.0, 8, 24, 12, 18, 12},
    {"HalfCylinderAcrossItsOpenEnds", MakeHalfCylinder, 1, 0.001, 16, 16, 8, 32, 24},
    {"HalfCylinderAcrossItsMiddle", MakeHalfCylinder, 0, 0.001, 18, 16, 8, 33, 25},
};

class QorPolyMirrorCounts : public ::testing::TestWithParam<CountCase> {};

// Builds the mirror for one table row and compares its five counts with the row. Coverage of
// triangles by faces and the vertex rings are checked as well, since right totals alone would not
// show a wrong index.
TEST_P(QorPolyMirrorCounts, DoubleTheMeshLessWhatThePlaneShares) {
    const CountCase& c = GetParam();
    const std::unique_ptr<QorSurfacePolygonal> surface = c.make();
    const std::vector<uint8_t> before = mesh_test::SaveBytes(*surface);
    const std::unique_ptr<QorSurfacePolygonal> mirror = QorPolyMirror::BuildMirrorSurface(*surface, c.axis, c.weld);
    // A null result must end the test here, as the lines below dereference it.
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetVertexCount(), c.vertices);
    EXPECT_EQ(mirror->GetTriangleCount(), c.triangles);
    EXPECT_EQ(mirror->GetFaceCount(), c.faces);
    EXPECT_EQ(mirror->GetTriangleEdgeCount(), c.triangleEdges);
    EXPECT_EQ(mirror->GetFaceEdgeCount(), c.faceEdges);
    EXPECT_TRUE(mesh_test::FacesCoverTriangles(*mirror));
    EXPECT_TRUE(RingsAreCycles(*mirror));
    EXPECT_EQ(mesh_test::SaveBytes(*surface), before) << "the edited surface is unchanged";
}

// GoogleTest accepts only letters and digits in a parameter's name, and the names must differ, so
// the name field of each row has to keep to that.
INSTANTIATE_TEST_SUITE_P(Table, QorPolyMirrorCounts, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// A reflection turns the winding round, so the corners have to be listed backwards for the
// triangle to go on facing the way its mirrored normal points. Triangle (0, 1, 2) becomes (5, 4,
// 3).
TEST(QorPolyMirror, MirroredTriangleHasItsAxisNormalNegatedAndCornersReversed) {
    const auto surface =
        MakeMesh({QorVector(1, 0, 0, 1), QorVector(2, 0, 0, 1), QorVector(1, 1, 1, 1)}, {{0, 1, 2}}, {});
    const auto mirror = QorPolyMirror::BuildMirrorSurface(*surface, 0, 0.0);
    ASSERT_EQ(mirror->GetTriangleCount(), 2);
    const QorPolyTriangle& original = mirror->GetTriangles()[0];
    const QorPolyTriangle& mirrored = mirror->GetTriangles()[1];
    // Vertices 3, 4, 5 are the images of 0, 1, 2.
    EXPECT_EQ(mirrored.vertices[0], 5);
    EXPECT_EQ(mirrored.vertices[1], 4);
    EXPECT_EQ(mirrored.vertices[2], 3);
    EXPECT_DOUBLE_EQ(mirrored.normal.x, -original.normal.x);
    EXPECT_DOUBLE_EQ(mirrored.normal.y, original.normal.y);
    EXPECT_DOUBLE_EQ(mirrored.normal.z, original.normal.z);
    // Vertex 4 is the image of vertex 1, so x = 2 becomes -2.
    EXPECT_DOUBLE_EQ(mirror->GetVertices()[4].position.x, -2.0);
    EXPECT_DOUBLE_EQ(mirror->GetVertices()[4].normal.x, -surface->GetVertices()[1].normal.x);
    // The image face follows the one original face. Its triangle index is shifted by the one
    // original triangle, 0 + 1 = 1, and its corners run in the same order as that triangle's.
    const QorPolyFace& face = mirror->GetFaces()[1];
    EXPECT_EQ(face.triangles[0], 1);
    EXPECT_EQ(face.vertices[0], 5);
    EXPECT_EQ(face.vertices[1], 4);
    EXPECT_EQ(face.vertices[2], 3);
}

// A quad is turned round differently from a triangle: A stays first and C third, while B and D
// change places. The diagonal from A to C therefore still joins the first and third corners.
TEST(QorPolyMirror, QuadBecomesADCBWithItsTrianglesShifted) {
    const auto surface = mesh_test::MakeQuad();
    // Weld 0 gives every vertex its own image, even those on the plane.
    const auto mirror = QorPolyMirror::BuildMirrorSurface(*surface, 2, 0.0);
    ASSERT_EQ(mirror->GetFaceCount(), 2);
    const QorPolyFace& face = mirror->GetFaces()[1];
    ASSERT_TRUE(face.IsQuad());
    // Images of A, B, C, D are 4, 5, 6, 7: (A, D, C, B).
    EXPECT_EQ(face.vertices[0], 4);
    EXPECT_EQ(face.vertices[1], 7);
    EXPECT_EQ(face.vertices[2], 6);
    EXPECT_EQ(face.vertices[3], 5);
    // The quad's own triangles are 0 and 1. With two originals in front, their images are 2 and 3.
    EXPECT_EQ(face.triangles[0], 2);
    EXPECT_EQ(face.triangles[1], 3);
}

TEST(QorPolyMirror, WeldZeroSharesNoVertexEvenOnThePlane) {
    const auto surface = mesh_test::MakeCube();
    const auto mirror = QorPolyMirror::BuildMirrorSurface(*surface, 0, 0.0);
    const int32_t v = surface->GetVertexCount();
    // Image faces start at the source's face count. A corner index below the source's vertex count
    // would mean that an original vertex had been shared.
    for (int32_t f = surface->GetFaceCount(); f < mirror->GetFaceCount(); ++f)
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(mirror->GetFaces()[static_cast<size_t>(f)].vertices[k], v);
}

TEST(QorPolyMirror, SharedPlaneVerticesKeepTheirCoordinates) {
    // x = 0.0004 lies within the weld: shared, not moved onto the plane.
    const auto surface =
        MakeMesh({QorVector(0.0004, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1)}, {{0, 1, 2}}, {});
    const auto mirror = QorPolyMirror::BuildMirrorSurface(*surface, 0, 0.001);
    // Three vertices and two images, since vertex 0 serves both halves.
    ASSERT_EQ(mirror->GetVertexCount(), 5);
    EXPECT_DOUBLE_EQ(mirror->GetVertices()[0].position.x, 0.0004);
    // Reversing (0, 1, 2) puts the image of vertex 0 last, and a shared vertex is its own image,
    // so the index stays 0.
    EXPECT_EQ(mirror->GetTriangles()[1].vertices[2], 0);
}

// The welded cube has its coinciding vertices linked in rings. Weld 0 copies whole rings, while
// 0.5 also meets rings on the plane that are shared, so both ways of carrying the links over are
// tried on the three axes.
TEST(QorPolyMirror, RingsOfASeamCubeAreMirroredAsCycles) {
    auto cube = mesh_test::MakeSplitCube();
    cube->WeldVertices(1e-6, false);
    for (int axis = 0; axis < 3; ++axis)
        for (double weld : {0.0, 0.5}) {
            const auto mirror = QorPolyMirror::BuildMirrorSurface(*cube, axis, weld);
            EXPECT_TRUE(RingsAreCycles(*mirror)) << axis << " " << weld;
            // An image of a linked vertex is linked too.
            const int32_t linked = std::count_if(mirror->GetVertices().begin(), mirror->GetVertices().end(),
                                                 [](const QorPolyVertex& vertex) { return vertex.next != -1; });
            EXPECT_EQ(linked, mirror->GetVertexCount()) << axis << " " << weld;
        }
}

// Axes 0, 1 and 2 are accepted. The numbers just past either end must give a null surface.
TEST(QorPolyMirror, AnAxisOutsideTheThreeGivesNothing) {
    const auto cube = mesh_test::MakeCube();
    EXPECT_EQ(QorPolyMirror::BuildMirrorSurface(*cube, 3, 0.1), nullptr);
    EXPECT_EQ(QorPolyMirror::BuildMirrorSurface(*cube, -1, 0.1), nullptr);
}

} // namespace
