// An object of many one-face surfaces: the rays meet its surfaces through a hierarchy over their
// boxes and find the very hits the walk of the surfaces in list order finds, nearest hits and ties
// (coplanar copies of a face, nested boxes) included.

#include "TraceTestSupport.h"
#include "interchange/import/QorImportScene.h"
#include "render/QorHitList.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Triangle = std::array<QorVector, 3>;

class QorManySurfaceRaysTest : public trace_test::TraceScene {
protected:
    // One surface of one triangle per entry, in order, on a node named "Parts".
    QorWorldNode* PartsNode(const std::vector<Triangle>& triangles) {
        const QorImportScene scene(global.GetWorld(), nullptr);
        QorWorldNode* node = scene.CreateObjectNode(nullptr, "Parts");
        QorObject* object = scene.CreateObject(node);
        for (size_t i = 0; i < triangles.size(); ++i) {
            QorSurfacePolygonal* surface =
                QorImportScene::AddSurface(node, object, QorString(("part" + std::to_string(i)).c_str()), -1);
            surface->AllocateMesh(3, 1, 1, 0, 0);
            for (int k = 0; k < 3; ++k)
                surface->GetVertices()[static_cast<size_t>(k)].Set(triangles[i][static_cast<size_t>(k)],
                                                                   QorVector(0, 0, 1, 0), 0.0f, 0.0f, 0.0f);
            surface->GetTriangles()[0].Set(0, 1, 2);
            surface->GetFaces()[0].SetTriangle(0, 1, 2, 0);
            surface->ComputeTriangleNormals();
        }
        scene.CompleteObjectNode(node, object, "test");
        object->Release();
        return node;
    }

    // The hit of the walk of the node's copies in list order, every copy tested.
    QorRayHit WalkInOrder(const QorWorldNode* node, QorRay ray) {
        const QorRenderNodeCopies* copies = context.FindRenderCopies(*node);
        QorVolumeRay volumeRay;
        volumeRay.origin = ray.origin;
        volumeRay.direction = ray.direction;
        bool any = false;
        for (const QorRenderCopy& copy : copies->copies) {
            volumeRay.maxDistance = std::fmin(ray.maxDistance, ray.hit.distance);
            if (copy.render->GetBoundingVolume()->IntersectsRay(volumeRay))
                any = copy.render->IntersectRay(0, ray, ray.hit, 0) || any;
        }
        if (any)
            ray.hit.node = node;
        return ray.hit;
    }
    // Every crossing of the line by the node's copies, in list order.
    std::vector<QorRayHit> CrossingsInOrder(const QorWorldNode* node, const QorRay& ray) {
        const QorRenderNodeCopies* copies = context.FindRenderCopies(*node);
        QorVolumeRay volumeRay;
        volumeRay.origin = ray.origin;
        volumeRay.direction = ray.direction;
        volumeRay.maxDistance = ray.maxDistance;
        QorHitList list;
        for (const QorRenderCopy& copy : copies->copies)
            if (copy.render->GetBoundingVolume()->IntersectsLine(volumeRay))
                copy.render->IntersectRayAll(0, ray, list);
        std::vector<QorRayHit> hits;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            hits.push_back(list.GetHit(i));
            hits.back().node = node;
        }
        return hits;
    }

    static void ExpectSameHit(const QorRayHit& got, const QorRayHit& want) {
        EXPECT_EQ(got.distance, want.distance);
        EXPECT_EQ(got.surface, want.surface);
        EXPECT_EQ(got.triangle, want.triangle);
        EXPECT_EQ(got.u, want.u);
        EXPECT_EQ(got.v, want.v);
        EXPECT_EQ(got.node, want.node);
    }
};

// Twelve triangles of the box's faces, both windings as the corners come.
void AddBox(std::vector<Triangle>& out, double cx, double cy, double cz, double half) {
    const auto p = [&](int i) {
        return QorVector(cx + ((i & 1) != 0 ? half : -half), cy + ((i & 2) != 0 ? half : -half),
                         cz + ((i & 4) != 0 ? half : -half), 1.0);
    };
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        out.push_back({p(q[0]), p(q[1]), p(q[2])});
        out.push_back({p(q[0]), p(q[2]), p(q[3])});
    }
}

// A field of faces in the plane z = 0, each face also as a second surface (same corners, turned
// corners, reversed winding) and a larger coplanar face over several; nested boxes in front of it.
std::vector<Triangle> TiedAndNestedParts() {
    std::vector<Triangle> parts;
    const int side = 14;
    const double cell = 4.0 / side;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const QorVector a(-2.0 + cell * i, -2.0 + cell * j, 0.0, 1.0);
            const QorVector b(a.x + cell, a.y, 0.0, 1.0);
            const QorVector c(a.x, a.y + cell, 0.0, 1.0);
            const QorVector d(a.x + cell, a.y + cell, 0.0, 1.0);
            parts.push_back({a, b, c});
            parts.push_back({b, d, c});
            switch ((i + j) % 4) {
            case 0:
                parts.push_back({a, b, c});
                break;
            case 1:
                parts.push_back({c, a, b});
                break;
            case 2:
                parts.push_back({c, d, b});
                break;
            default:
                break;
            }
        }
    parts.push_back({QorVector(-1.5, -1.5, 0, 1), QorVector(1.0, -1.5, 0, 1), QorVector(-1.5, 1.0, 0, 1)});
    AddBox(parts, 0.3, 0.2, 1.0, 0.8);
    AddBox(parts, 0.3, 0.2, 1.0, 0.4);
    AddBox(parts, 0.3, 0.2, 1.0, 0.8);
    AddBox(parts, -1.0, 1.0, 0.5, 0.25);
    return parts;
}

TEST_F(QorManySurfaceRaysTest, NearestHitsAndTiesAreTheWalks) {
    const std::vector<Triangle> parts = TiedAndNestedParts();
    QorWorldNode* node = PartsNode(parts);
    Frame();
    const QorRenderNodeCopies* copies = context.FindRenderCopies(*node);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->copies.size(), parts.size());
    ASSERT_NE(copies->hierarchy, nullptr);

    // Rays from in front, from inside the boxes and from behind the plane, through corners and
    // edges of the grid (where neighbouring faces tie) as well as inside faces.
    const QorVector origins[] = {QorVector(0.1, -0.2, 6.0, 1), QorVector(0.3, 0.2, 1.0, 1), QorVector(0.5, 0.1, 1.1, 1),
                                 QorVector(-0.4, 0.7, -3.0, 1), QorVector(-1.0, 1.0, 0.5, 1)};
    int hits = 0, tested = 0;
    for (const QorVector& from : origins) {
        for (int j = -12; j <= 12; ++j)
            for (int i = -12; i <= 12; ++i) {
                const QorVector target(i * 4.0 / 14.0 * 0.5, j * 4.0 / 14.0 * 0.5, 0.0, 1.0);
                QorVector along(target.x - from.x, target.y - from.y, target.z - from.z, 0.0);
                if (along.Length() == 0.0)
                    along = QorVector(0, 0, -1, 0);
                SCOPED_TRACE(testing::Message()
                             << "from " << from.x << ' ' << from.y << ' ' << from.z << " cell " << i << ' ' << j);
                QorRay ray = WorldRay(from, along);
                const QorRayHit want = WalkInOrder(node, ray);
                const bool found = ray.TraceScene(false);
                EXPECT_EQ(found, want.node != nullptr);
                ExpectSameHit(ray.hit, want);
                hits += found ? 1 : 0;
                ++tested;

                QorRay shadow = WorldRay(from, along, kRayShadow);
                EXPECT_EQ(shadow.TraceScene(false), want.node != nullptr);

                const QorRay line = WorldRay(from, along);
                const std::vector<QorRayHit> crossings = CrossingsInOrder(node, line);
                QorRay collector = WorldRay(from, along);
                QorHitList list;
                collector.CollectHits(node, list);
                ASSERT_EQ(list.GetCount(), static_cast<int32_t>(crossings.size()));
                for (int32_t k = 0; k < list.GetCount(); ++k)
                    ExpectSameHit(list.GetHit(k), crossings[static_cast<size_t>(k)]);
            }
    }
    // Most rays meet something; the comparison is not an empty one.
    EXPECT_GT(hits, tested / 2);
}

TEST_F(QorManySurfaceRaysTest, ARayTestsTheSurfacesNearItsPath) {
    std::vector<Triangle> parts;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            parts.push_back({QorVector(i, j, 0, 1), QorVector(i + 0.5, j, 0, 1), QorVector(i, j + 0.5, 0, 1)});
    QorWorldNode* node = PartsNode(parts);
    Frame();
    context.ClearStatistics();
    QorRay ray = WorldRay(QorVector(10.1, 20.1, 5.0, 1), QorVector(0, 0, -1, 0));
    ASSERT_TRUE(ray.TraceScene(false));
    EXPECT_EQ(ray.hit.node, node);
    // The walk would test all 1,600; the hierarchy a few leaves' worth.
    const int64_t met = context.GetStatistics()[QorRenderRay::kCounterVolumeHits + QorSurface::kPolygonal];
    EXPECT_GE(met, 1);
    EXPECT_LT(met, 50);
    EXPECT_EQ(context.GetStatistics()[QorRenderRay::kCounterSurfaceHits + QorSurface::kPolygonal], 1);
    EXPECT_EQ(context.GetStatistics()[QorRenderRay::kCounterObjectHits], 1);
}

} // namespace
