/*
 * Checks the arithmetic that turns a mouse drag in the polygon editor into amounts, per-axis
 * vectors and matrices. Most tests walk a table of inputs and expected results, so a new case is
 * usually one more row. The tests share no state and can run in any order; what they have in
 * common is the vector comparison helper.
 */
#include "scene/QorPolyDragMath.h"

#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

namespace D = QorPolyDragMath;

// Compares x, y and z only, so a wrong w passes unnoticed.
void ExpectDragVector(const QorVector& v, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(QorPolyDragMath, ModesStatesAndUndoTexts) {
    struct Row {
        int32_t mode;
        int32_t state;
        const char* name;
    };
    // Modes 0 and 25 lie just outside the range and give state 0 with no name. Modes 6, 13 and 14
    // have a state but a null name, so callers must handle null even for a mode with a state. From
    // mode 5 to 24 the state is the mode plus 58; modes 1 to 4 follow no such offset.
    const Row rows[] = {{0, 0, nullptr},          {1, 50, "Move"},          {2, 53, "Rotate"},
                        {3, 57, "Scale"},         {4, 60, "Move Pivot"},    {5, 63, "Move Normal"},
                        {6, 64, nullptr},         {7, 65, "Move Magnet"},   {8, 66, "Move Normal Magnet"},
                        {9, 67, "Scale Normal"},  {10, 68, "Extrude"},      {11, 69, "Inset"},
                        {12, 70, "Bevel"},        {13, 71, nullptr},        {14, 72, nullptr},
                        {15, 73, "Bend Tool"},    {16, 74, "Skew Tool"},    {17, 75, "Squeeze Tool"},
                        {18, 76, "Stretch Tool"}, {19, 77, "Taper Tool"},   {20, 78, "Twist Tool"},
                        {21, 79, "Noise Tool"},   {22, 80, "Smooth Pivot"}, {23, 81, "Pole Tool"},
                        {24, 82, "Vortex Tool"},  {25, 0, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(D::DragStateOf(row.mode), row.state);
        if (row.name == nullptr)
            EXPECT_EQ(D::ModeName(row.mode), nullptr);
        else
            EXPECT_STREQ(D::ModeName(row.mode), row.name);
    }
}

TEST(QorPolyDragMath, StepAndToolAmounts) {
    struct Row {
        int32_t dx, dy;
        double zoom;
        double amount;
    };
    // The amount is (dx - dy) * zoom: right and up count as positive, and an equal move on both
    // cancels out. For the last row, (-3 - 4) * 0.25 = -1.75.
    const Row rows[] = {{10, 0, 0.5, 5.0}, {0, 10, 0.5, -5.0}, {7, 7, 2.0, 0.0}, {-3, 4, 0.25, -1.75}};
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(D::StepAmount(row.dx, row.dy, row.zoom), row.amount);
        EXPECT_DOUBLE_EQ(D::ToolAmount(row.dx, row.dy, row.zoom), row.amount);
    }
}

TEST(QorPolyDragMath, ScaleFactorByStep) {
    struct Row {
        int32_t d;
        double factor;
    };
    // Growth is linear, 1 + 0.003 * d, and shrinking is its reciprocal: -400 gives 1 / (1 + 1.2).
    // The factor never reaches zero or turns negative: -5000 would give 1 / 16, but the floor of
    // 0.1 holds it.
    const Row rows[] = {{0, 1.0}, {100, 1.3}, {-400, 1.0 / 2.2}, {-1000, 0.25}, {-5000, 0.1}, {-100000, 0.1}};
    for (const Row& row : rows)
        EXPECT_NEAR(D::ScaleFactor(row.d), row.factor, 1e-12) << row.d;
}

TEST(QorPolyDragMath, ScaleAxesByViewAndDirection) {
    using V = QorViewState;
    struct Row {
        bool secondary;
        int32_t axis;
        int32_t viewType;
        int32_t dx, dy;
        double x, y, z;
    };
    const double s = 2.0;
    // Without the secondary flag, the longer of dx and dy picks one of the view's two axes, and
    // the tie (5, 5) goes to the horizontal one. The camera view scales uniformly. With the flag,
    // the axis number decides and 3 means all three. Axes left alone get 1, not 0, since these are
    // factors.
    const Row rows[] = {
        {false, 3, V::kTypeFront, 5, 1, s, 1, 1},  {false, 3, V::kTypeFront, 1, 5, 1, s, 1},
        {false, 3, V::kTypeTop, 5, 5, s, 1, 1},    {false, 3, V::kTypeTop, 1, 5, 1, 1, s},
        {false, 3, V::kTypeSide, 5, 1, 1, 1, s},   {false, 3, V::kTypeSide, 1, 5, 1, s, 1},
        {false, 0, V::kTypeCamera, 5, 1, s, s, s}, {true, 0, V::kTypeFront, 5, 1, s, 1, 1},
        {true, 1, V::kTypeFront, 5, 1, 1, s, 1},   {true, 2, V::kTypeFront, 5, 1, 1, 1, s},
        {true, 3, V::kTypeFront, 5, 1, s, s, s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.secondary << " " << row.axis << " " << row.viewType);
        ExpectDragVector(D::ScaleAxes(s, row.secondary, row.axis, row.viewType, row.dx, row.dy), row.x, row.y, row.z);
    }
}

TEST(QorPolyDragMath, RotationAnglesByViewAndDirection) {
    using V = QorViewState;
    // Half of dx - dy: (10 + 4) / 2.
    EXPECT_DOUBLE_EQ(D::RotationStep(10, -4), 7.0);
    // With these two, A × B is -X, so a vertical camera drag turns about +X and a horizontal one
    // about -Y.
    const QorVector a(0, 0, 1, 0);
    const QorVector b(0, 1, 0, 0);
    struct Row {
        bool secondary;
        int32_t axis;
        int32_t viewType;
        int32_t dx, dy;
        double x, y, z;
    };
    const double g = 10.0;
    // A secondary drag on axis 0, 1 or 2 keeps the sign of the angle, while the view-based turns
    // may negate it. Secondary axis 3 falls back to the view rule, unlike scaling, where it means
    // all axes.
    const Row rows[] = {
        {false, 3, V::kTypeFront, 1, 5, g, 0, 0},
        {false, 3, V::kTypeFront, 5, 1, 0, -g, 0},
        {false, 3, V::kTypeTop, 1, 5, g, 0, 0},
        {false, 3, V::kTypeTop, 5, 1, 0, 0, -g},
        {false, 3, V::kTypeSide, 1, 5, 0, 0, -g},
        {false, 3, V::kTypeSide, 5, 1, 0, -g, 0},
        // Other views: about -unit(A × B) when vertical, else about -B.
        {false, 3, V::kTypeCamera, 5, 1, 0, -g, 0},
        {false, 3, V::kTypeCamera, 1, 5, g, 0, 0},
        {true, 0, V::kTypeFront, 5, 1, g, 0, 0},
        {true, 1, V::kTypeFront, 5, 1, 0, g, 0},
        {true, 2, V::kTypeFront, 5, 1, 0, 0, g},
        {true, 3, V::kTypeFront, 5, 1, 0, -g, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.secondary << " " << row.axis << " " << row.viewType << " " << row.dx);
        ExpectDragVector(D::RotationAngles(g, row.secondary, row.axis, row.viewType, row.dx, row.dy, a, b), row.x, row.y,
                     row.z);
    }
}

TEST(QorPolyDragMath, SecondaryMoveByAxisAndView) {
    // Single axes use the amount 2 and ignore this vector; axis 3 in the top view returns it
    // unchanged and ignores the amount.
    const QorVector screen(3, 4, 0, 0);
    ExpectDragVector(D::SecondaryMove(0, 2.0, screen, QorViewState::kTypeFront, nullptr), 2, 0, 0);
    ExpectDragVector(D::SecondaryMove(1, 2.0, screen, QorViewState::kTypeFront, nullptr), 0, 2, 0);
    ExpectDragVector(D::SecondaryMove(2, 2.0, screen, QorViewState::kTypeFront, nullptr), 0, 0, 2);
    ExpectDragVector(D::SecondaryMove(3, 2.0, screen, QorViewState::kTypeTop, nullptr), 3, 4, 0);
    // XYZ in a perspective view does not move.
    ExpectDragVector(D::SecondaryMove(3, 2.0, screen, QorViewState::kTypeCamera, nullptr), 0, 0, 0);
    // In World mode the axis is turned by the node's rotation: X about Z by 90 degrees is Y.
    const QorMatrix turn = MatrixRotationZ(90.0);
    const QorVector turned = D::SecondaryMove(0, 2.0, screen, QorViewState::kTypeFront, &turn);
    // The absolute value accepts a turn onto +Y or -Y, so the rotation's handedness is not pinned
    // here.
    EXPECT_NEAR(std::abs(turned.y), 2.0, 1e-12);
    EXPECT_NEAR(turned.x, 0.0, 1e-12);
}

TEST(QorPolyDragMath, FrameToNormalTakesZOntoTheNormal) {
    // Includes normals along +Z and -Z, where a cross product with Z vanishes and gives no turning
    // axis, and some that are not unit length.
    const QorVector normals[] = {QorVector(0, 0, 1, 0), QorVector(0, 0, -1, 0), QorVector(1, 0, 0, 0),
                                 QorVector(0, 1, 0, 0), QorVector(1, 2, 3, 0),  QorVector(-0.2, 0.1, -5, 0)};
    for (const QorVector& n : normals) {
        const QorMatrix frame = D::FrameToNormal(n);
        const QorVector unit = n.Normalized();
        const QorVector z = QorMatrix::Transform(frame, QorVector(0, 0, 1, 0));
        // Allows about 2.5 degrees of error and leaves the roll about the normal unchecked. A NaN
        // fails too, as it compares false.
        EXPECT_GT(QorVector::Dot(z, unit), 0.999) << n.x << " " << n.y << " " << n.z;
    }
    // A degenerate selection normal gives the identity frame, never a NaN.
    const QorMatrix identity = MatrixIdentity();
    const QorMatrix frame = D::FrameToNormal(QorVector(1e-10, 0, 0, 0));
    // Compares bytes, so even a negative zero in place of zero would fail.
    EXPECT_EQ(std::memcmp(frame.m, identity.m, sizeof frame.m), 0);
}

TEST(QorPolyDragMath, BevelStepsInwardAtMostAnEighthOfTheSmallestRadius) {
    struct Row {
        double amount, radius, result;
    };
    // Negative amounts go inward and stop at radius / 8: -5.0 at radius 0.8 gives -0.1. At a
    // radius as tiny as 5e-8 the inward result is exactly 0, not a minute step. Positive amounts
    // pass unchanged.
    const Row rows[] = {{0.5, 1.0, 0.5},   {-0.1, 1.0, -0.1}, {-0.2, 1.0, -0.125},
                        {-5.0, 0.8, -0.1}, {-1.0, 5e-8, 0.0}, {0.3, 5e-8, 0.3}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(D::BevelAmount(row.amount, row.radius), row.result) << row.amount << " " << row.radius;
}

TEST(QorPolyDragMath, AboutPivotKeepsThePivot) {
    const QorVector pivot(1, 2, 3, 1);
    const QorMatrix m = D::AboutPivot(MatrixRotationEuler(QorVector(10, 20, 30, 0)), pivot);
    ExpectDragVector(QorMatrix::Transform(m, pivot), 1, 2, 3);
    const QorMatrix s = D::AboutPivot(MatrixScaling(2, 2, 2), pivot);
    // Only x differs from the pivot, by 1; doubled, that gives 1 + 2 = 3, while y and z stay put.
    ExpectDragVector(QorMatrix::Transform(s, QorVector(2, 2, 3, 1)), 3, 2, 3);
}

} // namespace
