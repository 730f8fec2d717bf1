#include "scene/QorPolyFaceNormals.h"

#include "core/QorHistoryRecord.h"
#include "platform/QorParallelFor.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceEdits.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

namespace E = QorPolyFaceEdits;
// A wavy n x n grid of quads. Shared corners, or with each quad on its own four vertices welded
// into rings (up to four members); n = 130 gives more vertices and triangles than one block of
// the pass's scans.
std::unique_ptr<QorSurfacePolygonal> MakeWavyGrid(int32_t n, bool rings) {
    auto mesh = std::make_unique<QorSurfacePolygonal>(nullptr);
    const int32_t side = n + 1;
    const auto point = [n](int32_t i, int32_t j) {
        const double x = 4.0 * i / n - 2.0, y = 4.0 * j / n - 2.0;
        return QorVector(x, y, 0.2 * std::sin(3 * x) * std::cos(2 * y), 1.0);
    };
    mesh->AllocateMesh(rings ? 4 * n * n : side * side, 2 * n * n, n * n, 0, 0);
    auto& vertices = mesh->GetVertices();
    if (!rings)
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i)
                vertices[static_cast<size_t>(j * side + i)].Set(point(i, j), QorVector(0, 0, 1, 0), 0, 0, 0);
    int32_t t = 0, f = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            int32_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            if (rings) {
                a = 4 * f, b = a + 1, c = a + 2, d = a + 3;
                vertices[static_cast<size_t>(a)].Set(point(i, j), QorVector(0, 0, 1, 0), 0, 0, 0);
                vertices[static_cast<size_t>(b)].Set(point(i + 1, j), QorVector(0, 0, 1, 0), 0, 0, 0);
                vertices[static_cast<size_t>(c)].Set(point(i + 1, j + 1), QorVector(0, 0, 1, 0), 0, 0, 0);
                vertices[static_cast<size_t>(d)].Set(point(i, j + 1), QorVector(0, 0, 1, 0), 0, 0, 0);
            }
            mesh->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            mesh->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            mesh->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    mesh->UpdateMesh(0);
    if (rings)
        mesh->WeldVertices(1e-9, false);
    mesh->ComputeTriangleNormals();
    mesh->ComputeVertexNormals();
    return mesh;
}

void SelectFaces(QorSurfacePolygonal& mesh, uint32_t seed) {
    std::mt19937 random(seed);
    for (QorPolyFace& face : mesh.GetFaces())
        face.flags |= random() % 10 == 0 ? mesh_test::kSelected : 0;
}

// The editor's way: the pass begun for the set, its record, the edit, the pass run.
std::unique_ptr<QorHistoryRecord> RunEdit(QorSurfacePolygonal& mesh, QorPolyFaceNormals& pass, E::FaceEdit edit,
                                          QorPolyElementSet& set) {
    E::CollectSelectedFaceChanges(mesh, set, pass, edit);
    std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(mesh, "Edit", set));
    if (edit == E::FaceEdit::kFlip)
        E::FlipSelectedFaces(mesh);
    else
        E::FlattenSelectedFaces(mesh);
    E::UpdateSelectedFaceNormals(mesh, pass);
    pass.Clear();
    return record;
}

bool Near(const QorVector& a, const QorVector& b) {
    return QorVector::Subtract(a, b).Length() < 1e-9;
}

// Flip and Flatten on grids with and without rings, over several blocks of the scans: the same
// bytes on one thread and on eight, the normals and positions of the whole pass, and a record
// whose Undo and Redo give the bytes before and after.
TEST(QorPolyFaceNormals, OneThreadAndEightGiveTheSameBytesAndTheWholePass) {
    for (bool rings : {false, true})
        for (E::FaceEdit edit : {E::FaceEdit::kFlip, E::FaceEdit::kFlatten}) {
            SCOPED_TRACE(testing::Message()
                         << (rings ? "rings " : "shared ") << (edit == E::FaceEdit::kFlip ? "flip" : "flatten"));
            std::unique_ptr<QorSurfacePolygonal> mesh = MakeWavyGrid(130, rings);
            SelectFaces(*mesh, rings ? 7 : 8);
            // Held as an object holds it: a record's reference never frees it.
            mesh->AddRef();
            const std::vector<uint8_t> before = mesh_test::SaveBytes(*mesh);
            std::unique_ptr<QorSurfacePolygonal> eight(mesh->Clone());
            eight->AddRef();
            std::unique_ptr<QorSurfacePolygonal> whole(mesh->Clone());
            QorPolyFaceNormals pass;
            QorPolyElementSet set;
            QorParallel::SetThreadCount(1);
            std::unique_ptr<QorHistoryRecord> record = RunEdit(*mesh, pass, edit, set);
            QorParallel::SetThreadCount(8);
            QorPolyElementSet setOfEight;
            RunEdit(*eight, pass, edit, setOfEight);
            QorParallel::SetThreadCount(0);
            EXPECT_EQ(mesh_test::SaveBytes(*mesh), mesh_test::SaveBytes(*eight));
            EXPECT_EQ(set.vertexNormals, setOfEight.vertexNormals);
            EXPECT_EQ(set.triangleNormals, setOfEight.triangleNormals);
            EXPECT_EQ(set.vertexPlaces, setOfEight.vertexPlaces);
            const std::vector<uint8_t> after = mesh_test::SaveBytes(*mesh);
            EXPECT_NE(after, before);
            std::unique_ptr<QorHistoryRecord> redo(QorEditorHistory::PerformSurface(*record));
            ASSERT_NE(redo, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*mesh), before);
            std::unique_ptr<QorHistoryRecord> undo(QorEditorHistory::PerformSurface(*redo));
            ASSERT_NE(undo, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*mesh), after);

            edit == E::FaceEdit::kFlip ? static_cast<void>(E::FlipSelectedFaces(*whole))
                                       : static_cast<void>(E::FlattenSelectedFaces(*whole));
            whole->ComputeTriangleNormals();
            whole->ComputeVertexNormals();
            int far = 0;
            for (int32_t t = 0; t < mesh->GetTriangleCount(); ++t)
                far += Near(mesh->GetTriangles()[static_cast<size_t>(t)].normal,
                            whole->GetTriangles()[static_cast<size_t>(t)].normal)
                           ? 0
                           : 1;
            for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
                const QorPolyVertex& a = mesh->GetVertices()[static_cast<size_t>(v)];
                const QorPolyVertex& b = whole->GetVertices()[static_cast<size_t>(v)];
                far += Near(a.normal, b.normal) && Near(a.position, b.position) ? 0 : 1;
            }
            EXPECT_EQ(far, 0);
        }
}

// A flip moves no corner: on a grid without rings the triangles beside the flipped ones keep
// their normals bit for bit, and the record holds the flipped triangles and the corners' normals
// alone, no place.
TEST(QorPolyFaceNormals, AFlipRewritesOnlyItsCornersNormals) {
    std::unique_ptr<QorSurfacePolygonal> mesh = MakeWavyGrid(40, false);
    SelectFaces(*mesh, 3);
    std::set<int32_t> corners;
    std::set<int32_t> flipped;
    for (const QorPolyFace& face : mesh->GetFaces())
        if ((face.flags & mesh_test::kSelected) != 0) {
            corners.insert(face.vertices, face.vertices + 4);
            flipped.insert(face.triangles, face.triangles + 2);
        }
    ASSERT_FALSE(corners.empty());
    const std::unique_ptr<QorSurfacePolygonal> before(mesh->Clone());
    QorPolyFaceNormals pass;
    QorPolyElementSet set;
    E::CollectSelectedFaceChanges(*mesh, set, pass, E::FaceEdit::kFlip);
    EXPECT_TRUE(set.triangleNormals.empty());
    EXPECT_TRUE(set.vertexPlaces.empty());
    EXPECT_EQ(std::set<int32_t>(set.Triangles().begin(), set.Triangles().end()), flipped);
    EXPECT_EQ(set.vertexNormals, std::vector<int32_t>(corners.begin(), corners.end()));
    E::FlipSelectedFaces(*mesh);
    E::UpdateSelectedFaceNormals(*mesh, pass);
    for (int32_t t = 0; t < mesh->GetTriangleCount(); ++t) {
        if (flipped.count(t) != 0)
            continue;
        const QorVector& a = mesh->GetTriangles()[static_cast<size_t>(t)].normal;
        const QorVector& b = before->GetTriangles()[static_cast<size_t>(t)].normal;
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "triangle " << t;
    }
}

// One pass through edits of other selections and of meshes of other sizes finds what a fresh pass
// finds: its kept marks and slots are clean after each; indices outside the mesh are ignored.
TEST(QorPolyFaceNormals, AKeptPassFindsWhatAFreshOneFinds) {
    QorPolyFaceNormals kept;
    const auto same = [](const QorPolyFaceNormals& a, const QorPolyFaceNormals& b) {
        return a.GetTriangles() == b.GetTriangles() && a.GetVertices() == b.GetVertices() &&
               a.GetMovedRings() == b.GetMovedRings();
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<QorSurfacePolygonal> mesh = MakeWavyGrid(round < 3 ? 30 : 12, round % 2 == 0);
        std::mt19937 random(static_cast<uint32_t>(round) + 1);
        std::vector<int32_t> moved;
        std::vector<int32_t> turned{-1, mesh->GetVertexCount() + 3};
        for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
            if (random() % 9 == 0)
                moved.push_back(v);
            else if (random() % 9 == 0)
                turned.push_back(v);
        }
        moved.push_back(-5);
        QorPolyFaceNormals fresh;
        kept.Begin(*mesh, moved, turned);
        fresh.Begin(*mesh, moved, turned);
        EXPECT_TRUE(same(kept, fresh));
        EXPECT_FALSE(kept.GetTriangles().empty());
        // Without Clear between, as a pass begun and never run.
        if (round % 3 == 2)
            kept.Clear();
    }
}

// The pass keeps its table of each vertex's triangles between edits; a mesh whose quads are cut
// along their other diagonal keeps every count but not the corners, and the kept pass must then
// give what a fresh pass gives, bit for bit, and the normals of a whole pass.
TEST(QorPolyFaceNormals, AKeptTableFollowsTrianglesCutAnotherWay) {
    std::unique_ptr<QorSurfacePolygonal> mesh = MakeWavyGrid(40, false);
    SelectFaces(*mesh, 5);
    mesh->AddRef();
    QorPolyFaceNormals kept;
    for (E::FaceEdit edit : {E::FaceEdit::kFlatten, E::FaceEdit::kFlip, E::FaceEdit::kFlatten}) {
        SCOPED_TRACE(edit == E::FaceEdit::kFlip ? "flip" : "flatten");
        // Every selected quad and its neighbour along the row turn their diagonal.
        auto& triangles = mesh->GetTriangles();
        auto& faces = mesh->GetFaces();
        std::set<size_t> cut;
        for (size_t f = 0; f + 1 < faces.size(); ++f)
            if ((faces[f].flags & mesh_test::kSelected) != 0)
                cut.insert({f, f + 1});
        for (size_t f : cut) {
            const int32_t* v = faces[f].vertices;
            QorPolyTriangle& first = triangles[static_cast<size_t>(faces[f].triangles[0])];
            QorPolyTriangle& second = triangles[static_cast<size_t>(faces[f].triangles[1])];
            const int32_t* corners = first.vertices;
            const bool alongAC =
                std::count(corners, corners + 3, v[0]) == 1 && std::count(corners, corners + 3, v[2]) == 1;
            if (alongAC) {
                first.Set(v[0], v[1], v[3]);
                second.Set(v[1], v[2], v[3]);
            } else {
                first.Set(v[0], v[1], v[2]);
                second.Set(v[0], v[2], v[3]);
            }
        }
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
        std::unique_ptr<QorSurfacePolygonal> fresh(mesh->Clone());
        fresh->AddRef();
        std::unique_ptr<QorSurfacePolygonal> whole(mesh->Clone());
        QorPolyElementSet set;
        RunEdit(*mesh, kept, edit, set);
        QorPolyFaceNormals freshPass;
        QorPolyElementSet freshSet;
        RunEdit(*fresh, freshPass, edit, freshSet);
        EXPECT_EQ(mesh_test::SaveBytes(*mesh), mesh_test::SaveBytes(*fresh));
        EXPECT_EQ(set.vertexNormals, freshSet.vertexNormals);
        EXPECT_EQ(set.triangleNormals, freshSet.triangleNormals);
        edit == E::FaceEdit::kFlip ? static_cast<void>(E::FlipSelectedFaces(*whole))
                                   : static_cast<void>(E::FlattenSelectedFaces(*whole));
        whole->ComputeTriangleNormals();
        whole->ComputeVertexNormals();
        int far = 0;
        for (int32_t v = 0; v < mesh->GetVertexCount(); ++v)
            far += Near(mesh->GetVertices()[static_cast<size_t>(v)].normal,
                        whole->GetVertices()[static_cast<size_t>(v)].normal)
                       ? 0
                       : 1;
        EXPECT_EQ(far, 0);
    }
}

} // namespace
