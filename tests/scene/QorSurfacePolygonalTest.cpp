/*
 * Exercises QorSurfacePolygonal, a mesh kept as arrays of vertices, triangles, faces and two edge
 * lists that refer to one another by index. Most cases build a small mesh with the helpers, apply
 * one operation and check the indices, flags and geometry left behind. Index upkeep is the
 * recurring theme: deleting, appending and welding must renumber triangles, faces and vertex rings
 * together. A ring ties vertices into a loop through their next fields, with -1 meaning no ring.
 * Saved bytes serve as the equality test for whole meshes, and the chunk cases patch those bytes
 * at fixed offsets, so a change of record layout reaches them too.
 */
#include "scene/QorSurfacePolygonal.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using mesh_test::MakeCube;
using mesh_test::MakeMesh;
using mesh_test::MakeQuad;

// Reduces each edge to its two vertex indices, in list order, so that a whole edge list can be
// compared with a literal. Flags and other edge fields are left out of the comparison.
std::vector<std::pair<int32_t, int32_t>> EdgePairs(const std::vector<QorPolyEdge>& edges) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const QorPolyEdge& e : edges)
        pairs.emplace_back(e.vertices[0], e.vertices[1]);
    return pairs;
}

using PairList = std::vector<std::pair<int32_t, int32_t>>;

// Compares x, y and z only; a test that cares about w has to check it separately.
void ExpectMeshVector(const QorVector& v, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// --- Construction ---

TEST(QorSurfacePolygonal, ConstructionDefaults) {
    QorSurfaceInfoList list;
    // Being const, this mesh also shows that the getters used below can be called on a read-only
    // surface.
    const QorSurfacePolygonal mesh(&list);
    EXPECT_EQ(mesh.GetKind(), QorSurface::kPolygonal);
    EXPECT_EQ(mesh.GetKindName(), QorString("Polygonal"));
    EXPECT_EQ(mesh.GetSurfaceInfoList(), &list);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetTriangleEdgeCount(), 0);
    EXPECT_EQ(mesh.GetSpareWord(0), 0);
    EXPECT_EQ(mesh.GetSpareWord(1), 0);
    for (int g = 0; g < 64; ++g) {
        EXPECT_EQ(mesh.GetGroup(g)->flags, 0);
        EXPECT_EQ(mesh.GetGroup(g)->materialId, -1);
    }
    // Valid groups are 0 to 63; the first index past them gives a null pointer, so callers with
    // unchecked indices must test the result.
    EXPECT_EQ(mesh.GetGroup(64), nullptr);
}

TEST(QorSurfacePolygonal, AllocatedRecordsAreSound) {
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(3, 2, 1, 0, 0);
    // The last vertex is inspected because the defaults have to reach the end of the array: -1
    // marks a vertex in no ring, and w is 1 so that the position transforms as a point.
    EXPECT_EQ(mesh.GetVertices()[2].next, -1);
    EXPECT_EQ(mesh.GetVertices()[2].position.w, 1.0);
    // A face has four corner slots; -1 marks the fourth as unused until a quad fills it.
    EXPECT_EQ(mesh.GetFaces()[0].vertices[3], -1);
    EXPECT_EQ(mesh.GetTriangles()[1].flags, 0u);
    // A negative count is taken as zero, and the call replaces the three vertices allocated
    // before.
    mesh.AllocateMesh(-4, 1, 0, 0, 0);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    mesh.FreeMesh();
    EXPECT_EQ(mesh.GetTriangleCount(), 0);
}

// --- Geometry ---

TEST(QorSurfacePolygonal, TriangleNormalIsP2MinusP1CrossP1MinusP0) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {});
    // With P2-P1 = (-1,1,0) and P1-P0 = (1,0,0), the cross product is (0,0,-1). A
    // counter-clockwise triangle seen from +z therefore faces down -z, the reverse of the common
    // convention.
    ExpectMeshVector(mesh->GetTriangles()[0].normal, 0, 0, -1);
    EXPECT_EQ(mesh->GetTriangles()[0].normal.w, 0.0);
    ExpectMeshVector(mesh->GetVertices()[1].normal, 0, 0, -1);
}

// A zero-area triangle gets the zero normal and leaves its neighbours' vertex normals whole.
TEST(QorSurfacePolygonal, DegenerateTriangleSpreadsNoNaN) {
    // Vertex 1 is shared by all three triangles, of which only the first has an area. The second
    // lies along the x axis and the third repeats one corner, so normalizing either without a zero
    // check would divide by zero.
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(2, 0, 0, 1)},
                         {{0, 1, 2}, {0, 1, 3}, {1, 1, 1}}, {});
    ExpectMeshVector(mesh->GetTriangles()[1].normal, 0, 0, 0);
    ExpectMeshVector(mesh->GetTriangles()[2].normal, 0, 0, 0);
    for (const QorPolyVertex& v : mesh->GetVertices()) {
        EXPECT_FALSE(std::isnan(v.normal.x) || std::isnan(v.normal.y) || std::isnan(v.normal.z));
    }
    // The only contribution with a direction comes from triangle 0, so the sum still normalizes to
    // its normal.
    ExpectMeshVector(mesh->GetVertices()[1].normal, 0, 0, -1);
    // Vertex 3 belongs to the collinear triangle alone, so nothing is summed and its normal stays
    // zero. Code that uses vertex normals cannot count on unit length here.
    ExpectMeshVector(mesh->GetVertices()[3].normal, 0, 0, 0);
    EXPECT_EQ(mesh->GetTriangleArea(1), 0.0);
}

TEST(QorSurfacePolygonal, TriangleAreaByHeron) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(3, 0, 0, 1), QorVector(0, 4, 0, 1), QorVector(1e8, 0, 0, 1),
                          QorVector(1e8 + 1, 1e-9, 0, 1), QorVector(1e8 + 2, 0, 0, 1)},
                         {{0, 1, 2}, {3, 4, 5}}, {});
    // Sides 3, 4 and 5 give s = 6, and the square root of 6*3*2*1 = 36 is 6.
    EXPECT_NEAR(mesh->GetTriangleArea(0), 6.0, 1e-12);
    // A sliver whose Heron product rounds below zero has area 0, not NaN.
    const double sliver = mesh->GetTriangleArea(1);
    EXPECT_FALSE(std::isnan(sliver));
    EXPECT_GE(sliver, 0.0);
    // The mesh has two triangles; an index past them yields area 0 rather than a read outside the
    // array.
    EXPECT_EQ(mesh->GetTriangleArea(7), 0.0);
}

TEST(QorSurfacePolygonal, OneQuadBuildsEdgesInOrder) {
    auto mesh = MakeQuad();
    // Pairs hold the smaller index first, and edges appear in the order the triangles first reach
    // them. The diagonal 0-2 belongs to both triangles but is listed once, giving 5 edges, while
    // the face list follows the quad's outline and leaves the diagonal out, giving 4.
    EXPECT_EQ(EdgePairs(mesh->GetTriangleEdges()), (PairList{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}}));
    EXPECT_EQ(EdgePairs(mesh->GetFaceEdges()), (PairList{{0, 1}, {1, 2}, {2, 3}, {0, 3}}));
    mesh->GetTriangleEdges()[0].flags = 1;
    // Rebuilding starts the edge records afresh, so flags set on edges, such as a selection, do
    // not survive it.
    mesh->BuildEdges();
    EXPECT_EQ(mesh->GetTriangleEdges()[0].flags, 0u);
}

// More faces than the triangles' table was sized for (a damaged mesh) still ends.
TEST(QorSurfacePolygonal, FaceEdgesOfAnOverfullMeshEnd) {
    QorSurfacePolygonal mesh(nullptr);
    // One triangle stands against 50 faces, so a table sized from the triangle count alone is far
    // too small for the face edges. A search for a free slot in a full table would then never
    // stop.
    mesh.AllocateMesh(200, 1, 50, 0, 0);
    mesh.GetTriangles()[0].Set(0, 1, 2);
    for (int32_t f = 0; f < 50; ++f)
        mesh.GetFaces()[static_cast<size_t>(f)].SetQuad(4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3, 0, 0);
    mesh.BuildFaceEdges();
    // No two quads share a vertex, so nothing is merged and 50 * 4 = 200 edges remain.
    EXPECT_EQ(mesh.GetFaceEdgeCount(), 200);
}

TEST(QorSurfacePolygonal, UpdateMeshFitsTheVolume) {
    auto cube = MakeCube();
    cube->UpdateMesh(QorBoundingVolume::kTypeBox);
    EXPECT_EQ(cube->GetBoundingVolume()->GetType(), QorBoundingVolume::kTypeBox);
    ExpectMeshVector(cube->GetBoundingVolume()->GetMaximum(), 1, 1, 1);
    // A cube has 12 outline edges plus one diagonal on each of its 6 sides, hence 18 triangle
    // edges against 12 face edges.
    EXPECT_EQ(cube->GetTriangleEdgeCount(), 18);
    EXPECT_EQ(cube->GetFaceEdgeCount(), 12);
    EXPECT_TRUE(mesh_test::IsClosed(*cube));
}

TEST(QorSurfacePolygonal, TransformMovesPointsAndTurnsNormals) {
    auto cube = MakeCube();
    // The scaling acts first and the translation second: corner (1,1,1) becomes (2,1,1) and then
    // (7,1,1). In the other order x would be (1+5)*2 = 12.
    QorMatrix m = QorMatrix::Multiply(MatrixTranslation(QorVector(5, 0, 0)), MatrixScaling(2, 1, 1));
    // Cleared first so that the flag seen afterwards can only come from Transform.
    cube->SetGeometryChanged(false);
    cube->Transform(m);
    EXPECT_TRUE(cube->IsGeometryChanged());
    ExpectMeshVector(cube->GetVertices()[7].position, 7, 1, 1);
    EXPECT_EQ(cube->GetVertices()[7].position.w, 1.0);
    // The stretch along x would change the length of a slanted normal, so unit length here means
    // that normals are normalized again after being turned.
    EXPECT_NEAR(cube->GetVertices()[7].normal.Length(), 1.0, 1e-12);
    ExpectMeshVector(cube->GetTriangles()[0].normal, 0, 0, -1);
    // The identity matrix asks for the box in the mesh's own space, which now spans x from 5 to 7.
    const QorBoundingBox box = cube->GetBoundingBox(MatrixIdentity());
    ExpectMeshVector(box.GetMinimum(), 5, 0, 0);
    ExpectMeshVector(box.GetMaximum(), 7, 1, 1);
}

TEST(QorSurfacePolygonal, CopyMappingChannelCopiesOneChannel) {
    auto quad = MakeQuad();
    quad->GetVertices()[2].uvw[1] = {0.25f, 0.5f, 0.75f, 9.0f};
    // The source channel comes first and the destination second. All four floats of the entry are
    // carried over, including the spare one.
    quad->CopyMappingChannel(1, 3);
    EXPECT_EQ(quad->GetVertices()[2].uvw[3].v, 0.5f);
    EXPECT_EQ(quad->GetVertices()[2].uvw[3].spare, 9.0f);
    // Channels run from 0 to 3, so 4 is refused and the coordinates in channel 0 must be
    // untouched.
    quad->CopyMappingChannel(1, 4); // nothing
    EXPECT_EQ(quad->GetVertices()[2].uvw[0].u, 1.0f);
}

// --- Selection and deletion ---

TEST(QorSurfacePolygonal, DeleteSelectedVertexTakesItsElements) {
    auto quad = MakeQuad();
    // Vertex 3 is a corner of the quad face but not of triangle 0-1-2. That triangle goes all the
    // same, because deleting a face takes both of its triangles with it.
    quad->GetVertices()[3].flags |= QorPolyVertex::kFlagSelected;
    quad->DeleteSelected();
    EXPECT_EQ(quad->GetVertexCount(), 3);
    EXPECT_EQ(quad->GetTriangleCount(), 0);
    EXPECT_EQ(quad->GetFaceCount(), 0);
    // Edges are filtered, not rebuilt: those ending at vertex 3 are dropped, and the rest stay
    // although no triangle uses them any more.
    EXPECT_EQ(EdgePairs(quad->GetTriangleEdges()), (PairList{{0, 1}, {1, 2}, {0, 2}}));
    EXPECT_EQ(EdgePairs(quad->GetFaceEdges()), (PairList{{0, 1}, {1, 2}}));
}

TEST(QorSurfacePolygonal, DeleteRenumbersKeptElementsAndRings) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(5, 5, 5, 1),
                          QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1)},
                         {{0, 1, 2}, {3, 4, 5}}, {});
    // The ring joins a vertex before the deleted one to a vertex after it, so one link has to be
    // renumbered while the other keeps its index.
    mesh->LinkVertices(4, 1);
    mesh->GetVertices()[3].flags |= QorPolyVertex::kFlagSelected;
    mesh->DeleteSelected();
    ASSERT_EQ(mesh->GetVertexCount(), 5);
    // Triangle 3-4-5 loses a corner and is removed, but its other two vertices stay, which leaves
    // 5 of the 6.
    ASSERT_EQ(mesh->GetTriangleCount(), 1);
    EXPECT_EQ(mesh->GetTriangles()[0].vertices[0], 0);
    EXPECT_EQ(mesh->GetFaces()[0].triangles[0], 0);
    EXPECT_TRUE(mesh->AreVerticesLinked(1, 3)); // old vertex 4 is now 3
    EXPECT_EQ(mesh->GetLinkedVertexCount(3), 2);
}

TEST(QorSurfacePolygonal, SplitPartlySelectedQuadKeepsItsOtherTriangle) {
    auto quad = MakeQuad();
    // Only one half of the quad is selected. The face must shrink to a triangle before any
    // deletion, or the unselected half would be lost with it.
    quad->GetTriangles()[1].flags |= QorPolyTriangle::kFlagSelected;
    quad->SplitPartlySelectedQuads();
    const QorPolyFace& face = quad->GetFaces()[0];
    EXPECT_EQ(face.type, QorPolyFace::kTypeTriangle);
    EXPECT_EQ(face.vertices[0], 0);
    EXPECT_EQ(face.vertices[1], 1);
    EXPECT_EQ(face.vertices[2], 2);
    // Triangle 0 is the half that remains, and the face takes over its corners 0, 1 and 2.
    EXPECT_EQ(face.triangles[0], 0);
}

TEST(QorSurfacePolygonal, SelectOrphanVertices) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(9, 9, 9, 1)},
                         {{0, 1, 2}}, {});
    // Vertex 3 is used by nothing, so it is selected. Elements that are themselves selected do not
    // count as users, which lets this call gather the vertices a deletion would leave behind.
    mesh->SelectOrphanVertices(false);
    EXPECT_EQ(mesh->GetVertices()[3].flags, QorPolyVertex::kFlagSelected);
    EXPECT_EQ(mesh->GetVertices()[0].flags, 0u);
    // With the triangle and its face selected, only the edges keep the corners.
    mesh->ClearSelection();
    mesh->GetTriangles()[0].flags |= QorPolyTriangle::kFlagSelected;
    mesh->GetFaces()[0].flags |= QorPolyFace::kFlagSelected;
    // The argument decides whether unselected edges count as users. With true they hold the
    // corners; with false the same corners become orphans.
    mesh->SelectOrphanVertices(true);
    EXPECT_EQ(mesh->GetVertices()[0].flags, 0u);
    mesh->SelectOrphanVertices(false);
    EXPECT_EQ(mesh->GetVertices()[0].flags, QorPolyVertex::kFlagSelected);
}

// As defined: two equal corners or exactly parallel sides; a thin but valid triangle is kept.
TEST(QorSurfacePolygonal, SelectDegenerateTriangles) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(2, 0, 0, 1), QorVector(1, 1e-9, 0, 1),
                          QorVector(0, 1, 0, 1)},
                         {{0, 1, 2}, {0, 3, 2}, {0, 0, 4}, {0, 1, 4}}, {});
    // Triangle 0 has its corners on one line and triangle 2 names vertex 0 twice. Triangle 1 is
    // bent by only 1e-9, yet its sides are not exactly parallel, so a tolerance in this check
    // would wrongly select it.
    mesh->SelectDegenerateTriangles();
    EXPECT_EQ(mesh->GetTriangles()[0].flags, QorPolyTriangle::kFlagSelected);
    EXPECT_EQ(mesh->GetTriangles()[1].flags, 0u);
    EXPECT_EQ(mesh->GetTriangles()[2].flags, QorPolyTriangle::kFlagSelected);
    EXPECT_EQ(mesh->GetTriangles()[3].flags, 0u);
}

// --- Rings ---

TEST(QorSurfacePolygonal, RingsLinkUnlinkAndCount) {
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(10, 0, 0, 0, 0);
    // Two lone vertices form a loop of two, each pointing at the other; a ring is closed, never
    // ended by -1.
    mesh.LinkVertices(5, 2);
    EXPECT_EQ(mesh.GetVertices()[2].next, 5);
    EXPECT_EQ(mesh.GetVertices()[5].next, 2);
    mesh.LinkVertices(7, 2);
    // The newcomer goes in just before vertex 2, giving 2 -> 5 -> 7 -> 2. Steps are counted from
    // the start vertex, and a step that would come back to it gives -1.
    EXPECT_EQ(mesh.GetLinkedVertex(2, 1), 5);
    EXPECT_EQ(mesh.GetLinkedVertex(2, 2), 7);
    EXPECT_EQ(mesh.GetLinkedVertex(2, 3), -1);
    EXPECT_EQ(mesh.GetLinkedVertexCount(5), 3);
    EXPECT_TRUE(mesh.AreVerticesLinked(7, 5));
    for (int v : {2, 5, 7})
        EXPECT_NE(mesh.GetVertices()[static_cast<size_t>(v)].flags & QorPolyVertex::kFlagLinked, 0u);
    // Linking two members of one ring again changes nothing.
    mesh.LinkVertices(5, 7);
    // Joining two rings amounts to exchanging next links, and doing that within one ring would cut
    // it in two. Members of the same ring must therefore be recognized first.
    EXPECT_EQ(mesh.GetLinkedVertexCount(2), 3);

    // Vertex 5 pointed at 7 and has to be redirected to 2 to keep the loop closed.
    mesh.UnlinkVertex(7);
    EXPECT_EQ(mesh.GetVertices()[2].next, 5);
    EXPECT_EQ(mesh.GetVertices()[5].next, 2);
    EXPECT_EQ(mesh.GetVertices()[7].next, -1);
    EXPECT_EQ(mesh.GetVertices()[7].flags & QorPolyVertex::kFlagLinked, 0u);
    // A ring of one is not kept: once 5 leaves, vertex 2 also loses its link and its flag.
    mesh.UnlinkVertex(5);
    EXPECT_EQ(mesh.GetVertices()[2].next, -1);
    EXPECT_EQ(mesh.GetVertices()[2].flags & QorPolyVertex::kFlagLinked, 0u);
    // A vertex in no ring counts itself, so 1 means unlinked, while 0 is reserved for an invalid
    // index.
    EXPECT_EQ(mesh.GetLinkedVertexCount(2), 1);
    EXPECT_EQ(mesh.GetLinkedVertexCount(-1), 0);
}

TEST(QorSurfacePolygonal, LinkingSplicesTwoRings) {
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(6, 0, 0, 0, 0);
    mesh.LinkVertices(1, 0);
    mesh.LinkVertices(3, 2);
    // Vertices 1 and 3 belong to different rings of two, so linking them merges both into one ring
    // of four.
    mesh.LinkVertices(1, 3);
    EXPECT_EQ(mesh.GetLinkedVertexCount(0), 4);
    // Clearing through any one member dissolves the whole ring, unlike UnlinkVertex, which takes
    // out a single vertex.
    mesh.ClearRing(2);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(mesh.GetVertices()[static_cast<size_t>(v)].next, -1);
        EXPECT_EQ(mesh.GetVertices()[static_cast<size_t>(v)].flags, 0u);
    }
}

TEST(QorSurfacePolygonal, LinkedVertexCountIsBounded) {
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(300, 0, 0, 0, 0);
    for (int32_t v = 1; v < 300; ++v)
        mesh.LinkVertices(v, 0);
    // The count stops at 128, though the ring has 300 members and the linked test still finds
    // vertex 299. A result of 128 can therefore mean 128 or more.
    EXPECT_EQ(mesh.GetLinkedVertexCount(0), 128);
    EXPECT_TRUE(mesh.AreVerticesLinked(0, 299));
}

TEST(QorSurfacePolygonal, AverageLinkedVertices) {
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(3, 0, 0, 0, 0);
    mesh.GetVertices()[0].Set(QorVector(0, 0, 0), QorVector(1, 0, 0), 0, 0, 0);
    mesh.GetVertices()[1].Set(QorVector(2, 0, 0), QorVector(0, 1, 0), 0, 0, 0);
    mesh.GetVertices()[2].Set(QorVector(7, 7, 7), QorVector(0, 0, 3), 0, 0, 0);
    mesh.LinkVertices(1, 0);
    // Positions 0 and 2 on x average to 1. Normals are summed and normalized, so (1,0,0) and
    // (0,1,0) give the square root of 0.5 on both axes.
    mesh.AverageLinkedVertices();
    for (int v = 0; v < 2; ++v) {
        ExpectMeshVector(mesh.GetVertices()[static_cast<size_t>(v)].position, 1, 0, 0);
        ExpectMeshVector(mesh.GetVertices()[static_cast<size_t>(v)].normal, std::sqrt(0.5), std::sqrt(0.5), 0);
    }
    ExpectMeshVector(mesh.GetVertices()[2].position, 7, 7, 7);
    // Vertex 2 is in no ring and keeps its position, but its normal of length 3 is still brought
    // to unit length.
    ExpectMeshVector(mesh.GetVertices()[2].normal, 0, 0, 1);
}

// --- Joining ---

TEST(QorSurfacePolygonal, AppendShiftsTheOthersIndices) {
    auto base = MakeQuad();
    base->GetGroup(5)->flags = 2;
    base->SetSpareWord(1, 77);
    auto other = MakeMesh({QorVector(0, 0, 5, 1), QorVector(1, 0, 5, 1), QorVector(0, 1, 5, 1)}, {{0, 1, 2}}, {});
    other->LinkVertices(1, 0);
    other->GetGroup(5)->flags = 1;
    // The volume is fitted as a sphere beforehand so that the checks below can tell a refit that
    // keeps the type from one that resets it.
    base->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeSphere, base->GetBoundingBox(MatrixIdentity()));
    base->SetGeometryChanged(false);
    base->SetSecondChanged(false);
    base->Append(*other);
    ASSERT_EQ(base->GetVertexCount(), 7);
    ASSERT_EQ(base->GetTriangleCount(), 3);
    const QorPolyFace& face = base->GetFaces()[1];
    // The base has 4 vertices and 2 triangles, so corner 0 becomes 4 and triangle 0 becomes 2.
    // Unused slots must skip the shift, or -1 would turn into the valid-looking index 3.
    EXPECT_EQ(face.vertices[0], 4);
    EXPECT_EQ(face.vertices[1], 5);
    EXPECT_EQ(face.vertices[2], 6);
    EXPECT_EQ(face.vertices[3], -1);
    EXPECT_EQ(face.triangles[0], 2);
    EXPECT_EQ(face.triangles[1], -1);
    // Ring links are vertex indices as well: the other mesh's 1 -> 0 becomes 5 -> 4.
    EXPECT_EQ(base->GetVertices()[5].next, 4);
    EXPECT_EQ(base->GetTriangleEdgeCount(), 8);
    // Groups and spare words are not merged; where both meshes set them, the base keeps its own.
    EXPECT_EQ(base->GetGroup(5)->flags, 2);
    EXPECT_EQ(base->GetSpareWord(1), 77);
    EXPECT_EQ(base->GetBoundingVolume()->GetType(), QorBoundingVolume::kTypeSphere);
    // The appended triangle lies at z = 5, above the flat quad, so this maximum shows that the
    // volume was fitted again after the join.
    EXPECT_EQ(base->GetBoundingVolume()->GetMaximum().z, 5.0);
    EXPECT_TRUE(base->IsGeometryChanged());
    EXPECT_TRUE(base->IsSecondChanged());
}

TEST(QorSurfacePolygonal, AppendAllGivesWhatAppendingOneByOneGives) {
    auto cube = MakeCube();
    auto quad = MakeQuad();
    // The ring makes the comparison cover shifted links as well as shifted corners. The cube
    // appears twice in the list, so its second copy needs a different offset from the first.
    quad->LinkVertices(0, 2);
    auto one = MakeQuad();
    auto all = MakeQuad();
    for (const QorSurfacePolygonal* other : {cube.get(), quad.get(), cube.get()})
        one->Append(*other);
    all->AppendAll({cube.get(), quad.get(), cube.get()});
    std::vector<uint8_t> a(static_cast<size_t>(one->GetSaveSize(0)));
    std::vector<uint8_t> b(static_cast<size_t>(all->GetSaveSize(0)));
    one->Save(a.data(), 0);
    all->Save(b.data(), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(all->GetTriangleCount(), 2 + 2 * cube->GetTriangleCount() + quad->GetTriangleCount());
}

// The appended arrays are read while the mesh grows: appending a mesh to itself reads a copy.
TEST(QorSurfacePolygonal, AppendingAMeshToItselfGivesWhatAppendingAnEqualMeshGives) {
    auto self = MakeCube();
    self->LinkVertices(1, 0);
    auto twin = MakeCube();
    twin->LinkVertices(1, 0);
    auto other = MakeCube();
    other->LinkVertices(1, 0);
    // The mesh is source and destination at once: growing its arrays may move the storage being
    // read, and its counts change on the way. The twin joined to a separate equal cube supplies
    // the expected bytes.
    self->Append(*self);
    twin->Append(*other);
    std::vector<uint8_t> a(static_cast<size_t>(self->GetSaveSize(0)));
    std::vector<uint8_t> b(static_cast<size_t>(twin->GetSaveSize(0)));
    self->Save(a.data(), 0);
    twin->Save(b.data(), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(self->GetTriangleCount(), 2 * other->GetTriangleCount());
}

// --- Copies and the chunk ---

TEST(QorSurfacePolygonal, CloneCopiesEverything) {
    QorSurfaceInfoList list;
    auto cube = MakeCube();
    cube->SetSurfaceInfoList(&list);
    cube->SetSurfaceInfoId(4);
    cube->SetOwnerObjectId(99);
    cube->GetGroup(3)->materialId = 12;
    cube->SetSpareWord(0, 5);
    cube->LinkVertices(1, 0);
    // The caller owns the clone, while the surface info list is shared by pointer and must outlive
    // both meshes.
    std::unique_ptr<QorSurfacePolygonal> copy(cube->Clone());
    EXPECT_EQ(copy->GetSurfaceInfoList(), &list);
    EXPECT_EQ(copy->GetSurfaceInfoId(), 4);
    EXPECT_EQ(copy->GetOwnerObjectId(), -1); // the owner stays the copy's own
    // The owner id is made equal first so that the byte comparison covers the rest of the state.
    copy->SetOwnerObjectId(99);
    EXPECT_EQ(mesh_test::SaveBytes(*copy), mesh_test::SaveBytes(*cube));
}

TEST(QorSurfacePolygonal, ChunkSizeAndLayout) {
    auto quad = MakeQuad();
    quad->SetSpareWord(0, 0x11);
    quad->SetSpareWord(1, 0x22);
    quad->GetGroup(63)->flags = 3;
    quad->GetGroup(63)->materialId = 7;
    // The qualified name bypasses the override and gives the size of the base part alone, which is
    // nested inside the mesh chunk.
    const int32_t base = quad->QorSurface::GetSaveSize(0);
    // The fixed 548 bytes are an 8-byte header, five 4-byte counts, two spare words and 64 groups
    // of 8 bytes: 8 + 20 + 8 + 512. For this quad the records add 640 + 112 + 44 + 144.
    EXPECT_EQ(quad->GetSaveSize(0), base + 548 + 160 * 4 + 56 * 2 + 44 * 1 + 16 * (5 + 4));
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*quad);
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), quad->GetSaveSize(0));
    // Offsets into the byte array need not be aligned for an int32_t, so the value is copied out
    // instead of being read through a cast pointer.
    auto at = [&bytes](size_t offset) {
        int32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(at(0), 0x2310);
    EXPECT_EQ(at(4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(at(8), 0x2100);
    // The base part directly follows the mesh header. The counts come next, in the order vertices,
    // triangles, faces, triangle edges, face edges.
    const size_t counts = 8 + static_cast<size_t>(base);
    EXPECT_EQ(at(counts), 4);
    EXPECT_EQ(at(counts + 4), 2);
    EXPECT_EQ(at(counts + 8), 1);
    EXPECT_EQ(at(counts + 12), 5);
    EXPECT_EQ(at(counts + 16), 4);
    // The first vertex record as the record writes it.
    std::vector<uint8_t> vertex(160);
    quad->GetVertices()[0].Save(vertex.data(), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + counts + 20, vertex.data(), 160), 0);
    // The groups close the chunk, so they are located from its end; the two spare words sit just
    // before them.
    const size_t groups = bytes.size() - 512;
    EXPECT_EQ(at(groups - 8), 0x11);
    EXPECT_EQ(at(groups - 4), 0x22);
    EXPECT_EQ(at(groups), 0);
    EXPECT_EQ(at(groups + 4), -1);
    EXPECT_EQ(at(groups + 63 * 8), 3);
    EXPECT_EQ(at(groups + 63 * 8 + 4), 7);
}

TEST(QorSurfacePolygonal, RoundTripAndMeshWithoutEdges) {
    auto cube = MakeCube();
    cube->LinkVertices(3, 5);
    cube->GetFaces()[2].group = 9;
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*cube);
    QorSurfacePolygonal loaded(nullptr);
    // Load returns the number of bytes it consumed, which for an intact chunk is all of them.
    ASSERT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(mesh_test::SaveBytes(loaded), bytes);
    EXPECT_TRUE(loaded.AreVerticesLinked(5, 3));

    QorSurfacePolygonal bare(nullptr);
    // Zero edge counts are valid, and loading leaves the edge lists empty rather than building
    // them. Code that needs edges after a load has to call BuildEdges.
    bare.AllocateMesh(3, 1, 1, 0, 0);
    bare.GetTriangles()[0].Set(0, 1, 2);
    bare.GetFaces()[0].SetTriangle(0, 1, 2, 0);
    const std::vector<uint8_t> bareBytes = mesh_test::SaveBytes(bare);
    EXPECT_EQ(bareBytes.size(), static_cast<size_t>(bare.QorSurface::GetSaveSize(0) + 548 + 160 * 3 + 56 + 44));
    QorSurfacePolygonal again(nullptr);
    ASSERT_GT(again.Load(QorLoadBuffer(bareBytes.data(), static_cast<int32_t>(bareBytes.size())), 0), 0);
    EXPECT_EQ(again.GetTriangleEdgeCount(), 0);
    EXPECT_TRUE(again.GetTriangleEdges().empty());
    EXPECT_TRUE(again.GetFaceEdges().empty());
}

// Damaged meshes are refused, each for its own reason, and leave the surface as it was.
TEST(QorSurfacePolygonal, DamagedChunksAreRefused) {
    auto quad = MakeQuad();
    const std::vector<uint8_t> good = mesh_test::SaveBytes(*quad);
    // These offsets repeat the saved order, and each section starts where the previous one ends,
    // so a change in any record size moves those after it.
    const size_t counts = 8 + static_cast<size_t>(quad->QorSurface::GetSaveSize(0));
    const size_t vertices = counts + 20;
    const size_t triangles = vertices + 4 * 160;
    const size_t faces = triangles + 2 * 56;
    const size_t triangleEdges = faces + 44;
    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Where an index is too large, several values are the first invalid one: 4 for the quad's
    // vertices, 2 for its triangles, 64 for the groups. An off-by-one in a range check would let
    // them through. The link to vertex 1 is in range but leads to a vertex whose own next is -1,
    // so the loop never closes.
    const Damage cases[] = {
        {"vertex count beyond the chunk", counts, 100000},
        {"negative triangle count", counts + 4, -1},
        {"face edge count beyond the chunk", counts + 16, 0x7FFFFFFF},
        {"triangle corner past the vertices", triangles + 8, 4},
        {"negative triangle corner", triangles + 56, -3},
        {"face type 2", faces, 2},
        {"face vertex past the vertices", faces + 16, 4},
        {"face triangle past the triangles", faces + 24, 2},
        {"face group 64", faces + 36, 64},
        {"edge end past the vertices", triangleEdges + 4, 9},
        {"ring link past the vertices", vertices + 144, 4},
        {"ring link to a vertex in no ring", vertices + 144, 1},
        {"the surface kind of a sphere", 8 + 8 + static_cast<size_t>(quad->QorBaseClass::GetSaveSize(0)) + 324, 3},
    };
    QorSurfacePolygonal target(nullptr);
    // The single vertex is a marker: a load that changed the mesh before finding the damage would
    // alter this count.
    target.AllocateMesh(1, 0, 0, 0, 0);
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + d.offset, &d.value, 4);
        EXPECT_EQ(target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED)
            << d.what;
        EXPECT_EQ(target.GetVertexCount(), 1) << d.what;
    }
    // A chunk cut short anywhere.
    for (size_t cut : {size_t{9}, counts + 3, triangles + 1, good.size() - 1}) {
        // The header still states the full size while the buffer is shorter, so the stated size
        // has to be checked against the bytes really present. The cuts fall near the headers,
        // inside the first count, inside the triangles and at the last byte.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED);
    }
    // A ring that loops past its start: 0 -> 1 -> 2 -> 1.
    std::vector<uint8_t> bytes = good;
    // Starting from 0, this walk circles between 1 and 2 and never meets 0 again. Each link is in
    // range, so only a bounded walk or a visit check can refuse it.
    const int32_t links[3] = {1, 2, 1};
    for (int v = 0; v < 3; ++v)
        std::memcpy(bytes.data() + vertices + 160 * static_cast<size_t>(v) + 144, &links[v], 4);
    EXPECT_EQ(target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED);
    // Another tag is skipped whole.
    bytes = good;
    // This turns tag 0x2310 into 0x2311. Skipping is not a failure: the full chunk size is
    // returned so that a caller can go on to the next chunk, and the mesh stays as it was.
    bytes[0] = 0x11;
    EXPECT_EQ(target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(good.size()));
    EXPECT_EQ(target.GetVertexCount(), 1);
}

TEST(QorSurfacePolygonal, FuzzLoad) {
    auto cube = MakeCube();
    cube->LinkVertices(1, 6);
    cube->AllocatePointArrays(2, 1);
    const std::vector<uint8_t> seed = mesh_test::SaveBytes(*cube);
    // A fixed seed repeats the same generator sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(2310);
    int loaded = 0;
    for (int n = 0; n < 600; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        QorSurfacePolygonal target(nullptr);
        const int result = target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        // A load either fails or reports a positive size inside the buffer; zero would leave a
        // caller that steps through chunks stuck in place.
        ASSERT_TRUE(result == QOR_LOAD_FAILED || (result > 0 && result <= static_cast<int>(bytes.size())));
        if (result > 0) {
            ++loaded;
            // Whatever was read is sound enough to work on.
            target.ComputeTriangleNormals();
            target.ComputeVertexNormals();
            target.BuildEdges();
            target.WeldVertices(1e-7, false);
        }
    }
    // Without this the test would also pass if every damaged chunk were refused and the operations
    // above never ran.
    EXPECT_GT(loaded, 0);
}

// --- Welding ---

TEST(QorSurfacePolygonal, MergeWeldSharesVertices) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(1, 0, 0, 1),
                          QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1)},
                         {{0, 1, 2}, {3, 4, 5}}, {});
    // Vertex 4 is selected by the user, not by the weld. It must survive, so the weld cannot
    // simply delete whatever is selected, and no selection remains afterwards.
    mesh->GetVertices()[4].flags |= QorPolyVertex::kFlagSelected;
    mesh->WeldVertices(1e-6, true);
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    const int32_t* t1 = mesh->GetTriangles()[1].vertices;
    // Vertices 3 and 5 coincide with 1 and 2, and the lower index stays. Removing 3 moves old
    // vertex 4 down to 3, so corners 3, 4, 5 become 1, 3, 2.
    EXPECT_EQ(t1[0], 1);
    EXPECT_EQ(t1[1], 3);
    EXPECT_EQ(t1[2], 2);
    ExpectMeshVector(mesh->GetVertices()[3].position, 1, 1, 0);
    EXPECT_EQ(mesh->GetFaces()[1].vertices[0], 1);
    for (const QorPolyVertex& v : mesh->GetVertices())
        EXPECT_EQ(v.flags & QorPolyVertex::kFlagSelected, 0u);
}

TEST(QorSurfacePolygonal, LinkWeldTiesRingsOfTwo) {
    auto mesh = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(1, 0, 0, 1),
                          QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1)},
                         {{0, 1, 2}, {3, 4, 5}}, {});
    mesh->WeldVertices(1e-6, false);
    // With false, coincident vertices are tied by rings instead of merged, so each keeps its own
    // index and attributes.
    EXPECT_EQ(mesh->GetVertexCount(), 6);
    EXPECT_EQ(mesh->GetLinkedVertexCount(1), 2);
    EXPECT_TRUE(mesh->AreVerticesLinked(1, 3));
    EXPECT_TRUE(mesh->AreVerticesLinked(2, 5));
    EXPECT_EQ(mesh->GetLinkedVertexCount(0), 1);
    EXPECT_EQ(mesh->GetLinkedVertexCount(4), 1);
}

TEST(QorSurfacePolygonal, WeldWithDistanceZeroChangesNothing) {
    auto cube = mesh_test::MakeSplitCube();
    // The split cube does have coincident corners, so equal bytes show that distance 0 turns
    // welding off instead of joining exact matches.
    const std::vector<uint8_t> before = mesh_test::SaveBytes(*cube);
    cube->WeldVertices(0.0, true);
    cube->WeldVertices(0.0, false);
    EXPECT_EQ(mesh_test::SaveBytes(*cube), before);
}

TEST(QorSurfacePolygonal, WeldedSplitCubeIsClosed) {
    auto merged = mesh_test::MakeSplitCube();
    merged->WeldVertices(1e-7, true);
    // The edge list is rebuilt after the merge, since the edge count and the closed check depend
    // on the new vertex indices.
    merged->UpdateMesh(0);
    EXPECT_EQ(merged->GetVertexCount(), 8);
    EXPECT_EQ(merged->GetTriangleEdgeCount(), 18);
    EXPECT_TRUE(mesh_test::IsClosed(*merged));

    auto linked = mesh_test::MakeSplitCube();
    linked->WeldVertices(1e-7, false);
    EXPECT_EQ(linked->GetVertexCount(), 24);
    // Three sides meet at each corner, so the 24 vertices form 8 rings of three; merging them
    // instead leaves the 8 vertices checked above.
    for (int32_t v = 0; v < 24; ++v)
        EXPECT_EQ(linked->GetLinkedVertexCount(v), 3);
    EXPECT_TRUE(mesh_test::IsClosed(*linked));
}

} // namespace
