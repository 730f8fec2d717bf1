/*
 * Edits a polygonal surface through the edit-selected flag on its vertices and faces. The two
 * deletions first wipe the 0x1 removal marks, set new ones and then let the surface compact its
 * arrays, which renumbers the remaining elements. The other edits write to vertices or faces where
 * they lie and leave indices valid. The edits report true only for a real difference, judged value
 * by value, so repeating a setting reports false.
 */
#include "scene/QorPolyVertexOperations.h"

#include "scene/QorPolyElementUndo.h"
#include "scene/QorSurfacePolygonal.h"

#include <vector>

namespace {

// One bit serves both element kinds: IsSelected tests it on vertices, SelectGroupFaces on faces.
constexpr uint32_t kPolyVertexOperationsSelected = QorPolyFace::kFlagEditSelected;
// The removal mark that BuildIndexMap reads.
constexpr uint32_t kRemove = 0x1;

bool IsSelected(const QorPolyVertex& vertex) {
    return (vertex.flags & kPolyVertexOperationsSelected) != 0;
}

// Marks live in the elements' own flags, so one left from earlier would delete an element nobody
// chose. All five arrays are wiped because the index map covers them all.
void ClearRemovalMarks(QorSurfacePolygonal& surface) {
    for (QorPolyVertex& vertex : surface.GetVertices())
        vertex.flags &= ~kRemove;
    for (QorPolyTriangle& triangle : surface.GetTriangles())
        triangle.flags &= ~kRemove;
    for (QorPolyFace& face : surface.GetFaces())
        face.flags &= ~kRemove;
    for (auto* edges : {&surface.GetTriangleEdges(), &surface.GetFaceEdges()})
        for (QorPolyEdge& edge : *edges)
            edge.flags &= ~kRemove;
}

void RemoveMarked(QorSurfacePolygonal& surface) {
    QorPolyIndexMap map;
    surface.BuildIndexMap(map);
    surface.ApplyIndexMap(map);
}

// The comparison is exact, without tolerance. A NaN never equals anything, so assigning one counts
// as a change each time.
bool Assign(float& to, float value) {
    if (to == value)
        return false;
    to = value;
    return true;
}

} // namespace

namespace QorPolyVertexOperations {

bool DeleteSelectedVertices(QorSurfacePolygonal& surface) {
    bool any = false;
    for (const QorPolyVertex& vertex : surface.GetVertices())
        any = any || IsSelected(vertex);
    if (!any)
        return false;
    ClearRemovalMarks(surface);
    for (QorPolyVertex& vertex : surface.GetVertices())
        if (IsSelected(vertex))
            vertex.flags |= kRemove;
    // Only vertices carry marks at this point; finding the triangles, faces and edges that use
    // them is left to this call.
    surface.DeleteSelected();
    return true;
}

bool DeleteIsolatedVertices(QorSurfacePolygonal& surface) {
    auto& vertices = surface.GetVertices();
    std::vector<uint8_t> used(vertices.size(), 0);
    for (const QorPolyTriangle& triangle : surface.GetTriangles())
        for (int32_t corner : triangle.vertices)
            used[static_cast<size_t>(corner)] = 1;
    // A triangular face has only three corners, so its fourth entry must not be used as an index.
    for (const QorPolyFace& face : surface.GetFaces())
        for (int k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
            used[static_cast<size_t>(face.vertices[k])] = 1;
    bool any = false;
    for (uint8_t u : used)
        any = any || u == 0;
    if (!any)
        return false;
    ClearRemovalMarks(surface);
    for (size_t v = 0; v < vertices.size(); ++v)
        if (used[v] == 0)
            vertices[v].flags |= kRemove;
    // Edges do not keep a vertex alive, but one with a removed end cannot stay. With five
    // vertices, one triangle 0, 1, 2 and an edge 2-3, vertices 3 and 4 go and so does the edge,
    // while vertex 2 stays.
    for (auto* edges : {&surface.GetTriangleEdges(), &surface.GetFaceEdges()})
        for (QorPolyEdge& edge : *edges)
            if (used[static_cast<size_t>(edge.vertices[0])] == 0 || used[static_cast<size_t>(edge.vertices[1])] == 0)
                edge.flags |= kRemove;
    // Triangles and faces need no marks, as their corners were all counted as used.
    RemoveMarked(surface);
    return true;
}

bool SeparateSelectedVertices(QorSurfacePolygonal& surface) {
    bool changed = false;
    auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v) {
        // A next of -1 means the vertex is in no ring, so there is nothing to dissolve and no
        // change to report.
        if (!IsSelected(vertices[v]) || vertices[v].next == -1)
            continue;
        surface.ClearRing(static_cast<int32_t>(v));
        changed = true;
    }
    return changed;
}

bool SetSelectedLocked(QorSurfacePolygonal& surface, bool locked) {
    bool changed = false;
    for (QorPolyVertex& vertex : surface.GetVertices()) {
        if (!IsSelected(vertex))
            continue;
        const uint32_t flags = locked ? vertex.flags | QorPolyVertex::kFlagSubdivisionLock
                                      : vertex.flags & ~QorPolyVertex::kFlagSubdivisionLock;
        changed = changed || flags != vertex.flags;
        vertex.flags = flags;
    }
    return changed;
}

bool SetSelectedColor(QorSurfacePolygonal& surface, const QorColor& color) {
    bool changed = false;
    for (QorPolyVertex& vertex : surface.GetVertices()) {
        if (!IsSelected(vertex))
            continue;
        // The |= evaluates its right side every time; a short-circuiting || would skip the
        // remaining components after the first change.
        changed |= Assign(vertex.color.r, color.r);
        changed |= Assign(vertex.color.g, color.g);
        changed |= Assign(vertex.color.b, color.b);
        changed |= Assign(vertex.color.a, color.a);
    }
    return changed;
}

bool SetSelectedMapping(QorSurfacePolygonal& surface, int channel, int component, float value) {
    // Checked before the channel indexes uvw; a bad channel or component changes nothing.
    if (channel < 0 || channel >= QorPolyVertex::kChannelCount || component < 0 || component > 2)
        return false;
    bool changed = false;
    for (QorPolyVertex& vertex : surface.GetVertices()) {
        if (!IsSelected(vertex))
            continue;
        QorPolyTexCoord& uvw = vertex.uvw[channel];
        changed |= Assign(component == 0 ? uvw.u : component == 1 ? uvw.v : uvw.w, value);
    }
    return changed;
}

void CollectSelectedVertices(const QorSurfacePolygonal& surface, QorPolyElementSet& set) {
    const auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v)
        if (IsSelected(vertices[v]))
            set.Vertices().push_back(static_cast<int32_t>(v));
}

void CollectGroups(const QorSurfacePolygonal&, QorPolyElementSet& set) {
    set.groups = true;
}

bool ShowSelected(const QorSurfacePolygonal& surface, int channel, Shown& shown) {
    int32_t last = -1;
    const auto& vertices = surface.GetVertices();
    // Walks down from the highest index, so "last" means highest numbered, not most recently
    // picked. With 1 and 3 selected of five, it tries 4, then stops at 3. Without a selection last
    // stays -1, which ShowVertex refuses.
    for (size_t v = vertices.size(); v-- > 0 && last < 0;)
        if (IsSelected(vertices[v]))
            last = static_cast<int32_t>(v);
    return ShowVertex(surface, last, channel, shown);
}

bool ShowVertex(const QorSurfacePolygonal& surface, int32_t vertex, int channel, Shown& shown) {
    // Reset first, so a false return still leaves the defaults to display. A channel out of range
    // falls back to 0 here, whereas SetSelectedMapping refuses it.
    shown = Shown();
    if (channel < 0 || channel >= QorPolyVertex::kChannelCount)
        channel = 0;
    if (vertex < 0 || vertex >= surface.GetVertexCount())
        return false;
    const QorPolyVertex& selected = surface.GetVertices()[static_cast<size_t>(vertex)];
    shown.color = selected.color;
    shown.u = selected.uvw[channel].u;
    shown.v = selected.uvw[channel].v;
    shown.w = selected.uvw[channel].w;
    return true;
}

// Works out each face's new state from its old one and its group membership. Only operation 0
// touches faces outside the group, deselecting them.
bool SelectGroupFaces(QorSurfacePolygonal& surface, int32_t group, int32_t operation) {
    bool changed = false;
    for (QorPolyFace& face : surface.GetFaces()) {
        const bool in = face.group == group;
        const bool selected = (face.flags & kPolyVertexOperationsSelected) != 0;
        bool now = selected;
        switch (operation) {
        case 0:
            now = in;
            break;
        case 1:
            now = selected || in;
            break;
        case 2:
            now = selected && !in;
            break;
        case 3:
            now = in ? !selected : selected;
            break;
        // An unknown operation keeps every face as it was, so the result is false.
        default:
            break;
        }
        if (now == selected)
            continue;
        face.flags = now ? face.flags | kPolyVertexOperationsSelected : face.flags & ~kPolyVertexOperationsSelected;
        changed = true;
    }
    return changed;
}

} // namespace QorPolyVertexOperations
