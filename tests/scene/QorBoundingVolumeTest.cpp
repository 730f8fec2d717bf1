/*
 * Checks a bounding volume from its construction through its placement by a matrix to its answers
 * for rays and lines, then its copying and its storage as a chunk. Most cases start from a small
 * box around the origin, whose margin makes the exact hit distances easy to work out, and fire
 * rays that carry their own counters. A randomised test compares the box answer with an
 * independent calculation in local space. The storage tests use saved bytes as the measure of
 * equality, so that one comparison covers the stored fields together.
 */
#include "scene/QorBoundingVolume.h"
#include "scene/NodeGeometryExpect.h"

#include "core/QorChunkTags.h"
#include "core/QorBoundingBox.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;

// The edge is 2, and one percent of it is added on each side: 1 + 0.02 = 1.02. The near face seen
// from x = -5 is therefore 3.98 away, not 4.
constexpr double kHalf = 1.02; // half extent of the box from (-1, -1, -1) to (1, 1, 1)

// A ray that counts into its own counters.
struct CountingRay {
    // The ray holds pointers to these two members. A copy of a CountingRay would still count into
    // the original, so use the object where it was made.
    int64_t tests = 0;
    int64_t hits = 0;
    QorVolumeRay ray;

    CountingRay(const QorVector& origin, const QorVector& direction, double maxDistance) {
        ray.origin = origin;
        // With a unit direction the ray parameter is a distance, so maxDistance can be given in
        // world units whatever length the direction was written with.
        ray.direction = direction.Normalized();
        ray.maxDistance = maxDistance;
        ray.testCounter = &tests;
        ray.hitCounter = &hits;
    }
};

// The corresponding sphere has radius sqrt(3) * 1.02, about 1.767, and so reaches the corners of
// the enlarged box.
QorBoundingVolume UnitCube(int32_t type) {
    QorBoundingVolume volume;
    volume.SetBox(type, QorVector(-1, -1, -1, 1), QorVector(1, 1, 1, 1));
    return volume;
}

// Covers the values in world space that the ray tests depend on: centre, squared radius, axes,
// half extents and plane offsets. The local centre, corners and radius are not looked at.
bool AllFinite(const QorBoundingVolume& v) {
    bool ok = node_geometry::IsFinite(v.GetWorldCentre()) && std::isfinite(v.GetSquaredWorldRadius());
    for (int i = 0; i < 3; ++i) {
        ok = ok && node_geometry::IsFinite(v.GetWorldAxis(i)) && std::isfinite(v.GetWorldHalfExtent(i)) &&
             std::isfinite(v.GetPlaneOffset(i));
    }
    return ok;
}

// --- Construction and the box --------------------------------------------------------------------

TEST(QorBoundingVolume, NewVolumeHasTypeNoneAndPassesEveryRayUncounted) {
    QorBoundingVolume volume;
    EXPECT_EQ(volume.GetType(), QorBoundingVolume::kTypeNone);
    EXPECT_EQ(volume.GetRadius(), 1.0);
    EXPECT_EQ(volume.GetCentre().w, 1.0);
    EXPECT_EQ(volume.GetMinimum().w, 1.0);
    EXPECT_EQ(volume.GetHalfExtent(1), 1.0);
    // The ray starts far from the default volume, points away and reaches only 0.001, so a sphere
    // or box of this size would reject it. It passes because a volume without a type does no test,
    // which is also why both counters stay at zero.
    CountingRay away(node_geometry::Point(100, 100, 100), QorVector(1, 0, 0), 0.001);
    EXPECT_TRUE(volume.IntersectsRay(away.ray));
    EXPECT_TRUE(volume.IntersectsLine(away.ray));
    EXPECT_EQ(away.tests, 0);
    EXPECT_EQ(away.hits, 0);
}

TEST(QorBoundingVolume, SetBoxKeepsAOnePercentMarginAndAgreesInWorldSpace) {
    QorBoundingVolume volume;
    volume.SetBox(QorBoundingVolume::kTypeSphereAndBox, QorVector(-1, -1, -1, 1), QorVector(1, 1, 1, 1));
    // No Transform has been called yet: SetBox itself fills the world fields as if placed by the
    // identity. The plane offsets are zero because the box is centred on the origin.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(volume.GetHalfExtent(i), kHalf);
        EXPECT_DOUBLE_EQ(volume.GetWorldHalfExtent(i), kHalf);
        EXPECT_EQ(volume.GetPlaneOffset(i), 0.0);
    }
    // The sphere is measured to the corner of the enlarged box: three half extents of 1.02 give
    // sqrt(3 * 1.02^2). World space keeps the square of it.
    EXPECT_DOUBLE_EQ(volume.GetRadius(), std::sqrt(3.0) * kHalf);
    EXPECT_DOUBLE_EQ(volume.GetSquaredWorldRadius(), 3.0 * kHalf * kHalf);
    EXPECT_EQ(volume.GetWorldCentre().w, 1.0);
}

TEST(QorBoundingVolume, SetBoxOfAnOffCentreBoxTakesItsMidpointAndAbsoluteEdges) {
    QorBoundingVolume volume;
    // Corners given the wrong way round still give positive half extents.
    volume.SetBox(QorBoundingVolume::kTypeBox, QorVector(4, 2, 0, 1), QorVector(2, 0, -6, 1));
    // Worked for x: the midpoint of 4 and 2 is 3, the edge is |2 - 4| = 2, and half of it plus the
    // margin is 1.02. For z the edge is 6, giving 3 * 1.02 = 3.06.
    EXPECT_EQ(volume.GetCentre().x, 3.0);
    EXPECT_EQ(volume.GetCentre().z, -3.0);
    EXPECT_DOUBLE_EQ(volume.GetHalfExtent(0), 1.02);
    EXPECT_DOUBLE_EQ(volume.GetHalfExtent(2), 3.06);
    // A plane offset is the negated projection of the centre on its axis, here -(1 * 3).
    EXPECT_DOUBLE_EQ(volume.GetPlaneOffset(0), -3.0);
}

TEST(QorBoundingVolume, SetFromBoxTakesAValidBoxAndMakesAnInvalidOneAPointAtTheOrigin) {
    QorBoundingVolume fromValid;
    fromValid.SetFromBox(QorBoundingVolume::kTypeBox, QorBoundingBox(QorVector(-1, -2, -3, 1), QorVector(1, 2, 3, 1)));
    EXPECT_DOUBLE_EQ(fromValid.GetHalfExtent(2), 3.06);
    // The stored corners stay as given; the margin goes into the half extents only.
    EXPECT_EQ(fromValid.GetMinimum().y, -2.0);

    QorBoundingVolume fromInvalid;
    // A default box counts as invalid. The type asked for is still set, but every extent collapses
    // to zero around the origin.
    fromInvalid.SetFromBox(QorBoundingVolume::kTypeSphereAndBox, QorBoundingBox());
    EXPECT_EQ(fromInvalid.GetType(), QorBoundingVolume::kTypeSphereAndBox);
    EXPECT_EQ(fromInvalid.GetRadius(), 0.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fromInvalid.GetHalfExtent(i), 0.0);
    EXPECT_EQ(fromInvalid.GetMaximum().x, 0.0);
    EXPECT_EQ(fromInvalid.GetMaximum().w, 1.0);
    // Aimed straight through the origin, the ray still misses: touching a volume without any
    // extent is not a hit.
    CountingRay through(node_geometry::Point(-5, 0, 0), QorVector(1, 0, 0), 100);
    EXPECT_FALSE(fromInvalid.IntersectsRay(through.ray));
}

// --- Transform ----------------------------------------------------------------------------------

TEST(QorBoundingVolume, TransformCarriesCentreRadiusAxesAndPlanes) {
    QorBoundingVolume volume = UnitCube(QorBoundingVolume::kTypeSphereAndBox);
    // The right-hand matrix acts first, so the box is doubled and then moved by 5. In the other
    // order the translation would be doubled too.
    const QorMatrix m = QorMatrix::Multiply(MatrixTranslation(QorVector(5, 0, 0)), MatrixScaling(2, 2, 2));
    volume.Transform(m);
    EXPECT_EQ(volume.GetWorldCentre().x, 5.0);
    EXPECT_EQ(volume.GetWorldCentre().w, 1.0);
    EXPECT_DOUBLE_EQ(volume.GetSquaredWorldRadius(), std::pow(2.0 * volume.GetRadius(), 2));
    for (int i = 0; i < 3; ++i) {
        // The scale is moved out of the axes into the half extents: the axes stay unit vectors
        // while 1.02 becomes 2.04.
        EXPECT_DOUBLE_EQ(volume.GetWorldAxis(i).Length(), 1.0);
        EXPECT_DOUBLE_EQ(volume.GetWorldHalfExtent(i), 2.0 * kHalf);
    }
    EXPECT_DOUBLE_EQ(volume.GetPlaneOffset(0), -5.0);
    EXPECT_EQ(volume.GetPlaneOffset(1), 0.0);
}

TEST(QorBoundingVolume, TransformUsesTheLargestAxisForTheSphere) {
    QorBoundingVolume volume = UnitCube(QorBoundingVolume::kTypeSphereAndBox);
    volume.Transform(MatrixScaling(1, 3, 0.5));
    // A sphere cannot be stretched, so its radius follows the largest of the three scales, 3, and
    // still encloses the box. The half extents take the scale of their own axis.
    EXPECT_DOUBLE_EQ(volume.GetSquaredWorldRadius(), std::pow(3.0 * volume.GetRadius(), 2));
    EXPECT_DOUBLE_EQ(volume.GetWorldHalfExtent(1), 3.0 * kHalf);
    EXPECT_DOUBLE_EQ(volume.GetWorldHalfExtent(2), 0.5 * kHalf);
}

class ZeroScaleVolume : public ::testing::TestWithParam<int> {};

// A node scaled to 0 on one axis: a flat, finite volume whose box no ray can enter, while the
// sphere of the other axes still answers.
TEST_P(ZeroScaleVolume, IsFiniteAndFlat) {
    double s[3] = {2, 2, 2};
    // The parameter picks the axis that is flattened; the other two keep a scale of 2.
    s[GetParam()] = 0.0;
    QorBoundingVolume volume = UnitCube(QorBoundingVolume::kTypeSphereAndBox);
    // Scaling comes before the rotation, so the zero falls on the volume's own axis and the same
    // index can be checked below, however the box is turned.
    volume.Transform(QorMatrix::Multiply(MatrixRotationEuler(QorVector(20, 30, 40)), MatrixScaling(s[0], s[1], s[2])));
    ASSERT_TRUE(AllFinite(volume));
    EXPECT_EQ(volume.GetWorldHalfExtent(GetParam()), 0.0);
    // A zero column has no direction. Its axis has to come out as the zero vector, since dividing
    // by its length would give NaN and break the finiteness check above.
    EXPECT_EQ(volume.GetWorldAxis(GetParam()).Length(), 0.0);
    EXPECT_DOUBLE_EQ(volume.GetSquaredWorldRadius(), std::pow(2.0 * volume.GetRadius(), 2));

    QorBoundingVolume sphere = UnitCube(QorBoundingVolume::kTypeSphere);
    // No rotation is needed here: the sphere looks the same from every side, and both volumes are
    // centred on the origin.
    sphere.Transform(MatrixScaling(s[0], s[1], s[2]));
    for (const QorVector& direction : {QorVector(1, 0, 0), QorVector(0, 1, 0), QorVector(0, 0, 1)}) {
        // Each ray starts 10 units out and passes through the centre. The doubled sphere has a
        // radius of about 3.53, so it is entered after about 6.47, well within the reach of 100.
        const QorVector origin = QorVector::Scale(direction, -10.0);
        CountingRay ray(node_geometry::Point(origin.x, origin.y, origin.z), direction, 100);
        EXPECT_FALSE(volume.IntersectsRay(ray.ray));
        EXPECT_TRUE(sphere.IntersectsRay(ray.ray));
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, ZeroScaleVolume, ::testing::Values(0, 1, 2));

TEST(QorBoundingVolume, AllScalesZeroGiveAPointVolume) {
    QorBoundingVolume volume = UnitCube(QorBoundingVolume::kTypeSphereAndBox);
    volume.Transform(MatrixScaling(0, 0, 0));
    ASSERT_TRUE(AllFinite(volume));
    EXPECT_EQ(volume.GetSquaredWorldRadius(), 0.0);
    CountingRay ray(node_geometry::Point(-5, 0, 0), QorVector(1, 0, 0), 100);
    EXPECT_FALSE(volume.IntersectsRay(ray.ray));
    // The endless line through the point misses as well, so the miss does not come from reach or
    // direction.
    EXPECT_FALSE(volume.IntersectsLine(ray.ray));
}

// --- Ray and line tests -------------------------------------------------------------------------

struct RayCase {
    const char* what;
    int32_t type;
    QorVector origin;
    QorVector direction;
    double maxDistance;
    // The expected answer of IntersectsRay, which respects the ray's direction and its
    // maxDistance.
    bool ray;
    // The expected answer of IntersectsLine, which ignores both and treats the ray as endless in
    // both directions. It can be true where the ray answer is false, but not the reverse.
    bool line;
};

TEST(QorBoundingVolume, RayAndLineTestsAgainstTheUnitCube) {
    const int32_t box = QorBoundingVolume::kTypeBox;
    const int32_t sphere = QorBoundingVolume::kTypeSphere;
    const int32_t both = QorBoundingVolume::kTypeSphereAndBox;
    // The limits follow from the sizes. The near box face lies 3.98 from x = -5, between the
    // reaches 3.9 and 4.0; the sphere begins at 5 - 1.767 = 3.233, just past 3.2. The offset (1.2,
    // 1.2) is 1.697 from the axis, inside the sphere but outside the box's 1.02. Touching a face
    // or edge exactly is a miss, while a start inside the volume passes whatever the reach.
    const RayCase cases[] = {
        {"box hit head on", box, node_geometry::Point(-5, 0, 0), {1, 0, 0}, 100, true, true},
        {"box hit at a slant", box, node_geometry::Point(-5, -4, 0.2), {5, 4, 0}, 100, true, true},
        {"box miss to the side", box, node_geometry::Point(-5, 3, 0), {1, 0, 0}, 100, false, false},
        {"box behind the origin", box, node_geometry::Point(-5, 0, 0), {-1, 0, 0}, 100, false, true},
        {"box hit beyond the reach", box, node_geometry::Point(-5, 0, 0), {1, 0, 0}, 3.9, false, true},
        {"box hit just inside the reach", box, node_geometry::Point(-5, 0, 0), {1, 0, 0}, 4.0, true, true},
        {"start inside, pointing away", box, node_geometry::Point(0.1, 0.2, 0.3), {0, 0, 1}, 0.001, true, true},
        {"start inside, no reach at all", both, node_geometry::Point(0, 0, 0), {1, 0, 0}, 0, true, true},
        {"parallel to two pairs of faces, inside them", box, node_geometry::Point(-5, 0.5, -0.5), {1, 0, 0}, 100, true, true},
        {"parallel to two pairs of faces, outside them", box, node_geometry::Point(-5, 1.5, 0), {1, 0, 0}, 100, false, false},
        {"grazing a face plane", box, node_geometry::Point(-5, kHalf, 0), {1, 0, 0}, 100, false, false},
        {"grazing an edge", box, node_geometry::Point(-5, kHalf, kHalf), {1, 0, 0}, 100, false, false},
        {"sphere hit", sphere, node_geometry::Point(-5, 0, 0), {1, 0, 0}, 100, true, true},
        {"sphere hit beyond the reach", sphere, node_geometry::Point(-5, 0, 0), {1, 0, 0}, 3.2, false, true},
        {"sphere miss", sphere, node_geometry::Point(-5, 2, 0), {1, 0, 0}, 100, false, false},
        {"sphere behind the origin", sphere, node_geometry::Point(5, 0, 0), {1, 0, 0}, 100, false, true},
        {"sphere passes, box misses the corner region", both, node_geometry::Point(-5, 1.2, 1.2), {1, 0, 0}, 100, false, false},
        {"sphere alone passes the corner region", sphere, node_geometry::Point(-5, 1.2, 1.2), {1, 0, 0}, 100, true, true},
        {"both hit", both, node_geometry::Point(0, -5, 0), {0, 1, 0}, 100, true, true},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QorBoundingVolume volume = UnitCube(c.type);
        CountingRay ray(c.origin, c.direction, c.maxDistance);
        EXPECT_EQ(volume.IntersectsRay(ray.ray), c.ray);
        // One call counts as one test even when the type checks both sphere and box, and a hit is
        // counted only if the whole volume passes.
        EXPECT_EQ(ray.tests, 1);
        EXPECT_EQ(ray.hits, c.ray ? 1 : 0);
        EXPECT_EQ(volume.IntersectsLine(ray.ray), c.line);
        EXPECT_EQ(ray.tests, 2);
        // The line test uses the same counters, so its hit adds to that of the ray.
        EXPECT_EQ(ray.hits, (c.ray ? 1 : 0) + (c.line ? 1 : 0));
    }
}

TEST(QorBoundingVolume, RaysWithoutCountersAreTestedAllTheSame) {
    const QorBoundingVolume volume = UnitCube(QorBoundingVolume::kTypeSphereAndBox);
    // The counter pointers are left at their defaults here; the answer must not depend on them.
    QorVolumeRay ray;
    ray.origin = node_geometry::Point(-5, 0, 0);
    ray.direction = QorVector(1, 0, 0);
    ray.maxDistance = 10;
    EXPECT_TRUE(volume.IntersectsRay(ray));
    ray.origin = node_geometry::Point(-5, 5, 0);
    EXPECT_FALSE(volume.IntersectsRay(ray));
}

// The box of a turned, scaled and moved volume against a slab test done in the box's own space.
TEST(QorBoundingVolume, BoxTestAgreesWithALocalSlabTestForRandomRays) {
    // The fixed seed repeats the generator's raw numbers, but the standard leaves the
    // distributions and the evaluation order of arguments to the implementation. The exact rays
    // can therefore differ between platforms, and no check relies on a particular one.
    std::mt19937 random(5519);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), angle(-180.0, 180.0), scale(0.2, 3.0), reach(0.5, 30.0);
    int hits = 0, misses = 0;
    for (int n = 0; n < 2000; ++n) {
        QorBoundingVolume volume;
        // The second corner is shifted by 1.5, yet it can still lie below the first on an axis;
        // SetBox sorts that out through absolute edges.
        volume.SetBox(QorBoundingVolume::kTypeBox, QorVector(unit(random), unit(random), unit(random), 1),
                      QorVector(unit(random) + 1.5, unit(random) + 1.5, unit(random) + 1.5, 1));
        // Scale, then rotation, then translation keeps the box's axes perpendicular; an uneven
        // scale after the rotation would shear them. Scales of at least 0.2 keep the matrix
        // invertible for the local test.
        const QorMatrix m = QorMatrix::Multiply(
            QorMatrix::Multiply(MatrixTranslation(QorVector(4 * unit(random), 4 * unit(random), 4 * unit(random))),
                                MatrixRotationEuler(QorVector(angle(random), angle(random), angle(random)))),
            MatrixScaling(scale(random), scale(random), scale(random)));
        volume.Transform(m);

        // Draws again until the start lies outside the world sphere, and so outside the box. A
        // start inside would pass whatever the reach, which the formula for the expected answer
        // does not model.
        QorVector origin;
        do {
            origin = node_geometry::Point(15 * unit(random), 15 * unit(random), 15 * unit(random));
        } while (QorVector::Dot(QorVector::Subtract(origin, volume.GetWorldCentre()),
                                QorVector::Subtract(origin, volume.GetWorldCentre())) <=
                 volume.GetSquaredWorldRadius());
        // Aim near the volume half of the time, so that both answers are common.
        QorVector target = (n % 2 == 0) ? volume.GetWorldCentre() : node_geometry::Point(0, 0, 0);
        target = QorVector::Add(target, QorVector(2 * unit(random), 2 * unit(random), 2 * unit(random)));
        QorVector direction = QorVector::Subtract(target, origin).Normalized();
        // A direction must have w = 0, or the inverse matrix would add its translation to it.
        direction.w = 0.0;
        const double maxDistance = reach(random);

        // The line in the box's own space keeps the ray parameter.
        QorMatrix inverse = m;
        ASSERT_TRUE(inverse.Invert());
        const QorVector o = QorMatrix::Transform(inverse, origin);
        // The local direction is deliberately not normalised. Its changed length makes up for the
        // scale, so a parameter found here is still a distance along the world ray.
        const QorVector d = QorMatrix::Transform(inverse, direction);
        // The interval starts as the whole line and shrinks with each pair of faces; what is left
        // after three axes lies inside the box.
        double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
        const double oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z};
        const double cc[3] = {volume.GetCentre().x, volume.GetCentre().y, volume.GetCentre().z};
        bool apart = false;
        for (int i = 0; i < 3; ++i) {
            const double h = volume.GetHalfExtent(i);
            // A line parallel to a pair of faces never crosses them, and dividing by zero would
            // spoil the interval. It is either between them throughout or apart for good; lying
            // exactly in a face counts as apart, as in the grazing cases.
            if (dc[i] == 0.0) {
                apart = apart || std::fabs(oc[i] - cc[i]) >= h;
                continue;
            }
            // For example a centre of 0, a half extent of 1.02, a start of -5 and a direction of 1
            // give 3.98 and 6.02. A negative direction yields them in reverse, hence the swap.
            double t0 = (cc[i] - h - oc[i]) / dc[i], t1 = (cc[i] + h - oc[i]) / dc[i];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // The line hits if the interval is not empty. The ray also needs the entry point ahead of
        // its start and short of its reach.
        const bool expected = !apart && enter < leave && enter > 0.0 && enter < maxDistance;
        CountingRay ray(origin, direction, maxDistance);
        ASSERT_EQ(volume.IntersectsRay(ray.ray), expected) << "ray " << n;
        ASSERT_EQ(volume.IntersectsLine(ray.ray), !apart && enter < leave) << "line " << n;
        (expected ? hits : misses) += 1;
    }
    // Guards the test itself: if nearly every ray gave the same answer, agreement would prove
    // little.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

// --- Copies and chunk 0x2010 --------------------------------------------------------------------

QorBoundingVolume PlacedVolume() {
    // The edges 5, 7 and 9 all differ, and the rotation and translation set the world fields apart
    // from the local ones, so mixed-up fields show in the saved bytes.
    QorBoundingVolume volume;
    volume.SetBox(QorBoundingVolume::kTypeSphereAndBox, QorVector(-1, -2, -3, 1), QorVector(4, 5, 6, 1));
    volume.Transform(
        QorMatrix::Multiply(MatrixTranslation(QorVector(7, 8, 9)), MatrixRotationEuler(QorVector(0, 0, 90))));
    return volume;
}

TEST(QorBoundingVolume, CloneCopiesEveryField) {
    const QorBoundingVolume volume = PlacedVolume();
    // Clone hands over a new object, which the unique_ptr deletes.
    std::unique_ptr<QorBoundingVolume> copy(volume.Clone());
    EXPECT_EQ(SaveBytes(*copy), SaveBytes(volume));
}

TEST(QorBoundingVolume, ChunkIsAlways324BytesAtTheTabledOffsets) {
    const QorBoundingVolume volume = PlacedVolume();
    const std::vector<uint8_t> bytes = SaveBytes(volume);
    ASSERT_EQ(bytes.size(), 324u);
    // The header is the tag, the total length including the header, and the type. Then come three
    // vectors of 32 bytes, the radius with three half extents, the world centre, the squared world
    // radius with its half extents, three axes and three plane offsets: 300 + 3 * 8 = 324.
    EXPECT_EQ(U32At(bytes, 0), 0x2010u);
    EXPECT_EQ(U32At(bytes, 4), 324u);
    EXPECT_EQ(I32At(bytes, 8), 0);
    // The midpoint of -1 and 4, taken before any margin.
    EXPECT_EQ(F64At(bytes, 12), 1.5);      // centre x
    EXPECT_EQ(F64At(bytes, 44 + 8), -2.0); // minimum y
    EXPECT_EQ(F64At(bytes, 76 + 16), 6.0); // maximum z
    EXPECT_EQ(F64At(bytes, 108), volume.GetRadius());
    EXPECT_EQ(F64At(bytes, 108 + 24), volume.GetHalfExtent(2));
    EXPECT_EQ(F64At(bytes, 140), volume.GetWorldCentre().x);
    EXPECT_EQ(F64At(bytes, 172), volume.GetSquaredWorldRadius());
    EXPECT_EQ(F64At(bytes, 172 + 8), volume.GetWorldHalfExtent(0));
    EXPECT_EQ(F64At(bytes, 204 + 8), volume.GetWorldAxis(0).y);
    EXPECT_EQ(F64At(bytes, 236), volume.GetWorldAxis(1).x);
    EXPECT_EQ(F64At(bytes, 268 + 16), volume.GetWorldAxis(2).z);
    EXPECT_EQ(F64At(bytes, 300 + 16), volume.GetPlaneOffset(2));
}

TEST(QorBoundingVolume, GoldenBytesOfTheDefaultVolume) {
    const QorBoundingVolume volume;
    const std::vector<uint8_t> bytes = SaveBytes(volume);
    // Fixes the byte order as well as the values: 44 01 00 00 is 0x144, or 324, with the lowest
    // byte first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              vantor_test::Hex("10 20 00 00 44 01 00 00 09 00 00 00"));
    EXPECT_EQ(F64At(bytes, 12 + 24), 1.0); // centre w
    EXPECT_EQ(F64At(bytes, 108), 1.0);     // radius
}

TEST(QorBoundingVolume, LoadTakesEveryFieldAsStored) {
    const QorBoundingVolume volume = PlacedVolume();
    // Offset 172 holds the squared world radius. Saving the loaded volume must give back the
    // edited bytes, so nothing was derived anew from the local fields.
    std::vector<uint8_t> bytes = SaveBytes(volume);
    // World fields are not recomputed: a stored world radius that disagrees stays.
    PutF64(bytes, 172, 1234.5);
    QorBoundingVolume loaded;
    ASSERT_EQ(loaded.Load(View(bytes), 0), 324);
    EXPECT_EQ(loaded.GetSquaredWorldRadius(), 1234.5);
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

struct VolumeDamage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int expected; // the offset, or QOR_LOAD_FAILED
    bool kept;    // the volume keeps its values
};

TEST(QorBoundingVolume, ForeignChunksAreSkippedAndDamagedOnesRefused) {
    const std::vector<uint8_t> bytes = SaveBytes(PlacedVolume());
    // A chunk with another first word is stepped over by its own stated length, 324 or 16, without
    // touching the volume. One with the right word but too little data or a value that is not
    // finite is refused. Extra bytes at the end, here six, are passed over once the known fields
    // are read.
    const VolumeDamage cases[] = {
        {"another version", [](auto& b) { b[2] = 1; }, 324, true},
        {"another tag, shorter",
         [](auto& b) {
             PutU32(b, 0, 0x2011);
             PutU32(b, 4, 16);
         },
         16, true},
        {"length below 324", [](auto& b) { PutU32(b, 4, 300); }, QOR_LOAD_FAILED, true},
        {"cut short", [](auto& b) { b.resize(200); }, QOR_LOAD_FAILED, true},
        {"a radius that is not a number", [](auto& b) { PutF64(b, 108, std::nan("")); }, QOR_LOAD_FAILED, true},
        {"an infinite plane offset", [](auto& b) { PutF64(b, 316, -INFINITY); }, QOR_LOAD_FAILED, true},
        {"a longer chunk is read to its end",
         [](auto& b) {
             PutU32(b, 4, 330);
             b.resize(330, 0xEE);
         },
         330, false},
    };
    for (const VolumeDamage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged);
        // The keeper differs from the placed volume in type and size, so the saved bytes show
        // whether the load left it alone or replaced it.
        QorBoundingVolume keeper = UnitCube(QorBoundingVolume::kTypeSphere);
        const std::vector<uint8_t> before = SaveBytes(keeper);
        EXPECT_EQ(keeper.Load(View(damaged), 0), c.expected);
        if (c.kept)
            EXPECT_EQ(SaveBytes(keeper), before);
        else
            EXPECT_EQ(SaveBytes(keeper), SaveBytes(PlacedVolume()));
    }
}

TEST(QorBoundingVolume, FuzzedChunksFailCleanlyOrLoad) {
    const std::vector<uint8_t> bytes = SaveBytes(PlacedVolume());
    // The factory gives a fresh, valid box volume for a load to work on, so no attempt inherits
    // the state of an earlier one.
    const int loaded = chunk_test::FuzzChunk(
        bytes, 3307, 2000, [] { return std::make_unique<QorBoundingVolume>(UnitCube(QorBoundingVolume::kTypeBox)); },
        [](QorBoundingVolume& reader, int) {
            // A failed ASSERT inside the lambda returns from the lambda only.
            ASSERT_TRUE(AllFinite(reader));
            CountingRay ray(node_geometry::Point(-50, 1, 2), QorVector(1, 0, 0), 1000);
            // The answers are ignored, since altered but finite fields may put the volume
            // anywhere. The calls only have to complete.
            reader.IntersectsRay(ray.ray);
            reader.IntersectsLine(ray.ray);
        });
    // Requires a result above zero, so that the run cannot pass with nothing loaded.
    EXPECT_GT(loaded, 0);
}

} // namespace
