#pragma once

#include "scene/QorPolyRecords.h"

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;

// The polygonal editor's operations that grow new faces out of the selected faces (flag
// QorPolyFace::kFlagEditSelected): extrude, inset and bevel. Each walks the faces in index order,
// appends its new records behind the old ones, rebuilds both edge lists keeping every old edge's
// flags (so an edge selection survives) and leaves the normals to the caller. None of them looks
// at the editor's selection kind; with no face selected nothing changes.
namespace QorPolyFaceOperations {

// The working marks of the face operations; no element carries one after an operation.
constexpr uint32_t kWorkMarks = 0x10 | 0x200 | 0x400 | 0x800;
// The edge mark of an interior edge for the marked-edge lookups.
constexpr uint32_t kInteriorMark = 0x10;

// Every selected face moves onto copies of its corners (outside any ring of coincident vertices)
// joined to the old outline by walls (unselected quads). With region, selected faces that share
// an edge share the copies of its ends and get no wall there, and the old vertices the region no
// longer uses go. The number of faces extruded.
int32_t ExtrudeFaces(QorSurfacePolygonal& surface, bool region);
// Every selected face moves onto new corners halfway to its centroid, with a ring of walls.
int32_t InsetFaces(QorSurfacePolygonal& surface);
// Every selected face moves onto new corners halfway to its centroid raised along the face normal
// (from its triangles' stored normals) by the smallest centroid-to-corner distance. With region,
// no walls on shared edges: each shared edge gets a bridge quad between the two new sides and a
// triangle at each end. extraCaps (optional) counts the faces past the second on one shared edge:
// only the first two are bridged.
int32_t BevelFaces(QorSurfacePolygonal& surface, bool region, int32_t* extraCaps = nullptr);

// The first edge of the list joining a and b in either direction that carries the interior mark;
// -1 when none.
int32_t FindMarkedEdge(const std::vector<QorPolyEdge>& edges, int32_t a, int32_t b);
int32_t FindMarkedTriangleEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b);
int32_t FindMarkedFaceEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b);
// The first of the first count edges joining a and b in either direction, flags ignored; -1.
int32_t FindEdgeInArray(const std::vector<QorPolyEdge>& edges, int32_t count, int32_t a, int32_t b);

} // namespace QorPolyFaceOperations
