// The render triangle mesh: what it answers at a hit (normals, texture channels, the point of given
// coordinates, colours), how it is prepared and searched, its motion paths, and its search
// structures against trying every triangle.

#include "scene/QorBoundingVolume.h"
#include "scene/MeshRayTestSupport.h"
#include "scene/QorSurfaceMesh.h"

#include "core/QorMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

void SetCorner(QorMeshTriangle& triangle, int corner, double x, double y, double z) {
    triangle.positions[corner][0] = x;
    triangle.positions[corner][1] = y;
    triangle.positions[corner][2] = z;
}

// n triangles side by side along x in the plane z = 0, each (i, 0) (i + 1, 0) (i, 1); channel k
// holds (x + k, y, k) at every corner, corner normals tilt apart, colours differ per corner.
std::unique_ptr<QorSurfaceMesh> MeshStrip(int n, int32_t structure = 0) {
    auto mesh = std::make_unique<QorSurfaceMesh>(nullptr);
    mesh->AllocateTriangles(n);
    for (int i = 0; i < n; ++i) {
        QorMeshTriangle& t = mesh->GetTriangles()[static_cast<size_t>(i)];
        SetCorner(t, 0, i, 0, 0);
        SetCorner(t, 1, i + 1, 0, 0);
        SetCorner(t, 2, i, 1, 0);
        const float normals[3][3] = {{0, 0, 2}, {1, 0, 1}, {0, 1, 1}};
        for (int corner = 0; corner < 3; ++corner) {
            for (int axis = 0; axis < 3; ++axis)
                t.normals[corner][axis] = normals[corner][axis];
            for (int k = 0; k < 4; ++k) {
                t.uvw[QorMeshTriangle::UVWIndex(0, corner, k)] = static_cast<float>(t.positions[corner][0] + k);
                t.uvw[QorMeshTriangle::UVWIndex(1, corner, k)] = static_cast<float>(t.positions[corner][1]);
                t.uvw[QorMeshTriangle::UVWIndex(2, corner, k)] = static_cast<float>(k);
            }
        }
        t.colors[0] = 0xFFFF0000u, t.colors[1] = 0xFF00FF00u, t.colors[2] = 0xFF0000FFu;
        t.materialId = 100 + i;
    }
    mesh->SetSearchStructure(structure);
    mesh->Prepare(MatrixIdentity(), false);
    return mesh;
}

TEST(QorSurfaceMesh, NormalAtACornerIsThatCornersNormalisedAndBetweenThemWeighted) {
    auto mesh = MeshStrip(1);
    struct Case {
        double x, y;
        QorVector expected;
    } cases[] = {
        {0.0, 0.0, QorVector(0, 0, 1, 0)},
        {1.0, 0.0, QorVector(std::sqrt(0.5), 0, std::sqrt(0.5), 0)},
        {0.0, 1.0, QorVector(0, std::sqrt(0.5), std::sqrt(0.5), 0)},
        // Weights 0.5, 0.25, 0.25: (0.25, 0.25, 1.5) normalised.
        {0.25, 0.25, QorVector(0.25, 0.25, 1.5, 0).Normalized()},
    };
    for (const Case& c : cases) {
        const QorRenderRay ray = mesh_ray::MakeRay(c.x, c.y, 5, 0, 0, -1);
        QorRenderHit hit;
        ASSERT_TRUE(mesh->IntersectRay(0, ray, hit, 0)) << c.x << " " << c.y;
        EXPECT_EQ(hit.materialId, 100);
        const QorVector normal = mesh->GetHitNormal(ray, hit);
        EXPECT_NEAR(normal.x, c.expected.x, 1e-6);
        EXPECT_NEAR(normal.y, c.expected.y, 1e-6);
        EXPECT_NEAR(normal.z, c.expected.z, 1e-6);
        EXPECT_EQ(normal.w, 0.0);
    }
    // Opposite corner normals cancel to the zero vector rather than a direction made of rounding.
    QorMeshTriangle& t = mesh->GetTriangles()[0];
    const float flip[3][3] = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
    for (int corner = 0; corner < 3; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            t.normals[corner][axis] = flip[corner][axis];
    QorRenderHit hit;
    const QorRenderRay ray = mesh_ray::MakeRay(0.5, 0.0, 5, 0, 0, -1);
    ASSERT_TRUE(mesh->IntersectRay(0, ray, hit, 0));
    const QorVector zero = mesh->GetHitNormal(ray, hit);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    EXPECT_EQ(zero.z, 0.0);
}

TEST(QorSurfaceMesh, TextureChannelsColourAndThePointOfGivenCoordinatesRoundTrip) {
    for (int32_t structure : {0, 1, 2}) {
        SCOPED_TRACE(structure);
        auto mesh = MeshStrip(40, structure);
        std::mt19937 random(3010u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int round = 0; round < 200; ++round) {
            const int i = static_cast<int>(unit(random) * 40) % 40;
            double a = unit(random), b = unit(random);
            if (a + b > 1.0)
                a = 1.0 - a, b = 1.0 - b;
            const QorRenderRay ray = mesh_ray::MakeRay(i + a + 0.3, b - 0.2, 4, -0.3, 0.2, -4);
            QorRenderHit hit;
            ASSERT_TRUE(mesh->IntersectRay(0, ray, hit, 0));
            ASSERT_EQ(hit.triangle, i);
            const QorVector point = mesh->GetHitPoint(ray, hit);
            EXPECT_NEAR(point.z, 0.0, 1e-12);
            for (int k = 0; k < 4; ++k) {
                const QorVector uvw = mesh->GetHitUVW(ray, hit, k);
                EXPECT_NEAR(uvw.x, point.x + k, 1e-5);
                EXPECT_NEAR(uvw.y, point.y, 1e-5);
                EXPECT_NEAR(uvw.z, k, 1e-5);
                // The point whose coordinates are those of the hit is the hit; shifted coordinates
                // move it along the plane, outside the triangle too.
                const QorVector back = mesh->GetPointAtUV(ray, hit, k, uvw.x, uvw.y);
                EXPECT_NEAR(back.x, point.x, 1e-5);
                EXPECT_NEAR(back.y, point.y, 1e-5);
                EXPECT_EQ(back.w, 1.0);
                const QorVector moved = mesh->GetPointAtUV(ray, hit, k, uvw.x + 2.0, uvw.y - 3.0);
                EXPECT_NEAR(moved.x, point.x + 2.0, 1e-5);
                EXPECT_NEAR(moved.y, point.y - 3.0, 1e-5);
            }
            EXPECT_EQ(mesh->GetHitUVW(ray, hit, 4).x, 0.0);
            QorColor colour;
            const QorSurface& surface = *mesh;
            ASSERT_TRUE(surface.GetHitColor(hit, colour));
            EXPECT_NEAR(colour.r, 1.0 - hit.u - hit.v, 1e-6);
            EXPECT_NEAR(colour.g, hit.u, 1e-6);
            EXPECT_NEAR(colour.b, hit.v, 1e-6);
        }
    }
    // Collinear coordinates in a channel: the hit point itself.
    auto mesh = MeshStrip(1);
    QorMeshTriangle& t = mesh->GetTriangles()[0];
    for (int corner = 0; corner < 3; ++corner) {
        t.uvw[QorMeshTriangle::UVWIndex(0, corner, 2)] = static_cast<float>(corner);
        t.uvw[QorMeshTriangle::UVWIndex(1, corner, 2)] = static_cast<float>(corner);
    }
    const QorRenderRay ray = mesh_ray::MakeRay(0.2, 0.3, 5, 0, 0, -1);
    QorRenderHit hit;
    ASSERT_TRUE(mesh->IntersectRay(0, ray, hit, 0));
    const QorVector same = mesh->GetPointAtUV(ray, hit, 2, 7.0, 9.0);
    EXPECT_NEAR(same.x, 0.2, 1e-12);
    EXPECT_NEAR(same.y, 0.3, 1e-12);
}

TEST(QorSurfaceMesh, PreparationPicksTheVolumeAndTheStructureByTriangleCount) {
    struct Case {
        int triangles;
        int32_t structure;
        int32_t volume;
        bool grid, tree;
    } cases[] = {
        {3, 1, QorBoundingVolume::kTypeNone, false, false},
        {5, 1, QorBoundingVolume::kTypeSphere, false, false},
        {8, 1, QorBoundingVolume::kTypeSphereAndBox, false, false},
        {16, 1, QorBoundingVolume::kTypeSphereAndBox, false, false},
        {17, 1, QorBoundingVolume::kTypeSphereAndBox, true, false},
        {17, 2, QorBoundingVolume::kTypeSphereAndBox, false, true},
        {17, 0, QorBoundingVolume::kTypeSphereAndBox, false, false},
    };
    for (const Case& c : cases) {
        auto mesh = MeshStrip(c.triangles, c.structure);
        EXPECT_EQ(mesh->GetBoundingVolume()->GetType(), c.volume) << c.triangles;
        EXPECT_EQ(!mesh->GetGrid().IsEmpty(), c.grid) << c.triangles << " " << c.structure;
        EXPECT_EQ(!mesh->GetKdTree().IsEmpty(), c.tree) << c.triangles << " " << c.structure;
        EXPECT_EQ(mesh->GetDistance(QorVector(1, 2, 3, 1)), 0.0);
    }
    // The frame's limits reach new meshes, clamped where the structures read them.
    QorMeshLimits limits;
    limits.accelerationThreshold = 2;
    limits.kdDepthLimit = 1000;
    limits.kdLeafSize = 0;
    QorSurfaceMesh::SetFrameLimits(limits);
    auto small = MeshStrip(3, 2);
    QorSurfaceMesh::SetFrameLimits(QorMeshLimits());
    EXPECT_FALSE(small->GetKdTree().IsEmpty());
    EXPECT_EQ(small->GetKdTree().GetDepthLimit(), 32);
    EXPECT_EQ(small->GetKdTree().GetLeafSize(), 1);
}

TEST(QorSurfaceMesh, ACornerThatIsNotANumberMakesItsTriangleNeverHit) {
    for (int32_t structure : {0, 1, 2}) {
        SCOPED_TRACE(structure);
        auto mesh = MeshStrip(30, 0);
        mesh->GetTriangles()[5].positions[2][1] = std::nan("");
        mesh->SetSearchStructure(structure);
        mesh->Prepare(MatrixIdentity(), false);
        EXPECT_EQ(mesh->GetTriangles()[5].flags & QorMeshTriangle::kAxisMask, 0);
        for (int i = 0; i < 30; ++i) {
            QorRenderHit hit;
            EXPECT_EQ(mesh->IntersectRay(0, mesh_ray::MakeRay(i + 0.2, 0.2, 5, 0, 0, -1), hit, 0), i != 5) << i;
        }
    }
}

// A face of many corners over three points (a bad file) gives thousands of triangles without area
// and thousands of copies of one triangle: they stay in the mesh but out of its search structures,
// and a ray through them tests none of them.
TEST(QorSurfaceMesh, TrianglesWithoutAreaAndCopiesCostTheRaysNothing) {
    constexpr int kDegenerate = 20000;
    for (int32_t structure : {0, 1, 2}) {
        for (bool withStrip : {false, true}) {
            SCOPED_TRACE(std::to_string(structure) + (withStrip ? " with a strip" : " alone"));
            const int strip = withStrip ? 30 : 0;
            auto mesh = MeshStrip(strip + kDegenerate, 0);
            for (int i = strip; i < strip + kDegenerate; ++i) {
                QorMeshTriangle& t = mesh->GetTriangles()[static_cast<size_t>(i)];
                if (withStrip && i % 3 == 2) {
                    // The strip's first triangle again, its corners turned.
                    SetCorner(t, 0, 1.0, 0.0, 0.0);
                    SetCorner(t, 1, 0.0, 1.0, 0.0);
                    SetCorner(t, 2, 0.0, 0.0, 0.0);
                    continue;
                }
                // Corners taken from the cycle of three points, two of them the same.
                SetCorner(t, 0, 0.5, 0.5, 0.0);
                SetCorner(t, 1, i % 2 == 0 ? 0.5 : 1.5, 0.5, 0.0);
                SetCorner(t, 2, 1.5, 0.5, 0.0);
            }
            mesh->SetSearchStructure(structure);
            mesh->Prepare(MatrixIdentity(), false);
            EXPECT_EQ(mesh->GetTriangleCount(), strip + kDegenerate);
            size_t references = 0;
            if (structure == 1)
                references = mesh->GetGrid().GetReferenceCount();
            if (structure == 2)
                references = mesh->GetKdTree().GetReferences().size();
            if (structure != 0) {
                EXPECT_LE(references, static_cast<size_t>(strip) * 64);
            }
            std::vector<int64_t> counters(QorRenderRay::kStatisticsSize, 0);
            QorRenderRay ray = mesh_ray::MakeRay(0.3, 0.5, 5, 0, 0, -1);
            ray.statistics = counters.data();
            QorRenderHit hit;
            EXPECT_EQ(mesh->IntersectRay(0, ray, hit, 0), withStrip);
            QorRenderHit shadow;
            EXPECT_EQ(mesh->IntersectShadowRay(0, ray, shadow), withStrip);
            // Without a structure the strip is tried whole; the degenerate triangles never are.
            if (structure != 0 || !withStrip) {
                EXPECT_LT(counters[QorRenderRay::kCounterTriangleTests], 2 * 64);
            }
        }
    }
}

// A strip moved along y by the shutter copies: -0.5 at the start, +0.5 at the end.
std::unique_ptr<QorSurfaceMesh> MovingStrip(int n, int32_t structure, double before, double after, int copyCount = -1) {
    auto mesh = MeshStrip(n, structure);
    auto start = MeshStrip(copyCount < 0 ? n : copyCount, 0);
    auto end = MeshStrip(copyCount < 0 ? n : copyCount, 0);
    const QorMatrix identity = MatrixIdentity();
    start->Prepare(MatrixTranslation(QorVector(0, before, 0, 1)), true);
    end->Prepare(MatrixTranslation(QorVector(0, after, 0, 1)), true);
    EXPECT_TRUE(mesh->ComputeMotionFromStart(identity, start.get()));
    EXPECT_TRUE(mesh->ComputeMotionFromEnd(identity, end.get()));
    mesh->ComputeMotionFromBoth(identity, nullptr, nullptr);
    return mesh;
}

TEST(QorSurfaceMesh, MovingTrianglesAreHitWhereTheyAreAtTheRaysTime) {
    for (int32_t structure : {0, 1, 2}) {
        SCOPED_TRACE(structure);
        auto mesh = MovingStrip(30, structure, -0.5, 0.5);
        EXPECT_EQ(mesh->GetTriangles()[0].moving, 1);
        // The strip covers y in [time / 2, time / 2 + 1].
        for (double time : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
            const double inside = 0.5 * time + 0.1, outside = 0.5 * time - 0.1;
            QorRenderHit hit;
            const QorRenderRay in = mesh_ray::MakeRay(3.05, inside, 5, 0, 0, -1, time);
            ASSERT_TRUE(mesh->IntersectRay(0, in, hit, 0)) << time;
            EXPECT_EQ(hit.triangle, 3);
            EXPECT_EQ(hit.moving, 1);
            EXPECT_NEAR(hit.distance, 5.0, 1e-9);
            // Weight of C: the hit's height above the moved corner A.
            EXPECT_NEAR(hit.v, 0.1, 1e-9);
            const QorVector normal = mesh->GetHitNormal(in, hit);
            EXPECT_GT(normal.z, 0.5);
            QorRenderHit miss;
            EXPECT_FALSE(mesh->IntersectRay(0, mesh_ray::MakeRay(3.05, outside, 5, 0, 0, -1, time), miss, 0)) << time;
        }
    }
    // Keys within 1e-7 of the frame's corners leave the mesh still, and shutter copies with another
    // triangle count leave it where it is.
    EXPECT_EQ(MovingStrip(20, 1, 1e-8, -1e-8)->GetTriangles()[5].moving, 0);
    auto other = MovingStrip(20, 1, -0.5, 0.5, 21);
    EXPECT_EQ(other->GetTriangles()[5].moving, 0);
    QorRenderHit hit;
    EXPECT_TRUE(other->IntersectRay(0, mesh_ray::MakeRay(3.05, 0.9, 5, 0, 0, -1, 1.0), hit, 0));
}

// A moving plate over a receiver: shadow rays from points of the floor toward a light straight
// above, one per motion-blur time, all through the same ray record. The plate covers the point
// for part of the shutter only, so some times are blocked and some are not; a stamp kept per ray
// rather than per walk would hide the plate from every time after the first.
TEST(QorSurfaceMesh, MotionBlurredShadowIsPartialForEveryTimeSample) {
    for (int32_t structure : {0, 1, 2}) {
        SCOPED_TRACE(structure);
        // 30 triangles, 0 <= x <= 30, moved by time along y over the shutter's times -1 .. 1.
        auto mesh = MovingStrip(30, structure, -1.0, 1.0);
        QorRenderRay ray = mesh_ray::MakeRay(4.2, 0.5, -1, 0, 0, 1);
        int blocked = 0;
        const int samples = 16;
        for (int sample = 0; sample < samples; ++sample) {
            ray.time = -1.0 + 2.0 * (sample + 0.5) / samples;
            QorRenderHit hit;
            hit.distance = 10.0;
            if (mesh->IntersectShadowRay(0, ray, hit))
                ++blocked;
        }
        // The triangle over x = 4.2 spans 0.8 in y: covered while time lies in [-0.3, 0.5], 6 of 16
        // samples, strictly between none and all.
        EXPECT_EQ(blocked, 6);
    }
}

// Every crossing of the line, in distance order, whatever structure the mesh searches by: what a
// CSG group reads.
class MeshCrossings : public QorRenderHitCollector {
public:
    QorRenderHit& Append() override {
        hits.emplace_back();
        return hits.back();
    }
    void InsertSorted() override {
        for (size_t i = hits.size() - 1; i > 0 && hits[i].distance < hits[i - 1].distance; --i)
            std::swap(hits[i], hits[i - 1]);
    }
    std::vector<QorRenderHit> hits;
};

TEST(QorSurfaceMesh, AllCrossingsAgreeAcrossStructuresForTrianglesSpanningManyCells) {
    // A stack of long strips at z = 0, 1, 2, 3: each triangle spans many grid cells.
    auto make = [](int32_t structure) {
        auto mesh = std::make_unique<QorSurfaceMesh>(nullptr);
        mesh->AllocateTriangles(40);
        for (int i = 0; i < 40; ++i) {
            QorMeshTriangle& t = mesh->GetTriangles()[static_cast<size_t>(i)];
            const double z = i % 4, x = i / 4;
            SetCorner(t, 0, x, -20, z);
            SetCorner(t, 1, x + 1.5, -20, z);
            SetCorner(t, 2, x, 20, z);
        }
        mesh->SetSearchStructure(structure);
        mesh->Prepare(MatrixIdentity(), false);
        return mesh;
    };
    auto none = make(0), grid = make(1);
    ASSERT_FALSE(grid->GetGrid().IsEmpty());
    std::mt19937 random(3011u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 300; ++round) {
        const QorRenderRay ray = mesh_ray::MakeRay(5 + 5 * unit(random), 10 * unit(random), 1.5 + unit(random),
                                         0.3 * unit(random), 0.3 * unit(random), unit(random) > 0 ? 1 : -1);
        MeshCrossings a, b;
        EXPECT_EQ(none->IntersectRayAll(0, ray, a), grid->IntersectRayAll(0, ray, b));
        ASSERT_EQ(a.hits.size(), b.hits.size());
        for (size_t i = 0; i < a.hits.size(); ++i) {
            EXPECT_EQ(a.hits[i].triangle, b.hits[i].triangle);
            EXPECT_EQ(a.hits[i].distance, b.hits[i].distance);
        }
    }
}

} // namespace
