/*
 * Converts rotations between matrix, quaternion and axis-angle form and interpolates between two
 * of them. The matrix conversions share one sign convention, so FromMatrix undoes ToMatrix up to
 * the quaternion's overall sign. ToMatrix does not normalise, so its input must have length 1 to
 * give a pure rotation.
 */
#include "core/QorQuaternion.h"

#include <algorithm>
#include <cmath>

QorQuaternion QorQuaternion::FromMatrix(const QorMatrix& matrix) {
    const auto& m = matrix.m;
    QorQuaternion q;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4w² - 1, so a positive one means |w| > 1/2 and the division by s
    // is well conditioned. A quarter turn about z has trace 1 and s = √2, giving w = z ≈ 0.707.
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0);
        q.w = s / 2.0;
        s = 0.5 / s;
        q.x = (m[2][1] - m[1][2]) * s;
        q.y = (m[0][2] - m[2][0]) * s;
        q.z = (m[1][0] - m[0][1]) * s;
        return q;
    }

    // Build on the largest diagonal element, where the square root is best conditioned.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    // i, j, k must stay in cyclic order, or the difference that gives w changes sign. A half turn
    // about x has the diagonal 1, -1, -1: i = 0, s = 2, x = 1 and w = 0.
    static constexpr int kNext[3] = {1, 2, 0};
    const int j = kNext[i];
    const int k = kNext[j];
    double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    double xyz[3];
    xyz[i] = s / 2.0;
    s = 0.5 / s;
    q.w = (m[k][j] - m[j][k]) * s;
    xyz[j] = (m[j][i] + m[i][j]) * s;
    xyz[k] = (m[k][i] + m[i][k]) * s;
    q.x = xyz[0];
    q.y = xyz[1];
    q.z = xyz[2];
    return q;
}

QorMatrix QorQuaternion::ToMatrix() const {
    QorMatrix out;
    out.m[0][0] = 1.0 - 2.0 * (y * y + z * z);
    out.m[0][1] = 2.0 * x * y - 2.0 * w * z;
    out.m[0][2] = 2.0 * x * z + 2.0 * w * y;
    out.m[1][0] = 2.0 * x * y + 2.0 * w * z;
    out.m[1][1] = 1.0 - 2.0 * (x * x + z * z);
    out.m[1][2] = 2.0 * y * z - 2.0 * w * x;
    out.m[2][0] = 2.0 * x * z - 2.0 * w * y;
    out.m[2][1] = 2.0 * y * z + 2.0 * w * x;
    out.m[2][2] = 1.0 - 2.0 * (x * x + y * y);
    out.m[3][3] = 1.0;
    return out;
}

void QorQuaternion::Normalize() {
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    if (length == 0.0)
        return;
    w /= length;
    x /= length;
    y /= length;
    z /= length;
}

void QorQuaternion::ToAxisAngle(double& angle, QorVector& axis) const {
    const double lengthSquared = x * x + y * y + z * z;
    if (lengthSquared == 0.0) {
        angle = 0.0;
        axis = QorVector(1.0, 0.0, 0.0);
        return;
    }
    // The angle runs from 0 to 2π, since a negative w gives more than half a turn.
    angle = 2.0 * std::acos(std::clamp(w, -1.0, 1.0));
    const double length = std::sqrt(lengthSquared);
    axis = QorVector(x / length, y / length, z / length);
}

QorQuaternion QuaternionSlerpShortest(double t, const QorQuaternion& p, const QorQuaternion& q) {
    double d = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    QorQuaternion to = q;
    // q and -q are the same rotation; flipping one makes the dot product non-negative and keeps
    // theta within a quarter turn.
    if (d < 0.0) {
        d = -d;
        to = QorQuaternion(-q.w, -q.x, -q.y, -q.z);
    }
    double a = 1.0 - t;
    double b = t;
    // Below this limit theta is under about 0.045 and sinTheta nears 0, so the linear weights
    // stay. The test also keeps a dot product rounded above 1 away from acos.
    if (1.0 - d > 0.001) {
        const double theta = std::acos(d);
        const double sinTheta = std::sin(theta);
        a = std::sin((1.0 - t) * theta) / sinTheta;
        b = std::sin(t * theta) / sinTheta;
    }
    return {a * p.w + b * to.w, a * p.x + b * to.x, a * p.y + b * to.y, a * p.z + b * to.z};
}
