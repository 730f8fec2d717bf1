/*
 * Performs one smoothing step on a polygon mesh: vertices move towards a mix of their neighbours,
 * new points go on triangle edges, and faces are rebuilt around them, over the whole mesh or just
 * the selected faces. Subdivide drives it: edges, use counts and adjacency come first, then the
 * vertex, edge and face passes in that order, then the relinking of seams. The edge pass stores
 * its points in triangleAdjacency_, where the face pass looks them up. Smoothing reads the
 * untouched input and writes to vertices_, so results do not depend on visiting order. A cancelled
 * run yields a clone of the input.
 */
#include "scene/QorMeshSubdivider.h"

#include "core/QorCancel.h"
#include "core/QorMessageManager.h"
#include "platform/QorLargePages.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Weight of each of n neighbours in a smoothed interior vertex, as in Loop subdivision; the vertex
// itself keeps 1 - n * beta. For n = 6, c = 3/8 + 0.5/4 = 0.5 and the result is (0.625 - 0.25) / 6
// = 0.0625, which leaves the vertex 0.625.
double Beta(int n) {
    // Without neighbours the vertex keeps its full weight, and the division by n below is not
    // reached.
    if (n <= 0)
        return 0.0;
    // One and two neighbours have fixed weights; the formula below would give about 0.234 and
    // 0.305 instead.
    if (n == 1)
        return 0.25;
    if (n == 2)
        return 0.125;
    const double c = 3.0 / 8.0 + std::cos(2.0 * kPi / n) / 4.0;
    return (5.0 / 8.0 - c * c) / n;
}

QorVector Normal(QorVector v) {
    v = v.Normalized();
    // A direction carries w 0; set after normalizing, so that nothing left in w by summing
    // survives.
    v.w = 0.0;
    return v;
}

// a·(x + y) + b·(c + d) on x, y, z.
QorVector Blend(double a, const QorVector& x, const QorVector& y, double b, const QorVector& c, const QorVector& d) {
    // The weights have to satisfy 2a + 2b = 1 or the point would drift towards or away from the
    // origin. The calls in MakeEdgePoint do: 2(0.5 - weight/4) + 2(weight/4) = 1, and 2 * 0.5 + 0
    // = 1.
    return QorVector(a * (x.x + y.x) + b * (c.x + d.x), a * (x.y + y.y) + b * (c.y + d.y),
                     a * (x.z + y.z) + b * (c.z + d.z), 0.0);
}

} // namespace

QorMeshSubdivider::QorMeshSubdivider() = default;

QorMeshSubdivider::~QorMeshSubdivider() = default;

// Brings the working state back to empty on each way out of Subdivide. The arrays moved into a
// result are left in an unspecified state by the move, and input_ points at a surface that may be
// gone after the call.
void QorMeshSubdivider::Reset() {
    triangleEdges_ = {};
    faceEdges_ = {};
    vertexMark_ = {};
    faceMark_ = {};
    triangleEdgeMark_ = {};
    vertices_ = {};
    triangles_ = {};
    faces_ = {};
    edgeUse_ = {};
    triangleAdjacency_ = {};
    faceAdjacency_ = {};
    input_ = nullptr;
}

// Collects v and the vertices tied to it through next, which are the copies of one point along a
// seam; v comes first. The chain normally closes back at v. A negative or out-of-range index ends
// it as well, so an unlinked vertex gives just v.
void QorMeshSubdivider::Ring(int32_t v, std::vector<int32_t>& members) const {
    members.clear();
    members.push_back(v);
    const std::vector<QorPolyVertex>& vertices = input_->GetVertices();
    int32_t current = vertices[static_cast<size_t>(v)].next;
    // The size bound stops a chain that enters a cycle without v in it: from 5, the links 5 to 7,
    // 7 to 8 and 8 to 7 would otherwise go round forever.
    while (current >= 0 && current < inputVertexCount_ && current != v &&
           static_cast<int32_t>(members.size()) <= inputVertexCount_) {
        members.push_back(current);
        current = vertices[static_cast<size_t>(current)].next;
    }
}

bool QorMeshSubdivider::AreLinked(int32_t a, int32_t b) const {
    return input_->AreVerticesLinked(a, b);
}

// Chooses what a partial run touches: selected faces, their corners and the triangle edges between
// marked vertices. Needs triangleEdges_ built and the three mark arrays sized and zeroed.
void QorMeshSubdivider::MarkRegion() {
    const std::vector<QorPolyFace>& faces = input_->GetFaces();
    std::vector<int32_t> ring;
    for (size_t f = 0; f < faces.size(); ++f) {
        const QorPolyFace& face = faces[f];
        if ((face.flags & QorPolyFace::kFlagEditSelected) == 0)
            continue;
        faceMark_[f] = 1;
        for (int i = 0; i < (face.IsQuad() ? 4 : 3); ++i) {
            // Linked copies are marked along with the corner; if just one side of a seam were
            // smoothed, the surface would open there.
            Ring(face.vertices[i], ring);
            for (int32_t member : ring)
                vertexMark_[static_cast<size_t>(member)] = 1;
        }
    }
    // An edge counts as soon as both ends are marked, even if no selected face uses it. An
    // unselected triangle among selected ones can thus get points on all three edges, which
    // AppendCutFace handles.
    for (size_t e = 0; e < triangleEdges_.size(); ++e) {
        const QorPolyEdge& edge = triangleEdges_[e];
        if (vertexMark_[static_cast<size_t>(edge.vertices[0])] != 0 &&
            vertexMark_[static_cast<size_t>(edge.vertices[1])] != 0)
            triangleEdgeMark_[e] = 1;
    }
}

// Counts one use of the directed edge a to b in a hash table with linear probing. The loop has no
// probe limit, so a new pair needs a free slot; BuildEdgeUse sizes the table for that. Indices
// must not be negative: -1, -1 marks a free entry, and a negative remainder would not be a slot.
void QorMeshSubdivider::AddEdgeUse(int32_t a, int32_t b) {
    const size_t size = edgeUse_.size();
    // The products are taken in 64 bits; in 32 bits b * 7351 would overflow from an index of about
    // 292,000. GetEdgeUse must use the same formula, or it starts looking in the wrong place.
    size_t slot = static_cast<size_t>((int64_t{b} * 7351 + int64_t{a} * 1171) % static_cast<int64_t>(size));
    for (;;) {
        EdgeUse& entry = edgeUse_[slot];
        if (entry.a == -1 && entry.b == -1) {
            entry.a = a;
            entry.b = b;
        }
        if (entry.a == a && entry.b == b) {
            ++entry.count;
            return;
        }
        if (++slot == size)
            slot = 0;
    }
}

// Uses of the edge a to b, 0 when it was never counted. Follows the probe sequence of AddEdgeUse;
// since entries are not removed one by one, the first free entry proves the pair absent.
int32_t QorMeshSubdivider::GetEdgeUse(int32_t a, int32_t b) const {
    const size_t size = edgeUse_.size();
    if (size == 0)
        return 0;
    size_t slot = static_cast<size_t>((int64_t{b} * 7351 + int64_t{a} * 1171) % static_cast<int64_t>(size));
    for (size_t probes = 0; probes < size; ++probes) {
        const EdgeUse& entry = edgeUse_[slot];
        if (entry.a == -1 && entry.b == -1)
            return 0;
        if (entry.a == a && entry.b == b)
            return entry.count;
        if (++slot == size)
            slot = 0;
    }
    return 0;
}

// Counts how many faces or triangles run along each edge, stored in both directions so that a
// lookup works from either end. An edge between two triangles gets 2, one on the contour 1, and
// that is how VertexPass recognizes a border.
void QorMeshSubdivider::BuildEdgeUse() {
    // Four slots per edge: at most two entries per edge, so the table stays at most half full.
    edgeUse_.assign(4 * (triangleEdges_.size() + faceEdges_.size()) + 1, EdgeUse());
    auto both = [this](int32_t a, int32_t b) {
        AddEdgeUse(a, b);
        AddEdgeUse(b, a);
    };
    // Must match the adjacency VertexPass chooses by the same flag. Face outlines leave out the
    // diagonal of a quad; the triangles count it as an edge like the others.
    if (useFacesEdges_) {
        for (const QorPolyFace& face : input_->GetFaces()) {
            const int32_t* v = face.vertices;
            const int corners = face.IsQuad() ? 4 : 3;
            for (int i = 0; i < corners; ++i)
                both(v[i], v[(i + 1) % corners]);
        }
    } else {
        for (const QorPolyTriangle& triangle : input_->GetTriangles()) {
            const int32_t* v = triangle.vertices;
            both(v[0], v[1]);
            both(v[1], v[2]);
            both(v[2], v[0]);
        }
    }
}

// Packs the neighbours of all vertices into one array, where vertex v owns count[v] slots from
// offset[v]. Edges (0,1), (1,2), (2,0) give offsets 0, 2, 4 and neighbours 1,2 | 0,2 | 1,0. Slots
// fill in edge order, first end before second; Subdivide relies on that order when it marks edges
// outside the region.
void QorMeshSubdivider::BuildAdjacency(const std::vector<QorPolyEdge>& edges, int32_t vertexCount,
                                       Adjacency& adjacency) {
    adjacency.count.assign(static_cast<size_t>(vertexCount), 0);
    adjacency.offset.assign(static_cast<size_t>(vertexCount), 0);
    for (const QorPolyEdge& edge : edges) {
        ++adjacency.count[static_cast<size_t>(edge.vertices[0])];
        ++adjacency.count[static_cast<size_t>(edge.vertices[1])];
    }
    int32_t offset = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        adjacency.offset[static_cast<size_t>(v)] = offset;
        offset += adjacency.count[static_cast<size_t>(v)];
    }
    adjacency.neighbour.assign(static_cast<size_t>(offset), -1);
    std::vector<int32_t> filled(static_cast<size_t>(vertexCount), 0);
    auto add = [&](int32_t a, int32_t b) {
        const size_t slot =
            static_cast<size_t>(adjacency.offset[static_cast<size_t>(a)] + filled[static_cast<size_t>(a)]++);
        adjacency.neighbour[slot] = b;
    };
    for (const QorPolyEdge& edge : edges) {
        add(edge.vertices[0], edge.vertices[1]);
        add(edge.vertices[1], edge.vertices[0]);
    }
}

// Index in vertices_ of the point on edge a-b, looked up from the side of a. Returns -1 if a is
// out of range, b is not its neighbour or the edge has no point; the internal mark -2 also comes
// back as -1, so callers just test for >= 0.
int32_t QorMeshSubdivider::FindEdgePoint(int32_t a, int32_t b) const {
    if (a < 0 || a >= inputVertexCount_)
        return -1;
    const int32_t first = triangleAdjacency_.offset[static_cast<size_t>(a)];
    const int32_t count = triangleAdjacency_.count[static_cast<size_t>(a)];
    for (int32_t s = first; s < first + count; ++s) {
        if (triangleAdjacency_.neighbour[static_cast<size_t>(s)] == b) {
            const int32_t point = triangleAdjacency_.edgePoint[static_cast<size_t>(s)];
            return point >= 0 ? point : -1;
        }
    }
    return -1;
}

// --- Vertex pass ---

void QorMeshSubdivider::VertexPass() {
    const std::vector<QorPolyVertex>& input = input_->GetVertices();
    const Adjacency& adjacency = useFacesEdges_ ? faceAdjacency_ : triangleAdjacency_;
    std::vector<int32_t> ring;
    std::vector<int32_t> gathered;
    std::vector<int32_t> counts;
    for (int32_t v = 0; v < inputVertexCount_; ++v) {
        const QorPolyVertex& vertex = input[static_cast<size_t>(v)];
        // A skipped vertex keeps the input values that Subdivide copied into vertices_.
        if ((vertex.flags & QorPolyVertex::kFlagSubdivisionLock) != 0)
            continue;
        if (!allFaces_ && vertexMark_[static_cast<size_t>(v)] == 0)
            continue;

        // gathered holds one vertex per distinct neighbour of the whole ring, and counts the edge
        // uses summed over that neighbour's linked copies. A seam edge used once on each side adds
        // up to 2 and so is not mistaken for a border.
        gathered.clear();
        counts.clear();
        Ring(v, ring);
        for (int32_t r : ring) {
            const int32_t first = adjacency.offset[static_cast<size_t>(r)];
            const int32_t last = first + adjacency.count[static_cast<size_t>(r)];
            for (int32_t s = first; s < last; ++s) {
                const int32_t q = adjacency.neighbour[static_cast<size_t>(s)];
                const int32_t use = GetEdgeUse(r, q);
                size_t known = gathered.size();
                for (size_t g = 0; g < gathered.size(); ++g) {
                    if (AreLinked(q, gathered[g])) {
                        known = g;
                        break;
                    }
                }
                if (known < gathered.size()) {
                    counts[known] += use;
                } else if (static_cast<int>(gathered.size()) < kMaxNeighbours) {
                    // Neighbours beyond the limit are left out of both the sum and n, so the
                    // weights below still add up to 1.
                    gathered.push_back(q);
                    counts.push_back(use);
                }
            }
        }
        const int n = static_cast<int>(gathered.size());
        const int border = static_cast<int>(std::count(counts.begin(), counts.end(), 1));

        QorVector position = vertex.position;
        QorVector normal = vertex.normal;
        // Exactly two edges used once mean a vertex on a simple contour. Other numbers, such as
        // four where two contours touch in one vertex, fall to the interior rule.
        if (border == 2) {
            if (freezeContour_)
                continue;
            // Just the two neighbours along the contour take part, so the shape of a border does
            // not depend on the mesh inside it. Weight 0.5 gives 1/8 for each of them and 3/4 for
            // the vertex.
            const double betaBorder = 2.0 * weight_ * (1.0 / 8.0);
            QorVector sumPosition, sumNormal;
            for (int g = 0; g < n; ++g) {
                if (counts[static_cast<size_t>(g)] < 2) {
                    sumPosition.AddTo(input[static_cast<size_t>(gathered[static_cast<size_t>(g)])].position);
                    sumNormal.AddTo(input[static_cast<size_t>(gathered[static_cast<size_t>(g)])].normal);
                }
            }
            position = QorVector::Add(QorVector::Scale(vertex.position, 1.0 - 2.0 * betaBorder),
                                      QorVector::Scale(sumPosition, betaBorder));
            normal = QorVector::Add(QorVector::Scale(vertex.normal, 1.0 - 2.0 * betaBorder),
                                    QorVector::Scale(sumNormal, betaBorder));
        } else {
            // Weight 0.5 uses Beta as it is and 0 leaves the vertex in place. With weight 1 and
            // six neighbours, each gets 0.125 and the vertex 0.25.
            const double beta = 2.0 * weight_ * Beta(n);
            QorVector sumPosition, sumNormal;
            for (int32_t q : gathered) {
                sumPosition.AddTo(input[static_cast<size_t>(q)].position);
                sumNormal.AddTo(input[static_cast<size_t>(q)].normal);
            }
            position =
                QorVector::Add(QorVector::Scale(vertex.position, 1.0 - n * beta), QorVector::Scale(sumPosition, beta));
            normal = QorVector::Add(QorVector::Scale(vertex.normal, 1.0 - n * beta), QorVector::Scale(sumNormal, beta));
        }
        // Position and normal alone are replaced; colour, texture coordinates, flags and the link
        // to seam copies stay as copied from the input.
        QorPolyVertex& target = vertices_[static_cast<size_t>(v)];
        target.position = QorVector(position.x, position.y, position.z, 1.0);
        target.normal = Normal(normal);
    }
}

// --- Edge pass ---

void QorMeshSubdivider::MakeEdgePoint(int32_t v, int32_t slot) {
    // slot is the entry for the edge in the list of v, and its neighbour u is the other end. The
    // point is a blend of the two ends and the two corners opposite the edge, or the plain
    // midpoint where those are not both found.
    const std::vector<QorPolyVertex>& input = input_->GetVertices();
    const int32_t u = triangleAdjacency_.neighbour[static_cast<size_t>(slot)];

    // C and D: the two smallest distinct common neighbours of the two ends' rings.
    int32_t c = -1;
    int32_t d = -1;
    // Member buffers, so that the rings of thousands of edges do not each allocate anew.
    std::vector<int32_t>& ringV = ringV_;
    std::vector<int32_t>& ringU = ringU_;
    Ring(v, ringV);
    Ring(u, ringU);
    // Searching the rings rather than just v and u finds the opposite corners across a seam. With
    // triangles (v, u, p) and (v', u', q), where v' is linked to v and u' to u, p is a neighbour
    // of v and u, and q of v' and u'.
    for (int32_t r : ringV) {
        const int32_t rFirst = triangleAdjacency_.offset[static_cast<size_t>(r)];
        const int32_t rLast = rFirst + triangleAdjacency_.count[static_cast<size_t>(r)];
        for (int32_t rs = rFirst; rs < rLast; ++rs) {
            const int32_t candidateC = triangleAdjacency_.neighbour[static_cast<size_t>(rs)];
            for (int32_t s : ringU) {
                const int32_t sFirst = triangleAdjacency_.offset[static_cast<size_t>(s)];
                const int32_t sLast = sFirst + triangleAdjacency_.count[static_cast<size_t>(s)];
                for (int32_t ss = sFirst; ss < sLast; ++ss) {
                    if (triangleAdjacency_.neighbour[static_cast<size_t>(ss)] != candidateC)
                        continue;
                    const int32_t candidate = candidateC;
                    if (c == -1) {
                        c = candidate;
                    } else if (candidate != c && candidate != d) {
                        if (d == -1) {
                            d = candidate;
                        } else {
                            // With more than two common neighbours the larger of the pair gives
                            // way. Candidates 9, 4, 7 give c = 9 and d = 4, then 7 replaces 9; the
                            // pair is the same in whatever order they come up.
                            int32_t& larger = c > d ? c : d;
                            if (candidate < larger)
                                larger = candidate;
                        }
                    }
                }
            }
        }
    }

    const QorPolyVertex& a = input[static_cast<size_t>(v)];
    const QorPolyVertex& b = input[static_cast<size_t>(u)];
    const bool bothLocked =
        (a.flags & QorPolyVertex::kFlagSubdivisionLock) != 0 && (b.flags & QorPolyVertex::kFlagSubdivisionLock) != 0;
    QorVector position, normal;
    float color[3];
    // An edge with fewer than two opposite corners, such as one on the contour, takes its
    // midpoint, and so does an edge with both ends locked, which therefore stays straight.
    if (c >= 0 && d >= 0 && !bothLocked) {
        const QorPolyVertex& pc = input[static_cast<size_t>(c)];
        const QorPolyVertex& pd = input[static_cast<size_t>(d)];
        // Weight 0.5 gives 3/8 for each end and 1/8 for each opposite corner, the edge rule of
        // Loop subdivision; weight 0 gives the midpoint.
        const double near = 0.5 - weight_ / 4.0;
        const double far = weight_ / 4.0;
        position = Blend(near, a.position, b.position, far, pc.position, pd.position);
        normal = Blend(near, a.normal, b.normal, far, pc.normal, pd.normal);
        color[0] = static_cast<float>(near * (a.color.r + b.color.r) + far * (pc.color.r + pd.color.r));
        color[1] = static_cast<float>(near * (a.color.g + b.color.g) + far * (pc.color.g + pd.color.g));
        color[2] = static_cast<float>(near * (a.color.b + b.color.b) + far * (pc.color.b + pd.color.b));
    } else {
        position = Blend(0.5, a.position, b.position, 0.0, a.position, b.position);
        normal = Blend(0.5, a.normal, b.normal, 0.0, a.normal, b.normal);
        color[0] = 0.5f * (a.color.r + b.color.r);
        color[1] = 0.5f * (a.color.g + b.color.g);
        color[2] = 0.5f * (a.color.b + b.color.b);
    }

    QorPolyVertex point;
    const QorPolyTexCoord first{0.5f * (a.uvw[0].u + b.uvw[0].u), 0.5f * (a.uvw[0].v + b.uvw[0].v),
                                0.5f * (a.uvw[0].w + b.uvw[0].w), 0.0f};
    point.Set(position, Normal(normal), first.u, first.v, first.w);
    point.color = QorColor(color[0], color[1], color[2], 1.0f);
    // Texture coordinates are the mean of the two ends in both cases. The opposite corners stay
    // out of it, since they may lie across a seam, where the coordinates can be unrelated.
    for (int channel = 0; channel < QorPolyVertex::kChannelCount; ++channel) {
        point.uvw[channel].u = 0.5f * (a.uvw[channel].u + b.uvw[channel].u);
        point.uvw[channel].v = 0.5f * (a.uvw[channel].v + b.uvw[channel].v);
        point.uvw[channel].w = 0.5f * (a.uvw[channel].w + b.uvw[channel].w);
    }
    const int32_t index = static_cast<int32_t>(vertices_.size());
    // Made separately on the two sides of a seam: tied together again once the mesh is built.
    if (ringV.size() > 1 || ringU.size() > 1)
        point.next = index;
    // a and b refer to the input's vertices, not to vertices_, so they stay valid when this array
    // grows.
    vertices_.push_back(point);

    triangleAdjacency_.edgePoint[static_cast<size_t>(slot)] = index;
    // The slot seen from u gets the same index. Otherwise the edge pass would make a second point
    // when it reaches u, and faces on the two sides of the edge would use different ones.
    const int32_t uFirst = triangleAdjacency_.offset[static_cast<size_t>(u)];
    const int32_t uLast = uFirst + triangleAdjacency_.count[static_cast<size_t>(u)];
    for (int32_t s = uFirst; s < uLast; ++s) {
        if (triangleAdjacency_.neighbour[static_cast<size_t>(s)] == v)
            triangleAdjacency_.edgePoint[static_cast<size_t>(s)] = index;
    }
}

void QorMeshSubdivider::EdgePass() {
    for (int32_t v = 0; v < inputVertexCount_; ++v) {
        const int32_t first = triangleAdjacency_.offset[static_cast<size_t>(v)];
        const int32_t last = first + triangleAdjacency_.count[static_cast<size_t>(v)];
        for (int32_t slot = first; slot < last; ++slot) {
            // Just -1 asks for a point. An edge already made from its other end holds an index,
            // and an edge outside the region holds -2.
            if (triangleAdjacency_.edgePoint[static_cast<size_t>(slot)] == -1)
                MakeEdgePoint(v, slot);
        }
        // Stopping here leaves edges without points, so the face pass must not follow; Subdivide
        // checks cancelled_ before it.
        if (QorCancel::IsCancelRequested()) {
            cancelled_ = true;
            return;
        }
    }
}

// --- Face pass ---

void QorMeshSubdivider::AppendTriangle(int32_t a, int32_t b, int32_t c) {
    QorPolyTriangle triangle;
    triangle.Set(a, b, c);
    triangles_.push_back(triangle);
}

// triangle is the position in triangles_ of a triangle with these corners, so append that one
// first and pass its index.
void QorMeshSubdivider::AppendTriangleFace(int32_t a, int32_t b, int32_t c, int32_t triangle, int32_t group,
                                           uint32_t flags) {
    QorPolyFace face;
    face.SetTriangle(a, b, c, triangle);
    face.group = group;
    face.flags = flags;
    faces_.push_back(face);
}

// t1 and t2 are the positions in triangles_ of the two triangles that together cover the quad.
void QorMeshSubdivider::AppendQuadFace(int32_t a, int32_t b, int32_t c, int32_t d, int32_t t1, int32_t t2,
                                       int32_t group, uint32_t flags) {
    QorPolyFace face;
    face.SetQuad(a, b, c, d, t1, t2);
    face.group = group;
    face.flags = flags;
    faces_.push_back(face);
}

// Four triangles: the corners at t0, t1, t2, then the middle. made receives their indices.
void QorMeshSubdivider::SplitTriangle(const int32_t t[3], std::vector<int32_t>& made) {
    // All three edges must have a point, which AppendRegionFace checks first; a missing one would
    // enter the triangles as corner -1. Corners 0, 1, 2 with points 10, 11, 12 give (0,10,12),
    // (10,1,11), (12,11,2) and (12,10,11), all wound like the input.
    const int32_t e01 = FindEdgePoint(t[0], t[1]);
    const int32_t e12 = FindEdgePoint(t[1], t[2]);
    const int32_t e20 = FindEdgePoint(t[2], t[0]);
    const int32_t base = static_cast<int32_t>(triangles_.size());
    AppendTriangle(t[0], e01, e20);
    AppendTriangle(e01, t[1], e12);
    AppendTriangle(e20, e12, t[2]);
    AppendTriangle(e20, e01, e12);
    for (int i = 0; i < 4; ++i)
        made.push_back(base + i);
}

// Splits a face completely: a triangle becomes four triangle faces, and a quad becomes four quads,
// each covering two of the eight triangles its halves split into.
void QorMeshSubdivider::AppendRegionFace(const QorPolyFace& face) {
    const std::vector<QorPolyTriangle>& input = input_->GetTriangles();
    // The selection passes on to the new faces, so a further step on the result works on the same
    // region; other flags are dropped.
    const uint32_t flags = face.flags & QorPolyFace::kFlagEditSelected;
    const QorPolyTriangle& first = input[static_cast<size_t>(face.triangles[0])];
    auto hasPoints = [this](const int32_t t[3]) {
        return FindEdgePoint(t[0], t[1]) >= 0 && FindEdgePoint(t[1], t[2]) >= 0 && FindEdgePoint(t[2], t[0]) >= 0;
    };
    if (!hasPoints(first.vertices) ||
        (face.IsQuad() && !hasPoints(input[static_cast<size_t>(face.triangles[1])].vertices))) {
        // Only a face whose triangles are not all of its own edges gets here; cut it instead.
        AppendCutFace(face);
        return;
    }
    std::vector<int32_t> made;
    if (!face.IsQuad()) {
        SplitTriangle(first.vertices, made);
        for (int32_t t : made) {
            const int32_t* v = triangles_[static_cast<size_t>(t)].vertices;
            AppendTriangleFace(v[0], v[1], v[2], t, face.group, flags);
        }
        return;
    }
    const QorPolyTriangle& second = input[static_cast<size_t>(face.triangles[1])];
    SplitTriangle(first.vertices, made);
    SplitTriangle(second.vertices, made);
    // Finds the diagonal from the corners the two triangles share; x and y are the places of the
    // remaining corner in each. Triangles (0,1,2) and (2,3,0) give shared places 0 and 2, x = 1
    // and y = 1, hence p = 0, h = 2, xv = 1 and yv = 3.
    const int32_t* t = first.vertices;
    const int32_t* u = second.vertices;
    auto inSecond = [u](int32_t x) { return x == u[0] || x == u[1] || x == u[2]; };
    int32_t shared[2] = {-1, -1};
    int sharedCount = 0;
    int x = -1;
    for (int i = 0; i < 3; ++i) {
        if (inSecond(t[i]) && sharedCount < 2)
            shared[sharedCount++] = i;
        else
            x = i;
    }
    int y = -1;
    if (sharedCount == 2) {
        for (int i = 0; i < 3; ++i) {
            if (u[i] != t[shared[0]] && u[i] != t[shared[1]])
                y = i;
        }
    }
    if (sharedCount != 2 || x < 0 || y < 0) {
        // Two triangles that do not share a diagonal: eight triangle faces.
        for (int32_t m : made) {
            const int32_t* v = triangles_[static_cast<size_t>(m)].vertices;
            AppendTriangleFace(v[0], v[1], v[2], m, face.group, flags);
        }
        return;
    }
    const int32_t p = t[shared[0]];
    const int32_t h = t[shared[1]];
    const int32_t xv = t[x];
    const int32_t yv = u[y];
    // SplitTriangle puts the corner triangles in the order of the input corners and the middle one
    // last, so entries 0 to 3 of made belong to the first triangle and 4 to 7 to the second.
    auto cornerOfFirst = [&](int32_t vertex) {
        for (int i = 0; i < 3; ++i) {
            if (t[i] == vertex)
                return made[static_cast<size_t>(i)];
        }
        return made[3];
    };
    auto cornerOfSecond = [&](int32_t vertex) {
        for (int i = 0; i < 3; ++i) {
            if (u[i] == vertex)
                return made[static_cast<size_t>(4 + i)];
        }
        return made[7];
    };
    // The four quads meet at m, the point on the diagonal. Those at p and h join a corner triangle
    // from each half; those at xv and yv join the corner and middle triangles of a single half.
    const int32_t m = FindEdgePoint(p, h);
    const int32_t epy = FindEdgePoint(p, yv);
    const int32_t epx = FindEdgePoint(p, xv);
    const int32_t exh = FindEdgePoint(xv, h);
    const int32_t eyh = FindEdgePoint(yv, h);
    AppendQuadFace(p, epy, m, epx, cornerOfFirst(p), cornerOfSecond(p), face.group, flags);
    AppendQuadFace(epx, m, exh, xv, cornerOfFirst(xv), made[3], face.group, flags);
    AppendQuadFace(epy, yv, eyh, m, made[7], cornerOfSecond(yv), face.group, flags);
    AppendQuadFace(m, eyh, h, exh, cornerOfFirst(h), cornerOfSecond(h), face.group, flags);
}

// Appends a triangle and its face, with the corners reversed if their cross product does not point
// along normal. The test uses the positions in vertices_, already smoothed, so the vertex and edge
// passes have to be done.
void QorMeshSubdivider::AppendOrientedTriangle(int32_t p0, int32_t p1, int32_t p2, const QorVector& normal,
                                               int32_t group) {
    const QorVector& a = vertices_[static_cast<size_t>(p0)].position;
    const QorVector& b = vertices_[static_cast<size_t>(p1)].position;
    const QorVector& c = vertices_[static_cast<size_t>(p2)].position;
    const QorVector cross = QorVector::Cross(QorVector::Subtract(b, c), QorVector::Subtract(a, c));
    if (QorVector::Dot(cross, normal) <= 0.0)
        std::swap(p0, p2);
    const int32_t index = static_cast<int32_t>(triangles_.size());
    AppendTriangle(p0, p1, p2);
    AppendTriangleFace(p0, p1, p2, index, group, 0);
}

// The quad form of AppendOrientedTriangle. The side is judged by p0, p1, p2 alone and applied to
// both halves; p2, p1, p0, p3 is the same outline walked backwards.
void QorMeshSubdivider::AppendOrientedQuad(int32_t p0, int32_t p1, int32_t p2, int32_t p3, const QorVector& normal,
                                           int32_t group) {
    const QorVector& a = vertices_[static_cast<size_t>(p0)].position;
    const QorVector& b = vertices_[static_cast<size_t>(p1)].position;
    const QorVector& c = vertices_[static_cast<size_t>(p2)].position;
    const QorVector cross = QorVector::Cross(QorVector::Subtract(b, c), QorVector::Subtract(a, c));
    const int32_t index = static_cast<int32_t>(triangles_.size());
    if (QorVector::Dot(cross, normal) <= 0.0) {
        AppendTriangle(p2, p1, p0);
        AppendTriangle(p0, p3, p2);
        AppendQuadFace(p2, p1, p0, p3, index, index + 1, group, 0);
    } else {
        AppendTriangle(p0, p1, p2);
        AppendTriangle(p2, p3, p0);
        AppendQuadFace(p0, p1, p2, p3, index, index + 1, group, 0);
    }
}

// Rebuilds a face that is not split completely. Each point a split neighbour put on its edges must
// become a corner here too, or cracks would show along that edge. The edges with a point form a
// bit mask that picks the pattern, and the normal of the input face settles the winding of the
// pieces.
void QorMeshSubdivider::AppendCutFace(const QorPolyFace& face) {
    const std::vector<QorPolyTriangle>& input = input_->GetTriangles();
    const int32_t g = face.group;
    if (!face.IsQuad()) {
        const QorVector n = input[static_cast<size_t>(face.triangles[0])].normal;
        const int32_t a = face.vertices[0], b = face.vertices[1], c = face.vertices[2];
        const int32_t eab = FindEdgePoint(a, b), ebc = FindEdgePoint(b, c), eca = FindEdgePoint(c, a);
        // Bit 1 stands for edge ab, 2 for bc and 4 for ca. Points on ab and ca give 5, the case 1
        // | 4: a corner piece at a, and the rest cut in two from b to the point on ca.
        const int mask = (eab >= 0 ? 1 : 0) | (ebc >= 0 ? 2 : 0) | (eca >= 0 ? 4 : 0);
        auto tri = [&](int32_t p0, int32_t p1, int32_t p2) { AppendOrientedTriangle(p0, p1, p2, n, g); };
        switch (mask) {
        case 0:
            tri(a, b, c);
            break;
        case 1:
            tri(c, a, eab), tri(eab, b, c);
            break;
        case 2:
            tri(a, b, ebc), tri(ebc, c, a);
            break;
        case 4:
            tri(b, c, eca), tri(eca, a, b);
            break;
        case 1 | 4:
            tri(eca, a, eab), tri(eca, eab, b), tri(b, c, eca);
            break;
        case 1 | 2:
            tri(eab, b, ebc), tri(eab, ebc, c), tri(c, a, eab);
            break;
        case 2 | 4:
            tri(ebc, c, eca), tri(ebc, eca, a), tri(a, b, ebc);
            break;
        default:
            tri(eca, a, eab), tri(eab, b, ebc), tri(ebc, c, eca), tri(eab, ebc, eca);
            break;
        }
        return;
    }
    // Both halves count, so all pieces of a bent quad are turned by one common direction.
    QorVector n = QorVector::Add(input[static_cast<size_t>(face.triangles[0])].normal,
                                 input[static_cast<size_t>(face.triangles[1])].normal);
    n = Normal(n);
    const int32_t q0 = face.vertices[0], q1 = face.vertices[1], q2 = face.vertices[2], q3 = face.vertices[3];
    const int32_t e01 = FindEdgePoint(q0, q1), e12 = FindEdgePoint(q1, q2);
    const int32_t e23 = FindEdgePoint(q2, q3), e30 = FindEdgePoint(q3, q0);
    // The bits 1, 2, 4 and 8 follow the edges q0q1, q1q2, q2q3 and q3q0, so the cases for the same
    // number of points are mostly one pattern turned around the quad.
    const int mask = (e01 >= 0 ? 1 : 0) | (e12 >= 0 ? 2 : 0) | (e23 >= 0 ? 4 : 0) | (e30 >= 0 ? 8 : 0);
    auto tri = [&](int32_t p0, int32_t p1, int32_t p2) { AppendOrientedTriangle(p0, p1, p2, n, g); };
    auto quad = [&](int32_t p0, int32_t p1, int32_t p2, int32_t p3) { AppendOrientedQuad(p0, p1, p2, p3, n, g); };
    switch (mask) {
    case 0:
        quad(q0, q1, q2, q3);
        break;
    // One point: three triangles fan out from it to the other corners.
    case 1:
        tri(q3, e01, q2), tri(q3, q0, e01), tri(e01, q1, q2);
        break;
    case 2:
        tri(q0, e12, q3), tri(q0, q1, e12), tri(e12, q2, q3);
        break;
    case 4:
        tri(q1, e23, q0), tri(q1, q2, e23), tri(e23, q3, q0);
        break;
    case 8:
        tri(q2, e30, q1), tri(q2, q3, e30), tri(e30, q0, q1);
        break;
    // Points on two adjoining edges: the corner between them is cut off, and three triangles fill
    // the rest.
    case 1 | 2:
        tri(e01, q1, e12), tri(e12, q2, q3), tri(q3, q0, e01), tri(e01, e12, q3);
        break;
    case 2 | 4:
        tri(e12, q2, e23), tri(e23, q3, q0), tri(q0, q1, e12), tri(e12, e23, q0);
        break;
    case 4 | 8:
        tri(e23, q3, e30), tri(e30, q0, q1), tri(q1, q2, e23), tri(e23, e30, q1);
        break;
    case 8 | 1:
        tri(e30, q0, e01), tri(e01, q1, q2), tri(q2, q3, e30), tri(e30, e01, q2);
        break;
    // Points on opposite edges: joining them leaves two quads.
    case 1 | 4:
        quad(q0, e01, e23, q3), quad(e01, q1, q2, e23);
        break;
    case 2 | 8:
        quad(e30, q0, q1, e12), quad(q3, e30, e12, q2);
        break;
    // Three points: two corners are cut off, a triangle joins the points, and a quad remains along
    // the edge without one.
    case 1 | 2 | 4:
        tri(e01, q1, e12), tri(e12, q2, e23), tri(e01, e12, e23), quad(q0, e01, e23, q3);
        break;
    case 2 | 4 | 8:
        tri(e12, q2, e23), tri(e23, q3, e30), tri(e12, e23, e30), quad(q0, q1, e12, e30);
        break;
    case 1 | 4 | 8:
        tri(e23, q3, e30), tri(e30, q0, e01), tri(e23, e30, e01), quad(e01, q1, q2, e23);
        break;
    case 1 | 2 | 8:
        tri(e30, q0, e01), tri(e01, q1, e12), tri(e30, e01, e12), quad(q3, e30, e12, q2);
        break;
    default:
        tri(e01, q1, e12), tri(e12, q2, e23), tri(e23, q3, e30), tri(e30, q0, e01), quad(e01, e12, e23, e30);
        break;
    }
}

// Faces away from the region go through here as well; triangles_ and faces_ start empty, so a face
// not appended would be missing from the result.
void QorMeshSubdivider::FacePass() {
    const std::vector<QorPolyFace>& faces = input_->GetFaces();
    for (size_t f = 0; f < faces.size(); ++f) {
        if (allFaces_ || faceMark_[f] != 0)
            AppendRegionFace(faces[f]);
        else
            AppendCutFace(faces[f]);
        if (QorCancel::IsCancelRequested()) {
            cancelled_ = true;
            return;
        }
    }
}

// --- Relinking ---

void QorMeshSubdivider::Relink(QorSurfacePolygonal& result, const std::vector<int32_t>& candidates) const {
    // Sorted by x, so that only candidates within the distance along x are compared.
    const std::vector<QorPolyVertex>& vertices = result.GetVertices();
    auto x = [&](int32_t i) { return vertices[static_cast<size_t>(i)].position.x; };
    // A point that is not a finite number is near nothing, and would break the sort's ordering.
    std::vector<int32_t> order;
    for (int32_t candidate : candidates) {
        const QorVector& p = vertices[static_cast<size_t>(candidate)].position;
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            order.push_back(candidate);
    }
    // Equal x falls back to the index, which makes the order, and with it the order of linking,
    // the same on every run.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return x(a) < x(b) || (x(a) == x(b) && a < b); });
    for (size_t i = 0; i < order.size(); ++i) {
        // Because of the sort, the first candidate too far away along x ends the search for this
        // one.
        for (size_t j = i + 1; j < order.size() && x(order[j]) - x(order[i]) <= kRelinkDistance; ++j) {
            const int32_t a = std::min(order[i], order[j]);
            const int32_t b = std::max(order[i], order[j]);
            const double distance = QorVector::Subtract(vertices[static_cast<size_t>(a)].position,
                                                        vertices[static_cast<size_t>(b)].position)
                                        .Length();
            // Nearness in x is just a filter; the full distance decides. Pairs already joined
            // through an earlier link are left alone.
            if (distance <= kRelinkDistance && !result.AreVerticesLinked(a, b))
                result.LinkVertices(a, b);
        }
    }
}

// --- The step ---

QorSurfacePolygonal* QorMeshSubdivider::Subdivide(const QorSurfacePolygonal& surface, double weight, bool useFacesEdges,
                                                  bool freezeContour, bool recomputeNormals, bool allFaces) {
    // A request left over from an earlier run would otherwise stop this one at its first check.
    QorCancel::Clear();
    weight_ = weight;
    useFacesEdges_ = useFacesEdges;
    freezeContour_ = freezeContour;
    recomputeNormals_ = recomputeNormals;
    allFaces_ = allFaces;
    cancelled_ = false;
    // The passes read the caller's surface through this pointer, so it must stay unchanged until
    // the call returns.
    input_ = &surface;
    inputVertexCount_ = surface.GetVertexCount();
    // Too little to subdivide; the caller still gets a surface of its own, as on the other ways
    // out.
    if (inputVertexCount_ < 3 || surface.GetTriangleCount() == 0 || surface.GetFaceCount() == 0) {
        Reset();
        return surface.Clone();
    }

    // The edges are built here from the triangles and faces, which gives the stored arrays when
    // they are up to date and the right ones when they are not.
    QorSurfacePolygonal edges(nullptr);
    edges.GetTriangles() = surface.GetTriangles();
    edges.GetFaces() = surface.GetFaces();
    edges.BuildEdges();
    triangleEdges_ = std::move(edges.GetTriangleEdges());
    faceEdges_ = std::move(edges.GetFaceEdges());

    vertexMark_.assign(static_cast<size_t>(inputVertexCount_), 0);
    faceMark_.assign(static_cast<size_t>(surface.GetFaceCount()), 0);
    triangleEdgeMark_.assign(triangleEdges_.size(), 0);
    if (!allFaces_)
        MarkRegion();

    // An edge gets at most one point, so the vertex count cannot exceed vertices plus triangle
    // edges. Five faces are the most a cut produces: four triangles and a quad, for a quad with
    // points on all four edges.
    QorLargePages::Reserve(vertices_, 2 * (static_cast<size_t>(inputVertexCount_) + triangleEdges_.size()));
    vertices_.assign(surface.GetVertices().begin(), surface.GetVertices().end());
    QorLargePages::Reserve(triangles_, 4 * static_cast<size_t>(surface.GetTriangleCount()));
    QorLargePages::Reserve(faces_, 5 * static_cast<size_t>(surface.GetFaceCount()));

    BuildEdgeUse();
    BuildAdjacency(triangleEdges_, inputVertexCount_, triangleAdjacency_);
    BuildAdjacency(faceEdges_, inputVertexCount_, faceAdjacency_);
    // -1 means that a point is still to be made, and without a region that holds for each triangle
    // edge.
    triangleAdjacency_.edgePoint.assign(triangleAdjacency_.neighbour.size(), -1);
    if (!allFaces_) {
        // Slot order follows the edge array, so the edge of every slot is found by walking it again.
        std::vector<int32_t> filled(static_cast<size_t>(inputVertexCount_), 0);
        for (size_t e = 0; e < triangleEdges_.size(); ++e) {
            for (int end = 0; end < 2; ++end) {
                const int32_t a = triangleEdges_[e].vertices[end];
                const size_t slot = static_cast<size_t>(triangleAdjacency_.offset[static_cast<size_t>(a)] +
                                                        filled[static_cast<size_t>(a)]++);
                // -2 keeps the edge pass away from edges outside the region.
                if (triangleEdgeMark_[e] == 0)
                    triangleAdjacency_.edgePoint[slot] = -2;
            }
        }
    }

    if (QorCancel::IsCancelRequested())
        cancelled_ = true;
    if (!cancelled_)
        VertexPass();
    if (!cancelled_)
        EdgePass();
    if (!cancelled_)
        FacePass();

    std::vector<int32_t> candidates;
    // MakeEdgePoint marks a seam point by linking it to itself. The marks are collected and
    // cleared here, before the vertices go to the result, since Relink sets up the real links.
    for (size_t i = 0; i < vertices_.size(); ++i) {
        if (vertices_[i].next == static_cast<int32_t>(i)) {
            candidates.push_back(static_cast<int32_t>(i));
            vertices_[i].next = -1;
        }
    }

    QorSurfacePolygonal* result = nullptr;
    if (!cancelled_) {
        // Allocated here and returned as a bare pointer: the caller has to delete it.
        result = new QorSurfacePolygonal(surface.GetSurfaceInfoList());
        result->SetOwnerObjectId(surface.GetOwnerObjectId());
        result->SetSurfaceInfoId(surface.GetSurfaceInfoId());
        // Moving keeps the order of the vertices, so the indices in candidates stay valid for the
        // result.
        result->GetVertices() = std::move(vertices_);
        result->GetTriangles() = std::move(triangles_);
        result->GetFaces() = std::move(faces_);
        // New faces carry the group number of the face they came from, so the groups must be the
        // same as in the input.
        for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
            *result->GetGroup(g) = *surface.GetGroup(g);
        result->BuildTriangleEdges();
        result->BuildFaceEdges();
        // Without this the vertices keep the normals the passes blended from the input.
        if (recomputeNormals_) {
            result->ComputeTriangleNormals();
            result->ComputeVertexNormals();
        }
        // Links come before averaging, which works on linked vertices; the other way round the new
        // seam points would be left out.
        Relink(*result, candidates);
        result->AverageLinkedVertices();
    }
    // cancelled_ is not touched by Reset, so the test below still sees how the run ended.
    Reset();

    if (cancelled_) {
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->PostStatusText("Subdividing canceled.", 2);
        return surface.Clone();
    }
    return result;
}
