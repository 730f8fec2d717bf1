// The height-field render surface: its quadtree, rays that walk its cells (at the border of the
// field too), normals and texture coordinates, the levels it builds and its chunk.

#include "scene/QorSurfaceHeightField.h"

#include "core/ChunkTestSupport.h"
#include "core/QorEventManager.h"
#include "core/QorResource.h"
#include "scene/AnalyticTestSupport.h"
#include "scene/QorModifier.h"
#include "scene/QorTextureSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using analytic_test::Crossings;
using analytic_test::Ray;
using chunk_test::SaveBytes;
using chunk_test::View;

// A texture whose brightest channel is u: the field rises linearly from 0 at x = -W/2 to H.
class RampSampler : public QorTextureSampler {
public:
    // Only id 7 resolves, so Make(7) builds a field from the ramp, while an id such as -1 gets
    // null and leaves the field without a texture.
    const QorResource* FindTexture(int32_t id) const override { return id == 7 ? &texture : nullptr; }
    // Brightness depends on u alone. Ignoring v makes the surface an exact plane, so the tests can
    // work out every crossing by hand.
    QorColor Evaluate(const QorResource&, double u, double v) const override {
        return QorColor(static_cast<float>(u), 0.0f, 0.0f, 1.0f);
    }
    QorResource texture;
};

// The sampler is static to the surface class, so the fixture installs it before each test and
// clears it afterwards. The destructor body runs before the members are destroyed, so the class is
// not left pointing at a dead sampler.
class HeightField : public ::testing::Test {
protected:
    HeightField() { QorSurfaceHeightField::SetTextureSampler(&sampler); }
    ~HeightField() override { QorSurfaceHeightField::SetTextureSampler(nullptr); }

    // Sets up a fresh source and returns the render copy built from it, which the caller owns. The
    // source stays in the fixture so that a test can look at it after the build; the next call
    // replaces it.
    std::unique_ptr<QorSurfaceHeightField> Make(int32_t textureId, int32_t levels = 4,
                                                const QorMatrix& matrix = MatrixIdentity()) {
        source = std::make_unique<QorSurfaceHeightField>(nullptr);
        source->SetTextureId(textureId);
        source->SetLevels(levels);
        return std::unique_ptr<QorSurfaceHeightField>(
            static_cast<QorSurfaceHeightField*>(source->BuildRenderSurface(matrix, 1)));
    }

    RampSampler sampler;
    std::unique_ptr<QorSurfaceHeightField> source;
};

TEST_F(HeightField, TheQuadtreeLevelsAndTheirLimit) {
    // Each level has four times the nodes of the one before, so level n starts at (4^n - 1) / 3:
    // level 3 starts at 1 + 4 + 16 = 21.
    const int64_t starts[] = {0, 1, 5, 21, 85, 341};
    for (int32_t level = 0; level < 6; ++level)
        EXPECT_EQ(QorSurfaceHeightField::LevelStart(level), starts[level]);
    // The exact count is (2^26 - 1) / 3 = 22369621; integer division of 2^26 by 3 drops the
    // remainder and gives the same number.
    EXPECT_EQ(QorSurfaceHeightField::NodeCount(12), (int64_t{1} << 26) / 3);
    EXPECT_EQ(QorSurfaceHeightField::NodeCount(15), ((int64_t{1} << 32) - 1) / 3);

    QorEventManager log;
    QorModifier::SetEventLog(&log);
    // 40 and -3 are pulled to the ends of the range and each leaves an event; 6 is within it and
    // leaves none, hence the count of 2 below.
    EXPECT_EQ(QorSurfaceHeightField::LimitLevels(40, "Test"), 12);
    EXPECT_EQ(QorSurfaceHeightField::LimitLevels(-3, "Test"), 0);
    EXPECT_EQ(QorSurfaceHeightField::LimitLevels(6, "Test"), 6);
    // The log is a local object, so it is detached before anything else runs that might write to
    // it.
    QorModifier::SetEventLog(nullptr);
    EXPECT_EQ(log.GetCount(), 2);

    auto field = Make(7, 3);
    ASSERT_NE(field->GetNodes(), nullptr);
    // Levels 0 to 3 are all stored: 1 + 4 + 16 + 64 = 85 nodes.
    EXPECT_EQ(field->GetNodes()->size(), 85u);
    // The source keeps no nodes: the copy took them over.
    EXPECT_EQ(source->GetNodes(), nullptr);
    // The root spans the whole ramp; corner 1 (high u, low v) is the brightest.
    const QorHeightFieldNode& root = (*field->GetNodes())[0];
    EXPECT_EQ(root.minimum, 0.0f);
    EXPECT_EQ(root.maximum, 1.0f);
    EXPECT_EQ(root.corners[1], 1.0f);
    EXPECT_EQ(root.corners[2], 0.0f);
}

TEST_F(HeightField, AFieldWithoutATextureIsTheFlatRectangle) {
    auto field = Make(-1);
    // The rays that hit all meet the field at x = 0.1, z = 0.2. The slanted one travels 5 units: y
    // = 3 - 0.6 * 5 = 0 and z = -3.8 + 0.8 * 5 = 0.2.
    const struct {
        const char* what;
        QorVector origin, direction;
        bool hit;
        double distance;
    } cases[] = {
        {"straight down", {0.1, 5, 0.2}, {0, -1, 0}, true, 5.0},
        {"slanted", {0.1, 3, -3.8}, {0, -0.6, 0.8}, true, 5.0},
        {"beside the field", {0.6, 5, 0}, {0, -1, 0}, false, 0},
        {"from below", {0.1, -5, 0.2}, {0, 1, 0}, true, 5.0},
        {"parallel, above it", {-5, 0.5, 0.2}, {1, 0, 0}, false, 0},
    };
    for (const auto& c : cases) {
        QorRenderHit hit;
        const QorRenderRay ray = Ray(c.origin, c.direction);
        EXPECT_EQ(field->IntersectRay(0, ray, hit, 1), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-6) << c.what;
        // The normal points up for the ray from below too; it is not turned towards the ray's
        // origin.
        EXPECT_NEAR(field->GetHitNormal(ray, hit).y, 1.0, 1e-12) << c.what;
        const QorVector uvw = field->GetHitUVW(ray, hit, 0);
        // u is x + 0.5 = 0.6 and v is 0.5 - z = 0.3, so v falls as z grows.
        EXPECT_NEAR(uvw.x, 0.6, 1e-6) << c.what;
        EXPECT_NEAR(uvw.y, 0.3, 1e-6) << c.what;
        // Going back from the texture coordinates to a point must land on the hit point, which
        // ties GetPointAtUV to GetHitUVW.
        const QorVector base = field->GetPointAtUV(ray, hit, 0, uvw.x, uvw.y);
        EXPECT_NEAR(QorVector::Subtract(base, field->GetHitPoint(ray, hit)).Length(), 0.0, 1e-6) << c.what;
    }
}

TEST_F(HeightField, RaysWalkTheCellsOfARampUpToTheBorder) {
    auto field = Make(7, 4);
    // The ramp is the plane y = x + 1/2 over the field.
    const double s2 = std::sqrt(2.0);
    // Each distance comes from putting the ray into y = x + 1/2. For the first, 2 - t = 0.75 gives
    // t = 1.25, and the direction (0, -1, 1) has length sqrt(2). For the last, 3 - t = 0.7 + 0.1t
    // gives t = 2.3 / 1.1, times the length sqrt(1.01).
    const struct {
        const char* what;
        QorVector origin, direction;
        bool hit;
        double distance;
    } cases[] = {
        {"slanted onto the slope", {0.25, 2, -1.5}, {0, -1, 1}, true, 1.25 * s2},
        {"into the field through its low border", {-2, 0.3, 0.2}, {1, 0, 0}, true, 1.8},
        {"along the border cell at x just inside -W/2", {-0.5 + 1e-6, 1, -1}, {0, -1, 1}, true, s2 * (1 - 1e-6)},
        {"in across the high border", {2, 0.99, 0.1}, {-1, 0, 0}, true, 1.51},
        {"over the top of the ramp", {2, 1.01, 0.1}, {-1, 0, 0}, false, 0},
        {"down the last row of cells", {0.2, 3, 0.5 - 1e-6}, {0.1, -1, 0}, true, std::sqrt(1.01) * 2.3 / 1.1},
    };
    for (const auto& c : cases) {
        QorRenderHit hit;
        const QorRenderRay ray = Ray(c.origin, c.direction);
        EXPECT_EQ(field->IntersectRay(0, ray, hit, 1), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4) << c.what;
        const QorVector p = field->GetHitPoint(ray, hit);
        EXPECT_NEAR(p.y, p.x + 0.5, 1e-4) << c.what;
        // The slope tilts the normal against +x.
        const QorVector n = field->GetHitNormal(ray, hit);
        EXPECT_LT(n.x, 0.0) << c.what;
        EXPECT_GT(n.y, 0.0) << c.what;
        // The hit's index must be at or past 85, the start of level 4, so it names a node of the
        // finest level and not one of its parents.
        EXPECT_GE(hit.triangle, QorSurfaceHeightField::LevelStart(4)) << c.what;
    }
    Crossings all;
    EXPECT_TRUE(field->IntersectRayAll(0, Ray({0.25, 2, -1.5}, {0, -1, 1}), all));
    // The crossing is at x = 0.25, z = -0.25, a corner shared by four of the 16 by 16 cells, yet
    // it must be reported once.
    EXPECT_EQ(all.hits.size(), 1u);
}

TEST_F(HeightField, ShutterCopiesHaveNoNodesAndNeverHit) {
    QorSurfaceHeightField field(nullptr);
    std::unique_ptr<QorSurface> start(field.BuildRenderSurfaceAtStart(MatrixIdentity(), 1));
    std::unique_ptr<QorSurface> end(field.BuildRenderSurfaceAtEnd(MatrixIdentity(), 1));
    for (QorSurface* copy : {start.get(), end.get()}) {
        QorRenderHit hit;
        // The same ray hits the untextured field at distance 5 when the copy comes from
        // BuildRenderSurface.
        EXPECT_FALSE(copy->IntersectRay(0, Ray({0.1, 5, 0.2}, {0, -1, 0}), hit, 1));
        Crossings all;
        EXPECT_FALSE(copy->IntersectRayAll(0, Ray({0.1, 5, 0.2}, {0, -1, 0}), all));
    }
    // The box ignores the matrix.
    field.SetExtents(2, 3, 4, 1);
    const QorBoundingBox box = field.GetBoundingBox(MatrixTranslation(QorVector(100, 0, 0)));
    // The width of 2 is centred on x = 0, so the minimum stays at -1 and is not moved to 99 by the
    // translation.
    EXPECT_EQ(box.GetMinimum().x, -1.0);
    EXPECT_EQ(box.GetMaximum().y, 4.0);
}

TEST_F(HeightField, ChunkIsTheBaseAnd53BytesWithItsLevelsLimited) {
    QorSurfaceHeightField field(nullptr);
    field.SetTextureId(7);
    field.SetLevels(5);
    field.SetResolution(32);
    field.SetSmooth(false);
    field.SetExtents(2, 3, 4, 0.5);
    std::vector<uint8_t> bytes = SaveBytes(field);
    // The size of a plain base surface is measured, not written as a number, so the offsets below
    // follow the base chunk if it grows.
    const int lb = QorSurface(nullptr, QorSurface::kHeightField).GetSaveSize(0);
    // The 53 bytes are an 8-byte header, three 4-byte integers, one byte for the smooth flag and
    // four 8-byte extents.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(lb + 53));
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x2360u);
    EXPECT_EQ(chunk_test::I32At(bytes, 8 + lb), 7);
    EXPECT_EQ(chunk_test::I32At(bytes, 12 + lb), 5);
    EXPECT_EQ(chunk_test::I32At(bytes, 16 + lb), 32);
    EXPECT_EQ(bytes[static_cast<size_t>(20 + lb)], 0);
    EXPECT_EQ(chunk_test::F64At(bytes, 21 + lb), 2.0);
    EXPECT_EQ(chunk_test::F64At(bytes, 45 + lb), 0.5);
    QorSurfaceHeightField loaded(nullptr);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);

    // An excessive level count does not make the load fail: the whole chunk is still read and the
    // value is cut to the maximum.
    chunk_test::PutU32(bytes, static_cast<size_t>(12 + lb), 1000);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetLevels(), QorSurfaceHeightField::kMaxLevels);

    const std::vector<uint8_t> stored = SaveBytes(field);
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(2360u);
    for (int round = 0; round < 800; ++round) {
        std::vector<uint8_t> damaged = stored;
        chunk_test::Damage(damaged, random);
        QorSurfaceHeightField target(nullptr);
        EXPECT_LE(target.Load(View(damaged), 0), static_cast<int>(damaged.size()));
        // The range must hold whether the load succeeded or not, since the levels decide how many
        // nodes a build makes.
        EXPECT_GE(target.GetLevels(), 0);
        EXPECT_LE(target.GetLevels(), QorSurfaceHeightField::kMaxLevels);
    }
}

} // namespace
