/*
 * Edits the selected faces, triangles and edges of a polygonal surface and tells beforehand
 * whether an edit would do anything. For a flip, a flatten or a group change, a Collect function
 * first lists what will change, for the undo record, then the edit rewrites the records in place;
 * after a flip or flatten, UpdateSelectedFaceNormals brings the normals up to date. These steps
 * read the selection flags anew, so the selection must not change between them. Deleting and
 * splitting instead mark elements for removal and compact the lists, after which indices taken
 * earlier may no longer hold.
 */
#include "scene/QorPolyFaceEdits.h"

#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceOperations.h"
#include "scene/QorPolyFaceNormals.h"
#include "scene/QorPolyLocalNormals.h"
#include "scene/QorSurfacePolygonal.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QorPolyFaceEdits {

namespace {

constexpr uint32_t kPolyFaceEditsSelected = QorPolyFace::kFlagEditSelected;
// The removal mark of BuildIndexMap.
constexpr uint32_t kRemove = 0x1;

// One flag value is tested on faces, triangles and edges alike, so the bit has to mean selection
// in all three flag words.
template <typename Element> bool IsSelected(const Element& element) {
    return (element.flags & kPolyFaceEditsSelected) != 0;
}

int CornerCount(const QorPolyFace& face) {
    return face.IsQuad() ? 4 : 3;
}

int TriangleCount(const QorPolyFace& face) {
    return face.IsQuad() ? 2 : 1;
}

// Calls visit for v and every other member of its ring, each once.
template <typename Visit> void ForRing(const QorSurfacePolygonal& surface, int32_t v, Visit&& visit) {
    const auto& vertices = surface.GetVertices();
    const int32_t limit = static_cast<int32_t>(vertices.size());
    int32_t current = v;
    // The walk ends at a link outside the list, which is how a vertex without a ring is visited
    // just once, or on returning to v. The step limit stops a chain that loops without coming back
    // to v. The link is read after the visit, so visit must not change it.
    for (int32_t steps = 0; steps <= limit; ++steps) {
        visit(current);
        current = vertices[static_cast<size_t>(current)].next;
        if (current < 0 || current >= limit || current == v)
            return;
    }
}

// Marks left from earlier work would be taken for removals by BuildIndexMap, so each edit that
// marks starts here.
void ClearRemovalMarks(QorSurfacePolygonal& surface) {
    for (auto& v : surface.GetVertices())
        v.flags &= ~kRemove;
    for (auto& t : surface.GetTriangles())
        t.flags &= ~kRemove;
    for (auto& f : surface.GetFaces())
        f.flags &= ~kRemove;
    for (auto& e : surface.GetTriangleEdges())
        e.flags &= ~kRemove;
    for (auto& e : surface.GetFaceEdges())
        e.flags &= ~kRemove;
}

// Indices into the lists that were taken before this call must not be relied on afterwards, as
// compacting renumbers what follows a removed element.
void RemoveMarked(QorSurfacePolygonal& surface) {
    QorPolyIndexMap map;
    surface.BuildIndexMap(map);
    surface.ApplyIndexMap(map);
}

// The key is the same for both directions: (7, 3) and (3, 7) both put 3 in the high word and 7 in
// the low one. SplitSelectedFaces unpacks it in that layout.
uint64_t EdgeKey(int32_t a, int32_t b) {
    const auto lo = static_cast<uint32_t>(std::min(a, b));
    const auto hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

// The corners with every member of their rings, ascending: what Flatten moves, so what the normal
// pass must take as moved (a ring partner's triangles belong to the neighbouring faces).
std::vector<int32_t> WithRings(const QorSurfacePolygonal& surface, std::vector<int32_t> corners) {
    const auto& vertices = surface.GetVertices();
    // Without a single ring the list goes back as it came, so its ascending order is then up to
    // the caller.
    bool linked = false;
    for (int32_t v : corners)
        linked |= vertices[static_cast<size_t>(v)].next >= 0;
    if (!linked)
        return corners;
    // The marks merge corners that share a ring, and reading them from the start gives the
    // ascending order.
    std::vector<uint8_t> mark(vertices.size(), 0);
    for (int32_t v : corners)
        ForRing(surface, v, [&](int32_t member) { mark[static_cast<size_t>(member)] = 1; });
    corners.clear();
    for (size_t v = 0; v < mark.size(); ++v)
        if (mark[v] != 0)
            corners.push_back(static_cast<int32_t>(v));
    return corners;
}

// An empty target takes over the storage instead of copying it, which leaves from empty; otherwise
// from keeps its contents. Callers should not use from afterwards.
void Append(std::vector<int32_t>& to, std::vector<int32_t>& from) {
    if (to.empty())
        to.swap(from);
    else
        to.insert(to.end(), from.begin(), from.end());
}

// The scans of every face cut it into blocks of this size whatever the thread count, and the
// per-vertex steps hand at least this many to a worker: lists come out the same on any.
constexpr size_t kScanBlock = 32768;
constexpr size_t kPolyFaceEditsGrain = 4096;

std::vector<int32_t> SelectedFaces(const QorSurfacePolygonal& surface) {
    std::vector<int32_t> selected;
    std::vector<std::vector<int32_t>> blocks;
    const QorPolyFace* faces = surface.GetFaces().data();
    // A block lists its own faces in rising order and the blocks are joined in sequence, so the
    // result is ascending, as the summing and the undo lists expect.
    QorParallel::ListInOrder(surface.GetFaces().size(), kScanBlock, blocks, selected,
                             [faces](size_t f, std::vector<int32_t>& list) {
                                 if (IsSelected(faces[f]))
                                     list.push_back(static_cast<int32_t>(f));
                             });
    return selected;
}

// The set bits of a bit per element, ascending.
std::vector<int32_t> ListBits(const std::vector<uint64_t>& bits) {
    // Counting first lets the list be allocated once at its exact size.
    size_t count = 0;
    for (uint64_t word : bits)
        count += static_cast<size_t>(std::popcount(word));
    std::vector<int32_t> list;
    list.reserve(count);
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t word = bits[w]; word != 0; word &= word - 1)
            list.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(word))));
    return list;
}

// The summed triangle normals of the selected faces (ascending) and the number of their corners.
QorVector SummedNormal(const QorSurfacePolygonal& surface, const std::vector<int32_t>& selected, int64_t& corners) {
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    QorVector n(0.0, 0.0, 0.0, 0.0);
    corners = 0;
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < selected.size(); ++i) {
        // Asks early for the normals needed eight faces later. The loop runs over the whole
        // triangles array, including the second slot that a three-cornered face does not use,
        // hence the range test before an address is formed.
        if (i + kAhead < selected.size())
            for (int32_t t : faces[static_cast<size_t>(selected[i + kAhead])].triangles)
                if (t >= 0 && static_cast<size_t>(t) < triangles.size())
                    __builtin_prefetch(&triangles[static_cast<size_t>(t)].normal);
        const QorPolyFace& face = faces[static_cast<size_t>(selected[i])];
        // A quad adds two normals and a triangle one, so quads weigh more in the direction.
        // Normals that face each other cancel out, and a selection of opposite faces can sum to
        // nearly nothing.
        for (int k = 0; k < TriangleCount(face); ++k)
            n.AddTo(triangles[static_cast<size_t>(face.triangles[k])].normal);
        // Corners are counted per face, not per vertex: two quads side by side give 8, though they
        // have 6 vertices between them.
        corners += CornerCount(face);
    }
    n.w = 0.0;
    return n;
}

// The selected faces with their triangles whole: Flip rewrites the triangles, and the editor's
// refresh after either edit rewrites the display words of both.
void CollectSelectedFaces(const QorSurfacePolygonal& surface, QorPolyElementSet& set) {
    const int32_t triangleCount = surface.GetTriangleCount();
    const auto& faces = surface.GetFaces();
    for (size_t f = 0; f < faces.size(); ++f) {
        if (!IsSelected(faces[f]))
            continue;
        set.Faces().push_back(static_cast<int32_t>(f));
        for (int k = 0; k < TriangleCount(faces[f]); ++k)
            if (faces[f].triangles[k] >= 0 && faces[f].triangles[k] < triangleCount)
                set.Triangles().push_back(faces[f].triangles[k]);
    }
}

// The rings of the corners by their places (the pass averages their positions, Flatten moves
// them; nothing else of them changes) and the normals of the pass around them.
void CollectNormalPass(const QorSurfacePolygonal& surface, const std::vector<int32_t>& corners,
                       QorPolyElementSet& set) {
    std::vector<int32_t> triangles;
    std::vector<int32_t> vertices;
    std::vector<int32_t> rings;
    // The lists may repeat vertices and triangles already in the set; QorPolyElementUndo::Make
    // sorts them and keeps the fullest form.
    QorPolyLocalNormals::CollectFootprint(surface, corners, triangles, vertices, &rings);
    Append(set.vertexPlaces, rings);
    Append(set.triangleNormals, triangles);
    Append(set.vertexNormals, vertices);
}

} // namespace

bool HasSelectedFace(const QorSurfacePolygonal& surface) {
    const auto& faces = surface.GetFaces();
    return std::any_of(faces.begin(), faces.end(), [](const QorPolyFace& f) { return IsSelected(f); });
}

bool HasSelectedQuad(const QorSurfacePolygonal& surface) {
    const auto& faces = surface.GetFaces();
    return std::any_of(faces.begin(), faces.end(), [](const QorPolyFace& f) { return f.IsQuad() && IsSelected(f); });
}

bool HasSelectedFaceEdge(const QorSurfacePolygonal& surface) {
    const auto& edges = surface.GetFaceEdges();
    return std::any_of(edges.begin(), edges.end(), [](const QorPolyEdge& e) { return IsSelected(e); });
}

// Makes the same test on the same sum as FlattenSelectedFaces, so the answer agrees with what the
// edit will do. It is false without selected faces and when their normals cancel out.
bool CanFlatten(const QorSurfacePolygonal& surface) {
    int64_t corners = 0;
    const QorVector n = SummedNormal(surface, SelectedFaces(surface), corners);
    return corners > 0 && n.Length() >= kMinFlattenNormal;
}

bool WouldChangeGroup(const QorSurfacePolygonal& surface, int32_t group) {
    // Clamped as in SetSelectedFacesGroup, so that a negative group is compared as 0, the value
    // that would really be stored.
    group = std::clamp(group, 0, QorPolyFace::kGroupCount - 1);
    const auto& faces = surface.GetFaces();
    return std::any_of(faces.begin(), faces.end(),
                       [group](const QorPolyFace& f) { return IsSelected(f) && f.group != group; });
}

int32_t FlipSelectedFaces(QorSurfacePolygonal& surface) {
    auto& triangles = surface.GetTriangles();
    const auto& vertices = surface.GetVertices();
    int32_t flipped = 0;
    for (const QorPolyFace& face : surface.GetFaces()) {
        if (!IsSelected(face))
            continue;
        for (int k = 0; k < TriangleCount(face); ++k) {
            QorPolyTriangle& t = triangles[static_cast<size_t>(face.triangles[k])];
            // Swapping the outer corners reverses the winding, (1, 2, 3) to (3, 2, 1), while the
            // triangle keeps the same three edges.
            std::swap(t.vertices[0], t.vertices[2]);
            const QorVector& a = vertices[static_cast<size_t>(t.vertices[0])].position;
            const QorVector& b = vertices[static_cast<size_t>(t.vertices[1])].position;
            const QorVector& c = vertices[static_cast<size_t>(t.vertices[2])].position;
            // Computed after the swap from the new order, which turns the cross product's sign
            // round. The vertex normals are not touched here and need the normal pass afterwards.
            QorVector n = QorVector::Cross(QorVector::Subtract(c, b), QorVector::Subtract(b, a)).Normalized();
            n.w = 0.0;
            t.normal = n;
            t.spare = 0;
        }
        ++flipped;
    }
    return flipped;
}

bool FlattenSelectedFaces(QorSurfacePolygonal& surface) {
    const auto& faces = surface.GetFaces();
    auto& vertices = surface.GetVertices();
    // One scan of every face; the sums then run over the selected ones in the same order.
    const std::vector<int32_t> selected = SelectedFaces(surface);
    int64_t corners = 0;
    QorVector n = SummedNormal(surface, selected, corners);
    // Leaves before anything has moved, so false means an unchanged surface. A sum this short has
    // no dependable direction to normalize.
    if (corners == 0 || n.Length() < kMinFlattenNormal)
        return false;
    n = n.Normalized();
    n.w = 0.0;
    // Selected faces are spread over the mesh: each loop asks for the face two strides ahead and
    // for the corners of the face one stride ahead while it works on this one.
    constexpr size_t kAhead = 8;
    // The corners are fetched for writing, as they are about to be moved; the face must arrive
    // earlier because its vertex indices are read to find them.
    const auto askAhead = [&](size_t k) {
        if (k + 2 * kAhead < selected.size())
            __builtin_prefetch(&faces[static_cast<size_t>(selected[k + 2 * kAhead])]);
        if (k + kAhead < selected.size()) {
            const QorPolyFace& next = faces[static_cast<size_t>(selected[k + kAhead])];
            for (int c = 0; c < CornerCount(next); ++c)
                __builtin_prefetch(&vertices[static_cast<size_t>(next.vertices[c])], 1);
        }
    };
    // What moves: the corners, each once (a bit per vertex), then with their rings when a corner
    // has one. Each is projected once from where it is, so the order does not matter and the pool
    // may share it.
    std::vector<uint64_t> bits((vertices.size() + 63) / 64, 0);
    double d = 0.0;
    for (size_t k = 0; k < selected.size(); ++k) {
        askAhead(k);
        const QorPolyFace& face = faces[static_cast<size_t>(selected[k])];
        for (int c = 0; c < CornerCount(face); ++c) {
            const auto v = static_cast<size_t>(face.vertices[c]);
            // Sums the heights along n to find the plane's mean height. A vertex used by two
            // selected faces is added twice, which matches the division by corners below; ring
            // partners that are no corners themselves do not shift the plane.
            d += QorVector::Dot(n, vertices[v].position);
            bits[v >> 6] |= uint64_t{1} << (v & 63u);
        }
    }
    d /= static_cast<double>(corners);
    std::vector<int32_t> moved = ListBits(bits);
    // Workers only set this flag and all write the same value, so the store needs no ordering of
    // its own.
    std::atomic<bool> linked{false};
    QorParallel::For(moved.size(), kPolyFaceEditsGrain, [&](size_t begin, size_t end) {
        bool any = false;
        for (size_t k = begin; k < end; ++k)
            any |= vertices[static_cast<size_t>(moved[k])].next >= 0;
        if (any)
            linked.store(true, std::memory_order_relaxed);
    });
    if (linked.load()) {
        // Runs over the corner list while the bits grow; the list is rebuilt after the loop, so
        // new ring members are not walked again.
        for (int32_t corner : moved)
            if (vertices[static_cast<size_t>(corner)].next >= 0)
                ForRing(surface, corner, [&](int32_t v) {
                    bits[static_cast<size_t>(v) >> 6] |= uint64_t{1} << (static_cast<unsigned>(v) & 63u);
                });
        moved = ListBits(bits);
    }
    QorParallel::For(moved.size(), kPolyFaceEditsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k + kAhead < end)
                __builtin_prefetch(&vertices[static_cast<size_t>(moved[k + kAhead])], 1);
            QorPolyVertex& vertex = vertices[static_cast<size_t>(moved[k])];
            // The signed distance to the plane, true only because n has unit length. With n = (0,
            // 0, 1) and d = 2, a vertex at z = 5 has offset 3 and ends at z = 2, while x and y
            // stay.
            const double offset = QorVector::Dot(n, vertex.position) - d;
            vertex.position.x -= n.x * offset;
            vertex.position.y -= n.y * offset;
            vertex.position.z -= n.z * offset;
            // The plane's normal goes to ring members as well; a later normal pass averages them
            // again with the faces around them.
            vertex.normal = n;
        }
    });
    return true;
}

void CollectFlipChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set) {
    CollectSelectedFaces(surface, set);
    // Widened by the rings first, because the pass averages across a ring and so reaches triangles
    // of faces that are not selected.
    CollectNormalPass(surface, WithRings(surface, QorPolyFaceOperations::SelectedFaceCorners(surface)), set);
}

// Gathers the same elements as for a flip. Here the places matter for the positions too, since the
// flatten moves the corners and their ring partners.
void CollectFlattenChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set) {
    CollectSelectedFaces(surface, set);
    CollectNormalPass(surface, WithRings(surface, QorPolyFaceOperations::SelectedFaceCorners(surface)), set);
}

// Does the work of the two functions above with one scan of the faces and leaves the reach of the
// normal pass in pass. Keep that object and give it to UpdateSelectedFaceNormals after the edit,
// so the reach need not be found a second time.
void CollectSelectedFaceChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set, QorPolyFaceNormals& pass,
                                FaceEdit edit) {
    // The faces and their triangles whole: Flip rewrites the triangles, and the editor's refresh
    // the display words of both, which a selection set without a refresh leaves behind.
    const std::vector<int32_t> selected = SelectedFaces(surface);
    const auto& faces = surface.GetFaces();
    const auto& vertices = surface.GetVertices();
    const int32_t triangleCount = surface.GetTriangleCount();
    for (int32_t f : selected) {
        set.Faces().push_back(f);
        for (int k = 0; k < TriangleCount(faces[static_cast<size_t>(f)]); ++k) {
            const int32_t t = faces[static_cast<size_t>(f)].triangles[k];
            if (t >= 0 && t < triangleCount)
                set.Triangles().push_back(t);
        }
    }
    // The corners by a bit per vertex: no second pass over every face.
    std::vector<uint64_t> mark((static_cast<size_t>(surface.GetVertexCount()) + 63) / 64, 0);
    for (int32_t f : selected) {
        const QorPolyFace& face = faces[static_cast<size_t>(f)];
        for (int c = 0; c < CornerCount(face); ++c) {
            const auto v = static_cast<size_t>(face.vertices[c]);
            mark[v >> 6] |= uint64_t{1} << (v & 63u);
        }
    }
    const std::vector<int32_t> corners = ListBits(mark);
    if (edit == FaceEdit::kFlatten) {
        // All corners count as moved; the second list, for vertices whose faces turn without
        // moving, stays empty.
        pass.Begin(surface, corners, {});
    } else {
        // A flip moves nothing but the rings the pass averages.
        std::vector<int32_t> linked;
        for (int32_t v : corners)
            if (vertices[static_cast<size_t>(v)].next >= 0)
                linked.push_back(v);
        // The corners with a ring go in as moved, and the full corner list goes in as the second
        // argument, so that the normals around unlinked corners are covered as well.
        pass.Begin(surface, linked, corners);
    }
    // Copied rather than swapped out, so the pass keeps its own lists for the update.
    set.vertexPlaces.insert(set.vertexPlaces.end(), pass.GetMovedRings().begin(), pass.GetMovedRings().end());
    set.vertexNormals.insert(set.vertexNormals.end(), pass.GetVertices().begin(), pass.GetVertices().end());
    set.triangleNormals.insert(set.triangleNormals.end(), pass.GetTriangles().begin(), pass.GetTriangles().end());
}

// Expects a pass begun by CollectSelectedFaceChanges on this surface, with the edit done in
// between.
void UpdateSelectedFaceNormals(QorSurfacePolygonal& surface, QorPolyFaceNormals& pass) {
    pass.Update(surface);
}

// For callers without a prepared pass: finds the corners and their rings again from the present
// selection, which must still be the one that was edited.
void UpdateSelectedFaceNormals(QorSurfacePolygonal& surface) {
    QorPolyFaceOperations::UpdateSpreadNormals(
        surface, WithRings(surface, QorPolyFaceOperations::SelectedFaceCorners(surface)), surface.GetVertexCount());
}

void CollectGroupChanges(const QorSurfacePolygonal& surface, int32_t group, QorPolyElementSet& set) {
    group = std::clamp(group, 0, QorPolyFace::kGroupCount - 1);
    const auto& faces = surface.GetFaces();
    // Lists just the faces whose group will differ, so it has to run before SetSelectedFacesGroup;
    // afterwards it would find none.
    for (size_t f = 0; f < faces.size(); ++f)
        if (IsSelected(faces[f]) && faces[f].group != group)
            set.Faces().push_back(static_cast<int32_t>(f));
}

bool SetSelectedFacesGroup(QorSurfacePolygonal& surface, int32_t group) {
    group = std::clamp(group, 0, QorPolyFace::kGroupCount - 1);
    bool changed = false;
    for (QorPolyFace& face : surface.GetFaces()) {
        if (IsSelected(face) && face.group != group) {
            face.group = group;
            changed = true;
        }
    }
    // False means that nothing was written, either because no face is selected or because the
    // selected ones already had the group.
    return changed;
}

// The first is the one with the lowest index. A result of 0 can mean group 0 or no selection at
// all; HasSelectedFace tells them apart.
int32_t FirstSelectedFaceGroup(const QorSurfacePolygonal& surface) {
    for (const QorPolyFace& face : surface.GetFaces())
        if (IsSelected(face))
            return face.group;
    return 0;
}

bool DeleteSelectedEdges(QorSurfacePolygonal& surface) {
    if (!HasSelectedFaceEdge(surface))
        return false;
    const auto& edges = surface.GetFaceEdges();
    // Comes after the selection test, so a call that returns false leaves the flags as they were.
    ClearRemovalMarks(surface);
    auto& vertices = surface.GetVertices();
    for (const QorPolyEdge& edge : edges) {
        if (!IsSelected(edge))
            continue;
        // An edge is deleted through its two end vertices. Edges that share an end mark it
        // repeatedly, which does no harm.
        vertices[static_cast<size_t>(edge.vertices[0])].flags |= kRemove;
        vertices[static_cast<size_t>(edge.vertices[1])].flags |= kRemove;
    }
    surface.DeleteSelected();
    return true;
}

bool DeleteSelectedTrianglesOrFaces(QorSurfacePolygonal& surface, int32_t kind) {
    constexpr int32_t kTriangles = 3;
    constexpr int32_t kFaces = 4;
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    bool any = false;
    // Any other kind leaves any false, and the function returns before a flag is touched.
    if (kind == kTriangles)
        any = std::any_of(triangles.begin(), triangles.end(), [](const QorPolyTriangle& t) { return IsSelected(t); });
    else if (kind == kFaces)
        any = std::any_of(faces.begin(), faces.end(), [](const QorPolyFace& f) { return IsSelected(f); });
    if (!any)
        return false;
    ClearRemovalMarks(surface);
    if (kind == kTriangles) {
        for (QorPolyTriangle& t : triangles)
            if (IsSelected(t))
                t.flags |= kRemove;
    } else {
        // Selected faces are turned into marks on their triangles, so both kinds go through the
        // same steps from here on.
        for (const QorPolyFace& face : faces)
            if (IsSelected(face))
                for (int k = 0; k < TriangleCount(face); ++k)
                    triangles[static_cast<size_t>(face.triangles[k])].flags |= kRemove;
    }
    // A quad losing one triangle keeps the other as a face of its own.
    surface.SplitPartlySelectedQuads();
    // Has to follow the split. Before it, a quad with one marked triangle would be marked as a
    // whole here and its other half would lose its face.
    for (QorPolyFace& face : faces) {
        bool gone = false;
        for (int k = 0; k < TriangleCount(face); ++k)
            gone |= (triangles[static_cast<size_t>(face.triangles[k])].flags & kRemove) != 0;
        if (gone)
            face.flags |= kRemove;
    }
    RemoveMarked(surface);
    return true;
}

int32_t SplitSelectedFaces(QorSurfacePolygonal& surface) {
    auto& faces = surface.GetFaces();
    const auto& triangles = surface.GetTriangles();
    int32_t quads = 0;
    for (const QorPolyFace& face : faces)
        quads += face.IsQuad() && IsSelected(face) ? 1 : 0;
    if (quads == 0)
        return 0;
    ClearRemovalMarks(surface);
    std::vector<uint64_t> diagonals;
    diagonals.reserve(static_cast<size_t>(quads));
    // Bounds the loop to the faces that were there at the start, as the loop itself appends two
    // for each quad.
    const size_t oldCount = faces.size();
    faces.reserve(oldCount + 2 * static_cast<size_t>(quads));
    for (size_t i = 0; i < oldCount; ++i) {
        if (!faces[i].IsQuad() || !IsSelected(faces[i]))
            continue;
        faces[i].flags |= kRemove;
        const int32_t first = faces[i].triangles[0];
        const int32_t second = faces[i].triangles[1];
        const QorPolyTriangle& a = triangles[static_cast<size_t>(first)];
        const QorPolyTriangle& b = triangles[static_cast<size_t>(second)];
        // The diagonal: the two corners the triangles share.
        int32_t shared[2] = {-1, -1};
        // Triangles (0, 1, 2) and (0, 2, 3) share corners 0 and 2, so the diagonal is the edge
        // 0-2. A quad whose triangles do not share two corners is still split but adds no edge.
        int found = 0;
        for (int32_t v : a.vertices)
            if (found < 2 && std::find(std::begin(b.vertices), std::end(b.vertices), v) != std::end(b.vertices))
                shared[found++] = v;
        if (found == 2)
            diagonals.push_back(EdgeKey(shared[0], shared[1]));
        for (int32_t t : {first, second}) {
            const QorPolyTriangle& triangle = triangles[static_cast<size_t>(t)];
            QorPolyFace split;
            // The new face takes over an existing triangle by its index t; the triangle list does
            // not grow, and no triangle is marked.
            split.SetTriangle(triangle.vertices[0], triangle.vertices[1], triangle.vertices[2], t);
            faces.push_back(split);
        }
    }
    // Just the quads are marked here. The keys in diagonals hold vertex numbers from before this
    // call, so the edges added below depend on no vertex being removed.
    RemoveMarked(surface);
    auto& faceEdges = surface.GetFaceEdges();
    std::unordered_set<uint64_t> known;
    known.reserve(faceEdges.size() + diagonals.size());
    for (const QorPolyEdge& e : faceEdges)
        known.insert(EdgeKey(e.vertices[0], e.vertices[1]));
    for (uint64_t key : diagonals) {
        // The insert fails for a diagonal that is already a face edge or that an earlier quad has
        // added, so no edge is entered twice.
        if (!known.insert(key).second)
            continue;
        QorPolyEdge edge;
        edge.Set(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffffu));
        faceEdges.push_back(edge);
    }
    // The number of quads split, not of faces gained: 3 quads return 3 and leave 6 triangle faces
    // in their place.
    return quads;
}

} // namespace QorPolyFaceEdits
