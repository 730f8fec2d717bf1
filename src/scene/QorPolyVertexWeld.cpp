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

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;

// The one distance both searches compare with the radius, so they agree on every pair.
double Distance(const QorVector& a, const QorVector& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<int32_t> SelectedVertices(const QorSurfacePolygonal& surface) {
    std::vector<int32_t> selected;
    const auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v)
        if ((vertices[v].flags & kSelected) != 0)
            selected.push_back(static_cast<int32_t>(v));
    return selected;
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

// Combine: every vertex absorbed (target other than itself) goes and its references name its
// target; each absorbing vertex leaves its ring first.
void ApplyCombine(QorSurfacePolygonal& surface, const std::vector<int32_t>& target,
                  const std::vector<int32_t>& absorbing) {
    for (int32_t i : absorbing)
        surface.UnlinkVertex(i);
    const auto point = [&](int32_t& v) { v = target[static_cast<size_t>(v)]; };
    for (QorPolyTriangle& triangle : surface.GetTriangles())
        for (int32_t& corner : triangle.vertices)
            point(corner);
    for (QorPolyFace& face : surface.GetFaces())
        for (int k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
            point(face.vertices[k]);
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

// The weld once the pairs are known: for each i in index order the later j within the radius, in
// ascending order (combine: only those not absorbed yet, which the finder already left out).
template <typename Finder> QorPolyVertexWeld::Result Weld(QorSurfacePolygonal& surface, bool combine, Finder&& find) {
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
    if (combine && result.removed > 0)
        ApplyCombine(surface, target, absorbing);
    return result;
}

} // namespace

namespace QorPolyVertexWeld {

Result WeldSelectedPairwise(QorSurfacePolygonal& surface, double radius, bool combine) {
    const auto& vertices = surface.GetVertices();
    return Weld(surface, combine,
                [&](const std::vector<int32_t>& selected, size_t k, const std::vector<uint8_t>& absorbed,
                    std::vector<int32_t>& later) {
                    const QorVector& p = vertices[static_cast<size_t>(selected[k])].position;
                    for (size_t m = k + 1; m < selected.size(); ++m)
                        if (absorbed[m] == 0 &&
                            Distance(p, vertices[static_cast<size_t>(selected[m])].position) <= radius)
                            later.push_back(static_cast<int32_t>(m));
                });
}

Result WeldSelected(QorSurfacePolygonal& surface, double radius, bool combine) {
    if (!(radius >= 0.0))
        return {};
    const auto& vertices = surface.GetVertices();
    std::vector<QorVector> points;
    for (const QorPolyVertex& vertex : vertices)
        if ((vertex.flags & kSelected) != 0)
            points.push_back(vertex.position);
    if (points.size() < 2)
        return {};
    // The grid's own test is strict: a search a little wider than the radius, the exact test
    // after it, so a distance equal to the radius (0 included) welds.
    QorRadiusGrid grid;
    if (!grid.Build(QorPointSpan(points), radius * (1.0 + 1e-9) + 1e-150))
        return WeldSelectedPairwise(surface, radius, combine);
    return Weld(
        surface, combine,
        [&](const std::vector<int32_t>&, size_t k, const std::vector<uint8_t>& absorbed, std::vector<int32_t>& later) {
            const QorVector& p = points[k];
            grid.Search(
                static_cast<int32_t>(k),
                [&](int32_t m, int32_t) {
                    return m <= static_cast<int32_t>(k) || absorbed[static_cast<size_t>(m)] != 0;
                },
                [&](int32_t m, int32_t) {
                    if (Distance(p, points[static_cast<size_t>(m)]) <= radius)
                        later.push_back(m);
                });
        });
}

} // namespace QorPolyVertexWeld
