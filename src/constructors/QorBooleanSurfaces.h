#pragma once

#include "core/QorMatrix.h"

#include <cstdint>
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

// How the kept parts become surfaces.
struct ResultOptions {
    // QorBooleanOperation's operation code.
    int32_t operation = 1;
    // 0 a surface per operand; 1 joined, 2 joined with close vertices welded and averaged, 3 joined
    // with close vertices combined.
    int32_t joinMode = 0;
    bool optimise = true;
    // A distance (the dialogs' thousandths already scaled).
    double threshold = 0.0;
};
// Inside vertices of two joined parts closer than this become one.
inline constexpr double kJoinDistance = 1e-7;

// Selects the triangles the operation keeps in both cut meshes and adds them to the object: codes
// 0 to 3 a surface per operand (record a, record b), joined into one by the join modes; codes 4 to 7
// the one surface they name (record a).
void AddResult(QorObject& object, QorBooleanMesh& cutA, QorBooleanMesh& cutB, const ResultOptions& options,
               QorSurfaceInfoList* list, int32_t recordA, int32_t recordB);

} // namespace QorBooleanSurfaces
