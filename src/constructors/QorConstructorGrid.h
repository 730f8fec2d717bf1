#pragma once

#include "core/QorVector.h"

#include <cstdint>

class QorSurfacePolygonal;

// One face of the plane and cube constructors: a grid of rows x cols cells whose vertex (r, k) has
// index r * (cols + 1) + k. Cells are numbered column by column and split into two triangles.
struct QorConstructorGrid {
    // Above this many vertices a face is not built: its index arithmetic and memory would run away.
    static constexpr int64_t kMaxVertices = int64_t{1} << 22;

    enum class Face : int32_t { Plane, Top, Bottom, Left, Right, Front, Back };

    // Fills the surface with the face of a box of the sizes (the plane: width and depth, height
    // unused) and segment counts; counts below 1 count as 1. False, the surface left empty, when
    // the face would have more than kMaxVertices vertices.
    static bool Build(QorSurfacePolygonal& surface, Face face, double width, double height, double depth,
                      int32_t widthSegments, int32_t heightSegments, int32_t depthSegments);

    // The vertex count of a grid of the counts (each at least 1), in 64 bits.
    static int64_t VertexCount(int32_t rows, int32_t cols);
};
