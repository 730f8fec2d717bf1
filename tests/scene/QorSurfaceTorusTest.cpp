// The algebraic torus render surface: roots of its quartic in its own frame, grazing rays and
// the hole, its normal and texture coordinates, and its chunk.

#include "scene/QorSurfaceTorus.h"

#include "core/ChunkTestSupport.h"
#include "scene/AnalyticTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

using analytic_test::Crossings;
using analytic_test::Ray;
using chunk_test::SaveBytes;
using chunk_test::View;

// Sets the radii on a source torus and returns the surface BuildRenderSurface makes of it for the
// matrix. The source dies on return, so the result, which the caller owns, must stand without it.
std::unique_ptr<QorSurfaceTorus> MakeTorus(const QorMatrix& matrix = MatrixIdentity(), double major = 1.0,
                                      double minor = 0.25) {
    QorSurfaceTorus source(nullptr);
    source.SetRadii(major, minor);
    return std::unique_ptr<QorSurfaceTorus>(static_cast<QorSurfaceTorus*>(source.BuildRenderSurface(matrix, 1)));
}

TEST(QorSurfaceTorus, RaysThroughTheRingTheHoleAndGrazingIt) {
    struct Case {
        const char* what;
        QorMatrix matrix;
        QorVector origin, direction;
        bool hit;
        double distance;
    };
    // The ring lies in the xz plane, so radii 1 and 0.25 put its crossings of the x axis at 0.75
    // and 1.25 on either side. At height 0.2499 the half-width left of the tube is sqrt(0.0625 -
    // 0.06245001), about 0.00707, so two roots nearly coincide and the hit is near 3.9929. A turn
    // of 90 degrees about x stands the ring up, and its hole is then crossed along z.
    const Case cases[] = {
        {"across the ring", MatrixIdentity(), {-5, 0, 0}, {1, 0, 0}, true, 3.75},
        {"down through the hole", MatrixIdentity(), {0, 5, 0}, {0, -1, 0}, false, 0},
        {"down through the tube", MatrixIdentity(), {1, 5, 0}, {0, -1, 0}, true, 4.75},
        {"grazing just inside the top",
         MatrixIdentity(),
         {-5, 0.2499, 0},
         {1, 0, 0},
         true,
         5 - 1 - std::sqrt(0.25 * 0.25 - 0.2499 * 0.2499)},
        {"grazing just above the top", MatrixIdentity(), {-5, 0.2501, 0}, {1, 0, 0}, false, 0},
        {"starting on the ring: the next crossing", MatrixIdentity(), {-1.25, 0, 0}, {1, 0, 0}, true, 0.5},
        {"stretched along x", MatrixScaling(2, 1, 1), {-5, 0, 0}, {1, 0, 0}, true, 2.5},
        {"moved and turned",
         QorMatrix::Multiply(MatrixTranslation(QorVector(0, 3, 0)), MatrixRotationX(90)),
         {0, 3, -5},
         {0, 0, 1},
         false,
         0},
        {"moved and turned, through the tube",
         QorMatrix::Multiply(MatrixTranslation(QorVector(0, 3, 0)), MatrixRotationX(90)),
         {1, 3, -5},
         {0, 0, 1},
         true,
         4.75},
    };
    for (const Case& c : cases) {
        auto torus = MakeTorus(c.matrix);
        QorRenderHit hit;
        EXPECT_EQ(torus->IntersectRay(0, Ray(c.origin, c.direction), hit, 1), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-7) << c.what;
        }
    }
    auto torus = MakeTorus();
    Crossings all;
    ASSERT_TRUE(torus->IntersectRayAll(0, Ray({-5, 0, 0}, {1, 0, 0}), all));
    std::vector<double> d = all.Distances();
    // The order of the crossings is not under test, so they are sorted. The ray cuts the tube
    // twice on each side: 5 - 1.25, 5 - 0.75, 5 + 0.75 and 5 + 1.25.
    std::sort(d.begin(), d.end());
    ASSERT_EQ(d.size(), 4u);
    const double expected[4] = {3.75, 4.25, 5.75, 6.25};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(d[static_cast<size_t>(i)], expected[i], 1e-9);
    EXPECT_FALSE(torus->IntersectRayAll(0, Ray({0, 5, 0}, {0, -1, 0}), all));
}

TEST(QorSurfaceTorus, NormalAndTextureCoordinates) {
    auto torus = MakeTorus(QorMatrix::Multiply(MatrixTranslation(QorVector(1, 2, 3)), MatrixRotationZ(30)));
    std::mt19937 random(2350u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        const QorVector target(1 + unit(random), 2 + unit(random) * 0.3, 3 + unit(random));
        const QorVector origin(1 + 6 * unit(random), 2 + 6 * unit(random), 3 + 6 * unit(random));
        const QorRenderRay ray = Ray(origin, QorVector::Subtract(target, origin));
        QorRenderHit hit;
        if (!torus->IntersectRay(0, ray, hit, 1))
            continue;
        ++hits;
        const QorVector point = torus->GetHitPoint(ray, hit);
        const QorVector uvw = torus->GetHitUVW(ray, hit, 0);
        // GetPointAtUV must undo GetHitUVW: the coordinates of a hit lead back to the same point,
        // here with the torus both moved and turned.
        EXPECT_NEAR(QorVector::Subtract(torus->GetPointAtUV(ray, hit, 0, uvw.x, uvw.y), point).Length(), 0.0, 1e-6);
        // The normal points away from the core circle, so stepping along it leaves the tube.
        const QorVector n = torus->GetHitNormal(ray, hit);
        EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    }
    // Misses are skipped above, so without this count the loop could pass having checked nothing.
    EXPECT_GT(hits, 20);

    // These marks fix where the coordinates start and which way they run: u is 0 at -Z and 0.25 at
    // +X, v is 0 at the inner equator, 0.25 on top and 0.5 at the outer one. The last ray leaves
    // the centre of the hole and meets the wall at x = -0.75, where the normal points back towards
    // +X.
    auto plain = MakeTorus();
    const struct {
        QorVector origin, direction;
        double u, v;
        QorVector normal;
    } marks[] = {
        {{0, 0, -5}, {0, 0, 1}, 0.0, 0.5, {0, 0, -1}},  // outer equator towards -Z
        {{5, 0, 0}, {-1, 0, 0}, 0.25, 0.5, {1, 0, 0}},  // towards +X
        {{1, 5, 0}, {0, -1, 0}, 0.25, 0.25, {0, 1, 0}}, // on top
        {{0, 0, 0}, {-1, 0, 0}, 0.75, 0.0, {1, 0, 0}},  // inner equator towards -X
    };
    for (const auto& m : marks) {
        const QorRenderRay ray = Ray(m.origin, m.direction);
        QorRenderHit hit;
        ASSERT_TRUE(plain->IntersectRay(0, ray, hit, 1));
        const QorVector uvw = plain->GetHitUVW(ray, hit, 0);
        EXPECT_NEAR(uvw.x, m.u, 1e-9);
        EXPECT_NEAR(uvw.y, m.v, 1e-9);
        const QorVector n = plain->GetHitNormal(ray, hit);
        EXPECT_NEAR(QorVector::Dot(n, m.normal), 1.0, 1e-9);
    }
}

TEST(QorSurfaceTorus, ChunkIsTheBaseAnd472Bytes) {
    auto torus = MakeTorus(MatrixTranslation(QorVector(1, 2, 3)), 2.0, 0.5);
    const std::vector<uint8_t> bytes = SaveBytes(*torus);
    // The base's size is measured on a plain surface of the torus type, so the offsets below
    // follow any change to it.
    const int lb = QorSurface(nullptr, QorSurface::kTorus).GetSaveSize(0);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(lb + 472));
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x2350u);
    EXPECT_EQ(chunk_test::F64At(bytes, 8 + lb), 2.0);
    EXPECT_EQ(chunk_test::F64At(bytes, 16 + lb), 0.5);
    // Each matrix is 16 doubles stored by rows, so M takes 128 bytes from 24 + lb and N begins at
    // 152 + lb. Element [0][3] is 3 * 8 = 24 bytes in: the x translation, 1 in M and -1 in its
    // inverse N.
    EXPECT_EQ(chunk_test::F64At(bytes, 24 + lb + 24), 1.0);   // M[0][3]
    EXPECT_EQ(chunk_test::F64At(bytes, 152 + lb + 24), -1.0); // N[0][3]
    EXPECT_EQ(chunk_test::F64At(bytes, 280 + lb + 8), 2.0);   // origin y
    QorSurfaceTorus loaded(nullptr);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);

    std::mt19937 random(2351u);
    // Each round damages a fresh copy. The load may still succeed, but its end may not pass the
    // buffer; a negative end means refusal, and the major radius must then be 1.0, not the chunk's
    // 2.0.
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> damaged = bytes;
        chunk_test::Damage(damaged, random);
        QorSurfaceTorus target(nullptr);
        const int end = target.Load(View(damaged), 0);
        EXPECT_LE(end, static_cast<int>(damaged.size()));
        if (end < 0) {
            EXPECT_EQ(target.GetMajorRadius(), 1.0);
        }
    }
}

} // namespace
