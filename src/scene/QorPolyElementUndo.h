#pragma once

#include "scene/QorPolyRecords.h"
#include "scene/QorSurfacePolygonal.h"

#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorString;

// The elements of a polygonal surface that one edit can change, by list in the order of
// QorPolyIndexMap's kinds (vertices, triangles, faces, triangle edges, face edges). Order and
// repeats do not matter; indices outside the lists are ignored.
struct QorPolyElementSet {
    // Elements of which any field can change.
    std::vector<int32_t> lists[QorPolyIndexMap::kKindCount];
    // Vertices and triangles of which only the normal can change: what a normal pass around moved
    // vertices rewrites. A quarter of a vertex's record, so large drags stay cheap to record.
    std::vector<int32_t> vertexNormals;
    std::vector<int32_t> triangleNormals;
    // Vertices of which only the position and the normal can change: the rings that a normal pass
    // averages and a flatten moves. 64 of a vertex's 160 bytes.
    std::vector<int32_t> vertexPlaces;
    // The 64 face-group records (flags and material), which the group settings change.
    bool groups = false;

    std::vector<int32_t>& Vertices() { return lists[QorPolyIndexMap::kVertices]; }
    std::vector<int32_t>& Triangles() { return lists[QorPolyIndexMap::kTriangles]; }
    std::vector<int32_t>& Faces() { return lists[QorPolyIndexMap::kFaces]; }
    std::vector<int32_t>& TriangleEdges() { return lists[QorPolyIndexMap::kTriangleEdges]; }
    std::vector<int32_t>& FaceEdges() { return lists[QorPolyIndexMap::kFaceEdges]; }
};

// Where a vertex was: what a record of a vertex of QorPolyElementSet::vertexPlaces holds.
struct QorPolyVertexPlace {
    QorVector position;
    QorVector normal;
};

// The saved half of an element record: the old records of the listed elements (in the arrays,
// in list order), the old places of the place-only vertices, the old normals of the normal-only
// ones, and the surface's five counts and two
// spare words before the edit. Kept hidden in slot 1 of the record, as a whole copy would be.
class QorPolyElementCopy final : public QorSurfacePolygonal {
public:
    explicit QorPolyElementCopy(QorSurfaceInfoList* list) : QorSurfacePolygonal(list) {}

    int32_t counts[QorPolyIndexMap::kKindCount] = {0, 0, 0, 0, 0};
    int32_t spareWords[2] = {0, 0};
    // Ascending, each once, below the counts; a vertex or triangle held whole is in none of the
    // partial lists, a vertex held by its place not among the normals.
    std::vector<int32_t> indices[QorPolyIndexMap::kKindCount];
    std::vector<int32_t> vertexPlaceIndices;
    std::vector<int32_t> vertexNormalIndices;
    std::vector<int32_t> triangleNormalIndices;
    std::vector<QorPolyVertexPlace> vertexPlaces;
    std::vector<QorVector> vertexNormals;
    std::vector<QorVector> triangleNormals;
    // The group records are held in the copy's own groups.
    bool holdsGroups = false;

    // What the saved elements take in memory.
    int64_t GetHeldBytes() const;
};

// The element form of the polygonal editor's undo records (kind 67): rather than a whole copy of
// the surface, the old records of what an edit can change plus the counts before it. What the
// edit appends goes back by the counts; whatever it changes in place must be in the set. The
// edit must not renumber (a deletion or a clean-up that compacts the lists needs the whole copy).
namespace QorPolyElementUndo {

// The record, not pushed: "Surface - <node>:<record> - <action>", the node as target, the surface
// in slot 0, its QorPolyElementCopy in slot 1, the action as string 0.
QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, const QorPolyElementSet& elements);
// Make, pushed onto the surface's history manager (QorSurface::GetHistoryManager); false when
// nothing was recorded: no manager, or undo disabled for this one record (DisableUndo).
bool Push(QorSurfacePolygonal& surface, const QorString& action, const QorPolyElementSet& elements);
// The record's saved elements; null for a record of another form.
const QorPolyElementCopy* GetCopy(const QorHistoryRecord& record);
// Puts the saved elements back into the surface and returns the counter-record of the same form,
// made from the present state first. Null, with nothing changed, when the saved elements no
// longer fit the surface (an index past what the counts keep, an element that would be made up).
QorHistoryRecord* Restore(const QorHistoryRecord& record, QorSurfacePolygonal& surface);

} // namespace QorPolyElementUndo
