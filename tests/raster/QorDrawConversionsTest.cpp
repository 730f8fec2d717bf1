#include "raster/QorDrawConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QorVector ApplyMatrix(const QorMatrix& m, const QorVector& v) {
    QorVector out;
    double* o[4] = {&out.x, &out.y, &out.z, &out.w};
    const double in[4] = {v.x, v.y, v.z, v.w};
    for (int i = 0; i < 4; ++i) {
        *o[i] = 0.0;
        for (int j = 0; j < 4; ++j)
            *o[i] += m.m[i][j] * in[j];
    }
    return out;
}

} // namespace

TEST(PackD3DColor, EachComponentTimes255TruncatedIntoARGB) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 0.35f, 0x59FF7F00u},
        {1.0f, 0.0f, 0.0f, 0.35f, 0x59FF0000u},
        {0.0f, 0.0f, 1.0f, 1.0f, 0xFF0000FFu},
        {0.999f, 0.004f, 0.0f, 0.0f, 0x00FE0100u},
        // Out of range: the low 8 bits of the truncated value.
        {2.0f, -0.5f, 0.0f, 1.0f, 0xFFFE8100u},
        {nan, 0.0f, std::numeric_limits<float>::infinity(), 1.0f, 0xFF000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackD3DColor(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST(ToD3DMatrix, TransposesIntoFloatsThatOpenGLReadsAsTheEngineMatrix) {
    QorMatrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = i * 4 + j + 0.1;
    const QorFloatMatrix d3d = ToD3DMatrix(m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(d3d.m[i * 4 + j], static_cast<float>(m.m[j][i]));
            // Column-major reading (column j, row i at j * 4 + i) gives the engine's element (i, j).
            EXPECT_EQ(d3d.m[j * 4 + i], static_cast<float>(m.m[i][j]));
        }
    // The translation of the engine (elements 3, 7, 11) lands where OpenGL keeps it (12, 13, 14).
    const QorFloatMatrix t = ToD3DMatrix(MatrixTranslation(QorVector(5, 6, 7, 0)));
    EXPECT_EQ(t.m[12], 5.0f);
    EXPECT_EQ(t.m[13], 6.0f);
    EXPECT_EQ(t.m[14], 7.0f);
}

TEST(ComputeOrthoCamera, FrontViewShowsXRightYUpAndDepthFromNearToFar) {
    // A front camera 100 units before the origin, looking along +z.
    const QorCameraMatrices camera =
        ComputeOrthoCamera(QorVector(0, 0, -100, 1), QorVector(0, 0, 1, 0), QorVector(0, 1, 0, 0), 20.0, 10.0);
    const QorMatrix clip = QorMatrix::Multiply(ToGLProjection(camera.projection), camera.view);
    const QorVector right = ApplyMatrix(clip, QorVector(10, 0, 0, 1));
    const QorVector top = ApplyMatrix(clip, QorVector(0, 5, 0, 1));
    EXPECT_NEAR(right.x, 1.0, 1e-12);
    EXPECT_NEAR(right.y, 0.0, 1e-12);
    EXPECT_NEAR(top.y, 1.0, 1e-12);
    // Depth: the near plane (0.5 in front) to -1, the far plane (2048) to +1, nearer is smaller.
    EXPECT_NEAR(ApplyMatrix(clip, QorVector(0, 0, -99.5, 1)).z, -1.0, 1e-9);
    EXPECT_NEAR(ApplyMatrix(clip, QorVector(0, 0, 1948, 1)).z, 1.0, 1e-9);
    EXPECT_LT(ApplyMatrix(clip, QorVector(0, 0, -1, 1)).z, ApplyMatrix(clip, QorVector(0, 0, 1, 1)).z);
    // The projection itself maps depth to 0 .. 1, as the views' left-handed projection does.
    EXPECT_NEAR(ApplyMatrix(camera.projection, QorVector(0, 0, kOrthoNear, 1)).z, 0.0, 1e-12);
    EXPECT_NEAR(ApplyMatrix(camera.projection, QorVector(0, 0, kOrthoFar, 1)).z, 1.0, 1e-12);
}

TEST(ComputeOrthoCamera, UpIsMadeOrthogonalAndRightIsUpCrossDirection) {
    // A top view: looking down -y, with an up that leans into the direction.
    const QorCameraMatrices camera =
        ComputeOrthoCamera(QorVector(1, 50, 2, 1), QorVector(0, -1, 0, 0), QorVector(0, 0.5, 2, 0), 4.0, 4.0);
    const QorMatrix& v = camera.view;
    // Rows: right (1, 0, 0) = up' (0, 0, 1) x direction (0, -1, 0); up'; direction.
    const double rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(v.m[i][j], rows[i][j], 1e-12) << i << j;
    // View = R x T: the camera position goes to the origin.
    const QorVector origin = ApplyMatrix(v, QorVector(1, 50, 2, 1));
    EXPECT_NEAR(origin.x, 0.0, 1e-12);
    EXPECT_NEAR(origin.y, 0.0, 1e-12);
    EXPECT_NEAR(origin.z, 0.0, 1e-12);
}

TEST(GetPresentRect, LeavesTwoPixelsAroundAndTheTitleStrip) {
    // A view of client size 200 x 150 passes 196 x 146.
    const QorPresentRect rect = GetPresentRect(196, 146);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 19);
    EXPECT_EQ(rect.right, 198);
    EXPECT_EQ(rect.bottom, 148);
}
