// Welding: the vertices closer than a distance merged into one or tied into rings. The sorted grid
// finds the neighbours; a ring's order follows the k-d tree search that the weld was first written
// with, so the rings (and the files that store them) stay what they always were.

#include "scene/QorSurfacePolygonal.h"

#include "geometry/QorKdTree.h"
#include "geometry/QorKdTreeLayout.h"
#include "geometry/QorRadiusGrid.h"
#include "platform/QorParallelFor.h"
#include "platform/QorScratchHeap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Vertices a worker of the pool takes at least when the weld marks those it will sort.
constexpr size_t kWantedGrain = 32768;

QorPointSpan PositionsOf(const std::vector<QorPolyVertex>& vertices) {
    return QorPointSpan(vertices.empty() ? nullptr : &vertices[0].position, static_cast<int32_t>(vertices.size()),
                        sizeof(QorPolyVertex));
}

// Which vertices share a ring, by union and find: a ring walk per test made welding a large
// cluster of coincident vertices cubic in its size. One array: a member's parent, or for a set's
// root its size negated, so that millions of vertices take half the fresh memory.
class RingMembership {
public:
    RingMembership(size_t count, std::pmr::memory_resource* memory) : parent_(count, -1, memory) {}
    int32_t Find(int32_t v) {
        while (parent_[static_cast<size_t>(v)] >= 0) {
            const int32_t up = parent_[static_cast<size_t>(v)];
            const int32_t above = parent_[static_cast<size_t>(up)];
            if (above < 0)
                return up;
            parent_[static_cast<size_t>(v)] = above;
            v = above;
        }
        return v;
    }
    void Join(int32_t a, int32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b)
            return;
        // The larger set's root stays: its size is the more negative.
        if (parent_[static_cast<size_t>(a)] > parent_[static_cast<size_t>(b)])
            std::swap(a, b);
        parent_[static_cast<size_t>(a)] += parent_[static_cast<size_t>(b)];
        parent_[static_cast<size_t>(b)] = a;
    }

private:
    std::pmr::vector<int32_t> parent_;
};

bool IsFinitePoint(const QorVector& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A coordinate's bits for hashing, the two zeros (which compare equal) as one.
uint64_t CoordinateBits(double c) {
    const double same = c == 0.0 ? 0.0 : c;
    uint64_t bits = 0;
    std::memcpy(&bits, &same, sizeof bits);
    return bits;
}

// Marks each vertex at the very same finite point as a vertex of lower index: the two find the
// same neighbours, each the other among them. Each point's first vertex is kept in a hash table: a
// million vertices of one pole sorted by position cost more than the weld's search. A vertex alone
// in the grid's cells (when it is built) shares its point with none, and one marked already is
// passed by: a lower vertex at its point lies in the same closed cluster, and is marked too or is
// the cluster's lowest, which searches for both.
void MarkRepeatedPositions(const QorPointSpan& positions, const QorRadiusGrid* grid, std::vector<uint8_t>& repeated) {
    const int32_t count = positions.size();
    // A vertex alone is passed by before its record is read: most of a fine mesh's are.
    auto looked = [grid, &repeated](int32_t v) {
        return repeated[static_cast<size_t>(v)] == 0 && (grid == nullptr || !grid->IsAlone(v));
    };
    size_t candidates = 0;
    for (int32_t v = 0; v < count; ++v)
        candidates += looked(v) ? 1 : 0;
    size_t slots = 16;
    while (slots < 2 * candidates)
        slots *= 2;
    std::vector<int32_t> first(slots, -1);
    auto home = [slots](const QorVector& p) {
        uint64_t hash = CoordinateBits(p.x) * 0x9E3779B97F4A7C15ull;
        hash = (hash ^ (hash >> 29) ^ CoordinateBits(p.y)) * 0xBF58476D1CE4E5B9ull;
        hash = (hash ^ (hash >> 31) ^ CoordinateBits(p.z)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(hash ^ (hash >> 32)) & (slots - 1);
    };
    // The table's line for a vertex some way ahead is asked for before it is needed: the points of
    // a pole spread by rounding each land on a line of their own.
    constexpr int32_t kAhead = 16;
    int32_t ahead = 0;
    for (int32_t v = 0; v < count; ++v) {
        for (; ahead < count && ahead <= v + kAhead; ++ahead) {
            if (looked(ahead))
                __builtin_prefetch(&first[home(positions[ahead])]);
        }
        if (!looked(v))
            continue;
        const QorVector& p = positions[v];
        if (!IsFinitePoint(p))
            continue;
        size_t slot = home(p);
        for (;;) {
            const int32_t u = first[slot];
            if (u == -1) {
                first[slot] = v;
                break;
            }
            const QorVector& q = positions[u];
            if (p.x == q.x && p.y == q.y && p.z == q.z) {
                repeated[static_cast<size_t>(v)] = 1;
                break;
            }
            slot = (slot + 1) & (slots - 1);
        }
    }
}

// Marks the members of each tight, closed cluster but its lowest-numbered one: a set of points all
// well within the distance of one another whose every search passes exactly that set, as the
// near-coincident points of a pole. The lowest member's search links the whole set into its ring,
// so the others would find nothing left to link and need not search. The checks stop once they
// have cost as much as the searches they may save, keeping a crowd of loose points linear.
void MarkClusterMembers(const QorRadiusGrid& grid, const QorPointSpan& positions, double distance,
                        std::vector<uint8_t>& marked) {
    constexpr int64_t kSmallest = 16;
    const int32_t count = positions.size();
    const double tightSquared = distance * distance / 4.0;
    std::vector<uint8_t> checked(static_cast<size_t>(count), 0);
    std::vector<int32_t> members;
    int64_t budget = 4 * int64_t{count} + (int64_t{1} << 20);
    for (int32_t v = 0; v < count && budget > 0; ++v) {
        if (checked[static_cast<size_t>(v)] != 0 || marked[static_cast<size_t>(v)] != 0)
            continue;
        const int64_t span = grid.GetSearchSpan(v);
        if (span < kSmallest)
            continue;
        members.clear();
        QorVector low = positions[v];
        QorVector high = low;
        bool closed = true;
        grid.Search(
            v,
            [&](int32_t j, int32_t) {
                if (!closed)
                    return true;
                --budget;
                const QorVector& p = positions[j];
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                const double dx = high.x - low.x;
                const double dy = high.y - low.y;
                const double dz = high.z - low.z;
                closed = dx * dx + dy * dy + dz * dz < tightSquared && grid.GetSearchSpan(j) == span;
                members.push_back(j);
                return true;
            },
            [](int32_t, int32_t) {});
        checked[static_cast<size_t>(v)] = 1;
        if (!closed)
            continue;
        const int32_t lowest = *std::min_element(members.begin(), members.end());
        for (const int32_t j : members) {
            checked[static_cast<size_t>(j)] = 1;
            if (j != lowest)
                marked[static_cast<size_t>(j)] = 1;
        }
    }
}

// The points the grid's searches pass, those of the vertices marked repeated left out (none
// when there is no mark).
int64_t GridSearchCost(const QorRadiusGrid& grid, int32_t count, const std::vector<uint8_t>& repeated) {
    int64_t cost = 0;
    for (int32_t v = 0; v < count; ++v)
        if (repeated.empty() || repeated[static_cast<size_t>(v)] == 0)
            cost += grid.GetSearchSpan(v);
    return cost;
}

// Whether the grid serves the weld, and the vertices whose search can be left out. Points spread
// far apart make the cells far larger than the distance, and a search then passes every point of
// a crowded cell: the tree searches those. Coincident vertices are looked for only when the
// searches would cost more than a few points each, and then searched once a point.
bool ChooseGrid(QorRadiusGrid& grid, const QorPointSpan& positions, double distance, std::vector<uint8_t>& repeated) {
    const int32_t count = positions.size();
    const int64_t affordable = 32 * int64_t{count} + (int64_t{1} << 20);
    const bool built = grid.Build(positions, distance);
    if (built && GridSearchCost(grid, count, repeated) <= affordable) {
        repeated.assign(static_cast<size_t>(count), 0);
        return true;
    }
    // The closed clusters first: the lowest member's search stands for all its members, those at one
    // point among them, which the table then need not hold (the million of a pole).
    repeated.assign(static_cast<size_t>(count), 0);
    if (built)
        MarkClusterMembers(grid, positions, distance, repeated);
    MarkRepeatedPositions(positions, built ? &grid : nullptr, repeated);
    return built && GridSearchCost(grid, count, repeated) <= affordable;
}

template <typename Splice>
void LinkInGrid(const QorRadiusGrid& grid, const QorPointSpan& positions, const std::vector<uint8_t>& repeated,
                const std::pmr::vector<int32_t>& next, std::pmr::memory_resource* memory, Splice splice) {
    const int32_t count = positions.size();
    // A search orders what it finds only when it finds two points or more beside the vertex's own
    // ring. Where one may, the tree's layout takes its records first: they then fit in the block
    // the grid's sort handed back, whose pages the kernel has zeroed already, and the rings (a
    // quarter of the size) take fresh ones rather than the layout.
    QorKdTreeLayout layout(memory);
    if (grid.GetLargestSpan() >= 3)
        layout.Reserve(count);
    // Membership by grid place, where the members of a cluster lie side by side.
    RingMembership rings(static_cast<size_t>(count), memory);
    for (int32_t v = 0; v < count; ++v)
        if (next[static_cast<size_t>(v)] != v)
            rings.Join(grid.GetPlace(v), grid.GetPlace(next[static_cast<size_t>(v)]));
    std::vector<int32_t> unlinked;
    for (int32_t i = 0; i < count; ++i) {
        // An earlier vertex at the same point searched the same neighbours and left every one in
        // its ring, which is this vertex's: a cluster of coincident vertices is searched once.
        if (repeated[static_cast<size_t>(i)] != 0)
            continue;
        const int32_t place = grid.GetPlace(i);
        const int32_t ring = rings.Find(place);
        unlinked.clear();
        grid.Search(
            i, [&](int32_t, int32_t s) { return rings.Find(s) == ring; },
            [&](int32_t j, int32_t) { unlinked.push_back(j); });
        if (unlinked.empty())
            continue;
        if (unlinked.size() > 1) {
            // Which ring is spliced in first, and at which member, is the order of the search.
            if (!layout.IsBuilt()) {
                // Only vertices with a neighbour are ever sorted.
                std::vector<uint8_t> wanted(static_cast<size_t>(count));
                QorParallel::For(static_cast<size_t>(count), kWantedGrain, [&](size_t begin, size_t end) {
                    for (size_t v = begin; v < end; ++v)
                        wanted[v] = grid.IsAlone(static_cast<int32_t>(v)) ? 0 : 1;
                });
                layout.Build(positions, &wanted);
            }
            layout.SortInVisitOrder(positions[i], unlinked);
        }
        for (const int32_t j : unlinked) {
            const int32_t s = grid.GetPlace(j);
            if (rings.Find(s) == rings.Find(place))
                continue;
            splice(i, j);
            rings.Join(place, s);
        }
    }
}

template <typename Splice>
void LinkByTree(std::vector<QorPolyVertex>& vertices, double distance, const std::vector<uint8_t>& repeated,
                const std::pmr::vector<int32_t>& next, Splice splice) {
    const auto count = static_cast<int32_t>(vertices.size());
    RingMembership rings(static_cast<size_t>(count), std::pmr::get_default_resource());
    for (int32_t v = 0; v < count; ++v)
        rings.Join(v, next[static_cast<size_t>(v)]);
    QorKdTree tree(count);
    for (int32_t i = 0; i < count; ++i)
        tree.Add(&vertices[static_cast<size_t>(i)].position, i);
    tree.Build();
    std::vector<const QorKdTreeNode*> results(static_cast<size_t>(count));
    QorKdTreeQuery query;
    query.results = results.data();
    query.radiusSquared = distance * distance;
    for (int32_t i = 0; i < count; ++i) {
        if (repeated[static_cast<size_t>(i)] != 0)
            continue;
        query.centre = vertices[static_cast<size_t>(i)].position;
        tree.FindInRadius(query);
        // The tree's own order, each ring spliced in at the first of its members met.
        for (int32_t r = 0; r < query.resultCount; ++r) {
            const int32_t j = results[static_cast<size_t>(r)]->value;
            if (j == i || rings.Find(j) == rings.Find(i))
                continue;
            splice(i, j);
            rings.Join(i, j);
        }
    }
}

} // namespace

void QorSurfacePolygonal::WeldVertices(double distance, bool merge) {
    const int32_t count = GetVertexCount();
    if (count == 0 || !(distance > 0.0))
        return;
    if (!merge) {
        if (!LinkByGrid(distance))
            WeldVerticesByTree(distance, false);
        return;
    }
    QorRadiusGrid grid;
    std::vector<uint8_t> repeated;
    if (!ChooseGrid(grid, PositionsOf(vertices_), distance, repeated)) {
        // A vertex merged away searches nothing: the tree costs one search per kept vertex.
        WeldVerticesByTree(distance, true);
        return;
    }
    for (QorPolyVertex& vertex : vertices_) {
        vertex.next = -1;
        vertex.flags &= ~(QorPolyVertex::kFlagLinked | QorPolyVertex::kFlagSelected);
    }
    std::vector<uint8_t> merged(static_cast<size_t>(count), 0);
    std::vector<int32_t> number(static_cast<size_t>(count), 0);
    int32_t c = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (merged[static_cast<size_t>(k)] != 0)
            continue;
        number[static_cast<size_t>(k)] = c;
        grid.Search(
            k, [](int32_t, int32_t) { return false; },
            [&](int32_t j, int32_t) {
                if (j == k)
                    return;
                merged[static_cast<size_t>(j)] = 1;
                number[static_cast<size_t>(j)] = c;
            });
        ++c;
    }
    MergeNumberedVertices(number, c);
}

bool QorSurfacePolygonal::LinkByGrid(double distance) {
    const int32_t count = GetVertexCount();
    // The weld's steps take turns at the same memory: the grid's build, then the rings and the
    // tree's layout in what it leaves.
    QorScratchHeap memory;
    // The rings as a permutation, a vertex alone pointing at itself.
    std::pmr::vector<int32_t> next(static_cast<size_t>(count), &memory);
    std::pmr::vector<int32_t> previous(static_cast<size_t>(count), -1, &memory);
    // Read on the pool: the vertices' records lie far apart.
    std::atomic<bool> broken = false;
    QorParallel::For(static_cast<size_t>(count), kParallelGrain, [&](size_t begin, size_t end) {
        for (auto v = static_cast<int32_t>(begin); v < static_cast<int32_t>(end); ++v) {
            const int32_t n = vertices_[static_cast<size_t>(v)].next;
            if (n != -1 && (!IsVertex(n) || vertices_[static_cast<size_t>(n)].next == -1))
                broken = true;
            next[static_cast<size_t>(v)] = n == -1 ? v : n;
        }
    });
    if (broken)
        return false;
    for (int32_t v = 0; v < count; ++v) {
        int32_t& back = previous[static_cast<size_t>(next[static_cast<size_t>(v)])];
        if (back != -1)
            return false;
        back = v;
    }
    const QorPointSpan positions = PositionsOf(vertices_);
    std::pmr::vector<uint8_t> linked(static_cast<size_t>(count), 0, &memory);
    // LinkVertices(i, j) on the permutation: i's successor goes to j's predecessor, i to j.
    auto splice = [&](int32_t i, int32_t j) {
        const int32_t p = previous[static_cast<size_t>(j)];
        const int32_t after = next[static_cast<size_t>(i)];
        next[static_cast<size_t>(i)] = j;
        previous[static_cast<size_t>(j)] = i;
        next[static_cast<size_t>(p)] = after;
        previous[static_cast<size_t>(after)] = p;
        linked[static_cast<size_t>(i)] = 1;
        linked[static_cast<size_t>(p)] = 1;
    };
    QorRadiusGrid grid(&memory);
    std::vector<uint8_t> repeated;
    if (!ChooseGrid(grid, positions, distance, repeated)) {
        LinkByTree(vertices_, distance, repeated, next, splice);
    } else {
        LinkInGrid(grid, positions, repeated, next, &memory, splice);
    }
    QorParallel::For(static_cast<size_t>(count), kParallelGrain, [&](size_t begin, size_t end) {
        for (auto v = static_cast<int32_t>(begin); v < static_cast<int32_t>(end); ++v) {
            QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
            if (next[static_cast<size_t>(v)] != v)
                vertex.next = next[static_cast<size_t>(v)];
            if (linked[static_cast<size_t>(v)] != 0)
                vertex.flags |= QorPolyVertex::kFlagLinked;
        }
    });
    return true;
}

void QorSurfacePolygonal::WeldVerticesByTree(double distance, bool merge) {
    const int32_t count = GetVertexCount();
    if (count == 0 || !(distance > 0.0))
        return;
    QorKdTree tree(count);
    for (int32_t i = 0; i < count; ++i)
        tree.Add(&vertices_[static_cast<size_t>(i)].position, i);
    tree.Build();
    std::vector<const QorKdTreeNode*> results(static_cast<size_t>(count));
    QorKdTreeQuery query;
    query.results = results.data();
    query.radiusSquared = distance * distance;

    if (!merge) {
        for (int32_t i = 0; i < count; ++i) {
            query.centre = vertices_[static_cast<size_t>(i)].position;
            tree.FindInRadius(query);
            for (int32_t r = 0; r < query.resultCount; ++r) {
                const int32_t j = results[static_cast<size_t>(r)]->value;
                if (j != i && !AreVerticesLinked(i, j))
                    LinkVertices(i, j);
            }
        }
        return;
    }

    constexpr uint32_t kMerged = QorPolyVertex::kFlagSelected;
    for (int32_t v = 0; v < count; ++v) {
        ClearRing(v);
        vertices_[static_cast<size_t>(v)].flags &= ~kMerged;
    }
    std::vector<int32_t> number(static_cast<size_t>(count), 0);
    int32_t c = 0;
    for (int32_t k = 0; k < count; ++k) {
        if ((vertices_[static_cast<size_t>(k)].flags & kMerged) != 0)
            continue;
        number[static_cast<size_t>(k)] = c;
        query.centre = vertices_[static_cast<size_t>(k)].position;
        tree.FindInRadius(query);
        for (int32_t r = 0; r < query.resultCount; ++r) {
            const int32_t j = results[static_cast<size_t>(r)]->value;
            if (j == k)
                continue;
            vertices_[static_cast<size_t>(j)].flags |= kMerged;
            number[static_cast<size_t>(j)] = c;
        }
        ++c;
    }
    // The mark has done its work; it must not read as a selection afterwards.
    for (QorPolyVertex& vertex : vertices_)
        vertex.flags &= ~kMerged;
    MergeNumberedVertices(number, c);
}

void QorSurfacePolygonal::MergeNumberedVertices(const std::vector<int32_t>& number, int32_t numbers) {
    auto renumber = [&number](int32_t& v) { v = number[static_cast<size_t>(v)]; };
    for (QorPolyTriangle& triangle : triangles_) {
        for (int32_t& corner : triangle.vertices)
            renumber(corner);
    }
    for (QorPolyFace& face : faces_) {
        for (int i = 0; i < (face.IsQuad() ? 4 : 3); ++i)
            renumber(face.vertices[i]);
    }
    for (std::vector<QorPolyEdge>* edges : {&triangleEdges_, &faceEdges_}) {
        for (QorPolyEdge& edge : *edges) {
            renumber(edge.vertices[0]);
            renumber(edge.vertices[1]);
        }
    }
    // Each number's first vertex in index order stands for it.
    std::vector<QorPolyVertex> kept;
    kept.reserve(static_cast<size_t>(numbers));
    for (size_t i = 0; i < vertices_.size(); ++i) {
        if (number[i] == static_cast<int32_t>(kept.size()))
            kept.push_back(vertices_[i]);
    }
    vertices_ = std::move(kept);
}
