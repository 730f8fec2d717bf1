// The curves editor's operations on a Curves resource: what each does to the curves, and that each
// reports no change where it changes nothing.

#include "CurveTestSupport.h"
#include "scene/QorCurveEditOperations.h"
#include "scene/QorCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using curve_test::P;
namespace Op = QorCurveEditOperations;

// The tests set this same bit on curves, control points, spans and knots, so a single constant
// serves all four kinds of selection.
constexpr uint32_t kSel = QorControlPoint::kFlagSelected;

// Returns a bare pointer that the caller must place: most tests hand it to AddCurve, and
// AttachChecksTheSelectedEnd wraps it in a unique_ptr. Spans are rebuilt here because the tests go
// on to count them or set flags on them.
QorCurve* NewCurve(const std::vector<QorVector>& points, int knotType = QorCurve::kClampedKnots, int degree = 1) {
    QorCurve* curve = curve_test::MakeCurve(points, degree, knotType).release();
    curve->RebuildSpans();
    return curve;
}

// Six points 0 .. 5 along x.
std::vector<QorVector> PointRow(int count, double y = 0.0) {
    // Each point's x equals its index, so a list of x values after an operation shows which
    // original point ended up where.
    std::vector<QorVector> points;
    for (int i = 0; i < count; ++i)
        points.push_back(P(i, y));
    return points;
}

std::vector<double> Xs(const QorCurve& curve) {
    std::vector<double> xs;
    for (int i = 0; i < curve.GetControlPointCount(); ++i)
        xs.push_back(curve.ControlPointAt(i).x);
    return xs;
}

std::vector<int> SelectedPoints(const QorCurve& curve) {
    std::vector<int> found;
    for (int i = 0; i < curve.GetControlPointCount(); ++i)
        if ((curve.ControlPointAt(i).flags & kSel) != 0)
            found.push_back(i);
    return found;
}

void SelectPoints(QorCurve& curve, const std::vector<int>& indices) {
    // Old flags are cleared first, so the given list becomes the whole selection and an empty list
    // deselects every point. SelectSpans differs: it only adds to what is already selected.
    for (int i = 0; i < curve.GetControlPointCount(); ++i)
        curve.GetControlPointPtr(i)->flags &= ~kSel;
    for (int i : indices)
        curve.GetControlPointPtr(i)->flags |= kSel;
}

void SelectSpans(QorCurve& curve, const std::vector<int>& indices) {
    for (int i : indices)
        curve.GetSpanPtr(i)->flags |= kSel;
}

class CurveOps : public ::testing::Test {
protected:
    QorCurves curves{nullptr, -1};
    // The curve is looked up by index on every call. A reference kept from before an operation
    // that deletes, splits or joins curves must not be used afterwards; call this again instead.
    QorCurve& Curve(int i) { return *curves.GetCurve(i); }
};

TEST_F(CurveOps, TargetsAreTheSelectedCurvesAndTheCurrentOne) {
    for (int i = 0; i < 4; ++i)
        curves.AddCurve(NewCurve(PointRow(2, i)));
    Curve(1).SetFlags(kSel);
    Curve(3).SetFlags(kSel);
    // Curve 2 is current but not selected, and curve 0 is neither. The result follows the order in
    // the resource, so the current curve comes between the two selected ones and not first.
    const std::vector<QorCurve*> targets = Op::Targets(curves, 2);
    EXPECT_EQ(targets, (std::vector<QorCurve*>{&Curve(1), &Curve(2), &Curve(3)}));
    // Index -1 means no current curve, which leaves just the two selected ones.
    EXPECT_TRUE(Op::Targets(curves, -1).size() == 2);
}

TEST_F(CurveOps, FieldChangesReportOnlyRealChanges) {
    curves.AddCurve(NewCurve(PointRow(4), QorCurve::kClampedKnots, 2));
    const std::vector<QorCurve*> t = Op::Targets(curves, 0);
    // NewCurve already made the curve clamped, so setting the same type again counts as no change.
    EXPECT_FALSE(Op::SetKnotType(t, QorCurve::kClampedKnots));
    EXPECT_TRUE(Op::SetKnotType(t, QorCurve::kClosedKnots));
    EXPECT_EQ(Curve(0).GetKnotType(), QorCurve::kClosedKnots);
    EXPECT_FALSE(Op::SetParametrization(t, QorCurve::kUniform));
    EXPECT_TRUE(Op::SetParametrization(t, QorCurve::kCentripetal));
    EXPECT_FALSE(Op::SetDegree(t, 2));
    // Degrees 0 and 9 are refused outright, not clamped to the nearest allowed value, so the
    // degree read below is still 2.
    EXPECT_FALSE(Op::SetDegree(t, 0));
    EXPECT_FALSE(Op::SetDegree(t, 9));
    EXPECT_EQ(Curve(0).GetDegree(), 2);
    // Degree stays but a selected knot is let go: that is a change.
    Curve(0).GetKnotPtr(2)->flags |= kSel;
    EXPECT_TRUE(Op::SetDegree(t, 2));
    EXPECT_EQ(Curve(0).GetKnotPtr(2)->flags & kSel, 0u);
    EXPECT_TRUE(Op::SetDegree(t, 3));
    EXPECT_EQ(Curve(0).GetDegree(), 3);
}

TEST_F(CurveOps, ReverseKeepsEachPointsWeightAndFlags) {
    curves.AddCurve(NewCurve(PointRow(3)));
    // Weight and selection mark the point at x = 0. After the reversal both must be found at index
    // 2, together with that x, and not stay behind at index 0.
    Curve(0).GetControlPointPtr(0)->weight = 3.0;
    SelectPoints(Curve(0), {0});
    EXPECT_TRUE(Op::ReverseCurves(Op::Targets(curves, 0)));
    EXPECT_EQ(Xs(Curve(0)), (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(Curve(0).ControlPointAt(2).weight, 3.0);
    EXPECT_EQ(SelectedPoints(Curve(0)), (std::vector<int>{2}));
    // One point reads the same both ways.
    curves.AddCurve(NewCurve({P(1, 1)}));
    EXPECT_FALSE(Op::ReverseCurve(Curve(1)));
}

TEST_F(CurveOps, FlattenChangesOnlyTheBentCurveAndKeepsItWhereItLies) {
    // These points lie on one straight line, so the cross product of successive edges is zero and
    // gives no normal to flatten along. The curve must come through unchanged even though it is
    // among the targets.
    curves.AddCurve(NewCurve({P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(3, 3, 3)}));
    const double bent[4][3] = {{10, 10, 10}, {11, 10, 10.2}, {11, 11, 9.9}, {10, 11.5, 10.3}};
    std::vector<QorVector> points;
    for (const auto& p : bent)
        points.push_back(P(p[0], p[1], p[2]));
    curves.AddCurve(NewCurve(points));
    Curve(0).SetFlags(kSel);
    Curve(1).SetFlags(kSel);
    // Taken before the operation, so the comparison below is exact equality with the untouched
    // values, without a tolerance.
    const std::vector<double> straight = Xs(Curve(0));

    EXPECT_TRUE(Op::FlattenCurves(Op::Targets(curves, -1)));
    EXPECT_EQ(Xs(Curve(0)), straight);

    // The normal the bends give, from the flattened points, and every point on one plane with it.
    const QorCurve& c = Curve(1);
    const auto at = [&](int i) {
        return QorVector(c.ControlPointAt(i).x, c.ControlPointAt(i).y, c.ControlPointAt(i).z);
    };
    // The normal comes from the first two edges, so points 0 to 2 lie on its plane by
    // construction. Point 3 is the one whose distance really shows that the curve became flat.
    const QorVector n =
        QorVector::Cross(QorVector::Subtract(at(1), at(0)), QorVector::Subtract(at(2), at(1))).Normalized();
    QorVector mean;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(QorVector::Dot(n, QorVector::Subtract(at(i), at(0))), 0.0, 1e-9) << i;
        mean.AddTo(at(i));
    }
    // The mean stays: the curve did not jump towards the origin.
    EXPECT_NEAR(mean.x / 4, 10.5, 1e-9);
    // The expected values are the averages of the input coordinates: for y, (10 + 10 + 11 + 11.5)
    // / 4 = 10.625, and for z, (10 + 10.2 + 9.9 + 10.3) / 4 = 10.1.
    EXPECT_NEAR(mean.y / 4, 10.625, 1e-9);
    EXPECT_NEAR(mean.z / 4, 10.1, 1e-9);
    // Flat already: nothing more to do.
    EXPECT_FALSE(Op::FlattenCurve(Curve(1)));
}

TEST_F(CurveOps, PointStepsWeightsSplitAndDelete) {
    curves.AddCurve(NewCurve(PointRow(4)));
    QorCurve& c = Curve(0);
    SelectPoints(c, {0});
    // Stepping stops at either end of the curve instead of wrapping round, and a refused step
    // reports false.
    EXPECT_FALSE(Op::StepPoint(c, -1));
    EXPECT_TRUE(Op::StepPoint(c, 1));
    EXPECT_EQ(SelectedPoints(c), (std::vector<int>{1}));
    SelectPoints(c, {3});
    EXPECT_FALSE(Op::StepPoint(c, 1));
    SelectPoints(c, {1, 2});
    // A step needs exactly one selected point. With two selected there is no single point to move
    // from, which SingleSelectedPoint reports as -1.
    EXPECT_FALSE(Op::StepPoint(c, 1));
    EXPECT_EQ(Op::SingleSelectedPoint(c), -1);

    SelectPoints(c, {2});
    EXPECT_TRUE(Op::ScaleWeight(c, 2.0));
    EXPECT_EQ(c.ControlPointAt(2).weight, 2.0);
    EXPECT_TRUE(Op::ScaleWeight(c, 0.5));
    EXPECT_EQ(c.ControlPointAt(2).weight, 1.0);
    // Zero, negative, NaN and infinite weights are refused as values. The final 1.0 is a valid
    // weight, but the point already has it, so it too reports no change.
    for (double refused : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1.0})
        EXPECT_FALSE(Op::SetWeight(c, refused)) << refused;
    // The unusual weight 0.25 marks the point, so the check after the split can tell that the copy
    // took over the weight as well as the position.
    EXPECT_TRUE(Op::SetWeight(c, 0.25));

    // Split: one more point, the copy before it, both selected.
    EXPECT_TRUE(Op::SplitPoints(c));
    EXPECT_EQ(Xs(c), (std::vector<double>{0, 1, 2, 2, 3}));
    EXPECT_EQ(SelectedPoints(c), (std::vector<int>{2, 3}));
    EXPECT_EQ(c.ControlPointAt(2).weight, 0.25);

    // The split left both points at x = 2 selected, so deleting takes the pair and leaves 0, 1, 3.
    // No selection survives, which is why the next delete and the next split find nothing to do.
    EXPECT_EQ(Op::DeletePoints(curves, 0), Op::kPointsDeleted);
    EXPECT_EQ(Xs(Curve(0)), (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(Op::DeletePoints(curves, 0), Op::kNothingDeleted);
    EXPECT_FALSE(Op::SplitPoints(Curve(0)));
    SelectPoints(Curve(0), {0, 1, 2});
    // Deleting every point removes the curve itself rather than leaving an empty one. From here on
    // the reference c is no longer valid, and index 0 names no curve, which the last call must
    // tolerate.
    EXPECT_EQ(Op::DeletePoints(curves, 0), Op::kCurveDeleted);
    EXPECT_EQ(curves.GetCurveCount(), 0);
    EXPECT_EQ(Op::DeletePoints(curves, 0), Op::kNothingDeleted);
}

TEST_F(CurveOps, KnotStepsStopBeforeEndKnots) {
    // Clamped degree 2 on six points: knots 0, 1 and the last two are end knots.
    curves.AddCurve(NewCurve(PointRow(6), QorCurve::kClampedKnots, 2));
    QorCurve& c = Curve(0);
    const int last = c.GetKnotCount() - 1;
    ASSERT_TRUE(c.IsEndKnot(1));
    ASSERT_FALSE(c.IsEndKnot(2));
    ASSERT_TRUE(c.IsEndKnot(last - 1));
    // Knot 2 is the first one past the end knots, so a step down would land on end knot 1.
    // CanStepKnot has to give the same answer as the step itself.
    c.GetKnotPtr(2)->flags |= kSel;
    EXPECT_FALSE(Op::CanStepKnot(c, -1));
    EXPECT_FALSE(Op::StepKnot(c, -1));
    EXPECT_TRUE(Op::StepKnot(c, 1));
    EXPECT_EQ(Op::SingleSelectedKnot(c), 3);
    // Walks upwards until a step is refused. The loop ends only because StepKnot returns false
    // before the end knots, leaving the selection on last - 2.
    while (Op::StepKnot(c, 1)) {
    }
    EXPECT_EQ(Op::SingleSelectedKnot(c), last - 2);
    // Moves the selection by hand from the end of the walk to knot 3, so that exactly one knot is
    // selected for the delete.
    c.GetKnotPtr(last - 2)->flags &= ~kSel;
    c.GetKnotPtr(3)->flags |= kSel;
    const int before = c.GetControlPointCount();
    EXPECT_TRUE(Op::DeleteKnot(c));
    // Removing a knot costs the curve one control point, since the degree stays the same and the
    // two counts are tied together.
    EXPECT_EQ(c.GetControlPointCount(), before - 1);
    for (int k = 0; k < c.GetKnotCount(); ++k)
        c.GetKnotPtr(k)->flags &= ~kSel;
    EXPECT_FALSE(Op::DeleteKnot(c));
}

TEST_F(CurveOps, InsertCenterPointsAfterEverySelectedSpan) {
    // A closed triangle has as many spans as points: span 2 runs from the last point back to the
    // first.
    curves.AddCurve(NewCurve({P(0, 0), P(2, 0), P(2, 2)}, QorCurve::kClosedKnots));
    QorCurve& c = Curve(0);
    ASSERT_EQ(c.GetSpanCount(), 3);
    EXPECT_FALSE(Op::InsertCenterPoints(c));
    // The centre of span 0 is (1, 0) and goes in at index 1. The centre of span 2, between (2, 2)
    // and (0, 0), is (1, 1) and goes after the last point, at index 4 once the first insertion has
    // shifted the rest.
    SelectSpans(c, {0, 2});
    EXPECT_TRUE(Op::InsertCenterPoints(c));
    ASSERT_EQ(c.GetControlPointCount(), 5);
    EXPECT_EQ(Xs(c), (std::vector<double>{0, 1, 2, 2, 1}));
    EXPECT_EQ(c.ControlPointAt(4).y, 1.0);
    EXPECT_EQ(c.ControlPointAt(1).weight, 1.0);
    EXPECT_EQ(SelectedPoints(c), (std::vector<int>{1, 4}));
}

TEST_F(CurveOps, SplitAtSpansMakesDefaultPieces) {
    struct Case {
        const char* name;
        int knotType;
        int points;
        std::vector<int> spans;
        std::vector<std::vector<double>> pieces;
    };
    // Splitting removes the selected span, and the points on either side go to different pieces.
    // Spans 0 and 3 of six points cut between 0 and 1 and between 3 and 4, so a piece may be a
    // single point. In the closed case the cut is between 1 and 2; the closing span from 3 to 0 is
    // kept, so point 0 appears in both pieces.
    const Case cases[] = {
        {"open at span 2", QorCurve::kClampedKnots, 6, {2}, {{0, 1, 2}, {3, 4, 5}}},
        {"open at two spans", QorCurve::kClampedKnots, 6, {0, 3}, {{0}, {1, 2, 3}, {4, 5}}},
        {"closed: the last piece ends with the first point", QorCurve::kClosedKnots, 4, {1}, {{0, 1}, {2, 3, 0}}},
        {"nothing selected", QorCurve::kClampedKnots, 4, {}, {{0, 1, 2, 3}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        curves.ClearCurves();
        // A one-point curve at y = 9 sits in front of the curve being split. It must stay at index
        // 0, with the pieces following from index 1.
        curves.AddCurve(NewCurve(PointRow(1, 9)));
        curves.AddCurve(NewCurve(PointRow(k.points), k.knotType, 3));
        Curve(1).SetFlags(kSel);
        SelectSpans(Curve(1), k.spans);
        EXPECT_EQ(Op::SplitAtSpans(curves, 1), !k.spans.empty());
        ASSERT_EQ(curves.GetCurveCount(), 1 + static_cast<int>(k.pieces.size()));
        EXPECT_EQ(Curve(0).ControlPointAt(0).y, 9.0);
        for (size_t i = 0; i < k.pieces.size(); ++i) {
            const QorCurve& piece = Curve(1 + static_cast<int>(i));
            EXPECT_EQ(Xs(piece), k.pieces[i]);
            // With no span selected the curve is left alone and keeps its degree 3 and its
            // selection, so the checks for default pieces do not apply to it.
            if (k.spans.empty())
                continue;
            EXPECT_EQ(piece.GetDegree(), 1);
            EXPECT_EQ(piece.GetKnotType(), QorCurve::kClampedKnots);
            EXPECT_EQ(piece.GetFlags() & kSel, 0u);
        }
    }
}

TEST_F(CurveOps, AttachChecksTheSelectedEnd) {
    struct Case {
        const char* name;
        int points;
        std::vector<int> selected;
        Op::AttachCheck check;
        Op::AttachEnd end;
    };
    // In the last case an empty curve has no end to pick, yet it counts as ready, so callers must
    // accept kNoEnd together with kAttachReady.
    const Case cases[] = {
        {"first point", 3, {0}, Op::kAttachReady, Op::kFront},
        {"last point", 3, {2}, Op::kAttachReady, Op::kBack},
        {"middle point", 3, {1}, Op::kAttachNotAnEnd, Op::kNoEnd},
        {"no point selected", 3, {}, Op::kAttachNotAnEnd, Op::kNoEnd},
        {"both ends", 3, {0, 2}, Op::kAttachSeveralPoints, Op::kNoEnd},
        {"no points at all", 0, {}, Op::kAttachReady, Op::kNoEnd},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<QorCurve> curve(NewCurve(PointRow(k.points)));
        SelectPoints(*curve, k.selected);
        EXPECT_EQ(Op::CheckAttach(*curve), k.check);
        EXPECT_EQ(Op::PrimaryEnd(*curve), k.end);
    }
}

TEST_F(CurveOps, AttachMovesOrBridges) {
    struct Case {
        const char* name;
        int primaryEnd;
        int picked;
        bool bridged;
        std::vector<double> xs;
        std::vector<double> ys;
    };
    // Primary: x 0, 1, 2 on y 0; secondary: x 5, 6 on y 3.
    const Case cases[] = {
        {"move onto the end", 2, 0, false, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"move, picked at its last point", 2, 1, false, {0, 1, 2, 1}, {0, 0, 0, 0}},
        {"bridge at the end", 2, 0, true, {0, 1, 2, 5, 6}, {0, 0, 0, 3, 3}},
        {"bridge at the front, picked last", 0, 1, true, {5, 6, 0, 1, 2}, {3, 3, 0, 0, 0}},
        {"move at the front", 0, 0, false, {1, 0, 1, 2}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        curves.ClearCurves();
        curves.AddCurve(NewCurve(PointRow(3)));
        curves.AddCurve(NewCurve({P(5, 3), P(6, 3)}));
        SelectPoints(Curve(0), {k.primaryEnd});
        EXPECT_TRUE(Op::Attach(curves, 0, 1, k.picked, k.bridged));
        // The second curve is absorbed into the first and no longer exists on its own.
        ASSERT_EQ(curves.GetCurveCount(), 1);
        EXPECT_EQ(Xs(Curve(0)), k.xs);
        std::vector<double> ys;
        for (int i = 0; i < Curve(0).GetControlPointCount(); ++i)
            ys.push_back(Curve(0).ControlPointAt(i).y);
        EXPECT_EQ(ys, k.ys);
    }
}

TEST_F(CurveOps, AttachRefusesWithoutAnEndOrOntoItself) {
    curves.AddCurve(NewCurve(PointRow(3)));
    curves.AddCurve(NewCurve(PointRow(3, 5)));
    SelectPoints(Curve(0), {1});
    // The four refusals differ: the selected point is not an end, the curve would join itself, the
    // picked point is in the middle of the second curve, and index 7 names no curve.
    EXPECT_FALSE(Op::Attach(curves, 0, 1, 0, true));
    SelectPoints(Curve(0), {2});
    EXPECT_FALSE(Op::Attach(curves, 0, 0, 0, true));
    EXPECT_FALSE(Op::Attach(curves, 0, 1, 1, true));
    EXPECT_FALSE(Op::Attach(curves, 0, 7, 0, true));
    EXPECT_EQ(curves.GetCurveCount(), 2);
    EXPECT_EQ(Curve(0).GetControlPointCount(), 3);
}

TEST_F(CurveOps, CreatedCurvesComeSelectedAlone) {
    curves.AddCurve(NewCurve(PointRow(2)));
    Curve(0).SetFlags(kSel);
    // The list and the curve in it are passed on to AddCreated; the test does not delete them.
    auto* built = new QorList<QorCurve>();
    built->Append(NewCurve(PointRow(3, 1)));
    Op::AddCreated(curves, built);
    ASSERT_EQ(curves.GetCurveCount(), 2);
    EXPECT_EQ(Curve(0).GetFlags() & kSel, 0u);
    EXPECT_EQ(Curve(1).GetFlags() & kSel, kSel);
    EXPECT_EQ(Curve(1).GetSpanCount(), 2);
    // Even with no list the existing selection is cleared, so the call is not a no-op.
    Op::AddCreated(curves, nullptr);
    EXPECT_EQ(Curve(1).GetFlags() & kSel, 0u);
}

} // namespace

namespace {

// Random runs of the operations on random curves and selections, with a fixed seed: nothing breaks
// the resource (no point lost track of, no position that is not a number) whatever the order.
TEST(CurveOpsSequences, RandomRunsKeepTheResourceSound) {
    uint32_t seed = 20261214u;
    const auto next = [&seed](uint32_t bound) {
        // A linear congruential step that relies on unsigned wrap-around. The low bits of such a
        // generator repeat quickly, so they are shifted out before the remainder is taken. The
        // bound must not be zero.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    QorCurves curves(nullptr, -1);
    for (int run = 0; run < 400; ++run) {
        // Topping up here also guarantees at least one curve, so the curve count is a valid bound
        // for next below.
        if (curves.GetCurveCount() < 2) {
            std::vector<QorVector> points;
            const int count = 1 + static_cast<int>(next(7));
            for (int i = 0; i < count; ++i)
                points.push_back(P(next(100), next(100), next(100)));
            curves.AddCurve(NewCurve(points, static_cast<int>(next(3)), 1 + static_cast<int>(next(3))));
        }
        const int index = static_cast<int>(next(static_cast<uint32_t>(curves.GetCurveCount())));
        QorCurve& c = *curves.GetCurve(index);
        // Flags are toggled, not set, so selections left by earlier runs carry over and mix with
        // the new ones.
        for (int i = 0; i < c.GetControlPointCount(); ++i)
            if (next(3) == 0)
                c.GetControlPointPtr(i)->flags ^= kSel;
        for (int s = 0; s < c.GetSpanCount(); ++s)
            if (next(3) == 0)
                c.GetSpanPtr(s)->flags ^= kSel;
        for (int k = 0; k < c.GetKnotCount(); ++k)
            if (next(4) == 0)
                c.GetKnotPtr(k)->flags ^= kSel;
        if (next(4) == 0)
            c.SetFlags(c.GetFlags() ^ kSel);
        const std::vector<QorCurve*> targets = Op::Targets(curves, index);
        switch (next(14)) {
        case 0:
            // The range 0 to 9 deliberately includes degrees that SetDegree refuses.
            Op::SetDegree(targets, static_cast<int32_t>(next(10)));
            break;
        case 1:
            Op::SetKnotType(targets, static_cast<int32_t>(next(3)));
            break;
        case 2:
            Op::ReverseCurves(targets);
            break;
        case 3:
            Op::FlattenCurves(targets);
            break;
        case 4:
            Op::StepPoint(c, next(2) == 0 ? -1 : 1);
            break;
        case 5:
            // Even a weight halved in each of the 400 runs would stay near 2^-400, well inside the
            // range of a double, so the check for positive weights cannot fail through underflow.
            Op::ScaleWeight(c, next(2) == 0 ? 0.5 : 2.0);
            break;
        case 6:
            Op::SplitPoints(c);
            break;
        case 7:
            Op::InsertCenterPoints(c);
            break;
        case 8:
            Op::StepKnot(c, next(2) == 0 ? -1 : 1);
            break;
        case 9:
            Op::DeleteKnot(c);
            break;
        case 10:
            Op::DeletePoints(curves, index);
            break;
        case 11:
            Op::SplitAtSpans(curves, index);
            break;
        case 12:
            // The second curve may be the same as the first, and the picked index may not be an
            // end, so refused attachments are exercised too.
            Op::Attach(curves, index, static_cast<int32_t>(next(static_cast<uint32_t>(curves.GetCurveCount()))),
                       next(2) == 0 ? 0 : 1, next(2) == 0);
            break;
        default:
            Op::DeleteCurves(curves, {targets.empty() ? &c : targets.front()});
            break;
        }
        // The operation may have removed curves, so c and the targets must not be used from here
        // on; the checks fetch each curve from the resource again.
        for (int i = 0; i < curves.GetCurveCount(); ++i) {
            QorCurve& curve = *curves.GetCurve(i);
            curve.RebuildKnots();
            curve.RebuildSpans();
            for (int p = 0; p < curve.GetControlPointCount(); ++p) {
                const QorControlPoint& point = curve.ControlPointAt(p);
                ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << run;
                ASSERT_GT(point.weight, 0.0) << run;
            }
            // A closed curve has as many spans as points and an open one has fewer, so the point
            // count is the upper limit for both.
            ASSERT_LE(curve.GetSpanCount(), curve.GetControlPointCount()) << run;
        }
        // Splitting can add several curves at once, hence a loop and not a single removal. Each
        // run starts with at most six curves.
        while (curves.GetCurveCount() > 6)
            curves.RemoveCurve(curves.GetCurve(0));
    }
}

} // namespace
