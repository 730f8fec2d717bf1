/*
 * Prepares triangles for ray and box queries, files them in a uniform grid and writes the selected
 * ones out as plain surface data. SetUp derives bounds, plane and ray data from the corner
 * positions; the grid and RayHits read those, so it has to run before a triangle is added.
 * BuildGrid sizes the cells and notes spans, BuildCells then lists the triangles per cell, and
 * CountHits walks those cells along a ray. Triangles added later go into separate late lists and
 * make the ray tree stale. SelectByOperation sets the kept flags that decide what WriteSurfaceData
 * outputs.
 */
#include "geometry/QorBooleanMesh.h"

#include "geometry/QorVectorAxis.h"
#include "platform/QorLargePages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGridMargin = 1e-7;

// Truncation towards zero that stays defined for values far outside int32.
int32_t Trunc(double value) {
    // The negated comparison sends NaN this way too, so it becomes the low limit instead of
    // reaching the cast, which is undefined for it.
    if (!(value > -2e9))
        return -2000000000;
    if (value > 2e9)
        return 2000000000;
    return static_cast<int32_t>(value);
}

} // namespace

QorBooleanVertexData QorBooleanVertexData::Interpolate(const QorBooleanVertexData& a, const QorBooleanVertexData& b,
                                                       double f) {
    QorBooleanVertexData r;
    const double g = 1.0 - f;
    r.position = {a.position.x * g + b.position.x * f, a.position.y * g + b.position.y * f,
                  a.position.z * g + b.position.z * f, 1.0};
    const QorVector n{a.normal.x * g + b.normal.x * f, a.normal.y * g + b.normal.y * f, a.normal.z * g + b.normal.z * f,
                      0.0};
    const double length = n.Length();
    // Opposite normals cancel out at f = 0.5, and dividing by such a length would give infinity or
    // NaN; the default vector is taken instead.
    r.normal = length > 1e-300 && std::isfinite(length) ? QorVector::Scale(n, 1.0 / length) : QorVector();
    r.normal.w = 0.0;
    const float ff = static_cast<float>(f);
    const float gg = 1.0f - ff;
    r.color = {a.color.r * gg + b.color.r * ff, a.color.g * gg + b.color.g * ff, a.color.b * gg + b.color.b * ff, 1.0f};
    for (int c = 0; c < kChannelCount; ++c)
        for (int k = 0; k < 4; ++k)
            r.uvw[c][k] = a.uvw[c][k] * gg + b.uvw[c][k] * ff;
    return r;
}

// --- Triangle ---

void QorBooleanTriangle::SetUp() {
    // Only the flags are cleared: removed is set on failure but never reset, so a removed record
    // stays removed. After an early return the fields not yet reached keep their old values.
    flags = 0;
    for (const QorVector& p : positions) {
        if (!QorVectorFinite(p) || std::fabs(p.x) > QorBooleanMesh::kMaxCoordinate ||
            std::fabs(p.y) > QorBooleanMesh::kMaxCoordinate || std::fabs(p.z) > QorBooleanMesh::kMaxCoordinate) {
            removed = true;
            return;
        }
    }
    minimum = {std::min({positions[0].x, positions[1].x, positions[2].x}),
               std::min({positions[0].y, positions[1].y, positions[2].y}),
               std::min({positions[0].z, positions[1].z, positions[2].z}), 1.0};
    maximum = {std::max({positions[0].x, positions[1].x, positions[2].x}),
               std::max({positions[0].y, positions[1].y, positions[2].y}),
               std::max({positions[0].z, positions[1].z, positions[2].z}), 1.0};
    const QorVector e1 = QorVector::Subtract(positions[1], positions[0]);
    const QorVector e2 = QorVector::Subtract(positions[2], positions[0]);
    normal = QorVector::Cross(e1, e2).Normalized();
    normal.w = 0.0;
    // A unit normal gives about 1, so 0.5 tells it from a zero vector with plenty of room for
    // rounding.
    const double squared = QorVector::Dot(normal, normal);
    // NaN fails the comparison too.
    if (!(squared >= 0.5)) {
        removed = true;
        return;
    }
    offset = QorVector::Dot(normal, positions[0]);

    // The plane is solved for the axis where the normal is largest. That component is at least
    // about 0.577 in a unit normal, so dividing by nd is harmless and the first two plane values
    // stay within -1 and 1. On a tie x goes before y, and y before z.
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int u = 1, v = 2, d = 0;
    if (ay <= ax && az <= ax) {
        dominantAxis = 1;
    } else if (ax <= ay && az <= ay) {
        dominantAxis = 2;
        d = 1, u = 0, v = 2;
    } else {
        dominantAxis = 4;
        d = 2, u = 0, v = 1;
    }
    const double nd = QorVectorAxis(normal, d);
    rayPlane[0] = QorVectorAxis(normal, u) / nd;
    rayPlane[1] = QorVectorAxis(normal, v) / nd;
    rayPlane[2] = offset / nd;
    const double bu = QorVectorAxis(e1, u), bv = QorVectorAxis(e1, v), cu = QorVectorAxis(e2, u),
                 cv = QorVectorAxis(e2, v);
    // The basis inverts the 2D matrix of the two edges, with the dominant axis dropped. Edges (2,
    // 0) and (0, 4) give det 8 and the basis 0.5, 0, 0, 0.25; a point at (1, 1) from corner 0 then
    // has the weights 0.5 and 0.25.
    const double det = bu * cv - bv * cu;
    // A determinant can differ from zero and still be so small that its reciprocal overflows,
    // hence both tests.
    if (!(std::fabs(det) > 0.0) || !std::isfinite(1.0 / det)) {
        removed = true;
        return;
    }
    rayBasis[0] = cv / det;
    rayBasis[1] = -cu / det;
    rayBasis[2] = -bv / det;
    rayBasis[3] = bu / det;
}

int QorBooleanTriangle::CornerOf(int32_t vertex) const {
    for (int i = 0; i < 3; ++i)
        if (corners[i] == vertex)
            return i;
    return -1;
}

bool QorBooleanTriangle::RayHits(const QorVector& o, const QorVector& d) const {
    const QorBooleanTriangle& t = *this;
    // The axes have to be picked as in SetUp, because rayPlane and rayBasis are stored in that
    // order: of the two remaining axes the lower is u and the higher is v.
    int dd = 2, u = 0, v = 1;
    if (t.dominantAxis == 1)
        dd = 0, u = 1, v = 2;
    else if (t.dominantAxis == 2)
        dd = 1, u = 0, v = 2;
    const double denominator =
        QorVectorAxis(d, dd) + t.rayPlane[0] * QorVectorAxis(d, u) + t.rayPlane[1] * QorVectorAxis(d, v);
    // A value near zero means that the ray runs parallel to the plane; NaN is turned away here as
    // well.
    if (!(std::fabs(denominator) >= 1e-14))
        return false;
    const double reciprocal = 1.0 / denominator;
    if (!(std::fabs(reciprocal) >= 1e-14))
        return false;
    // s counts in lengths of d, so the limit of 1e-7 is a distance only for a unit direction. It
    // keeps a ray that starts on a triangle from hitting that same triangle.
    const double s = (t.rayPlane[2] - QorVectorAxis(o, dd) - t.rayPlane[0] * QorVectorAxis(o, u) -
                      t.rayPlane[1] * QorVectorAxis(o, v)) *
                     reciprocal;
    if (!(s >= 1e-7))
        return false;
    const double pu = QorVectorAxis(o, u) + s * QorVectorAxis(d, u) - QorVectorAxis(t.positions[0], u);
    const double pv = QorVectorAxis(o, v) + s * QorVectorAxis(d, v) - QorVectorAxis(t.positions[0], v);
    const double beta = t.rayBasis[0] * pu + t.rayBasis[1] * pv;
    const double gamma = t.rayBasis[2] * pu + t.rayBasis[3] * pv;
    // beta and gamma are the weights of corners 1 and 2. The limits are inclusive, so a point on
    // an edge or a corner is a hit.
    return beta >= 0.0 && gamma >= 0.0 && beta + gamma <= 1.0;
}

// --- Grid ---

void QorBooleanGrid::Clear() {
    starts_.clear();
    items_.clear();
    late_.clear();
    spans_.clear();
    occupied_.clear();
    builtCount_ = 0;
    cellsBuilt_ = false;
    cellCount_ = 0;
    n_[0] = n_[1] = n_[2] = 0;
}

void QorBooleanGrid::Build(const std::vector<QorBooleanTriangle>& triangles) {
    Clear();
    bool any = false;
    QorVector lo, hi;
    for (const QorBooleanTriangle& t : triangles) {
        // SetUp can give up before it sets the bounds, so those of a removed triangle must not be
        // read.
        if (t.removed)
            continue;
        if (!any) {
            lo = t.minimum;
            hi = t.maximum;
            any = true;
            continue;
        }
        lo = {std::min(lo.x, t.minimum.x), std::min(lo.y, t.minimum.y), std::min(lo.z, t.minimum.z), 1.0};
        hi = {std::max(hi.x, t.maximum.x), std::max(hi.y, t.maximum.y), std::max(hi.z, t.maximum.z), 1.0};
    }
    if (!any)
        lo = hi = QorVector(0.0, 0.0, 0.0, 1.0);
    minimum_ = {lo.x - kGridMargin, lo.y - kGridMargin, lo.z - kGridMargin, 1.0};
    maximum_ = {hi.x + kGridMargin, hi.y + kGridMargin, hi.z + kGridMargin, 1.0};
    const double extent[3] = {maximum_.x - minimum_.x, maximum_.y - minimum_.y, maximum_.z - minimum_.z};

    // Aims at fewer than ten cells per triangle, with removed ones counted in. For 100 triangles
    // in a box of 10 units a side the target is 1000; the cell size starts near 0.1, grows by a
    // tenth per step and reaches about 1.08 at step 25, which gives 9 cells per axis and 729 in
    // all.
    const double target = std::trunc(static_cast<double>(triangles.size()) / 0.1);
    double size = std::min({extent[0], extent[1], extent[2]});
    if (std::fabs(size) < 0.1)
        size = 0.10000000149011612;
    size *= 0.009999999776482582;
    auto countFor = [&](double s, int32_t* n) {
        // Four cells per axis is the floor, so the product is at least 64. With six triangles or
        // fewer the target lies below that, and the search runs through all its steps.
        for (int a = 0; a < 3; ++a)
            n[a] = std::max(4, Trunc(extent[a] / s));
    };
    int32_t n[3];
    for (int step = 0; step <= 128; ++step) {
        countFor(size, n);
        if (static_cast<double>(n[0]) * n[1] * n[2] < target)
            break;
        if (step < 128)
            size *= 1.1;
    }
    // Spans keep cell numbers in bytes, hence the cap per axis. It doesn't bound the total by
    // itself: 256 on all three axes would be 16,777,216 cells, sixteen times kMaxCells.
    for (int a = 0; a < 3; ++a)
        n[a] = std::min(n[a], kMaxPerAxis);
    // The memory bound: beyond the search above, the cells grow until the total fits.
    while (static_cast<int64_t>(n[0]) * n[1] * n[2] > kMaxCells) {
        size *= 1.1;
        countFor(size, n);
        for (int a = 0; a < 3; ++a)
            n[a] = std::min(n[a], kMaxPerAxis);
    }
    // The sizes follow from the final counts, so that the cells fill the box exactly; they can
    // differ from axis to axis.
    for (int a = 0; a < 3; ++a) {
        n_[a] = n[a];
        size_[a] = extent[a] / n[a];
    }
    cellCount_ = int64_t{n_[0]} * n_[1] * n_[2];
    spans_.assign(triangles.size(), kNotEntered);
    // Spans are needed before any cell list exists: IsEntered reads them, and through it
    // GetRayTree picks its triangles.
    for (size_t i = 0; i < triangles.size(); ++i)
        if (!triangles[i].removed)
            spans_[i] = Compact(SpanOf(triangles[i]));
    builtCount_ = triangles.size();
}

void QorBooleanGrid::BuildCells() {
    if (cellsBuilt_ || cellCount_ == 0)
        return;
    cellsBuilt_ = true;
    const auto cells = static_cast<size_t>(cellCount_);
    // Two passes over the triangles of the build in index order: count per cell, then place, so
    // each cell lists its triangles in index order as entering them one by one would. The counts go
    // two slots on, so that after the sums slot c + 1 is where cell c's next triangle goes, and
    // after placing, where cell c + 1 begins; the last slot is spare.
    starts_.assign(cells + 2, 0);
    auto forEachCell = [this](const Span& span, auto&& f) {
        for (int32_t x = span.lo[0]; x <= span.hi[0]; ++x)
            for (int32_t y = span.lo[1]; y <= span.hi[1]; ++y) {
                // The cell numbering must agree with Insert, ForEachInCell and IsOccupied: z runs
                // fastest, then y, then x.
                const auto row = static_cast<size_t>(n_[2] * (y + n_[1] * x));
                for (int32_t z = span.lo[2]; z <= span.hi[2]; ++z)
                    f(row + static_cast<size_t>(z));
            }
    };
    // A span not entered contains no cell.
    for (size_t i = 0; i < builtCount_; ++i)
        forEachCell(spans_[i], [this](size_t cell) { ++starts_[cell + 2]; });
    // Insert may have run before the lists were built and set bits of its own, so an existing
    // array is kept.
    if (occupied_.empty())
        occupied_.assign((cells + 63) / 64, 0);
    // This has to come before the sums, because only until then does slot c + 2 hold the count of
    // cell c alone.
    for (size_t c = 0; c < cells; ++c)
        if (starts_[c + 2] != 0)
            occupied_[c >> 6] |= uint64_t{1} << (c & 63);
    // Three cells with 2, 0 and 3 triangles turn the array from 0, 0, 2, 0, 3 into 0, 0, 2, 2, 5.
    // After placing it reads 0, 2, 2, 5, 5, so the last cell owns items 2 to 4.
    for (size_t c = 2; c < cells + 2; ++c)
        starts_[c] += starts_[c - 1];
    items_.resize(starts_[cells + 1]);
    for (size_t i = 0; i < builtCount_; ++i)
        forEachCell(spans_[i], [this, i](size_t cell) { items_[starts_[cell + 1]++] = static_cast<int32_t>(i); });
}

// The casts lose nothing, since SpanOf clamps to n - 1, which is at most 255.
QorBooleanGrid::Span QorBooleanGrid::Compact(const CellSpan& span) {
    Span s;
    for (int a = 0; a < 3; ++a) {
        s.lo[a] = static_cast<uint8_t>(span.lo[a]);
        s.hi[a] = static_cast<uint8_t>(span.hi[a]);
    }
    return s;
}

QorBooleanGrid::CellSpan QorBooleanGrid::SpanOf(const QorBooleanTriangle& triangle) const {
    CellSpan span;
    for (int a = 0; a < 3; ++a) {
        const double base = QorVectorAxis(minimum_, a);
        // One cell of padding on either side covers rounding at the cell borders: with cells of
        // size 1 starting at 0, bounds of 2.3 to 3.6 give cells 1 to 4. The clamp puts a triangle
        // that reaches out of the box into the border cells.
        span.lo[a] = std::clamp(Trunc((QorVectorAxis(triangle.minimum, a) - base) / size_[a]) - 1, 0, n_[a] - 1);
        span.hi[a] = std::clamp(Trunc((QorVectorAxis(triangle.maximum, a) - base) / size_[a]) + 1, 0, n_[a] - 1);
    }
    return span;
}

void QorBooleanGrid::Insert(const QorBooleanTriangle& triangle, int32_t index) {
    if (cellCount_ == 0 || triangle.removed)
        return;
    // Made for all cells at once, because ForEachInCell takes a late_ that isn't empty to hold one
    // list per cell.
    if (late_.empty())
        late_.resize(static_cast<size_t>(cellCount_));
    if (occupied_.empty())
        occupied_.assign((static_cast<size_t>(cellCount_) + 63) / 64, 0);
    const CellSpan span = SpanOf(triangle);
    // Indices passed over on the way are marked as not entered. CountHits looks up the span of
    // whatever it meets in a cell, so late triangles need one too.
    if (static_cast<size_t>(index) >= spans_.size())
        spans_.resize(static_cast<size_t>(index) + 1, kNotEntered);
    spans_[static_cast<size_t>(index)] = Compact(span);
    for (int32_t x = span.lo[0]; x <= span.hi[0]; ++x)
        for (int32_t y = span.lo[1]; y <= span.hi[1]; ++y)
            for (int32_t z = span.lo[2]; z <= span.hi[2]; ++z) {
                const auto cell = static_cast<size_t>(z + n_[2] * (y + n_[1] * x));
                late_[cell].push_back(index);
                occupied_[cell >> 6] |= uint64_t{1} << (cell & 63);
            }
}

bool QorBooleanGrid::GetCellRange(const QorVector& minimum, const QorVector& maximum, Range& range) const {
    if (cellCount_ == 0)
        return false;
    for (int a = 0; a < 3; ++a) {
        const double base = QorVectorAxis(minimum_, a);
        const int32_t lo = Trunc((QorVectorAxis(minimum, a) - base) / size_[a]) - 1;
        const int32_t hi = Trunc((QorVectorAxis(maximum, a) - base) / size_[a]) + 1;
        // Tested before the clamp, which would pull a distant box into the border cells. A box
        // ending 1.5 cells below the grid gives hi 0 and passes; one ending 2.5 cells below gives
        // -1 and is refused. On refusal range may be partly filled.
        if (hi < 0 || lo >= n_[a])
            return false;
        range.lo[a] = std::clamp(lo, 0, n_[a] - 1);
        range.hi[a] = std::clamp(hi, 0, n_[a] - 1);
    }
    return true;
}

bool QorBooleanGrid::Enters(const QorVector& origin, const QorVector& direction, double& t0) const {
    if (cellCount_ == 0 || !QorVectorFinite(origin) || !QorVectorFinite(direction))
        return false;
    // Each axis in turn narrows the stretch of the ray that lies between its two planes. Starting
    // from 0 means that an origin inside the box enters at once. These values are multiples of
    // direction, not distances.
    t0 = 0.0;
    double t1 = 1000000.0;
    for (int a = 0; a < 3; ++a) {
        const double o = QorVectorAxis(origin, a), d = QorVectorAxis(direction, a);
        const double lo = QorVectorAxis(minimum_, a), hi = QorVectorAxis(maximum_, a);
        if ((o < lo && d <= 0.0) || (o > hi && d >= 0.0))
            return false;
        // Without movement on this axis the test above has already settled that the origin lies
        // between the planes, and a division would give infinity or NaN.
        if (d != 0.0) {
            double ta = (lo - o) / d, tb = (hi - o) / d;
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
    }
    return t0 <= t1;
}

int32_t QorBooleanGrid::CountHits(const std::vector<QorBooleanTriangle>& triangles, const QorVector& origin,
                                  const QorVector& direction) const {
    double t0 = 0.0;
    if (!cellsBuilt_ || !Enters(origin, direction, t0))
        return 0;
    // The entry point can lie right on a cell border, so the start is taken a touch further on;
    // the clamp below catches what rounding still puts outside.
    const double entry = t0 + 1e-14;
    int32_t cell[3], step[3];
    double next[3], delta[3];
    for (int a = 0; a < 3; ++a) {
        const double o = QorVectorAxis(origin, a), d = QorVectorAxis(direction, a), base = QorVectorAxis(minimum_, a);
        cell[a] = std::clamp(Trunc((o + entry * d - base) / size_[a]), 0, n_[a] - 1);
        // next is the ray value at which this axis reaches its next cell border, and delta is the
        // step for one whole cell. With cells of size 1 from 0, an origin at 0.25 and a direction
        // of 0.5, next is 1.5 and delta is 2.
        if (d > 0.0) {
            step[a] = 1;
            next[a] = (base + size_[a] * (cell[a] + 1) - o) / d;
            delta[a] = size_[a] / d;
        } else if (d < 0.0) {
            step[a] = -1;
            next[a] = (base + size_[a] * cell[a] - o) / d;
            delta[a] = -size_[a] / d;
        } else {
            step[a] = 0;
            // Lies beyond the 1e6 that Enters allows, so an axis without movement is picked only
            // when no other has a nearer border; the walk then ends.
            next[a] = 10000000.0;
            delta[a] = 0.0;
        }
    }
    int32_t hits = 0;
    // A walk crosses each axis's cells at most once.
    const int64_t limit = int64_t{n_[0]} + n_[1] + n_[2] + 3;
    // Each axis only moves one way, so the walk meets a triangle's block of cells in consecutive
    // steps: a triangle is tested in the cell where the walk enters its block, and only there.
    bool first = true;
    int32_t previous[3] = {0, 0, 0};
    for (int64_t walked = 0; walked < limit; ++walked) {
        if (IsOccupied(cell[0], cell[1], cell[2]))
            ForEachInCell(cell[0], cell[1], cell[2], [&](int32_t index) {
                // Skipping also returns true, as false would break off the listing of the cell.
                if (!first && spans_[static_cast<size_t>(index)].Contains(previous[0], previous[1], previous[2]))
                    return true;
                if (triangles[static_cast<size_t>(index)].RayHits(origin, direction))
                    ++hits;
                return true;
            });
        first = false;
        previous[0] = cell[0], previous[1] = cell[1], previous[2] = cell[2];
        // The axis with the nearest border moves on. On a tie the later axis goes first, so a ray
        // through a cell's edge takes two steps and not one diagonal one.
        int a = 2;
        if (next[0] < next[1] && next[0] < next[2])
            a = 0;
        else if (next[1] < next[2])
            a = 1;
        if (step[a] == 0)
            break;
        cell[a] += step[a];
        next[a] += delta[a];
        if (cell[a] < 0 || cell[a] >= n_[a])
            break;
    }
    return hits;
}

// --- Mesh ---

QorBooleanMesh::QorBooleanMesh(const QorBooleanMesh& other) {
    // Removed vertices are copied too, as live ones, so that vertex numbers stay the same and the
    // corners of the triangles still fit. Triangle numbers can change, because removed records are
    // left out below.
    for (const QorBooleanVertex& v : other.vertices_)
        AddVertex(v.vertex);
    // Room for the pieces a cut adds: growing a vector of these records means copying every one
    // of them into freshly faulted-in memory.
    const auto live = static_cast<size_t>(other.GetTriangleCount(true));
    QorLargePages::Reserve(triangles_, live + live / 4 + 1024);
    for (const QorBooleanTriangle& t : other.triangles_)
        if (!t.removed)
            triangles_.push_back(t);
}

int32_t QorBooleanMesh::AddVertex(const QorBooleanVertexData& vertex) {
    QorBooleanVertex& v = vertices_.emplace_back();
    v.index = static_cast<int32_t>(vertices_.size() - 1);
    v.vertex = vertex;
    return v.index;
}

int32_t QorBooleanMesh::AddTriangle(const QorBooleanTriangle& triangle) {
    const auto index = static_cast<int32_t>(triangles_.size());
    // The record goes in first because the edge indexing reads it back by its index. A removed
    // triangle gets an index as well, but neither the grid nor the edge map takes it in.
    triangles_.push_back(triangle);
    if (gridBuilt_) {
        grid_.Insert(triangles_.back(), index);
        rayTreeFresh_ = false;
    }
    if (edgeMapActive_)
        IndexTriangleEdges(index);
    return index;
}

int32_t QorBooleanMesh::AddTriangle(int32_t c0, int32_t c1, int32_t c2, int32_t splitTag, int32_t faceIndex) {
    QorBooleanTriangle t;
    t.corners[0] = c0;
    t.corners[1] = c1;
    t.corners[2] = c2;
    for (int i = 0; i < 3; ++i)
        t.positions[i] = GetVertex(t.corners[i]).vertex.position;
    t.faceIndex = faceIndex;
    t.splitTag = splitTag;
    // Must precede the append, since the grid enters a triangle by its bounds. operand and
    // location are still 0 here, which SelectByOperation never keeps, so they have to be filled in
    // afterwards.
    t.SetUp();
    return AddTriangle(t);
}

int32_t QorBooleanMesh::GetVertexCount(bool onlyLive) const {
    if (!onlyLive)
        return static_cast<int32_t>(vertices_.size());
    return static_cast<int32_t>(
        std::count_if(vertices_.begin(), vertices_.end(), [](const QorBooleanVertex& v) { return !v.removed; }));
}

int32_t QorBooleanMesh::GetTriangleCount(bool onlyLive) const {
    if (!onlyLive)
        return static_cast<int32_t>(triangles_.size());
    return static_cast<int32_t>(
        std::count_if(triangles_.begin(), triangles_.end(), [](const QorBooleanTriangle& t) { return !t.removed; }));
}

// Only the spans are ready after this; CountHits returns 0 until BuildCells has run on the grid.
void QorBooleanMesh::BuildGrid() {
    gridBuilt_ = true;
    rayTreeFresh_ = false;
    grid_.Build(triangles_);
}

const QorBooleanBoxTree& QorBooleanMesh::GetRayTree() {
    if (rayTreeFresh_)
        return rayTree_;
    // Triangles are chosen for having been entered, not for being live now, so one removed after
    // the build is still handed on. Without a grid the list is empty. The rebuild writes members,
    // so the first call after a change must not run alongside other uses of the tree.
    std::vector<int32_t> entered;
    if (gridBuilt_)
        for (size_t i = 0; i < triangles_.size(); ++i)
            if (grid_.IsEntered(static_cast<int32_t>(i)))
                entered.push_back(static_cast<int32_t>(i));
    rayTree_.Build(triangles_, std::move(entered));
    rayTreeFresh_ = true;
    return rayTree_;
}

uint64_t QorBooleanMesh::EdgeKey(int32_t a, int32_t b) {
    // Sorting gives an edge the same key from both of its sides: 3-7 and 7-3 both become 3 * 2^32
    // + 7. The unsigned casts keep the lower half from spilling into the upper one.
    const auto lo = static_cast<uint32_t>(std::min(a, b));
    const auto hi = static_cast<uint32_t>(std::max(a, b));
    return (uint64_t{lo} << 32) | hi;
}

void QorBooleanMesh::IndexTriangleEdges(int32_t triangle) {
    const QorBooleanTriangle& t = triangles_[static_cast<size_t>(triangle)];
    if (t.removed)
        return;
    // The map has no way to take out an entry, so a triangle removed later stays listed under its
    // three edges.
    for (int i = 0; i < 3; ++i)
        edgeMap_.Add(EdgeKey(t.corners[i], t.corners[(i + 1) % 3]), triangle);
}

// --- Selection and result ---

void QorBooleanMesh::SelectByOperation(int32_t code) {
    using T = QorBooleanTriangle;
    // (operand, location) pairs kept per code; 0 is "none".
    static constexpr int32_t kKeep[8][2][2] = {
        {{T::kOperandA, T::kOutside}, {T::kOperandB, T::kOutside}},
        {{T::kOperandA, T::kInside}, {T::kOperandB, T::kInside}},
        {{T::kOperandA, T::kOutside}, {T::kOperandB, T::kInside}},
        {{T::kOperandA, T::kInside}, {T::kOperandB, T::kOutside}},
        {{T::kOperandA, T::kInside}, {0, 0}},
        {{T::kOperandB, T::kInside}, {0, 0}},
        {{T::kOperandA, T::kOutside}, {0, 0}},
        {{T::kOperandB, T::kOutside}, {0, 0}},
    };
    // Needs operand and location set beforehand, as a location of 0 matches no pair. Code 2, for
    // example, keeps A's triangles outside B and B's inside A, which together bound A minus B. A
    // code outside 0 to 7 just clears the flag everywhere.
    for (QorBooleanTriangle& t : triangles_) {
        t.flags &= ~T::kFlagKept;
        if (t.removed || code < 0 || code > 7)
            continue;
        for (const auto& keep : kKeep[code])
            if (keep[0] != 0 && t.operand == keep[0] && t.location == keep[1])
                t.flags |= T::kFlagKept;
    }
}

QorBooleanSurfaceData QorBooleanMesh::ToSurfaceData(bool flip, bool optimise, double threshold) const {
    if (!optimise)
        return WriteSurfaceData(flip);
    // The optimisation changes the mesh: it works on a copy, which keeps the kept flags (a copy
    // takes the triangle records whole).
    QorBooleanMesh copy(*this);
    copy.Optimize(threshold);
    return copy.WriteSurfaceData(flip);
}

QorBooleanSurfaceData QorBooleanMesh::WriteSurfaceData(bool flip) const {
    const std::vector<QorBooleanTriangle>& triangles = triangles_;
    // The partners of the quad halves, paired again (kept beside the records, which stay as they
    // are). The pairing the nested walk would leave: each member takes the group's last member as
    // partner, the last takes the one before it.
    std::vector<int32_t> partner(triangles.size(), -1);
    std::unordered_map<int32_t, std::vector<int32_t>> groups;
    std::vector<int32_t> order;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const QorBooleanTriangle& t = triangles[i];
        if (t.removed || t.splitTag != QorBooleanTriangle::kTagSurface || t.quadIndex == -1)
            continue;
        auto& group = groups[t.quadIndex];
        if (group.empty())
            order.push_back(t.quadIndex);
        group.push_back(static_cast<int32_t>(i));
    }
    for (int32_t key : order) {
        const std::vector<int32_t>& g = groups[key];
        if (g.size() < 2)
            continue;
        // In a group of two the members name each other. In a group of three the first and second
        // both name the third, and the third names the second, so only those two can form a quad.
        const size_t last = g.size() - 1;
        for (size_t p = 0; p < g.size(); ++p)
            partner[static_cast<size_t>(g[p])] = p < last ? g[last] : g[last - 1];
    }

    auto kept = [&](int32_t i) {
        const QorBooleanTriangle& t = triangles[static_cast<size_t>(i)];
        return !t.removed && (t.flags & QorBooleanTriangle::kFlagKept) != 0;
    };
    // A quad needs both halves kept and naming each other; otherwise each kept half is written as
    // a triangle of its own.
    auto mutual = [&](int32_t i) {
        const int32_t p = partner[static_cast<size_t>(i)];
        return p >= 0 && kept(p) && partner[static_cast<size_t>(p)] == i;
    };

    QorBooleanSurfaceData data;
    // Every vertex is written, removed or unused ones included, so the corner numbers can be
    // passed on unchanged.
    QorLargePages::Reserve(data.vertices, vertices_.size());
    for (const QorBooleanVertex& v : vertices_) {
        QorBooleanVertexData d = v.vertex;
        if (flip) {
            d.normal.x = -d.normal.x;
            d.normal.y = -d.normal.y;
            d.normal.z = -d.normal.z;
        }
        data.vertices.push_back(d);
    }
    auto corners = [&](int32_t i) {
        const int32_t* c = triangles[static_cast<size_t>(i)].corners;
        // Swapping the outer corners reverses the winding and leaves corner 1 in the middle, where
        // the quad faces below expect it.
        return flip ? std::array<int32_t, 3>{c[2], c[1], c[0]} : std::array<int32_t, 3>{c[0], c[1], c[2]};
    };
    const auto count = static_cast<int32_t>(triangles.size());
    std::vector<bool> written(triangles.size(), false);
    for (int32_t i = 0; i < count; ++i) {
        if (!kept(i) || written[static_cast<size_t>(i)])
            continue;
        const auto t = static_cast<int32_t>(data.triangles.size());
        QorBooleanSurfaceData::Face face;
        if (mutual(i)) {
            const int32_t j = partner[static_cast<size_t>(i)];
            const std::array<int32_t, 3> first = corners(i);
            const std::array<int32_t, 3> second = corners(j);
            data.triangles.push_back(first);
            data.triangles.push_back(second);
            written[static_cast<size_t>(j)] = true;
            face.quad = true;
            // Takes the shared edge to run between corners 0 and 2 of each half, so that second[1]
            // is the corner the first half lacks. Halves (0, 1, 2) and (2, 3, 0) give the ring 1,
            // 0, 3, 2.
            face.vertices[0] = first[1];
            face.vertices[1] = first[0];
            face.vertices[2] = second[1];
            face.vertices[3] = first[2];
            face.triangles[0] = t;
            face.triangles[1] = t + 1;
        } else {
            const std::array<int32_t, 3> c = corners(i);
            data.triangles.push_back(c);
            // The fourth vertex and the second triangle keep their default of -1, which marks them
            // as absent.
            face.vertices[0] = c[0];
            face.vertices[1] = c[1];
            face.vertices[2] = c[2];
            face.triangles[0] = t;
        }
        written[static_cast<size_t>(i)] = true;
        data.faces.push_back(face);
    }
    return data;
}
