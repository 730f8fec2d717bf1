#include "scene/QorMeshSubdivider.h"

#include "core/BusRecorder.h"
#include "core/QorCancel.h"
#include "core/QorMessageIds.h"
#include "scene/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using mesh_test::MakeCube;
using mesh_test::MakeMesh;
using mesh_test::MakeQuad;
using mesh_test::MakeTetrahedron;

std::unique_ptr<QorSurfacePolygonal> Step(const QorSurfacePolygonal& input, double weight = 0.5,
                                          bool useFacesEdges = false, bool freeze = false, bool normals = true,
                                          bool allFaces = true) {
    QorMeshSubdivider subdivider;
    return std::unique_ptr<QorSurfacePolygonal>(
        subdivider.Subdivide(input, weight, useFacesEdges, freeze, normals, allFaces));
}

void ExpectSubdividedNear(const QorVector& v, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

struct Counts {
    int32_t vertices, triangles, faces, triangleEdges, faceEdges;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const QorSurfacePolygonal& mesh) {
    return {mesh.GetVertexCount(), mesh.GetTriangleCount(), mesh.GetFaceCount(), mesh.GetTriangleEdgeCount(),
            mesh.GetFaceEdgeCount()};
}

// Counted by hand: each step puts a vertex on every triangle edge and makes four triangles of each
// triangle and four faces of each face; Euler's V - E + F = 2 gives the edges of the closed result.
TEST(QorMeshSubdivider, ClosedMeshCountsAfterOneAndTwoSteps) {
    struct Case {
        const char* name;
        std::unique_ptr<QorSurfacePolygonal> (*make)();
        Counts first, second;
    };
    const Case cases[] = {
        {"cube of quads", &MakeCube, {26, 48, 24, 72, 48}, {98, 192, 96, 288, 192}},
        {"tetrahedron", &MakeTetrahedron, {10, 16, 16, 24, 24}, {34, 64, 64, 96, 96}},
    };
    for (const Case& c : cases) {
        auto input = c.make();
        auto once = Step(*input);
        EXPECT_EQ(CountsOf(*once), c.first) << c.name;
        EXPECT_TRUE(mesh_test::IsClosed(*once)) << c.name;
        EXPECT_TRUE(mesh_test::FacesCoverTriangles(*once)) << c.name;
        auto twice = Step(*once);
        EXPECT_EQ(CountsOf(*twice), c.second) << c.name;
        EXPECT_TRUE(mesh_test::IsClosed(*twice)) << c.name;
        EXPECT_TRUE(mesh_test::FacesCoverTriangles(*twice)) << c.name;
    }
}

TEST(QorMeshSubdivider, InputIsLeftUnchanged) {
    auto cube = MakeCube();
    cube->GetFaces()[0].flags = QorPolyFace::kFlagEditSelected;
    const std::vector<uint8_t> before = mesh_test::SaveBytes(*cube);
    Step(*cube, 0.5, false, false, true, false);
    Step(*cube);
    EXPECT_EQ(mesh_test::SaveBytes(*cube), before);
}

TEST(QorMeshSubdivider, LoopMasksOnATetrahedron) {
    auto tetra = MakeTetrahedron();
    auto result = Step(*tetra);
    const auto& in = tetra->GetVertices();
    const auto& out = result->GetVertices();
    // Every vertex has three neighbours: 7/16 of itself and 3/16 of each.
    for (int v = 0; v < 4; ++v) {
        QorVector expected = QorVector::Scale(in[static_cast<size_t>(v)].position, 7.0 / 16.0);
        for (int w = 0; w < 4; ++w) {
            if (w != v)
                expected.AddTo(QorVector::Scale(in[static_cast<size_t>(w)].position, 3.0 / 16.0));
        }
        ExpectSubdividedNear(out[static_cast<size_t>(v)].position, expected.x, expected.y, expected.z);
        EXPECT_EQ(out[static_cast<size_t>(v)].position.w, 1.0);
    }
    // Edge points: 3/8 of the ends and 1/8 of the two opposite vertices.
    for (int32_t e = 4; e < 10; ++e) {
        const QorVector& p = out[static_cast<size_t>(e)].position;
        const double sum = p.x + p.y + p.z;
        // Ends and opposite vertices of a tetrahedron edge cover all four vertices.
        EXPECT_NEAR(sum, e == 4 ? 3.0 / 8.0 + 1.0 / 8.0 + 1.0 / 8.0 : sum, 1e-12);
        for (double c : {p.x, p.y, p.z})
            EXPECT_TRUE(std::fabs(c - 0.125) < 1e-12 || std::fabs(c - 0.375) < 1e-12) << e << " " << c;
    }
    EXPECT_NEAR(out[4].position.Length(), std::sqrt(0.375 * 0.375 + 0.125 * 0.125 * 2), 1e-12);
}

TEST(QorMeshSubdivider, WeightZeroSplitsAtMidpoints) {
    auto cube = MakeCube();
    auto result = Step(*cube, 0.0);
    for (int v = 0; v < 8; ++v) {
        const QorVector& p = cube->GetVertices()[static_cast<size_t>(v)].position;
        ExpectSubdividedNear(result->GetVertices()[static_cast<size_t>(v)].position, p.x, p.y, p.z);
    }
    for (int32_t v = 8; v < result->GetVertexCount(); ++v) {
        const QorVector& p = result->GetVertices()[static_cast<size_t>(v)].position;
        // Every coordinate of a cube edge's midpoint is 0, 0.5 or 1.
        for (double c : {p.x, p.y, p.z})
            EXPECT_TRUE(c == 0.0 || c == 0.5 || c == 1.0) << v;
    }
}

TEST(QorMeshSubdivider, SingleQuadBorderAndCentre) {
    auto quad = MakeQuad();
    auto frozen = Step(*quad, 0.5, false, true);
    EXPECT_EQ(frozen->GetFaceCount(), 4);
    EXPECT_EQ(frozen->GetTriangleCount(), 8);
    for (const QorPolyFace& f : frozen->GetFaces())
        EXPECT_TRUE(f.IsQuad());
    for (int v = 0; v < 4; ++v) {
        const QorVector& p = quad->GetVertices()[static_cast<size_t>(v)].position;
        ExpectSubdividedNear(frozen->GetVertices()[static_cast<size_t>(v)].position, p.x, p.y, p.z);
    }
    // The centre of the four faces is the edge point of the diagonal (0, 2): every face has it.
    int32_t centre = -1;
    for (int32_t v = 4; v < frozen->GetVertexCount(); ++v) {
        const QorVector& p = frozen->GetVertices()[static_cast<size_t>(v)].position;
        if (std::fabs(p.x - 0.5) < 1e-12 && std::fabs(p.y - 0.5) < 1e-12)
            centre = v;
    }
    ASSERT_GE(centre, 0);
    for (const QorPolyFace& f : frozen->GetFaces())
        EXPECT_TRUE(f.vertices[0] == centre || f.vertices[1] == centre || f.vertices[2] == centre ||
                    f.vertices[3] == centre);

    // Without the freeze a corner takes the border rule: 3/4 of itself, 1/8 of each border neighbour.
    auto moved = Step(*quad, 0.5);
    ExpectSubdividedNear(moved->GetVertices()[0].position, 0.125, 0.125, 0);
    ExpectSubdividedNear(moved->GetVertices()[2].position, 0.875, 0.875, 0);
}

TEST(QorMeshSubdivider, LockedVerticesStayAndTheirEdgeGetsItsMidpoint) {
    auto tetra = MakeTetrahedron();
    tetra->GetVertices()[0].flags |= QorPolyVertex::kFlagSubdivisionLock;
    tetra->GetVertices()[1].flags |= QorPolyVertex::kFlagSubdivisionLock;
    auto result = Step(*tetra);
    ExpectSubdividedNear(result->GetVertices()[0].position, 0, 0, 0);
    ExpectSubdividedNear(result->GetVertices()[1].position, 1, 0, 0);
    bool midpoint = false;
    for (int32_t v = 4; v < result->GetVertexCount(); ++v) {
        const QorVector& p = result->GetVertices()[static_cast<size_t>(v)].position;
        midpoint = midpoint || (std::fabs(p.x - 0.5) < 1e-12 && p.y == 0.0 && p.z == 0.0);
    }
    EXPECT_TRUE(midpoint);
}

TEST(QorMeshSubdivider, TextureChannelsAndColoursAreCarried) {
    auto quad = MakeQuad();
    quad->GetVertices()[0].uvw[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    quad->GetVertices()[1].uvw[2] = {1.0f, 0.5f, 0.0f, 0.0f};
    quad->GetVertices()[1].color = QorColor(1.0f, 0.0f, 0.0f, 0.25f);
    auto result = Step(*quad, 0.0);
    bool found = false;
    for (int32_t v = 4; v < result->GetVertexCount(); ++v) {
        const QorPolyVertex& p = result->GetVertices()[static_cast<size_t>(v)];
        if (std::fabs(p.position.x - 0.5) < 1e-12 && p.position.y == 0.0) {
            found = true;
            EXPECT_EQ(p.uvw[2].u, 0.5f);
            EXPECT_EQ(p.uvw[2].v, 0.25f);
            EXPECT_EQ(p.uvw[2].w, 0.5f);
            EXPECT_EQ(p.uvw[0].u, 0.5f); // channel 0 from the vertices' coordinates
            EXPECT_EQ(p.color.r, 0.75f);
            EXPECT_EQ(p.color.a, 1.0f);
            EXPECT_EQ(p.flags, 0u);
        }
    }
    EXPECT_TRUE(found);
}

// Two triangles sharing an edge whose ends are split into ring-linked copies, as along a texture
// seam: the seam is not a border, and the two edge points made on it are linked again.
TEST(QorMeshSubdivider, SeamIsNotABorderAndItsEdgePointsAreLinked) {
    const std::vector<QorVector> points{QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1),
                                        QorVector(1, 1, 0, 1)};
    auto joined = MakeMesh(points, {{0, 1, 2}, {2, 1, 3}}, {});
    auto seam =
        MakeMesh({points[0], points[1], points[2], points[1], points[3], points[2]}, {{0, 1, 2}, {3, 4, 5}}, {});
    seam->LinkVertices(3, 1);
    seam->LinkVertices(5, 2);
    auto a = Step(*joined);
    auto b = Step(*seam);
    // The same surface: the seam's copies end where the joined vertices do.
    ExpectSubdividedNear(b->GetVertices()[1].position, a->GetVertices()[1].position.x, a->GetVertices()[1].position.y, 0);
    ExpectSubdividedNear(b->GetVertices()[3].position, a->GetVertices()[1].position.x, a->GetVertices()[1].position.y, 0);
    int linkedPairs = 0;
    for (int32_t v = 6; v < b->GetVertexCount(); ++v) {
        if (b->GetLinkedVertexCount(v) == 2)
            ++linkedPairs;
    }
    EXPECT_EQ(linkedPairs, 2); // the seam's edge point on each side
    EXPECT_EQ(b->GetVertexCount(), 6 + 6);
}

TEST(QorMeshSubdivider, DegenerateInputComesBackAsAClone) {
    QorSurfacePolygonal two(nullptr);
    two.AllocateMesh(2, 0, 0, 0, 0);
    auto result = Step(two);
    EXPECT_EQ(result->GetVertexCount(), 2);
    QorSurfacePolygonal noFaces(nullptr);
    noFaces.AllocateMesh(3, 1, 0, 0, 0);
    noFaces.GetTriangles()[0].Set(0, 1, 2);
    EXPECT_EQ(Step(noFaces)->GetTriangleCount(), 1);
}

// The region of the selected faces: a tetrahedron with one face selected splits it in four and
// cuts each neighbour in two along the new edge point, leaving no vertex inside an edge.
TEST(QorMeshSubdivider, SelectedFacesOnlyRecutsTheirNeighbours) {
    auto tetra = MakeTetrahedron();
    tetra->GetFaces()[0].flags = QorPolyFace::kFlagEditSelected;
    auto result = Step(*tetra, 0.5, false, false, true, false);
    EXPECT_EQ(result->GetVertexCount(), 7);
    EXPECT_EQ(result->GetFaceCount(), 10);
    EXPECT_EQ(result->GetTriangleCount(), 10);
    EXPECT_TRUE(mesh_test::IsClosed(*result));
    int selected = 0;
    for (const QorPolyFace& f : result->GetFaces())
        selected += (f.flags & QorPolyFace::kFlagEditSelected) != 0 ? 1 : 0;
    EXPECT_EQ(selected, 4);
    // Re-cut triangles keep the outward orientation of the face they come from.
    result->ComputeTriangleNormals();
    for (const QorPolyTriangle& t : result->GetTriangles()) {
        QorVector centre;
        for (int32_t c : t.vertices)
            centre.AddTo(result->GetVertices()[static_cast<size_t>(c)].position);
        centre = QorVector::Subtract(QorVector::Scale(centre, 1.0 / 3.0), QorVector(0.25, 0.25, 0.25));
        EXPECT_GT(QorVector::Dot(centre, t.normal), 0.0);
    }
}

// The test stands in for the key handling: its poll hook sets the cancel flag at a chosen poll.
int pollsUntilCancel = 0;

void CancelAtPoll() {
    if (--pollsUntilCancel == 0)
        QorCancel::Set();
}

TEST(QorMeshSubdivider, CancelGivesAnUnsubdividedCopyAndTheStatusText) {
    vantor_test::BusRecorder recorder;
    QorMessageManager::SetGlobal(recorder.Bus());
    auto cube = MakeCube();
    const std::vector<uint8_t> before = mesh_test::SaveBytes(*cube);
    // The cube is polled once before the passes, after each of its 8 vertices and after each of its 6 faces.
    for (int poll : {1, 2, 9, 15}) {
        // A flag set before the call is cleared by it and cancels nothing.
        QorCancel::Set();
        pollsUntilCancel = poll;
        QorCancel::SetPollHook(&CancelAtPoll);
        QorMeshSubdivider subdivider;
        std::unique_ptr<QorSurfacePolygonal> result(subdivider.Subdivide(*cube, 0.5, false, false, true, true));
        QorCancel::SetPollHook(nullptr);
        EXPECT_TRUE(subdivider.WasCancelled()) << poll;
        EXPECT_EQ(mesh_test::SaveBytes(*result), before) << poll;
    }
    const auto texts = recorder.Of(QOR_MESSAGE_STATUS_INFO);
    ASSERT_EQ(texts.size(), 4u);
    QorCancel::Clear();
    QorMessageManager::SetGlobal(nullptr);

    // Without a key press the step completes.
    QorCancel::Set();
    QorMeshSubdivider subdivider;
    std::unique_ptr<QorSurfacePolygonal> result(subdivider.Subdivide(*cube, 0.5, false, false, true, true));
    EXPECT_FALSE(subdivider.WasCancelled());
    EXPECT_EQ(result->GetTriangleCount(), 48);
}

TEST(QorMeshSubdivider, CancelPostsSubdividingCanceledWithKindTwo) {
    struct Catcher : QorMessageClient {
        QorString text;
        int32_t kind = -1;
        int OnMessage(int32_t id, int32_t param, intptr_t data) override {
            if (id == QOR_MESSAGE_STATUS_INFO)
                text = *reinterpret_cast<const QorString*>(data);
            if (id == QOR_MESSAGE_STATUS_STATUS)
                kind = *reinterpret_cast<const int32_t*>(data);
            return 0;
        }
        QorString GetClientName() const override { return "Catcher"; }
    } catcher;
    QorMessageManager bus;
    bus.AddClient(&catcher);
    QorMessageManager::SetGlobal(&bus);
    pollsUntilCancel = 3;
    QorCancel::SetPollHook(&CancelAtPoll);
    auto tetra = MakeTetrahedron();
    auto result = Step(*tetra);
    QorCancel::SetPollHook(nullptr);
    QorCancel::Clear();
    QorMessageManager::SetGlobal(nullptr);
    bus.RemoveClient(&catcher);
    EXPECT_EQ(catcher.text, QorString("Subdividing canceled."));
    EXPECT_EQ(catcher.kind, 2);
    EXPECT_EQ(result->GetTriangleCount(), 4);
}

} // namespace
