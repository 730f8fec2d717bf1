#include "scene/QorPolyLocalNormals.h"

#include "core/QorMatrix.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// The rings of a welded split cube and a plain cube, with every subset of moved vertices a seeded
// generator picks: the local pass equals the whole pass, positions and normals.
TEST(QorPolyLocalNormals, MatchesTheWholePassAfterRandomMoves) {
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> offset(-0.3, 0.3);
    for (int fixture = 0; fixture < 2; ++fixture) {
        for (int round = 0; round < 20; ++round) {
            std::unique_ptr<QorSurfacePolygonal> mesh =
                fixture == 0 ? mesh_test::MakeSplitCube() : mesh_test::MakeCube();
            if (fixture == 0)
                mesh->WeldVertices(1e-6, false);
            mesh->ComputeTriangleNormals();
            mesh->ComputeVertexNormals();
            std::vector<int32_t> moved;
            for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
                if (random() % 3 != 0)
                    continue;
                // A ring moves whole, as the editor's selections move it.
                const int32_t n = mesh->GetLinkedVertexCount(v);
                for (int32_t k = 0; k < n; ++k)
                    moved.push_back(mesh->GetLinkedVertex(v, k));
            }
            std::sort(moved.begin(), moved.end());
            moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
            QorPolyLocalNormals local;
            local.Begin(*mesh, moved);
            const QorVector d(offset(random), offset(random), offset(random), 0.0);
            for (int32_t v : moved)
                mesh->GetVertices()[static_cast<size_t>(v)].position.AddTo(d);
            std::unique_ptr<QorSurfacePolygonal> whole(mesh->Clone());
            whole->ComputeTriangleNormals();
            whole->ComputeVertexNormals();
            local.Update(*mesh);
            for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
                const QorPolyVertex& a = mesh->GetVertices()[static_cast<size_t>(v)];
                const QorPolyVertex& b = whole->GetVertices()[static_cast<size_t>(v)];
                EXPECT_NEAR(QorVector::Subtract(a.normal, b.normal).Length(), 0.0, 1e-12) << fixture << " " << v;
                EXPECT_NEAR(QorVector::Subtract(a.position, b.position).Length(), 0.0, 1e-12) << fixture << " " << v;
            }
            for (int32_t t = 0; t < mesh->GetTriangleCount(); ++t)
                EXPECT_NEAR(QorVector::Subtract(mesh->GetTriangles()[static_cast<size_t>(t)].normal,
                                                whole->GetTriangles()[static_cast<size_t>(t)].normal)
                                .Length(),
                            0.0, 1e-12);
        }
    }
}

TEST(QorPolyLocalNormals, TouchesOnlyTheTrianglesOfMovedVertices) {
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeCube();
    QorPolyLocalNormals local;
    local.Begin(*cube, {0});
    // Vertex 0 lies on three quads: six triangles, their corners 0 to 6 but not 7.
    EXPECT_EQ(local.GetTriangles().size(), 6u);
    EXPECT_EQ(local.GetVertices(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    local.Begin(*cube, {});
    EXPECT_TRUE(local.GetTriangles().empty());
}

} // namespace

namespace {

// The world copy a step brings up equals a whole copy made through the same matrix, after moves of
// a seeded subset; and one pass reused for a surface of another size (its scratch laid out again)
// and then for the first again gives the same lists as a fresh one.
TEST(QorPolyLocalNormals, TransformedCopyAndReuseAcrossSurfacesOfOtherSizes) {
    std::mt19937 random(1187);
    QorMatrix matrix = QorMatrix::Multiply(MatrixTranslation(QorVector(5.0, -1.0, 2.0, 0.0)),
                                           MatrixRotationEuler(QorVector(0.3, -0.7, 1.1, 0.0)));
    QorPolyLocalNormals reused;
    for (int round = 0; round < 12; ++round) {
        std::unique_ptr<QorSurfacePolygonal> mesh = round % 2 == 0 ? mesh_test::MakeSplitCube() : mesh_test::MakeCube();
        if (round % 2 == 0)
            mesh->WeldVertices(1e-6, false);
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
        std::unique_ptr<QorSurfacePolygonal> copy(mesh->Clone());
        copy->Transform(matrix);
        copy->ComputeTriangleNormals();
        std::vector<int32_t> moved;
        for (int32_t v = 0; v < mesh->GetVertexCount(); ++v)
            if (random() % 3 == 0)
                for (int32_t k = 0; k < mesh->GetLinkedVertexCount(v); ++k)
                    moved.push_back(mesh->GetLinkedVertex(v, k));
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        QorPolyLocalNormals fresh;
        fresh.Begin(*mesh, moved);
        reused.Begin(*mesh, moved);
        EXPECT_EQ(reused.GetVertices(), fresh.GetVertices()) << round;
        EXPECT_EQ(reused.GetTriangles(), fresh.GetTriangles()) << round;
        EXPECT_EQ(reused.GetMovedRings(), fresh.GetMovedRings()) << round;
        for (int32_t v : moved)
            mesh->GetVertices()[static_cast<size_t>(v)].position.AddTo(QorVector(0.1 * round, -0.2, 0.05, 0.0));
        reused.Update(*mesh);
        reused.UpdateTransformedCopy(*mesh, matrix, *copy);
        std::unique_ptr<QorSurfacePolygonal> whole(mesh->Clone());
        whole->Transform(matrix);
        whole->ComputeTriangleNormals();
        EXPECT_EQ(mesh_test::SaveBytes(*copy), mesh_test::SaveBytes(*whole)) << round;
    }
}

} // namespace
