#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

// The conversions every part of the drawing system shares. The views keep the engine's
// left-handed conventions: a camera looks along +z of its view space and the projection maps the
// depth range to 0 .. 1. OpenGL differs only in its depth range (-1 .. 1), so that is the one thing
// ToGLProjection changes; x and y, and so what winding faces the viewer on screen, stay as they are.

// Four colour components to 0xAARRGGBB: each times 255, truncated toward zero, low 8 bits kept.
// A component that is not a finite number counts as 0.
uint32_t PackD3DColor(float r, float g, float b, float a);

// 16 floats, row by row, of the transposed engine matrix (element (i, j) = engine (j, i)). Read as
// column-major, this is the engine matrix itself: OpenGL takes it with transpose false.
struct QorFloatMatrix {
    float m[16] = {};
};
QorFloatMatrix ToD3DMatrix(const QorMatrix& matrix);

// A projection whose depth runs 0 .. 1 made into one whose depth runs -1 .. 1 (z' = 2z - w).
QorMatrix ToGLProjection(const QorMatrix& projection);

// Orthographic, left-handed: x and y scaled to -1 .. 1 over width and height, z from zn .. zf to
// 0 .. 1.
QorMatrix MatrixOrthoLH(double width, double height, double zn, double zf);

// The view and projection of an orthographic camera at position looking along direction (unit
// length) with up: up is made orthogonal to the direction, right = up x direction, view = R x T.
struct QorCameraMatrices {
    QorMatrix view;
    QorMatrix projection;
};
constexpr double kOrthoNear = 0.5;
constexpr double kOrthoFar = 2048.0;
QorCameraMatrices ComputeOrthoCamera(const QorVector& position, const QorVector& direction, const QorVector& up,
                                     double width, double height);

// Where a view of client size (width + 4) x (height + 4) shows its image: (2, 19) to
// (width + 2, height + 2) in client pixels, the top strip left to the view's title.
struct QorPresentRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
QorPresentRect GetPresentRect(int width, int height);
