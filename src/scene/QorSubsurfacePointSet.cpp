/*
 * Turns a triangle list into a linked surface, scatters points on it and sorts points into a tree
 * for range queries and summed light. Init must come first: it fills the vertices, neighbour links
 * and edge rotations that placement and relaxation read, and InitFromMesh ends in it after
 * welding. PlaceSamples then fills the sample list, and Relax moves those samples using a
 * temporary octree and the neighbour links. A sample refers to its triangle by index, so relaxing
 * needs the same triangle list the sample was placed on. The octree functions are static and work
 * on samples the caller owns; Aggregate needs the irradiance filled in beforehand. The sign of a
 * sample's area is shared state: Move makes it negative to freeze the sample, Relax skips such
 * samples, and Aggregate makes it positive again.
 */
#include "scene/QorSubsurfacePointSet.h"

#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "scene/QorSurfaceMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Points carry w = 1 and the differences from Sub carry w = 0, so a matrix's translation acts on
// the first and not on the second.
QorVector Point(const float p[3]) {
    return {p[0], p[1], p[2], 1.0};
}

void Store(float out[3], const QorVector& v) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

QorVector Sub(const QorVector& a, const QorVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0};
}

QorVector AddScaled(const QorVector& a, const QorVector& d, double s) {
    return {a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, 1.0};
}

// The rotation about the axis by the angle that brings the direction `from` onto `to`: of the two
// senses of the angle, the one whose image of `from` lies nearer `to`, so the unfolding never
// depends on the handedness of the rotation helper.
QorMatrix Hinge(const QorVector& axis, const QorVector& from, const QorVector& to) {
    double c = QorVector::Dot(from, to);
    // Rounding can push the dot product of two unit normals past 1, where acos has no value. The
    // scaling also means that coplanar neighbours (c = 1) get a turn of about 0.026 degrees
    // instead of 0, one reason Move projects a point back onto the plane after rotating it.
    if (std::fabs(c) >= 1.0)
        c *= 0.9999999;
    const double angle = std::acos(c) * 180.0 / QorMath::kPi;
    const QorMatrix plus = MatrixRotationAxis(axis, angle);
    const QorMatrix minus = MatrixRotationAxis(axis, -angle);
    const QorVector a = QorMatrix::Transform(plus, from);
    const QorVector b = QorMatrix::Transform(minus, from);
    return Sub(a, to).Length() <= Sub(b, to).Length() ? plus : minus;
}

// (x > c) + 2 (y > c) + 4 (z > c): a coordinate on the centre goes to the lower half.
int Octant(const QorSubsurfaceSample& s, const QorVector& c) {
    return (s.position[0] > c.x ? 1 : 0) + (s.position[1] > c.y ? 2 : 0) + (s.position[2] > c.z ? 4 : 0);
}

// Builds the subtree over order[begin, end) and returns its node index, or -1 for an empty range,
// so no node without samples is created. A node is appended before its children, which puts the
// root at index 0. The depth limit ends the recursion for coincident samples: nine at one position
// never separate, and become one leaf at depth 24.
int32_t BuildNode(QorSubsurfaceOctree& octree, const QorSubsurfaceSample* samples, int32_t begin, int32_t end,
                  const QorVector& minimum, const QorVector& maximum, int32_t depth, std::vector<int32_t>& scratch) {
    const int32_t n = end - begin;
    if (n <= 0)
        return -1;
    // The index is kept, not a reference: the recursive calls append to the same vector and may
    // move its storage.
    const auto index = static_cast<int32_t>(octree.nodes.size());
    octree.nodes.emplace_back();
    if (n <= QorSubsurfaceOctree::kLeafSize || depth >= QorSubsurfaceOctree::kMaxDepth) {
        octree.nodes.back().first = begin;
        octree.nodes.back().count = n;
        return index;
    }
    // The negative count is what IsInner tests; it has to be set on every node that gets children.
    octree.nodes.back().count = -1;
    const QorVector centre{(minimum.x + maximum.x) * 0.5, (minimum.y + maximum.y) * 0.5, (minimum.z + maximum.z) * 0.5,
                           1.0};
    int32_t counts[8] = {};
    for (int32_t i = begin; i < end; ++i)
        ++counts[Octant(samples[octree.order[static_cast<size_t>(i)]], centre)];
    // Counting sort by octant, so that each child owns one contiguous run of the order. With begin
    // 10 and counts 3, 0, 2 the starts are 10, 13, 13, 15: child 1 gets the empty range 13..13 and
    // so becomes -1.
    int32_t starts[9];
    starts[0] = begin;
    for (int k = 0; k < 8; ++k)
        starts[k + 1] = starts[k] + counts[k];
    int32_t fill[8];
    std::copy(starts, starts + 8, fill);
    // One buffer as long as the whole order serves all levels, so the absolute positions in fill
    // can index it directly. Sharing it is possible because its contents are copied back before
    // the children are built.
    scratch.resize(octree.order.size());
    for (int32_t i = begin; i < end; ++i) {
        const int32_t s = octree.order[static_cast<size_t>(i)];
        scratch[static_cast<size_t>(fill[Octant(samples[s], centre)]++)] = s;
    }
    std::copy(scratch.begin() + begin, scratch.begin() + end, octree.order.begin() + begin);
    for (int k = 0; k < 8; ++k) {
        QorVector lo;
        QorVector hi;
        QorSubsurfaceOctree::ChildBox(k, minimum, maximum, lo, hi);
        const int32_t child = BuildNode(octree, samples, starts[k], starts[k + 1], lo, hi, depth + 1, scratch);
        octree.nodes[static_cast<size_t>(index)].children[k] = child;
    }
    return index;
}

} // namespace

// Must split at the same midpoint, with the same bits, as BuildNode and Octant. Nodes do not store
// their boxes, so a query rebuilds them on the way down from the root box. For x from 0 to 4,
// child 0 covers 0..2 and child 1 covers 2..4; a sample at x = 2 is filed under child 0.
void QorSubsurfaceOctree::ChildBox(int k, const QorVector& minimum, const QorVector& maximum, QorVector& childMinimum,
                                   QorVector& childMaximum) {
    const QorVector c{(minimum.x + maximum.x) * 0.5, (minimum.y + maximum.y) * 0.5, (minimum.z + maximum.z) * 0.5, 1.0};
    childMinimum = {(k & 1) ? c.x : minimum.x, (k & 2) ? c.y : minimum.y, (k & 4) ? c.z : minimum.z, 1.0};
    childMaximum = {(k & 1) ? maximum.x : c.x, (k & 2) ? maximum.y : c.y, (k & 4) ? maximum.z : c.z, 1.0};
}

// The direction is opposite to the right-hand rule for A, B, C: the corners (0,0,0), (1,0,0),
// (0,1,0) give (0,0,-1). Init's edge planes depend on this, since with this sign normal x edge
// points out of the triangle.
QorVector QorSubsurfacePointSet::TriangleNormal(const QorVector& a, const QorVector& b, const QorVector& c) {
    QorVector n = QorVector::Cross(Sub(c, b), Sub(b, a)).Normalized();
    n.w = 0.0;
    return n;
}

// Works from side lengths alone, so the result ignores the winding: sides 3, 4, 5 give s = 6 and
// sqrt(6 * 3 * 2 * 1) = 6.
double QorSubsurfacePointSet::HeronArea(const QorVector& a, const QorVector& b, const QorVector& c) {
    const double x = Sub(b, a).Length();
    const double y = Sub(c, b).Length();
    const double z = Sub(a, c).Length();
    const double s = (x + y + z) * 0.5;
    // Rounding can leave a flat triangle's product a hair below zero.
    return std::sqrt(std::max(0.0, s * (s - x) * (s - y) * (s - z)));
}

// --- Set-up ---

void QorSubsurfacePointSet::Init(const std::vector<QorVector>& vertices,
                                 const std::vector<std::array<int32_t, 3>>& triangles, const QorMatrix& matrix) {
    // Samples from an earlier placement are not dropped here; their triangle indices still refer
    // to the previous triangle list until PlaceSamples replaces them.
    Clear();
    vertices_.reserve(vertices.size());
    for (const QorVector& v : vertices)
        vertices_.push_back(QorMatrix::Transform(matrix, QorVector(v.x, v.y, v.z, 1.0)));
    const auto vertexCount = static_cast<int32_t>(vertices_.size());

    for (const auto& corners : triangles) {
        // Leaving out a triangle shifts the later ones down, so a sample's triangle index refers
        // to triangles_ and not to the list passed in.
        if (std::any_of(corners.begin(), corners.end(), [&](int32_t i) { return i < 0 || i >= vertexCount; }))
            continue;
        QorSubsurfaceTriangle t;
        for (int k = 0; k < 3; ++k)
            t.vertices[k] = corners[static_cast<size_t>(k)];
        const QorVector& a = vertices_[static_cast<size_t>(t.vertices[0])];
        const QorVector& b = vertices_[static_cast<size_t>(t.vertices[1])];
        const QorVector& c = vertices_[static_cast<size_t>(t.vertices[2])];
        t.normal = TriangleNormal(a, b, c);
        t.area = HeronArea(a, b, c);
        // Written as a negation so that an area that is not a number is rejected as well.
        if (!(t.area > 0.0) || t.normal.Length() == 0.0)
            continue;
        const QorVector* w[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            const QorVector edge = Sub(*w[(k + 1) % 3], *w[k]);
            // Dot(plane, x) + offset is 0 on the edge, negative on the triangle's side and
            // positive beyond it. Move relies on that sign to tell how far a target lies outside.
            QorVector plane = QorVector::Cross(t.normal, edge).Normalized();
            plane.w = 0.0;
            t.edgeNormals[k] = plane;
            t.edgeOffsets[k] = -QorVector::Dot(plane, *w[k]);
        }
        triangles_.push_back(t);
    }

    // Adjacency through an open-addressed table of edges keyed by their sorted vertex pair.
    const size_t count = triangles_.size();
    struct Entry {
        int32_t a = -1, b = -1, first = -1, second = -1;
    };
    // There are at most three distinct edges per triangle, so nine slots each keep the table at
    // most a third full, and the probing below always meets a free slot or its own edge.
    std::vector<Entry> table(std::max<size_t>(9 * count, 1));
    for (size_t t = 0; t < count; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t u = triangles_[t].vertices[k];
            const int32_t v = triangles_[t].vertices[(k + 1) % 3];
            const int32_t a = std::min(u, v);
            const int32_t b = std::max(u, v);
            size_t slot = static_cast<size_t>((static_cast<int64_t>(a) * 1171 + static_cast<int64_t>(b) * 7351) %
                                              static_cast<int64_t>(table.size()));
            for (;;) {
                Entry& e = table[slot];
                if (e.a < 0) {
                    e = {a, b, static_cast<int32_t>(t), -1};
                    break;
                }
                // An edge used by more than two triangles keeps the first and the last one met;
                // those in between stay unlinked across it.
                if (e.a == a && e.b == b) {
                    e.second = static_cast<int32_t>(t);
                    break;
                }
                slot = (slot + 1) % table.size();
            }
        }
    }
    // Compares sorted pairs, because two triangles sharing an edge may run along it in opposite
    // directions or in the same one.
    auto link = [&](int32_t t, int32_t a, int32_t b, int32_t other) {
        QorSubsurfaceTriangle& tri = triangles_[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t u = tri.vertices[k];
            const int32_t v = tri.vertices[(k + 1) % 3];
            if (std::min(u, v) == a && std::max(u, v) == b)
                tri.neighbours[k] = other;
        }
    };
    // An edge seen by only one triangle is a border: its neighbour stays -1, which Move treats as
    // the end of the surface.
    for (const Entry& e : table) {
        if (e.a < 0 || e.second < 0 || e.first == e.second)
            continue;
        link(e.first, e.a, e.b, e.second);
        link(e.second, e.a, e.b, e.first);
    }

    // Runs after all links are set, since each hinge needs the neighbour's normal. It turns the
    // neighbour's plane into this triangle's plane; the neighbour holds its own hinge for the
    // opposite direction.
    for (QorSubsurfaceTriangle& t : triangles_) {
        for (int k = 0; k < 3; ++k) {
            if (t.neighbours[k] < 0)
                continue;
            const QorVector& from = vertices_[static_cast<size_t>(t.vertices[k])];
            const QorVector& to = vertices_[static_cast<size_t>(t.vertices[(k + 1) % 3])];
            QorVector axis = Sub(to, from).Normalized();
            axis.w = 0.0;
            t.hinges[k] = Hinge(axis, triangles_[static_cast<size_t>(t.neighbours[k])].normal, t.normal);
        }
    }
    totalArea_ = 0.0;
    for (const QorSubsurfaceTriangle& t : triangles_)
        totalArea_ += t.area;
}

void QorSubsurfacePointSet::InitFromMesh(const QorSurfaceMesh& mesh) {
    const std::vector<QorMeshTriangle>& source = mesh.GetTriangles();
    // Each source triangle brings its own three corners, so corner i belongs to triangle i / 3.
    // Without welding no two triangles would share a vertex index, and Init would find no
    // neighbours.
    const size_t corners = source.size() * 3;
    std::vector<QorVector> points(corners);
    for (size_t i = 0; i < corners; ++i) {
        const double* p = source[i / 3].positions[i % 3];
        points[i] = {p[0], p[1], p[2], 1.0};
    }
    // Weld: walk the corners by x and join those within the tolerance on every axis.
    std::vector<int32_t> byX(corners);
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) { return points[a].x < points[b].x; });
    std::vector<int32_t> vertexOf(corners, -1);
    std::vector<QorVector> vertices;
    for (size_t i = 0; i < corners; ++i) {
        const int32_t c = byX[i];
        if (vertexOf[c] >= 0)
            continue;
        const auto vertex = static_cast<int32_t>(vertices.size());
        vertices.push_back(points[c]);
        vertexOf[c] = vertex;
        // The sorting lets the scan stop at the first corner too far away in x. Distance is
        // measured from the corner that opened the vertex, not from the last one joined: corners
        // at x = 0, 0.8e-14 and 1.6e-14 give two vertices, the third starting its own.
        for (size_t j = i + 1; j < corners && points[byX[j]].x - points[c].x <= kWeldTolerance; ++j) {
            const int32_t d = byX[j];
            if (vertexOf[d] < 0 && std::fabs(points[d].y - points[c].y) <= kWeldTolerance &&
                std::fabs(points[d].z - points[c].z) <= kWeldTolerance)
                vertexOf[d] = vertex;
        }
    }
    std::vector<std::array<int32_t, 3>> triangles;
    triangles.reserve(source.size());
    for (size_t t = 0; t < source.size(); ++t) {
        std::array<int32_t, 3> tri = {vertexOf[3 * t], vertexOf[3 * t + 1], vertexOf[3 * t + 2]};
        const QorVector n = TriangleNormal(points[3 * t], points[3 * t + 1], points[3 * t + 2]);
        const float(*normals)[3] = source[t].normals;
        // The sign against the sum of the three corner normals decides the side. Swapping two
        // corners reverses the cross product when Init computes the normal again; a sum of exactly
        // 0 keeps the winding as it is.
        const double facing = n.x * (normals[0][0] + normals[1][0] + normals[2][0]) +
                              n.y * (normals[0][1] + normals[1][1] + normals[2][1]) +
                              n.z * (normals[0][2] + normals[1][2] + normals[2][2]);
        // The samples' normals face where the mesh's shading normals do.
        if (facing < 0.0)
            std::swap(tri[1], tri[2]);
        triangles.push_back(tri);
    }
    Init(vertices, triangles, MatrixIdentity());
}

// The stored samples keep indices into the emptied list, so Relax returns at once when there are
// no triangles.
void QorSubsurfacePointSet::Clear() {
    vertices_.clear();
    triangles_.clear();
    totalArea_ = 0.0;
}

std::vector<QorSubsurfaceSample> QorSubsurfacePointSet::TakeSamples() {
    std::vector<QorSubsurfaceSample> out;
    // The swap hands over the storage without copying and leaves the set with no samples.
    out.swap(samples_);
    return out;
}

// --- Placement ---

int32_t QorSubsurfacePointSet::PlaceSamples(int32_t count, QorRandom& random) {
    samples_.clear();
    const int32_t s = std::clamp(count, 0, kMaxSamples);
    if (s == 0 || triangles_.empty() || !(totalArea_ > 0.0))
        return 0;
    samples_.reserve(static_cast<size_t>(s));
    // Each sample stands for an equal share of the whole surface, whatever the size of the
    // triangle it falls on.
    const auto area = static_cast<float>(totalArea_ / s);
    double running = 0.0;
    int64_t previous = 0;
    int32_t walked = 0;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const QorSubsurfaceTriangle& t = triangles_[i];
        running += t.area;
        // Shares are taken from the running total, so that fractions carry over to later
        // triangles. Areas 1, 1, 2 with 10 samples give targets 2, 5, 10 and so 2, 3 and 5
        // samples; rounding each triangle down by itself would give 2, 2 and 5, one short. A
        // triangle too small for a sample of its own still adds to the total.
        const auto target = static_cast<int64_t>(static_cast<double>(s) * running / totalArea_);
        const int64_t here = std::min<int64_t>(target, s) - previous;
        previous = std::max(previous, std::min<int64_t>(target, s));
        const QorVector& a = vertices_[static_cast<size_t>(t.vertices[0])];
        const QorVector& b = vertices_[static_cast<size_t>(t.vertices[1])];
        const QorVector& c = vertices_[static_cast<size_t>(t.vertices[2])];
        for (int64_t k = 0; k < here; ++k) {
            if (ShouldStop())
                return walked;
            double r1 = 0.0;
            double r2 = 0.0;
            // A pair with r1 + r2 > 1 lies in the other half of the parallelogram spanned by the
            // two edges. Drawing again, rather than clamping, keeps points from piling up on edge
            // B-C.
            do {
                r1 = QorMath::Random(random);
                r2 = QorMath::Random(random);
            } while (r1 + r2 > 1.0);
            QorSubsurfaceSample sample;
            const QorVector p{a.x + r1 * (b.x - a.x) + r2 * (c.x - a.x), a.y + r1 * (b.y - a.y) + r2 * (c.y - a.y),
                              a.z + r1 * (b.z - a.z) + r2 * (c.z - a.z), 1.0};
            Store(sample.position, p);
            Store(sample.normal, t.normal);
            sample.area = area;
            sample.triangle = static_cast<int32_t>(i);
            samples_.push_back(sample);
        }
        ++walked;
    }
    return walked;
}

// --- Relaxation ---

QorVector QorSubsurfacePointSet::Unfold(int32_t t, int32_t on, const QorVector& q) const {
    // Lets Relax measure distances within one plane: a neighbour's sample is swung about the
    // shared edge until it lies flat beside triangle t.
    if (on == t)
        return q;
    const QorSubsurfaceTriangle& tri = triangles_[static_cast<size_t>(t)];
    int edge = -1;
    for (int k = 0; k < 3; ++k) {
        if (tri.neighbours[k] == on) {
            edge = k;
            break;
        }
    }
    // The two triangles share no edge, so the rotation is approximated by that of the edge whose
    // midpoint is nearest q, the lower index winning a tie. If that edge is a border there is no
    // rotation to use, and q keeps its straight-line position.
    if (edge < 0) {
        double d[3];
        for (int k = 0; k < 3; ++k) {
            const QorVector& u = vertices_[static_cast<size_t>(tri.vertices[k])];
            const QorVector& v = vertices_[static_cast<size_t>(tri.vertices[(k + 1) % 3])];
            const QorVector mid{(u.x + v.x) * 0.5, (u.y + v.y) * 0.5, (u.z + v.z) * 0.5, 1.0};
            d[k] = Sub(q, mid).Length();
        }
        edge = d[0] <= d[1] && d[0] <= d[2] ? 0 : (d[1] <= d[2] ? 1 : 2);
        if (tri.neighbours[edge] < 0)
            return q;
    }
    // The edge's start lies on the rotation axis. Rotating the offset from it, and adding it back,
    // leaves points on the shared edge where they are.
    const QorVector& w = vertices_[static_cast<size_t>(tri.vertices[edge])];
    const QorVector r = QorMatrix::Transform(tri.hinges[edge], Sub(q, w));
    return {w.x + r.x, w.y + r.y, w.z + r.z, 1.0};
}

// For the corners (0,0), (1,0), (0,1), with area 0.5, the point (-0.1, 0.5) gives 0.25 + 0.3 +
// 0.05 = 0.6 and is outside. A point off the plane also raises the sum, so callers project first.
// The slack is absolute and does not scale with the triangle.
bool QorSubsurfacePointSet::Contains(const QorSubsurfaceTriangle& t, const QorVector& p) const {
    const QorVector& a = vertices_[static_cast<size_t>(t.vertices[0])];
    const QorVector& b = vertices_[static_cast<size_t>(t.vertices[1])];
    const QorVector& c = vertices_[static_cast<size_t>(t.vertices[2])];
    return HeronArea(p, a, b) + HeronArea(p, b, c) + HeronArea(p, c, a) <= t.area + 1e-7;
}

// Slides one sample over the surface by part of its displacement, crossing at most one edge per
// call. It ends inside its own triangle, inside the neighbour, on an edge between them, or where
// it started.
void QorSubsurfacePointSet::Move(QorSubsurfaceSample& sample, const QorVector& displacement) {
    // Keeps the size of the area and sets only its sign, so marking twice does no harm and the
    // share can be recovered later.
    const auto mark = [&sample] { sample.area = -std::fabs(sample.area); };
    const QorVector p = Point(sample.position);
    auto t = sample.triangle;
    const QorSubsurfaceTriangle& tri = triangles_[static_cast<size_t>(t)];
    const QorVector& n = tri.normal;
    // Only a fifth of the push is applied in one pass, and its part along the normal is then
    // removed so that the target stays in the triangle's plane.
    const QorVector q = AddScaled(p, displacement, 0.2);
    const QorVector target = AddScaled(q, n, -QorVector::Dot(Sub(q, p), n));
    const QorVector m = Sub(target, p);
    const double length = m.Length();

    if (!Contains(tri, p)) {
        mark();
        return;
    }
    // A sample with no net push stays put but is not frozen, so later passes may still move it.
    if (!(length > 0.0))
        return;
    const QorVector u = QorVector::Scale(m, 1.0 / length);
    constexpr double kFar = std::numeric_limits<double>::max();
    double along[3];
    int crossing = -1;
    int ahead = 0;
    int behind = 0;
    // Signed distance along u to each edge line; a parallel edge counts as infinitely far ahead.
    // With corners (0,0), (1,0), (0,1), a sample at (0.2, 0.2) moving 0.5 towards -x gets kFar,
    // -0.6 and 0.2, so it crosses edge 2 after 0.2.
    for (int k = 0; k < 3; ++k) {
        const double facing = QorVector::Dot(tri.edgeNormals[k], u);
        along[k] =
            std::fabs(facing) > 1e-14 ? -(QorVector::Dot(tri.edgeNormals[k], p) + tri.edgeOffsets[k]) / facing : kFar;
        ahead += along[k] > 0.0 ? 1 : 0;
        behind += along[k] < 0.0 ? 1 : 0;
        if (along[k] > 1e-14 && along[k] < length && along[k] < kFar && (crossing < 0 || along[k] < along[crossing]))
            crossing = k;
    }
    // From inside a triangle at least one edge line lies behind and one ahead. All three on one
    // side means the sample is outside, and it is frozen.
    if (ahead == 3 || behind == 3) {
        mark();
        return;
    }
    // A point on an edge that moves out over it meets that edge at a distance of about 0, which is
    // no crossing: take the edge the target lies farthest beyond, so the point never leaves the
    // surface.
    if (crossing < 0 && !Contains(tri, target)) {
        double farthest = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double beyond = QorVector::Dot(tri.edgeNormals[k], target) + tri.edgeOffsets[k];
            if (crossing < 0 || beyond > farthest) {
                crossing = k;
                farthest = beyond;
            }
        }
        // This edge was not picked by distance, so its value may be slightly negative or even
        // kFar; the clamp keeps a stop on the edge within the length of the move.
        along[crossing] = std::clamp(along[crossing], 0.0, length);
    }
    QorVector moved = target;
    if (crossing >= 0) {
        const int32_t next = tri.neighbours[crossing];
        // Nothing lies beyond a border edge: the sample stops on it and is frozen, so later passes
        // cannot push it off the surface.
        if (next < 0) {
            moved = AddScaled(p, u, along[crossing]);
            mark();
        } else {
            const QorSubsurfaceTriangle& other = triangles_[static_cast<size_t>(next)];
            // Finds the neighbour's edge that leads back here, because its hinge is the one that
            // turns this plane into the neighbour's.
            for (int j = 0; j < 3; ++j) {
                if (other.neighbours[j] != t)
                    continue;
                const QorVector& w = vertices_[static_cast<size_t>(other.vertices[j])];
                const QorVector r = QorMatrix::Transform(other.hinges[j], Sub(target, w));
                moved = {w.x + r.x, w.y + r.y, w.z + r.z, 1.0};
                break;
            }
            // Removes the small height left by the rotation, which Contains would otherwise count
            // as extra area.
            const QorVector& first = vertices_[static_cast<size_t>(other.vertices[0])];
            moved = AddScaled(moved, other.normal, -QorVector::Dot(Sub(moved, first), other.normal));
            // A long move would land beyond the neighbour, off the surface: it stops on the shared
            // edge instead, inside both triangles, and goes on from there in the next pass.
            if (!Contains(other, moved))
                moved = AddScaled(p, u, along[crossing]);
            t = next;
        }
    }
    // Whatever the path, a move that would end off its triangle (at a corner, over two edges at
    // once) is not made.
    if (!Contains(triangles_[static_cast<size_t>(t)], moved)) {
        moved = p;
        t = sample.triangle;
    }
    Store(sample.position, moved);
    sample.triangle = t;
    // The normal has to follow the triangle, as the sample may have changed to a neighbour with
    // another orientation.
    Store(sample.normal, triangles_[static_cast<size_t>(t)].normal);
}

// Works in two steps: all pushes are computed from the positions as they stood, then the samples
// are moved. Moving within the first loop would make the result depend on sample order and leave
// the octree's boxes out of date. A stop during the first loop changes nothing; a stop during the
// second leaves some samples moved.
void QorSubsurfacePointSet::Relax() {
    const auto count = static_cast<int32_t>(samples_.size());
    if (count < 16 || triangles_.empty())
        return;
    QorSubsurfaceOctree octree;
    BuildOctree(samples_.data(), count, octree);
    // Twice the side of a square holding one sample's share: an area of 4 with 100 samples gives 2
    // * sqrt(0.04) = 0.4. On a flat region that circle covers about 12 shares, enough neighbours
    // to push from all sides.
    const double radius = 2.0 * std::sqrt(totalArea_ / count);
    std::vector<QorVector> displacement(static_cast<size_t>(count), QorVector(0.0, 0.0, 0.0, 0.0));
    std::vector<int32_t> found;
    found.reserve(kResultLimit);
    for (int32_t i = 0; i < count; ++i) {
        if (ShouldStop())
            return;
        const QorSubsurfaceSample& s = samples_[static_cast<size_t>(i)];
        const QorVector p = Point(s.position);
        found.clear();
        FindInRadius(octree, samples_.data(), 0, octree.minimum, octree.maximum, p, radius, found);
        QorVector& d = displacement[static_cast<size_t>(i)];
        for (const int32_t j : found) {
            if (j == i)
                continue;
            const QorSubsurfaceSample& other = samples_[static_cast<size_t>(j)];
            const QorVector q = Unfold(s.triangle, other.triangle, Point(other.position));
            const QorVector away = Sub(p, q);
            const double distance = away.Length();
            // The search compared straight-line distances; unfolding can lengthen them past the
            // radius, so the limit is tested again.
            if (distance < radius && distance >= kMinPairDistance) {
                // Scales the offset to a length of radius - distance, so closer pairs push harder.
                // With radius 0.4 and distance 0.1 the factor is 3 and the push 0.3, of which Move
                // applies 0.06.
                const double push = (radius - distance) / distance;
                d = {d.x + away.x * push, d.y + away.y * push, d.z + away.z * push, 0.0};
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (ShouldStop())
            return;
        QorSubsurfaceSample& s = samples_[static_cast<size_t>(i)];
        // Frozen samples no longer move, but they were in the search above and still push the
        // others away.
        if (s.area >= 0.0f)
            Move(s, displacement[static_cast<size_t>(i)]);
    }
}

void QorSubsurfacePointSet::RelaxPasses(int32_t passes) {
    for (int32_t i = 0; i < passes && !ShouldStop(); ++i)
        Relax();
}

// --- Octree ---

void QorSubsurfacePointSet::BuildOctree(const QorSubsurfaceSample* samples, int32_t count,
                                        QorSubsurfaceOctree& octree) {
    octree.nodes.clear();
    octree.order.clear();
    if (samples == nullptr || count <= 0) {
        octree.minimum = octree.maximum = QorVector(0.0, 0.0, 0.0, 1.0);
        return;
    }
    // The box starts from the first sample rather than from the origin, so it encloses the
    // positions tightly wherever they lie.
    QorVector lo = Point(samples[0].position);
    QorVector hi = lo;
    for (int32_t i = 1; i < count; ++i) {
        const QorVector p = Point(samples[i].position);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 1.0};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 1.0};
    }
    octree.minimum = lo;
    octree.maximum = hi;
    octree.order.resize(static_cast<size_t>(count));
    std::iota(octree.order.begin(), octree.order.end(), 0);
    octree.nodes.reserve(static_cast<size_t>(count / 4 + 1));
    std::vector<int32_t> scratch;
    BuildNode(octree, samples, 0, count, lo, hi, 0, scratch);
}

// The box passed in must be the node's own, so a search from node 0 starts with the octree's
// minimum and maximum. Results are appended, and the caller empties the list between queries.
void QorSubsurfacePointSet::FindInRadius(const QorSubsurfaceOctree& octree, const QorSubsurfaceSample* samples,
                                         int32_t node, const QorVector& minimum, const QorVector& maximum,
                                         const QorVector& point, double radius, std::vector<int32_t>& results) {
    if (node < 0 || node >= static_cast<int32_t>(octree.nodes.size()))
        return;
    // Skips a subtree whose box, grown by the radius, misses the point. The test is generous at
    // the corners, so the leaves still compare true distances.
    if (!(minimum.x - radius < point.x && point.x < maximum.x + radius && minimum.y - radius < point.y &&
          point.y < maximum.y + radius && minimum.z - radius < point.z && point.z < maximum.z + radius))
        return;
    const QorSubsurfaceNode& n = octree.nodes[static_cast<size_t>(node)];
    if (!n.IsInner()) {
        // A leaf above the depth limit adds at most 8, taking 3999 to no more than 4007. The
        // second limit in the loop therefore matters only for leaves at kMaxDepth, which can hold
        // many more samples.
        if (results.size() > 3999)
            return;
        const double r2 = radius * radius;
        for (int32_t i = 0; i < n.count && results.size() < static_cast<size_t>(kResultLimit); ++i) {
            const int32_t s = octree.order[static_cast<size_t>(n.first + i)];
            const QorVector d = Sub(Point(samples[s].position), point);
            if (d.x * d.x + d.y * d.y + d.z * d.z < r2)
                results.push_back(s);
        }
        return;
    }
    for (int k = 0; k < 8; ++k) {
        if (n.children[k] < 0)
            continue;
        QorVector lo;
        QorVector hi;
        QorSubsurfaceOctree::ChildBox(k, minimum, maximum, lo, hi);
        FindInRadius(octree, samples, n.children[k], lo, hi, point, radius, results);
    }
}

void QorSubsurfacePointSet::Aggregate(QorSubsurfaceOctree& octree, QorSubsurfaceSample* samples, int32_t node) {
    if (node < 0 || node >= static_cast<int32_t>(octree.nodes.size()))
        return;
    double area = 0.0;
    double irradiance[3] = {0.0, 0.0, 0.0};
    double position[3] = {0.0, 0.0, 0.0};
    double weights = 0.0;
    auto add = [&](double a, const float e[3], const float p[3]) {
        area += a;
        // Bright entries pull the position towards themselves. The floor keeps the divisor above
        // zero, so a node without any light gets the plain average of its entries' positions.
        const double w = std::max(static_cast<double>(e[0]) + e[1] + e[2], 1e-7);
        weights += w;
        for (int c = 0; c < 3; ++c) {
            // Weighting by area makes the stored value a mean: areas 1 and 3 with values 4 and 0
            // give (1 * 4 + 3 * 0) / 4 = 1.
            irradiance[c] += a * e[c];
            position[c] += w * p[c];
        }
    };
    if (octree.nodes[static_cast<size_t>(node)].IsInner()) {
        for (int k = 0; k < 8; ++k) {
            const int32_t child = octree.nodes[static_cast<size_t>(node)].children[k];
            if (child < 0)
                continue;
            // The child is finished first, since its area, mean irradiance and position are what
            // gets added here. Multiplying its mean by its area restores its sum, so the
            // irradiance comes out as if taken over the samples directly.
            Aggregate(octree, samples, child);
            const QorSubsurfaceNode& c = octree.nodes[static_cast<size_t>(child)];
            add(c.area, c.irradiance, c.position);
        }
    } else {
        const QorSubsurfaceNode& n = octree.nodes[static_cast<size_t>(node)];
        for (int32_t i = 0; i < n.count; ++i) {
            QorSubsurfaceSample& s = samples[octree.order[static_cast<size_t>(n.first + i)]];
            // Undoes the freezing mark before summing; a negative share would subtract from the
            // node's area and light.
            s.area = std::fabs(s.area);
            add(s.area, s.irradiance, s.position);
        }
    }
    QorSubsurfaceNode& n = octree.nodes[static_cast<size_t>(node)];
    n.area = static_cast<float>(area);
    for (int c = 0; c < 3; ++c) {
        // The division by area is guarded, as the shares may all be zero. The one by weights needs
        // no guard because BuildNode creates no node without samples, and each entry weighs at
        // least 1e-7.
        n.irradiance[c] = area > 0.0 ? static_cast<float>(irradiance[c] / area) : 0.0f;
        n.position[c] = static_cast<float>(position[c] / weights);
    }
}
