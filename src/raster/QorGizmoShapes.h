#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

// The small solid shapes that mark things in a view (tool handles, manipulator heads, light and camera
// icons) as coloured triangle lists, shaded with a fixed light from the viewer. Nothing is cached: a
// shape is rebuilt for every draw.
namespace QorGizmoShapes {

enum Shape : int32_t { kBox = 0, kBall = 1, kConeX = 2, kConeY = 3, kConeZ = 4, kCamera = 5, kBulb = 6, kLamp = 7 };
constexpr int32_t kShapeCount = 8;
// Every gizmo is drawn at this opacity.
constexpr float kAlpha = 0.35f;

struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Packed as the drawing system's vertex colours.
    uint32_t color = 0;
};

// How a shape is placed and lit: shape-local points become transform · (p, 0) + position (the
// transform's translation has no effect); normals are turned by the transform and normalised.
struct Placement {
    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorMatrix transform = MatrixIdentity();
    QorVector viewDirection{0.0, 0.0, 1.0, 0.0};
    QorColor color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The colour of a normal: a quarter of the base colour when turned away, the whole when facing the
// viewer; alpha kAlpha.
QorColor Shade(const QorVector& normal, const QorVector& viewDirection, const QorColor& base);

// The rotation that turns the unit vector from onto the unit vector to: none when they nearly agree, a
// half turn about halfTurnAxis when they are nearly opposite, otherwise about from × to.
QorMatrix TurnOnto(const QorVector& from, const QorVector& to, const QorVector& halfTurnAxis);

// Three vertices per triangle; empty for a shape outside 0 to 7.
std::vector<Vertex> Build(int32_t shape, const Placement& placement);

// A surface of revolution of (radius, height) profile points, the first and last on the axis, with m
// segments about axis 0 X, 1 Y or 2 Z: (2 · (points − 1) − 2) · m triangles.
std::vector<Vertex> BuildLathe(const std::vector<QorVector>& profile, int segments, int axis,
                               const Placement& placement);

} // namespace QorGizmoShapes
