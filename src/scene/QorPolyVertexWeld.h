#pragma once

#include <cstdint>

class QorSurfacePolygonal;

// The polygonal editor's weld of its selected vertices (flag QorPolyFace::kFlagEditSelected) within
// a radius. Each selected vertex i in index order takes every later selected vertex j whose
// distance is at most the radius (equality welds):
// - combine: j is absorbed by i (every corner and edge end that names j names i) and is not
//   compared again; i leaves its ring of coincident vertices, the absorbed vertices go with their
//   rings closed past them, and each edge list keeps every edge once (an edge whose two ends
//   became one goes); degenerate triangles stay;
// - link: unless j is already in i's ring the two rings become one, so rings that share a member
//   grow together.
// The normals and the ring averaging are left to the caller's refresh.
namespace QorPolyVertexWeld {

struct Result {
    // Pairs within the radius that were welded (absorbed, or linked when not linked already).
    int32_t welded = 0;
    // Vertices removed by combining.
    int32_t removed = 0;
};

// The pairs found by a spatial grid over the selected vertices; a combine compacts the arrays in
// place.
Result WeldSelected(QorSurfacePolygonal& surface, double radius, bool combine);
// The same weld comparing every pair of selected vertices and renumbering through the surface's
// index map: the reference the grid search and its compaction match byte for byte, and their path
// when the grid cannot be formed (positions or radius not finite).
Result WeldSelectedPairwise(QorSurfacePolygonal& surface, double radius, bool combine);

} // namespace QorPolyVertexWeld
