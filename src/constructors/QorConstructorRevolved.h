#pragma once

#include <cstdint>

class QorSurfacePolygonal;

// The meshes of the cone and cylinder constructors: the side grid of h + 1 rows of n + 1
// vertices (column n repeats column 0, so the seam has two columns) and the cap disc of s rings of
// n vertices around a centre vertex. Counts below their minimum (3 around, 1 otherwise) build as
// the minimum; a mesh above QorConstructorGrid::kMaxVertices vertices is not built.
namespace QorConstructorRevolved {

enum class Cap : int32_t { Bottom, Top };

// Vertex counts in 64 bits, from the raised counts.
int64_t SideVertexCount(int32_t radiusSegments, int32_t heightSegments);
int64_t CapVertexCount(int32_t radiusSegments, int32_t capSegments);

// Row 0 is the apex at (0, H/2, 0), row h the rim at y = -H/2; the apex row's cells are single
// triangles. False, the surface left empty, when the side is too large.
bool BuildConeSide(QorSurfacePolygonal& surface, double radius, double height, int32_t radiusSegments,
                   int32_t heightSegments);
// Row 0 at y = -H/2, row h at y = H/2.
bool BuildCylinderSide(QorSurfacePolygonal& surface, double radius, double height, int32_t radiusSegments,
                       int32_t heightSegments);
// A flat disc at y = -H/2 facing down, or at H/2 facing up.
bool BuildCap(QorSurfacePolygonal& surface, Cap cap, double radius, double height, int32_t radiusSegments,
              int32_t capSegments);

// Ties coincident vertices (closer than 1e-14) into rings and averages each ring: seams and
// collapsed rows shade smoothly while every vertex keeps its texture coordinates.
void WeldSeams(QorSurfacePolygonal& surface);

// The next fan triangle of a cap between ring vertices a and b and the centre, with its face
// record: (a, b, centre), or (centre, b, a) when reversed. Advances the triangle and face indices.
void AddFanTriangle(QorSurfacePolygonal& surface, int32_t& triangle, int32_t& face, int32_t a, int32_t b,
                    int32_t centre, bool reversed);

} // namespace QorConstructorRevolved
