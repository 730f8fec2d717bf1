/*
 * Tests a node's transform along the path its data takes: keys on thirteen tracks, ApplyAtTime
 * writing the fields, UpdateMatrices building four matrices from them, and the chunk that stores
 * tracks, fields and matrices. Fields and matrices are separate state, so a test that reads a
 * matrix after changing a field has to call UpdateMatrices first, and several tests rely on the
 * two disagreeing. PlaceByHand gives a second, matrix-free answer for where a point lands. Copy,
 * swap and load tests then check that each transform's tracks drive its own fields, and the chunk
 * fixture checks that a refused load changes nothing.
 */
#include "scene/QorNodeXForm.h"
#include "scene/NodeGeometryExpect.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMath.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::F64At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;

// Compares all sixteen elements and goes on after a mismatch, so one failure lists each wrong
// element. A tolerance of 0.0 asks for exactly equal values.
void ExpectMatrixNear(const QorMatrix& a, const QorMatrix& b, double tolerance = node_geometry::kTolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
}

// The local placement of a point worked out by hand, without any matrix: scale, turn about Z,
// then Y, then X (counter-clockwise looking down the axis toward the origin), then move.
QorVector PlaceByHand(const QorNodeXForm& xform, const QorVector& p) {
    // Works from the fields alone, so it is right after a setter or ApplyAtTime even while the
    // matrices are still old.
    const QorVector& t = xform.GetTranslate();
    const QorVector& r = xform.GetRotate();
    const QorVector& s = xform.GetScale();
    double x = p.x * s.x, y = p.y * s.y, z = p.z * s.z;
    const double a = QorMath::DegToRad(r.x), b = QorMath::DegToRad(r.y), c = QorMath::DegToRad(r.z);
    // Both formulas need the old x and y, so the results wait in nx and ny. With c at 90 degrees,
    // (1, 0, 0) becomes (0, 1, 0).
    double nx = x * std::cos(c) - y * std::sin(c);
    double ny = x * std::sin(c) + y * std::cos(c);
    x = nx;
    y = ny;
    // The sign of the sine is the other way round than for Z: with b at 90 degrees, (1, 0, 0) goes
    // to (0, 0, -1).
    nx = x * std::cos(b) + z * std::sin(b);
    double nz = -x * std::sin(b) + z * std::cos(b);
    x = nx;
    z = nz;
    // Takes y from the Z turn and z from the Y turn. With a at 90 degrees, (0, 1, 0) goes to (0,
    // 0, 1).
    ny = y * std::cos(a) - z * std::sin(a);
    nz = y * std::sin(a) + z * std::cos(a);
    // The result has w = 1, a point again, so calls can be nested to place a point through several
    // levels.
    return QorVector(x + t.x, ny + t.y, nz + t.z, 1.0);
}

// --- Tracks -------------------------------------------------------------------------------------

struct TrackRow {
    const char* name;
    int32_t type;
    int32_t edit;
    // Compared with the track's slider control id; the Visible row has 0 here.
    int32_t spinner;
    double minimum;
    double maximum;
    double defaultValue;
    QorColor color;
};

TEST(QorNodeXForm, ThirteenTracksInOrderWithTheirNamesRangesControlsAndColours) {
    const QorColor red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), none(0, 0, 0, 1);
    const double big = 1000000.0;
    // The order of the rows is part of the check, since each row is compared with the track at the
    // same index. Scale differs from the other number tracks in two ways: its range starts at 0
    // and its default is 1.
    const TrackRow rows[] = {
        {"Translate X", QorController::kTypeDouble, 1005, 1534, -big, big, 0, red},
        {"Translate Y", QorController::kTypeDouble, 1006, 1538, -big, big, 0, green},
        {"Translate Z", QorController::kTypeDouble, 1007, 1537, -big, big, 0, blue},
        {"Rotate X", QorController::kTypeDouble, 1202, 1535, -big, big, 0, red},
        {"Rotate Y", QorController::kTypeDouble, 1203, 1536, -big, big, 0, green},
        {"Rotate Z", QorController::kTypeDouble, 1204, 1541, -big, big, 0, blue},
        {"Scale X", QorController::kTypeDouble, 1205, 1542, 0, big, 1, red},
        {"Scale Y", QorController::kTypeDouble, 1206, 1539, 0, big, 1, green},
        {"Scale Z", QorController::kTypeDouble, 1207, 1540, 0, big, 1, blue},
        {"Pivot X", QorController::kTypeDouble, 1208, 1545, -big, big, 0, red},
        {"Pivot Y", QorController::kTypeDouble, 1209, 1544, -big, big, 0, green},
        {"Pivot Z", QorController::kTypeDouble, 1210, 1543, -big, big, 0, blue},
        {"Visible", QorController::kTypeBool, 1211, 0, 0, 1, 1, none},
    };
    QorNodeXForm xform;
    // The count must hold before the loop, which reads thirteen tracks by index; the null check
    // inside it guards the reads of the track in the same way.
    ASSERT_EQ(xform.GetCount(), 13);
    for (int i = 0; i < 13; ++i) {
        const TrackRow& row = rows[i];
        const QorController* track = xform.GetAt(i);
        SCOPED_TRACE(row.name);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetName().ToStdString(), row.name);
        EXPECT_EQ(track->GetValueType(), row.type);
        EXPECT_EQ(track->GetEditControlId(), row.edit);
        EXPECT_EQ(track->GetSliderControlId(), row.spinner);
        EXPECT_EQ(track->GetMinimum(), row.minimum);
        EXPECT_EQ(track->GetMaximum(), row.maximum);
        EXPECT_EQ(track->GetDefault(), row.defaultValue);
        EXPECT_EQ(track->GetColor().r, row.color.r);
        EXPECT_EQ(track->GetColor().g, row.color.g);
        EXPECT_EQ(track->GetColor().b, row.color.b);
        EXPECT_EQ(track->GetColor().a, row.color.a);
    }
}

TEST(QorNodeXForm, EachTrackDrivesItsOwnComponent) {
    QorNodeXForm xform;
    const char* names[] = {"Translate X", "Translate Y", "Translate Z", "Rotate X", "Rotate Y", "Rotate Z",
                           "Scale X",     "Scale Y",     "Scale Z",     "Pivot X",  "Pivot Y",  "Pivot Z"};
    // Each track gets its own value, 10 for Translate X up to 21 for Pivot Z, so two tracks bound
    // to each other's fields would show up as exchanged numbers.
    for (int i = 0; i < 12; ++i)
        xform.Find(names[i])->InsertKey(QorControllerKey(0.0f, 10.0 + i));
    // Visibility is keyed as a number too; 0.0 turns off the flag, which starts out true.
    xform.Find("Visible")->InsertKey(QorControllerKey(0.0f, 0.0));
    xform.ApplyAtTime(0.0);
    node_geometry::ExpectVector(xform.GetTranslate(), 10, 11, 12);
    node_geometry::ExpectVector(xform.GetRotate(), 13, 14, 15);
    node_geometry::ExpectVector(xform.GetScale(), 16, 17, 18);
    node_geometry::ExpectVector(xform.GetPivot(), 19, 20, 21);
    EXPECT_FALSE(xform.IsVisible());
    // The only keys are at time 0. A time of 0.2 still counts as being on them, while 3.0 does
    // not.
    EXPECT_TRUE(xform.HasKeyAt(0.2));
    EXPECT_FALSE(xform.HasKeyAt(3.0));
}

// --- Matrices -----------------------------------------------------------------------------------

TEST(QorNodeXForm, NewTransformHasItsInitialValuesAndIdentityMatrices) {
    // The w components differ: 0 for translate and scale, 1 for the pivot, which is a point.
    QorNodeXForm xform;
    const QorVector& t = xform.GetTranslate();
    EXPECT_EQ(t.x, 0.0);
    EXPECT_EQ(t.w, 0.0);
    EXPECT_EQ(xform.GetScale().x, 1.0);
    EXPECT_EQ(xform.GetScale().w, 0.0);
    EXPECT_EQ(xform.GetPivot().w, 1.0);
    EXPECT_TRUE(xform.IsVisible());
    const QorMatrix identity = MatrixIdentity();
    ExpectMatrixNear(xform.GetMatrix(), identity, 0.0);
    ExpectMatrixNear(xform.GetInverseMatrix(), identity, 0.0);
    ExpectMatrixNear(xform.GetRotationMatrix(), identity, 0.0);
    ExpectMatrixNear(xform.GetInverseRotationMatrix(), identity, 0.0);
    // Rebuilding from the initial values must give exactly the identity again, not merely
    // something close to it.
    xform.UpdateMatrices();
    ExpectMatrixNear(xform.GetMatrix(), identity, 0.0);
}

TEST(QorNodeXForm, SettersLeaveTheMatricesUntilTheUpdate) {
    QorNodeXForm xform;
    xform.SetTranslate(1, 2, 3, 0);
    xform.SetRotate(10, 20, 30, 0);
    xform.SetScale(2, 2, 2, 0);
    xform.SetPivot(4, 5, 6, 1);
    // Four setters have run and the matrix is still the identity, so a caller can change several
    // fields and pay for one rebuild.
    ExpectMatrixNear(xform.GetMatrix(), MatrixIdentity(), 0.0);
    xform.UpdateMatrices();
    const QorMatrix m = xform.GetMatrix();
    // The translation stands in the last column, m[row][3]. It reads 1, 2, 3 although the pivot is
    // (4, 5, 6) and there is a turn and a scale, so none of these enters that column.
    EXPECT_EQ(m.m[0][3], 1.0);
    EXPECT_EQ(m.m[1][3], 2.0);
    EXPECT_EQ(m.m[2][3], 3.0);
}

struct PlacementCase {
    const char* what;
    // Only x, y and z of these are used; the test passes w = 0 to the setters itself.
    QorVector translate, rotate, scale;
    QorVector point;
    QorVector expected;
};

TEST(QorNodeXForm, LocalMatrixPlacesPointsScaledThenTurnedZYXThenMoved) {
    // The rows are picked so that a wrong order gives another point. For "Z turns first, then X",
    // (1, 0, 0) goes to (0, 1, 0) and then (0, 0, 1); with X first it would end at (0, 1, 0). For
    // "scale before translation", 1 * 2 + 1 is 3, whereas moving first would give 4.
    const PlacementCase cases[] = {
        {"translation alone", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, node_geometry::Point(0, 0, 0), node_geometry::Point(1, 2, 3)},
        {"Z turns first, then X", {0, 0, 0}, {90, 0, 90}, {1, 1, 1}, node_geometry::Point(1, 0, 0), node_geometry::Point(0, 0, 1)},
        {"scale before translation", {1, 0, 0}, {0, 0, 0}, {2, 2, 2}, node_geometry::Point(1, 0, 0), node_geometry::Point(3, 0, 0)},
        {"Y alone", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, node_geometry::Point(1, 0, 0), node_geometry::Point(0, 0, -1)},
        {"scale then turn", {0, 0, 0}, {0, 0, 90}, {3, 1, 1}, node_geometry::Point(1, 0, 0), node_geometry::Point(0, 3, 0)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        QorNodeXForm xform;
        xform.SetTranslate(c.translate.x, c.translate.y, c.translate.z, 0);
        xform.SetRotate(c.rotate.x, c.rotate.y, c.rotate.z, 0);
        xform.SetScale(c.scale.x, c.scale.y, c.scale.z, 0);
        xform.UpdateMatrices();
        const QorVector placed = QorMatrix::Transform(xform.GetMatrix(), c.point);
        node_geometry::ExpectVector(placed, c.expected.x, c.expected.y, c.expected.z);
        // Sending the placed point back through the inverse must return the starting point, so
        // each row checks both matrices.
        const QorVector back = QorMatrix::Transform(xform.GetInverseMatrix(), placed);
        node_geometry::ExpectVector(back, c.point.x, c.point.y, c.point.z);
    }
}

TEST(QorNodeXForm, LocalMatrixAgreesWithAHandComputationForRandomParameters) {
    std::mt19937 random(4417);
    // Angles run to two full turns either way. Scales stay at 0.05 or above, so the inverse is
    // well defined; zero and tiny scales have tests of their own below.
    std::uniform_real_distribution<double> any(-200.0, 200.0), scale(0.05, 6.0), angle(-720.0, 720.0);
    for (int n = 0; n < 300; ++n) {
        QorNodeXForm xform;
        // C++ leaves open the order in which arguments are evaluated, so the draws may land on
        // different axes with another compiler. The checks hold for any assignment.
        xform.SetTranslate(any(random), any(random), any(random), 0);
        xform.SetRotate(angle(random), angle(random), angle(random), 0);
        xform.SetScale(scale(random), scale(random), scale(random), 0);
        xform.UpdateMatrices();
        const QorVector p = node_geometry::Point(any(random) / 10, any(random) / 10, any(random) / 10);
        const QorVector expected = PlaceByHand(xform, p);
        const QorVector placed = QorMatrix::Transform(xform.GetMatrix(), p);
        node_geometry::ExpectVector(placed, expected.x, expected.y, expected.z, 1e-9);
        // The product is compared instead of the elements, because it needs no second way of
        // computing an inverse.
        ExpectMatrixNear(QorMatrix::Multiply(xform.GetInverseMatrix(), xform.GetMatrix()), MatrixIdentity(), 1e-9);
        ExpectMatrixNear(QorMatrix::Multiply(xform.GetRotationMatrix(), xform.GetInverseRotationMatrix()),
                         MatrixIdentity(), 1e-12);
        // Exact equality with the matrix made from the angles alone shows that the rotation matrix
        // carries neither scale nor translation.
        ExpectMatrixNear(xform.GetRotationMatrix(), MatrixRotationEuler(xform.GetRotate()), 0.0);
    }
}

// Three transforms chained as a hierarchy: world = parent world × local at every level, checked at
// the key times and between them against a placement worked out level by level by hand.
TEST(QorNodeXForm, ThreeLevelChainFollowsItsTracksAtSeveralTimes) {
    QorNodeXForm a, b, c;
    auto key = [](QorNodeXForm& x, const char* track, float time, double value) {
        x.Find(track)->InsertKey(QorControllerKey(time, value));
    };
    // The three levels differ on purpose: some tracks have keys at 0 and 10, Rotate X on b runs on
    // to 20, and Rotate Y on c has a single key at 5.
    key(a, "Translate X", 0, 0);
    key(a, "Translate X", 10, 5);
    key(a, "Rotate Z", 0, 0);
    key(a, "Rotate Z", 10, 90);
    key(b, "Translate Y", 0, 2);
    key(b, "Rotate X", 0, 30);
    key(b, "Rotate X", 20, -60);
    key(b, "Scale Y", 0, 1);
    key(b, "Scale Y", 10, 3);
    key(c, "Translate Z", 0, 1);
    key(c, "Translate Z", 10, -1);
    key(c, "Rotate Y", 5, 45);
    key(c, "Scale X", 0, 2);

    const QorVector p = node_geometry::Point(0.5, -1.0, 2.0);
    // Covers key times, times between keys, and 15, which lies behind the last key of all tracks
    // but Rotate X on b.
    for (double time : {0.0, 2.5, 5.0, 10.0, 15.0}) {
        SCOPED_TRACE(time);
        for (QorNodeXForm* x : {&a, &b, &c}) {
            // The order matters: ApplyAtTime writes the fields and UpdateMatrices reads them.
            // Reversed, the matrices would belong to the previous time in the list.
            x->ApplyAtTime(time);
            x->UpdateMatrices();
        }
        // The fields hold what the tracks give at the time.
        EXPECT_DOUBLE_EQ(a.GetTranslate().x, a.Find("Translate X")->Evaluate(time));
        EXPECT_DOUBLE_EQ(b.GetRotate().x, b.Find("Rotate X")->Evaluate(time));
        EXPECT_DOUBLE_EQ(c.GetTranslate().z, c.Find("Translate Z")->Evaluate(time));
        // On a key the track must give the key's value exactly, so no tolerance is used here.
        // Comparing the time with == works because it comes straight from the list.
        if (time == 10.0) {
            EXPECT_EQ(a.GetTranslate().x, 5.0);
            EXPECT_EQ(a.GetRotate().z, 90.0);
            EXPECT_EQ(b.GetScale().y, 3.0);
        }

        const QorMatrix worldA = a.GetMatrix();
        const QorMatrix worldB = QorMatrix::Multiply(worldA, b.GetMatrix());
        const QorMatrix worldC = QorMatrix::Multiply(worldB, c.GetMatrix());
        // The innermost call belongs to the deepest level: the point goes through c, then b, then
        // a, matching the product a * b * c above.
        const QorVector expected = PlaceByHand(a, PlaceByHand(b, PlaceByHand(c, p)));
        const QorVector placed = QorMatrix::Transform(worldC, p);
        node_geometry::ExpectVector(placed, expected.x, expected.y, expected.z, 1e-9);

        // Invert works in place and reports whether it succeeded, hence the copy.
        QorMatrix inverseWorldC = worldC;
        ASSERT_TRUE(inverseWorldC.Invert());
        // The inverse of a product is the product of the inverses in reverse order, so c's comes
        // first and a's last.
        const QorMatrix chainedInverse =
            QorMatrix::Multiply(QorMatrix::Multiply(c.GetInverseMatrix(), b.GetInverseMatrix()), a.GetInverseMatrix());
        ExpectMatrixNear(chainedInverse, inverseWorldC, 1e-9);
    }
}

// --- A scale of zero --------------------------------------------------------------------------

class ZeroScaleOnAnAxis : public ::testing::TestWithParam<int> {};

TEST_P(ZeroScaleOnAnAxis, GivesAFiniteInverseThatUndoesTheOtherAxes) {
    QorNodeXForm xform;
    double s[3] = {2.0, 0.5, 4.0};
    // The parameter is the axis to flatten. For 1 the scales are (2, 0, 4), and the local point
    // (1.5, -0.75, 2) has to come back as (1.5, 0, 2).
    s[GetParam()] = 0.0;
    xform.SetTranslate(3, -2, 7, 0);
    xform.SetRotate(30, -40, 75, 0);
    xform.SetScale(s[0], s[1], s[2], 0);
    xform.UpdateMatrices();
    // A plain reciprocal of the zero scale would put an infinity into the inverse, and NaNs into
    // products with it. These must hold before the point check below means anything.
    ASSERT_TRUE(node_geometry::IsFinite(xform.GetMatrix()));
    ASSERT_TRUE(node_geometry::IsFinite(xform.GetInverseMatrix()));
    ASSERT_TRUE(node_geometry::IsFinite(xform.GetInverseRotationMatrix()));

    // A point of the flattened space goes back to the local point with the lost axis set to 0.
    double local[3] = {1.5, -0.75, 2.0};
    const QorVector placed = QorMatrix::Transform(xform.GetMatrix(), node_geometry::Point(local[0], local[1], local[2]));
    local[GetParam()] = 0.0;
    const QorVector back = QorMatrix::Transform(xform.GetInverseMatrix(), placed);
    node_geometry::ExpectVector(back, local[0], local[1], local[2], 1e-9);
}

// Runs the test once for each axis: 0 is x, 1 is y and 2 is z.
INSTANTIATE_TEST_SUITE_P(Axes, ZeroScaleOnAnAxis, ::testing::Values(0, 1, 2));

TEST(QorNodeXForm, AllScalesZeroStillGiveFiniteMatrices) {
    QorNodeXForm xform;
    xform.SetTranslate(1, 2, 3, 0);
    xform.SetScale(0, 0, 0, 0);
    xform.UpdateMatrices();
    EXPECT_TRUE(node_geometry::IsFinite(xform.GetMatrix()));
    EXPECT_TRUE(node_geometry::IsFinite(xform.GetInverseMatrix()));
    // With all axes lost the inverse sends any point to the origin. The translation (1, 2, 3) must
    // not leak into the result.
    node_geometry::ExpectVector(QorMatrix::Transform(xform.GetInverseMatrix(), node_geometry::Point(9, 9, 9)), 0, 0, 0);
}

// A determinant below the inversion threshold is not yet a singular transform.
TEST(QorNodeXForm, TinyButNonZeroScalesKeepAnExactInverse) {
    QorNodeXForm xform;
    xform.SetTranslate(1, 2, 3, 0);
    xform.SetRotate(10, 20, 30, 0);
    // The determinant is the product of the scales, 0.001 * 0.0005 * 0.001 = 5e-10. Such a
    // transform must be inverted properly instead of being treated like one with a zero scale.
    xform.SetScale(0.001, 0.0005, 0.001, 0);
    xform.UpdateMatrices();
    ExpectMatrixNear(QorMatrix::Multiply(xform.GetInverseMatrix(), xform.GetMatrix()), MatrixIdentity(), 1e-9);
}

// --- Moving, turning and scaling ----------------------------------------------------------------

TEST(QorNodeXForm, TranslateCarriesThePivotAndMovePivotMovesItAlone) {
    QorNodeXForm xform;
    xform.SetPivot(1, 1, 1, 1);
    // The pivot takes the same step as the position, from (1, 1, 1) to (2, 1, 1). MovePivot then
    // adds (0, -1, 2) to the pivot only, giving (2, 0, 3).
    xform.Translate(1, 0, 0);
    node_geometry::ExpectVector(xform.GetTranslate(), 1, 0, 0);
    node_geometry::ExpectVector(xform.GetPivot(), 2, 1, 1);
    xform.MovePivot(0, -1, 2);
    node_geometry::ExpectVector(xform.GetTranslate(), 1, 0, 0);
    node_geometry::ExpectVector(xform.GetPivot(), 2, 0, 3);
    // Neither move rebuilds the matrices; like the setters, they leave that to UpdateMatrices.
    ExpectMatrixNear(xform.GetMatrix(), MatrixIdentity(), 0.0);
}

TEST(QorNodeXForm, LocalMovesFollowTheNodesOwnAxes) {
    QorNodeXForm xform;
    xform.SetRotate(0, 0, 90, 0);
    // At 90 degrees about Z the node's own x axis points along the parent's y, so a local step of
    // (1, 0, 0) lands on (0, 1, 0). The angles just set count without a call to UpdateMatrices in
    // between.
    xform.TranslateLocal(QorVector(1, 0, 0));
    node_geometry::ExpectVector(xform.GetTranslate(), 0, 1, 0);
    node_geometry::ExpectVector(xform.GetPivot(), 0, 1, 0);
    // The local step (0, 2, 0) becomes (-2, 0, 0) in the parent's space; added to the pivot at (0,
    // 1, 0) this gives (-2, 1, 0).
    xform.MovePivotLocal(QorVector(0, 2, 0));
    node_geometry::ExpectVector(xform.GetTranslate(), 0, 1, 0);
    node_geometry::ExpectVector(xform.GetPivot(), -2, 1, 0);
}

struct RotateCase {
    QorVector angles;
    // The expected position and angles after the turn, not inputs.
    QorVector translate;
    QorVector rotate;
};

TEST(QorNodeXForm, RotateSwingsThePositionAroundThePivot) {
    const RotateCase cases[] = {
        {{0, 0, 90}, {0, 1, 0}, {0, 0, 90}},
        {{0, 90, 0}, {0, 0, -1}, {0, 90, 0}},
        {{90, 0, 0}, {1, 0, 0}, {90, 0, 0}},
    };
    for (const RotateCase& c : cases) {
        QorNodeXForm xform;
        // The pivot keeps its initial place at the origin, so the position itself is the arm that
        // swings. Turning about X leaves it alone, because (1, 0, 0) lies on that axis.
        xform.SetTranslate(1, 0, 0, 0);
        xform.Rotate(c.angles);
        node_geometry::ExpectVector(xform.GetTranslate(), c.translate.x, c.translate.y, c.translate.z);
        node_geometry::ExpectVector(xform.GetRotate(), c.rotate.x, c.rotate.y, c.rotate.z);
        EXPECT_EQ(xform.GetRotate().w, 0.0);
    }
}

TEST(QorNodeXForm, RotateAboutPointUsesTheGivenCentre) {
    QorNodeXForm xform;
    xform.SetTranslate(3, 0, 0, 0);
    xform.SetPivot(3, 0, 0, 1);
    // The arm from the centre is (1, 0, 0); half a turn about Z makes it (-1, 0, 0), so the
    // position becomes 2 - 1 = 1. The pivot stays at 3: unlike Translate, this call does not carry
    // it along.
    xform.RotateAboutPoint(QorVector(0, 0, 180), node_geometry::Point(2, 0, 0));
    node_geometry::ExpectVector(xform.GetTranslate(), 1, 0, 0);
    node_geometry::ExpectVector(xform.GetPivot(), 3, 0, 0);
}

// Whatever the turn, the node's placed points move as one rigid turn about the pivot: about a
// world axis for Rotate, about the node's own axis for RotateLocal.
TEST(QorNodeXForm, RotationsTurnThePlacedNodeRigidlyAboutThePivot) {
    std::mt19937 random(90125);
    std::uniform_real_distribution<double> any(-20.0, 20.0), angle(-180.0, 180.0), scale(0.3, 3.0);
    const QorVector p = node_geometry::Point(0.7, -1.1, 0.4);
    for (int n = 0; n < 100; ++n) {
        for (bool local : {false, true}) {
            QorNodeXForm xform;
            xform.SetTranslate(any(random), any(random), any(random), 0);
            xform.SetRotate(angle(random), angle(random), angle(random), 0);
            xform.SetScale(scale(random), scale(random), scale(random), 0);
            xform.SetPivot(any(random), any(random), any(random), 1);
            xform.UpdateMatrices();
            // Placed points are compared, not angles, because different sets of Euler angles can
            // describe the same turn.
            const QorVector before = QorMatrix::Transform(xform.GetMatrix(), p);
            const QorVector turn(angle(random), angle(random), angle(random));
            const QorMatrix m = MatrixRotationEuler(xform.GetRotate());
            QorMatrix mInverse = m;
            ASSERT_TRUE(mInverse.Invert());
            const QorMatrix d = MatrixRotationEuler(turn);
            // The turn as seen in the parent's space.
            const QorMatrix worldTurn = local ? QorMatrix::Multiply(QorMatrix::Multiply(m, d), mInverse) : d;

            if (local)
                xform.RotateLocal(turn);
            else
                xform.Rotate(turn);
            xform.UpdateMatrices();
            const QorVector after = QorMatrix::Transform(xform.GetMatrix(), p);
            // Read after the turn and used as its centre, so the check fails as well if the turn
            // moves the pivot.
            const QorVector& pivot = xform.GetPivot();
            const QorVector expected =
                QorVector::Add(pivot, QorMatrix::Transform(worldTurn, QorVector::Subtract(before, pivot)));
            node_geometry::ExpectVector(after, expected.x, expected.y, expected.z, 1e-8);
        }
    }
}

TEST(QorNodeXForm, ScaleAboutPivotScalesAndMovesAwayFromThePivot) {
    QorNodeXForm xform;
    xform.SetPivot(1, 0, 0, 1);
    xform.SetTranslate(3, 0, 0, 0);
    // The distance to the pivot is scaled with the node: 1 + (3 - 1) * 2 = 5.
    xform.ScaleAboutPivot(2, 2, 2);
    node_geometry::ExpectVector(xform.GetTranslate(), 5, 0, 0);
    // The position ends with the centre's w: 1 from the pivot here, and 0 from the point given in
    // the next test.
    EXPECT_EQ(xform.GetTranslate().w, 1.0);
    node_geometry::ExpectVector(xform.GetScale(), 2, 2, 2);
}

TEST(QorNodeXForm, ScaleAboutPointScalesEachAxisOnItsOwn) {
    QorNodeXForm xform;
    xform.SetTranslate(2, 2, 2, 0);
    xform.SetScale(1, 2, 3, 0);
    // By axis, x is 1 + (2 - 1) * 3 = 4, y is 0 + (2 - 0) * 0.5 = 1 and z is 4 + (2 - 4) * 1 = 2.
    // The scales are multiplied, not replaced: (1, 2, 3) becomes (3, 1, 3).
    xform.ScaleAboutPoint(3, 0.5, 1, QorVector(1, 0, 4, 0));
    node_geometry::ExpectVector(xform.GetTranslate(), 4, 1, 2);
    EXPECT_EQ(xform.GetTranslate().w, 0.0);
    node_geometry::ExpectVector(xform.GetScale(), 3, 1, 3);
}

// --- Copies -------------------------------------------------------------------------------------

TEST(QorNodeXForm, CloneTakesEverythingAndItsTracksDriveTheCopy) {
    QorNodeXForm original;
    original.SetTranslate(1, 2, 3, 0);
    original.SetRotate(0, 45, 0, 0);
    original.SetVisible(false);
    // The key says 7 while the field says 1. Applying the copy's tracks therefore shows whose
    // field they write to.
    original.Find("Translate X")->InsertKey(QorControllerKey(0.0f, 7.0));
    original.UpdateMatrices();

    std::unique_ptr<QorNodeXForm> copy(original.Clone());
    // Equal bytes cover the keys, the fields, the visible flag and the matrices together.
    EXPECT_EQ(SaveBytes(*copy), SaveBytes(original));
    copy->ApplyAtTime(0.0);
    EXPECT_EQ(copy->GetTranslate().x, 7.0);
    EXPECT_EQ(original.GetTranslate().x, 1.0);
}

// A table of another size is replaced by clones, which must be bound to the copy's fields.
TEST(QorNodeXForm, CopyFromATableOfAnotherSizeRebindsTheTracks) {
    QorNodeXForm source;
    source.Find("Scale Z")->InsertKey(QorControllerKey(0.0f, 4.0));
    QorNodeXForm target;
    // The extra track makes the table 14 long against the source's 13.
    target.Add(new QorController("Extra", QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0));
    target.CopyFrom(source);
    ASSERT_EQ(target.GetCount(), 13);
    target.ApplyAtTime(0.0);
    EXPECT_EQ(target.GetScale().z, 4.0);
    // A cloned track still bound to the source would have put the 4 here and left the target's
    // scale at 1.
    EXPECT_EQ(source.GetScale().z, 1.0);
}

// An undo hands a placement back and forth with a clone's: exchanged whole, each table's tracks
// going on to drive their own fields.
TEST(QorNodeXForm, SwapExchangesFieldsAndKeysAndEachTrackKeepsDrivingItsOwnField) {
    QorNodeXForm a;
    a.SetTranslate(1, 2, 3, 0);
    a.SetVisible(false);
    a.Find("Translate X")->InsertKey(QorControllerKey(0.0f, 7.0));
    a.UpdateMatrices();
    QorNodeXForm b;
    b.SetRotate(0, 45, 0, 0);
    b.Find("Rotate Y")->InsertKey(QorControllerKey(0.0f, 30.0));
    b.Find("Rotate Y")->InsertKey(QorControllerKey(10.0f, 60.0));
    b.UpdateMatrices();
    // Both states are saved before the swap, so that each side can be compared with what the other
    // one was.
    const std::vector<uint8_t> savedA = SaveBytes(a);
    const std::vector<uint8_t> savedB = SaveBytes(b);
    // Kept to show that the track object stays in its table. Exchanging the objects themselves
    // would leave each track writing into the other transform's fields.
    const QorController* rotateY = a.Find("Rotate Y");

    a.Swap(b);
    EXPECT_EQ(SaveBytes(a), savedB);
    EXPECT_EQ(SaveBytes(b), savedA);
    EXPECT_EQ(a.Find("Rotate Y"), rotateY) << "the tracks stay, their keys move";
    // After the swap a holds the Rotate Y keys, which give 60 at time 10, and b holds the
    // Translate X key, which gives 7. The other two values check that neither side kept a key of
    // its own.
    a.ApplyAtTime(10.0);
    b.ApplyAtTime(0.0);
    EXPECT_EQ(a.GetRotate().y, 60.0);
    EXPECT_EQ(a.GetTranslate().x, 0.0);
    EXPECT_EQ(b.GetTranslate().x, 7.0);
    EXPECT_EQ(b.GetRotate().y, 0.0);
}

// --- Chunk 0x1220 -------------------------------------------------------------------------------

QorNodeXForm& Filled(QorNodeXForm& xform) {
    xform.SetTranslate(1, 2, 3, 0);
    xform.SetRotate(10, 20, 30, 0);
    xform.SetScale(1, 2, 0.5, 0);
    xform.SetPivot(-1, -2, -3, 1);
    xform.SetVisible(false);
    // The key at 0 repeats the field's 20, and the key at 10 gives 80, so a later ApplyAtTime(10)
    // visibly changes the field.
    xform.Find("Rotate Y")->InsertKey(QorControllerKey(0.0f, 20.0));
    xform.Find("Rotate Y")->InsertKey(QorControllerKey(10.0f, 80.0));
    // Makes the stored matrices agree with the fields before anything is saved.
    xform.UpdateMatrices();
    return xform;
}

TEST(QorNodeXForm, ChunkLayoutFollowsTheTrackTable) {
    QorNodeXForm xform;
    Filled(xform);
    const std::vector<uint8_t> bytes = SaveBytes(xform);
    // The qualified call asks the base class for the size of the track table alone, which varies
    // with the keys. Every offset behind the table is counted from it.
    const int n = xform.QorAnimatable::GetSaveSize(0);
    // The fixed part is 8 bytes of header, four vectors of 32, one visible byte and four matrices
    // of 128: 8 + 128 + 1 + 512 = 649.
    ASSERT_EQ(static_cast<int>(bytes.size()), n + 649);
    // Read as four bytes, this takes in the tag and the version, so it also checks that the
    // version is 0.
    EXPECT_EQ(U32At(bytes, 0), 0x1220u);
    EXPECT_EQ(U32At(bytes, 4), static_cast<uint32_t>(n + 649));
    EXPECT_EQ(U32At(bytes, 8), 0x9000u);
    // The vectors follow the table in the order translate, rotate, scale, pivot, 32 bytes apart.
    // The component offsets vary from line to line, up to the pivot's w at 24, so the inner order
    // is checked too.
    EXPECT_EQ(F64At(bytes, 8 + n), 1.0);
    EXPECT_EQ(F64At(bytes, 40 + n + 8), 20.0);
    EXPECT_EQ(F64At(bytes, 72 + n + 16), 0.5);
    EXPECT_EQ(F64At(bytes, 104 + n + 24), 1.0);
    EXPECT_EQ(bytes[136 + n], 0);
    // The matrices follow the visible byte without padding, row by row.
    const QorMatrix local = xform.GetMatrix();
    // Element 3 is m[0][3] and element 7 is m[1][3], where the translation stands. Stored column
    // by column, these places would hold other elements.
    EXPECT_EQ(F64At(bytes, 137 + n + 3 * 8), local.m[0][3]);
    EXPECT_EQ(F64At(bytes, 137 + n + 7 * 8), local.m[1][3]);
    // The matrices come 128 bytes apart: local at 137, its inverse at 265, rotation at 393 and
    // inverse rotation at 521, each plus the table size.
    EXPECT_EQ(F64At(bytes, 265 + n), xform.GetInverseMatrix().m[0][0]);
    EXPECT_EQ(F64At(bytes, 393 + n + 8), xform.GetRotationMatrix().m[0][1]);
    EXPECT_EQ(F64At(bytes, 521 + n + 15 * 8), 1.0);
}

TEST(QorNodeXForm, SavedTransformLoadsBackWithItsTracksBoundAgain) {
    QorNodeXForm original;
    Filled(original);
    const std::vector<uint8_t> bytes = SaveBytes(original);
    QorNodeXForm loaded;
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // The loaded tracks must write to the loaded transform: its angle becomes 80 while the
    // original keeps 20.
    loaded.ApplyAtTime(10.0);
    EXPECT_EQ(loaded.GetRotate().y, 80.0);
    EXPECT_EQ(original.GetRotate().y, 20.0);
    // A loaded track's default is its minimum.
    EXPECT_EQ(loaded.Find("Scale X")->GetDefault(), 0.0);
}

// The stored matrices are kept as they are, even when they disagree with the parameters.
TEST(QorNodeXForm, LoadKeepsTheStoredMatrices) {
    QorNodeXForm original;
    // UpdateMatrices is left out on purpose, so the chunk holds a translate of 4 next to an
    // identity matrix.
    original.SetTranslate(4, 0, 0, 0);
    std::vector<uint8_t> bytes = SaveBytes(original);
    QorNodeXForm loaded;
    ASSERT_GT(loaded.Load(View(bytes), 0), 0);
    EXPECT_EQ(loaded.GetMatrix().m[0][3], 0.0);
    EXPECT_EQ(loaded.GetTranslate().x, 4.0);
}

struct DamageCase {
    const char* what;
    // Changes a fresh copy of the good chunk. The second argument is the size of the track table,
    // from which the offsets of the fields follow.
    std::function<void(std::vector<uint8_t>&, int tableSize)> edit;
    // True when Load has to fail; false when the chunk is stepped over and Load returns the offset
    // behind it.
    bool fails;
};

class TransformChunkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Filled(source);
        bytes = SaveBytes(source);
        tableSize = source.QorAnimatable::GetSaveSize(0);
        // Unlike anything in the source, so even a partly stored load would show in the keeper's
        // bytes.
        keeper.SetTranslate(9, 9, 9, 0);
        keeper.UpdateMatrices();
        before = SaveBytes(keeper);
    }

    QorNodeXForm source;
    QorNodeXForm keeper;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> before;
    int tableSize = 0;
};

TEST_F(TransformChunkFixture, OtherVersionOrTagIsSkippedAndDamageFailsWithTheTransformKept) {
    // Offsets follow the layout test: 8 + n is the first translate component and 137 + n the first
    // matrix element. The cut at n + 400 falls inside the rotation matrix, and a length of n + 600
    // is 49 bytes short of the fields although the buffer is whole. Byte 16 lies 8 bytes into the
    // nested track chunk.
    const DamageCase cases[] = {
        {"another version", [](auto& b, int) { b[2] = 1; }, false},
        {"another tag", [](auto& b, int) { b[0] = 0x21; }, false},
        {"cut inside the matrices", [](auto& b, int n) { b.resize(static_cast<size_t>(n + 400)); }, true},
        {"length too short for the fields", [](auto& b, int n) { PutU32(b, 4, static_cast<uint32_t>(n + 600)); }, true},
        {"length beyond the buffer", [](auto& b, int n) { PutU32(b, 4, static_cast<uint32_t>(b.size() + 1)); }, true},
        {"a translate that is not a number", [](auto& b, int n) { PutF64(b, 8 + n, std::nan("")); }, true},
        {"an infinite matrix element", [](auto& b, int n) { PutF64(b, 137 + n, INFINITY); }, true},
        {"a damaged track table", [](auto& b, int n) { PutU32(b, 16, 0x7FFFFFFF); }, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged, tableSize);
        const int result = keeper.Load(View(damaged), 0);
        if (c.fails) {
            EXPECT_EQ(result, QOR_LOAD_FAILED);
        } else {
            EXPECT_EQ(result, static_cast<int>(damaged.size()));
        }
        // Checked after each case on the same keeper. A matrix element is read behind the tracks
        // and vectors, so a late failure must not leave those already stored.
        EXPECT_EQ(SaveBytes(keeper), before);
    }
}

TEST_F(TransformChunkFixture, ReaderContinuesBehindASkippedChunk) {
    std::vector<uint8_t> twoChunks = bytes;
    twoChunks[2] = 1; // version 1
    const std::vector<uint8_t> second = bytes;
    twoChunks.insert(twoChunks.end(), second.begin(), second.end());
    int offset = keeper.Load(View(twoChunks), 0);
    ASSERT_EQ(offset, static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(keeper), before);
    // Load takes and returns offsets into the whole buffer, not lengths: the second call starts at
    // the end of the first chunk and answers with the end of both.
    offset = keeper.Load(View(twoChunks), offset);
    EXPECT_EQ(offset, static_cast<int>(twoChunks.size()));
    EXPECT_EQ(SaveBytes(keeper), bytes);
}

TEST_F(TransformChunkFixture, FuzzedChunksFailCleanlyOrLoadAWorkingTransform) {
    const auto made = [] {
        auto reader = std::make_unique<QorNodeXForm>();
        reader->SetTranslate(5, 5, 5, 0);
        return reader;
    };
    const int loaded = chunk_test::FuzzChunk(bytes, 12203, 1500, made, [](QorNodeXForm& reader, int) {
        // Works the loaded transform as a program would: the keys write the fields, then the
        // matrices are rebuilt, replacing the ones read from the chunk.
        reader.ApplyAtTime(3.0);
        reader.UpdateMatrices();
        // Within the tracks' ranges, whatever the file held, no matrix carries a NaN or infinity.
        bool inRange = true;
        // The pivot is left out because it does not enter the matrices. A NaN fails the comparison
        // and so counts as out of range. Finite values far beyond the limit could overflow when
        // multiplied, so nothing is demanded of them.
        for (const QorVector* v : {&reader.GetTranslate(), &reader.GetRotate(), &reader.GetScale()}) {
            for (double c : {v->x, v->y, v->z})
                inRange = inRange && std::fabs(c) <= 1000000.0;
        }
        if (inRange) {
            ASSERT_TRUE(node_geometry::IsFinite(reader.GetMatrix()));
            ASSERT_TRUE(node_geometry::IsFinite(reader.GetInverseMatrix()));
        }
    });
    EXPECT_GT(loaded, 0);
}

} // namespace
