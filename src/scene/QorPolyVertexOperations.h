#pragma once

#include "core/QorColor.h"

#include <cstdint>

class QorSurfacePolygonal;
struct QorPolyElementSet;

// The polygonal editor's operations on its selected vertices (flag QorPolyFace::kFlagEditSelected)
// and on the face groups. Each returns whether it changed the surface, so that the caller keeps an
// undo record only for a change; normals and display are the caller's refresh.
namespace QorPolyVertexOperations {

// The selected vertices go with every triangle, face and edge that uses one; the rest renumbered.
bool DeleteSelectedVertices(QorSurfacePolygonal& surface);
// The vertices that no triangle and no face uses go with the edges that touch them.
bool DeleteIsolatedVertices(QorSurfacePolygonal& surface);
// The ring of coincident vertices of every selected vertex is dissolved.
bool SeparateSelectedVertices(QorSurfacePolygonal& surface);
// Flag QorPolyVertex::kFlagSubdivisionLock set or cleared on every selected vertex.
bool SetSelectedLocked(QorSurfacePolygonal& surface, bool locked);
bool SetSelectedColor(QorSurfacePolygonal& surface, const QorColor& color);
// Component 0 u, 1 v, 2 w of texture channel 0 to 3 on every selected vertex.
bool SetSelectedMapping(QorSurfacePolygonal& surface, int channel, int component, float value);

// What the lock, colour and mapping edits can change, added to the set before the edit for its
// element record: the selected vertices.
void CollectSelectedVertices(const QorSurfacePolygonal& surface, QorPolyElementSet& set);
// What a group's material or shading setting changes: the 64 group records.
void CollectGroups(const QorSurfacePolygonal& surface, QorPolyElementSet& set);

// What the vertex page shows: the colour and the u, v, w of a channel of the last selected vertex;
// black opaque and zeros with none selected. False with none selected.
struct Shown {
    QorColor color{0.0f, 0.0f, 0.0f, 1.0f};
    double u = 0.0;
    double v = 0.0;
    double w = 0.0;
};
bool ShowSelected(const QorSurfacePolygonal& surface, int channel, Shown& shown);
// The same of one vertex (the last selected one, when the caller knows it); false for -1.
bool ShowVertex(const QorSurfacePolygonal& surface, int32_t vertex, int channel, Shown& shown);

// The faces of a group by a selection operation (0 Set: exactly the group's faces selected, 1 Add,
// 2 Remove, 3 Toggle the group's faces).
bool SelectGroupFaces(QorSurfacePolygonal& surface, int32_t group, int32_t operation);

} // namespace QorPolyVertexOperations
