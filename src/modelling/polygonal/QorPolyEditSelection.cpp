/*
 * Changes, counts and measures the selection of a polygonal surface, and derives from it the bits
 * that say what is drawn. The selection itself is a flag on each element; an optional index only
 * makes the selected ones quicker to find. Single-element edits list what they flipped in Changes,
 * and UpdateDisplayBits then rewrites just those elements, while RebuildDisplayBits goes through
 * everything after a wider change. Edges as a kind mean the face edges, except that ApplyToAll and
 * the display passes cover the triangle edges too. An unknown kind selects nothing and yields
 * false or empty results.
 */
#include "modelling/polygonal/QorPolyEditSelection.h"

#include "modelling/polygonal/QorPolySelectionIndex.h"
#include "platform/QorParallelFor.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <vector>

namespace QorPolyEditSelection {

namespace {

// A command that is neither select all nor unselect all toggles. Elements are set one by one and
// the result tells whether at least one flag changed.
template <typename Element> bool ApplyList(std::vector<Element>& list, int32_t command) {
    bool changed = false;
    for (Element& element : list) {
        const bool selected = command == kSelectAll ? true : command == kUnselectAll ? false : !IsSelected(element);
        changed |= SetSelected(element, selected);
    }
    return changed;
}

template <typename Element> Counts CountList(const std::vector<Element>& list) {
    Counts counts;
    counts.total = static_cast<int32_t>(list.size());
    int32_t last = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (IsSelected(list[i])) {
            ++counts.selected;
            last = static_cast<int32_t>(i);
        }
    }
    // The item is given only for a single selection: flags 0, 1, 0 give total 3, selected 1 and
    // item 1, while flags 1, 1, 0 give selected 2 and item -1.
    counts.item = counts.selected == 1 ? last : -1;
    return counts;
}

// Selected elements follow the "selected" switch, the others the "unselected" one; the kind being
// selected also draws its selection.
template <typename Element> void SetWord(Element& element, bool showSelected, bool showUnselected, bool isMode) {
    const bool selected = IsSelected(element);
    const bool drawn = selected ? showSelected : showUnselected;
    // The highlight needs all three conditions. A selected vertex with its switch on is drawn in
    // edges mode too, but highlighted only in vertices mode; with the switch off it gets neither
    // bit.
    QorEditorDisplay::SetDrawn(element, drawn, drawn && selected && isMode);
}

// Elements per block of a whole-list pass shared among the worker threads.
constexpr size_t kWordGrain = 1 << 15;

template <typename Element>
void SetWords(std::vector<Element>& list, bool showSelected, bool showUnselected, bool isMode) {
    // Each block writes only the elements between its own begin and end, so the workers need no
    // lock.
    QorParallel::For(list.size(), kWordGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            SetWord(list[i], showSelected, showUnselected, isMode);
    });
}

// The list of QorPolyIndexMap a selection kind selects in.
int ListOf(int32_t kind) {
    switch (kind) {
    case kVertices:
        return QorPolyIndexMap::kVertices;
    case kEdges:
        return QorPolyIndexMap::kFaceEdges;
    case kTriangles:
        return QorPolyIndexMap::kTriangles;
    default:
        return QorPolyIndexMap::kFaces;
    }
}

// SetSelected, listing the element in changes when its flag changed.
template <typename Element>
bool Flip(std::vector<Element>& list, size_t i, bool selected, int listKind, Changes* changes) {
    // An element that already has the wanted state is not listed, so Changes holds real flips
    // only. Flipping one element twice would list it twice, which the callers below avoid.
    if (!SetSelected(list[i], selected))
        return false;
    if (changes != nullptr)
        changes->lists[static_cast<size_t>(listKind)].push_back(static_cast<int32_t>(i));
    return true;
}

// visit(i) for each selected element of the kind's list, ascending: through the index when given,
// else by reading every flag.
template <typename List, typename Visit>
void EachSelected(const List& list, int32_t kind, const QorPolySelectionIndex* index, Visit&& visit) {
    // The index is read-only here and is not told of flips made during the visit. It must match
    // the flags when the call starts, and no longer does after flips until it is brought up to
    // date.
    if (index != nullptr) {
        index->ForEach(kind, visit);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (IsSelected(list[i]))
            visit(static_cast<int32_t>(i));
}

// Clears every selected element of the list but keep.
template <typename List>
bool ClearList(List& list, int32_t kind, int32_t keep, const QorPolySelectionIndex* index, Changes* changes) {
    bool changed = false;
    // Positions are not negative, so a keep of -1 spares nothing and clears the whole list.
    EachSelected(list, kind, index, [&](int32_t i) {
        if (i != keep)
            changed |= Flip(list, static_cast<size_t>(i), false, ListOf(kind), changes);
    });
    return changed;
}

// Collects the settings that hold for the surface as a whole. Slots 3 and 4 of the two switch
// arrays stand for normals and centres; slots 0 to 2 are per element and are used by the passes
// below. With shown[3] set in triangles mode and all else off, the result is kNormalsOfSelected |
// kTriangleMode.
uint32_t SurfaceWord(int32_t kind, const QorEditorStatePolygonal& state) {
    using namespace QorEditorDisplay;
    const auto& shown = state.showSelected;
    const auto& others = state.showUnselected;
    uint32_t bits = 0;
    bits |= shown[3] != 0 ? kNormalsOfSelected : 0u;
    bits |= shown[4] != 0 ? kCentresOfSelected : 0u;
    bits |= others[3] != 0 ? kNormalsOfUnselected : 0u;
    bits |= others[4] != 0 ? kCentresOfUnselected : 0u;
    bits |= kind == kTriangles ? kTriangleMode : 0u;
    bits |= state.useVertexColors != 0 ? kUseVertexColors : 0u;
    bits |= state.transparent != 0 ? kPolygonalTransparent : 0u;
    bits |= state.doubleSided != 0 ? kPolygonalDoubleSided : 0u;
    return bits;
}

bool IsVertex(const QorSurfacePolygonal& surface, int32_t v) {
    return v >= 0 && v < surface.GetVertexCount();
}

} // namespace

bool Changes::IsEmpty() const {
    for (const auto& list : lists)
        if (!list.empty())
            return false;
    return true;
}

bool ApplyToAll(QorSurfacePolygonal& surface, int32_t kind, int32_t command) {
    switch (kind) {
    case kVertices:
        return ApplyList(surface.GetVertices(), command);
    case kEdges: {
        // Both lists must be processed, so the first result is stored and the second call stands
        // on the left of the ||. With the calls the other way round in one expression, a change in
        // the first list would skip the second.
        const bool triangleEdges = ApplyList(surface.GetTriangleEdges(), command);
        return ApplyList(surface.GetFaceEdges(), command) || triangleEdges;
    }
    case kTriangles:
        return ApplyList(surface.GetTriangles(), command);
    case kFaces:
        return ApplyList(surface.GetFaces(), command);
    default:
        return false;
    }
}

// Passes -1 as the element to keep, so the whole kind is unselected. Elements that were selected
// are listed in changes when it is given.
bool ClearKind(QorSurfacePolygonal& surface, int32_t kind, const QorPolySelectionIndex* index, Changes* changes) {
    switch (kind) {
    case kVertices:
        return ClearList(surface.GetVertices(), kind, -1, index, changes);
    case kEdges:
        return ClearList(surface.GetFaceEdges(), kind, -1, index, changes);
    case kTriangles:
        return ClearList(surface.GetTriangles(), kind, -1, index, changes);
    case kFaces:
        return ClearList(surface.GetFaces(), kind, -1, index, changes);
    default:
        return false;
    }
}

bool ApplyToElement(QorSurfacePolygonal& surface, int32_t kind, int32_t index, int32_t operation, bool followRing,
                    Changes* changes) {
    // Rejects a negative position and an operation outside kSet to kToggle, which relies on the
    // enumerators being in that order. The upper bound is checked later, against the list of the
    // kind.
    if (index < 0 || operation < kSet || operation > kToggle)
        return false;
    // Set and Add select, Remove unselects, Toggle inverts the element's own state.
    const auto one = [&](auto& list) {
        if (index >= static_cast<int32_t>(list.size()))
            return false;
        const size_t i = static_cast<size_t>(index);
        // kSet acts like kAdd here and leaves the other elements selected. A caller that wants to
        // replace the selection clears it with ClearKind or uses SelectOnly.
        const bool target = operation == kToggle ? !IsSelected(list[i]) : operation != kRemove;
        return Flip(list, i, target, ListOf(kind), changes);
    };
    switch (kind) {
    case kVertices: {
        auto& vertices = surface.GetVertices();
        if (index >= static_cast<int32_t>(vertices.size()))
            return false;
        // Without followRing only the given vertex changes, even if others are linked to it.
        if (!followRing)
            return one(vertices);
        // The ring moves as one: a toggle takes the clicked vertex's state for all of them.
        const bool target =
            operation == kToggle ? !IsSelected(vertices[static_cast<size_t>(index)]) : operation != kRemove;
        // Take a ring with flags 1, 0, 1 and a toggle on its first vertex: target is false and all
        // three end at 0. Toggling each by itself would give 0, 1, 0 and leave the ring split. The
        // target is fixed before the loop because the loop changes the very flag it was read from.
        bool changed = false;
        const int32_t count = surface.GetLinkedVertexCount(index);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t v = surface.GetLinkedVertex(index, n);
            // A link that points outside the vertex list is passed over, and the rest of the ring
            // is still handled.
            if (IsVertex(surface, v))
                changed |= Flip(vertices, static_cast<size_t>(v), target, QorPolyIndexMap::kVertices, changes);
        }
        return changed;
    }
    case kEdges:
        return one(surface.GetFaceEdges());
    case kTriangles:
        return one(surface.GetTriangles());
    case kFaces:
        return one(surface.GetFaces());
    default:
        return false;
    }
}

// Makes one element, or one ring of vertices, the whole selection of the kind. A position outside
// the list unselects everything, and the result tells whether a flag changed.
bool SelectOnly(QorSurfacePolygonal& surface, int32_t kind, int32_t index, const QorPolySelectionIndex* selected,
                Changes* changes) {
    const auto only = [&](auto& list) {
        if (index < 0 || index >= static_cast<int32_t>(list.size()))
            return ClearList(list, kind, -1, selected, changes);
        // The wanted element is spared in the clearing. If it was already selected it then never
        // flips, where clearing and selecting it again would list it twice in changes.
        const bool cleared = ClearList(list, kind, index, selected, changes);
        // Flip stands before the || so that it runs even when the clearing already changed
        // something.
        return Flip(list, static_cast<size_t>(index), true, ListOf(kind), changes) || cleared;
    };
    switch (kind) {
    case kVertices: {
        auto& vertices = surface.GetVertices();
        if (index < 0 || index >= static_cast<int32_t>(vertices.size()))
            return ClearKind(surface, kind, selected, changes);
        std::vector<int32_t> ring;
        const int32_t count = surface.GetLinkedVertexCount(index);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t v = surface.GetLinkedVertex(index, n);
            if (IsVertex(surface, v))
                ring.push_back(v);
        }
        // The ring comes in link order, and binary_search needs it ascending.
        std::sort(ring.begin(), ring.end());
        bool changed = false;
        // Clears outside the ring first, then selects the ring. With 2, 5 and 9 selected and a
        // ring of 5 and 7, vertices 2 and 9 are unselected and 7 is selected; 5 keeps its flag and
        // is not listed.
        EachSelected(vertices, kind, selected, [&](int32_t v) {
            if (!std::binary_search(ring.begin(), ring.end(), v))
                changed |= Flip(vertices, static_cast<size_t>(v), false, QorPolyIndexMap::kVertices, changes);
        });
        for (int32_t v : ring)
            changed |= Flip(vertices, static_cast<size_t>(v), true, QorPolyIndexMap::kVertices, changes);
        return changed;
    }
    case kEdges:
        return only(surface.GetFaceEdges());
    case kTriangles:
        return only(surface.GetTriangles());
    case kFaces:
        return only(surface.GetFaces());
    default:
        return false;
    }
}

bool IsElementSelected(const QorSurfacePolygonal& surface, int32_t kind, int32_t index) {
    if (index < 0)
        return false;
    // The position is compared with the list size before the element is read, so a position left
    // over from a longer list answers false.
    const auto in = [index](const auto& list) {
        return index < static_cast<int32_t>(list.size()) && IsSelected(list[static_cast<size_t>(index)]);
    };
    switch (kind) {
    case kVertices:
        return in(surface.GetVertices());
    case kEdges:
        return in(surface.GetFaceEdges());
    case kTriangles:
        return in(surface.GetTriangles());
    case kFaces:
        return in(surface.GetFaces());
    default:
        return false;
    }
}

Counts Count(const QorSurfacePolygonal& surface, int32_t kind, const QorPolySelectionIndex* index) {
    // With an index the counts come without reading the flags, and they equal those of CountList
    // as long as the index matches the flags. The kind is tested first because the last branch of
    // the total would take an unknown kind for faces.
    if (index != nullptr && kind >= kVertices && kind <= kFaces) {
        Counts counts;
        counts.total = kind == kVertices    ? surface.GetVertexCount()
                       : kind == kEdges     ? static_cast<int32_t>(surface.GetFaceEdges().size())
                       : kind == kTriangles ? surface.GetTriangleCount()
                                            : surface.GetFaceCount();
        counts.selected = index->Count(kind);
        counts.item = counts.selected == 1 ? index->First(kind) : -1;
        return counts;
    }
    switch (kind) {
    case kVertices:
        return CountList(surface.GetVertices());
    case kEdges:
        return CountList(surface.GetFaceEdges());
    case kTriangles:
        return CountList(surface.GetTriangles());
    case kFaces:
        return CountList(surface.GetFaces());
    default:
        return {};
    }
}

// Rewrites the bits of every element list, which is needed when the kind or a display switch
// changes, as that can alter elements whose own selection did not. Vertices use switch slot 0,
// both edge lists slot 1, faces and triangles slot 2.
void RebuildDisplayBits(QorSurfacePolygonal& surface, int32_t kind, const QorEditorStatePolygonal& state) {
    const auto& shown = state.showSelected;
    const auto& others = state.showUnselected;
    const bool triangleMode = kind == kTriangles;
    SetWords(surface.GetVertices(), shown[0] != 0, others[0] != 0, kind == kVertices);
    SetWords(surface.GetTriangleEdges(), shown[1] != 0, others[1] != 0, kind == kEdges);
    SetWords(surface.GetFaceEdges(), shown[1] != 0, others[1] != 0, kind == kEdges);
    SetWords(surface.GetFaces(), shown[2] != 0, others[2] != 0, kind == kFaces);
    if (triangleMode) {
        SetWords(surface.GetTriangles(), shown[2] != 0, others[2] != 0, true);
    } else {
        // Outside triangles mode a triangle copies the bits of its face, so selecting a face
        // highlights its triangles. The faces must have been written before this, which is why
        // their pass comes first.
        auto& triangles = surface.GetTriangles();
        const auto& faces = surface.GetFaces();
        // A triangle belongs to one face, so the faces' blocks write apart.
        QorParallel::For(faces.size(), kWordGrain, [&](size_t begin, size_t end) {
            for (size_t f = begin; f < end; ++f) {
                const QorPolyFace& face = faces[f];
                for (int32_t t : face.triangles) {
                    if (t >= 0 && t < static_cast<int32_t>(triangles.size()))
                        QorEditorDisplay::SetDrawn(triangles[static_cast<size_t>(t)], QorEditorDisplay::IsDrawn(face),
                                                   QorEditorDisplay::IsDrawnSelected(face));
                }
            }
        });
    }

    QorEditorDisplay::SetSurfaceBits(surface, SurfaceWord(kind, state));
}

std::vector<int32_t> RedrawnTriangles(const QorSurfacePolygonal& surface, int32_t kind, const Changes& changes) {
    std::vector<int32_t> redrawn;
    // In triangles mode the triangles do not follow their faces, and their own flips are already
    // in changes. In the other kinds the triangles of flipped faces get new bits without being
    // listed there, and this returns them.
    if (kind == kTriangles)
        return redrawn;
    const auto& faces = surface.GetFaces();
    for (int32_t f : changes.lists[QorPolyIndexMap::kFaces])
        if (f >= 0 && f < static_cast<int32_t>(faces.size()))
            for (int32_t t : faces[static_cast<size_t>(f)].triangles)
                if (t >= 0 && t < surface.GetTriangleCount())
                    redrawn.push_back(t);
    return redrawn;
}

// Brings the bits up to date for the listed elements only. The unlisted ones keep their bits, so
// this fits when kind and switches are the same as at the last full pass; after a change of
// either, RebuildDisplayBits is needed.
void UpdateDisplayBits(QorSurfacePolygonal& surface, int32_t kind, const QorEditorStatePolygonal& state,
                       const Changes& changes) {
    const auto& shown = state.showSelected;
    const auto& others = state.showUnselected;
    const bool triangleMode = kind == kTriangles;
    // Each element is listed once, so the blocks write apart.
    const auto words = [&](auto& list, int listKind, size_t slot, bool isMode) {
        const std::vector<int32_t>& changed = changes.lists[static_cast<size_t>(listKind)];
        // The blocks divide the list of changes and not the elements, so the cost follows the
        // number of flips. An element listed twice could be written by two blocks at once.
        QorParallel::For(changed.size(), kWordGrain, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const int32_t i = changed[k];
                if (i >= 0 && i < static_cast<int32_t>(list.size()))
                    SetWord(list[static_cast<size_t>(i)], shown[slot] != 0, others[slot] != 0, isMode);
            }
        });
    };
    words(surface.GetVertices(), QorPolyIndexMap::kVertices, 0, kind == kVertices);
    words(surface.GetTriangleEdges(), QorPolyIndexMap::kTriangleEdges, 1, kind == kEdges);
    words(surface.GetFaceEdges(), QorPolyIndexMap::kFaceEdges, 1, kind == kEdges);
    words(surface.GetFaces(), QorPolyIndexMap::kFaces, 2, kind == kFaces);
    if (triangleMode) {
        words(surface.GetTriangles(), QorPolyIndexMap::kTriangles, 2, true);
    } else {
        auto& triangles = surface.GetTriangles();
        const auto& faces = surface.GetFaces();
        // The face list drives this pass, and reads the bits that the words call for faces has
        // just written; it has to stay after that call.
        const std::vector<int32_t>& changed = changes.lists[QorPolyIndexMap::kFaces];
        QorParallel::For(changed.size(), kWordGrain, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const int32_t f = changed[k];
                if (f < 0 || f >= static_cast<int32_t>(faces.size()))
                    continue;
                const QorPolyFace& face = faces[static_cast<size_t>(f)];
                for (int32_t t : face.triangles) {
                    if (t >= 0 && t < static_cast<int32_t>(triangles.size())) {
                        QorEditorDisplay::SetDrawn(triangles[static_cast<size_t>(t)], QorEditorDisplay::IsDrawn(face),
                                                   QorEditorDisplay::IsDrawnSelected(face));
                    }
                }
            }
        });
    }
    QorEditorDisplay::SetSurfaceBits(surface, SurfaceWord(kind, state));
}

QorVector TriangleCentre(const QorSurfacePolygonal& surface, int32_t triangle) {
    const auto& vertices = surface.GetVertices();
    const QorPolyTriangle& t = surface.GetTriangles()[static_cast<size_t>(triangle)];
    // The triangle must be a valid position and its corners valid vertices, as nothing is checked
    // here. The result gets w = 1 by itself, whatever the sum holds. Corners (0, 0, 0), (3, 0, 0)
    // and (0, 3, 0) give (1, 1, 0).
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    for (int32_t v : t.vertices)
        sum.AddTo(vertices[static_cast<size_t>(v)].position);
    return QorVector(sum.x / 3.0, sum.y / 3.0, sum.z / 3.0, 1.0);
}

QorVector FaceCentre(const QorSurfacePolygonal& surface, int32_t face) {
    const auto& vertices = surface.GetVertices();
    const QorPolyFace& f = surface.GetFaces()[static_cast<size_t>(face)];
    // A face that is not a quad has three corners to read, and the divisor follows the same
    // number. The position must be valid, as in TriangleCentre.
    const int corners = f.IsQuad() ? 4 : 3;
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    for (int i = 0; i < corners; ++i)
        sum.AddTo(vertices[static_cast<size_t>(f.vertices[i])].position);
    return QorVector(sum.x / corners, sum.y / corners, sum.z / corners, 1.0);
}

// Averages the corner positions of the selected elements, counting a corner once for each selected
// element that uses it. Edges 0-1 and 1-2 with x at 0, 1 and 5 give (0 + 1 + 1 + 5) / 4 = 1.75,
// where the plain mean of the three vertices would be 2.
bool Centroid(const QorSurfacePolygonal& surface, int32_t kind, QorVector& centre, const QorPolySelectionIndex* index) {
    const auto& vertices = surface.GetVertices();
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    int64_t count = 0;
    const auto add = [&](int32_t v) {
        sum.AddTo(vertices[static_cast<size_t>(v)].position);
        ++count;
    };
    const auto& edges = surface.GetFaceEdges();
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    switch (kind) {
    case kVertices:
        EachSelected(vertices, kind, index, add);
        break;
    case kEdges:
        EachSelected(edges, kind, index, [&](int32_t e) {
            add(edges[static_cast<size_t>(e)].vertices[0]);
            add(edges[static_cast<size_t>(e)].vertices[1]);
        });
        break;
    case kTriangles:
        EachSelected(triangles, kind, index, [&](int32_t t) {
            for (int32_t v : triangles[static_cast<size_t>(t)].vertices)
                add(v);
        });
        break;
    case kFaces:
        EachSelected(faces, kind, index, [&](int32_t f) {
            const QorPolyFace& face = faces[static_cast<size_t>(f)];
            for (int i = 0; i < (face.IsQuad() ? 4 : 3); ++i)
                add(face.vertices[i]);
        });
        break;
    default:
        break;
    }
    // Nothing selected, or an unknown kind: centre is left untouched, and the division by zero is
    // avoided.
    if (count == 0)
        return false;
    centre = QorVector(sum.x / static_cast<double>(count), sum.y / static_cast<double>(count),
                       sum.z / static_cast<double>(count), 1.0);
    return true;
}

// Averages normals: those of the vertices for vertices and edges, those of the triangles for
// triangles and faces. The mean is not scaled back to unit length: (0, 0, 1) and (1, 0, 0) give
// (0.5, 0, 0.5), about 0.707 long.
bool MeanNormal(const QorSurfacePolygonal& surface, int32_t kind, QorVector& normal,
                const QorPolySelectionIndex* index) {
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    int64_t count = 0;
    const auto add = [&](const QorVector& n) {
        sum.AddTo(n);
        ++count;
    };
    const auto& edges = surface.GetFaceEdges();
    const auto& faces = surface.GetFaces();
    switch (kind) {
    case kVertices:
        EachSelected(vertices, kind, index, [&](int32_t v) { add(vertices[static_cast<size_t>(v)].normal); });
        break;
    case kEdges:
        EachSelected(edges, kind, index, [&](int32_t e) {
            add(vertices[static_cast<size_t>(edges[static_cast<size_t>(e)].vertices[0])].normal);
            add(vertices[static_cast<size_t>(edges[static_cast<size_t>(e)].vertices[1])].normal);
        });
        break;
    case kTriangles:
        EachSelected(triangles, kind, index, [&](int32_t t) { add(triangles[static_cast<size_t>(t)].normal); });
        break;
    case kFaces:
        // A face adds one normal for each of its triangles, so a face with two triangles weighs
        // twice as much as a face with one.
        EachSelected(faces, kind, index, [&](int32_t f) {
            for (int32_t t : faces[static_cast<size_t>(f)].triangles)
                if (t >= 0 && t < static_cast<int32_t>(triangles.size()))
                    add(triangles[static_cast<size_t>(t)].normal);
        });
        break;
    default:
        break;
    }
    if (count == 0)
        return false;
    normal = QorVector::Divide(sum, static_cast<double>(count));
    // A normal is a direction, so w is forced to 0 whatever the added normals carried.
    normal.w = 0.0;
    return true;
}

// Lists the vertices that have to move with the selection. Marks are set per vertex first and read
// out at the end, so corners shared by several elements appear once.
void CollectMovedVertices(const QorSurfacePolygonal& surface, int32_t kind, std::vector<int32_t>& out,
                          const QorPolySelectionIndex* index) {
    out.clear();
    const auto& vertices = surface.GetVertices();
    std::vector<uint8_t> moved(vertices.size(), 0);
    const int32_t count = surface.GetVertexCount();
    // Marks a corner and the vertices linked to it, so that welded neighbours outside the
    // selection move along and the surface does not open at the weld.
    const auto ring = [&](int32_t v) {
        if (v < 0 || v >= count)
            return;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        // The links are followed for at most n steps, since a closed ring has no end of its own,
        // and the walk stops early at a link outside the list.
        for (int32_t k = 0; k < n && member >= 0 && member < count; ++k) {
            moved[static_cast<size_t>(member)] = 1;
            member = vertices[static_cast<size_t>(member)].next;
        }
    };
    const auto& edges = surface.GetFaceEdges();
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    switch (kind) {
    case kVertices:
        // Selected vertices are taken as they are, without their rings: a vertex selected alone,
        // as ApplyToElement allows without followRing, also moves alone.
        EachSelected(vertices, kind, index, [&](int32_t v) { moved[static_cast<size_t>(v)] = 1; });
        break;
    case kEdges:
        EachSelected(edges, kind, index, [&](int32_t e) {
            ring(edges[static_cast<size_t>(e)].vertices[0]);
            ring(edges[static_cast<size_t>(e)].vertices[1]);
        });
        break;
    case kTriangles:
        EachSelected(triangles, kind, index, [&](int32_t t) {
            for (int32_t corner : triangles[static_cast<size_t>(t)].vertices)
                ring(corner);
        });
        break;
    case kFaces:
        EachSelected(faces, kind, index, [&](int32_t f) {
            const QorPolyFace& face = faces[static_cast<size_t>(f)];
            for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
                ring(face.vertices[k]);
        });
        break;
    default:
        break;
    }
    // Reading the marks in order gives an ascending list: edges 4-2 and 2-7 with no linked
    // vertices yield 2, 4, 7.
    for (size_t v = 0; v < moved.size(); ++v)
        if (moved[v] != 0)
            out.push_back(static_cast<int32_t>(v));
}

} // namespace QorPolyEditSelection
