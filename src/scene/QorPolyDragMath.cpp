/*
 * Turns mouse deltas, tool modes and view types into the numbers a polygon drag applies: amounts,
 * scale factors, angles, move vectors and matrices. The functions share nothing but a constant
 * table and keep no state, so they can be called in any order and repeated freely. A drag step
 * first gets one scalar, which is then spread over X, Y and Z, by the axis constraint for a
 * secondary drag and otherwise by the view and the stronger mouse direction.
 */
#include "scene/QorPolyDragMath.h"

#include "scene/QorViewState.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace QorPolyDragMath {

namespace {

struct Mode {
    int32_t mode;
    int32_t state;
    const char* name;
};

// A null name does not mean an unknown mode: 6, 13 and 14 still have a drag state, so the two
// lookups have to be tested separately.
constexpr Mode kModes[] = {
    {1, 50, "Move"},          {2, 53, "Rotate"},        {3, 57, "Scale"},       {4, 60, "Move Pivot"},
    {5, 63, "Move Normal"},   {6, 64, nullptr},         {7, 65, "Move Magnet"}, {8, 66, "Move Normal Magnet"},
    {9, 67, "Scale Normal"},  {10, 68, "Extrude"},      {11, 69, "Inset"},      {12, 70, "Bevel"},
    {13, 71, nullptr},        {14, 72, nullptr},        {15, 73, "Bend Tool"},  {16, 74, "Skew Tool"},
    {17, 75, "Squeeze Tool"}, {18, 76, "Stretch Tool"}, {19, 77, "Taper Tool"}, {20, 78, "Twist Tool"},
    {21, 79, "Noise Tool"},   {22, 80, "Smooth Pivot"}, {23, 81, "Pole Tool"},  {24, 82, "Vortex Tool"},
};

const Mode* Find(int32_t toolMode) {
    for (const Mode& mode : kModes)
        if (mode.mode == toolMode)
            return &mode;
    return nullptr;
}

// Clears w after normalizing, so that the result stays a pure direction in the dot products and
// transforms below.
QorVector Unit(const QorVector& v) {
    QorVector unit = v.Normalized();
    unit.w = 0.0;
    return unit;
}

} // namespace

int32_t DragStateOf(int32_t toolMode) {
    const Mode* mode = Find(toolMode);
    return mode != nullptr ? mode->state : 0;
}

const char* ModeName(int32_t toolMode) {
    const Mode* mode = Find(toolMode);
    return mode != nullptr ? mode->name : nullptr;
}

// As y grows downwards, subtracting dy makes a move right and a move up both count as positive: dx
// 3, dy -2 at zoom 0.5 gives 2.5.
double StepAmount(int32_t dx, int32_t dy, double zoom) {
    return static_cast<double>(dx - dy) * zoom;
}

double ToolAmount(int32_t totalDx, int32_t totalDy, double zoom) {
    return zoom * static_cast<double>(totalDx - totalDy);
}

double ScaleFactor(int32_t d) {
    double s = 1.0;
    if (d > 0)
        s = 1.0 + 0.003 * d;
    else if (d < 0)
        s = 1.0 / (1.0 + 0.003 * std::abs(d));
    return s < 0.1 ? 0.1 : s;
}

QorVector ScaleAxes(double s, bool secondary, int32_t axis, int32_t viewType, int32_t dx, int32_t dy) {
    // Under a secondary drag the constraint alone picks the axis; the view and the mouse direction
    // play no part.
    if (secondary) {
        switch (axis) {
        case 0:
            return {s, 1.0, 1.0, 0.0};
        case 1:
            return {1.0, s, 1.0, 0.0};
        case 2:
            return {1.0, 1.0, s, 0.0};
        default:
            return {s, s, s, 0.0};
        }
    }
    // A tie counts as horizontal, here and in RotationAngles, so a diagonal drag picks its
    // direction the same way in both.
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    switch (viewType) {
    case QorViewState::kTypeFront:
        return horizontal ? QorVector(s, 1.0, 1.0, 0.0) : QorVector(1.0, s, 1.0, 0.0);
    case QorViewState::kTypeTop:
        return horizontal ? QorVector(s, 1.0, 1.0, 0.0) : QorVector(1.0, 1.0, s, 0.0);
    case QorViewState::kTypeSide:
        return horizontal ? QorVector(1.0, 1.0, s, 0.0) : QorVector(1.0, s, 1.0, 0.0);
    default:
        return {s, s, s, 0.0};
    }
}

double RotationStep(int32_t dx, int32_t dy) {
    return static_cast<double>(dx - dy) / 2.0;
}

QorVector RotationAngles(double angle, bool secondary, int32_t axis, int32_t viewType, int32_t dx, int32_t dy,
                         const QorVector& a, const QorVector& b) {
    const bool vertical = std::abs(dy) > std::abs(dx);
    // Neither a nor b has to be of unit length, as the turn axis is normalized before the angle is
    // spread over it. With b = (0, 1, 0) a horizontal drag of 10 degrees gives (0, -10, 0), the
    // same as the front view's own branch.
    const auto free = [&]() {
        const QorVector turn =
            vertical ? Unit(QorVector::Negate(Unit(QorVector::Cross(a, b)))) : Unit(QorVector::Negate(b));
        return QorVector(turn.x * angle, turn.y * angle, turn.z * angle, 0.0);
    };
    if (secondary) {
        switch (axis) {
        case 0:
            return {angle, 0.0, 0.0, 0.0};
        case 1:
            return {0.0, angle, 0.0, 0.0};
        case 2:
            return {0.0, 0.0, angle, 0.0};
        default:
            return free();
        }
    }
    // A vertical drag turns about the axis that runs across the view and a horizontal one about
    // the axis that runs up it, the reverse of the pairing in ScaleAxes.
    switch (viewType) {
    case QorViewState::kTypeFront:
        return vertical ? QorVector(angle, 0.0, 0.0, 0.0) : QorVector(0.0, -angle, 0.0, 0.0);
    case QorViewState::kTypeTop:
        return vertical ? QorVector(angle, 0.0, 0.0, 0.0) : QorVector(0.0, 0.0, -angle, 0.0);
    case QorViewState::kTypeSide:
        return vertical ? QorVector(0.0, 0.0, -angle, 0.0) : QorVector(0.0, -angle, 0.0, 0.0);
    default:
        return free();
    }
}

QorVector SecondaryMove(int32_t axis, double amount, const QorVector& screen, int32_t viewType,
                        const QorMatrix* rotation) {
    QorVector v(0.0, 0.0, 0.0, 0.0);
    if (axis >= 0 && axis <= 2) {
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = amount;
        if (rotation != nullptr)
            v = QorMatrix::Transform(*rotation, v);
        // Cleared after the transform, which may have written w.
        v.w = 0.0;
        return v;
    }
    // Relies on front, top and side being consecutive values. Other views fall through to the zero
    // vector.
    if (viewType >= QorViewState::kTypeFront && viewType <= QorViewState::kTypeSide)
        return QorVector(screen.x, screen.y, screen.z, 0.0);
    return v;
}

QorMatrix FrameToNormal(const QorVector& normal) {
    if (normal.Length() < 1e-9)
        return MatrixIdentity();
    const QorVector n = Unit(normal);
    const QorVector z(0.0, 0.0, 1.0, 0.0);
    // Close to Z or -Z the cross product below shrinks towards zero and gives no dependable axis,
    // so both ends are settled before it is taken. The limit of 0.999 is about 2.6 degrees.
    const double dot = QorVector::Dot(z, n);
    if (dot > 0.999)
        return MatrixIdentity();
    if (dot < -0.999)
        return MatrixRotationX(180.0);
    const QorVector axis = Unit(QorVector::Cross(z, n));
    const double degrees = std::acos(dot) * 180.0 / std::numbers::pi;
    // The builders' handedness decides the sign that carries Z onto the normal.
    const QorMatrix turn = MatrixRotationAxis(axis, degrees);
    // A turn of the wrong sign leaves Z at twice the angle from the normal. Even at the smallest
    // angle that gets here that is over 5 degrees, a dot product of about 0.996, so the test tells
    // the two signs apart.
    if (QorVector::Dot(QorMatrix::Transform(turn, z), n) > 0.999)
        return turn;
    return MatrixRotationAxis(axis, -degrees);
}

double BevelAmount(double amount, double smallestRadius) {
    // With a radius of 2, a step of -0.5 is cut to -0.25 because 4 exceeds 2, while -0.2 passes
    // unchanged. Outward steps are not limited.
    if (amount < 0.0 && -8.0 * amount > smallestRadius) {
        if (smallestRadius < 1e-7)
            return 0.0;
        return -smallestRadius / 8.0;
    }
    return amount;
}

QorMatrix AboutPivot(const QorMatrix& m, const QorVector& pivot) {
    QorMatrix result = MatrixTranslation(QorVector(pivot.x, pivot.y, pivot.z, 0.0));
    // The order of the products matters: swapping the two translations would turn about the
    // mirrored point -pivot.
    result.MultiplyInPlace(m);
    result.MultiplyInPlace(MatrixTranslation(QorVector(-pivot.x, -pivot.y, -pivot.z, 0.0)));
    return result;
}

} // namespace QorPolyDragMath
