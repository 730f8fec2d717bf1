#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "scene/QorPolyRecords.h"

#include <array>
#include <cstdint>
#include <vector>

class QorPolySelectionIndex;
class QorSurfacePolygonal;
struct QorEditorStatePolygonal;

// The polygonal editor's selection of a surface's elements, free of any widget: flag 0x08 of every
// element list (flag 0x01 is the removal mark), whole-kind commands, one element's change by the
// selection operation, counts, the display words of each element and the pivot and normal of the
// selection.
namespace QorPolyEditSelection {

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;

// Element kinds, as the editor's selection mode.
enum Kind : int32_t { kNone = 0, kVertices = 1, kEdges = 2, kTriangles = 3, kFaces = 4 };
// Selection operations.
enum Operation : int32_t { kSet = 0, kAdd = 1, kRemove = 2, kToggle = 3 };
// Whole-kind commands.
enum Command : int32_t { kSelectAll = 0, kUnselectAll = 1, kToggleAll = 2 };

template <typename Element> bool IsSelected(const Element& element) {
    return (element.flags & kSelected) != 0;
}
// True when the flag changed.
template <typename Element> bool SetSelected(Element& element, bool selected) {
    const uint32_t flags = selected ? (element.flags | kSelected) : (element.flags & ~kSelected);
    if (flags == element.flags)
        return false;
    element.flags = flags;
    return true;
}

// The elements whose selection flag a change inverted, by QorPolyIndexMap's kinds. The changes
// below list what they flip when given one; with a selection index valid for the surface they
// visit the selected elements alone where they would clear every other element.
struct Changes {
    std::array<std::vector<int32_t>, QorPolyIndexMap::kKindCount> lists;
    bool IsEmpty() const;
};

// Every element of the kind (edges: triangle and face edges); true when a flag changed.
bool ApplyToAll(QorSurfacePolygonal& surface, int32_t kind, int32_t command);
// Clears the kind's selection (edges: the face edges only); true when a flag changed.
bool ClearKind(QorSurfacePolygonal& surface, int32_t kind, const QorPolySelectionIndex* index = nullptr,
               Changes* changes = nullptr);
// One element by the operation (Set selects: the caller clears first); a vertex carries its whole
// ring of coincident vertices, an edge is a face edge. True when a flag changed.
bool ApplyToElement(QorSurfacePolygonal& surface, int32_t kind, int32_t index, int32_t operation,
                    bool followRing = true, Changes* changes = nullptr);
// Set with a hit: the element (a vertex with its ring) becomes the kind's only selection. True
// when a flag changed, so that re-selecting the only selected element records nothing.
bool SelectOnly(QorSurfacePolygonal& surface, int32_t kind, int32_t index,
                const QorPolySelectionIndex* selected = nullptr, Changes* changes = nullptr);
// Edges: the face edges.
bool IsElementSelected(const QorSurfacePolygonal& surface, int32_t kind, int32_t index);

struct Counts {
    int32_t selected = 0;
    int32_t total = 0;
    // The only selected element, -1 when none or several.
    int32_t item = -1;
};
// Edges count the face edges.
Counts Count(const QorSurfacePolygonal& surface, int32_t kind, const QorPolySelectionIndex* index = nullptr);

// Display words of every element and the surface's word, from the switches and the selection mode.
void RebuildDisplayBits(QorSurfacePolygonal& surface, int32_t kind, const QorEditorStatePolygonal& state);
// What RebuildDisplayBits gives after a change of selection alone, with the switches and mode of
// the last rebuild: the words of the changed elements and, outside triangle mode, of the triangles
// of changed faces (RedrawnTriangles).
void UpdateDisplayBits(QorSurfacePolygonal& surface, int32_t kind, const QorEditorStatePolygonal& state,
                       const Changes& changes);
std::vector<int32_t> RedrawnTriangles(const QorSurfacePolygonal& surface, int32_t kind, const Changes& changes);

// Mean of the selection's corners (edges: both ends each; triangles and faces: their corners);
// false when nothing of the kind is selected or the kind is none.
// A selection index valid for the surface gives the same sums, visiting the selection alone.
bool Centroid(const QorSurfacePolygonal& surface, int32_t kind, QorVector& centre,
              const QorPolySelectionIndex* index = nullptr);
// Mean of the selection's normals, unnormalised; false when nothing is selected.
bool MeanNormal(const QorSurfacePolygonal& surface, int32_t kind, QorVector& normal,
                const QorPolySelectionIndex* index = nullptr);

// The vertices a drag of the kind's selection moves, each once and ascending: the selected
// vertices; the rings of both ends of each selected face edge; the rings of the corners of each
// selected triangle or face.
void CollectMovedVertices(const QorSurfacePolygonal& surface, int32_t kind, std::vector<int32_t>& out,
                          const QorPolySelectionIndex* index = nullptr);

// The centre of a triangle or face (mean of its corners, w 1).
QorVector TriangleCentre(const QorSurfacePolygonal& surface, int32_t triangle);
QorVector FaceCentre(const QorSurfacePolygonal& surface, int32_t face);

} // namespace QorPolyEditSelection
