#include "scene/QorPolyLocalNormals.h"

#include "core/QorMatrix.h"
#include "platform/QorParallelFor.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {

// A wavy n × n grid whose quads have four vertices each, welded into rings of up to four: large
// enough that the sweeps, the per-vertex pass and the rings' passes each span several blocks.
std::unique_ptr<QorSurfacePolygonal> MakeWeldedWavyGrid(int32_t n) {
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    const auto at = [n](int32_t i, int32_t j) {
        const double x = 4.0 * i / n, y = 4.0 * j / n;
        return QorVector(x, y, 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y), 1.0);
    };
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const auto base = static_cast<int32_t>(points.size());
            points.push_back(at(i, j));
            points.push_back(at(i + 1, j));
            points.push_back(at(i + 1, j + 1));
            points.push_back(at(i, j + 1));
            quads.push_back({base, base + 1, base + 2, base + 3});
        }
    std::unique_ptr<QorSurfacePolygonal> mesh = mesh_test::MakeMesh(points, {}, quads);
    mesh->WeldVertices(1e-9, false);
    mesh->ComputeTriangleNormals();
    mesh->ComputeVertexNormals();
    return mesh;
}

// Seeded whole rings of the mesh, about one vertex in every.
std::vector<int32_t> SeededRings(const QorSurfacePolygonal& mesh, uint32_t seed, uint32_t every) {
    std::mt19937 random(seed);
    std::vector<int32_t> moved;
    for (int32_t v = 0; v < mesh.GetVertexCount(); ++v)
        if (random() % every == 0)
            for (int32_t k = 0; k < mesh.GetLinkedVertexCount(v); ++k)
                moved.push_back(mesh.GetLinkedVertex(v, k));
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    return moved;
}

struct ThreadCountGuard {
    ~ThreadCountGuard() { QorParallel::SetThreadCount(0); }
};

// One drag of three steps on the threads given: the surface, its world copy and the lists.
struct DragRun {
    std::unique_ptr<QorSurfacePolygonal> surface;
    std::unique_ptr<QorSurfacePolygonal> copy;
    std::vector<int32_t> vertices, triangles, movedRings, changed;
};

DragRun RunDrag(const QorSurfacePolygonal& start, const std::vector<int32_t>& moved, const QorMatrix& matrix,
                int32_t threads) {
    QorParallel::SetThreadCount(threads);
    DragRun run;
    run.surface.reset(start.Clone());
    run.copy.reset(start.Clone());
    run.copy->Transform(matrix);
    run.copy->ComputeTriangleNormals();
    QorPolyLocalNormals local;
    local.Begin(*run.surface, moved);
    for (int step = 1; step <= 3; ++step) {
        for (int32_t v : moved)
            run.surface->GetVertices()[static_cast<size_t>(v)].position.AddTo(
                QorVector(0.01 * step, -0.02, 0.03 * step, 0.0));
        local.Update(*run.surface);
        local.UpdateTransformedCopy(*run.surface, matrix, *run.copy);
    }
    run.vertices = local.GetVertices();
    run.triangles = local.GetTriangles();
    run.movedRings = local.GetMovedRings();
    run.changed = local.GetChanged();
    return run;
}

// The passes share the worker threads: one thread and eight give the same bytes, and both the
// whole pass's normals and the whole copy's bytes.
TEST(QorPolyLocalNormals, OneAndEightThreadsGiveTheSameBytesOnAWeldedGridOfManyBlocks) {
    const ThreadCountGuard guard;
    const std::unique_ptr<QorSurfacePolygonal> grid = MakeWeldedWavyGrid(130);
    ASSERT_GT(grid->GetTriangleCount(), 32768);
    const QorMatrix matrix = QorMatrix::Multiply(MatrixTranslation(QorVector(1.0, 2.0, -3.0, 0.0)),
                                                 MatrixRotationEuler(QorVector(0.4, 0.1, -0.9, 0.0)));
    for (uint32_t seed : {7u, 8u}) {
        const std::vector<int32_t> moved = SeededRings(*grid, seed, 9);
        const DragRun one = RunDrag(*grid, moved, matrix, 1);
        const DragRun eight = RunDrag(*grid, moved, matrix, 8);
        ASSERT_GT(one.vertices.size(), 8192u);
        EXPECT_EQ(mesh_test::SaveBytes(*one.surface), mesh_test::SaveBytes(*eight.surface)) << seed;
        EXPECT_EQ(mesh_test::SaveBytes(*one.copy), mesh_test::SaveBytes(*eight.copy)) << seed;
        EXPECT_EQ(one.vertices, eight.vertices);
        EXPECT_EQ(one.triangles, eight.triangles);
        EXPECT_EQ(one.movedRings, eight.movedRings);
        EXPECT_EQ(one.changed, eight.changed);
        std::unique_ptr<QorSurfacePolygonal> whole(eight.surface->Clone());
        whole->ComputeTriangleNormals();
        whole->ComputeVertexNormals();
        double worst = 0.0;
        for (int32_t v = 0; v < whole->GetVertexCount(); ++v)
            worst = std::max(worst, QorVector::Subtract(eight.surface->GetVertices()[static_cast<size_t>(v)].normal,
                                                        whole->GetVertices()[static_cast<size_t>(v)].normal)
                                        .Length());
        EXPECT_LT(worst, 1e-12) << seed;
        std::unique_ptr<QorSurfacePolygonal> wholeCopy(eight.surface->Clone());
        wholeCopy->Transform(matrix);
        wholeCopy->ComputeTriangleNormals();
        EXPECT_EQ(mesh_test::SaveBytes(*eight.copy), mesh_test::SaveBytes(*wholeCopy)) << seed;
    }
}

// What a step hands the display: every vertex whose position or normal bytes changed, and besides
// them only the moved rings. Cases: no move at all (the moved rings alone), a move along a flat
// face of the cube (its plane's normals stay), a move off it.
TEST(QorPolyLocalNormals, ChangedHoldsEveryVertexWhoseBytesChangedAndOtherwiseOnlyTheMovedRings) {
    struct Case {
        const char* name;
        bool split;
        std::vector<int32_t> moved;
        QorVector offset;
        bool movedRingsAlone;
    };
    const std::vector<Case> cases = {
        {"still", false, {0, 3}, QorVector(0.0, 0.0, 0.0, 0.0), true},
        {"along the face z = 0", false, {0}, QorVector(0.2, 0.1, 0.0, 0.0), false},
        {"off every face", false, {0}, QorVector(0.2, 0.1, -0.3, 0.0), false},
        {"welded rings, off", true, {}, QorVector(0.1, -0.2, 0.3, 0.0), false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QorSurfacePolygonal> mesh = c.split ? mesh_test::MakeSplitCube() : mesh_test::MakeCube();
        std::vector<int32_t> moved = c.moved;
        if (c.split) {
            mesh->WeldVertices(1e-6, false);
            moved = SeededRings(*mesh, 3, 4);
        }
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
        QorPolyLocalNormals local;
        local.Begin(*mesh, moved);
        for (int32_t v : moved)
            mesh->GetVertices()[static_cast<size_t>(v)].position.AddTo(c.offset);
        const std::vector<QorPolyVertex> before = mesh->GetVertices();
        local.Update(*mesh);
        const std::vector<int32_t>& changed = local.GetChanged();
        const std::vector<int32_t>& rings = local.GetMovedRings();
        EXPECT_TRUE(std::is_sorted(changed.begin(), changed.end())) << c.name;
        for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
            const QorPolyVertex& a = before[static_cast<size_t>(v)];
            const QorPolyVertex& b = mesh->GetVertices()[static_cast<size_t>(v)];
            const bool differs = std::memcmp(&a.position, &b.position, sizeof(QorVector)) != 0 ||
                                 std::memcmp(&a.normal, &b.normal, sizeof(QorVector)) != 0;
            const bool listed = std::binary_search(changed.begin(), changed.end(), v);
            const bool ring = std::binary_search(rings.begin(), rings.end(), v);
            EXPECT_TRUE(!differs || listed) << c.name << " " << v;
            EXPECT_TRUE(!listed || differs || ring) << c.name << " " << v;
        }
        if (c.movedRingsAlone)
            EXPECT_EQ(changed, rings) << c.name;
        else
            EXPECT_GT(changed.size(), rings.size()) << c.name;
    }
}

} // namespace
