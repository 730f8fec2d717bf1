/*
 * Builds small meshes, applies one selection-driven vertex or face operation to them, and checks
 * both the mesh and the returned bool. The operations read the selection from flag bits held in
 * the mesh, so each test first sets those bits and then calls the operation. The bool reports
 * whether the call had an effect, which is why several tests repeat a call and expect false the
 * second time.
 */
#include "scene/QorPolyVertexOperations.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace O = QorPolyVertexOperations;
TEST(QorPolyVertexOperations, DeleteRemovesTheVerticesWithWhatUsesThem) {
    auto cube = mesh_test::MakeCube();
    // An empty selection must be reported as no change and leave the vertex count alone, which the
    // next line confirms.
    EXPECT_FALSE(O::DeleteSelectedVertices(*cube)) << "nothing selected";
    EXPECT_EQ(cube->GetVertexCount(), 8);
    // A face selected before keeps its selection; the removal mark is not the selection.
    cube->GetFaces()[3].flags |= mesh_test::kSelected;
    mesh_test::Select(*cube, {0});
    ASSERT_TRUE(O::DeleteSelectedVertices(*cube));
    EXPECT_EQ(cube->GetVertexCount(), 7);
    // One corner of a cube is shared by three of its six quads and three of its twelve edges, so
    // removing vertex 0 leaves 6 - 3 = 3 faces and 12 - 3 = 9 face edges.
    EXPECT_EQ(cube->GetFaceCount(), 3);
    EXPECT_EQ(cube->GetFaceEdgeCount(), 9);
    EXPECT_TRUE(mesh_test::FacesCoverTriangles(*cube));
    int selectedFaces = 0;
    for (const QorPolyFace& face : cube->GetFaces())
        selectedFaces += (face.flags & mesh_test::kSelected) != 0 ? 1 : 0;
    // Face 3 does not touch vertex 0, so it survives with its flag. A total above one would mean
    // that a mark made during deletion had stayed behind in the selection bit.
    EXPECT_EQ(selectedFaces, 1);
}

TEST(QorPolyVertexOperations, DeleteIsolatedTakesTheUnusedVerticesAndTheirEdges) {
    auto surface = mesh_test::MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1),
                                        QorVector(5, 5, 5, 1), QorVector(6, 5, 5, 1)},
                                       {{0, 1, 2}}, {});
    // A stray edge between the two unused vertices.
    QorPolyEdge stray;
    // The edge names vertices 3 and 4, which no face uses. An edge alone must not count as a use,
    // or both vertices would be kept.
    stray.Set(3, 4);
    surface->GetFaceEdges().push_back(stray);
    ASSERT_TRUE(O::DeleteIsolatedVertices(*surface));
    EXPECT_EQ(surface->GetVertexCount(), 3);
    // The three sides of the one triangle remain. The stray edge has to go with its ends, since
    // its indices 3 and 4 would lie beyond the three vertices left.
    EXPECT_EQ(surface->GetFaceEdgeCount(), 3);
    EXPECT_FALSE(O::DeleteIsolatedVertices(*surface)) << "none left";
}

TEST(QorPolyVertexOperations, LockColourAndMappingChangeOnlyTheSelected) {
    auto cube = mesh_test::MakeCube();
    EXPECT_FALSE(O::SetSelectedLocked(*cube, true));
    mesh_test::Select(*cube, {2, 5});
    EXPECT_TRUE(O::SetSelectedLocked(*cube, true));
    EXPECT_FALSE(O::SetSelectedLocked(*cube, true)) << "already locked";
    EXPECT_NE(cube->GetVertices()[5].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);
    EXPECT_EQ(cube->GetVertices()[4].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);
    // Unlocking is the same call with false. It counts as a change because both vertices were
    // locked just before.
    EXPECT_TRUE(O::SetSelectedLocked(*cube, false));
    EXPECT_EQ(cube->GetVertices()[5].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);

    const QorColor red(1.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_TRUE(O::SetSelectedColor(*cube, red));
    EXPECT_FALSE(O::SetSelectedColor(*cube, red));
    EXPECT_EQ(cube->GetVertices()[2].color.a, 0.5f);
    // Vertex 3 is not selected and keeps its red of 0.5. Had the new colour reached it, red would
    // be 1.
    EXPECT_EQ(cube->GetVertices()[3].color.r, 0.5f);

    // The arguments are the channel, the component and the value: channel 2 and component 1
    // address uvw[2].v.
    EXPECT_TRUE(O::SetSelectedMapping(*cube, 2, 1, 0.25f));
    EXPECT_FALSE(O::SetSelectedMapping(*cube, 2, 1, 0.25f)) << "a value left unchanged";
    // Channel 4 is not accepted, so the call reports no change even though vertices are selected.
    EXPECT_FALSE(O::SetSelectedMapping(*cube, 4, 0, 1.0f));
    EXPECT_EQ(cube->GetVertices()[5].uvw[2].v, 0.25f);
    EXPECT_NE(cube->GetVertices()[5].uvw[0].v, 0.25f);
}

TEST(QorPolyVertexOperations, ShowSelectedGivesTheChannelOfTheLastSelected) {
    auto cube = mesh_test::MakeCube();
    O::Shown shown;
    // With nothing selected the call returns false, and the result shows black with full alpha.
    EXPECT_FALSE(O::ShowSelected(*cube, 2, shown));
    EXPECT_EQ(shown.color.a, 1.0f);
    EXPECT_EQ(shown.color.r, 0.0f);
    // Vertex 6 is filled before vertex 1, so the order of writing cannot be what decides which one
    // is shown.
    cube->GetVertices()[6].uvw[2] = QorPolyTexCoord{0.1f, 0.2f, 0.3f, 0.0f};
    cube->GetVertices()[1].uvw[2] = QorPolyTexCoord{0.7f, 0.8f, 0.9f, 0.0f};
    mesh_test::Select(*cube, {1, 6});
    ASSERT_TRUE(O::ShowSelected(*cube, 2, shown));
    // The expected values keep the f suffix because the stored coordinates are floats: 0.1f
    // widened to double is not the double 0.1, and the comparison allows only a few units in the
    // last place.
    EXPECT_DOUBLE_EQ(shown.u, 0.1f);
    EXPECT_DOUBLE_EQ(shown.v, 0.2f);
    EXPECT_DOUBLE_EQ(shown.w, 0.3f);
}

TEST(QorPolyVertexOperations, SeparateDissolvesTheRingsOfTheSelected) {
    auto cube = mesh_test::MakeSplitCube();
    // Passing false links coincident vertices into rings and keeps them all, which gives the test
    // something to separate.
    cube->WeldVertices(1e-6, false);
    EXPECT_FALSE(O::SeparateSelectedVertices(*cube));
    mesh_test::Select(*cube, {0});
    // The partner's index must be read before the call, because separating resets this link to -1.
    const int32_t partner = cube->GetVertices()[0].next;
    ASSERT_NE(partner, -1);
    EXPECT_TRUE(O::SeparateSelectedVertices(*cube));
    EXPECT_EQ(cube->GetVertices()[0].next, -1);
    EXPECT_EQ(cube->GetVertices()[static_cast<size_t>(partner)].next, -1);
    EXPECT_EQ(cube->GetVertices()[static_cast<size_t>(partner)].flags & QorPolyVertex::kFlagLinked, 0u);
}

struct GroupCase {
    int32_t operation;
    // Selected flags of faces 0-3 afterwards; faces 0 and 2 are in group 5, face 1 starts selected.
    bool after[4];
    // The expected return value. Operation 2 gives false because neither face of the group was
    // selected to begin with, so there is nothing to take away.
    bool changed;
};

TEST(QorPolyVertexOperations, SelectGroupFacesByOperation) {
    const GroupCase cases[] = {
        {0, {true, false, true, false}, true},
        {1, {true, true, true, false}, true},
        {2, {false, true, false, false}, false},
        {3, {true, true, true, false}, true},
    };
    for (const GroupCase& c : cases) {
        // Each case needs a new surface, since the operation rewrites the selection flags that the
        // next case would start from.
        auto surface = mesh_test::MakeMesh(
            {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(1, 1, 0, 1)},
            {{0, 1, 2}, {1, 3, 2}, {0, 2, 3}, {0, 3, 1}}, {});
        surface->GetFaces()[0].group = 5;
        surface->GetFaces()[2].group = 5;
        surface->GetFaces()[1].flags |= mesh_test::kSelected;
        EXPECT_EQ(O::SelectGroupFaces(*surface, 5, c.operation), c.changed) << c.operation;
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ((surface->GetFaces()[static_cast<size_t>(f)].flags & mesh_test::kSelected) != 0, c.after[f])
                << c.operation << " face " << f;
    }
}

} // namespace
