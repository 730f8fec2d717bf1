// The sphere render surface and the motion protocol the analytic kinds share.

#include "scene/QorSurfaceSphere.h"

#include "core/ChunkTestSupport.h"
#include "core/QorMath.h"
#include "scene/AnalyticTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using analytic_test::Crossings;
using analytic_test::Ray;
using chunk_test::SaveBytes;
using chunk_test::View;

// Builds a sphere of the given radius and returns the render copy that BuildRenderSurface makes
// with the matrix. The source is a local that dies on return, so the caller owns a copy that has
// to stand on its own. The downcast relies on a sphere building a sphere.
std::unique_ptr<QorSurfaceSphere> PlacedSphere(double radius, const QorMatrix& matrix) {
    QorSurfaceSphere source(nullptr);
    source.SetRadius(radius);
    return std::unique_ptr<QorSurfaceSphere>(static_cast<QorSurfaceSphere*>(source.BuildRenderSurface(matrix, 1)));
}

TEST(QorSurfaceSphere, ChunkIsTheBaseAnd144Bytes) {
    QorSurfaceSphere sphere(nullptr);
    sphere.SetRadius(2.5);
    sphere.Transform(MatrixTranslation(QorVector(1, 2, 3)));
    const std::vector<uint8_t> bytes = SaveBytes(sphere);
    QorSurface base(nullptr, QorSurface::kSphere);
    // The base chunk sits at offset 8 and the radius at 8 + lb, so lb is the length of the whole
    // base chunk. The other 144 bytes are 8 of sphere header, 8 of radius and four vectors of 32
    // bytes: the centre, the Y axis and 64 bytes after them.
    const int lb = base.GetSaveSize(0);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(lb + 144));
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x2330u);
    EXPECT_EQ(chunk_test::U32At(bytes, 4), static_cast<uint32_t>(lb + 144));
    EXPECT_EQ(chunk_test::U32At(bytes, 8) & 0xFFFF, 0x2100u);
    EXPECT_EQ(chunk_test::F64At(bytes, 8 + lb), 2.5);
    EXPECT_EQ(chunk_test::F64At(bytes, 16 + lb), 1.0);      // centre x
    EXPECT_EQ(chunk_test::F64At(bytes, 16 + lb + 16), 3.0); // centre z
    EXPECT_EQ(chunk_test::F64At(bytes, 48 + lb + 8), 1.0);  // Y axis y

    QorSurfaceSphere loaded(nullptr);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // A foreign tag is skipped by its length and leaves the sphere as it was.
    std::vector<uint8_t> foreign = bytes;
    // The low byte of the tag comes first, so 0x2330 turns into 0x2331 while the length at offset
    // 4 stays valid. Load can then step over the chunk and return its end.
    foreign[0] = 0x31;
    QorSurfaceSphere untouched(nullptr);
    EXPECT_EQ(untouched.Load(View(foreign), 0), static_cast<int>(bytes.size()));
    // The stored radius is 2.5, so 1.0 shows that the payload was not read.
    EXPECT_EQ(untouched.GetRadius(), 1.0);
}

TEST(QorSurfaceSphere, FuzzedChunksFailCleanlyOrLoad) {
    QorSurfaceSphere sphere(nullptr);
    // Points and segments give the base chunk counts and indices, so the damage can fall on those
    // too and not just on the sphere's own numbers.
    sphere.AllocatePointArrays(4, 2);
    const std::vector<uint8_t> stored = SaveBytes(sphere);
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(2330u);
    for (int round = 0; round < 800; ++round) {
        std::vector<uint8_t> bytes = stored;
        chunk_test::Damage(bytes, random);
        QorSurfaceSphere target(nullptr);
        const int end = target.Load(View(bytes), 0);
        EXPECT_LE(end, static_cast<int>(bytes.size()));
        // A refused chunk must not leave a half-read radius behind; the target keeps its default.
        if (end < 0) {
            EXPECT_EQ(target.GetRadius(), 1.0);
        }
    }
}

// The radius grows by the length that the matrix gives to the unit diagonal (1, 1, 1)/√3. Scaling
// by (2, 1, 1) makes it (2, 1, 1)/√3, whose length is √(6/3) = √2. A rotation with a move leaves
// the length at 1.
TEST(QorSurfaceSphere, TransformScalesTheRadiusByTheUnitDiagonalOnce) {
    const struct {
        const char* what;
        QorMatrix matrix;
        double radius;
    } cases[] = {
        {"uniform 3", MatrixScaling(3, 3, 3), 3.0},
        {"(2, 1, 1)", MatrixScaling(2, 1, 1), std::sqrt(2.0)},
        {"rotation and move", QorMatrix::Multiply(MatrixTranslation(QorVector(4, 0, 0)), MatrixRotationY(30)), 1.0},
    };
    for (const auto& c : cases) {
        auto copy = PlacedSphere(1.0, c.matrix);
        EXPECT_NEAR(copy->GetRadius(), c.radius, 1e-12) << c.what;
    }
    // One render copy is transformed once: the source keeps its radius, a second copy is the same.
    QorSurfaceSphere source(nullptr);
    source.SetRadius(2.0);
    std::unique_ptr<QorSurface> a(source.BuildRenderSurface(MatrixScaling(2, 1, 1), 1));
    std::unique_ptr<QorSurface> b(source.BuildRenderSurface(MatrixScaling(2, 1, 1), 1));
    EXPECT_NEAR(static_cast<QorSurfaceSphere*>(a.get())->GetRadius(), 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(static_cast<QorSurfaceSphere*>(b.get())->GetRadius(), 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(source.GetRadius(), 2.0);
}

TEST(QorSurfaceSphere, RootsNearestFarFromInsideTangentAndAtTheHitDistance) {
    auto sphere = PlacedSphere(1.0, MatrixIdentity());
    struct Case {
        const char* what;
        QorVector origin, direction;
        double reach;
        bool hit;
        double distance;
    };
    // This is the largest finite double, used as a reach that no case here exceeds.
    const double inf = std::numeric_limits<double>::max();
    // From z = -5 the unit sphere is crossed at 4 and 6, and the nearer one wins. From z = 0.5 the
    // roots are -1.5 and 0.5, and only the one ahead counts. From z = -1 they are 0 and 2, and the
    // root at the origin itself is passed over. The limit is inclusive: 4.0 is accepted with a
    // reach of 4.0 but not with 3.9.
    const Case cases[] = {
        {"from outside: the near root", {0, 0, -5}, {0, 0, 1}, inf, true, 4.0},
        {"from inside: the far root", {0, 0, 0.5}, {0, 0, 1}, inf, true, 0.5},
        {"from the surface: the far crossing", {0, 0, -1}, {0, 0, 1}, inf, true, 2.0},
        {"tangent", {1, 0, -5}, {0, 0, 1}, inf, true, 5.0},
        {"passing by", {1.01, 0, -5}, {0, 0, 1}, inf, false, 0},
        {"behind the origin", {0, 0, 5}, {0, 0, 1}, inf, false, 0},
        {"a root at the hit distance counts", {0, 0, -5}, {0, 0, 1}, 4.0, true, 4.0},
        {"a nearer hit already held", {0, 0, -5}, {0, 0, 1}, 3.9, false, 0},
    };
    for (const Case& c : cases) {
        QorRenderHit hit;
        // The distance is both input and output: it holds the farthest crossing accepted before
        // the call and the one found after it.
        hit.distance = c.reach;
        EXPECT_EQ(sphere->IntersectRay(0, Ray(c.origin, c.direction), hit, 1), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-9) << c.what;
        EXPECT_EQ(hit.surface, sphere.get());
        EXPECT_EQ(hit.triangle, 0);
        EXPECT_EQ(hit.materialId, -1);
        EXPECT_EQ(hit.moving, 0);
    }
    // Every crossing of the line, the far one first in call order, behind the origin too.
    Crossings all;
    // The ray starts at z = 5 and points away, so z = 1 lies at -4 and z = -1 at -6.
    EXPECT_TRUE(sphere->IntersectRayAll(0, Ray({0, 0, 5}, {0, 0, 1}), all));
    EXPECT_EQ(all.Distances(), (std::vector<double>{-4.0, -6.0}));
    EXPECT_EQ(all.entered, 2);
    EXPECT_FALSE(sphere->IntersectRayAll(0, Ray({3, 0, 5}, {0, 0, 1}), all));
    EXPECT_EQ(sphere->GetDistance(QorVector(3, 0, 0, 1)), 2.0);
}

TEST(QorSurfaceSphere, TextureCoordinatesRoundTripOverEightDirections) {
    auto sphere = PlacedSphere(2.0, QorMatrix::Multiply(MatrixTranslation(QorVector(1, -2, 3)), MatrixRotationX(20)));
    // The centre is read back from the sphere, so the rays below do not depend on how the move and
    // the rotation were combined.
    const QorVector centre = sphere->GetCentre();
    const QorVector directions[8] = {{1, 0, 0}, {0, 0, 1},   {-1, 0, 0},    {0, 0, -1},
                                     {1, 1, 1}, {-1, -2, 1}, {0.3, -1, -2}, {2, 0.5, -0.1}};
    for (const QorVector& d : directions) {
        const QorVector n = QorVector(d.x, d.y, d.z, 0.0).Normalized();
        // The ray starts 10 units out along n and aims at the centre. It therefore meets the
        // sphere where the outward normal is n itself, which the dot product at the end of the
        // loop checks.
        const QorVector origin = QorVector::Add(centre, QorVector::Scale(n, 10.0));
        const QorRenderRay ray = Ray(origin, QorVector::Scale(n, -1.0));
        QorRenderHit hit;
        ASSERT_TRUE(sphere->IntersectRay(0, ray, hit, 1));
        const QorVector point = sphere->GetHitPoint(ray, hit);
        const QorVector uvw = sphere->GetHitUVW(ray, hit, 0);
        const QorVector back = sphere->GetPointAtUV(ray, hit, 0, uvw.x, uvw.y);
        EXPECT_NEAR(QorVector::Subtract(back, point).Length(), 0.0, 1e-9);
        const QorVector normal = sphere->GetHitNormal(ray, hit);
        EXPECT_NEAR(QorVector::Dot(normal, n), 1.0, 1e-12);
    }
    // In the sphere's own axes: u = 0 towards +X, 0.25 towards +Z, 0.5 towards -X; v = 0 at +Y.
    auto plain = PlacedSphere(1.0, MatrixIdentity());
    // The last mark normalises to +Y, the pole, where u has no meaning; its u of -1 tells the loop
    // to skip that check.
    const struct {
        QorVector direction;
        double u, v;
    } marks[] = {{{1, 0, 0}, 0.0, 0.5}, {{0, 0, 1}, 0.25, 0.5}, {{-1, 0, 0}, 0.5, 0.5}, {{0, 1e-9, 0.0}, -1, 0.0}};
    for (const auto& m : marks) {
        const QorVector n = QorVector(m.direction.x, m.direction.y, m.direction.z, 0).Normalized();
        const QorRenderRay ray = Ray(QorVector::Scale(n, 5.0), QorVector::Scale(n, -1.0));
        QorRenderHit hit;
        ASSERT_TRUE(plain->IntersectRay(0, ray, hit, 1));
        const QorVector uvw = plain->GetHitUVW(ray, hit, 0);
        if (m.u >= 0) {
            // The remainder makes a u of exactly 1 count as 0, since both name the same meridian.
            EXPECT_NEAR(std::fmod(uvw.x, 1.0), m.u, 1e-12);
        }
        EXPECT_NEAR(uvw.y, m.v, 1e-6);
    }
}

// The keys stand at times -1, 0 and 1, and the centre follows x(t) = at² + bt plus the frame's own
// position. With a = 1 and b = 2 this gives -1, 0 and 3 at the keys.
TEST(QorSurfaceSphere, TheFitThroughThreeKeysAndTheStillTolerance) {
    // Centre x keys -1, 0, 3: a = 1, b = 2, so x(0.5) = 1.25.
    auto frame = PlacedSphere(1.0, MatrixIdentity());
    auto start = PlacedSphere(1.0, MatrixTranslation(QorVector(-1, 0, 0)));
    auto end = PlacedSphere(1.0, MatrixTranslation(QorVector(3, 0, 0)));
    EXPECT_TRUE(frame->ComputeMotionFromStart(MatrixIdentity(), start.get()));
    EXPECT_TRUE(frame->ComputeMotionFromEnd(MatrixIdentity(), end.get()));
    // The two calls before have already taken the start and end keys, so both are passed as null
    // here.
    frame->ComputeMotionFromBoth(MatrixIdentity(), nullptr, nullptr);
    EXPECT_TRUE(frame->IsMoving());
    // The bound holds every key: mean centre (2/3, 0, 0), the farthest key 7/3 away plus r.
    EXPECT_NEAR(frame->GetMovingBoundCentre().x, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(frame->GetMovingBoundRadius(), 7.0 / 3.0 + 1.0, 1e-12);
    // At time 0.5 the sphere stands at x = 1.25: a ray down through x = 1.25 meets its top.
    QorRenderHit hit;
    ASSERT_TRUE(frame->IntersectRay(0, Ray({1.25, 5, 0}, {0, -1, 0}, 0.5), hit, 1));
    EXPECT_NEAR(hit.distance, 4.0, 1e-12);
    EXPECT_EQ(hit.moving, 1);
    EXPECT_EQ(hit.motionBound, hit.distance);
    EXPECT_EQ(hit.time, 0.5);
    const QorRenderRay ray = Ray({1.25, 5, 0}, {0, -1, 0}, 0.5);
    const QorVector normal = frame->GetHitNormal(ray, hit);
    EXPECT_NEAR(normal.y, 1.0, 1e-12);
    // The bound is entered before the hit distance but the sphere is missed at time -1: false, and
    // the motion bound is lowered to where the ray enters the bound.
    QorRenderHit miss;
    // At time -1 the sphere covers x from -2 to 0, so the ray at 1.25 misses it. The bound, with
    // centre 2/3 and radius 10/3, is still entered at a distance of about 1.72.
    EXPECT_FALSE(frame->IntersectRay(0, Ray({1.25, 5, 0}, {0, -1, 0}, -1.0), miss, 1));
    EXPECT_LT(miss.motionBound, 5.0);

    // Keys within 1e-7 of the frame leave the copy still, far from the origin too.
    auto far = PlacedSphere(1.0, MatrixTranslation(QorVector(1234.5, -987.25, 4321.125)));
    // The offset of 5e-8 is below the tolerance, yet far above the spacing of doubles near 4321,
    // so it survives being stored.
    auto same = PlacedSphere(1.0, MatrixTranslation(QorVector(1234.5, -987.25, 4321.125 + 5e-8)));
    far->ComputeMotionFromStart(MatrixIdentity(), same.get());
    far->ComputeMotionFromEnd(MatrixIdentity(), same.get());
    far->ComputeMotionFromBoth(MatrixIdentity(), nullptr, nullptr);
    EXPECT_FALSE(far->IsMoving());
}

} // namespace
