#pragma once

#include <cstdint>

// The two teapots' built-in data.
namespace QorTeapotData {

// The ten-patch teapot: control points (x, y, z, z up) and ten 4 x 4 Bezier nets of point
// indices, row by row, in the order rim, body upper, body lower, lid upper, lid lower, handle
// upper, handle lower, spout body, spout tip, bottom.
constexpr int kPatchPointCount = 127;
constexpr int kPatchCount = 10;
extern const double kPatchPoints[kPatchPointCount][3];
extern const int32_t kPatches[kPatchCount][16];

// The polygonal teapot: positions and unit normals (float32, Y up, standing at y = -0.869322 with
// its body's axis at x = -0.021127), and triangles wound inward, reversed when the mesh is built.
constexpr int kMeshVertexCount = 1177;
constexpr int kMeshTriangleCount = 2256;
extern const float kMeshPositions[kMeshVertexCount][3];
extern const float kMeshNormals[kMeshVertexCount][3];
extern const int32_t kMeshTriangles[kMeshTriangleCount][3];

} // namespace QorTeapotData
