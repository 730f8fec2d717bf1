#pragma once

#include "scene/QorPolyRecords.h"

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;
struct QorPolyElementSet;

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

// The corners of the selected faces, ascending, each once.
std::vector<int32_t> SelectedFaceCorners(const QorSurfacePolygonal& surface);
// Adds to the set everything that an operation without the region flag, and the normal pass
// after it (UpdateSpreadNormals), can change in place: the selected faces and their triangles,
// the rings of their corners, the normals around those, the edge entries between corners, and
// whatever carries a working mark. An element record of it gives back the surface as it was.
void CollectSpreadChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set);
// The normals after an operation without the region flag: the pass over the old corners of the
// faces it moved (corners, from SelectedFaceCorners before it) and the vertices it appended from
// firstNew on. The rest of the mesh keeps its normals, as its positions did not change.
void UpdateSpreadNormals(QorSurfacePolygonal& surface, const std::vector<int32_t>& corners, int32_t firstNew);

// The first edge of the list joining a and b in either direction that carries the interior mark;
// -1 when none.
int32_t FindMarkedEdge(const std::vector<QorPolyEdge>& edges, int32_t a, int32_t b);
int32_t FindMarkedTriangleEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b);
int32_t FindMarkedFaceEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b);
// The first of the first count edges joining a and b in either direction, flags ignored; -1.
int32_t FindEdgeInArray(const std::vector<QorPolyEdge>& edges, int32_t count, int32_t a, int32_t b);

} // namespace QorPolyFaceOperations
