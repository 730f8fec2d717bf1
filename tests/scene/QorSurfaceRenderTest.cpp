/*
 * Checks how a polygonal surface becomes a triangle mesh for rendering and how that mesh answers
 * rays. A typical test builds a small surface, ties a record with quality, material and smoothing
 * settings to it through Recorded, and calls BuildRenderMesh or BuildRenderSurface; the result is
 * then read from the triangles or through ray queries. The record is consulted during the build,
 * so settings have to be changed before it. Resource manager, poll hook and cancel flag are
 * global, so a test that sets one puts it back before it ends.
 */
#include "scene/QorSurfacePolygonal.h"

#include "core/QorCancel.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using mesh_test::MakeCube;
using mesh_test::MakeMesh;

// A surface with its record in a list of its own.
struct Recorded {
    // Declared before the mesh so that it is destroyed after it, as the mesh is given this list's
    // address. For the same reason a Recorded must stay where it was built: a moved one would
    // leave the mesh pointing at the old list.
    QorSurfaceInfoList list;
    std::unique_ptr<QorSurfacePolygonal> mesh;
    QorSurfaceInfo* record = nullptr;

    explicit Recorded(std::unique_ptr<QorSurfacePolygonal> m) : mesh(std::move(m)) {
        // The raw pointer goes into the list and is not deleted here; it is kept so that tests can
        // change settings afterwards. The id returned by Add is what ties the mesh to the record.
        record = new QorSurfaceInfo(nullptr, 1, "Body");
        mesh->SetSurfaceInfoList(&list);
        mesh->SetSurfaceInfoId(list.Add(record));
    }
};

// A strip of n quads of unit length along x: 2n triangles, longest edge sqrt(2).
std::unique_ptr<QorSurfacePolygonal> RenderStrip(int n) {
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    for (int i = 0; i <= n; ++i) {
        // Column i gives vertex 2i at y = 0 and 2i + 1 at y = 1, so a quad walks around its unit
        // square: the first one is 0, 2, 3, 1.
        points.push_back(QorVector(i, 0, 0, 1));
        points.push_back(QorVector(i, 1, 0, 1));
    }
    for (int i = 0; i < n; ++i)
        quads.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return MakeMesh(points, {}, quads);
}

TEST(QorSurfacePolygonalRender, SubdivisionCountByQualityMode) {
    struct Case {
        const char* what;
        int quads;
        int32_t mode;
        int32_t subdivisions;
        int32_t budget;
        double edge;
        int32_t expected;
    };
    // One step makes four triangles of each and halves the edges, and the count of steps stays
    // within 0 to 8. Mode 1 steps while the next count is still below the budget: 100, 400, 1600,
    // 6400 is three steps, as 25600 would pass 10000, and a next count equal to the budget already
    // stops it. Mode 2 halves until the edge is short enough: 1.414, 0.707, 0.354, 0.177, 0.088 is
    // four steps.
    const Case cases[] = {
        {"mode 0 takes the record's count", 1, 0, 2, 0, 0, 2},
        {"mode 0 is bounded", 1, 0, 1000, 0, 0, 8},
        {"mode 0 negative", 1, 0, -3, 0, 0, 0},
        {"mode 1: 100 triangles, budget 10000", 50, 1, 0, 10000, 0, 3},
        {"mode 1: 5000 triangles, budget 10000", 2500, 1, 0, 10000, 0, 0},
        {"mode 1: budget reached exactly", 50, 1, 0, 400, 0, 0},
        {"mode 1: huge budget stays bounded", 1, 1, 0, 0x7FFFFFFF, 0, 8},
        {"mode 2: edge 0.1 on sqrt(2)", 1, 2, 0, 0, 0.1, 4},
        {"mode 2: edge 0 never ends, so none", 1, 2, 0, 0, 0.0, 0},
        {"mode 2: negative edge", 1, 2, 0, 0, -1.0, 0},
        {"mode 2: edge not a number", 1, 2, 0, 0, std::nan(""), 0},
        {"mode 2: edge longer than the mesh's", 1, 2, 0, 0, 10.0, 0},
        {"other mode", 1, 3, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto strip = RenderStrip(c.quads);
        QorSurfaceInfo record(nullptr, 1, "R");
        record.SetPolyQualityMode(c.mode);
        record.SetPolySubdivisions(c.subdivisions);
        record.SetPolyTriangleBudget(c.budget);
        record.SetPolyEdgeLength(c.edge);
        EXPECT_EQ(strip->GetRenderSubdivisionCount(record), c.expected) << c.what;
    }
    // A mesh without triangles never reaches a budget: no subdivision, and no endless loop.
    QorSurfacePolygonal empty(nullptr);
    QorSurfaceInfo record(nullptr, 1, "R");
    record.SetPolyQualityMode(1);
    EXPECT_EQ(empty.GetRenderSubdivisionCount(record), 0);
}

TEST(QorSurfacePolygonalRender, EdgeLengthModeOnAUnitEdge) {
    auto triangle = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 0.5, 0, 1)}, {{0, 1, 2}}, {});
    QorSurfaceInfo record(nullptr, 1, "R");
    record.SetPolyQualityMode(2);
    record.SetPolyEdgeLength(0.1);
    EXPECT_EQ(triangle->GetRenderSubdivisionCount(record), 4); // 1.0, 0.5, 0.25, 0.125, 0.0625
}

TEST(QorSurfacePolygonalRender, SubsurfaceRefinementPasses) {
    // The sample counts sit on both sides of each limit. The passes drop at 5000, 20000, 50000 and
    // 100000 samples, and the limit itself already gets the lower number.
    const std::pair<int32_t, int32_t> cases[] = {{0, 8},     {1000, 8},   {4999, 8},  {5000, 4},
                                                 {19999, 4}, {20000, 3},  {49999, 3}, {50000, 2},
                                                 {99999, 2}, {100000, 1}, {150000, 1}};
    for (const auto& [samples, passes] : cases)
        EXPECT_EQ(QorSurfacePolygonal::GetSubsurfaceRefinementPasses(samples), passes) << samples;
}

TEST(QorSurfacePolygonalRender, RenderMeshTrianglesTakeGroupsMaterialsColoursAndChannels) {
    Recorded r(MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(1, 1, 0, 1)},
                        {{0, 1, 2}, {2, 1, 3}}, {}));
    QorSurfacePolygonal& mesh = *r.mesh;
    r.record->SetMaterialId(40);
    r.record->SetSmooth(true);
    // Only the second triangle moves to group 3, whose material and flat flag then win over the
    // record; the first keeps the record's material 40 and smooth shading.
    mesh.GetFaces()[1].group = 3;
    mesh.GetGroup(3)->flags = QorPolyGroup::kFlagFlat;
    mesh.GetGroup(3)->materialId = 9;
    mesh.GetVertices()[0].normal = QorVector(0, 0.6, 0.8, 0);
    mesh.GetVertices()[1].color = QorColor(1.0f, 0.0f, 0.0f, 1.0f);
    mesh.GetVertices()[1].uvw[2] = {0.25f, 0.5f, 0.75f, 0.0f};
    std::unique_ptr<QorSurfaceMesh> render(mesh.BuildRenderMesh(MatrixIdentity(), 0));
    ASSERT_EQ(render->GetTriangleCount(), 2);
    EXPECT_EQ(render->GetKind(), QorSurface::kMesh);
    EXPECT_EQ(render->GetSurfaceInfoId(), mesh.GetSurfaceInfoId());
    const QorMeshTriangle& smooth = render->GetTriangles()[0];
    const QorMeshTriangle& flat = render->GetTriangles()[1];
    EXPECT_EQ(smooth.materialId, 40);
    EXPECT_EQ(flat.materialId, 9);
    // Smooth: the corners' own normals; flat group: the triangle's normal at every corner.
    EXPECT_FLOAT_EQ(smooth.normals[0][1], 0.6f);
    // The corners (0, 1), (1, 0), (1, 1) have a right-handed cross product along +z, so the
    // expected -1 pins the opposite direction for a triangle's own normal.
    for (int corner = 0; corner < 3; ++corner)
        EXPECT_FLOAT_EQ(flat.normals[corner][2], -1.0f);
    EXPECT_EQ(smooth.colors[1], 0xFFFF0000u);
    EXPECT_EQ(smooth.colors[0], QorColor(0.5f, 0.5f, 0.5f, 1.0f).ToARGB());
    EXPECT_EQ(smooth.positions[1][0], 1.0);
    // u, v, w of corner 1 in channel 2.
    EXPECT_EQ(smooth.uvw[0 * 12 + 1 * 4 + 2], 0.25f);
    EXPECT_EQ(smooth.uvw[1 * 12 + 1 * 4 + 2], 0.5f);
    EXPECT_EQ(smooth.uvw[2 * 12 + 1 * 4 + 2], 0.75f);
    // Channel 0 of corner 2 carries the vertex's (0, 1, 0).
    EXPECT_EQ(smooth.uvw[1 * 12 + 2 * 4 + 0], 1.0f);
    EXPECT_EQ(render->GetSearchStructure(), 1);
    EXPECT_TRUE(render->GetSubsurfaceSamples().empty());
}

TEST(QorSurfacePolygonalRender, SmoothingFollowsGroupThenRecord) {
    struct Case {
        int32_t groupFlags;
        bool recordSmooth;
        bool smooth;
    };
    // Flags of 0 leave the choice to the record, 1 forces smooth and 2 forces flat; with both bits
    // set, flat wins.
    const Case cases[] = {{0, true, true}, {0, false, false}, {1, false, true}, {2, true, false}, {3, true, false}};
    for (const Case& c : cases) {
        Recorded r(MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {}));
        // This normal lies in the triangle's plane, so an x of 1 can only come from the vertex and
        // not from the triangle's own normal along z.
        r.mesh->GetVertices()[0].normal = QorVector(1, 0, 0, 0);
        r.mesh->GetGroup(0)->flags = c.groupFlags;
        r.record->SetSmooth(c.recordSmooth);
        std::unique_ptr<QorSurfaceMesh> render(r.mesh->BuildRenderMesh(MatrixIdentity(), 0));
        EXPECT_EQ(render->GetTriangles()[0].normals[0][0] == 1.0f, c.smooth) << c.groupFlags;
    }
}

TEST(QorSurfacePolygonalRender, TriangleWithoutAFaceTakesGroupZero) {
    Recorded r(MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {}));
    // The triangles stay while their faces go, so triangle 0 has no face to name its group.
    r.mesh->GetFaces().clear();
    r.mesh->GetGroup(0)->materialId = 5;
    std::unique_ptr<QorSurfaceMesh> render(r.mesh->BuildRenderMesh(MatrixIdentity(), 0));
    EXPECT_EQ(render->GetTriangles()[0].materialId, 5);
}

TEST(QorSurfacePolygonalRender, RenderMeshIsPlacedByTheMatrix) {
    Recorded r(MakeCube());
    // The scaling acts first and the move second, so z runs from 0 * 2 + 10 = 10 to 1 * 2 + 10 =
    // 12. With the order swapped the move would be doubled too and the box would start at 20.
    std::unique_ptr<QorSurfaceMesh> render(r.mesh->BuildRenderMesh(
        QorMatrix::Multiply(MatrixTranslation(QorVector(0, 0, 10)), MatrixScaling(2, 2, 2)), 0));
    const QorBoundingBox box = render->GetBoundingBox(MatrixIdentity());
    EXPECT_EQ(box.GetMinimum().z, 10.0);
    EXPECT_EQ(box.GetMaximum().x, 2.0);
    EXPECT_EQ(render->GetBoundingVolume()->GetMaximum().z, 12.0);
}

// The build works on copies: the surface is never changed, subdivided or not.
TEST(QorSurfacePolygonalRender, BuildsLeaveTheSurfaceAndStayClosed) {
    for (int32_t steps : {0, 1, 2}) {
        Recorded r(MakeCube());
        r.record->SetPolySubdivisions(steps);
        r.record->SetSubdivisionWeight(0.5);
        const std::vector<uint8_t> before = mesh_test::SaveBytes(*r.mesh);
        std::unique_ptr<QorSurface> render(r.mesh->BuildRenderSurface(MatrixIdentity(), 0));
        EXPECT_EQ(mesh_test::SaveBytes(*r.mesh), before) << steps;
        auto* mesh = dynamic_cast<QorSurfaceMesh*>(render.get());
        ASSERT_NE(mesh, nullptr);
        // Each step splits a triangle in four, so the counts are 12, 48 and 192.
        EXPECT_EQ(mesh->GetTriangleCount(), 12 << (2 * steps));
        // Closed: every triangle side, by its corner positions, is shared by two triangles.
        std::map<mesh_test::EdgeKey, int> uses;
        // Sides are matched by position, as each render triangle holds its own corner positions. A
        // side used once would be a hole; the plain cube's 12 triangles have 36 sides and so 18
        // distinct edges.
        for (const QorMeshTriangle& t : mesh->GetTriangles()) {
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                mesh_test::CountEdge(uses, QorVector(t.positions[i][0], t.positions[i][1], t.positions[i][2], 1),
                                     QorVector(t.positions[j][0], t.positions[j][1], t.positions[j][2], 1));
            }
        }
        for (const auto& [edge, count] : uses)
            ASSERT_EQ(count, 2) << steps;
        std::unique_ptr<QorSurface> start(r.mesh->BuildRenderSurfaceAtStart(MatrixIdentity(), 0));
        std::unique_ptr<QorSurface> end(r.mesh->BuildRenderSurfaceAtEnd(MatrixIdentity(), 0));
        EXPECT_EQ(start->GetTriangleCount(), mesh->GetTriangleCount());
        EXPECT_EQ(end->GetTriangleCount(), mesh->GetTriangleCount());
    }
}

// Escape during a subdivision of the build: that step gives an unsubdivided copy, the build goes on.
int pollsLeft = 0;

TEST(QorSurfacePolygonalRender, CancelDuringTheBuildGoesOnUnsubdivided) {
    Recorded r(MakeCube());
    r.record->SetPolySubdivisions(1);
    pollsLeft = 1;
    // A lambda without captures can reach the counter only because it lives at namespace scope.
    // With one poll left, the first poll sets the cancel flag; later ones count on below zero and
    // do not set it again.
    QorCancel::SetPollHook([] {
        if (--pollsLeft == 0)
            QorCancel::Set();
    });
    std::unique_ptr<QorSurface> render(r.mesh->BuildRenderSurface(MatrixIdentity(), 0));
    // Hook and flag outlive the test, so both are reset before the check, the hook first so that
    // no further poll can set the flag again. The expected 12 is the plain cube; one finished step
    // would give 48.
    QorCancel::SetPollHook(nullptr);
    QorCancel::Clear();
    EXPECT_EQ(render->GetTriangleCount(), 12);
}

// A surface whose record is missing renders with the record's defaults instead of failing.
TEST(QorSurfacePolygonalRender, MissingRecordUsesDefaults) {
    auto cube = MakeCube();
    std::unique_ptr<QorSurface> render(cube->BuildRenderSurface(MatrixIdentity(), 1));
    auto* mesh = dynamic_cast<QorSurfaceMesh*>(render.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 12);
    EXPECT_EQ(mesh->GetTriangles()[0].materialId, -1);
    EXPECT_EQ(mesh->GetSearchStructure(), 0);
}

// Materials are found through the installed manager; displacement itself needs the shading
// machine and is not available, so a material changes the geometry in no way.
TEST(QorSurfacePolygonalRender, MaterialFoundButDisplacementNotAvailable) {
    QorResourceManager manager(nullptr);
    auto* material = new QorResource(QorResource::kMaterial, "Stone", nullptr, -1, nullptr);
    const int32_t id = manager.Add(material);
    QorSurfacePolygonal::SetResourceManager(&manager);
    Recorded r(MakeCube());
    r.record->SetMaterialId(id);
    EXPECT_FALSE(r.mesh->Displace(material, 1.0));
    std::unique_ptr<QorSurface> render(r.mesh->BuildRenderSurface(MatrixIdentity(), 1));
    // The manager is a local and the static pointer would outlive it, so the pointer is taken out
    // after the build that needs it and before the manager is destroyed.
    QorSurfacePolygonal::SetResourceManager(nullptr);
    auto* mesh = dynamic_cast<QorSurfaceMesh*>(render.get());
    EXPECT_EQ(mesh->GetTriangles()[3].materialId, id);
    EXPECT_EQ(mesh->GetBoundingBox(MatrixIdentity()).GetMaximum().x, 1.0);
    EXPECT_EQ(mesh->GetSubsurfaceMinimumCount(), 0);
}

// --- Ray tests of the render mesh ---

struct RenderRayCase {
    const char* what;
    QorVector origin;
    QorVector direction;
    bool hit;
    double distance;
    // A zero vector means that the normal is not checked, as for the ray onto the corner, where
    // several faces meet.
    QorVector normal;
};

TEST(QorSurfaceMesh, RaysAgainstTheUnitCube) {
    Recorded r(MakeCube());
    std::unique_ptr<QorSurfaceMesh> cube(r.mesh->BuildRenderMesh(MatrixIdentity(), 0));
    const double s = 1.0 / std::sqrt(3.0);
    // The cube fills 0 to 1 on each axis, so the ray from x = 3 meets it after 2, and the one from
    // (-1, -1, -1) reaches the corner at the origin after sqrt(3). The start inside shows that a
    // face is also met from behind.
    const RenderRayCase cases[] = {
        {"from -z onto the bottom", QorVector(0.5, 0.5, -2, 1), QorVector(0, 0, 1, 0), true, 2.0, QorVector(0, 0, -1)},
        {"from +x onto the side", QorVector(3, 0.25, 0.75, 1), QorVector(-1, 0, 0, 0), true, 2.0, QorVector(1, 0, 0)},
        {"from inside to the top", QorVector(0.5, 0.5, 0.5, 1), QorVector(0, 0, 1, 0), true, 0.5, QorVector(0, 0, 1)},
        {"diagonal onto a corner region", QorVector(-1, -1, -1, 1), QorVector(s, s, s, 0), true, std::sqrt(3.0),
         QorVector(0, 0, 0)},
        {"passing beside", QorVector(2, 2, -2, 1), QorVector(0, 0, 1, 0), false, 0, QorVector()},
        {"pointing away", QorVector(0.5, 0.5, -2, 1), QorVector(0, 0, -1, 0), false, 0, QorVector()},
        {"grazing the plane of a face", QorVector(-1, 0.5, 1.5, 1), QorVector(1, 0, 0, 0), false, 0, QorVector()},
    };
    for (const RenderRayCase& c : cases) {
        QorRenderRay ray;
        ray.origin = c.origin;
        ray.direction = c.direction;
        QorRenderHit hit;
        EXPECT_EQ(cube->IntersectRay(0, ray, hit, 0), c.hit) << c.what;
        // The shadow test gets a hit of its own, so that the distance found by the full test
        // cannot limit it.
        QorRenderHit shadow;
        EXPECT_EQ(cube->IntersectShadowRay(0, ray, shadow), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-12) << c.what;
        EXPECT_EQ(hit.surface, cube.get());
        const QorVector point = cube->GetHitPoint(ray, hit);
        EXPECT_NEAR(point.x, c.origin.x + c.distance * c.direction.x, 1e-12) << c.what;
        if (c.normal.Length() > 0) {
            // The render mesh is smooth by default: face normals at the face's centre region
            // are blended with the neighbours' only near the corners.
            const QorVector n = cube->GetHitNormal(ray, hit);
            EXPECT_GT(QorVector::Dot(n, c.normal), 0.5) << c.what;
        }
    }
    // A nearer hit already held is kept.
    QorRenderRay ray;
    ray.origin = QorVector(0.5, 0.5, -2, 1);
    ray.direction = QorVector(0, 0, 1, 0);
    QorRenderHit nearer;
    nearer.distance = 1.0;
    EXPECT_FALSE(cube->IntersectRay(0, ray, nearer, 0));
    EXPECT_EQ(nearer.distance, 1.0);
    QorRenderHit blocked;
    // For a shadow ray the held distance acts as the far limit: the face 2 away does not block
    // when the limit is 1.5.
    blocked.distance = 1.5;
    EXPECT_FALSE(cube->IntersectShadowRay(0, ray, blocked));
}

TEST(QorSurfaceMesh, HitTextureCoordinatesInterpolate) {
    Recorded r(MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {}));
    std::unique_ptr<QorSurfaceMesh> render(r.mesh->BuildRenderMesh(MatrixIdentity(), 0));
    QorRenderRay ray;
    // The ray meets the triangle at (0.25, 0.5, 0), where the corners weigh 0.25, 0.25 and 0.5.
    // Channel 0 holds each vertex's position here, so the blend gives u = 0.25 and v = 0.5.
    ray.origin = QorVector(0.25, 0.5, 1, 1);
    ray.direction = QorVector(0, 0, -1, 0);
    QorRenderHit hit;
    ASSERT_TRUE(render->IntersectRay(0, ray, hit, 0));
    const QorVector uvw = render->GetHitUVW(ray, hit, 0);
    EXPECT_NEAR(uvw.x, 0.25, 1e-6);
    EXPECT_NEAR(uvw.y, 0.5, 1e-6);
    // Channels run from 0 to 3; asking for one past the last gives a zero vector.
    EXPECT_EQ(render->GetHitUVW(ray, hit, 4).Length(), 0.0);
}

} // namespace
