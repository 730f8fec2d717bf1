#pragma once

#include "core/QorMatrix.h"

#include <memory>

class QorBooleanMesh;
class QorObject;
class QorSurfaceInfoList;
class QorSurfacePolygonal;

// Where the boolean engine meets the scene's surfaces: operand meshes made from an Object's
// polygonal and NURBS surfaces in world space, and kept parts turned back into polygonal surfaces.
namespace QorBooleanSurfaces {

// The mesh of every polygonal surface and of every NURBS surface tessellated by its record's
// levels, transformed by the matrix, with its grid; null for no Object or no such surface.
std::unique_ptr<QorBooleanMesh> CreateMesh(const QorObject* object, const QorMatrix& matrix);
// One surface transformed by the matrix, with its grid: a triangle face gives its triangle, a quad
// face both halves marked with the face's index.
std::unique_ptr<QorBooleanMesh> CreateMeshFromSurface(const QorSurfacePolygonal& surface, const QorMatrix& matrix);
// The kept triangles of the mesh as a new surface for the list, owned by the caller: reversed when
// flipping, optimised with the threshold when asked, degenerate and unused records cleaned away
// and coincident vertices (closer than the threshold) linked.
QorSurfacePolygonal* ToSurface(const QorBooleanMesh& mesh, bool flip, bool optimise, double threshold,
                               QorSurfaceInfoList* list);

} // namespace QorBooleanSurfaces
