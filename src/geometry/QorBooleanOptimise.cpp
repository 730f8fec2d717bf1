/*
 * Simplifies a cut mesh by removing vertices and triangles its surface doesn't need, leaving flat
 * areas covered by fewer triangles. Optimize discards unkept triangles, builds the edge table and
 * then the vertex lists from it, and sweeps the rules until none applies. The vertex rules find
 * the fan around a vertex, check that it consists of flat cut pieces, re-cover its outline without
 * the vertex, and have Retopologise repair the shared records. The sliver rule cuts off tiny
 * triangles held by a single edge and repairs the records itself. Removal only sets a flag, so
 * indices stay valid throughout.
 */
#include "geometry/QorBooleanMesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Lower bound for the product of the absolute cosines between the normals of a fan. For a single
// pair of unit normals it allows an angle of about 0.00045 radians, and a fan with several bends
// has to share that allowance.
constexpr double kFlat = 0.9999999;
// RuleBorder leaves a vertex with more triangles than this untouched.
constexpr int32_t kMaxBorderFan = 196;

// The list stays in order of first arrival, so the start and direction of WalkFan follow from the
// order of the triangles.
void AddOnce(std::vector<int32_t>& list, int32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

void Drop(std::vector<int32_t>& list, int32_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// The table index of an edge key: computed in 32 bits as the files' engine did, so large indices
// wrap, and taken as a non-negative value below the size.
uint32_t EdgeSlot(int32_t first, int32_t second, uint32_t size) {
    // The smaller index must come first, or the same edge would land in another slot. Corners 1
    // and 2 give 2 * 7351 + 1 * 1171 = 15873, which is slot 15 in the 18 slots of a two-triangle
    // mesh.
    const uint32_t key = static_cast<uint32_t>(second) * 7351u + static_cast<uint32_t>(first) * 1171u;
    return key % size;
}

} // namespace

// --- Preparation ---

void QorBooleanMesh::BuildEdges() {
    edges_.clear();
    // A triangle brings at most three edges, so at least two thirds of the slots are free after
    // the build. The spare room keeps probes short and takes the new diagonals that Retopologise
    // stores later.
    edgeTable_.assign(std::max<size_t>(9 * triangles_.size(), 9), -1);
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const QorBooleanTriangle& t = triangles_[i];
        if (t.removed)
            continue;
        int32_t c[3] = {t.corners[0], t.corners[1], t.corners[2]};
        // Sorting a copy gives each pair its smaller index first, as the edge records need, while
        // the triangle keeps its own corner order and so its winding.
        std::sort(c, c + 3);
        const int32_t pairs[3][2] = {{c[0], c[1]}, {c[1], c[2]}, {c[0], c[2]}};
        for (const auto& p : pairs) {
            const int32_t found = FindEdge(p[0], p[1]);
            if (found >= 0) {
                QorBooleanEdge& e = edges_[static_cast<size_t>(found)];
                // The first slot keeps the first triangle found on the edge and this one takes the
                // latest, so an edge whose second slot stays negative is a border.
                e.triangles[1] = static_cast<int32_t>(i);
            } else {
                QorBooleanEdge e;
                e.first = p[0];
                e.second = p[1];
                e.triangles[0] = static_cast<int32_t>(i);
                StoreEdge(e);
            }
        }
    }
}

// Appends the record and enters its index at the first free slot from its hash, wrapping at the
// end of the table. The caller must have ordered the two ends and checked with FindEdge that the
// edge has no live record. Returns -1 when there is no table or no free slot.
int32_t QorBooleanMesh::StoreEdge(const QorBooleanEdge& edge) {
    if (edgeTable_.empty())
        return -1;
    const auto size = static_cast<uint32_t>(edgeTable_.size());
    uint32_t slot = EdgeSlot(edge.first, edge.second, size);
    for (uint32_t probe = 0; probe < size; ++probe, slot = (slot + 1) % size) {
        if (edgeTable_[slot] < 0) {
            edgeTable_[slot] = static_cast<int32_t>(edges_.size());
            edges_.push_back(edge);
            return edgeTable_[slot];
        }
    }
    return -1;
}

// Accepts the ends in either order and returns the index of the live record, or -1. It must probe
// in the same sequence as StoreEdge, which is why an empty slot proves that the edge isn't stored.
int32_t QorBooleanMesh::FindEdge(int32_t a, int32_t b) const {
    if (edgeTable_.empty())
        return -1;
    const int32_t first = std::min(a, b), second = std::max(a, b);
    const auto size = static_cast<uint32_t>(edgeTable_.size());
    uint32_t slot = EdgeSlot(first, second, size);
    for (uint32_t probe = 0; probe < size; ++probe, slot = (slot + 1) % size) {
        const int32_t index = edgeTable_[slot];
        if (index < 0)
            return -1;
        const QorBooleanEdge& e = edges_[static_cast<size_t>(index)];
        // A removed record still occupies its slot and is merely passed over. Emptying the slot
        // would end the probe early and hide edges stored behind it.
        if (e.first == first && e.second == second && !e.removed)
            return index;
    }
    return -1;
}

// Needs the edge records of BuildEdges, since each vertex's edge list is filled from them. Removed
// triangles and edges are left out, so the list sizes can be used as valences by the rules.
void QorBooleanMesh::BuildAdjacency() {
    for (QorBooleanVertex& v : vertices_) {
        v.neighbours.clear();
        v.edges.clear();
        v.triangles.clear();
    }
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const QorBooleanTriangle& t = triangles_[i];
        if (t.removed)
            continue;
        for (int c = 0; c < 3; ++c) {
            QorBooleanVertex& v = GetVertex(t.corners[c]);
            AddOnce(v.triangles, static_cast<int32_t>(i));
            // A neighbour usually turns up in two triangles of the fan, so it is added once. The
            // edge lists below need no such check because each live edge has one record.
            AddOnce(v.neighbours, t.corners[(c + 1) % 3]);
            AddOnce(v.neighbours, t.corners[(c + 2) % 3]);
        }
    }
    for (size_t i = 0; i < edges_.size(); ++i) {
        if (edges_[i].removed)
            continue;
        GetVertex(edges_[i].first).edges.push_back(static_cast<int32_t>(i));
        GetVertex(edges_[i].second).edges.push_back(static_cast<int32_t>(i));
    }
}

// --- Shared steps of the rules ---

bool QorBooleanMesh::WalkFan(int32_t v, int32_t count, std::vector<int32_t>& ring, std::vector<int32_t>& fan) const {
    const QorBooleanVertex& vertex = GetVertex(v);
    if (static_cast<int32_t>(vertex.triangles.size()) != count || static_cast<int32_t>(vertex.edges.size()) != count ||
        vertex.neighbours.empty())
        return false;
    // Any neighbour may start the ring. The first triangle found there sets the direction, and
    // each later step leaves through the corner that is neither v nor the last ring vertex. So
    // fan[i] has the corners v, ring[i] and ring[i + 1], with the last one closing back to
    // ring[0], and the rules rely on this pairing.
    ring.assign(1, vertex.neighbours[0]);
    fan.clear();
    std::vector<int32_t> left = vertex.triangles;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t last = ring.back();
        auto it = std::find_if(left.begin(), left.end(),
                               [&](int32_t t) { return triangles_[static_cast<size_t>(t)].CornerOf(last) >= 0; });
        if (it == left.end())
            return false;
        const QorBooleanTriangle& t = triangles_[static_cast<size_t>(*it)];
        fan.push_back(*it);
        // Taking the triangle out of the list stops the walk from turning back, as the next ring
        // vertex belongs to this triangle too.
        left.erase(it);
        int32_t third = -1;
        for (int32_t c : t.corners)
            if (c != v && c != last)
                third = c;
        if (third < 0)
            return false;
        if (i + 1 < count)
            ring.push_back(third);
        else if (third != ring.front())
            return false;
    }
    // Each spoke must have a live edge record, otherwise the records and the triangles disagree
    // and the vertex is left alone.
    for (int32_t i = 0; i < count; ++i)
        if (FindEdge(v, ring[static_cast<size_t>(i)]) < 0)
            return false;
    return true;
}

// Multiplies the absolute cosines of each normal with the next, the last one with the first, so
// small bends add up over the fan. With needPositive a neighbour facing the opposite way fails at
// once; without it, opposite normals count as flat.
bool QorBooleanMesh::IsFlat(const std::vector<int32_t>& fan, bool needPositive) const {
    double product = 1.0;
    for (size_t i = 0; i < fan.size(); ++i) {
        const QorVector& a = triangles_[static_cast<size_t>(fan[i])].normal;
        const QorVector& b = triangles_[static_cast<size_t>(fan[(i + 1) % fan.size()])].normal;
        const double dot = QorVector::Dot(a, b);
        if (needPositive && dot < 0.0)
            return false;
        product *= std::fabs(dot);
    }
    return product >= kFlat;
}

// Tells whether r1 and r2 lie on different sides of the line through p and q, measured within the
// plane of the given triangle. With p at the origin, q along x and the normal along z, points at y
// = 1 and y = -1 give the product -1 and pass, while y = 1 and y = 2 give 2 and fail. A point on
// the line gives zero and passes. The rules use it to check that a new diagonal separates the ring
// vertices beside it.
bool QorBooleanMesh::SideTest(int32_t n0Triangle, int32_t p, int32_t q, int32_t r1, int32_t r2) const {
    const QorVector& P = GetVertex(p).vertex.position;
    const QorVector dir = QorVector::Subtract(GetVertex(q).vertex.position, P).Normalized();
    const QorVector normal = QorVector::Cross(triangles_[static_cast<size_t>(n0Triangle)].normal, dir).Normalized();
    const double d1 = QorVector::Dot(normal, QorVector::Subtract(GetVertex(r1).vertex.position, P));
    const double d2 = QorVector::Dot(normal, QorVector::Subtract(GetVertex(r2).vertex.position, P));
    return !(d1 * d2 > 0.0);
}

// A negative split tag on one triangle is enough to keep a rule away from the whole fan.
bool QorBooleanMesh::AllCut(const std::vector<int32_t>& fan) const {
    return std::all_of(fan.begin(), fan.end(),
                       [this](int32_t t) { return triangles_[static_cast<size_t>(t)].splitTag >= 0; });
}

// Moves one corner in place, so the other two keep their order and the winding holds. Index and
// position have to change together, because RuleSliver measures the positions while the topology
// follows the indices. Nothing happens if the triangle doesn't use the old vertex.
void QorBooleanMesh::SetCorner(int32_t triangle, int32_t from, int32_t to) {
    QorBooleanTriangle& t = triangles_[static_cast<size_t>(triangle)];
    const int c = t.CornerOf(from);
    if (c < 0)
        return;
    t.corners[c] = to;
    t.positions[c] = GetVertex(to).vertex.position;
    // The plane of a re-covered flat fan; the kept flag and tags stay.
    const int32_t flags = t.flags;
    // SetUp works from the new positions; the flags are put back after it, since Optimize relies
    // on the kept flag.
    t.SetUp();
    t.flags = flags;
}

// Brings the records around a changed fan up to date: the vertex and its edges go, the ring's
// lists are gathered again from the live triangles, and each edge among the ring's triangles names
// the live triangles that use it (a new diagonal gets its record).
void QorBooleanMesh::Retopologise(int32_t v, const std::vector<int32_t>& ring, const std::vector<int32_t>& changed) {
    QorBooleanVertex& vertex = GetVertex(v);
    for (int32_t e : vertex.edges)
        edges_[static_cast<size_t>(e)].removed = true;
    vertex.removed = true;
    // Call this only after the corners are changed and the surplus triangles are marked removed,
    // because the lists are rebuilt from that state. The candidates are collected before the loop
    // below clears the ring's old lists, which are their source.
    std::vector<int32_t> candidates = vertex.triangles;
    for (int32_t r : ring)
        for (int32_t t : GetVertex(r).triangles)
            AddOnce(candidates, t);
    for (int32_t t : changed)
        AddOnce(candidates, t);
    for (int32_t r : ring) {
        QorBooleanVertex& rv = GetVertex(r);
        rv.triangles.clear();
        rv.neighbours.clear();
        for (int32_t t : candidates) {
            const QorBooleanTriangle& tri = triangles_[static_cast<size_t>(t)];
            const int c = tri.CornerOf(r);
            if (tri.removed || c < 0)
                continue;
            AddOnce(rv.triangles, t);
            AddOnce(rv.neighbours, tri.corners[(c + 1) % 3]);
            AddOnce(rv.neighbours, tri.corners[(c + 2) % 3]);
        }
    }
    for (int32_t r : ring) {
        QorBooleanVertex& rv = GetVertex(r);
        std::vector<int32_t> edges;
        for (int32_t n : rv.neighbours) {
            int32_t e = FindEdge(r, n);
            if (e < 0) {
                QorBooleanEdge record;
                record.first = std::min(r, n);
                record.second = std::max(r, n);
                e = StoreEdge(record);
                if (e < 0)
                    continue;
            }
            QorBooleanEdge& edge = edges_[static_cast<size_t>(e)];
            // Both slots are emptied first so that a removed triangle can't linger in them. Live
            // triangles then fill them from slot 0, which leaves slot 1 negative on a border edge,
            // the sign RuleBorder and RuleSliver look for.
            edge.triangles[0] = edge.triangles[1] = -1;
            int slot = 0;
            for (int32_t t : rv.triangles) {
                if (triangles_[static_cast<size_t>(t)].CornerOf(n) >= 0 && slot < 2)
                    edge.triangles[slot++] = t;
            }
            edges.push_back(e);
        }
        rv.edges = edges;
    }
}

// --- The rules ---

bool QorBooleanMesh::RuleValence3(int32_t v) {
    std::vector<int32_t> ring, fan;
    if (!WalkFan(v, 3, ring, fan) || !AllCut(fan))
        return false;
    const QorVector& n1 = triangles_[static_cast<size_t>(fan[0])].normal;
    const QorVector& n2 = triangles_[static_cast<size_t>(fan[1])].normal;
    const QorVector& n3 = triangles_[static_cast<size_t>(fan[2])].normal;
    if (std::fabs(QorVector::Dot(n1, n2)) * std::fabs(QorVector::Dot(n2, n3)) * std::fabs(QorVector::Dot(n3, n1)) <
        kFlat)
        return false;
    SetCorner(fan[0], v, ring[2]);
    RemoveTriangleRecord(fan[1]);
    RemoveTriangleRecord(fan[2]);
    Retopologise(v, ring, {fan[0]});
    return true;
}

// Replaces four triangles by two on either side of a diagonal of the ring. Where the outline is
// concave, one diagonal runs outside it and has both other corners on the same side, so SideTest
// rejects it and the second one is tried.
bool QorBooleanMesh::RuleValence4(int32_t v) {
    std::vector<int32_t> R, T;
    if (!WalkFan(v, 4, R, T) || !AllCut(T) || !IsFlat(T, true))
        return false;
    if (SideTest(T[0], R[1], R[3], R[0], R[2])) {
        // T[0] holds R[0] and R[1], T[1] holds R[1] and R[2]. With v moved to R[3] they become the
        // two halves along the diagonal R[1] to R[3].
        SetCorner(T[0], v, R[3]);
        SetCorner(T[1], v, R[3]);
        RemoveTriangleRecord(T[2]);
        RemoveTriangleRecord(T[3]);
        Retopologise(v, R, {T[0], T[1]});
        return true;
    }
    if (SideTest(T[0], R[0], R[2], R[1], R[3])) {
        SetCorner(T[0], v, R[2]);
        SetCorner(T[2], v, R[0]);
        RemoveTriangleRecord(T[1]);
        RemoveTriangleRecord(T[3]);
        Retopologise(v, R, {T[0], T[2]});
        return true;
    }
    return false;
}

// Replaces five triangles by three that fan out from one ring vertex A. Each ring vertex is tried
// as A, and both diagonals, to positions 2 and 3, must separate the vertices next to their far
// end, or the new triangles would overlap in a concave outline.
bool QorBooleanMesh::RuleValence5(int32_t v) {
    std::vector<int32_t> R, T;
    if (!WalkFan(v, 5, R, T) || !AllCut(T) || !IsFlat(T, true))
        return false;
    for (int start = 0; start < 5; ++start) {
        auto ring = [&](int k) { return R[static_cast<size_t>((start + k) % 5)]; };
        // The fan triangle between ring positions k and k + 1 counted from A.
        auto tri = [&](int k) { return T[static_cast<size_t>((start + k) % 5)]; };
        if (!SideTest(tri(0), ring(0), ring(2), ring(1), ring(3)) ||
            !SideTest(tri(0), ring(0), ring(3), ring(2), ring(4)))
            continue;
        const int32_t A = ring(0);
        std::vector<int32_t> changed;
        // The triangles at positions 1 to 3 don't touch A and can take it in place of v. Those at
        // 0 and 4 already contain A, would get it twice, and are removed.
        for (int k = 1; k <= 3; ++k) {
            SetCorner(tri(k), v, A);
            changed.push_back(tri(k));
        }
        RemoveTriangleRecord(tri(0));
        RemoveTriangleRecord(tri(4));
        Retopologise(v, R, changed);
        return true;
    }
    return false;
}

// Removes a vertex on an open border whose two border neighbours, D and F, form a nearly straight
// line with it. The threshold is the greatest distance of the vertex from that line, so the border
// moves by no more than this. The fan is then re-covered from D or, failing that, from F.
bool QorBooleanMesh::RuleBorder(int32_t v, double threshold) {
    const QorBooleanVertex& vertex = GetVertex(v);
    const auto m = static_cast<int32_t>(vertex.triangles.size());
    // An open fan of m triangles has m + 1 spokes, whereas a closed one has as many spokes as
    // triangles and belongs to the valence rules.
    if (m < 2 || m > kMaxBorderFan || static_cast<int32_t>(vertex.edges.size()) != m + 1)
        return false;
    std::vector<int32_t> border;
    for (int32_t e : vertex.edges) {
        const QorBooleanEdge& edge = edges_[static_cast<size_t>(e)];
        if (edge.triangles[1] < 0)
            border.push_back(edge.first == v ? edge.second : edge.first);
        else if (edge.triangles[0] < 0)
            return false;
    }
    if (border.size() != 2)
        return false;
    const int32_t D = border[0], F = border[1];
    std::vector<int32_t> left = vertex.triangles;
    auto take = [&](int32_t with) {
        auto it = std::find_if(left.begin(), left.end(),
                               [&](int32_t t) { return triangles_[static_cast<size_t>(t)].CornerOf(with) >= 0; });
        if (it == left.end())
            return -1;
        const int32_t t = *it;
        left.erase(it);
        return t;
    };
    std::vector<int32_t> fan;
    const int32_t first = take(D);
    if (first < 0)
        return false;
    // The triangle at D goes first and the rest follow from F towards D. This fixes fan[0] as the
    // one at D and fan[1] as the one at F, which the choice of the dropped triangle depends on.
    fan.push_back(first);
    std::vector<int32_t> inner;
    int32_t last = F;
    while (!left.empty()) {
        const int32_t t = take(last);
        if (t < 0)
            return false;
        fan.push_back(t);
        int32_t third = -1;
        for (int32_t c : triangles_[static_cast<size_t>(t)].corners)
            if (c != v && c != last)
                third = c;
        if (third < 0 || third == D)
            return false;
        inner.push_back(third);
        last = third;
    }
    // The walk must end at the triangle taken first, sharing its inner vertex, which shows that
    // the fan is one connected strip from F to D.
    if (inner.empty() || triangles_[static_cast<size_t>(first)].CornerOf(inner.back()) < 0 || !AllCut(fan))
        return false;
    const QorVector& V = vertex.vertex.position;
    const QorVector& PD = GetVertex(D).vertex.position;
    const QorVector& PF = GetVertex(F).vertex.position;
    const QorVector line = QorVector::Subtract(PF, PD).Normalized();
    // The line is a unit vector, so the length of the cross product is the distance of V from it.
    // With D at the origin, F at (4, 0, 0) and V at (1, 0.001, 0) it is 0.001.
    if (!(QorVector::Cross(QorVector::Subtract(V, PD), line).Length() <= threshold))
        return false;
    const QorVector n0 = triangles_[static_cast<size_t>(first)].normal;
    const QorVector sideNormal = QorVector::Cross(n0, QorVector::Subtract(PF, PD)).Normalized();
    // Successive inner vertices may not change sides of the new border D to F; one lying on the
    // line is allowed.
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
        const double d1 = QorVector::Dot(sideNormal, QorVector::Subtract(GetVertex(inner[i]).vertex.position, PD));
        const double d2 = QorVector::Dot(sideNormal, QorVector::Subtract(GetVertex(inner[i + 1]).vertex.position, PD));
        if (d1 * d2 < 0.0)
            return false;
    }
    if (!IsFlat(fan, false))
        return false;
    // Ring order: D, F, inner[0] ... inner[n - 1], then back to D.
    const size_t n = inner.size();
    auto before = [&](size_t i) { return i == 0 ? F : inner[i - 1]; };
    auto after = [&](size_t i) { return i + 1 < n ? inner[i + 1] : D; };
    bool ontoD = true;
    // Fanning from D creates the diagonals to every inner vertex but the last, which already
    // shares an edge with D. Fanning from F likewise skips the first. With two triangles there is
    // a single inner vertex and no diagonal to test, so D is taken.
    for (size_t i = 0; i + 1 < n && ontoD; ++i)
        ontoD = SideTest(first, D, inner[i], before(i), after(i));
    bool ontoF = !ontoD;
    if (!ontoD) {
        ontoF = true;
        for (size_t i = 1; i < n && ontoF; ++i)
            ontoF = SideTest(first, F, inner[i], before(i), after(i));
    }
    if (!ontoD && !ontoF)
        return false;
    std::vector<int32_t> ring{D, F};
    ring.insert(ring.end(), inner.begin(), inner.end());
    std::vector<int32_t> changed;
    const int32_t target = ontoD ? D : F;
    // The triangle that already contains the target would hold it twice, so it is the one to go,
    // and the fan shrinks by one triangle.
    const int32_t dropped = ontoD ? fan[0] : fan[1];
    for (int32_t t : fan) {
        if (t == dropped)
            continue;
        SetCorner(t, v, target);
        changed.push_back(t);
    }
    RemoveTriangleRecord(dropped);
    Retopologise(v, ring, changed);
    return true;
}

bool QorBooleanMesh::RuleSliver(int32_t triangle, double threshold) {
    QorBooleanTriangle& t = triangles_[static_cast<size_t>(triangle)];
    if (t.removed || t.splitTag < 0 || edges_.empty())
        return false;
    const double a = QorVector::Subtract(t.positions[1], t.positions[0]).Length();
    const double b = QorVector::Subtract(t.positions[2], t.positions[1]).Length();
    const double c = QorVector::Subtract(t.positions[0], t.positions[2]).Length();
    const double s = (a + b + c) / 2.0;
    // Heron's formula from the side lengths: sides 3, 4 and 5 give s = 6 and an area of 6. For a
    // nearly flat triangle rounding can push the product below zero, hence the clamp before the
    // root.
    const double area = std::sqrt(std::max(0.0, s * (s - a) * (s - b) * (s - c)));
    if (!(area <= threshold * 0.01))
        return false;
    int32_t edges[3];
    int shared = -1, sharedCount = 0;
    for (int e = 0; e < 3; ++e) {
        edges[e] = FindEdge(t.corners[e], t.corners[(e + 1) % 3]);
        if (edges[e] < 0)
            return false;
        if (edges_[static_cast<size_t>(edges[e])].triangles[1] >= 0) {
            shared = e;
            ++sharedCount;
        }
    }
    if (sharedCount != 1)
        return false;
    // Edge e runs from corner e to corner e + 1, so the corner two steps on is the one opposite
    // the shared edge.
    const int32_t apex = t.corners[(shared + 2) % 3];
    const int32_t p = t.corners[shared], q = t.corners[(shared + 1) % 3];
    QorBooleanEdge& keep = edges_[static_cast<size_t>(edges[shared])];
    // The surviving triangle moves to slot 0 and slot 1 is emptied, which turns the shared edge
    // into a border. Its ends may then qualify for RuleBorder in the next pass.
    if (keep.triangles[0] == triangle)
        keep.triangles[0] = keep.triangles[1];
    keep.triangles[1] = -1;
    t.removed = true;
    GetVertex(apex).removed = true;
    for (int e = 0; e < 3; ++e) {
        if (e == shared)
            continue;
        edges_[static_cast<size_t>(edges[e])].removed = true;
        for (int32_t end : {p, q})
            Drop(GetVertex(end).edges, edges[e]);
    }
    for (int32_t end : {p, q}) {
        Drop(GetVertex(end).neighbours, apex);
        Drop(GetVertex(end).triangles, triangle);
    }
    return true;
}

void QorBooleanMesh::RemoveTriangleRecord(int32_t triangle) {
    triangles_[static_cast<size_t>(triangle)].removed = true;
}

// Applies at most one rule. The rules ask for different numbers of triangles and edges at the
// vertex, so a vertex has only one that could fit.
bool QorBooleanMesh::VertexRule(int32_t v, double threshold) {
    return RuleBorder(v, threshold) || RuleValence3(v) || RuleValence4(v) || RuleValence5(v);
}

void QorBooleanMesh::Optimize(double threshold) {
    // Unkept triangles have to go before the edges are built, so that the rim of the kept surface
    // shows up as border edges.
    for (QorBooleanTriangle& t : triangles_)
        if (!t.removed && (t.flags & QorBooleanTriangle::kFlagKept) == 0)
            t.removed = true;
    BuildEdges();
    BuildAdjacency();
    // Every change removes a vertex or a triangle, so the passes end.
    for (bool changed = true; changed;) {
        changed = false;
        // Removing one vertex changes the valence of its ring, which can make vertices already
        // visited eligible, so the sweep repeats until it finds nothing. Slivers get their turn
        // after that, and as they alter borders, the outer loop returns to the vertices.
        for (bool sweep = true; sweep;) {
            sweep = false;
            for (size_t v = 0; v < vertices_.size(); ++v) {
                if (!vertices_[v].removed && VertexRule(static_cast<int32_t>(v), threshold))
                    sweep = changed = true;
            }
        }
        for (bool sweep = true; sweep;) {
            sweep = false;
            for (size_t t = 0; t < triangles_.size(); ++t) {
                if (RuleSliver(static_cast<int32_t>(t), threshold))
                    sweep = changed = true;
            }
        }
    }
    // The working records are dropped at the end. Removed triangles and vertices stay in their
    // arrays with the flag set, so code reading the result has to skip them.
    edges_.clear();
    edgeTable_.clear();
    for (QorBooleanVertex& v : vertices_) {
        v.neighbours.clear();
        v.edges.clear();
        v.triangles.clear();
    }
}
