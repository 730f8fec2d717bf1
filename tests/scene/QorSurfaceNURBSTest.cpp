/*
 * Checks the NURBS surface and its patches from knot building through sampling, meshing, saving
 * and editing, mostly on 4 × 4 grids small enough to work out by hand. A surface owns the control
 * points and a patch holds indices into them, so a patch can be sampled only through its owner,
 * and its samples stay as they were until Tessellate runs again. Most tests follow that order:
 * build points and a grid, change weights, flip or indices, tessellate, then compare. Expected
 * sizes come from the sample grid, where an open direction of n points at level L has (n - 1) * L
 * + 1 samples and a closed one n * L + 1. The chunk, copy and attach tests share two fixtures,
 * whose settings differ from the defaults so that a lost or wrongly kept field shows.
 */
#include "scene/QorSurfaceNURBS.h"

#include "scene/QorCurveAlgorithms.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/ChunkTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using nurbs_test::AddGridPatch;
using nurbs_test::FlatGrid;

// Compares x, y and z only. Tests that depend on w check it apart, since it tells points (1) from
// normals (0). A tolerance of 0.0 asks for equal values.
void ExpectNurbsNear(const QorVector& actual, const QorVector& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Takes in w as well, so a bad homogeneous divide is caught even when x, y and z look sound.
bool FiniteNurbs(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A 4 × 4 bicubic clamped patch with its points set apart by their index, flip and flags set, a
// placement of its own, and a second 3 × 4 patch of degree 2 by 3, closed in U.
std::unique_ptr<QorSurfaceNURBS> TwoPatchSurface() {
    // The first patch uses points 0 to 15 and the second 16 to 27, 28 in all; the chunk tests
    // compute offsets from that count, so another patch size here means new numbers there.
    auto surface = std::make_unique<QorSurfaceNURBS>(nullptr);
    QorNURBSPatch* first = AddGridPatch(*surface, 4, 4, [](int u, int v) { return QorVector(u, v, 0.1 * u * v, 1.0); });
    first->SetFlip(1);
    first->SetSelectionFlags(4);
    first->SetDisplayFlags(0x11);
    first->GetPlacement(2)->originU = 0.5;
    first->GetPlacement(2)->directionT = QorVector(0, 2, 0, 0);
    first->Tessellate(3);
    AddGridPatch(
        *surface, 3, 4, [](int u, int v) { return QorVector(std::cos(u * 2.0), std::sin(u * 2.0), v, 1.0); }, 2, 3,
        QorNURBSPatch::kClosedKnots, QorNURBSPatch::kClampedKnots, 2);
    // Points 5 and 6 lie in the first patch's grid, at (1, 1) and (1, 2). The new weight makes
    // that patch's samples stale, so it is tessellated once more below; without this, a loaded
    // copy, whose samples are rebuilt from the stored weights, would not match.
    surface->GetControlPoint(5)->weight = 2.0;
    surface->GetControlPoint(6)->reserved = 0x40;
    surface->GetPatch(0)->Tessellate(3);
    surface->SetEditorWord(0, 7);
    surface->SetEditorWord(1, -3);
    return surface;
}

// The grids are compared through their indices, not through point positions, so two patches match
// only if they name the same slots in their surfaces' point arrays.
void ExpectSamePatch(const QorNURBSPatch& actual, const QorNURBSPatch& expected) {
    EXPECT_EQ(actual.GetNU(), expected.GetNU());
    EXPECT_EQ(actual.GetNV(), expected.GetNV());
    for (int u = 0; u < expected.GetNU(); ++u)
        for (int v = 0; v < expected.GetNV(); ++v)
            EXPECT_EQ(actual.GetControlIndex(u, v), expected.GetControlIndex(u, v));
    EXPECT_EQ(actual.GetDegreeU(), expected.GetDegreeU());
    EXPECT_EQ(actual.GetDegreeV(), expected.GetDegreeV());
    EXPECT_EQ(actual.GetKnotTypeU(), expected.GetKnotTypeU());
    EXPECT_EQ(actual.GetKnotTypeV(), expected.GetKnotTypeV());
    // Knots are compared exactly: they are small whole numbers built from the point count, degree
    // and type, so a rebuilt vector has to give the same doubles.
    EXPECT_EQ(actual.GetKnotsU(), expected.GetKnotsU());
    EXPECT_EQ(actual.GetKnotsV(), expected.GetKnotsV());
    EXPECT_EQ(actual.GetLevel(), expected.GetLevel());
    EXPECT_EQ(actual.GetFlip(), expected.GetFlip());
    EXPECT_EQ(actual.GetSelectionFlags(), expected.GetSelectionFlags());
    EXPECT_EQ(actual.GetDisplayFlags(), expected.GetDisplayFlags());
    // originU and directionT.y are the two placement values that TwoPatchSurface changes, on
    // channel 2; the other channels show the defaults 0 and 1.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(actual.GetPlacement(k)->originU, expected.GetPlacement(k)->originU);
        EXPECT_EQ(actual.GetPlacement(k)->directionT.y, expected.GetPlacement(k)->directionT.y);
    }
    // These must be fatal checks, because the loop below indexes the actual samples by the
    // expected count and would run past a smaller grid.
    ASSERT_EQ(actual.GetRows(), expected.GetRows());
    ASSERT_EQ(actual.GetColumns(), expected.GetColumns());
    for (size_t i = 0; i < expected.GetSamplePoints().size(); ++i) {
        ExpectNurbsNear(actual.GetSamplePoints()[i], expected.GetSamplePoints()[i]);
        ExpectNurbsNear(actual.GetSampleNormals()[i], expected.GetSampleNormals()[i]);
    }
}

// A fatal failure in a helper only returns from that helper, so a test calling this carries on
// with its next statement.
void ExpectSameSurface(const QorSurfaceNURBS& actual, const QorSurfaceNURBS& expected) {
    ASSERT_EQ(actual.GetControlPointCount(), expected.GetControlPointCount());
    for (int i = 0; i < expected.GetControlPointCount(); ++i) {
        const QorControlPoint& a = *actual.GetControlPoint(i);
        const QorControlPoint& b = *expected.GetControlPoint(i);
        // Exact equality is meant: saving and copying must carry the doubles over bit for bit, not
        // merely closely.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.weight == b.weight &&
                    a.flags == b.flags && a.reserved == b.reserved)
            << "point " << i;
    }
    ASSERT_EQ(actual.GetPatchCount(), expected.GetPatchCount());
    for (int i = 0; i < expected.GetPatchCount(); ++i) {
        // A copied or loaded patch has to point at the surface that now holds it. Had it kept the
        // source as owner, it would sample the wrong points, or read a destroyed surface.
        EXPECT_EQ(actual.GetPatch(i)->GetOwner(), &actual);
        ExpectSamePatch(*actual.GetPatch(i), *expected.GetPatch(i));
    }
    EXPECT_EQ(actual.GetEditorWord(0), expected.GetEditorWord(0));
    EXPECT_EQ(actual.GetEditorWord(1), expected.GetEditorWord(1));
}

// --- Records and knots ---

TEST(QorNURBSPatch, StartsBicubicClampedAtLevelOneWithoutAGrid) {
    QorNURBSPatch patch(nullptr);
    EXPECT_EQ(patch.GetDegreeU(), 3);
    EXPECT_EQ(patch.GetDegreeV(), 3);
    EXPECT_EQ(patch.GetKnotTypeU(), QorNURBSPatch::kClampedKnots);
    EXPECT_EQ(patch.GetKnotTypeV(), QorNURBSPatch::kClampedKnots);
    EXPECT_EQ(patch.GetLevel(), 1);
    EXPECT_EQ(patch.GetNU(), 0);
    // With both sizes zero there is no size to wrap by, so reading gives -1, the value for no
    // point.
    EXPECT_EQ(patch.GetControlIndex(0, 0), -1);
    EXPECT_EQ(patch.GetFlip(), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(patch.GetPlacement(k)->originU, 0.0);
        EXPECT_EQ(patch.GetPlacement(k)->directionS.x, 1.0);
        EXPECT_EQ(patch.GetPlacement(k)->directionT.y, 1.0);
    }
    EXPECT_EQ(patch.GetPlacement(4), nullptr);
    // Without an owner there is nothing to sample.
    patch.Tessellate(4);
    EXPECT_EQ(patch.GetRows(), 0);

    const QorSurfaceNURBS surface(nullptr);
    EXPECT_EQ(surface.GetKind(), QorSurface::kNURBS);
    EXPECT_EQ(surface.GetControlPointCount(), 0);
    EXPECT_EQ(surface.GetPatchCount(), 0);
    EXPECT_EQ(surface.GetEditorWord(0), 0);
    EXPECT_EQ(surface.GetEditorWord(1), 0);
    EXPECT_EQ(surface.GetTriangleCount(), 0);
    // With no control points there is no extent, so the box reports itself invalid instead of
    // collapsing onto the origin.
    EXPECT_FALSE(surface.GetBoundingBox(MatrixIdentity()).IsValid());
}

TEST(QorNURBSPatch, KnotVectorsOfEveryType) {
    // Clamped and uniform vectors have n + degree + 1 knots, closed ones n + 2 * degree + 1: for 4
    // cubic points that is 8 and 11. A clamped vector repeats its first and last value degree + 1
    // times and counts up by one between them, so 6 cubic points give 0 four times, 1, 2, then 3
    // four times. With fewer points than the degree no span is left, and the knots are all 0.
    struct Case {
        const char* name;
        int n;
        int degree;
        int type;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"clamped, 4 points, cubic", 4, 3, 1, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"clamped, 6 points, cubic", 6, 3, 1, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
        {"uniform, 4 points, cubic", 4, 3, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"closed, 4 points, cubic", 4, 3, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"clamped, 3 points, quadratic", 3, 2, 1, {0, 0, 0, 1, 1, 1}},
        {"clamped, degree 0", 3, 0, 1, {0, 1, 2, 3}},
        {"clamped, fewer points than the degree", 2, 3, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QorNURBSPatch patch(nullptr);
        patch.AllocateControlGrid(c.n, 2);
        patch.SetDegreeU(c.degree);
        patch.SetKnotTypeU(c.type);
        // V stays at two points and degree 1 throughout, so its knots 0, 0, 1, 1 also show that
        // the settings for U do not leak into V.
        patch.SetDegreeV(1);
        patch.BuildKnots();
        EXPECT_EQ(patch.GetKnotsU(), c.knots) << c.name;
        EXPECT_EQ(patch.GetKnotCountU(), static_cast<int32_t>(c.knots.size())) << c.name;
        EXPECT_EQ(patch.GetKnotsV(), (std::vector<double>{0, 0, 1, 1})) << c.name;
    }
}

TEST(QorNURBSPatch, GridIndicesWrapOnReadingAndAreCheckedOnWriting) {
    QorNURBSPatch patch(nullptr);
    ASSERT_TRUE(patch.AllocateControlGrid(3, 2));
    for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 2; ++v)
            EXPECT_TRUE(patch.SetControlIndex(u, v, 10 * u + v));
    // Reading takes indices modulo the 3 × 2 grid: (4, 3) becomes (1, 1), which holds 11, and (-1,
    // -2) becomes (2, 0), which holds 20. Negative indices therefore count back from the end.
    EXPECT_EQ(patch.GetControlIndex(4, 3), 11);
    EXPECT_EQ(patch.GetControlIndex(-1, -2), 20);
    EXPECT_FALSE(patch.SetControlIndex(3, 0, 99));
    EXPECT_FALSE(patch.SetControlIndex(0, -1, 99));
    // (0, -1) would wrap onto (0, 1), so the old value there shows that the refused write did not
    // wrap.
    EXPECT_EQ(patch.GetControlIndex(0, 1), 1);

    // A zero size leaves an empty grid that reads as none, not the old sizes over freed memory.
    EXPECT_FALSE(patch.AllocateControlGrid(0, 5));
    EXPECT_EQ(patch.GetNU(), 0);
    EXPECT_EQ(patch.GetNV(), 0);
    EXPECT_EQ(patch.GetControlIndex(1, 1), -1);
    EXPECT_FALSE(patch.SetControlIndex(0, 0, 1));
    // This asks for 2^29 entries, which at 4 bytes each come to 2^31 bytes, one more than a signed
    // 32-bit size can hold. The call must fail and leave the sizes at zero.
    EXPECT_FALSE(patch.AllocateControlGrid(1 << 15, 1 << 14));
    EXPECT_EQ(patch.GetNU(), 0);
}

// --- Sampling ---

TEST(QorNURBSTessellate, SampleGridSizesFollowTheLevelAndClosedDirections) {
    // Four points at level 4 give 3 * 4 + 1 = 13 samples, or 4 * 4 + 1 = 17 when closed, since the
    // span back to the first point is sampled too. Levels below 1 count as 1. The huge level is
    // cut to 256, hence 3 * 256 + 1 = 769. One control row gives 0 * 4 + 1 = 1 row.
    struct Case {
        const char* name;
        int nu;
        int nv;
        int typeU;
        int level;
        int rows;
        int columns;
    };
    const Case cases[] = {
        {"4 x 4 clamped at level 4", 4, 4, 1, 4, 13, 13},
        {"U closed", 4, 4, 2, 4, 17, 13},
        {"level 1", 4, 4, 1, 1, 4, 4},
        {"level 0 counts as 1", 4, 4, 1, 0, 4, 4},
        {"a negative level counts as 1", 4, 4, 1, -7, 4, 4},
        {"a huge level is held to the bound", 4, 4, 1, 1 << 30, 769, 769},
        {"a single control row", 1, 4, 1, 4, 1, 13},
    };
    for (const Case& c : cases) {
        QorSurfaceNURBS surface(nullptr);
        QorNURBSPatch* patch = AddGridPatch(surface, c.nu, c.nv, FlatGrid, 3, 3, c.typeU, 1, c.level);
        EXPECT_EQ(patch->GetRows(), c.rows) << c.name;
        EXPECT_EQ(patch->GetColumns(), c.columns) << c.name;
        for (const QorVector& point : patch->GetSamplePoints())
            ASSERT_TRUE(FiniteNurbs(point)) << c.name;
    }
    // The sample grid's size is bounded too: the level comes down until it fits.
    QorSurfaceNURBS wide(nullptr);
    // At level 256 each side would have 63 * 256 + 1 = 16129 samples, about 260 million in all.
    QorNURBSPatch* patch = AddGridPatch(wide, 64, 64, FlatGrid, 1, 1, 1, 1, 256);
    EXPECT_LE(int64_t{patch->GetRows()} * patch->GetColumns(), QorNURBSPatch::kMaxSamples);
    // Level 1 would give exactly 64 rows, so more than 64 shows that the level was lowered only
    // part of the way and not dropped to its minimum.
    EXPECT_GT(patch->GetRows(), 64);
}

TEST(QorNURBSTessellate, AFlatGridSamplesInItsPlaneWithNormalsByTheFlip) {
    for (uint8_t flip : {uint8_t(0), uint8_t(1)}) {
        QorSurfaceNURBS surface(nullptr);
        QorNURBSPatch* patch = AddGridPatch(surface, 4, 4, FlatGrid);
        patch->SetFlip(flip);
        // The flip turns the sampled normals, so it takes effect only when the patch is
        // tessellated after SetFlip.
        patch->Tessellate(4);
        ASSERT_EQ(patch->GetSamplePoints().size(), 169u);
        for (size_t i = 0; i < 169; ++i) {
            EXPECT_EQ(patch->GetSamplePoints()[i].z, 0.0);
            EXPECT_EQ(patch->GetSamplePoints()[i].w, 1.0);
            ExpectNurbsNear(patch->GetSampleNormals()[i], QorVector(0, 0, flip == 1 ? 1.0 : -1.0));
            EXPECT_EQ(patch->GetSampleNormals()[i].w, 0.0);
        }
        // The corners are the corner control points; the samples spread as the points do.
        ExpectNurbsNear(*patch->GetSamplePoint(0, 0), QorVector(0, 0, 0));
        ExpectNurbsNear(*patch->GetSamplePoint(12, 12), QorVector(3, 3, 0));
        // Row 6 of 12 lies halfway along x, 3 * 6 / 12 = 1.5, and column 3 a quarter along y, 3 *
        // 3 / 12 = 0.75. The wider tolerance asks for nearly even spacing, not exact.
        ExpectNurbsNear(*patch->GetSamplePoint(6, 3), QorVector(1.5, 0.75, 0), 1e-3);
        // Rows run from 0 to 12, so 13 is the first one past the end and gives null instead of
        // wrapping as control indices do.
        EXPECT_EQ(patch->GetSamplePoint(13, 0), nullptr);
    }
}

// S(s, t) = (1 - s)(1 - t) P00 + (1 - s) t P01 + s (1 - t) P10 + s t P11, at s, t in quarters.
TEST(QorNURBSTessellate, ABilinearPatchGivesItsHandComputedPoints) {
    const QorVector corners[2][2] = {{QorVector(0, 0, 0, 1), QorVector(0, 2, 0, 1)},
                                     {QorVector(2, 0, 0, 1), QorVector(2, 2, 4, 1)}};
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = AddGridPatch(
        surface, 2, 2, [&](int u, int v) { return corners[u][v]; }, 1, 1, 1, 1, 4);
    ASSERT_EQ(patch->GetRows(), 5);
    // Row 1 and column 2 mean s = 1/4 and t = 1/2. Only P11 has height, so z = s * t * 4 = 0.5,
    // while x = 2s = 0.5 and y = 2t = 1.
    ExpectNurbsNear(*patch->GetSamplePoint(1, 2), QorVector(0.5, 1.0, 0.5));
    ExpectNurbsNear(*patch->GetSamplePoint(2, 2), QorVector(1.0, 1.0, 1.0));
    ExpectNurbsNear(*patch->GetSamplePoint(3, 1), QorVector(1.5, 0.5, 0.75));
    ExpectNurbsNear(*patch->GetSamplePoint(4, 4), QorVector(2, 2, 4));
}

// A quarter of a unit cylinder: a rational quadratic arc in U (weights 1, √½, 1) swept along z in V.
TEST(QorNURBSTessellate, ARationalPatchGivesExactCirclePoints) {
    const QorVector arc[3] = {QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1)};
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = AddGridPatch(
        surface, 3, 2, [&](int u, int v) { return QorVector(arc[u].x, arc[u].y, v, 1.0); }, 2, 1, 1, 1, 1);
    const double w = std::sqrt(0.5);
    // With two columns, points 2 and 3 are the middle row u = 1. Both need the same weight, or the
    // arc would change shape along z. The weights are set after the patch was first sampled at
    // level 1, so it is tessellated again.
    surface.GetControlPoint(2)->weight = w;
    surface.GetControlPoint(3)->weight = w;
    patch->Tessellate(4);
    ASSERT_EQ(patch->GetRows(), 9);
    ASSERT_EQ(patch->GetColumns(), 5);
    for (int r = 0; r < 9; ++r) {
        // On a clamped quadratic over three points the corrected parameter is the plain one.
        const double t = r / 8.0;
        // The quadratic Bernstein terms, with the middle one scaled by its weight. As the arc's x
        // values are 1, 1, 0 and its y values 0, 1, 1, the numerators are n0 + n1 and n1 + n2,
        // both over the sum of all three.
        const double n0 = (1 - t) * (1 - t), n1 = 2 * t * (1 - t) * w, n2 = t * t;
        const QorVector expected((n0 + n1) / (n0 + n1 + n2), (n1 + n2) / (n0 + n1 + n2), 0.0);
        for (int c = 0; c < 5; ++c) {
            const QorVector& point = *patch->GetSamplePoint(r, c);
            // The radius is checked apart from the position: an arc evaluated without weights
            // would leave the circle, most visibly halfway, where it would pass through (0.75,
            // 0.75).
            EXPECT_NEAR(std::hypot(point.x, point.y), 1.0, 1e-14) << r;
            // The last knot's samples are taken 1e-14 inside it.
            ExpectNurbsNear(point, QorVector(expected.x, expected.y, c / 4.0), 1e-13);
        }
    }
    // At t = 1/2 the terms are 0.25, 0.5w and 0.25, and (0.25 + 0.5w) / (0.5 + 0.5w) reduces to w
    // when w = √½, the point at 45 degrees.
    ExpectNurbsNear(*patch->GetSamplePoint(4, 0), QorVector(w, w, 0), 1e-15);
}

TEST(QorNURBSTessellate, PatchesThatCannotBeSampledGetNoSamples) {
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = AddGridPatch(surface, 4, 4, FlatGrid);
    ASSERT_EQ(patch->GetRows(), 13);
    // An index naming no control point.
    patch->SetControlIndex(1, 1, 16);
    patch->Tessellate(4);
    // The 13 rows sampled before must go too. Keeping them would leave samples that no longer
    // belong to the grid.
    EXPECT_EQ(patch->GetRows(), 0);
    EXPECT_TRUE(patch->GetSamplePoints().empty());
    patch->SetControlIndex(1, 1, 5);
    // Knots that no longer fit the degree.
    patch->SetDegreeU(2);
    // Degree 2 over 4 points needs 7 knots, but the vector still has the 8 of degree 3. After a
    // change of degree the knots must be rebuilt before sampling, as BuildKnotsU does next.
    patch->Tessellate(4);
    EXPECT_EQ(patch->GetRows(), 0);
    patch->BuildKnotsU();
    patch->Tessellate(4);
    EXPECT_EQ(patch->GetRows(), 13);
    // Weights of zero give the origin rather than a division by zero.
    for (QorControlPoint& point : surface.GetControlPoints())
        point.weight = 0.0;
    // With every weight zero the weighted sum has a zero denominator at each sample, so this
    // covers the whole grid and not just one point.
    patch->Tessellate(2);
    for (const QorVector& point : patch->GetSamplePoints())
        ExpectNurbsNear(point, QorVector(0, 0, 0));
}

// --- Meshes ---

TEST(QorNURBSMesh, ToPolygonalOfOnePatchAtLevelTwo) {
    for (uint8_t flip : {uint8_t(1), uint8_t(0)}) {
        QorSurfaceNURBS surface(nullptr);
        QorNURBSPatch* patch = AddGridPatch(surface, 4, 4, FlatGrid);
        patch->SetFlip(flip);
        QorNURBSPlacement* placement = patch->GetPlacement(1);
        placement->originU = 1.0;
        placement->originV = 2.0;
        placement->directionS = QorVector(2, 0, 0, 0);
        placement->directionT = QorVector(0, 3, 0, 0);
        // ToPolygonal samples at the levels it is given, here 2 and 2, whatever level the patch
        // has: 3 * 2 + 1 = 7 samples a side make 49 vertices, 36 cells and 72 triangles. The
        // caller owns the returned mesh.
        const std::unique_ptr<QorSurfacePolygonal> mesh(surface.ToPolygonal(2, 2));
        ASSERT_EQ(mesh->GetVertexCount(), 49);
        ASSERT_EQ(mesh->GetTriangleCount(), 72);
        ASSERT_EQ(mesh->GetFaceCount(), 36);
        const QorPolyTriangle& first = mesh->GetTriangles()[0];
        const QorPolyTriangle& second = mesh->GetTriangles()[1];
        if (flip == 1) {
            // Vertices are numbered row by row with 7 to a row, so the first cell has corners 0,
            // 1, 8 and 7. The order 7, 0, 1 runs clockwise seen from +z, and the normal expected
            // for this flip is +z: normals point to the side from which the winding is clockwise.
            // Unflipped, both the order and the normal turn round.
            EXPECT_EQ(std::vector<int32_t>(first.vertices, first.vertices + 3), (std::vector<int32_t>{7, 0, 1}));
            EXPECT_EQ(std::vector<int32_t>(second.vertices, second.vertices + 3), (std::vector<int32_t>{1, 8, 7}));
        } else {
            EXPECT_EQ(std::vector<int32_t>(first.vertices, first.vertices + 3), (std::vector<int32_t>{1, 0, 7}));
            EXPECT_EQ(std::vector<int32_t>(second.vertices, second.vertices + 3), (std::vector<int32_t>{7, 8, 1}));
        }
        const QorPolyFace& face = mesh->GetFaces()[0];
        EXPECT_TRUE(face.IsQuad());
        // The quad's ring stays 0, 1, 8, 7 for both flips; only its triangles change their
        // winding.
        EXPECT_EQ(std::vector<int32_t>(face.vertices, face.vertices + 4), (std::vector<int32_t>{0, 1, 8, 7}));
        EXPECT_EQ(face.triangles[0], 0);
        EXPECT_EQ(face.triangles[1], 1);
        for (const QorPolyTriangle& triangle : mesh->GetTriangles())
            ExpectNurbsNear(triangle.normal, QorVector(0, 0, flip == 1 ? 1.0 : -1.0));
        // Row 2, column 3: s = 1/3, t = 1/2.
        const QorPolyVertex& vertex = mesh->GetVertices()[2 * 7 + 3];
        // Channel 1 is origin + s * directionS + t * directionT: u = 1 + 2 * 1/3 and v = 2 + 3 *
        // 1/2 = 3.5. Channel 0 keeps the default placement and so gives s and t themselves.
        EXPECT_FLOAT_EQ(vertex.uvw[1].u, 1.0f + 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(vertex.uvw[1].v, 3.5f);
        EXPECT_EQ(vertex.uvw[1].w, 0.0f);
        EXPECT_FLOAT_EQ(vertex.uvw[0].u, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(vertex.uvw[0].v, 0.5f);
        ExpectNurbsNear(vertex.normal, QorVector(0, 0, flip == 1 ? 1.0 : -1.0));
    }
}

TEST(QorNURBSMesh, PatchesMeetInRingsAndShortPatchesAreLeftOut) {
    QorSurfaceNURBS surface(nullptr);
    AddGridPatch(surface, 4, 4, FlatGrid, 3, 3, 1, 1, 1);
    // The neighbour in +x shares the edge x = 3 (with points of its own).
    AddGridPatch(
        surface, 4, 4, [](int u, int v) { return QorVector(3 + u, v, 0, 1); }, 3, 3, 1, 1, 1);
    // Degree 3 over three points in U: skipped.
    AddGridPatch(surface, 3, 4, FlatGrid, 3, 3, 1, 1, 1);
    const std::unique_ptr<QorSurfacePolygonal> mesh(surface.ToPolygonal(1, 1));
    // Two patches of 4 × 4 vertices make 32, and 3 * 3 * 2 triangles each make 36, so the short
    // patch adds nothing to either count.
    ASSERT_EQ(mesh->GetVertexCount(), 32);
    EXPECT_EQ(mesh->GetTriangleCount(), 36);
    // Row 3 of the first patch and row 0 of the second lie on one another.
    for (int c = 0; c < 4; ++c) {
        // The vertices on the seam are not merged. Each patch keeps its own, and vertices in one
        // place are joined in a ring, so a seam vertex counts 2 and an unshared corner counts 1.
        EXPECT_TRUE(mesh->AreVerticesLinked(12 + c, 16 + c)) << c;
        EXPECT_EQ(mesh->GetLinkedVertexCount(12 + c), 2);
    }
    EXPECT_EQ(mesh->GetLinkedVertexCount(0), 1);
    EXPECT_TRUE(mesh->GetBoundingVolume() != nullptr);
}

TEST(QorNURBSMesh, APoleTakesTheNormalOfItsTriangles) {
    // A cone: row 0 collapses onto the apex, so its samples have no normal of their own.
    QorSurfaceNURBS surface(nullptr);
    AddGridPatch(surface, 4, 4, [](int u, int v) {
        // All four points of row 0 coincide, so the tangent along V vanishes there and the cross
        // product of the tangents has no length. Unit length at every vertex shows that the apex
        // got its normal another way.
        if (u == 0)
            return QorVector(0, 0, 2, 1);
        return QorVector(u * (v - 1.5), u * (v % 2 == 0 ? -1.0 : 1.0), 2.0 - u, 1.0);
    });
    const std::unique_ptr<QorSurfacePolygonal> mesh(surface.ToPolygonal(3, 3));
    ASSERT_GT(mesh->GetVertexCount(), 0);
    for (const QorPolyVertex& vertex : mesh->GetVertices())
        EXPECT_NEAR(vertex.normal.Length(), 1.0, 1e-9);
}

TEST(QorNURBSMesh, AnEmptySurfaceGivesAnEmptyMesh) {
    const QorSurfaceNURBS surface(nullptr);
    const std::unique_ptr<QorSurfacePolygonal> mesh(surface.ToPolygonal(4, 4));
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetTriangleCount(), 0);
}

TEST(QorNURBSRender, QualityModesGiveTheirLevelsAndAreClamped) {
    QorSurfaceNURBS surface(nullptr);
    // One 4 × 4 patch whose longest control edge is 1.0.
    AddGridPatch(surface, 4, 4, [](int u, int v) { return QorVector(u * 0.5, v, 0, 1); });
    QorSurfaceNURBS empty(nullptr);
    struct Case {
        const char* name;
        const QorSurfaceNURBS* surface;
        int mode;
        int levelU;
        int levelV;
        int budget;
        double edge;
        int expectedU;
        int expectedV;
    };
    // A ratio of longest edge to wanted length sets mode 2: 1.0 / 0.1 = 10 gives level 5, and 0.5
    // gives the minimum 1. Lengths of zero or below have no usable ratio and take the maximum. For
    // 1e-300 the ratio is about 1e300, which has to be bounded before it becomes an integer. A
    // budget of 10000 over 16 points is 625 each, whose root is 25, and the expected level is one
    // below that. Without patches there is nothing to refine, so the level is 1.
    const int most = QorSurfaceNURBS::kMaxRenderLevel;
    const Case cases[] = {
        {"fixed levels", &surface, 0, 7, 3, 0, 0, 7, 3},
        {"fixed levels held to the bounds", &surface, 0, 100000, -5, 0, 0, most, 1},
        {"budget 10000 over 16 points", &surface, 1, 0, 0, 10000, 0, 24, 24},
        {"budget without patches", &empty, 1, 0, 0, 10000, 0, 1, 1},
        {"a budget past the bound", &surface, 1, 0, 0, 2147483647, 0, most, most},
        {"edge length 0.1 of 1.0", &surface, 2, 0, 0, 0, 0.1, 5, 5},
        {"edge length 2 of 1.0", &surface, 2, 0, 0, 0, 2.0, 1, 1},
        {"edge length 0", &surface, 2, 0, 0, 0, 0.0, most, most},
        {"a negative edge length", &surface, 2, 0, 0, 0, -1.0, most, most},
        {"a tiny edge length", &surface, 2, 0, 0, 0, 1e-300, most, most},
        {"edge length without patches", &empty, 2, 0, 0, 0, 0.1, 1, 1},
        {"another mode", &surface, 9, 0, 0, 0, 0, 4, 4},
    };
    for (const Case& c : cases) {
        QorSurfaceInfo record(nullptr, QorSurface::kNURBS, "");
        record.SetNURBSQualityMode(c.mode);
        record.SetNURBSLevelU(c.levelU);
        record.SetNURBSLevelV(c.levelV);
        record.SetNURBSBudget(c.budget);
        record.SetNURBSEdgeLength(c.edge);
        int32_t u = 0, v = 0;
        c.surface->GetRenderLevels(record, u, v);
        EXPECT_EQ(u, c.expectedU) << c.name;
        EXPECT_EQ(v, c.expectedV) << c.name;
    }

    // A longest edge of 0.05 against 0.1.
    QorSurfaceNURBS small(nullptr);
    AddGridPatch(small, 4, 4, [](int u, int v) { return QorVector(u * 0.05, v * 0.05, 0, 1); });
    QorSurfaceInfo record(nullptr, QorSurface::kNURBS, "");
    record.SetNURBSQualityMode(2);
    int32_t u = 0, v = 0;
    // The ratio here is 0.5, too small for a whole level, so the result is raised to 1. No edge
    // length is set on this record, so the test also rests on the record's starting value.
    small.GetRenderLevels(record, u, v);
    EXPECT_EQ(u, 1);
}

TEST(QorNURBSRender, TheRenderBuildTessellatesAtTheRecordsLevels) {
    QorSurfaceInfoList list;
    auto* record = new QorSurfaceInfo(&list, QorSurface::kNURBS, "Skin");
    const int32_t id = list.Add(record);
    record->SetNURBSQualityMode(QorSurfaceInfo::kQualityFixed);
    record->SetNURBSLevelU(2);
    record->SetNURBSLevelV(3);
    QorSurfaceNURBS surface(&list);
    // The surface finds its record by this id in the list it was built with; both are needed for
    // the render levels to come from the record.
    surface.SetSurfaceInfoId(id);
    AddGridPatch(surface, 4, 4, FlatGrid);
    // The three shutter builds must agree on levels, mesh kind and id, since a moving surface
    // whose start and end meshes had different triangles could not be matched vertex to vertex.
    for (int shutter = 0; shutter < 3; ++shutter) {
        std::unique_ptr<QorSurface> render(shutter == 0   ? surface.BuildRenderSurfaceAtStart(MatrixIdentity(), 0)
                                           : shutter == 1 ? surface.BuildRenderSurface(MatrixIdentity(), 0)
                                                          : surface.BuildRenderSurfaceAtEnd(MatrixIdentity(), 0));
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->GetKind(), QorSurface::kMesh);
        // (7 - 1) × (10 - 1) cells of two triangles.
        EXPECT_EQ(render->GetTriangleCount(), 108);
        EXPECT_EQ(render->GetSurfaceInfoId(), id);
    }
    // Without a record the defaults apply: level 4 both ways.
    QorSurfaceNURBS unrecorded(nullptr);
    AddGridPatch(unrecorded, 4, 4, FlatGrid);
    const std::unique_ptr<QorSurface> render(unrecorded.BuildRenderSurface(MatrixIdentity(), 0));
    // Level 4 over three spans gives 12 cells a side, with two triangles in each.
    EXPECT_EQ(render->GetTriangleCount(), 2 * 12 * 12);
}

// --- Chunks ---

TEST(QorNURBSChunk, APatchChunkHasItsFieldsInTheirPlaces) {
    const auto surface = TwoPatchSurface();
    const QorNURBSPatch& patch = *surface->GetPatch(0);
    std::vector<uint8_t> bytes = SaveBytes(patch);
    // The fixed part ends at byte 373, followed by one 4-byte index for each of the 16 grid
    // places. The size stored at byte 4, 437, covers the whole chunk with its 8-byte header.
    ASSERT_EQ(bytes.size(), 373u + 4 * 16);
    EXPECT_EQ(U32At(bytes, 0), 0x2321u);
    EXPECT_EQ(I32At(bytes, 4), 437);
    // Four words for U start at byte 8 and four for V at byte 24: degree, knot type, point count
    // and knot count. Only the count 4 + 3 + 1 = 8 is stored, not the knots.
    EXPECT_EQ(I32At(bytes, 8), 3);
    EXPECT_EQ(I32At(bytes, 12), 1);
    EXPECT_EQ(I32At(bytes, 16), 4);
    EXPECT_EQ(I32At(bytes, 20), 8);
    EXPECT_EQ(I32At(bytes, 24), 3);
    EXPECT_EQ(I32At(bytes, 28), 1);
    EXPECT_EQ(I32At(bytes, 32), 4);
    EXPECT_EQ(I32At(bytes, 36), 8);
    EXPECT_EQ(F64At(bytes, 40), 0.0);
    EXPECT_EQ(F64At(bytes, 40 + 16), 1.0);
    // The four placements start at byte 40 and take 80 bytes each: two origins of 8 bytes, then
    // directionS at 16 and directionT at 48, both of four doubles. Channel 2 therefore begins at
    // 200, and its directionT.y lies at 200 + 48 + 8.
    EXPECT_EQ(F64At(bytes, 40 + 2 * 80), 0.5);
    EXPECT_EQ(F64At(bytes, 40 + 2 * 80 + 48 + 8), 2.0);
    EXPECT_EQ(I32At(bytes, 360), 3);
    // The flip is a single byte, so the fields after it start at odd offsets (365, 369, 373) and
    // have to be read bytewise, not through an aligned pointer.
    EXPECT_EQ(bytes[364], 1);
    EXPECT_EQ(I32At(bytes, 365), 4);
    EXPECT_EQ(I32At(bytes, 369), 0x11);
    EXPECT_EQ(I32At(bytes, 373), 0);
    EXPECT_EQ(I32At(bytes, 373 + 4 * 5), 5);
    EXPECT_EQ(I32At(bytes, 373 + 4 * 15), 15);
}

TEST(QorNURBSChunk, TheSurfaceRoundTripsWithKnotsAndSamplesRebuilt) {
    const auto surface = TwoPatchSurface();
    const std::vector<uint8_t> bytes = SaveBytes(*surface);
    int32_t patches = 0;
    for (int i = 0; i < surface->GetPatchCount(); ++i)
        patches += surface->GetPatch(i)->GetSaveSize(0);
    // In order: the 8-byte header, the base surface's part, the point count, 28 points of 48
    // bytes, the patch count, the patches and two editor words. The qualified call to GetSaveSize
    // skips the override and gives the size of the base part alone.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()),
              surface->QorSurface::GetSaveSize(0) + 8 + 4 + 48 * 28 + 4 + patches + 8);
    EXPECT_EQ(U32At(bytes, 0), 0x2320u);
    const size_t countAt = 8 + static_cast<size_t>(surface->QorSurface::GetSaveSize(0));
    EXPECT_EQ(I32At(bytes, countAt), 28);
    EXPECT_EQ(I32At(bytes, bytes.size() - 8), 7);
    EXPECT_EQ(I32At(bytes, bytes.size() - 4), -3);

    QorSurfaceNURBS loaded(nullptr);
    // The target starts with a patch and points of its own, so the comparison fails if Load adds
    // to the old contents instead of replacing them.
    AddGridPatch(loaded, 2, 2, FlatGrid, 1, 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ExpectSameSurface(loaded, *surface);
}

TEST(QorNURBSChunk, GridSizesLevelsDegreesAndIndicesFromAFileAreChecked) {
    const auto surface = TwoPatchSurface();
    const std::vector<uint8_t> good = SaveBytes(*surface);
    // The first patch chunk starts here, and the case offsets below count from this byte, so they
    // match the layout checked in the patch chunk test.
    const size_t patchAt = 8 + static_cast<size_t>(surface->QorSurface::GetSaveSize(0)) + 4 + 48 * 28 + 4;
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // A grid of 5 × 4 needs 16 bytes more than the chunk holds. For nu = 0x40000000, nu * 4 is
    // 2^32, which wraps to 0 in 32 bits, so a size check has to use wider arithmetic. Index 28 is
    // the first past the points 0 to 27. The last two offsets are negative values cast to size_t;
    // unsigned addition wraps, so they land before patchAt, on the patch count and the point
    // count.
    const Case cases[] = {
        {"nu beyond the chunk", 16, 5},
        {"a huge nu", 16, 0x40000000},
        {"a negative nu", 16, 0xFFFFFFFF},
        {"nv beyond the chunk", 32, 0x7FFFFFFF},
        {"a negative degree", 8, 0xFFFFFFFF},
        {"a degree past the bound", 24, 256},
        {"an unknown knot type", 12, 3},
        {"an index past the points", 373 + 4 * 6, 28},
        {"a negative index", 373, 0x80000000},
        {"a patch count past the chunk", static_cast<size_t>(-4), 1000},
        {"a point count past the chunk", static_cast<size_t>(-4 - 4 - 48 * 28), 0x01000000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, patchAt + c.at, c.value);
        auto kept = TwoPatchSurface();
        // This value differs from the one in the file, so a load that copied points before it met
        // the bad field would show up in the comparison with the clone.
        kept->GetControlPoint(0)->x = 42.0;
        const auto before = std::unique_ptr<QorSurfaceNURBS>(kept->Clone());
        EXPECT_EQ(kept->Load(View(bytes), 0), QOR_LOAD_FAILED) << c.name;
        ExpectSameSurface(*kept, *before);
    }
    // Stored levels of 0 or far beyond the bound load, held to 1 .. kMaxLevel.
    for (uint32_t level : {0u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, patchAt + 360, level);
        QorSurfaceNURBS loaded(nullptr);
        ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size())) << level;
        // Levels are corrected where sizes and indices are refused, because any level can be
        // brought into range without changing which points the patch uses. The sample counts
        // follow: 3 * 1 + 1 = 4 and 3 * 256 + 1 = 769.
        EXPECT_EQ(loaded.GetPatch(0)->GetLevel(), level == 0 ? 1 : QorNURBSPatch::kMaxLevel);
        EXPECT_EQ(loaded.GetPatch(0)->GetRows(), level == 0 ? 4 : 769);
    }
    // A foreign surface chunk is passed over and the surface kept.
    std::vector<uint8_t> foreign = good;
    PutU32(foreign, 0, 0x2310u);
    auto kept = TwoPatchSurface();
    // The result is the full chunk size and not a failure, so a reader can step over the chunk and
    // go on with the next.
    EXPECT_EQ(kept->Load(View(foreign), 0), static_cast<int>(good.size()));
    EXPECT_EQ(kept->GetControlPointCount(), 28);
}

TEST(QorNURBSChunk, FuzzedChunksFailCleanlyOrLoadUsableSurfaces) {
    const std::vector<uint8_t> good = SaveBytes(*TwoPatchSurface());
    // The fixed seed gives the same random sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(0x2320u);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        QorSurfaceNURBS surface(nullptr);
        const int result = surface.Load(View(bytes), 0);
        if (result < 0)
            continue;
        ++loaded;
        ASSERT_LE(result, static_cast<int>(bytes.size()));
        for (int i = 0; i < surface.GetPatchCount(); ++i) {
            const QorNURBSPatch& patch = *surface.GetPatch(i);
            // This holds for unsampled patches too, where rows, columns and samples are all zero.
            ASSERT_EQ(patch.GetSamplePoints().size(), static_cast<size_t>(patch.GetRows()) * patch.GetColumns());
            for (int u = 0; u < patch.GetNU(); ++u)
                for (int v = 0; v < patch.GetNV(); ++v)
                    ASSERT_LT(patch.GetControlIndex(u, v), surface.GetControlPointCount());
        }
        // Meshing reads points through the loaded indices, so it exercises them for real. Level 1
        // keeps the 1500 rounds short.
        const std::unique_ptr<QorSurfacePolygonal> mesh(surface.ToPolygonal(1, 1));
        (void)mesh;
        // Chunks record their size ahead of their contents, so a loaded surface must write exactly
        // as many bytes as GetSaveSize announces.
        ASSERT_EQ(static_cast<int>(SaveBytes(surface).size()), surface.GetSaveSize(0));
    }
    // Were every damaged chunk refused, the checks inside the loop would never run and the test
    // would pass without testing them.
    EXPECT_GT(loaded, 0);
}

// --- Copies, transforms, attach ---

TEST(QorNURBSCopy, CopiesHoldTheirOwnPatchesAndMappingChannelsCopyPerPatch) {
    const auto surface = TwoPatchSurface();
    const std::unique_ptr<QorSurfaceNURBS> clone(surface->Clone());
    ExpectSameSurface(*clone, *surface);
    // Equal contents are not enough: with a shared patch, editing one surface would change the
    // other.
    EXPECT_NE(clone->GetPatch(0), surface->GetPatch(0));

    QorSurfaceNURBS target(nullptr);
    AddGridPatch(target, 2, 2, FlatGrid, 1, 1);
    target.CopyFrom(*surface);
    ExpectSameSurface(target, *surface);

    // Copies channel 2 onto channel 0 within each patch. The first patch carries 0.5 and 2.0 over;
    // the second has only defaults on channel 2 and stays at 0, so values do not cross between
    // patches.
    target.CopyMappingChannel(2, 0);
    EXPECT_EQ(target.GetPatch(0)->GetPlacement(0)->originU, 0.5);
    EXPECT_EQ(target.GetPatch(0)->GetPlacement(0)->directionT.y, 2.0);
    EXPECT_EQ(target.GetPatch(1)->GetPlacement(0)->originU, 0.0);
    // Channels run from 0 to 3, so both calls must do nothing. The second names channel 0 as its
    // target, and the last check shows that it kept its value.
    target.CopyMappingChannel(0, 7);
    target.CopyMappingChannel(-1, 0);
    EXPECT_EQ(target.GetPatch(0)->GetPlacement(0)->originU, 0.5);
}

TEST(QorNURBSTransform, PointsAndSamplesMoveAndNormalsAreNotNormalisedAgain) {
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = AddGridPatch(surface, 4, 4, FlatGrid);
    patch->SetFlip(1);
    patch->Tessellate(2);
    surface.GetControlPoint(3)->weight = 0.5;
    // Cleared first because building the patch may already have set it; only then does the check
    // below tell something about Transform.
    surface.SetGeometryChanged(false);
    // The scaling is applied first and the translation after it: point 5 at (1, 1, 0) becomes (2 +
    // 1, 2 + 2, 0 + 3) = (3, 4, 3). In the other order it would be (4, 6, 6).
    surface.Transform(QorMatrix::Multiply(MatrixTranslation(QorVector(1, 2, 3)), MatrixScaling(2, 2, 2)));
    EXPECT_TRUE(surface.IsGeometryChanged());
    ExpectNurbsNear(surface.GetControlPoint(5)->GetPosition(), QorVector(3, 4, 3));
    EXPECT_EQ(surface.GetControlPoint(5)->w, 1.0);
    EXPECT_EQ(surface.GetControlPoint(3)->weight, 0.5);
    ExpectNurbsNear(*patch->GetSamplePoint(6, 6), QorVector(7, 8, 3));
    // With w = 0 the translation has no effect on a normal, but the scaling does, so a unit normal
    // comes out with length 2.
    ExpectNurbsNear(*patch->GetSampleNormal(0, 0), QorVector(0, 0, 2));
    EXPECT_EQ(patch->GetSampleNormal(0, 0)->w, 0.0);

    // The box is taken through the given matrix, whose -3 in z cancels the +3 from the transform.
    // The surface's own points stay where they are.
    const QorBoundingBox box = surface.GetBoundingBox(MatrixTranslation(QorVector(0, 0, -3)));
    ASSERT_TRUE(box.IsValid());
    ExpectNurbsNear(box.GetMinimum(), QorVector(1, 2, 0));
    ExpectNurbsNear(box.GetMaximum(), QorVector(7, 8, 0));
    // The vertex count is that of the control points, 4 * 4, not of the 49 samples.
    EXPECT_EQ(surface.GetVertexCount(), 16);
}

// A second patch whose first row lies on the first patch's last row.
std::unique_ptr<QorSurfaceNURBS> Neighbour() {
    auto other = std::make_unique<QorSurfaceNURBS>(nullptr);
    QorNURBSPatch* patch = AddGridPatch(
        *other, 4, 4, [](int u, int v) { return QorVector(3 + u, v, 0, 1); }, 3, 2, QorNURBSPatch::kClampedKnots,
        QorNURBSPatch::kUniformKnots, 1);
    // Flip, flags and placement are set only so that the attach test can show they are not taken
    // over, while the unequal degrees and knot types show that those are.
    patch->SetFlip(1);
    patch->SetSelectionFlags(4);
    patch->GetPlacement(0)->originU = 9.0;
    return other;
}

TEST(QorNURBSAttach, WeldingMapsOntoTheNearestOwnPointAndKeepsEveryPatch) {
    QorSurfaceNURBS surface(nullptr);
    AddGridPatch(surface, 4, 4, FlatGrid);
    const auto other = Neighbour();
    surface.SetGeometryChanged(false);
    surface.SetSecondChanged(false);
    surface.Attach(*other, true, 1e-6);
    // The neighbour's first row lies on points 12 to 15 and is mapped onto them, so only 12 of its
    // 16 points are added. The first of those, at (1, 0), gets index 16.
    ASSERT_EQ(surface.GetControlPointCount(), 16 + 12);
    ASSERT_EQ(surface.GetPatchCount(), 2);
    const QorNURBSPatch& added = *surface.GetPatch(1);
    EXPECT_EQ(added.GetOwner(), &surface);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(added.GetControlIndex(0, v), 12 + v);
    EXPECT_EQ(added.GetControlIndex(1, 0), 16);
    EXPECT_EQ(added.GetDegreeV(), 2);
    EXPECT_EQ(added.GetKnotTypeV(), QorNURBSPatch::kUniformKnots);
    // The knots are rebuilt for the added patch: uniform, 4 points and degree 2 give 4 + 2 + 1 = 7
    // values.
    EXPECT_EQ(added.GetKnotsV(), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    // Sampled at the default display steps; placements, flip and flags are not taken over.
    EXPECT_EQ(added.GetLevel(), QorSurfaceNURBS::kDefaultDisplaySteps);
    EXPECT_EQ(added.GetRows(), 13);
    EXPECT_EQ(added.GetFlip(), 0);
    EXPECT_EQ(added.GetSelectionFlags(), 0);
    EXPECT_EQ(added.GetPlacement(0)->originU, 0.0);
    EXPECT_TRUE(surface.IsGeometryChanged());
    EXPECT_TRUE(surface.IsSecondChanged());
    EXPECT_NEAR(surface.GetBoundingVolume()->GetMaximum().x, 6.0, 1e-12);

    QorSurfaceNURBS unwelded(nullptr);
    AddGridPatch(unwelded, 4, 4, FlatGrid);
    // Without welding the distance is not used, even one as wide as the spacing of the points: all
    // 16 points are added and the new patch's indices simply move up by 16.
    unwelded.Attach(*other, false, 1.0);
    EXPECT_EQ(unwelded.GetControlPointCount(), 32);
    EXPECT_EQ(unwelded.GetPatch(1)->GetControlIndex(0, 0), 16);
}

TEST(QorNURBSAttach, TheDistanceIsStrictAndTheNearestPointWins) {
    QorSurfaceNURBS surface(nullptr);
    surface.AllocateControlPoints(3);
    surface.GetControlPoint(0)->SetPosition(QorVector(0, 0, 0));
    surface.GetControlPoint(1)->SetPosition(QorVector(1, 0, 0));
    surface.GetControlPoint(2)->SetPosition(QorVector(0.75, 0, 0));
    QorSurfaceNURBS other(nullptr);
    other.AllocateControlPoints(2);
    other.GetControlPoint(0)->SetPosition(QorVector(0.5, 0, 0));
    other.GetControlPoint(1)->SetPosition(QorVector(0.9, 0, 0));
    auto* patch = new QorNURBSPatch(&other);
    patch->SetDegreeU(1);
    // Degree 0 in V lets the grid be a single column, so the patch needs no more than the two
    // points under test.
    patch->SetDegreeV(0);
    patch->AllocateControlGrid(2, 1);
    patch->SetControlIndex(0, 0, 0);
    patch->SetControlIndex(1, 0, 1);
    other.AddPatch(patch);
    surface.Attach(other, true, 0.25);
    // 0.5 lies exactly 0.25 from 0.75: not welded. 0.9 is nearer to 1 than to 0.75.
    ASSERT_EQ(surface.GetControlPointCount(), 4);
    // 0.5, 0.75 and 0.25 are exact in binary, so the distance equals the limit without rounding,
    // and the point is added as number 3. For 0.9 both 1 and 0.75 are in reach, at 0.1 and 0.15,
    // so keeping the last match instead of the nearest would give 2.
    EXPECT_EQ(surface.GetPatch(0)->GetControlIndex(0, 0), 3);
    EXPECT_EQ(surface.GetPatch(0)->GetControlIndex(1, 0), 1);

    // Attaching a surface to itself keeps both sets of patches.
    QorSurfaceNURBS self(nullptr);
    AddGridPatch(self, 4, 4, FlatGrid);
    self.Attach(self, true, 1e-6);
    EXPECT_EQ(self.GetPatchCount(), 2);
    // Each point lies at distance 0 from itself, so nothing is added. The patch list grows while
    // it is also the source, so the number of patches to copy must be fixed beforehand, or the
    // loop would chase its own additions.
    EXPECT_EQ(self.GetControlPointCount(), 16);
    EXPECT_EQ(self.GetPatch(1)->GetControlIndex(2, 3), 11);
}

// The provider lambda captures nothing and so reports through this global: the id of the node it
// was asked about, or -1 when it got none.
int32_t g_stepsAsked = 0;

TEST(QorNURBSAttach, NewPatchesTakeTheOwnerNodesDisplaySteps) {
    QorWorld world(nullptr);
    QorWorldNode* node = scene_test::AddNode(world, world.GetRoot(), "Shell");
    // The surface is built on the node's own list of records, which is how it can reach the node
    // whose display steps apply.
    QorSurfaceNURBS surface(&node->GetSurfaceInfos());
    AddGridPatch(surface, 4, 4, FlatGrid);
    QorSurfaceNURBS::SetDisplayStepsProvider([](const QorWorldNode* owner) -> int32_t {
        g_stepsAsked = owner != nullptr ? owner->GetId() : -1;
        return 8;
    });
    surface.Attach(*Neighbour(), true, 1e-6);
    // The provider is shared by all surfaces, so it is reset here; otherwise later tests that
    // attach a patch would get level 8 instead of the default.
    QorSurfaceNURBS::SetDisplayStepsProvider(nullptr);
    EXPECT_EQ(g_stepsAsked, node->GetId());
    EXPECT_EQ(surface.GetPatch(1)->GetLevel(), 8);
    EXPECT_EQ(surface.GetPatch(1)->GetRows(), 25);
}

// --- Grid interpolation ---

// Heights that depend on the row and the column separately, so that every column has the same
// chord lengths along U and every row the same along V.
QorVector GridPoint(int i, int j) {
    // The tables allow i from 0 to 4 and j from 0 to 3. Spacing is uneven on purpose, so that
    // parameters taken by chord length differ from evenly spaced ones.
    const double x[] = {0, 1, 3, 4, 6};
    const double y[] = {0, 2, 3, 5};
    const double zu[] = {0, 0.5, -0.25, 1, 0};
    const double zv[] = {0, 1, 0.5, 0};
    return QorVector(x[i], y[j], zu[i] + zv[j], 1.0);
}

// Sums the distances between neighbours and divides by the total, so the result runs from 0 to 1.
// Along U the first step is √(1² + 0.5²) ≈ 1.118 of about 7.091, giving 0.158 where even spacing
// would give 0.25. The points must not all coincide, or the total is zero.
std::vector<double> ChordParameters(int count, const std::function<QorVector(int)>& point) {
    std::vector<double> parameters(static_cast<size_t>(count), 0.0);
    double total = 0.0;
    for (int i = 1; i < count; ++i) {
        total += QorVector::Subtract(point(i), point(i - 1)).Length();
        parameters[static_cast<size_t>(i)] = total;
    }
    for (double& parameter : parameters)
        parameter /= total;
    return parameters;
}

TEST(QorNURBSInterpolate, TheSurfacePassesThroughTheGrid) {
    const int m = 5, n = 4, p = 3, q = 2;
    std::vector<QorVector> grid;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            grid.push_back(GridPoint(i, j));
    // InterpolateGrid overwrites its input with the control points, so the points to pass through
    // are kept apart.
    const std::vector<QorVector> data = grid;
    ASSERT_TRUE(QorSurfaceNURBS::InterpolateGrid(grid.data(), m, n, p, q, 1, 1));

    // One column and one row are enough to get the parameters, because GridPoint gives every
    // column the same chords along U and every row the same along V.
    const std::vector<double> pu = ChordParameters(m, [](int i) { return GridPoint(i, 0); });
    const std::vector<double> pv = ChordParameters(n, [](int j) { return GridPoint(0, j); });
    const QorCurveAlgorithms algorithms;
    std::vector<double> ku(m + p + 1), kv(n + q + 1);
    ASSERT_TRUE(algorithms.AveragedKnots(pu.data(), m, p, ku.data()));
    ASSERT_TRUE(algorithms.AveragedKnots(pv.data(), n, q, kv.data()));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            std::vector<double> nu(m), nv(n);
            // The parameters are scaled from 0 .. 1 to 0 .. m - 1, here 0 to 4 in U and 0 to 3 in
            // V, to fit the averaged knots. The function takes the order, which is the degree plus
            // one.
            algorithms.BasisFunctions(ku.data(), m, p + 1, (m - 1) * pu[static_cast<size_t>(i)], nu.data());
            algorithms.BasisFunctions(kv.data(), n, q + 1, (n - 1) * pv[static_cast<size_t>(j)], nv.data());
            QorVector point(0, 0, 0);
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < n; ++b)
                    point = QorVector::Add(point,
                                           QorVector::Scale(grid[static_cast<size_t>(a * n + b)],
                                                            nu[static_cast<size_t>(a)] * nv[static_cast<size_t>(b)]));
            // The sum over all control points, weighted by the product of both bases, must return
            // the original point. The tolerance leaves room for the rounding of the equations
            // solved in each direction.
            ExpectNurbsNear(point, data[static_cast<size_t>(i * n + j)], 1e-9);
        }
    }
    for (const QorVector& control : grid)
        EXPECT_EQ(control.w, 1.0);
}

TEST(QorNURBSInterpolate, OpenAndClosedDirectionsGiveFiniteControlPoints) {
    for (int typeU : {0, 1, 2}) {
        for (int typeV : {0, 1, 2}) {
            std::vector<QorVector> grid;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 4; ++j)
                    grid.push_back(GridPoint(i, j));
            // Covers all nine pairs of knot types, since each direction is handled by its own
            // type. Only finite values are asked for, which a singular system or a division by
            // zero would spoil.
            ASSERT_TRUE(QorSurfaceNURBS::InterpolateGrid(grid.data(), 5, 4, 3, 2, typeU, typeV)) << typeU << typeV;
            for (const QorVector& control : grid)
                EXPECT_TRUE(FiniteNurbs(control));
        }
    }
}

TEST(QorNURBSInterpolate, DegenerateGridsAreRefusedUnchanged) {
    struct Case {
        const char* name;
        int m;
        int n;
        int p;
        int q;
        int typeU;
        int typeV;
        bool coincident;
    };
    // With coincident points the total chord length is zero, and a single row or column has no
    // chord at all, so no parameters can be formed. The other cases have good points and fail on
    // degree or knot type alone.
    const Case cases[] = {
        {"every point at one place", 4, 4, 3, 3, 1, 1, true},
        {"a single row", 1, 4, 1, 3, 1, 1, false},
        {"a single column", 4, 1, 3, 1, 0, 0, false},
        {"degree 0", 4, 4, 0, 3, 1, 1, false},
        {"a degree past the bound", 4, 4, 3, 1000, 1, 1, false},
        {"an unknown knot type", 4, 4, 3, 3, 1, 4, false},
    };
    for (const Case& c : cases) {
        std::vector<QorVector> grid;
        for (int i = 0; i < c.m * c.n; ++i)
            grid.push_back(c.coincident ? QorVector(1, 1, 1, 1) : QorVector(i, i * i, 0, 1));
        const std::vector<QorVector> before = grid;
        EXPECT_FALSE(QorSurfaceNURBS::InterpolateGrid(grid.data(), c.m, c.n, c.p, c.q, c.typeU, c.typeV)) << c.name;
        // The grid is worked on in place, so a refusal must come before the first write; the zero
        // tolerance would show even a slight change.
        for (size_t i = 0; i < grid.size(); ++i)
            ExpectNurbsNear(grid[i], before[i], 0.0);
    }
    // Open directions need no distances: coincident points interpolate to themselves.
    std::vector<QorVector> stacked(16, QorVector(1, 1, 1, 1));
    // The basis functions sum to one at each parameter, so equal control points reproduce the
    // constant data, and the solution is the input itself up to rounding.
    ASSERT_TRUE(QorSurfaceNURBS::InterpolateGrid(stacked.data(), 4, 4, 3, 3, 0, 0));
    for (const QorVector& control : stacked)
        ExpectNurbsNear(control, QorVector(1, 1, 1), 1e-12);
}

} // namespace
