/*
 * Turns the engine's colours, matrices and cameras into the forms the drawing code takes.
 * ComputeOrthoCamera builds a view from three perpendicular axes and pairs it with the 0 to 1
 * depth projection of MatrixOrthoLH, which ToGLProjection can then remap. The functions share no
 * state, so their order of calls is free.
 */
#include "raster/QorDrawConversions.h"

#include <cmath>

namespace {

uint32_t PackComponent(float value) {
    const double scaled = std::trunc(static_cast<double>(value) * 255.0);
    if (!std::isfinite(scaled))
        return 0;
    // The low 8 bits of the truncated integer, for values beyond the int range too.
    const double low = std::fmod(scaled, 256.0);
    // The signed step comes first because converting a negative double straight to unsigned is
    // undefined.
    return static_cast<uint32_t>(static_cast<int32_t>(low)) & 0xFFu;
}

} // namespace

uint32_t PackD3DColor(float r, float g, float b, float a) {
    return (PackComponent(a) << 24) | (PackComponent(r) << 16) | (PackComponent(g) << 8) | PackComponent(b);
}

QorFloatMatrix ToD3DMatrix(const QorMatrix& matrix) {
    QorFloatMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i * 4 + j] = static_cast<float>(matrix.m[j][i]);
    return out;
}

QorMatrix ToGLProjection(const QorMatrix& projection) {
    QorMatrix out = projection;
    // Only the depth row changes: depth 0 becomes -w, and depth w stays w.
    for (int j = 0; j < 4; ++j)
        out.m[2][j] = 2.0 * projection.m[2][j] - projection.m[3][j];
    return out;
}

QorMatrix MatrixOrthoLH(double width, double height, double zn, double zf) {
    QorMatrix out;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // A zero size gives a zero scale instead of a division by zero.
    out.m[0][0] = w != 0.0f ? 2.0 / w : 0.0;
    out.m[1][1] = h != 0.0f ? 2.0 / h : 0.0;
    out.m[2][2] = 1.0 / (zf - zn);
    out.m[2][3] = -zn / (zf - zn);
    out.m[3][3] = 1.0;
    return out;
}

QorCameraMatrices ComputeOrthoCamera(const QorVector& position, const QorVector& direction, const QorVector& up,
                                     double width, double height) {
    QorVector upOrtho = QorVector::Subtract(up, QorVector::Scale(direction, QorVector::Dot(direction, up)));
    const double w = upOrtho.w;
    upOrtho = upOrtho.Normalized();
    upOrtho.w = w;
    const QorVector right = QorVector::Cross(upOrtho, direction);
    QorMatrix rotation;
    const QorVector* rows[3] = {&right, &upOrtho, &direction};
    for (int i = 0; i < 3; ++i) {
        rotation.m[i][0] = rows[i]->x;
        rotation.m[i][1] = rows[i]->y;
        rotation.m[i][2] = rows[i]->z;
    }
    rotation.m[3][3] = 1.0;
    // Applied before the rotation, so the camera position lands on the origin.
    const QorMatrix translation = MatrixTranslation(QorVector(-position.x, -position.y, -position.z, 0.0));
    return {QorMatrix::Multiply(rotation, translation), MatrixOrthoLH(width, height, kOrthoNear, kOrthoFar)};
}

QorPresentRect GetPresentRect(int width, int height) {
    return {2, 19, width + 2, height + 2};
}
