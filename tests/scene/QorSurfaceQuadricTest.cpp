// The quadric render surface: coefficients, caps and side between the heights, its chunk, and a
// moving copy that leaves its own coefficients alone.

#include "scene/QorSurfaceQuadric.h"

#include "core/ChunkTestSupport.h"
#include "scene/AnalyticTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

using analytic_test::Crossings;
using analytic_test::Ray;
using chunk_test::SaveBytes;
using chunk_test::View;

// The unit sphere x² + y² + z² - 1 (or the cylinder x² + z² - 1) between y = -1 and 1.
std::unique_ptr<QorSurfaceQuadric> MakeQuadric(bool cylinder, bool caps, const QorMatrix& matrix = MatrixIdentity()) {
    // The source is a local and dies on return; the new surface from BuildRenderSurface is what
    // leaves, owned by the unique_ptr. The downcast needs a quadric source to give a quadric
    // render surface.
    QorSurfaceQuadric source(nullptr);
    source.SetCoefficients(1, cylinder ? 0 : 1, 1, 0, 0, 0, 0, 0, 0, -1);
    source.SetHeights(1, -1);
    source.SetCaps(caps, caps);
    return std::unique_ptr<QorSurfaceQuadric>(static_cast<QorSurfaceQuadric*>(source.BuildRenderSurface(matrix, 1)));
}

TEST(QorSurfaceQuadric, CoefficientsOfThePlacedPolynomial) {
    auto sphere = MakeQuadric(false, false);
    const QorQuadricCoefficients& k = sphere->GetCoefficients();
    // The squared terms are held doubled, so the 1 given to SetCoefficients reads back as 2 while
    // the constant stays -1. Evaluate still gives the plain polynomial: at (1, 0, 0) it is 1 - 1 =
    // 0.
    EXPECT_EQ(k.a, 2.0);
    EXPECT_EQ(k.b, 2.0);
    EXPECT_EQ(k.c, 2.0);
    EXPECT_EQ(k.j, -1.0);
    EXPECT_EQ(sphere->Evaluate(QorVector(1, 0, 0, 1)), 0.0);
    // Moved by (3, 0, 0) and scaled by 2: the placed sphere of radius 2 around (3, 0, 0), its
    // smallest entry brought up to 1.
    auto placed =
        MakeQuadric(false, false, QorMatrix::Multiply(MatrixTranslation(QorVector(3, 0, 0)), MatrixScaling(2, 2, 2)));
    EXPECT_NEAR(placed->Evaluate(QorVector(5, 0, 0, 1)), 0.0, 1e-12);
    EXPECT_NEAR(placed->Evaluate(QorVector(3, 2, 0, 1)), 0.0, 1e-12);
    EXPECT_LT(placed->Evaluate(QorVector(3, 0, 0, 1)), 0.0);
    EXPECT_NEAR(placed->GetTopHeight(), 2.0, 1e-12);
    EXPECT_NEAR(placed->GetBottomHeight(), -2.0, 1e-12);
    EXPECT_NEAR(placed->GetTopCapOffset(), -2.0, 1e-12);
    double a = 0, b = 0, c = 0;
    // The ray meets the sphere where a t² + b t + c = 0. From z = -5 it enters the radius 2 at z =
    // -2, so the smaller root is 3; a common positive factor on the coefficients would not change
    // it.
    placed->GetCoefficients().RayCoefficients(QorVector(3, 0, -5, 1), QorVector(0, 0, 1, 0), a, b, c);
    EXPECT_NEAR((-b - std::sqrt(b * b - 4 * a * c)) / (2 * a), 3.0, 1e-12);
}

TEST(QorSurfaceQuadric, CapsSideAndHeights) {
    const double inf = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        bool cylinder, caps;
        QorVector origin, direction;
        bool hit;
        double distance;
        int32_t part;
    };
    // A start at 5 meets a surface at 1 after 4. The open tube is met where 0.8 t = 1, so t = 1.25
    // at y = 0.75, between the heights. A cap counts only inside the side surface: x = 0.2, z =
    // 0.1 gives 0.05 - 1 < 0, while x = 1.5 gives 2.25 - 1 > 0.
    const Case cases[] = {
        {"sphere side", false, true, {0, 0, -5}, {0, 0, 1}, true, 4.0, QorSurfaceQuadric::kSide},
        {"sphere, tangent: no side crossing", false, false, {1, 0, -5}, {0, 0, 1}, false, 0, 0},
        {"cylinder along its axis: the top cap",
         true,
         true,
         {0.2, 5, 0.1},
         {0, -1, 0},
         true,
         4.0,
         QorSurfaceQuadric::kTopCap},
        {"cylinder along its axis from below: the bottom cap",
         true,
         true,
         {0.2, -5, 0.1},
         {0, 1, 0},
         true,
         4.0,
         QorSurfaceQuadric::kBottomCap},
        {"cylinder along its axis without caps", true, false, {0.2, 5, 0.1}, {0, -1, 0}, false, 0, 0},
        {"a cap is met only inside", true, true, {1.5, 5, 0}, {0, -1, 0}, false, 0, 0},
        {"parallel to the caps", true, true, {-5, 0.5, 0}, {1, 0, 0}, true, 4.0, QorSurfaceQuadric::kSide},
        {"a side crossing at the top height counts",
         true,
         false,
         {-5, 1, 0},
         {1, 0, 0},
         true,
         4.0,
         QorSurfaceQuadric::kSide},
        {"above the top height", true, false, {-5, 1.001, 0}, {1, 0, 0}, false, 0, 0},
        {"open tube from inside", true, false, {0, 0, 0}, {0, 0.6, 0.8}, true, 1.25, QorSurfaceQuadric::kSide},
    };
    for (const Case& c : cases) {
        auto q = MakeQuadric(c.cylinder, c.caps);
        QorRenderHit hit;
        hit.distance = inf;
        EXPECT_EQ(q->IntersectRay(0, Ray(c.origin, c.direction), hit, 1), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-9) << c.what;
        EXPECT_EQ(hit.triangle, c.part) << c.what;
        const QorVector n = q->GetHitNormal(Ray(c.origin, c.direction), hit);
        EXPECT_NEAR(n.Length(), 1.0, 1e-12) << c.what;
    }
    // The line's crossings: both caps and no side along the axis.
    auto tube = MakeQuadric(true, true);
    // The top cap at y = 1 is 4 away and the bottom cap at y = -1 is 6 away. Along the axis x² +
    // z² stays constant, so the side is not crossed.
    Crossings all;
    EXPECT_TRUE(tube->IntersectRayAll(0, Ray({0.2, 5, 0.1}, {0, -1, 0}), all));
    EXPECT_EQ(all.Distances(), (std::vector<double>{4.0, 6.0}));
}

TEST(QorSurfaceQuadric, ACoefficientThatIsNotANumberFindsNothing) {
    QorSurfaceQuadric source(nullptr);
    source.SetCoefficients(1, std::nan(""), 1, 0, 0, 0, 0, 0, 0, -1);
    source.SetHeights(1, -1);
    source.SetCaps(true, true);
    std::unique_ptr<QorSurface> q(source.BuildRenderSurface(MatrixIdentity(), 1));
    for (const QorVector& d : {QorVector(0, 0, 1), QorVector(0, -1, 0), QorVector(1, 1, 1)}) {
        QorRenderHit hit;
        // Comparing with the earlier distance also catches a NaN written into the hit, since NaN
        // equals nothing, itself included.
        const double before = hit.distance;
        EXPECT_FALSE(q->IntersectRay(0, Ray(QorVector::Scale(d, -5.0), d), hit, 1));
        EXPECT_EQ(hit.distance, before);
    }
}

TEST(QorSurfaceQuadric, ChunkIsTheBaseAnd696BytesWithoutTheCaps) {
    auto q = MakeQuadric(false, true, MatrixTranslation(QorVector(1, 2, 3)));
    const std::vector<uint8_t> bytes = SaveBytes(*q);
    // The base part varies in length: 32 bytes for each proxy point and 16 for each proxy segment
    // come on top of the empty surface's size. The quadric's own fields follow it, so their
    // offsets below are all shifted by lb.
    const int lb = QorSurface(nullptr, QorSurface::kQuadric).GetSaveSize(0) + 32 * q->GetProxyPointCount() +
                   16 * q->GetProxySegmentCount();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(lb + 696));
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x2340u);
    EXPECT_EQ(chunk_test::F64At(bytes, 8 + lb), 1.0);        // Q[0][0]
    // Q is 16 doubles row by row, so its last entry lies 15 * 8 = 120 bytes in; M[0][3] is
    // likewise 3 * 8 = 24 bytes into M.
    EXPECT_EQ(chunk_test::F64At(bytes, 8 + lb + 120), -1.0); // Q[3][3]
    EXPECT_EQ(chunk_test::F64At(bytes, 264 + lb + 24), 1.0); // M[0][3]: the move
    EXPECT_EQ(chunk_test::F64At(bytes, 472 + lb), 1.0);      // top height
    EXPECT_EQ(chunk_test::F64At(bytes, 504 + lb + 16), 3.0); // origin z
    QorSurfaceQuadric loaded(nullptr);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // The saved surface had both caps on. They come back off because the chunk does not carry
    // them, so they must be set again after loading.
    EXPECT_FALSE(loaded.GetTopCap());
    EXPECT_FALSE(loaded.GetBottomCap());

    // The fixed seed makes a failing round repeatable. A damaged chunk may load or fail, but Load
    // must not claim more bytes than it was given.
    std::mt19937 random(2340u);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> damaged = bytes;
        chunk_test::Damage(damaged, random);
        QorSurfaceQuadric target(nullptr);
        EXPECT_LE(target.Load(View(damaged), 0), static_cast<int>(damaged.size()));
    }
}

TEST(QorSurfaceQuadric, AMovingCopyKeepsItsCoefficientsAndAnswersAtTheHitsTime) {
    auto frame = MakeQuadric(false, false);
    auto start = MakeQuadric(false, false, MatrixTranslation(QorVector(-2, 0, 0)));
    auto end = MakeQuadric(false, false, MatrixTranslation(QorVector(2, 0, 0)));
    frame->ComputeMotionFromStart(MatrixIdentity(), start.get());
    frame->ComputeMotionFromEnd(MatrixIdentity(), end.get());
    frame->ComputeMotionFromBoth(MatrixIdentity(), nullptr, nullptr);
    ASSERT_TRUE(frame->IsMoving());
    // A copy by value, not a reference, so that a change made by the intersection would show in
    // the comparison below.
    const QorQuadricCoefficients before = frame->GetCoefficients();
    // At time 1 the sphere stands at x = 2.
    const QorRenderRay ray = Ray({2, 0, -5}, {0, 0, 1}, 1.0);
    QorRenderHit hit;
    ASSERT_TRUE(frame->IntersectRay(0, ray, hit, 1));
    EXPECT_NEAR(hit.distance, 4.0, 1e-9);
    EXPECT_EQ(frame->GetCoefficients().g, before.g);
    // Another ray at another time between: the normal still belongs to the hit's time.
    QorRenderHit other;
    // This ray's answer is not checked; it is there to disturb anything kept from the first query.
    // The hit at (2, 0, -1) on the sphere around (2, 0, 0) has normal z = -1, whereas a sphere
    // taken at x = 0 would give about -0.45.
    frame->IntersectRay(0, Ray({0, 0, -5}, {0, 0, 1}, 0.0), other, 1);
    const QorVector n = frame->GetHitNormal(ray, hit);
    EXPECT_NEAR(n.z, -1.0, 1e-9);
}

} // namespace
