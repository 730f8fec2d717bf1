#include "scene/QorPolyVertexWeld.h"

#include "geometry/QorPointSpan.h"
#include "geometry/QorRadiusGrid.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kPolyVertexWeldSelected = QorPolyFace::kFlagEditSelected;

// The one distance both searches compare with the radius, so they agree on every pair.
double PolyVertexWeldDistance(const QorVector& a, const QorVector& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<int32_t> SelectedVertices(const QorSurfacePolygonal& surface) {
    std::vector<int32_t> selected;
    const auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v)
        if ((vertices[v].flags & kPolyVertexWeldSelected) != 0)
            selected.push_back(static_cast<int32_t>(v));
    return selected;
}

// Gives every triangle and face corner the vertex that point makes of it.
template <typename Point> void RepointCorners(QorSurfacePolygonal& surface, const Point& point) {
    for (QorPolyTriangle& triangle : surface.GetTriangles())
        for (int32_t& corner : triangle.vertices)
            point(corner);
    for (QorPolyFace& face : surface.GetFaces())
        for (int k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
            point(face.vertices[k]);
}

// Each edge once by its two ends in either order; edges whose ends are one vertex go.
void KeepUniqueEdges(std::vector<QorPolyEdge>& edges) {
    std::unordered_set<uint64_t> seen;
    seen.reserve(edges.size() * 2);
    size_t kept = 0;
    for (const QorPolyEdge& edge : edges) {
        const auto a = static_cast<uint32_t>(std::min(edge.vertices[0], edge.vertices[1]));
        const auto b = static_cast<uint32_t>(std::max(edge.vertices[0], edge.vertices[1]));
        if (a == b || !seen.insert((static_cast<uint64_t>(a) << 32) | b).second)
            continue;
        edges[kept++] = edge;
    }
    edges.resize(kept);
}

// KeepUniqueEdges with the edges bucketed by their lower end (a counting sort), so that equal
// edges meet among a vertex's few edges instead of in a hash set of them all: the same edges go.
// Ends outside the vertices take the hash set's path.
void KeepUniqueEdgesByVertex(std::vector<QorPolyEdge>& edges, size_t vertexCount) {
    std::vector<int32_t> start(vertexCount + 1, 0);
    for (const QorPolyEdge& edge : edges) {
        const int32_t a = std::min(edge.vertices[0], edge.vertices[1]);
        const int32_t b = std::max(edge.vertices[0], edge.vertices[1]);
        if (a < 0 || static_cast<size_t>(b) >= vertexCount) {
            KeepUniqueEdges(edges);
            return;
        }
        if (a != b)
            ++start[static_cast<size_t>(a) + 1];
    }
    for (size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    // (upper end, edge index) per lower end, in edge order.
    std::vector<std::pair<int32_t, int32_t>> slots(static_cast<size_t>(start[vertexCount]));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < edges.size(); ++k) {
        const int32_t a = std::min(edges[k].vertices[0], edges[k].vertices[1]);
        const int32_t b = std::max(edges[k].vertices[0], edges[k].vertices[1]);
        if (a != b)
            slots[static_cast<size_t>(fill[static_cast<size_t>(a)]++)] = {b, static_cast<int32_t>(k)};
    }
    // 1: a later copy of an edge; the ends of a degenerate edge stay unbucketed and go too.
    std::vector<uint8_t> drop(edges.size(), 1);
    constexpr int32_t kScanLimit = 32;
    for (size_t v = 0; v < vertexCount; ++v) {
        const auto first = slots.begin() + start[v];
        const auto last = slots.begin() + start[v + 1];
        if (last - first > kScanLimit)
            std::sort(first, last);
        for (auto it = first; it != last; ++it) {
            bool seen = false;
            if (last - first > kScanLimit) {
                seen = it != first && (it - 1)->first == it->first;
            } else {
                for (auto before = first; before != it && !seen; ++before)
                    seen = before->first == it->first;
            }
            if (!seen)
                drop[static_cast<size_t>(it->second)] = 0;
        }
    }
    size_t kept = 0;
    for (size_t k = 0; k < edges.size(); ++k)
        if (drop[k] == 0)
            edges[kept++] = edges[k];
    edges.resize(kept);
}

// The new index of vertex v in the final numbering of ApplyCombineInPlace.
int32_t Final(const std::vector<int32_t>& map, size_t v) {
    const int32_t to = map[v];
    return to >= 0 ? to : -1 - to;
}

// The references of the combine: each absorbing vertex leaves its ring, then every absorbed one
// (in index order, as a removal of vertices does).
void LeaveRings(QorSurfacePolygonal& surface, const std::vector<int32_t>& target,
                const std::vector<int32_t>& absorbing) {
    for (int32_t i : absorbing)
        surface.UnlinkVertex(i);
    for (size_t v = 0; v < target.size(); ++v)
        if (target[v] != static_cast<int32_t>(v))
            surface.UnlinkVertex(static_cast<int32_t>(v));
}

// Combine by the surface's index map (whole new arrays): the reference the in-place compaction
// matches byte for byte. Every vertex absorbed (target other than itself) goes and its references
// name its target.
void ApplyCombineByIndexMap(QorSurfacePolygonal& surface, const std::vector<int32_t>& target,
                            const std::vector<int32_t>& absorbing) {
    for (int32_t i : absorbing)
        surface.UnlinkVertex(i);
    const auto point = [&](int32_t& v) { v = target[static_cast<size_t>(v)]; };
    RepointCorners(surface, point);
    for (auto* edges : {&surface.GetTriangleEdges(), &surface.GetFaceEdges()}) {
        for (QorPolyEdge& edge : *edges) {
            point(edge.vertices[0]);
            point(edge.vertices[1]);
        }
        KeepUniqueEdges(*edges);
    }
    QorPolyIndexMap map;
    const auto identity = [](std::vector<int32_t>& m, int32_t& c, size_t n) {
        m.resize(n);
        for (size_t k = 0; k < n; ++k)
            m[k] = static_cast<int32_t>(k);
        c = static_cast<int32_t>(n);
    };
    identity(map.maps[QorPolyIndexMap::kTriangles], map.counts[QorPolyIndexMap::kTriangles],
             surface.GetTriangles().size());
    identity(map.maps[QorPolyIndexMap::kFaces], map.counts[QorPolyIndexMap::kFaces], surface.GetFaces().size());
    identity(map.maps[QorPolyIndexMap::kTriangleEdges], map.counts[QorPolyIndexMap::kTriangleEdges],
             surface.GetTriangleEdges().size());
    identity(map.maps[QorPolyIndexMap::kFaceEdges], map.counts[QorPolyIndexMap::kFaceEdges],
             surface.GetFaceEdges().size());
    auto& vertexMap = map.maps[QorPolyIndexMap::kVertices];
    vertexMap.assign(target.size(), -1);
    int32_t kept = 0;
    for (size_t v = 0; v < target.size(); ++v)
        if (target[v] == static_cast<int32_t>(v))
            vertexMap[v] = kept++;
    map.counts[QorPolyIndexMap::kVertices] = kept;
    surface.ApplyIndexMap(map);
}

// The same combine in place: one pass moves the kept vertices down and every reference is
// renumbered where it lies, so no array is built anew. Targets lie below what they absorb, so
// one ascending pass turns the target table into the final numbering: a kept vertex maps to its
// new index k, an absorbed one to -1 - (its target's new index).
void ApplyCombineInPlace(QorSurfacePolygonal& surface, std::vector<int32_t>& target,
                         const std::vector<int32_t>& absorbing) {
    LeaveRings(surface, target, absorbing);
    std::vector<int32_t>& map = target;
    int32_t kept = 0;
    for (size_t v = 0; v < map.size(); ++v) {
        const auto to = static_cast<size_t>(map[v]);
        map[v] = to == v ? kept++ : -1 - Final(map, to);
    }
    auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v) {
        const int32_t to = map[v];
        if (to < 0)
            continue;
        QorPolyVertex& vertex = vertices[static_cast<size_t>(to)];
        if (static_cast<size_t>(to) != v)
            vertex = vertices[v];
        if (vertex.next != -1)
            vertex.next = vertex.next >= 0 && static_cast<size_t>(vertex.next) < map.size() &&
                                  map[static_cast<size_t>(vertex.next)] >= 0
                              ? map[static_cast<size_t>(vertex.next)]
                              : -1;
    }
    vertices.resize(static_cast<size_t>(kept));
    const auto point = [&](int32_t& v) { v = Final(map, static_cast<size_t>(v)); };
    RepointCorners(surface, point);
    // Renumbering keeps the order of the kept vertices, so the edges that coincide are the same
    // before and after it.
    for (auto* edges : {&surface.GetTriangleEdges(), &surface.GetFaceEdges()}) {
        for (QorPolyEdge& edge : *edges) {
            point(edge.vertices[0]);
            point(edge.vertices[1]);
        }
        KeepUniqueEdgesByVertex(*edges, vertices.size());
    }
}

// The weld once the pairs are known: for each i in index order the later j within the radius, in
// ascending order (combine: only those not absorbed yet, which the finder already left out). The
// reference renumbers through the index map, the grid search compacts in place.
template <typename Finder>
QorPolyVertexWeld::Result Weld(QorSurfacePolygonal& surface, bool combine, bool reference, Finder&& find) {
    QorPolyVertexWeld::Result result;
    const std::vector<int32_t> selected = SelectedVertices(surface);
    const size_t n = selected.size();
    std::vector<uint8_t> absorbed(n, 0);
    std::vector<int32_t> target;
    std::vector<int32_t> absorbing;
    if (combine) {
        target.resize(surface.GetVertices().size());
        for (size_t v = 0; v < target.size(); ++v)
            target[v] = static_cast<int32_t>(v);
    }
    std::vector<int32_t> later;
    for (size_t k = 0; k < n; ++k) {
        if (absorbed[k] != 0)
            continue;
        later.clear();
        find(selected, k, absorbed, later);
        if (later.empty())
            continue;
        std::sort(later.begin(), later.end());
        const int32_t i = selected[k];
        for (int32_t m : later) {
            const int32_t j = selected[static_cast<size_t>(m)];
            if (combine) {
                absorbed[static_cast<size_t>(m)] = 1;
                target[static_cast<size_t>(j)] = i;
                ++result.welded;
                ++result.removed;
            } else if (!surface.AreVerticesLinked(i, j)) {
                surface.LinkVertices(i, j);
                ++result.welded;
            }
        }
        if (combine)
            absorbing.push_back(i);
    }
    if (combine && result.removed > 0) {
        if (reference)
            ApplyCombineByIndexMap(surface, target, absorbing);
        else
            ApplyCombineInPlace(surface, target, absorbing);
    }
    return result;
}

} // namespace

namespace QorPolyVertexWeld {

Result WeldSelectedPairwise(QorSurfacePolygonal& surface, double radius, bool combine) {
    const auto& vertices = surface.GetVertices();
    return Weld(surface, combine, true,
                [&](const std::vector<int32_t>& selected, size_t k, const std::vector<uint8_t>& absorbed,
                    std::vector<int32_t>& later) {
                    const QorVector& p = vertices[static_cast<size_t>(selected[k])].position;
                    for (size_t m = k + 1; m < selected.size(); ++m)
                        if (absorbed[m] == 0 &&
                            PolyVertexWeldDistance(p, vertices[static_cast<size_t>(selected[m])].position) <= radius)
                            later.push_back(static_cast<int32_t>(m));
                });
}

Result WeldSelected(QorSurfacePolygonal& surface, double radius, bool combine) {
    if (!(radius >= 0.0))
        return {};
    const auto& vertices = surface.GetVertices();
    std::vector<QorVector> points;
    points.reserve(vertices.size());
    for (const QorPolyVertex& vertex : vertices)
        if ((vertex.flags & kPolyVertexWeldSelected) != 0)
            points.push_back(vertex.position);
    if (points.size() < 2)
        return {};
    // The grid's own test is strict: a search a little wider than the radius, the exact test
    // after it, so a distance equal to the radius (0 included) welds.
    QorRadiusGrid grid;
    if (!grid.Build(QorPointSpan(points), radius * (1.0 + 1e-9) + 1e-150))
        return WeldSelectedPairwise(surface, radius, combine);
    return Weld(
        surface, combine, false,
        [&](const std::vector<int32_t>&, size_t k, const std::vector<uint8_t>& absorbed, std::vector<int32_t>& later) {
            const QorVector& p = points[k];
            grid.Search(
                static_cast<int32_t>(k),
                [&](int32_t m, int32_t) {
                    return m <= static_cast<int32_t>(k) || absorbed[static_cast<size_t>(m)] != 0;
                },
                [&](int32_t m, int32_t) {
                    if (PolyVertexWeldDistance(p, points[static_cast<size_t>(m)]) <= radius)
                        later.push_back(m);
                });
        });
}

} // namespace QorPolyVertexWeld
