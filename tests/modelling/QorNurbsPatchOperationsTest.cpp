// The patch operations of the NURBS editor on a surface of their own: what each changes, what it
// leaves alone, and when it answers that it changed nothing.

#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "modelling/nurbs/QorNurbsPatchOperations.h"
#include "scene/QorControlPoint.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace P = QorNurbsPatchOperations;
namespace NSel = QorNurbsEditSelection;

// nu × nv points at (u, v, 0), point (u, v) at index u nv + v; one patch per
// entry of starts, each a 3 × 3 window of the grid starting at column start.
struct Sheet {
    // The operations take the surface directly, so no node, editor or history is set up around it.
    QorSurfaceNURBS surface{nullptr};

    // The starts may overlap: Sheet(3, 5, {0, 2}) gives patches on columns 0 to 2 and 2 to 4,
    // which share column 2. A start plus patchNv must not exceed nv, or the indices run on into
    // the next row of points.
    Sheet(int32_t nu, int32_t nv, std::initializer_list<int32_t> starts, int32_t patchNv = 3) {
        // The outer loop runs over u, so points are pushed in the order of the index u nv + v that
        // the patch grids below count on.
        for (int32_t u = 0; u < nu; ++u) {
            for (int32_t v = 0; v < nv; ++v) {
                QorControlPoint point;
                point.SetPosition(QorVector(u, v, 0.0, 1.0));
                surface.GetControlPoints().push_back(point);
            }
        }
        for (int32_t start : starts) {
            auto* patch = new QorNURBSPatch(&surface);
            patch->SetDegreeU(2);
            patch->SetDegreeV(2);
            patch->AllocateControlGrid(nu, patchNv);
            // For example, with nv 5 and start 2 the grid entry (1, 0) names point 1 * 5 + 2 + 0 =
            // 7.
            for (int32_t u = 0; u < nu; ++u)
                for (int32_t v = 0; v < patchNv; ++v)
                    patch->SetControlIndex(u, v, u * nv + start + v);
            surface.AddPatch(patch);
        }
    }
    // The index is a place in the surface's present list, so after a deletion the same number can
    // name another patch. It is not checked here and must be below GetPatchCount().
    QorNURBSPatch& Patch(int32_t i) { return *surface.GetPatch(i); }
    // Clears the patch selection first, so the list given is the whole selection and an empty list
    // leaves no patch selected.
    void Select(std::initializer_list<int32_t> patches) {
        NSel::ApplyToAll(surface, NSel::kPatches, NSel::kUnselectAll);
        for (int32_t i : patches)
            NSel::SetSelected(Patch(i), true);
    }
    // Flattens the grid row by row: entry (u, v) lands at u * GetNV() + v, so in a 3 × 3 grid the
    // corner (2, 2) is element 8.
    std::vector<int32_t> Grid(int32_t i) {
        std::vector<int32_t> grid;
        for (int32_t u = 0; u < Patch(i).GetNU(); ++u)
            for (int32_t v = 0; v < Patch(i).GetNV(); ++v)
                grid.push_back(Patch(i).GetControlIndex(u, v));
        return grid;
    }
};

// An empty sample list counts as a failure. Without that, a tessellation that produced no points
// would pass.
bool AllFinite(const QorNURBSPatch& patch) {
    for (const QorVector& p : patch.GetSamplePoints())
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return !patch.GetSamplePoints().empty();
}

// A clamped vector has points + degree + 1 knots, with the end values repeated degree + 1 times
// and steps of 1 between them. Five points of degree 2 give 8 knots: three 0s, then 1 and 2, then
// three 3s.
TEST(QorNurbsPatchOperations, AKnotTypeChangeGivesTheClampedKnotVectors) {
    struct Case {
        int32_t points;
        int32_t degree;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {5, 2, {0, 0, 0, 1, 2, 3, 3, 3}},
        {4, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 1, {0, 0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        Sheet sheet(c.points, 3, {0});
        sheet.Select({0});
        sheet.Patch(0).SetDegreeU(c.degree);
        // A new patch is clamped already, so it is made uniform first. Otherwise the call below
        // would have nothing to change and would answer false.
        sheet.Patch(0).SetKnotTypeU(QorNURBSPatch::kUniformKnots);
        EXPECT_TRUE(P::SetKnotType(sheet.surface, P::kU, QorNURBSPatch::kClampedKnots));
        // Setting the type it has already changes nothing.
        EXPECT_FALSE(P::SetKnotType(sheet.surface, P::kU, QorNURBSPatch::kClampedKnots));
        sheet.Patch(0).BuildKnots();
        EXPECT_EQ(sheet.Patch(0).GetKnotsU(), c.knots) << c.points << " points, degree " << c.degree;
        EXPECT_EQ(sheet.Patch(0).GetKnotTypeV(), QorNURBSPatch::kClampedKnots);
    }
    Sheet sheet(3, 3, {0});
    sheet.Select({0});
    EXPECT_TRUE(P::SetKnotType(sheet.surface, P::kV, QorNURBSPatch::kClosedKnots));
    EXPECT_EQ(sheet.Patch(0).GetKnotTypeV(), QorNURBSPatch::kClosedKnots);
    EXPECT_EQ(sheet.Patch(0).GetKnotTypeU(), QorNURBSPatch::kClampedKnots);
    // 3 lies outside the range 0 to 2 that the seeded runs draw knot types from, and it is
    // answered as no change.
    EXPECT_FALSE(P::SetKnotType(sheet.surface, P::kV, 3));
}

TEST(QorNurbsPatchOperations, DegreesStepFromEachPatchsOwnValueWithinOneToEight) {
    Sheet sheet(3, 5, {0, 2});
    sheet.Select({0, 1});
    sheet.Patch(0).SetDegreeU(8);
    sheet.Patch(1).SetDegreeU(3);
    // One patch that can step is enough for true: patch 0 stays at the upper limit of 8 while
    // patch 1 goes from 3 to 4.
    EXPECT_TRUE(P::StepDegree(sheet.surface, P::kU, 1));
    EXPECT_EQ(sheet.Patch(0).GetDegreeU(), 8);
    EXPECT_EQ(sheet.Patch(1).GetDegreeU(), 4);
    // With only the patch at the limit selected, the same step changes nothing and answers false.
    sheet.Select({0});
    EXPECT_FALSE(P::StepDegree(sheet.surface, P::kU, 1));
    // The lower limit works the same way: 1 refuses a step down but takes one up. Patch 1 is not
    // selected now and keeps the V degree of 2 that Sheet gave it.
    sheet.Patch(0).SetDegreeV(1);
    EXPECT_FALSE(P::StepDegree(sheet.surface, P::kV, -1));
    EXPECT_TRUE(P::StepDegree(sheet.surface, P::kV, 1));
    EXPECT_EQ(sheet.Patch(0).GetDegreeV(), 2);
    EXPECT_EQ(sheet.Patch(1).GetDegreeV(), 2);
}

TEST(QorNurbsPatchOperations, ADegreeAboveTheGridSizeTessellatesToFinitePoints) {
    for (int32_t type : {QorNURBSPatch::kUniformKnots, QorNURBSPatch::kClampedKnots, QorNURBSPatch::kClosedKnots}) {
        Sheet sheet(4, 4, {0}, 4);
        sheet.Select({0});
        sheet.Patch(0).SetKnotTypeU(type);
        // Starts one below the limit, so that the operation itself brings the degree to 8, twice
        // the number of points in that direction.
        sheet.Patch(0).SetDegreeU(7);
        ASSERT_TRUE(P::StepDegree(sheet.surface, P::kU, 1));
        ASSERT_EQ(sheet.Patch(0).GetDegreeU(), 8);
        sheet.Patch(0).BuildKnots();
        // The knot vector simply grows.
        EXPECT_EQ(sheet.Patch(0).GetKnotCountU(), (type == QorNURBSPatch::kClosedKnots ? 12 : 4) + 9) << type;
        // Finite samples are asked for at several levels, since a degree this far above the grid
        // size leaves knot spans where a careless basis evaluation could divide by zero.
        for (int32_t level : {1, 4, 8}) {
            sheet.Patch(0).Tessellate(level);
            EXPECT_TRUE(AllFinite(sheet.Patch(0))) << "knot type " << type << ", level " << level;
        }
    }
}

TEST(QorNurbsPatchOperations, ReversingSwapsTheGridAndKeepsTheMiddleOfAnOddOne) {
    Sheet sheet(3, 5, {0, 2});
    sheet.Select({0});
    // The 3 × 3 grid over five columns reads 0 1 2, 5 6 7, 10 11 12. Reversing U makes the first
    // row 10 11 12 and leaves 5 6 7 in place. Reversing V after that puts 12, the old element 8,
    // at (0, 0), while the centre stays 6.
    const std::vector<int32_t> before = sheet.Grid(0);
    // A copy, to show later that reversing rearranges the indices in the grid and does not move
    // the points that other patches may share.
    const std::vector<QorControlPoint> points = sheet.surface.GetControlPoints();
    ASSERT_TRUE(P::Reverse(sheet.surface, P::kU));
    for (int32_t v = 0; v < 3; ++v) {
        EXPECT_EQ(sheet.Patch(0).GetControlIndex(0, v), before[static_cast<size_t>(6 + v)]);
        EXPECT_EQ(sheet.Patch(0).GetControlIndex(1, v), before[static_cast<size_t>(3 + v)]) << "the middle row";
        EXPECT_EQ(sheet.Patch(0).GetControlIndex(2, v), before[static_cast<size_t>(v)]);
    }
    ASSERT_TRUE(P::Reverse(sheet.surface, P::kV));
    EXPECT_EQ(sheet.Patch(0).GetControlIndex(0, 0), before[8]);
    EXPECT_EQ(sheet.Patch(0).GetControlIndex(1, 1), before[4]);
    // Reversing a direction twice restores it, and the two directions are independent, so one more
    // call for each gives the first grid back.
    P::Reverse(sheet.surface, P::kU);
    P::Reverse(sheet.surface, P::kV);
    EXPECT_EQ(sheet.Grid(0), before);
    // The unselected patch and the points themselves stay as they were.
    EXPECT_EQ(sheet.Grid(1), (Sheet(3, 5, {0, 2}).Grid(1)));
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(sheet.surface.GetControlPoints()[i].x, points[i].x) << i;

    // A single row has nothing to swap.
    Sheet row(1, 3, {0});
    row.Select({0});
    // The answer depends on the direction: this grid has one row in U but three columns in V, so
    // only the V reversal has something to swap.
    EXPECT_FALSE(P::Reverse(row.surface, P::kU));
    EXPECT_TRUE(P::Reverse(row.surface, P::kV));
}

TEST(QorNurbsPatchOperations, FlipAndDeleteWorkOnEverySelectedPatch) {
    Sheet sheet(3, 7, {0, 2, 4});
    sheet.Select({0, 1});
    ASSERT_TRUE(P::FlipNormals(sheet.surface));
    EXPECT_EQ(sheet.Patch(0).GetFlip(), 1);
    EXPECT_EQ(sheet.Patch(1).GetFlip(), 1);
    EXPECT_EQ(sheet.Patch(2).GetFlip(), 0);
    // Flipping toggles, so a second call on the same selection returns the flags to 0.
    ASSERT_TRUE(P::FlipNormals(sheet.surface));
    EXPECT_EQ(sheet.Patch(0).GetFlip(), 0);

    // Patch 2 is the only survivor and moves to index 0, so its grid is saved now to recognise it
    // after the deletion.
    const std::vector<int32_t> last = sheet.Grid(2);
    ASSERT_TRUE(P::DeleteSelected(sheet.surface));
    ASSERT_EQ(sheet.surface.GetPatchCount(), 1);
    EXPECT_EQ(sheet.Grid(0), last);
    // Deleting patches leaves the points alone: all 3 * 7 = 21 remain, although columns 0 to 3 no
    // longer belong to a patch.
    EXPECT_EQ(sheet.surface.GetControlPointCount(), 21);
}

TEST(QorNurbsPatchOperations, NothingSelectedChangesNothing) {
    Sheet sheet(3, 5, {0, 2});
    sheet.Select({});
    // The patches start clamped, so uniform would be a real change, and the false answer can only
    // come from the empty selection.
    EXPECT_FALSE(P::SetKnotType(sheet.surface, P::kU, QorNURBSPatch::kUniformKnots));
    EXPECT_FALSE(P::StepDegree(sheet.surface, P::kU, 1));
    EXPECT_FALSE(P::FlipNormals(sheet.surface));
    EXPECT_FALSE(P::Reverse(sheet.surface, P::kU));
    EXPECT_FALSE(P::Reverse(sheet.surface, P::kV));
    EXPECT_FALSE(P::DeleteSelected(sheet.surface));
    EXPECT_FALSE(P::StepPatchIndex(sheet.surface, 1));
    EXPECT_EQ(sheet.surface.GetPatchCount(), 2);
    EXPECT_EQ(sheet.Patch(0).GetKnotTypeU(), QorNURBSPatch::kClampedKnots);
}

TEST(QorNurbsPatchOperations, ThePatchIndexStepsWithinTheListFromTheOnlySelectedPatch) {
    Sheet sheet(3, 7, {0, 2, 4});
    sheet.Select({1});
    // The selected index goes from 1 to 2, the last of three, and then refuses to go on. Two steps
    // down bring it to 0, where the next is refused as well. A refused step leaves the selection
    // as it was.
    EXPECT_TRUE(P::StepPatchIndex(sheet.surface, 1));
    EXPECT_EQ(NSel::GetSingleSelectedPatch(sheet.surface), 2);
    EXPECT_FALSE(P::StepPatchIndex(sheet.surface, 1));
    EXPECT_EQ(NSel::GetSingleSelectedPatch(sheet.surface), 2);
    EXPECT_TRUE(P::StepPatchIndex(sheet.surface, -1));
    EXPECT_TRUE(P::StepPatchIndex(sheet.surface, -1));
    EXPECT_FALSE(P::StepPatchIndex(sheet.surface, -1));
    EXPECT_EQ(NSel::GetSingleSelectedPatch(sheet.surface), 0);
    // Two selected patches give no single index to start from, so the step is refused.
    sheet.Select({0, 2});
    EXPECT_FALSE(P::StepPatchIndex(sheet.surface, 1));
}

// A closed-looking grid that names a point twice: the later entry is the one shown and stepped from.
TEST(QorNurbsPatchOperations, TheGridEntryOfARepeatedPointIsTheLaterOne) {
    Sheet sheet(3, 3, {0});
    QorNURBSPatch& patch = sheet.Patch(0);
    // The grid held 0 to 8 in order. Point 0 now stands at (0, 0), (0, 2) and (2, 0), and points 2
    // and 6 are in no entry. The last place in row order, (2, 0), is the one found.
    patch.SetControlIndex(0, 2, 0);
    patch.SetControlIndex(2, 0, 0);
    int32_t u = -1;
    int32_t v = -1;
    ASSERT_TRUE(P::FindGridEntry(patch, 0, u, v));
    EXPECT_EQ(u, 2);
    EXPECT_EQ(v, 0);
    // A failed search leaves u and v alone: the steps below still start from (2, 0).
    EXPECT_FALSE(P::FindGridEntry(patch, 2, u, v));

    // With two points selected there is no single one, which is answered by -1. The next grid step
    // replaces both with the point it reaches.
    NSel::SetSelected(*sheet.surface.GetControlPoint(0), true);
    NSel::SetSelected(*sheet.surface.GetControlPoint(4), true);
    EXPECT_EQ(P::GetSingleSelectedPoint(sheet.surface), -1);
    EXPECT_TRUE(P::StepGridEntry(sheet.surface, patch, u, v, P::kV, 1));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(P::GetSingleSelectedPoint(sheet.surface), patch.GetControlIndex(2, 1));
    // Row 2 is the last, so the step is refused and u stays. The step back then reaches (1, 1),
    // which is point 4.
    EXPECT_FALSE(P::StepGridEntry(sheet.surface, patch, u, v, P::kU, 1));
    EXPECT_EQ(u, 2);
    EXPECT_TRUE(P::StepGridEntry(sheet.surface, patch, u, v, P::kU, -1));
    EXPECT_EQ(P::GetSingleSelectedPoint(sheet.surface), patch.GetControlIndex(1, 1));

    // Point indices run from 0 to 8 here, so 8 cannot go up. The step down changes index in place
    // and leaves point 7 as the only one selected.
    int32_t index = 8;
    EXPECT_FALSE(P::StepPointIndex(sheet.surface, index, 1));
    EXPECT_TRUE(P::StepPointIndex(sheet.surface, index, -1));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(P::GetSingleSelectedPoint(sheet.surface), 7);
}

// NaN fails every ordered comparison, so a test for weight <= 0 alone would let it through, and
// infinity is greater than zero. Both rows call for a finiteness check beside the sign. The row of
// 1e-9 shows that a tiny positive weight is not rounded away.
TEST(QorNurbsPatchOperations, OnlyFinitePositiveWeightsAreValid) {
    const struct {
        double weight;
        bool valid;
    } cases[] = {{1.0, true},
                 {1e-9, true},
                 {3.0, true},
                 {0.0, false},
                 {-0.0, false},
                 {-2.0, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(P::IsValidWeight(c.weight), c.valid) << c.weight;
}

// Seeded runs of random operations keep every grid index a point of the surface, every degree
// within 1 .. 8 and every sample finite.
TEST(QorNurbsPatchOperations, SeededOperationRunsKeepPatchesSampleable) {
    // The seed is fixed and the draws are reduced with %, not with a library distribution, whose
    // results may differ between implementations. A failing run can so be repeated from its run
    // number.
    std::mt19937 random(95);
    for (int run = 0; run < 40; ++run) {
        Sheet sheet(3, 9, {0, 2, 4, 6});
        for (int step = 0; step < 30; ++step) {
            // Each step draws a new selection, so operations meet none, some or all of the patches
            // selected.
            for (int32_t i = 0; i < sheet.surface.GetPatchCount(); ++i)
                NSel::SetSelected(sheet.Patch(i), random() % 2 == 0);
            const int32_t direction = static_cast<int32_t>(random() % 2);
            switch (random() % 7) {
            case 0:
                P::SetKnotType(sheet.surface, direction, static_cast<int32_t>(random() % 3));
                break;
            case 1:
                P::StepDegree(sheet.surface, direction, random() % 2 == 0 ? 1 : -1);
                break;
            case 2:
                P::FlipNormals(sheet.surface);
                break;
            case 3:
                P::Reverse(sheet.surface, direction);
                break;
            case 4:
                // Deletes on only a quarter of its draws. With a deletion on every one, the sheets
                // would soon be empty and the checks after the loop would have no patch to look
                // at.
                if (random() % 4 == 0)
                    P::DeleteSelected(sheet.surface);
                break;
            case 5:
                P::StepPatchIndex(sheet.surface, random() % 2 == 0 ? 1 : -1);
                break;
            // The remaining draw, 6, raises a degree once more. This tilts the runs towards high
            // degrees on grids of only 3 × 3 points, the hard case for sampling.
            default:
                P::StepDegree(sheet.surface, direction, 1);
                break;
            }
        }
        // 3 * 9 = 27 points, the same as at the start: none of the operations adds or removes one,
        // whatever happened to the patches.
        EXPECT_EQ(sheet.surface.GetControlPointCount(), 27);
        for (int32_t i = 0; i < sheet.surface.GetPatchCount(); ++i) {
            QorNURBSPatch& patch = sheet.Patch(i);
            EXPECT_GE(patch.GetDegreeU(), 1);
            EXPECT_LE(patch.GetDegreeU(), 8);
            EXPECT_GE(patch.GetDegreeV(), 1);
            EXPECT_LE(patch.GetDegreeV(), 8);
            for (int32_t index : sheet.Grid(i)) {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, 27);
            }
            // The knots are rebuilt before sampling, because the steps may have changed the degree
            // and the knot type since the patch was made.
            patch.BuildKnots();
            patch.Tessellate(4);
            EXPECT_TRUE(AllFinite(patch)) << "run " << run << ", patch " << i;
        }
    }
}

} // namespace
