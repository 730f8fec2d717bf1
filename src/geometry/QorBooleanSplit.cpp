/*
 * Cuts one triangle mesh along the lines where a second mesh crosses it, then carries the second
 * mesh's cut points over onto the first one's cut edges. SplitByMesh finds candidate pairs through
 * the other mesh's grid or box tree, IntersectTriangles gives the crossing line and each
 * triangle's interval on it, and SplitTriangle replaces the crossed triangle with smaller ones.
 * SplitEdgeNeighbours then splits triangles that share a border edge which gained a vertex.
 * Replaced triangles stay in the array flagged removed, and pieces are appended behind them.
 * ShareCutVertices relies on firstCutVertex_ of both meshes, which SplitByMesh sets, so the
 * cutting has to come first.
 */
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "geometry/QorVectorAxis.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Lower limit for determinants, squared-length products and interval lengths; below it a
// configuration is treated as degenerate rather than divided by.
constexpr double kTiny = 1e-14;
// The general tolerance: a distance when points, planes and unit-direction line parameters are
// compared, but a fraction of the edge when it bounds the edge parameter s.
constexpr double kNear = 1e-7;
// Equals 1 + kNear, so an edge accepts s from -0.0000001 to 1.0000001 and a line through a corner
// is not lost to rounding between the two edges that meet there.
constexpr double kEdgeHigh = 1.0000001;

// Closest approach of the edge line (corner + s U) and the line (point + t V): false when parallel.
bool EdgeParameters(const QorVector& corner, const QorVector& u, const QorVector& point, const QorVector& v, double& s,
                    double& t) {
    // Minimises the distance between the two lines by solving a 2x2 system in s and t. With corner
    // (0,0,0), U (2,0,0), point (1,-1,0) and V (0,1,0), f is 4, s is 0.5 and t is 1; both lines
    // then give (1,0,0).
    const QorVector w = QorVector::Subtract(corner, point);
    const double uu = QorVector::Dot(u, u), vv = QorVector::Dot(v, v), uv = QorVector::Dot(u, v);
    const double vw = QorVector::Dot(v, w), uw = QorVector::Dot(u, w);
    const double f = vv * uu - uv * uv;
    // Written as a negated >= so that a NaN determinant is rejected together with a near-zero one.
    // s and t are left unwritten in that case.
    if (!(std::fabs(f) >= kTiny))
        return false;
    s = (uv * vw - vv * uw) / f;
    t = (uu * vw - uv * uw) / f;
    return std::isfinite(s) && std::isfinite(t);
}

// The interval of the line inside the triangle.
bool LineInterval(const QorBooleanTriangle& tri, const QorVector& point, const QorVector& direction,
                  double interval[2]) {
    double s[3], t[3];
    bool counts[3];
    for (int e = 0; e < 3; ++e) {
        const QorVector& a = tri.positions[e];
        const QorVector edge = QorVector::Subtract(tri.positions[(e + 1) % 3], a);
        // EdgeParameters must come first: when it fails, s[e] holds no value and the short circuit
        // keeps it from being read.
        counts[e] = EdgeParameters(a, edge, point, direction, s[e], t[e]) && s[e] >= -kNear && s[e] <= kEdgeHigh;
    }
    // Gathers the smallest and largest t over the edges that were hit. A line through a corner
    // hits three edges, two of them with the same t, so all hits are merged instead of expecting
    // exactly two.
    if (counts[0]) {
        interval[0] = interval[1] = t[0];
        if (counts[1]) {
            interval[0] = std::min(interval[0], t[1]);
            interval[1] = std::max(interval[1], t[1]);
        }
    } else if (counts[1]) {
        interval[0] = interval[1] = t[1];
    } else {
        // With edge 2 as the only possible hit there is at most one point, which cannot make an
        // interval.
        return false;
    }
    if (counts[2]) {
        interval[0] = std::min(interval[0], t[2]);
        interval[1] = std::max(interval[1], t[2]);
    }
    // One hit, or several at the same point, gives a zero-length interval and is refused here.
    return interval[1] - interval[0] >= kTiny;
}

// Bounding-box rejection, widened by kNear so that boxes which merely touch, or miss by rounding,
// still go on to the exact test.
bool Separated(const QorBooleanTriangle& a, const QorBooleanTriangle& b) {
    for (int axis = 0; axis < 3; ++axis) {
        if (QorVectorAxis(b.maximum, axis) + kNear < QorVectorAxis(a.minimum, axis) ||
            QorVectorAxis(b.minimum, axis) - kNear > QorVectorAxis(a.maximum, axis))
            return true;
    }
    return false;
}

// True when all three corners lie more than kNear beyond the plane on the same side. A corner
// within kNear counts for neither side, so a touching or coplanar triangle is not rejected here.
bool OneSide(const QorBooleanTriangle& of, const QorBooleanTriangle& plane) {
    int above = 0, below = 0;
    for (const QorVector& p : of.positions) {
        const double d = QorVector::Dot(plane.normal, p) - plane.offset;
        above += d > kNear ? 1 : 0;
        below += d < -kNear ? 1 : 0;
    }
    return above == 3 || below == 3;
}

} // namespace

// The line comes from the two planes, and each triangle then cuts its own interval out of it; the
// pair crosses if the intervals overlap. The outputs may be partly written before a false return,
// so they are meaningful only after true.
bool QorBooleanOperation::IntersectTriangles(const QorBooleanTriangle& a, const QorBooleanTriangle& b, QorVector& point,
                                             QorVector& direction, double intervalA[2], double intervalB[2]) {
    if (Separated(a, b) || OneSide(a, b) || OneSide(b, a))
        return false;
    direction = QorVector::Cross(a.normal, b.normal);
    const double length = direction.Length();
    // Coplanar and parallel triangles pass the side tests when close together and are dropped
    // here, as their normals define no line.
    if (!(length >= kTiny))
        return false;
    // With unit length, line parameters are distances along the line, which is what lets
    // SplitTriangle compare them with kNear.
    direction = QorVector::Scale(direction, 1.0 / length);
    direction.w = 0.0;
    const double ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    // The axis along which the direction is largest gets coordinate zero. The determinant below
    // is, up to sign, that same component of the unscaled cross product, so this picks the best
    // conditioned of the three possible systems.
    int zero = 2;
    if (ax >= ay && ax >= az)
        zero = 0;
    else if (ay >= ax && ay >= az)
        zero = 1;
    const int u = zero == 0 ? 1 : 0;
    const int v = zero == 2 ? 1 : 2;
    const double a11 = QorVectorAxis(a.normal, u), a12 = QorVectorAxis(a.normal, v);
    const double a21 = QorVectorAxis(b.normal, u), a22 = QorVectorAxis(b.normal, v);
    const double det = a11 * a22 - a12 * a21;
    if (!(std::fabs(det) >= kTiny))
        return false;
    // Cramer's rule for the two plane equations. Normals (0,0,1) and (1,0,0) with offsets 2 and 3
    // give direction (0,1,0), so y is set to zero, det is -1, and the point becomes (3,0,2).
    const double pu = (a.offset * a22 - a12 * b.offset) / det;
    const double pv = (a11 * b.offset - a.offset * a21) / det;
    double coords[3] = {0.0, 0.0, 0.0};
    coords[u] = pu;
    coords[v] = pv;
    point = QorVector(coords[0], coords[1], coords[2], 1.0);
    if (!LineInterval(a, point, direction, intervalA) || !LineInterval(b, point, direction, intervalB))
        return false;
    // Strict comparisons: intervals that share just one end value do not count as crossing.
    return intervalA[0] < intervalB[1] && intervalA[1] > intervalB[0];
}

// Cuts this mesh by the triangles of other; when both are the same object, the mesh is cut by
// itself. The corner lists and the edge map live only for the duration of the call, while
// firstCutVertex_, nearCut_ and budgetExhausted_ remain as results.
void QorBooleanMesh::SplitByMesh(QorBooleanMesh& other) {
    budgetExhausted_ = false;
    // Vertices from this index on are made by cutting. The boundary must be taken before the first
    // split adds a vertex.
    firstCutVertex_ = static_cast<int32_t>(vertices_.size());
    nearCut_.assign(vertices_.size(), 0);
    if (!other.gridBuilt_)
        return;
    // Builds one flat list of triangles per vertex. Counts go one slot ahead so that the running
    // sum turns them into start offsets: counts 2, 1, 3 become 0, 2, 3, 6, and vertex 1 owns the
    // slots from 2 up to, but not including, 3.
    cornerStarts_.assign(static_cast<size_t>(firstCutVertex_) + 1, 0);
    for (const QorBooleanTriangle& t : triangles_)
        if (!t.removed)
            for (const int32_t c : t.corners)
                if (c >= 0 && c < firstCutVertex_)
                    ++cornerStarts_[static_cast<size_t>(c) + 1];
    for (size_t v = 0; v < static_cast<size_t>(firstCutVertex_); ++v)
        cornerStarts_[v + 1] += cornerStarts_[v];
    cornerTriangles_.resize(static_cast<size_t>(cornerStarts_.back()));
    {
        // Write cursors, copied from the starts so that the starts stay intact. Filling in
        // triangle order leaves each vertex's list ascending.
        std::vector<int32_t> at(cornerStarts_.begin(), cornerStarts_.end() - 1);
        for (size_t i = 0; i < triangles_.size(); ++i)
            if (!triangles_[i].removed)
                for (const int32_t c : triangles_[i].corners)
                    if (c >= 0 && c < firstCutVertex_)
                        cornerTriangles_[static_cast<size_t>(at[static_cast<size_t>(c)]++)] = static_cast<int32_t>(i);
    }
    // A positive value tells SplitEdgeNeighbours that the corner lists may be read.
    cornerListed_ = static_cast<int32_t>(triangles_.size());
    // The map starts empty because the triangles present now are found through the corner lists;
    // it only has to serve those added from here on.
    edgeMap_.Clear();
    edgeMap_.Reserve(triangles_.size() / 16 + 1024);
    edgeMapActive_ = true;
    // Fixed from the starting size, while the array it is compared with grows with every piece and
    // keeps the removed triangles too.
    const int64_t budget =
        static_cast<int64_t>(triangles_.size()) * kCutBudgetFactor + static_cast<int64_t>(kCutBudgetExtra);

    const QorBooleanGrid& grid = other.grid_;
    // The tree finds the pairs; they are tried in the order the grid's cells around the triangle
    // list them, which decides the cuts. Triangles entered after the grid's build are listed
    // behind each cell's own, so with those the cells are walked instead.
    const bool byTree = !grid.HasLateEntries() && &other != this;
    const QorBooleanBoxTree* tree = byTree ? &other.GetRayTree() : nullptr;
    if (!byTree)
        other.grid_.BuildCells();
    std::vector<uint64_t> order;
    // Tests one pair and cuts on a hit. A cut may reallocate triangles_, so the line and intervals
    // are held in locals and no triangle reference is used after SplitTriangle.
    auto tryPair = [&](size_t i, int32_t r) {
        const QorBooleanTriangle& other_r = other.triangles_[static_cast<size_t>(r)];
        QorVector point, direction;
        double ia[2], ib[2];
        if (!QorBooleanOperation::IntersectTriangles(triangles_[i], other_r, point, direction, ia, ib))
            return;
        // The corners of a crossed triangle bound no region of the classification.
        for (const int32_t c : triangles_[i].corners)
            if (c >= 0 && c < firstCutVertex_)
                nearCut_[static_cast<size_t>(c)] = 1;
        // Reaching the budget stops the cutting but not the loop: later crossings are still
        // detected and their corners still marked in nearCut_.
        if (static_cast<int64_t>(triangles_.size()) >= budget) {
            budgetExhausted_ = true;
            return;
        }
        SplitTriangle(static_cast<int32_t>(i), point, direction, ia, ib);
    };
    // The size is read anew on each pass, so pieces appended by a split get their own turn against
    // the other mesh. That is how a triangle crossed by several others ends up cut by each of
    // them.
    for (size_t i = 0; i < triangles_.size(); ++i) {
        if (triangles_[i].removed)
            continue;
        QorBooleanGrid::Range range;
        if (!grid.GetCellRange(triangles_[i].minimum, triangles_[i].maximum, range))
            continue;
        if (byTree) {
            // A pair's first cell in the walk over the range (z, then y, then x) is the lowest
            // corner of where the two blocks of cells overlap; within a cell, the lower index.
            order.clear();
            // Valid only while pairs are being collected; the cuts made after the sort can move
            // the array.
            const QorBooleanTriangle& own = triangles_[i];
            tree->ForEachNear(own.minimum, own.maximum, kNear, [&](int32_t r) {
                const QorBooleanTriangle& other_r = other.triangles_[static_cast<size_t>(r)];
                if (other_r.removed || Separated(own, other_r))
                    return;
                const QorBooleanGrid::Span& span = grid.GetSpan(r);
                int32_t first[3];
                for (int a = 0; a < 3; ++a) {
                    // Highest low cell against lowest high cell: a range of 2 to 5 and a span of 4
                    // to 9 meet first at cell 4. Blocks that are disjoint on an axis are skipped,
                    // because the cell walk would not meet that triangle either.
                    first[a] = std::max<int32_t>(range.lo[a], span.lo[a]);
                    if (first[a] > std::min<int32_t>(range.hi[a], span.hi[a]))
                        return;
                }
                // Packs z, y, x and then the triangle index from the high bits down, so a plain
                // integer sort reproduces the walk order. Each cell number has eight bits, so it
                // must stay below 256 or it would spill into the next field.
                order.push_back(uint64_t(first[2]) << 56 | uint64_t(first[1]) << 48 | uint64_t(first[0]) << 40 |
                                static_cast<uint32_t>(r));
            });
            std::sort(order.begin(), order.end());
            for (uint64_t key : order) {
                // Once a cut has replaced the triangle, its remaining pairs are left to the
                // pieces, which the outer loop reaches later.
                if (triangles_[i].removed)
                    break;
                tryPair(i, static_cast<int32_t>(key & 0xFFFFFFFFULL));
            }
            continue;
        }
        bool done = false;
        for (int32_t z = range.lo[2]; z <= range.hi[2] && !done; ++z) {
            for (int32_t y = range.lo[1]; y <= range.hi[1] && !done; ++y) {
                for (int32_t x = range.lo[0]; x <= range.hi[0] && !done; ++x) {
                    done = !grid.ForEachInCell(x, y, z, [&](int32_t r) {
                        if (triangles_[i].removed)
                            return false;
                        // The cells of r and of the range overlap in a box: r is tested in the
                        // box's first cell in this walk's order, the one with the lowest x, y, z.
                        const QorBooleanGrid::Span& span = grid.GetSpan(r);
                        // With a range of 2 to 5 and a span of 4 to 9 the triangle is listed in
                        // cells 4 and 5. Cell 4 equals the span's start and is used; cell 5 equals
                        // neither start and is skipped, so the pair is tried once.
                        if ((x != range.lo[0] && x != span.lo[0]) || (y != range.lo[1] && y != span.lo[1]) ||
                            (z != range.lo[2] && z != span.lo[2]))
                            return true;
                        if (!other.triangles_[static_cast<size_t>(r)].removed)
                            tryPair(i, r);
                        return true;
                    });
                }
            }
        }
    }
    edgeMapActive_ = false;
    edgeMap_.Clear();
    // Must be zero before the lists are released, as SplitEdgeNeighbours would otherwise index
    // into empty vectors when called later. Swapping with a temporary gives the memory back, which
    // clear() need not do.
    cornerListed_ = 0;
    std::vector<int32_t>().swap(cornerStarts_);
    std::vector<int32_t>().swap(cornerTriangles_);
}

// Adds one piece that inherits the face of the triangle it comes from. It does not flag the old
// triangle; the caller does that.
void QorBooleanMesh::ReplaceTriangle(int32_t triangle, int32_t c0, int32_t c1, int32_t c2, int32_t splitTag) {
    AddTriangle(c0, c1, c2, splitTag, triangles_[static_cast<size_t>(triangle)].faceIndex);
}

// Interval a belongs to this triangle and b to the other one, both measured on the same line. The
// triangle is classified twice, by how many ends of the cut lie inside it (k) and by where the
// line crosses its border, and each combination has its own table of pieces. The tables keep the
// corner order, so pieces face the same way as the original.
bool QorBooleanMesh::SplitTriangle(int32_t triangle, const QorVector& point, const QorVector& direction,
                                   const double a[2], const double b[2]) {
    // A copy, since adding pieces can reallocate triangles_; the corner pointer C below points
    // into it.
    const QorBooleanTriangle t = triangles_[static_cast<size_t>(triangle)];
    const double a0 = a[0], a1 = a[1], b0 = b[0], b1 = b[1];
    if (!(a1 - a0 > kTiny))
        return false;
    // Intervals that only touch (the other triangle meets this one at a point of its border) leave
    // nothing to cut: a cut there would only add a second vertex on top of the touching point.
    if (!(std::min(a1, b1) - std::max(a0, b0) > kNear))
        return false;
    // Number of cut ends strictly inside the triangle, also passed on as the tag of the pieces.
    // For a = [0, 10], b = [-1, 12] gives 0, [-1, 4] gives 1 with inner 4, [3, 12] gives 1 with
    // inner 3, and [3, 4] gives 2.
    int k;
    double inner = 0.0;
    // An end of the other triangle closer than kNear to an end of this one is taken as that end:
    // the two ends are one point computed twice, and a second vertex there would leave a sliver
    // that no ray can classify.
    if (b0 < a0 + kNear && b1 > a1 - kNear) {
        k = 0;
    } else if (b0 < a0 + kNear) {
        k = 1;
        inner = b1;
    } else if (b1 > a1 - kNear) {
        k = 1;
        inner = b0;
    } else {
        k = 2;
    }

    bool onLine[3];
    int onCount = 0;
    for (int c = 0; c < 3; ++c) {
        const QorVector rel = QorVector::Subtract(t.positions[c], point);
        // The direction has unit length, so the length of this cross product is the corner's
        // distance from the line.
        onLine[c] = QorVector::Cross(rel, direction).Length() < kNear;
        onCount += onLine[c] ? 1 : 0;
    }
    // With two corners on the line, it runs along an existing edge and there is nothing to divide.
    if (onCount >= 2)
        return false;

    double s[3];
    bool crossed[3];
    for (int e = 0; e < 3; ++e) {
        double tt = 0.0;
        const QorVector edge = QorVector::Subtract(t.positions[(e + 1) % 3], t.positions[e]);
        crossed[e] =
            EdgeParameters(t.positions[e], edge, point, direction, s[e], tt) && s[e] >= -kNear && s[e] <= kEdgeHigh;
    }

    const int32_t* C = t.corners;
    auto data = [&](int32_t v) { return GetVertex(v).vertex; };
    // The point on edge e, as data.
    auto edgePoint = [&](int e) { return QorBooleanVertexData::Interpolate(data(C[e]), data(C[(e + 1) % 3]), s[e]); };

    // Which case: a corner on the line with its opposite edge, or two crossed edges.
    enum Case { kC0, kC1, kC2, kE02, kE01, kE12 } which;
    if (onCount == 1) {
        const int c = onLine[0] ? 0 : (onLine[1] ? 1 : 2);
        // Edge e runs from corner e to the next one, so the edge not touching corner c is c + 1,
        // wrapping round: corner 2 faces edge 0.
        const int opposite = (c + 1) % 3;
        if (!crossed[opposite])
            return false;
        which = c == 0 ? kC0 : (c == 1 ? kC1 : kC2);
    } else {
        const int n = (crossed[0] ? 1 : 0) + (crossed[1] ? 1 : 0) + (crossed[2] ? 1 : 0);
        if (n == 3)
            return false;
        if (n < 2)
            return true;
        // Exactly two edges are crossed here, so the one that is not crossed names the case.
        which = !crossed[1] ? kE02 : (!crossed[2] ? kE01 : kE12);
    }

    // Boundary points: for the corner cases Z on the opposite edge; otherwise A and B as in the
    // tables (A on e0 and B on e2; A on e0 and B on e1; B on e1 and A on e2).
    QorBooleanVertexData pA, pB;
    int eA = 0, eB = 0;
    switch (which) {
    case kC0:
        eA = 1;
        break;
    case kC1:
        eA = 2;
        break;
    case kC2:
        eA = 0;
        break;
    case kE02:
        eA = 0, eB = 2;
        break;
    case kE01:
        eA = 0, eB = 1;
        break;
    case kE12:
        eB = 1, eA = 2;
        break;
    }
    const bool corner = which == kC0 || which == kC1 || which == kC2;
    pA = edgePoint(eA);
    if (!corner)
        pB = edgePoint(eB);

    // S and E of the tables, as data.
    QorBooleanVertexData S, E;
    switch (which) {
    case kC0:
    case kC1:
    case kC2:
        S = data(C[which]);
        E = pA; // Z
        break;
    case kE02:
    case kE01:
        S = pB, E = pA;
        break;
    case kE12:
        S = pA, E = pB;
        break;
    }
    // S and E are fixed by the case, not by the line, so the line may run from E to S. This
    // decides how a line parameter is turned into a fraction from S to E.
    const bool forward = QorVector::Dot(direction, QorVector::Subtract(E.position, S.position)) >= 0.0;
    auto fraction = [&](double param) {
        // Interval a spans the segment from S to E. With a = [2, 6], parameter 3 gives 0.25 when
        // the line runs forward and 0.75 when it runs backward.
        const double u = (param - a0) / (a1 - a0);
        return forward ? u : 1.0 - u;
    };

    const int32_t faceIndex = t.faceIndex;
    auto add = [&](int32_t x, int32_t y, int32_t z) { AddTriangle(x, y, z, k, faceIndex); };

    if (k == 2) {
        // The tables need D1 to be the point nearer S. With a = [0, 10], b = [3, 4] and a backward
        // line the fractions come out as 0.7 and 0.6, hence the swap.
        double q1 = fraction(b0), q2 = fraction(b1);
        if (!forward)
            std::swap(q1, q2);
        const int32_t D1 = AddVertex(QorBooleanVertexData::Interpolate(S, E, q1));
        const int32_t D2 = AddVertex(QorBooleanVertexData::Interpolate(S, E, q2));
        // Both new vertices are interior and the border edges stay whole, so these five pieces
        // need no matching split in the neighbours.
        triangles_[static_cast<size_t>(triangle)].removed = true;
        const int32_t c0 = C[0], c1 = C[1], c2 = C[2];
        switch (which) {
        case kC0:
            add(c0, c1, D1), add(c0, D1, c2), add(c1, c2, D2), add(c1, D2, D1), add(c2, D1, D2);
            break;
        case kC1:
            add(c1, c2, D1), add(c1, D1, c0), add(c2, c0, D2), add(c2, D2, D1), add(c0, D1, D2);
            break;
        case kC2:
            add(c2, c0, D1), add(c2, D1, c1), add(c0, c1, D2), add(c0, D2, D1), add(c1, D1, D2);
            break;
        case kE02:
            add(c0, c1, D2), add(c0, D2, D1), add(c0, D1, c2), add(c2, D1, D2), add(c2, D2, c1);
            break;
        case kE01:
            add(c1, c2, D1), add(c1, D1, D2), add(c1, D2, c0), add(c2, c0, D2), add(c2, D2, D1);
            break;
        case kE12:
            add(c2, c0, D1), add(c2, D1, D2), add(c2, D2, c1), add(c1, D1, c0), add(c1, D2, D1);
            break;
        }
        return true;
    }

    // Points on the border become vertices even where the cut stops short of them: with k of 1 the
    // cut reaches only one end, yet both ends are used to triangulate around X.
    const int32_t A = AddVertex(pA);
    const int32_t B = corner ? -1 : AddVertex(pB);
    const int32_t X = k == 1 ? AddVertex(QorBooleanVertexData::Interpolate(S, E, fraction(inner))) : -1;
    triangles_[static_cast<size_t>(triangle)].removed = true;
    const int32_t c0 = C[0], c1 = C[1], c2 = C[2];
    // The split edges: (from, to, new vertex).
    int32_t splits[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    // The line crosses the whole triangle, so the segment between its two border points becomes an
    // edge of the pieces: two of them from a corner, three from two crossed edges.
    if (k == 0) {
        switch (which) {
        case kC0:
            add(c0, c1, A), add(c0, A, c2);
            splits[0][0] = c1, splits[0][1] = c2, splits[0][2] = A;
            break;
        case kC1:
            add(c0, c1, A), add(A, c1, c2);
            splits[0][0] = c2, splits[0][1] = c0, splits[0][2] = A;
            break;
        case kC2:
            add(c0, A, c2), add(A, c1, c2);
            splits[0][0] = c0, splits[0][1] = c1, splits[0][2] = A;
            break;
        case kE02:
            add(c0, A, B), add(A, c1, c2), add(c2, B, A);
            break;
        case kE01:
            add(A, c1, B), add(c0, A, B), add(B, c2, c0);
            break;
        case kE12:
            add(A, B, c2), add(c0, c1, B), add(B, A, c0);
            break;
        }
    } else {
        // One cut end lies inside, at X, and the pieces form a fan around it: four when the line
        // passes a corner, five when it crosses two edges. The fan has an edge from X to either
        // end of the segment, so the cut is an edge whichever way it leaves.
        switch (which) {
        case kC0: // Z = A on e1
            add(c1, A, X), add(X, c0, c1), add(c2, c0, X), add(X, A, c2);
            splits[0][0] = c1, splits[0][1] = c2, splits[0][2] = A;
            break;
        case kC1: // Z on e2
            add(X, A, c0), add(c0, c1, X), add(c2, A, X), add(X, c1, c2);
            splits[0][0] = c2, splits[0][1] = c0, splits[0][2] = A;
            break;
        case kC2: // Z on e0
            add(c0, A, X), add(X, c2, c0), add(X, A, c1), add(c1, c2, X);
            splits[0][0] = c0, splits[0][1] = c1, splits[0][2] = A;
            break;
        case kE02:
            add(c0, A, X), add(X, B, c0), add(X, A, c1), add(X, c1, c2), add(X, c2, B);
            break;
        case kE01:
            add(X, A, c1), add(c1, B, X), add(X, c0, A), add(X, c2, c0), add(X, B, c2);
            break;
        case kE12:
            add(X, B, c2), add(c2, A, X), add(X, A, c0), add(X, c0, c1), add(X, c1, B);
            break;
        }
    }
    if (!corner) {
        // A and B on their edges: e0 (c0, c1), e1 (c1, c2), e2 (c2, c0).
        const int32_t from[3] = {c0, c1, c2}, to[3] = {c1, c2, c0};
        splits[0][0] = from[eA], splits[0][1] = to[eA], splits[0][2] = A;
        splits[1][0] = from[eB], splits[1][1] = to[eB], splits[1][2] = B;
    }
    // Comes after the original is flagged removed and its pieces are added; none of those pieces
    // still has the undivided edge, so only other triangles are affected. Unused entries keep -1
    // and are skipped.
    for (const auto& split : splits)
        if (split[2] >= 0)
            SplitEdgeNeighbours(split[0], split[1], split[2]);
    return true;
}

// Puts vertex c into edge a-b of every live triangle found with that edge, so no neighbour keeps a
// long edge beside two short ones. Each end stands for all vertices linked to it through next,
// which reaches triangles that use a different index there.
void QorBooleanMesh::SplitEdgeNeighbours(int32_t a, int32_t b, int32_t c) {
    const auto count = static_cast<int32_t>(vertices_.size());
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    // Bounds the walk in case a chain never returns to its start: 1000 vertices allow 128 steps,
    // 8000 allow 500.
    const int32_t limit = std::max<int32_t>(128, count / 16);
    auto ring = [&](int32_t start) {
        std::vector<int32_t> members{start};
        int32_t v = GetVertex(start).vertex.next;
        for (int32_t steps = 0; steps < limit && v >= 0 && v < count && v != start; ++steps) {
            members.push_back(v);
            v = GetVertex(v).vertex.next;
        }
        return members;
    };
    const std::vector<int32_t> ringA = ring(a), ringB = ring(b);
    for (int32_t pa : ringA) {
        for (int32_t pb : ringB) {
            // The two rings can hold the same vertex, and a pair of equal indices is no edge.
            if (pa == pb)
                continue;
            // The triangles made with the edge (those listed at its corner first, then those the
            // map holds), or without the map every triangle there is now: either way none of
            // those the splits below add.
            int32_t entry = edgeMapActive_ ? edgeMap_.Find(EdgeKey(pa, pb)) : -1;
            const auto existing = static_cast<int32_t>(triangles_.size());
            // Only vertices that existed before cutting have a corner list. A cut vertex needs
            // none, since each triangle using it was added later.
            const bool listed = edgeMapActive_ && cornerListed_ > 0 && pa < firstCutVertex_;
            int32_t place = listed ? cornerStarts_[static_cast<size_t>(pa)] : 0;
            const int32_t placeEnd = listed ? cornerStarts_[static_cast<size_t>(pa) + 1] : 0;
            // Without the map, n itself scans the triangles. With it, n is only a counter, and
            // place and entry move the loop forward.
            for (int32_t n = 0; edgeMapActive_ ? (place < placeEnd || entry >= 0) : n < existing; ++n) {
                int32_t i = n;
                if (place < placeEnd) {
                    i = cornerTriangles_[static_cast<size_t>(place++)];
                    if (triangles_[static_cast<size_t>(i)].CornerOf(pb) < 0)
                        continue;
                } else if (edgeMapActive_) {
                    i = edgeMap_.GetTriangle(entry);
                    entry = edgeMap_.GetNext(entry);
                    // Triangles added during this pass start at existing. Stopping at the first of
                    // them relies on the entries of an edge coming in ascending order.
                    if (i >= existing)
                        break;
                }
                QorBooleanTriangle& t = triangles_[static_cast<size_t>(i)];
                if (t.removed)
                    continue;
                const int ia = t.CornerOf(pa), ib = t.CornerOf(pb);
                if (ia < 0 || ib < 0)
                    continue;
                // The edge index: the corner it starts from in the triangle's own order.
                const int e = (ia + 1) % 3 == ib ? ia : ib;
                // The corners are copied and the flag is set before ReplaceTriangle, because
                // adding a triangle can reallocate the array and leave t dangling. The order also
                // matters for e: corners 2 and 0 give edge 2 whichever of them is pa.
                const int32_t c0 = t.corners[0], c1 = t.corners[1], c2 = t.corners[2];
                t.removed = true;
                // Each branch divides the triangle between c and the corner opposite the edge,
                // keeping its winding: for edge 0 the pieces are (c, c1, c2) and (c2, c0, c).
                if (e == 0) {
                    ReplaceTriangle(i, c, c1, c2, QorBooleanTriangle::kTagNeighbour);
                    ReplaceTriangle(i, c2, c0, c, QorBooleanTriangle::kTagNeighbour);
                } else if (e == 1) {
                    ReplaceTriangle(i, c0, c1, c, QorBooleanTriangle::kTagNeighbour);
                    ReplaceTriangle(i, c, c2, c0, QorBooleanTriangle::kTagNeighbour);
                } else {
                    ReplaceTriangle(i, c1, c2, c, QorBooleanTriangle::kTagNeighbour);
                    ReplaceTriangle(i, c, c0, c1, QorBooleanTriangle::kTagNeighbour);
                }
            }
        }
    }
}

namespace {

using CellKey = std::tuple<int64_t, int64_t, int64_t>;

// Cell numbers can be negative and the products can overflow; the casts to unsigned make both wrap
// in a defined way.
struct CellHash {
    size_t operator()(const CellKey& k) const {
        const auto [x, y, z] = k;
        return static_cast<size_t>(static_cast<uint64_t>(x) * 73856093ULL ^ static_cast<uint64_t>(y) * 19349663ULL ^
                                   static_cast<uint64_t>(z) * 83492791ULL);
    }
};

} // namespace

// Finds cut vertices of other that lie inside a cut edge of this mesh and splits that edge there,
// so both meshes get a vertex at the same position. Only this mesh is changed. Nothing happens
// when either mesh has no cut vertices.
void QorBooleanMesh::ShareCutVertices(const QorBooleanMesh& other) {
    const auto ownCount = static_cast<int32_t>(vertices_.size());
    const auto otherCount = static_cast<int32_t>(other.vertices_.size());
    if (firstCutVertex_ >= ownCount || other.firstCutVertex_ >= otherCount)
        return;

    // The cut edges of this mesh: both ends made by cutting.
    std::vector<std::pair<int32_t, int32_t>> edges;
    double total = 0.0;
    {
        std::unordered_map<uint64_t, bool, PairHash> seen;
        for (const QorBooleanTriangle& t : triangles_) {
            if (t.removed)
                continue;
            for (int k = 0; k < 3; ++k) {
                const int32_t a = t.corners[k], b = t.corners[(k + 1) % 3];
                // The range tests come before emplace, so only edges between two cut vertices are
                // recorded, and an edge shared by several triangles is kept and measured once.
                if (a < firstCutVertex_ || b < firstCutVertex_ || !seen.emplace(EdgeKey(a, b), true).second)
                    continue;
                edges.emplace_back(std::min(a, b), std::max(a, b));
                total += QorVector::Subtract(GetVertex(a).vertex.position, GetVertex(b).vertex.position).Length();
            }
        }
    }
    if (edges.empty())
        return;
    // The cell size is the mean edge length, so a typical edge enters few cells; lengths 1 and 3
    // give cells of 2. The lower limit prevents a division by zero when all edges have collapsed.
    const double cell = std::max(total / static_cast<double>(edges.size()), 1e-6);
    // Coordinates are bounded at set-up, so the cell numbers stay far inside int64.
    auto keyOf = [cell](const QorVector& p) {
        auto at = [cell](double v) {
            const double n = std::floor(v / cell);
            // Casting a non-finite or out-of-range double to an integer is undefined, hence the
            // finite test and the clamp.
            return std::isfinite(n) ? static_cast<int64_t>(std::clamp(n, -1e18, 1e18)) : int64_t{0};
        };
        return CellKey{at(p.x), at(p.y), at(p.z)};
    };
    std::unordered_map<CellKey, std::vector<std::pair<int32_t, int32_t>>, CellHash> grid;
    // Lists an edge in every cell its bounding box touches, so a query point has to look up only
    // its own cell.
    auto enter = [&](int32_t a, int32_t b) {
        const QorVector& p = GetVertex(a).vertex.position;
        const QorVector& q = GetVertex(b).vertex.position;
        const CellKey lo = keyOf({std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)});
        const CellKey hi = keyOf({std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)});
        // A cut edge spans a few cells; a pathological one is left out rather than flooding the map.
        const double span = (static_cast<double>(std::get<0>(hi)) - static_cast<double>(std::get<0>(lo)) + 1.0) *
                            (static_cast<double>(std::get<1>(hi)) - static_cast<double>(std::get<1>(lo)) + 1.0) *
                            (static_cast<double>(std::get<2>(hi)) - static_cast<double>(std::get<2>(lo)) + 1.0);
        if (!(span <= 4096.0))
            return;
        for (int64_t x = std::get<0>(lo); x <= std::get<0>(hi); ++x)
            for (int64_t y = std::get<1>(lo); y <= std::get<1>(hi); ++y)
                for (int64_t z = std::get<2>(lo); z <= std::get<2>(hi); ++z)
                    grid[{x, y, z}].emplace_back(a, b);
    };
    for (const auto& [a, b] : edges)
        enter(a, b);

    // Only edges between two cut vertices are ever looked up here (cut vertices are in no ring),
    // so only those are indexed, in triangle order as a full index would list them; the
    // triangles the splits add are indexed whole as they come.
    size_t withCutEdges = 0;
    for (const QorBooleanTriangle& t : triangles_)
        withCutEdges += !t.removed && (t.corners[0] >= firstCutVertex_) + (t.corners[1] >= firstCutVertex_) +
                                              (t.corners[2] >= firstCutVertex_) >=
                                          2;
    edgeMap_.Clear();
    edgeMap_.Reserve(withCutEdges + edges.size() + 1024);
    edgeMapActive_ = true;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const QorBooleanTriangle& t = triangles_[i];
        if (t.removed)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t a = t.corners[k], b = t.corners[(k + 1) % 3];
            if (a >= firstCutVertex_ && b >= firstCutVertex_)
                edgeMap_.Add(EdgeKey(a, b), static_cast<int32_t>(i));
        }
    }
    // The grid keeps edges that have since been split, so a listed edge counts only while some
    // triangle with it is not removed.
    auto liveEdge = [&](int32_t a, int32_t b) {
        for (int32_t e = edgeMap_.Find(EdgeKey(a, b)); e >= 0; e = edgeMap_.GetNext(e))
            if (!triangles_[static_cast<size_t>(edgeMap_.GetTriangle(e))].removed)
                return true;
        return false;
    };

    for (int32_t v = other.firstCutVertex_; v < otherCount; ++v) {
        const QorVector& p = other.GetVertex(v).vertex.position;
        const auto it = grid.find(keyOf(p));
        if (it == grid.end())
            continue;
        int32_t bestA = -1, bestB = -1;
        double bestFraction = 0.0;
        bool matched = false;
        for (const auto& [a, b] : it->second) {
            const QorVector& pa = GetVertex(a).vertex.position;
            const QorVector& pb = GetVertex(b).vertex.position;
            // A vertex of this mesh is already there, so no split is needed, whatever edge was
            // found before.
            if (QorVector::Subtract(p, pa).Length() < kNear || QorVector::Subtract(p, pb).Length() < kNear) {
                matched = true;
                break;
            }
            // The first fitting edge is kept, but the loop goes on, because a later entry may
            // still show that the point coincides with an edge end.
            if (bestA >= 0 || !liveEdge(a, b))
                continue;
            const QorVector ab = QorVector::Subtract(pb, pa);
            const double length2 = QorVector::Dot(ab, ab);
            if (!(length2 > 0.0))
                continue;
            // Projects the point onto the edge: for an edge from (0,0,0) to (4,0,0) and a point at
            // (1,0,0), f is 4 / 16 = 0.25. Only values strictly between the ends qualify.
            const double f = QorVector::Dot(QorVector::Subtract(p, pa), ab) / length2;
            if (!(f > 0.0 && f < 1.0))
                continue;
            const QorVector foot = QorVector::Add(pa, QorVector::Scale(ab, f));
            if (QorVector::Subtract(p, foot).Length() < kNear)
                bestA = a, bestB = b, bestFraction = f;
        }
        if (matched || bestA < 0)
            continue;
        QorBooleanVertexData data =
            QorBooleanVertexData::Interpolate(GetVertex(bestA).vertex, GetVertex(bestB).vertex, bestFraction);
        // The other data is interpolated along the edge, but the position is copied from the other
        // mesh, so the two vertices match exactly and not just within kNear.
        data.position = p;
        data.position.w = 1.0;
        const int32_t c = AddVertex(data);
        SplitEdgeNeighbours(bestA, bestB, c);
        // Registers both halves, so a later vertex on the same original edge finds the half it
        // lies on. This may rehash the grid, so it has to stay after the last use of the iterator.
        enter(std::min(bestA, c), std::max(bestA, c));
        enter(std::min(c, bestB), std::max(c, bestB));
    }
    edgeMapActive_ = false;
    edgeMap_.Clear();
}
