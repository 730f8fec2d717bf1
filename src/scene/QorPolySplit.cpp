/*
 * Divides a polygonal surface in two: marked triangles and faces go to a new surface, the rest
 * stay in the old one. The marks come from the selected faces, or from a flood fill of one side of
 * a closed chain of selected face edges. Splitting builds both pieces from the unchanged mesh, and
 * a last step enters the new surface in the object under a copied info record. The marks are
 * indexed by triangle and face, so the mesh must not be renumbered between marking and splitting.
 */
#include "scene/QorPolySplit.h"

#include "core/QorMatrix.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorPolyFaceOperations.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <tuple>

namespace QorPolySplit {

namespace {

// The same bit, 0x8, is tested on faces in MarkSelectedFaces and on face edges in MarkEdgeLoop.
constexpr uint32_t kPolySplitSelected = QorPolyFace::kFlagEditSelected;
// The parts are bits because a vertex or edge on the cut belongs to both and then holds 3.
// Triangles and faces hold exactly one of the two values, which is why BuildPiece compares those
// for equality.
constexpr uint8_t kPartA = 1;
constexpr uint8_t kPartB = 2;

// Keeps loops off the fourth index of a triangle face, which is -1 and would be a wild array
// index.
int CornerCount(const QorPolyFace& face) {
    return face.IsQuad() ? 4 : 3;
}

// The second triangle index of a triangle face is -1, so loops over a face's triangles stop at
// this count.
int TriangleCount(const QorPolyFace& face) {
    return face.IsQuad() ? 2 : 1;
}

// Calls visit for v and every other member of its ring, each once.
template <typename Visit> void ForRing(const std::vector<QorPolyVertex>& vertices, int32_t v, Visit&& visit) {
    // The step limit ends the walk even when the links run into a cycle that does not lead back to
    // v. The starting index v itself must be valid, as it is used before the first check.
    const auto limit = static_cast<int32_t>(vertices.size());
    int32_t current = v;
    for (int32_t steps = 0; steps <= limit; ++steps) {
        visit(current);
        current = vertices[static_cast<size_t>(current)].next;
        // Stops at -1 (a vertex in no ring), at an index outside the list, or back at the start.
        if (current < 0 || current >= limit || current == v)
            return;
    }
}

// Each vertex's ring named by its lowest member.
std::vector<int32_t> RingIds(const std::vector<QorPolyVertex>& vertices) {
    std::vector<int32_t> ids(vertices.size(), -1);
    // Going upwards, the first vertex found without an id is the lowest of its ring. With the ring
    // 2, 5, 9, vertex 2 gives id 2 to all three, and 5 and 9 are then skipped.
    for (size_t v = 0; v < vertices.size(); ++v) {
        if (ids[v] != -1)
            continue;
        const auto id = static_cast<int32_t>(v);
        ForRing(vertices, id, [&](int32_t w) { ids[static_cast<size_t>(w)] = id; });
    }
    return ids;
}

// The edges of a list grouped by their lower end, for lookups by both ends in constant time.
class EdgeIndex {
public:
    // A counting sort by lower end. Ends are used as indices unchecked, so the list must have
    // passed ValidEdges with the same vertex count.
    EdgeIndex(const std::vector<QorPolyEdge>& edges, size_t vertexCount) : edges_(edges) {
        offsets_.assign(vertexCount + 1, 0);
        // Counts go one slot up, so that the running sum turns them into start positions. For
        // three vertices and lower ends 0, 0, 2 the counts are 0, 2, 0, 1 and the sums 0, 2, 2, 3:
        // vertex 0 has entries 0 and 1, vertex 1 none, vertex 2 entry 2.
        for (const QorPolyEdge& e : edges)
            ++offsets_[static_cast<size_t>(std::min(e.vertices[0], e.vertices[1])) + 1];
        for (size_t v = 0; v < vertexCount; ++v)
            offsets_[v + 1] += offsets_[v];
        entries_.resize(edges.size());
        // A moving copy of the starts, since ForEdge still needs offsets_ as it is. Filling in
        // list order keeps the edges of one vertex in ascending order.
        std::vector<int32_t> fill(offsets_.begin(), offsets_.end() - 1);
        for (size_t i = 0; i < edges.size(); ++i) {
            const auto low = static_cast<size_t>(std::min(edges[i].vertices[0], edges[i].vertices[1]));
            entries_[static_cast<size_t>(fill[low]++)] = static_cast<int32_t>(i);
        }
    }
    // Every edge joining a and b.
    template <typename Visit> void ForEdge(int32_t a, int32_t b, Visit&& visit) const {
        // The ends may come in either order. Duplicate records of the same pair are all visited,
        // so they end up in the same parts.
        const auto low = static_cast<size_t>(std::min(a, b));
        const int32_t high = std::max(a, b);
        for (int32_t k = offsets_[low]; k < offsets_[low + 1]; ++k) {
            const int32_t e = entries_[static_cast<size_t>(k)];
            const QorPolyEdge& edge = edges_[static_cast<size_t>(e)];
            if (std::max(edge.vertices[0], edge.vertices[1]) == high)
                visit(e);
        }
    }

private:
    // Held by reference: the list must outlive the index and keep its contents meanwhile.
    const std::vector<QorPolyEdge>& edges_;
    std::vector<int32_t> offsets_;
    std::vector<int32_t> entries_;
};

// Guards the code that uses edge ends as array indices. One bad end rejects the whole list:
// MarkEdgeLoop then reports kNotDividing, and SplitOffMarkedPart gives neither piece edges from
// that list.
bool ValidEdges(const std::vector<QorPolyEdge>& edges, size_t vertexCount) {
    return std::all_of(edges.begin(), edges.end(), [vertexCount](const QorPolyEdge& e) {
        return e.vertices[0] >= 0 && e.vertices[1] >= 0 && static_cast<size_t>(e.vertices[0]) < vertexCount &&
               static_cast<size_t>(e.vertices[1]) < vertexCount;
    });
}

// One part's arrays, built from the mesh through its own maps.
struct Piece {
    // Indices in these lists are already the piece's own numbering, so the lists can be moved into
    // a surface as they are.
    std::vector<QorPolyVertex> vertices;
    std::vector<QorPolyTriangle> triangles;
    std::vector<QorPolyFace> faces;
    std::vector<QorPolyEdge> triangleEdges;
    std::vector<QorPolyEdge> faceEdges;
};

// Vertices come first, then triangles, then faces and edges, because each step renumbers through a
// map finished before it. The surface is only read, so the function can run once for each part.
// The caller must have given a triangle's or face's part to its corners too, or a corner would map
// to -1.
void BuildPiece(const QorSurfacePolygonal& surface, uint8_t part, const std::vector<uint8_t>& vertexParts,
                const std::vector<uint8_t>& triangleParts, const std::vector<uint8_t>& faceParts,
                const std::vector<uint8_t>& triangleEdgeParts, const std::vector<uint8_t>& faceEdgeParts,
                Piece& piece) {
    constexpr uint32_t kMarks = QorPolyFaceOperations::kWorkMarks;
    const auto& vertices = surface.GetVertices();
    // New indices keep the old order. For part B and vertex parts 1, 3, 2 the map becomes -1, 0,
    // 1.
    std::vector<int32_t> vertexMap(vertices.size(), -1);
    int32_t count = 0;
    for (size_t v = 0; v < vertices.size(); ++v)
        if ((vertexParts[v] & part) != 0)
            vertexMap[v] = count++;
    piece.vertices.reserve(static_cast<size_t>(count));
    // A second pass, because a ring link may point to a higher vertex whose new index must be
    // known by now.
    for (size_t v = 0; v < vertices.size(); ++v) {
        if (vertexMap[v] < 0)
            continue;
        QorPolyVertex copy = vertices[v];
        copy.flags &= ~kMarks;
        if (copy.next != -1) {
            // The ring goes on at its next member in this part; alone, the vertex leaves it.
            int32_t found = -1;
            // The walk starts at the next member, so the vertex itself comes last. In the ring 1,
            // 4, 7 with 4 in the other part, vertex 1 passes over 4 and links to 7; with 7 gone
            // too, it finds only itself and leaves the ring.
            ForRing(vertices, vertices[v].next, [&](int32_t w) {
                if (found == -1 && vertexMap[static_cast<size_t>(w)] >= 0)
                    found = w;
            });
            if (found == -1 || found == static_cast<int32_t>(v)) {
                copy.next = -1;
                copy.flags &= ~QorPolyVertex::kFlagLinked;
            } else {
                copy.next = vertexMap[static_cast<size_t>(found)];
            }
        }
        piece.vertices.push_back(copy);
    }
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    piece.triangles.reserve(static_cast<size_t>(std::count(triangleParts.begin(), triangleParts.end(), part)));
    piece.faces.reserve(static_cast<size_t>(std::count(faceParts.begin(), faceParts.end(), part)));
    // Edges are tested by bit, since an edge on the cut counts towards both pieces.
    const auto inPart = [part](uint8_t parts) { return (parts & part) != 0; };
    piece.triangleEdges.reserve(
        static_cast<size_t>(std::count_if(triangleEdgeParts.begin(), triangleEdgeParts.end(), inPart)));
    piece.faceEdges.reserve(static_cast<size_t>(std::count_if(faceEdgeParts.begin(), faceEdgeParts.end(), inPart)));
    std::vector<int32_t> triangleMap(triangles.size(), -1);
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (triangleParts[t] != part)
            continue;
        triangleMap[t] = static_cast<int32_t>(piece.triangles.size());
        QorPolyTriangle copy = triangles[t];
        copy.flags &= ~kMarks;
        // A corner always has a new index here, because the caller gave it the bit of each
        // triangle that uses it.
        for (int32_t& corner : copy.vertices)
            corner = vertexMap[static_cast<size_t>(corner)];
        piece.triangles.push_back(copy);
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faceParts[f] != part)
            continue;
        QorPolyFace copy = faces[f];
        copy.flags &= ~kMarks;
        for (int c = 0; c < CornerCount(copy); ++c)
            copy.vertices[c] = vertexMap[static_cast<size_t>(copy.vertices[c])];
        // Both triangles of a quad lie in the face's part, as the caller overrides their own
        // marks, so neither maps to -1.
        for (int k = 0; k < TriangleCount(copy); ++k)
            copy.triangles[k] = triangleMap[static_cast<size_t>(copy.triangles[k])];
        piece.faces.push_back(copy);
    }
    const auto copyEdges = [&](const std::vector<QorPolyEdge>& edges, const std::vector<uint8_t>& edgeParts,
                               std::vector<QorPolyEdge>& into) {
        for (size_t e = 0; e < edges.size(); ++e) {
            // An edge with no part bit, one that no triangle or face runs along, goes into neither
            // piece.
            if ((edgeParts[e] & part) == 0)
                continue;
            QorPolyEdge copy = edges[e];
            copy.flags &= ~kMarks;
            copy.vertices[0] = vertexMap[static_cast<size_t>(copy.vertices[0])];
            copy.vertices[1] = vertexMap[static_cast<size_t>(copy.vertices[1])];
            into.push_back(copy);
        }
    };
    copyEdges(surface.GetTriangleEdges(), triangleEdgeParts, piece.triangleEdges);
    copyEdges(surface.GetFaceEdges(), faceEdgeParts, piece.faceEdges);
}

// Refits the bounding volume, keeping its type, to the box under the identity matrix. To be called
// after the new lists are in the surface, since the box is taken from it as it stands.
void SetVolumeFromBox(QorSurfacePolygonal& surface) {
    QorBoundingVolume* volume = surface.GetBoundingVolume();
    volume->SetFromBox(volume->GetType(), surface.GetBoundingBox(MatrixIdentity()));
    surface.SetGeometryChanged(true);
    surface.SetSecondChanged(true);
}

} // namespace

// Marks each selected face and its triangles for the part to be split off. With nothing selected
// it returns false and leaves both lists empty. Triangles under no face stay unmarked and so
// remain in the old surface.
bool MarkSelectedFaces(const QorSurfacePolygonal& surface, Parts& parts) {
    const auto& faces = surface.GetFaces();
    parts.triangles.assign(static_cast<size_t>(surface.GetTriangleCount()), 0);
    parts.faces.assign(faces.size(), 0);
    bool any = false;
    for (size_t f = 0; f < faces.size(); ++f) {
        if ((faces[f].flags & kPolySplitSelected) == 0)
            continue;
        any = true;
        parts.faces[f] = 1;
        for (int k = 0; k < TriangleCount(faces[f]); ++k)
            parts.triangles[static_cast<size_t>(faces[f].triangles[k])] = 1;
    }
    if (!any) {
        parts.triangles.clear();
        parts.faces.clear();
    }
    return any;
}

// kFound has no text and falls to the empty string.
const char* GetLoopMessage(LoopResult result) {
    switch (result) {
    case LoopResult::kNoLoop:
        return "No edge loop has been found.";
    case LoopResult::kTooShort:
        return "Found edge loop is too short.";
    case LoopResult::kNotDividing:
        return "The edge loop does not divide the surface.";
    default:
        return "";
    }
}

// Chains the selected edges into a closed loop, flood-fills one side of it over the triangle edges
// and marks the faces the fill touches. The marks are empty unless the result is kFound.
// chainLength, which may be null, is set once the chain closes, so it also holds a count for
// kTooShort and for kNotDividing.
LoopResult MarkEdgeLoop(const QorSurfacePolygonal& surface, Parts& parts, int32_t* chainLength) {
    parts.triangles.clear();
    parts.faces.clear();
    if (chainLength != nullptr)
        *chainLength = 0;
    const auto& vertices = surface.GetVertices();
    const auto& edges = surface.GetFaceEdges();
    std::vector<int32_t> selected;
    for (size_t e = 0; e < edges.size(); ++e)
        if ((edges[e].flags & kPolySplitSelected) != 0)
            selected.push_back(static_cast<int32_t>(e));
    if (selected.empty())
        return LoopResult::kNoLoop;
    // Edges are joined by ring, not by vertex index, so two edges connect where their ends are
    // different but coincident vertices.
    const std::vector<int32_t> ring = RingIds(vertices);
    const auto ringOf = [&](int32_t v) { return ring[static_cast<size_t>(v)]; };

    // The selected edges by the ring of each end, each ring's entries in edge order: the chain
    // takes the lowest-numbered edge that starts at the open end, else the lowest that ends there.
    struct Entry {
        int32_t ring;
        int32_t edge;
        int32_t end;
    };
    std::vector<Entry> entries;
    entries.reserve(selected.size() * 2);
    for (int32_t e : selected)
        for (int32_t end = 0; end < 2; ++end)
            entries.push_back({ringOf(edges[static_cast<size_t>(e)].vertices[end]), e, end});
    // Sorting by ring first allows the binary search below; by edge next makes the first usable
    // entry the lowest-numbered one.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.ring, a.edge, a.end) < std::tie(b.ring, b.edge, b.end);
    });
    std::vector<uint8_t> inChain(edges.size(), 0);
    std::vector<int32_t> chain{selected[0]};
    inChain[static_cast<size_t>(selected[0])] = 1;
    // start is a ring id while open is a vertex index, so open has to pass through ringOf before
    // the two are compared.
    const int32_t start = ringOf(edges[static_cast<size_t>(selected[0])].vertices[0]);
    int32_t open = edges[static_cast<size_t>(selected[0])].vertices[1];
    bool closed = false;
    // Each round adds an unused edge or stops, so the loop ends. A pick is not taken back: when a
    // branch leads to a dead end, the result is kNoLoop.
    for (;;) {
        // The comparison looks at the ring alone, so the zeros in the probe have no effect on the
        // range found.
        const auto range = std::equal_range(entries.begin(), entries.end(), Entry{ringOf(open), 0, 0},
                                            [](const Entry& a, const Entry& b) { return a.ring < b.ring; });
        int32_t pick = -1;
        int32_t pickEnd = -1;
        int32_t fallback = -1;
        for (auto it = range.first; it != range.second; ++it) {
            if (inChain[static_cast<size_t>(it->edge)] != 0)
                continue;
            if (it->end == 0) {
                pick = it->edge;
                pickEnd = 0;
                break;
            }
            if (fallback == -1)
                fallback = it->edge;
        }
        if (pick == -1 && fallback != -1) {
            pick = fallback;
            pickEnd = 1;
        }
        if (pick == -1)
            break;
        chain.push_back(pick);
        inChain[static_cast<size_t>(pick)] = 1;
        // The chain goes on from the far end. An edge (7, 3) reached at 3 was matched by its end
        // 1, so open becomes its end 0, vertex 7.
        open = edges[static_cast<size_t>(pick)].vertices[1 - pickEnd];
        if (ringOf(open) == start) {
            closed = true;
            break;
        }
    }
    if (!closed)
        return LoopResult::kNoLoop;
    if (chainLength != nullptr)
        *chainLength = static_cast<int32_t>(chain.size());
    // A closed chain has at least two edges, so this catches exactly two: a pair running between
    // the same two rings.
    if (chain.size() < 3)
        return LoopResult::kTooShort;

    // Marks whole rings, or the fill could slip past the loop through a coincident vertex.
    std::vector<uint8_t> border(vertices.size(), 0);
    for (int32_t e : chain)
        for (int32_t end : edges[static_cast<size_t>(e)].vertices)
            ForRing(vertices, end, [&](int32_t w) { border[static_cast<size_t>(w)] = 1; });
    const auto& triangles = surface.GetTriangles();
    std::vector<uint8_t> used(vertices.size(), 0);
    for (const QorPolyTriangle& t : triangles)
        for (int32_t corner : t.vertices)
            used[static_cast<size_t>(corner)] = 1;
    // The side of the lowest vertex that a triangle uses and the loop does not touch becomes the
    // marked part. A vertex under no triangle is passed over, as a fill from it could mark
    // nothing. With no seed left, the used vertices all lie on the loop.
    int32_t seed = -1;
    for (size_t v = 0; v < vertices.size() && seed == -1; ++v)
        if (used[v] != 0 && border[v] == 0)
            seed = static_cast<int32_t>(v);
    if (seed == -1)
        return LoopResult::kNotDividing;

    // Breadth-first over the triangle edges; crossing an edge takes the far end's whole ring, and
    // the loop's rings stop the fill.
    const auto& triangleEdges = surface.GetTriangleEdges();
    if (!ValidEdges(triangleEdges, vertices.size()))
        return LoopResult::kNotDividing;
    // Neighbour lists in one array: each edge is entered under both its ends, so neighbours holds
    // twice as many entries as there are edges.
    std::vector<int32_t> offsets(vertices.size() + 1, 0);
    for (const QorPolyEdge& e : triangleEdges) {
        ++offsets[static_cast<size_t>(e.vertices[0]) + 1];
        ++offsets[static_cast<size_t>(e.vertices[1]) + 1];
    }
    for (size_t v = 0; v < vertices.size(); ++v)
        offsets[v + 1] += offsets[v];
    std::vector<int32_t> neighbours(static_cast<size_t>(offsets.back()));
    {
        std::vector<int32_t> fill(offsets.begin(), offsets.end() - 1);
        for (const QorPolyEdge& e : triangleEdges) {
            neighbours[static_cast<size_t>(fill[static_cast<size_t>(e.vertices[0])]++)] = e.vertices[1];
            neighbours[static_cast<size_t>(fill[static_cast<size_t>(e.vertices[1])]++)] = e.vertices[0];
        }
    }
    std::vector<uint8_t> inA(vertices.size(), 0);
    std::vector<int32_t> queue{seed};
    inA[static_cast<size_t>(seed)] = 1;
    // Walks by index because push_back may move the queue's storage. inA is set before a vertex is
    // queued, so none is queued twice.
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto m = static_cast<size_t>(queue[head]);
        for (int32_t k = offsets[m]; k < offsets[m + 1]; ++k) {
            ForRing(vertices, neighbours[static_cast<size_t>(k)], [&](int32_t r) {
                const auto w = static_cast<size_t>(r);
                if (inA[w] == 0 && border[w] == 0) {
                    inA[w] = 1;
                    queue.push_back(r);
                }
            });
        }
    }

    // One filled corner is enough to mark a triangle, since its remaining corners may lie on the
    // loop. A triangle with all its corners on the loop stays 0 here.
    parts.triangles.assign(triangles.size(), 0);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int32_t corner : triangles[t].vertices)
            parts.triangles[t] |= inA[static_cast<size_t>(corner)];
    const auto& faces = surface.GetFaces();
    parts.faces.assign(faces.size(), 0);
    size_t facesA = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
        uint8_t a = 0;
        for (int k = 0; k < TriangleCount(faces[f]); ++k)
            a |= parts.triangles[static_cast<size_t>(faces[f].triangles[k])];
        // A quad goes whole: its triangle of loop vertices only follows the other.
        for (int k = 0; k < TriangleCount(faces[f]); ++k)
            parts.triangles[static_cast<size_t>(faces[f].triangles[k])] = a;
        parts.faces[f] = a;
        facesA += a;
    }
    // With no face marked, or all of them, there is nothing to divide, for instance when the fill
    // found a way round the loop. The marks are cleared so that none outlive the failure.
    if (facesA == 0 || facesA == faces.size()) {
        parts.triangles.clear();
        parts.faces.clear();
        return LoopResult::kNotDividing;
    }
    return LoopResult::kFound;
}

// Returns the marked part as a new surface and leaves the rest in the given one. Mark lists
// shorter than the mesh count as unmarked beyond their end, so empty Parts would move nothing out.
std::unique_ptr<QorSurfacePolygonal> SplitOffMarkedPart(QorSurfacePolygonal& surface, const Parts& parts) {
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    // A face decides for its triangles; triangles under no face keep their own mark.
    std::vector<uint8_t> triangleParts(triangles.size(), kPartB);
    for (size_t t = 0; t < triangles.size() && t < parts.triangles.size(); ++t)
        triangleParts[t] = parts.triangles[t] != 0 ? kPartA : kPartB;
    std::vector<uint8_t> faceParts(faces.size(), kPartB);
    for (size_t f = 0; f < faces.size(); ++f) {
        faceParts[f] = f < parts.faces.size() && parts.faces[f] != 0 ? kPartA : kPartB;
        for (int k = 0; k < TriangleCount(faces[f]); ++k)
            triangleParts[static_cast<size_t>(faces[f].triangles[k])] = faceParts[f];
    }
    // A vertex shared across the cut collects 1 | 2 = 3 and is copied into both pieces. One that
    // no triangle or face uses stays 0 and is dropped from both.
    std::vector<uint8_t> vertexParts(vertices.size(), 0);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int32_t corner : triangles[t].vertices)
            vertexParts[static_cast<size_t>(corner)] |= triangleParts[t];
    // Face corners are marked in their own right, because BuildPiece renumbers them through the
    // same vertex map.
    for (size_t f = 0; f < faces.size(); ++f)
        for (int c = 0; c < CornerCount(faces[f]); ++c)
            vertexParts[static_cast<size_t>(faces[f].vertices[c])] |= faceParts[f];

    // Each part keeps the edges its own triangles and faces run along.
    std::vector<uint8_t> triangleEdgeParts(surface.GetTriangleEdges().size(), 0);
    if (ValidEdges(surface.GetTriangleEdges(), vertices.size())) {
        const EdgeIndex index(surface.GetTriangleEdges(), vertices.size());
        // The corner pairs are 0-1, 1-2 and 2-0. An edge between a triangle of each part gets both
        // bits.
        for (size_t t = 0; t < triangles.size(); ++t)
            for (int i = 0; i < 3; ++i)
                index.ForEdge(triangles[t].vertices[i], triangles[t].vertices[(i + 1) % 3],
                              [&](int32_t e) { triangleEdgeParts[static_cast<size_t>(e)] |= triangleParts[t]; });
    }
    std::vector<uint8_t> faceEdgeParts(surface.GetFaceEdges().size(), 0);
    if (ValidEdges(surface.GetFaceEdges(), vertices.size())) {
        const EdgeIndex index(surface.GetFaceEdges(), vertices.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            const int n = CornerCount(faces[f]);
            // A quad gives the sides 0-1, 1-2, 2-3 and 3-0; its diagonal is not among them.
            for (int i = 0; i < n; ++i)
                index.ForEdge(faces[f].vertices[i], faces[f].vertices[(i + 1) % n],
                              [&](int32_t e) { faceEdgeParts[static_cast<size_t>(e)] |= faceParts[f]; });
        }
    }

    Piece a;
    Piece b;
    // Both pieces are built before the surface's lists are replaced, because each reads the whole
    // old mesh.
    BuildPiece(surface, kPartA, vertexParts, triangleParts, faceParts, triangleEdgeParts, faceEdgeParts, a);
    BuildPiece(surface, kPartB, vertexParts, triangleParts, faceParts, triangleEdgeParts, faceEdgeParts, b);

    auto part = std::make_unique<QorSurfacePolygonal>(surface.GetSurfaceInfoList());
    // The qualified call runs the QorSurface copy, so the polygonal data has to be filled in
    // below: groups, spare words and the piece's lists.
    part->QorSurface::CopyFrom(surface);
    // The faces keep their group numbers, so the new surface needs the same group table.
    for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
        *part->GetGroup(g) = *surface.GetGroup(g);
    part->SetSpareWord(0, surface.GetSpareWord(0));
    part->SetSpareWord(1, surface.GetSpareWord(1));
    part->GetVertices() = std::move(a.vertices);
    part->GetTriangles() = std::move(a.triangles);
    part->GetFaces() = std::move(a.faces);
    part->GetTriangleEdges() = std::move(a.triangleEdges);
    part->GetFaceEdges() = std::move(a.faceEdges);
    SetVolumeFromBox(*part);

    // From here on the references vertices, triangles and faces show the new lists, which the part
    // arrays no longer match.
    surface.GetVertices() = std::move(b.vertices);
    surface.GetTriangles() = std::move(b.triangles);
    surface.GetFaces() = std::move(b.faces);
    surface.GetTriangleEdges() = std::move(b.triangleEdges);
    surface.GetFaceEdges() = std::move(b.faceEdges);
    SetVolumeFromBox(surface);
    return part;
}

// Gives the part an info record cloned from the edited surface's, named with the suffix, and hands
// it to the object, which owns it afterwards. A null part gives null. Without a list or a record
// to clone, the surface is added with no new record.
QorSurfacePolygonal* AddAsNewSurface(QorObject& object, const QorSurfacePolygonal& edited,
                                     std::unique_ptr<QorSurfacePolygonal> part, const char* suffix) {
    if (part == nullptr)
        return nullptr;
    QorSurfaceInfoList* list = edited.GetSurfaceInfoList();
    const QorSurfaceInfo* info = edited.GetSurfaceInfo();
    // Read before Add, so that a failure can give back the ids taken since.
    const int32_t nextId = list != nullptr ? list->GetNextId() : 0;
    std::unique_ptr<QorSurfaceInfo> copy;
    QorSurfaceInfo* entered = nullptr;
    try {
        if (list != nullptr && info != nullptr) {
            copy.reset(info->Clone(list));
            copy->SetName(info->GetName() + suffix);
            const int32_t id = list->Add(copy.get());
            // copy lets go once Add has returned. If Add throws, copy still points to the record,
            // and the handler below has to find out whether the list took it.
            entered = copy.release();
            part->SetSurfaceInfoId(id);
        }
        part->SetSurfaceInfoList(list);
        // part keeps ownership during the call, so the surface is freed if the add throws.
        object.AddSurface(part.get());
    } catch (...) {
        // Out of memory halfway: the list and the Object are as they were, the part goes.
        // An add that ran out after taking the record in holds it, whether or not its index does.
        bool held = false;
        // A non-null copy means that the failure came before or inside Add. The record is looked
        // for by its address, and list is not null here, since a copy is made only with a list.
        if (copy != nullptr)
            list->ForEach([&](const QorSurfaceInfo* record) { held = held || record == copy.get(); });
        // The list has the record, so copy must give it up, as it does after a successful Add.
        if (held)
            entered = copy.release();
        if (entered != nullptr)
            list->Remove(entered);
        // Comes after the removal, when the record no longer uses its id.
        if (list != nullptr)
            list->GiveBackIds(nextId);
        throw;
    }
    // The object holds the surface now; releasing it keeps part from deleting it on return.
    return part.release();
}

} // namespace QorPolySplit
