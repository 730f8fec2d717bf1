#include "raster/QorEditedSurfaceDisplay.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMatrix.h"
#include "platform/QorParallelFor.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorEditorDisplayBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace bits = QorEditorDisplay;

namespace {

// A scheme whose every editor element packs to red = its own number, so a vertex tells which
// element coloured it.
QorColorScheme NumberedSurfaceScheme() {
    QorColorScheme scheme;
    for (int e = QorEditedSurfaceDisplay::kVertices; e <= QorEditedSurfaceDisplay::kSelectedSurface; ++e)
        scheme.SetColor(e, (static_cast<float>(e) + 0.5f) / 255.0f, 0.0f, 0.0f, 1.0f);
    return scheme;
}

int SurfaceElementOf(const QorLineVertex& v) {
    return static_cast<int>((v.color >> 16) & 0xFF);
}
uint32_t AlphaOf(const QorLineVertex& v) {
    return v.color >> 24;
}

// Vertices per colour element.
std::map<int, int> Census(const QorVertexStream<QorLineVertex>& stream) {
    std::map<int, int> count;
    for (const QorLineVertex& v : stream.vertices)
        ++count[SurfaceElementOf(v)];
    return count;
}

// Two unit quads side by side in z = 0 whose shared edge is a seam: vertex 6 of the second lies on
// vertex 2 of the first, and the two are a ring.
std::unique_ptr<QorSurfacePolygonal> TwoQuadsWithASeam() {
    auto mesh =
        mesh_test::MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1),
                             QorVector(2, 0, 0, 1), QorVector(2, 1, 0, 1), QorVector(1, 1, 0, 1)},
                            {}, {{0, 1, 2, 3}, {1, 4, 5, 6}});
    mesh->LinkVertices(2, 6);
    mesh->ComputeVertexNormals();
    return mesh;
}

// Every element drawn, selected or not.
void DrawAll(QorSurfacePolygonal& mesh, bool drawn, bool selected) {
    for (auto& v : mesh.GetVertices())
        bits::SetDrawn(v, drawn, selected);
    for (auto& t : mesh.GetTriangles())
        bits::SetDrawn(t, drawn, selected);
    for (auto& f : mesh.GetFaces())
        bits::SetDrawn(f, drawn, selected);
    for (auto& e : mesh.GetTriangleEdges())
        bits::SetDrawn(e, drawn, selected);
    for (auto& e : mesh.GetFaceEdges())
        bits::SetDrawn(e, drawn, selected);
}

std::unique_ptr<QorSurfacePolygonal> GridSurface(int n) {
    std::vector<QorVector> points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points.emplace_back(i, j, 0.1 * std::sin(i) * std::cos(j), 1.0);
    std::vector<mesh_test::Quad> quads;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t a = j * (n + 1) + i;
            quads.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    return mesh_test::MakeMesh(points, {}, quads);
}

bool SameBytes(const QorVertexStream<QorLineVertex>& a, const QorVertexStream<QorLineVertex>& b) {
    // Empty streams may hold no buffer at all, and memcmp must not see a null pointer.
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(QorLineVertex)) == 0);
}

void ExpectSameStreams(const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData& a,
                       const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData& b) {
    EXPECT_TRUE(SameBytes(a.points, b.points));
    EXPECT_TRUE(SameBytes(a.lines, b.lines));
    EXPECT_TRUE(SameBytes(a.triangles, b.triangles));
}

class QorEditedSurfaceDisplayTest : public ::testing::Test {
protected:
    QorColorScheme scheme_ = NumberedSurfaceScheme();
    QorEditedSurfaceDisplay::QorEditedSurfaceInputs inputs_{0.25, 2.0, &scheme_};
};

} // namespace

// One table over the surface bits, the elements' drawn and selected bits and the mode: how many
// vertices each stream holds in each colour. The fixture has 7 vertices (2 and 6 welded), 2 quad
// faces of 4 triangles, 8 face edges and 10 triangle edges.
TEST_F(QorEditedSurfaceDisplayTest, PolygonalColoursByBitsSelectionWeldingAndMode) {
    struct Case {
        const char* name;
        uint32_t bits;
        bool drawn, selected;
        int32_t mode;
        std::map<int, int> points, lines, triangles;
    };
    const Case cases[] = {
        {"unselected", 0, true, false, 0, {{19, 5}, {20, 2}}, {{21, 16}}, {{22, 12}}},
        {"selected", 0, true, true, 0, {{23, 5}, {24, 2}}, {{25, 16}}, {{26, 12}}},
        {"hidden", 0x3C, false, true, 0, {}, {}, {}},
        {"vertex colours win", bits::kUseVertexColors, true, true, 0, {{100, 7}}, {{25, 16}}, {{26, 12}}},
        {"face centres", 0x08, true, true, 0, {{23, 5}, {24, 2}, {32, 2}}, {{25, 16}}, {{26, 12}}},
        {"triangle centres", 0x08 | 0x40, true, true, 0, {{23, 5}, {24, 2}, {32, 4}}, {{25, 20}}, {{26, 12}}},
        {"face normals", 0x04, true, true, 0, {{23, 5}, {24, 2}}, {{25, 16}, {31, 4}}, {{26, 12}}},
        {"triangle normals", 0x04 | 0x40, true, true, 0, {{23, 5}, {24, 2}}, {{25, 20}, {31, 8}}, {{26, 12}}},
        {"unselected extras",
         0x10 | 0x20,
         true,
         false,
         0,
         {{19, 5}, {20, 2}, {32, 2}},
         {{21, 16}, {31, 4}},
         {{22, 12}}},
        {"selected extras of unselected", 0x04 | 0x08, true, false, 0, {{19, 5}, {20, 2}}, {{21, 16}}, {{22, 12}}},
        {"transparent and double sided", 0x600, true, false, 0, {{19, 5}, {20, 2}}, {{21, 16}}, {{22, 12}}},
        {"mirror preview", 0x7C, false, false, 1, {}, {{27, 16}}, {{28, 12}}},
        {"subdivision preview", 0x40, true, true, 2, {}, {{29, 16}}, {{30, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = TwoQuadsWithASeam();
        for (auto& v : mesh->GetVertices())
            v.color = QorColor(100.5f / 255.0f, 0.0f, 0.0f, 0.25f);
        DrawAll(*mesh, c.drawn, c.selected);
        bits::SetSurfaceBits(*mesh, c.bits);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData data;
        QorEditedSurfaceDisplay::Build(*mesh, c.mode, inputs_, data);
        EXPECT_TRUE(data.built);
        EXPECT_FALSE(data.smooth);
        EXPECT_EQ(Census(data.points), c.points);
        EXPECT_EQ(Census(data.lines), c.lines);
        EXPECT_EQ(Census(data.triangles), c.triangles);
        const bool transparent = (c.bits & 0x200) != 0;
        EXPECT_EQ(data.transparent, transparent);
        EXPECT_EQ(data.doubleSided, (c.bits & 0x400) != 0);
        for (const auto* stream : {&data.points, &data.lines})
            for (const QorLineVertex& v : stream->vertices)
                EXPECT_EQ(AlphaOf(v), 0xFFu);
        for (const QorLineVertex& v : data.triangles.vertices)
            EXPECT_EQ(AlphaOf(v), transparent ? 0x7Fu : 0xFFu);
        // Exact sizes from the counting pass.
        EXPECT_EQ(data.points.vertices.capacity(), data.points.vertices.size());
        EXPECT_EQ(data.lines.vertices.capacity(), data.lines.vertices.size());
        EXPECT_EQ(data.triangles.vertices.capacity(), data.triangles.vertices.size());
    }
}

// Points and edge ends stand off the surface by A along the vertex normal, centres by A along the
// face normal, normal lines are N long from the centre, triangles lie on the surface.
TEST_F(QorEditedSurfaceDisplayTest, PolygonalOffsetsAndNormalLength) {
    auto mesh = TwoQuadsWithASeam();
    DrawAll(*mesh, true, false);
    bits::SetSurfaceBits(*mesh, 0x10 | 0x20);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData data;
    QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, data);
    // The quads' normals point down -z (corners wound clockwise seen from +z).
    const float z = static_cast<float>(mesh->GetVertices()[0].normal.z * 0.25);
    ASSERT_NE(z, 0.0f);
    for (const QorLineVertex& v : data.points.vertices)
        EXPECT_FLOAT_EQ(v.z, z);
    const QorLineVertex& centre = data.points.vertices.back();
    EXPECT_FLOAT_EQ(centre.x, 1.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);
    ASSERT_EQ(Census(data.lines)[31], 4);
    const size_t normals = data.lines.vertices.size() - 4;
    for (size_t i = 0; i < normals; ++i)
        EXPECT_FLOAT_EQ(data.lines.vertices[i].z, z);
    for (size_t i = normals; i < data.lines.vertices.size(); i += 2) {
        const QorLineVertex& from = data.lines.vertices[i];
        const QorLineVertex& to = data.lines.vertices[i + 1];
        EXPECT_FLOAT_EQ(from.z, z);
        EXPECT_FLOAT_EQ(std::fabs(to.z - from.z), 2.0f);
        EXPECT_FLOAT_EQ(to.x, from.x);
    }
    for (const QorLineVertex& v : data.triangles.vertices) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.nz, -1.0f);
    }
}

// A 3 × 3 biquadratic patch at level 4 (9 × 9 samples): 3 + 3 isoparms, the first line of each
// direction in its start colour, the 12 lines between them as wireframe, or all 18 when isoparms
// are hidden; a closed direction closes each row of the net; the flip flag reverses the winding.
TEST_F(QorEditedSurfaceDisplayTest, NURBSNetsIsoparmsWireframesAndPatches) {
    struct Case {
        const char* name;
        uint32_t bits;
        bool highlighted;
        int32_t typeU;
        uint8_t flip;
        std::map<int, int> lines;
        int patchElement;
    };
    constexpr int kSegments = 8; // per sample line
    const Case cases[] = {
        {"isoparms and wireframe",
         0x40 | 0x80,
         false,
         QorNURBSPatch::kClampedKnots,
         0,
         {{37, 2 * kSegments}, {38, 2 * kSegments}, {36, 4 * 2 * kSegments}, {39, 12 * 2 * kSegments}},
         40},
        {"wireframe alone", 0x80, false, QorNURBSPatch::kClampedKnots, 0, {{39, 18 * 2 * kSegments}}, 40},
        {"selected bits of a highlighted patch",
         0x04 | 0x08 | 0x80,
         true,
         QorNURBSPatch::kClampedKnots,
         1,
         {{35, 2 * 12}, {37, 2 * kSegments}, {38, 2 * kSegments}, {36, 4 * 2 * kSegments}},
         41},
        {"unselected bits of a highlighted patch", 0x20 | 0x40, true, QorNURBSPatch::kClampedKnots, 0, {}, 41},
        {"closed net", 0x20, false, QorNURBSPatch::kClosedKnots, 0, {{35, 2 * (12 + 3)}}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorSurfaceNURBS surface(nullptr);
        QorNURBSPatch* patch = nurbs_test::AddGridPatch(surface, 3, 3, nurbs_test::FlatGrid, 2, 2, c.typeU,
                                                        QorNURBSPatch::kClampedKnots, 4);
        patch->SetFlip(c.flip);
        bits::SetDrawn(*patch, true, c.highlighted);
        for (int i = 0; i < surface.GetControlPointCount(); ++i)
            bits::SetDrawn(surface.GetControlPoints()[static_cast<size_t>(i)], i != 4, i % 2 == 0);
        bits::SetSurfaceBits(surface, c.bits);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData data;
        QorEditedSurfaceDisplay::Build(surface, 2, inputs_, data);
        EXPECT_TRUE(data.smooth);
        EXPECT_EQ(Census(data.points), (std::map<int, int>{{33, 4}, {34, 4}}));
        if (c.typeU == QorNURBSPatch::kClampedKnots)
            EXPECT_EQ(Census(data.lines), c.lines);
        else
            EXPECT_EQ(Census(data.lines)[35], c.lines.at(35));
        const int cells = (patch->GetRows() - 1) * (patch->GetColumns() - 1);
        EXPECT_EQ(Census(data.triangles), (std::map<int, int>{{c.patchElement, 6 * cells}}));
        // The flip flag reverses every triangle: first and third corners change places.
        patch->SetFlip(c.flip == 0 ? 1 : 0);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData other;
        QorEditedSurfaceDisplay::Build(surface, 2, inputs_, other);
        ASSERT_EQ(other.triangles.vertices.size(), data.triangles.vertices.size());
        for (size_t t = 0; t < data.triangles.vertices.size(); t += 3) {
            EXPECT_EQ(other.triangles.vertices[t].x, data.triangles.vertices[t + 2].x);
            EXPECT_EQ(other.triangles.vertices[t].y, data.triangles.vertices[t + 2].y);
            EXPECT_EQ(other.triangles.vertices[t + 1].x, data.triangles.vertices[t + 1].x);
            EXPECT_EQ(other.triangles.vertices[t + 2].y, data.triangles.vertices[t].y);
        }
    }
}

TEST_F(QorEditedSurfaceDisplayTest, NURBSTransparencyAndOtherKinds) {
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = nurbs_test::AddGridPatch(surface, 3, 3, nurbs_test::FlatGrid, 2, 2);
    bits::SetDrawn(*patch, true, false);
    bits::SetSurfaceBits(surface, bits::kNURBSTransparent | bits::kNURBSDoubleSided);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData data;
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, data);
    EXPECT_TRUE(data.transparent);
    EXPECT_TRUE(data.doubleSided);
    ASSERT_FALSE(data.triangles.IsEmpty());
    for (const QorLineVertex& v : data.triangles.vertices)
        EXPECT_EQ(AlphaOf(v), 0x7Fu);
    // Level 0 counts as 1.
    patch->Tessellate(0);
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, data);
    EXPECT_EQ(data.triangles.vertices.size(), 6u * 4u);

    QorSurface other(nullptr, QorSurface::kSphere);
    QorEditedSurfaceDisplay::Build(other, 0, inputs_, data);
    EXPECT_TRUE(data.built);
    EXPECT_EQ(data.GetVertexBytes(), 0);
    EXPECT_TRUE(QorEditedSurfaceDisplay::UpdateColors(other, inputs_, data));
}

// Moving vertices and rewriting what they drew gives the bytes a new build gives.
TEST_F(QorEditedSurfaceDisplayTest, MovedVerticesEqualAFullBuild) {
    for (const uint32_t layout : {0x3Cu, 0x3Cu | 0x40u}) {
        SCOPED_TRACE(layout);
        auto mesh = GridSurface(20);
        std::mt19937 random(76);
        for (auto& v : mesh->GetVertices())
            bits::SetDrawn(v, random() % 4 != 0, random() % 2 == 0);
        for (auto* edges : {&mesh->GetTriangleEdges(), &mesh->GetFaceEdges()})
            for (auto& e : *edges)
                bits::SetDrawn(e, random() % 4 != 0, random() % 2 == 0);
        for (auto& t : mesh->GetTriangles())
            bits::SetDrawn(t, random() % 4 != 0, random() % 2 == 0);
        for (auto& f : mesh->GetFaces())
            bits::SetDrawn(f, random() % 4 != 0, random() % 2 == 0);
        bits::SetSurfaceBits(*mesh, layout);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated;
        QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, updated);

        const std::vector<QorPolyVertex> before = mesh->GetVertices();
        for (int k = 0; k < 10; ++k) {
            QorPolyVertex& v = mesh->GetVertices()[static_cast<size_t>(random() % before.size())];
            v.position = QorVector(v.position.x + 0.3, v.position.y - 0.2, v.position.z + 0.5, 1.0);
        }
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
        std::vector<int32_t> changed;
        for (size_t i = 0; i < before.size(); ++i)
            if (std::memcmp(&before[i].position, &mesh->GetVertices()[i].position, sizeof(QorVector)) != 0 ||
                std::memcmp(&before[i].normal, &mesh->GetVertices()[i].normal, sizeof(QorVector)) != 0)
                changed.push_back(static_cast<int32_t>(i));
        ASSERT_GE(changed.size(), 10u);
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, changed, inputs_, updated));
        EXPECT_FALSE(updated.touched[0].IsEmpty());
        EXPECT_FALSE(updated.touched[2].IsEmpty());
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData rebuilt;
        QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, rebuilt);
        ExpectSameStreams(updated, rebuilt);
        // A second move reuses what the first derived.
        mesh->GetVertices()[changed[0]].position.z += 1.0;
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, {changed[0]}, inputs_, updated));
        QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, rebuilt);
        ExpectSameStreams(updated, rebuilt);
    }
}

// A large move and a large click are split over the worker threads: on 1 and on 8 threads (the
// moved vertices listed out of order and with repeats) the updates write the same bytes, mark the
// same blocks and equal a new build; a click that hides an element writes nothing on 8 threads.
TEST_F(QorEditedSurfaceDisplayTest, MovesAndClicksOnOneAndEightThreadsEqualAFullBuild) {
    struct ThreadCountGuard {
        ~ThreadCountGuard() { QorParallel::SetThreadCount(0); }
    } guard;
    auto expectSameUpdates = [](const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData& one,
                                const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData& eight) {
        ExpectSameStreams(one, eight);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(one.touched[s].GetRanges(), eight.touched[s].GetRanges()) << s;
            EXPECT_FALSE(eight.touched[s].IsEmpty()) << s;
        }
    };
    for (const uint32_t layout : {0x3Cu, 0x3Cu | 0x40u}) {
        SCOPED_TRACE(layout);
        // 40,401 vertices: more than a block of the loops over a whole surface's elements.
        auto mesh = GridSurface(200);
        std::mt19937 random(7608);
        std::vector<int32_t*> words;
        for (auto& v : mesh->GetVertices())
            words.push_back(&v.spare);
        for (auto* edges : {&mesh->GetTriangleEdges(), &mesh->GetFaceEdges()})
            for (auto& e : *edges)
                words.push_back(&e.spare);
        for (auto& t : mesh->GetTriangles())
            words.push_back(&t.spare);
        for (auto& f : mesh->GetFaces())
            words.push_back(&f.spare);
        for (int32_t* word : words)
            *word = bits::Replace(*word, random() % 4 != 0, random() % 2 == 0);
        bits::SetSurfaceBits(*mesh, layout);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData one, eight, rebuilt;
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, one);
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, eight);

        // Two thirds of the vertices, shuffled, a tenth of them twice.
        std::vector<int32_t> moved;
        for (int32_t v = 0; v < static_cast<int32_t>(mesh->GetVertices().size()); ++v)
            if (random() % 3 != 0) {
                moved.push_back(v);
                if (random() % 10 == 0)
                    moved.push_back(v);
            }
        std::shuffle(moved.begin(), moved.end(), random);
        for (const int32_t v : moved) {
            QorPolyVertex& vertex = mesh->GetVertices()[static_cast<size_t>(v)];
            vertex.position.z += 0.01 * static_cast<double>(v % 7);
            vertex.position.x -= 0.002 * static_cast<double>(v % 5);
        }
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
        // Then every vertex in order, as the normals of most changed too.
        std::vector<int32_t> changed = moved;
        for (int32_t v = 0; v < static_cast<int32_t>(mesh->GetVertices().size()); ++v)
            changed.push_back(v);
        // The second step lists the same vertices: written from what it finds once for the list.
        for (int step = 0; step < 2; ++step) {
            if (step == 1) {
                for (QorPolyVertex& vertex : mesh->GetVertices())
                    vertex.position.y += 0.001;
                mesh->ComputeTriangleNormals();
                mesh->ComputeVertexNormals();
            }
            QorParallel::SetThreadCount(1);
            ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, changed, inputs_, one));
            QorParallel::SetThreadCount(8);
            ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, changed, inputs_, eight));
            expectSameUpdates(one, eight);
        }
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
        ExpectSameStreams(eight, rebuilt);

        // A click that flips the selection of a third of the elements.
        for (QorEditedSurfaceDisplay::QorEditedSurfaceMeshData* data : {&one, &eight})
            for (QorEditedSurfaceDisplay::QorTouchedVertices& touched : data->touched)
                touched.Clear();
        for (int32_t* word : words)
            if (random() % 3 == 0)
                *word = bits::Replace(*word, (*word & 1) != 0, (*word & 2) == 0);
        QorParallel::SetThreadCount(1);
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, one));
        QorParallel::SetThreadCount(8);
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, eight));
        expectSameUpdates(one, eight);
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
        ExpectSameStreams(eight, rebuilt);

        // Selections flipped and a drawn triangle hidden near the end: refused, nothing written.
        for (int32_t* word : words)
            if (random() % 3 == 0)
                *word = bits::Replace(*word, (*word & 1) != 0, (*word & 2) == 0);
        for (auto t = mesh->GetTriangles().rbegin(); t != mesh->GetTriangles().rend(); ++t)
            if (bits::IsDrawn(*t)) {
                bits::SetDrawn(*t, false, false);
                break;
            }
        const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData before = eight;
        EXPECT_FALSE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, eight));
        ExpectSameStreams(eight, before);
        EXPECT_EQ(eight.map.vertexColor, before.map.vertexColor);
        EXPECT_EQ(eight.map.triangleColor, before.map.triangleColor);
    }
}

TEST_F(QorEditedSurfaceDisplayTest, MovedPatchEqualsAFullBuild) {
    QorSurfaceNURBS surface(nullptr);
    for (int pu = 0; pu < 4; ++pu)
        for (int pv = 0; pv < 4; ++pv) {
            QorNURBSPatch* patch = nurbs_test::AddGridPatch(
                surface, 4, 4, [&](int u, int v) { return QorVector(pu * 4 + u, pv * 4 + v, 0.1 * u * v, 1.0); });
            bits::SetDrawn(*patch, true, (pu + pv) % 2 == 0);
        }
    for (auto& point : surface.GetControlPoints())
        bits::SetDrawn(point, true, false);
    bits::SetSurfaceBits(surface, 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated;
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, updated);

    QorNURBSPatch* moved = surface.GetPatch(5);
    surface.GetControlPoints()[static_cast<size_t>(moved->GetControlIndex(1, 2))].z += 2.0;
    moved->Tessellate(moved->GetLevel());
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdatePatches(surface, {5}, inputs_, updated));
    EXPECT_FALSE(updated.touched[1].IsEmpty());
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData rebuilt;
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, rebuilt);
    ExpectSameStreams(updated, rebuilt);

    // A new level changes the grid: no update, a build.
    moved->Tessellate(2);
    EXPECT_FALSE(QorEditedSurfaceDisplay::UpdatePatches(surface, {5}, inputs_, updated));
    QorSurfacePolygonal polygonal(nullptr);
    EXPECT_FALSE(QorEditedSurfaceDisplay::UpdateVertices(polygonal, {0}, inputs_, updated));
}

// A click changes colours only: rewritten in place, the rest untouched; a change of what is drawn
// is refused so that the mesh is built again.
TEST_F(QorEditedSurfaceDisplayTest, SelectionRewritesColoursInPlace) {
    auto mesh = GridSurface(6);
    DrawAll(*mesh, true, false);
    bits::SetSurfaceBits(*mesh, 0);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated;
    QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, updated);
    bits::SetDrawn(mesh->GetVertices()[10], true, true);
    bits::SetDrawn(mesh->GetFaceEdges()[3], true, true);
    bits::SetDrawn(mesh->GetTriangles()[7], true, true);
    bits::SetSurfaceBits(*mesh, bits::kPolygonalTransparent);
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated));
    EXPECT_TRUE(updated.transparent);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData rebuilt;
    QorEditedSurfaceDisplay::Build(*mesh, 0, inputs_, rebuilt);
    ExpectSameStreams(updated, rebuilt);
    EXPECT_EQ(updated.touched[0].GetRanges().size(), 1u);

    bits::SetDrawn(mesh->GetVertices()[11], false, false);
    EXPECT_FALSE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated));
    bits::SetDrawn(mesh->GetVertices()[11], true, false);
    bits::SetSurfaceBits(*mesh, bits::kPolygonalTransparent | bits::kTriangleMode);
    EXPECT_FALSE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated));

    // NURBS: control points and patches follow their selection.
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = nurbs_test::AddGridPatch(surface, 3, 3, nurbs_test::FlatGrid, 2, 2);
    bits::SetDrawn(*patch, true, false);
    for (auto& point : surface.GetControlPoints())
        bits::SetDrawn(point, true, false);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData nurbs;
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, nurbs);
    bits::SetDrawn(*patch, true, true);
    bits::SetDrawn(surface.GetControlPoints()[0], true, true);
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(surface, inputs_, nurbs));
    QorEditedSurfaceDisplay::Build(surface, 0, inputs_, rebuilt);
    ExpectSameStreams(nurbs, rebuilt);
    bits::SetSurfaceBits(surface, bits::kIsoparmsOfSelected);
    EXPECT_FALSE(QorEditedSurfaceDisplay::UpdateColors(surface, inputs_, nurbs));
}

TEST(QorTouchedVertices, BlocksBecomeClippedRanges) {
    QorEditedSurfaceDisplay::QorTouchedVertices touched;
    touched.Reset(3000);
    EXPECT_TRUE(touched.IsEmpty());
    touched.Mark(5);
    touched.Mark(1030);
    touched.Mark(2999);
    EXPECT_EQ(touched.GetRanges(), (std::vector<std::pair<int32_t, int32_t>>{{0, 3000}}));
    touched.Clear();
    touched.Mark(2100);
    EXPECT_EQ(touched.GetRanges(), (std::vector<std::pair<int32_t, int32_t>>{{2048, 952}}));
    touched.Mark(10);
    EXPECT_EQ(touched.GetRanges(), (std::vector<std::pair<int32_t, int32_t>>{{0, 1024}, {2048, 952}}));
    EXPECT_EQ(touched.GetTouchedCount(), 1024 + 952);
}

// Random element bits, surface bits and moves: an update never reads or writes outside the
// streams, and always equals a build.
TEST_F(QorEditedSurfaceDisplayTest, FuzzBitsAndMoves) {
    std::mt19937 random(1076);
    for (int round = 0; round < 40; ++round) {
        auto mesh = GridSurface(3 + static_cast<int>(random() % 4));
        for (auto& v : mesh->GetVertices())
            v.spare = static_cast<int32_t>(random());
        for (auto* edges : {&mesh->GetTriangleEdges(), &mesh->GetFaceEdges()})
            for (auto& e : *edges)
                e.spare = static_cast<int32_t>(random());
        for (auto& t : mesh->GetTriangles())
            t.spare = static_cast<int32_t>(random());
        for (auto& f : mesh->GetFaces())
            f.spare = static_cast<int32_t>(random());
        bits::SetSurfaceBits(*mesh, static_cast<uint32_t>(random()));
        const int32_t mode = static_cast<int32_t>(random() % 3);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated;
        QorEditedSurfaceDisplay::Build(*mesh, mode, inputs_, updated);
        std::vector<int32_t> moved;
        for (int k = 0; k < 5; ++k) {
            const int32_t v = static_cast<int32_t>(random() % mesh->GetVertices().size());
            mesh->GetVertices()[static_cast<size_t>(v)].position.x += 0.1;
            moved.push_back(v);
        }
        moved.push_back(-1);
        moved.push_back(1 << 20);
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, moved, inputs_, updated));
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData rebuilt;
        QorEditedSurfaceDisplay::Build(*mesh, mode, inputs_, rebuilt);
        ExpectSameStreams(updated, rebuilt);
    }
}

// Drags and clicks in any order: moved vertices, selections flipped, vertex colours and the
// transparent switch changed, now and then an element hidden (refused, then built again). After
// every step the updated streams are byte for byte a new build's.
TEST_F(QorEditedSurfaceDisplayTest, SeededMovesAndSelectionChangesEqualARebuild) {
    std::mt19937 random(7604);
    for (const uint32_t layout : {0x3Cu, 0x3Cu | 0x40u, 0x14u | bits::kUseVertexColors}) {
        SCOPED_TRACE(layout);
        auto mesh = GridSurface(12);
        std::vector<int32_t*> words;
        for (auto& v : mesh->GetVertices())
            words.push_back(&v.spare);
        for (auto* edges : {&mesh->GetTriangleEdges(), &mesh->GetFaceEdges()})
            for (auto& e : *edges)
                words.push_back(&e.spare);
        for (auto& t : mesh->GetTriangles())
            words.push_back(&t.spare);
        for (auto& f : mesh->GetFaces())
            words.push_back(&f.spare);
        for (int32_t* word : words)
            *word = bits::Replace(*word, random() % 5 != 0, random() % 3 == 0);
        bits::SetSurfaceBits(*mesh, layout);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated, rebuilt;
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
        int refusals = 0;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            const uint32_t what = random() % 4;
            if (what == 0) {
                std::vector<int32_t> moved;
                for (int k = 0; k < 8; ++k) {
                    const int32_t v = static_cast<int32_t>(random() % mesh->GetVertices().size());
                    QorPolyVertex& vertex = mesh->GetVertices()[static_cast<size_t>(v)];
                    vertex.position.z += 0.05 * static_cast<double>(random() % 7) - 0.15;
                    vertex.normal.x += 0.01;
                    moved.push_back(v);
                }
                ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, moved, inputs_, updated));
            } else {
                // A click: selections flipped, drawn bits kept.
                for (int k = 0; k < 1 + static_cast<int>(random() % 6); ++k) {
                    int32_t& word = *words[random() % words.size()];
                    word = bits::Replace(word, (word & 1) != 0, (word & 2) == 0);
                }
                if (what == 2)
                    bits::SetSurfaceBits(*mesh, bits::GetSurfaceBits(*mesh) ^ bits::kPolygonalTransparent);
                if (what == 3)
                    mesh->GetVertices()[random() % mesh->GetVertices().size()].color.g += 0.25f;
                const bool hide = random() % 10 == 0;
                if (hide) {
                    int32_t& word = *words[random() % words.size()];
                    word = bits::Replace(word, (word & 1) == 0, false);
                }
                if (!QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated)) {
                    ++refusals;
                    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
                }
            }
            QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
            ExpectSameStreams(updated, rebuilt);
            EXPECT_EQ(updated.transparent, rebuilt.transparent);
        }
        // Hiding an element is a new build: some of the steps must have been refused.
        EXPECT_GT(refusals, 0);
    }
}

// A drag step writes positions in the colours the streams hold, also for a vertex listed twice and
// edges and triangles between moved vertices; a selection changed meanwhile waits for UpdateColors.
TEST_F(QorEditedSurfaceDisplayTest, MovedUpdateKeepsTheStreamColoursUntilTheyAreUpdated) {
    auto mesh = GridSurface(6);
    DrawAll(*mesh, true, false);
    bits::SetSurfaceBits(*mesh, 0x3C);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated, rebuilt;
    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
    const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData before = updated;
    // Vertices 8, 9 and 15 share edges and a triangle; 9 is listed twice.
    const std::vector<int32_t> moved = {9, 8, 15, 9};
    for (const int32_t v : {8, 9, 15})
        mesh->GetVertices()[static_cast<size_t>(v)].position.z += 0.5;
    bits::SetDrawn(mesh->GetVertices()[9], true, true);
    bits::SetDrawn(mesh->GetTriangles()[0], true, true);
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, moved, inputs_, updated));
    // Colours as before the click, positions moved.
    ASSERT_EQ(updated.points.vertices.size(), before.points.vertices.size());
    for (size_t i = 0; i < updated.points.vertices.size(); ++i)
        EXPECT_EQ(updated.points.vertices[i].color, before.points.vertices[i].color) << i;
    for (size_t i = 0; i < updated.triangles.vertices.size(); ++i)
        EXPECT_EQ(updated.triangles.vertices[i].color, before.triangles.vertices[i].color) << i;
    EXPECT_NE(updated.points.vertices[static_cast<size_t>(updated.map.vertexPoint[9])].z,
              before.points.vertices[static_cast<size_t>(before.map.vertexPoint[9])].z);
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated));
    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
    ExpectSameStreams(updated, rebuilt);
}

// The steps of a drag list the same vertices again and again: the later steps reuse what the first
// found to write, also after a click between them, while another list or a new build finds it
// again. After every step the streams are byte for byte a new build's.
TEST_F(QorEditedSurfaceDisplayTest, RepeatedMoveListsEqualAFullBuild) {
    auto mesh = GridSurface(20);
    std::mt19937 random(7611);
    for (auto& v : mesh->GetVertices())
        bits::SetDrawn(v, random() % 4 != 0, random() % 2 == 0);
    for (auto& e : mesh->GetFaceEdges())
        bits::SetDrawn(e, random() % 4 != 0, random() % 2 == 0);
    for (auto& t : mesh->GetTriangles())
        bits::SetDrawn(t, random() % 4 != 0, random() % 2 == 0);
    for (auto& f : mesh->GetFaces())
        bits::SetDrawn(f, random() % 4 != 0, random() % 2 == 0);
    bits::SetSurfaceBits(*mesh, 0x3C);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated, rebuilt;
    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
    // A block of vertices with repeats and out of order, and a second list that overlaps it.
    const std::vector<int32_t> block = {66, 45, 46, 47, 67, 68, 87, 88, 89, 45};
    const std::vector<int32_t> other = {88, 89, 90, 109, 110};
    struct Step {
        const std::vector<int32_t>* list;
        bool click;
        bool rebuild;
    };
    const Step steps[] = {{&block, false, false}, {&block, false, false}, {&block, true, false}, {&other, false, false},
                          {&block, false, false}, {&block, false, true},  {&block, false, false}};
    for (size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE(s);
        const Step& step = steps[s];
        if (step.rebuild)
            QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
        if (step.click) {
            // Selections flipped, drawn bits kept.
            for (QorPolyVertex* vertex : {&mesh->GetVertices()[46], &mesh->GetVertices()[300]})
                bits::SetDrawn(*vertex, bits::IsDrawn(*vertex), !bits::IsDrawnSelected(*vertex));
            ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateColors(*mesh, inputs_, updated));
        }
        for (const int32_t v : *step.list) {
            QorPolyVertex& vertex = mesh->GetVertices()[static_cast<size_t>(v)];
            vertex.position.z += 0.1 * static_cast<double>(s + 1);
            vertex.normal.y += 0.01;
        }
        mesh->ComputeTriangleNormals();
        ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, *step.list, inputs_, updated));
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
        ExpectSameStreams(updated, rebuilt);
    }
}

// A vertex listed because its normal changed, not its position, rewrites its point and edge ends
// but no triangle, centre or normal line: those follow the corners' positions alone.
TEST_F(QorEditedSurfaceDisplayTest, NormalOnlyChangeRewritesNoTriangle) {
    auto mesh = GridSurface(8);
    DrawAll(*mesh, true, false);
    bits::SetSurfaceBits(*mesh, 0x3C);
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated, rebuilt;
    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
    // The first update takes where the vertices lie.
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, {40}, inputs_, updated));
    for (QorEditedSurfaceDisplay::QorTouchedVertices& touched : updated.touched)
        touched.Clear();
    const std::vector<int32_t> listed = {39, 40, 41};
    for (const int32_t v : listed)
        mesh->GetVertices()[static_cast<size_t>(v)].normal.y += 0.5;
    ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, listed, inputs_, updated));
    EXPECT_FALSE(updated.touched[0].IsEmpty());
    EXPECT_FALSE(updated.touched[1].IsEmpty());
    EXPECT_TRUE(updated.touched[2].IsEmpty());
    QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
    ExpectSameStreams(updated, rebuilt);
}

// The steps of a drag list the same vertices while a seeded part of them moves: now the part the
// first steps moved, now another (vertices moved that did not move when what the list writes was
// found), now none. On one and on eight threads every step equals a new build.
TEST_F(QorEditedSurfaceDisplayTest, DragStepsMovingOtherPartsOfTheListEqualARebuild) {
    struct ThreadCountGuard {
        ~ThreadCountGuard() { QorParallel::SetThreadCount(0); }
    } guard;
    struct Case {
        uint32_t layout;
        int threads;
    };
    const Case cases[] = {{0x3Cu, 1}, {0x3Cu, 8}, {0x3Cu | 0x40u, 1}, {0x3Cu | 0x40u, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " on " << c.threads);
        QorParallel::SetThreadCount(c.threads);
        // More vertices than a block of the update's loops.
        auto mesh = GridSurface(70);
        std::mt19937 random(11903);
        for (auto& v : mesh->GetVertices())
            bits::SetDrawn(v, random() % 4 != 0, random() % 2 == 0);
        for (auto* edges : {&mesh->GetTriangleEdges(), &mesh->GetFaceEdges()})
            for (auto& e : *edges)
                bits::SetDrawn(e, random() % 4 != 0, random() % 2 == 0);
        for (auto& t : mesh->GetTriangles())
            bits::SetDrawn(t, random() % 4 != 0, random() % 2 == 0);
        for (auto& f : mesh->GetFaces())
            bits::SetDrawn(f, random() % 4 != 0, random() % 2 == 0);
        bits::SetSurfaceBits(*mesh, c.layout);
        QorEditedSurfaceDisplay::QorEditedSurfaceMeshData updated, rebuilt;
        QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, updated);
        // Every vertex listed: the normals of any may change.
        std::vector<int32_t> listed(mesh->GetVertices().size());
        for (size_t v = 0; v < listed.size(); ++v)
            listed[v] = static_cast<int32_t>(v);
        std::vector<int32_t> part;
        for (int step = 0; step < 9; ++step) {
            SCOPED_TRACE(step);
            if (step % 3 == 0) {
                part.clear();
                for (const int32_t v : listed)
                    if (random() % 5 == 0)
                        part.push_back(v);
            }
            if (step != 7)
                for (const int32_t v : part)
                    mesh->GetVertices()[static_cast<size_t>(v)].position.z += 0.01 * static_cast<double>(1 + v % 3);
            mesh->ComputeTriangleNormals();
            mesh->ComputeVertexNormals();
            ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, listed, inputs_, updated));
            QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
            ExpectSameStreams(updated, rebuilt);
        }
    }
}

// A drag's steps as the editor runs them: the local normal pass over the surface and its world
// copy, then each display takes the changed vertices from the pass's compact lists rather than
// from the records. A grid larger than a block of the loops and a welded cube (rings), on one and
// eight threads: every step equals a new build of the surface and of the copy.
TEST_F(QorEditedSurfaceDisplayTest, StepsFedByTheLocalPassEqualARebuildOfSurfaceAndCopy) {
    struct ThreadCountGuard {
        ~ThreadCountGuard() { QorParallel::SetThreadCount(0); }
    } guard;
    const QorMatrix matrix = QorMatrix::Multiply(MatrixTranslation(QorVector(5.0, -1.0, 2.0, 0.0)),
                                                 MatrixRotationEuler(QorVector(0.3, -0.7, 1.1, 0.0)));
    for (const int fixture : {0, 1}) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << "fixture " << fixture << " on " << threads);
            QorParallel::SetThreadCount(threads);
            std::unique_ptr<QorSurfacePolygonal> mesh = fixture == 0 ? GridSurface(70) : mesh_test::MakeSplitCube();
            if (fixture == 1)
                mesh->WeldVertices(1e-6, false);
            mesh->ComputeTriangleNormals();
            mesh->ComputeVertexNormals();
            std::mt19937 random(20261215);
            DrawAll(*mesh, true, false);
            for (auto& v : mesh->GetVertices())
                bits::SetDrawn(v, true, random() % 2 == 0);
            bits::SetSurfaceBits(*mesh, 0x3C);
            std::unique_ptr<QorSurfacePolygonal> world(mesh->Clone());
            world->Transform(matrix);
            world->ComputeTriangleNormals();
            std::vector<int32_t> moved;
            for (int32_t v = 0; v < mesh->GetVertexCount(); ++v)
                if (random() % 4 == 0)
                    for (int32_t k = 0; k < mesh->GetLinkedVertexCount(v); ++k)
                        moved.push_back(mesh->GetLinkedVertex(v, k));
            std::sort(moved.begin(), moved.end());
            moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
            QorPolyLocalNormals local;
            local.Begin(*mesh, moved);
            QorEditedSurfaceDisplay::QorEditedSurfaceMeshData shown, shownWorld, rebuilt;
            QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, shown);
            QorEditedSurfaceDisplay::Build(*world, QorEditedSurfaceDisplay::kEditedSurface, inputs_, shownWorld);
            for (int step = 0; step < 4; ++step) {
                SCOPED_TRACE(step);
                const QorVector d(0.05 * (step + 1), -0.02, 0.03 * step, 0.0);
                for (const int32_t v : moved)
                    mesh->GetVertices()[static_cast<size_t>(v)].position.AddTo(d);
                local.Update(*mesh);
                // The copy's places are not there before the copy is brought up asking for them.
                EXPECT_EQ(local.GetChangedPlaces(true).count, 0u);
                local.UpdateTransformedCopy(*mesh, matrix, *world);
                EXPECT_EQ(local.GetChangedPlaces(true).count, 0u);
                local.UpdateTransformedCopy(*mesh, matrix, *world, true);
                const std::vector<int32_t>& changed = local.GetChanged();
                const QorPolyLocalNormals::ChangedPlaces known = local.GetChangedPlaces(false);
                const QorPolyLocalNormals::ChangedPlaces knownWorld = local.GetChangedPlaces(true);
                ASSERT_EQ(known.count, changed.size());
                ASSERT_EQ(knownWorld.count, changed.size());
                ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*mesh, changed, inputs_, shown, &known));
                ASSERT_TRUE(QorEditedSurfaceDisplay::UpdateVertices(*world, changed, inputs_, shownWorld, &knownWorld));
                QorEditedSurfaceDisplay::Build(*mesh, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
                ExpectSameStreams(shown, rebuilt);
                QorEditedSurfaceDisplay::Build(*world, QorEditedSurfaceDisplay::kEditedSurface, inputs_, rebuilt);
                ExpectSameStreams(shownWorld, rebuilt);
            }
        }
    }
}
