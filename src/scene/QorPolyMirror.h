#pragma once

#include <memory>

class QorSurfacePolygonal;

// The polygonal editor's mirror of a surface across a coordinate plane: the preview the Mirror page
// shows, the source of the subdivision preview while that preview is on, and the result of "Mirror".
namespace QorPolyMirror {

// A new surface holding the surface and its mirror image across the plane normal to axis (0 X,
// 1 Y, 2 Z): the original records first, then the mirrored vertices, triangles (axis component of
// the normal negated, corners reversed), faces (a quad (A, B, C, D) as (A, D, C, B), a triangle
// (A, B, C) as (C, B, A)) and edges. Vertices whose axis coordinate lies strictly within the weld
// distance of the plane are shared by both halves and keep their coordinates; edges between two
// of them are not doubled. Rings of coincident vertices are mirrored with their members. The
// result has the surface's surface-info list, base record and groups; null for an axis outside 0
// to 2. The surface is not changed.
std::unique_ptr<QorSurfacePolygonal> BuildMirrorSurface(const QorSurfacePolygonal& surface, int axis, double weld);

} // namespace QorPolyMirror
