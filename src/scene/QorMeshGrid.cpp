/*
 * Cuts a mesh's bounding box into equal cells, lists in each the triangles whose bounds overlap
 * it, and walks a ray cell by cell so that it meets only the triangles near its path.
 * SetResolution just stores limits, which the next Build reads. Build picks the cell counts and
 * fills the lists; IntersectRay narrows the ray with ClipRay and steps on from there. Cells hold
 * triangle numbers, not copies, so the vector given to Build must stay alive and in the same order
 * while the grid is in use.
 */
#include "scene/QorMeshGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double MeshGridComponent(const QorVector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Truncation toward zero; a quotient that is not finite is 0, and huge ones stay in range.
int64_t Truncate(double value) {
    // Flat axes rely on this: dividing by a zero edge or cell size gives an infinity or NaN, which
    // becomes index 0.
    if (!std::isfinite(value))
        return 0;
    // Converting a double beyond the range of int64_t is undefined, so the value is clamped before
    // the cast.
    return static_cast<int64_t>(std::clamp(value, -1e15, 1e15));
}

} // namespace

void QorMeshGrid::SetResolution(double ratio, int32_t minimumSize, int32_t maximumSize) {
    // The ratio is in hundredths of a triangle per cell: 15 aims at 0.15 triangles per cell.
    // Clamping alone would let a NaN through.
    ratio_ = std::isfinite(ratio) ? std::clamp(ratio, 1.0, 100.0) : 15.0;
    minimumSize_ = std::clamp(minimumSize, 1, 128);
    maximumSize_ = std::clamp(maximumSize, 1, 128);
}

void QorMeshGrid::Clear() {
    triangles_ = nullptr;
    cellStart_.clear();
    references_.clear();
    counts_[0] = counts_[1] = counts_[2] = 0;
}

void QorMeshGrid::Build(const std::vector<QorMeshTriangle>& triangles, bool motion) {
    motion_ = motion;
    Clear();
    triangles_ = &triangles;
    const size_t m = triangles.size();
    // Cells store triangle numbers as int32_t. Returning here leaves cellStart_ empty, which
    // IntersectRay takes as nothing to hit.
    if (m == 0 || m > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    std::vector<double> bounds(m * 6);
    for (int axis = 0; axis < 3; ++axis) {
        min_[axis] = std::numeric_limits<double>::max();
        max_[axis] = -std::numeric_limits<double>::max();
    }
    size_t hittable = 0;
    for (size_t i = 0; i < m; ++i) {
        // Triangles that are not searched affect neither the box nor the cell count; their bounds
        // stay 0 and are never read.
        if (!triangles[i].IsSearched())
            continue;
        ++hittable;
        const QorVector low = triangles[i].GetMinCorner(motion), high = triangles[i].GetMaxCorner(motion);
        for (int axis = 0; axis < 3; ++axis) {
            bounds[i * 6 + axis] = MeshGridComponent(low, axis);
            bounds[i * 6 + 3 + axis] = MeshGridComponent(high, axis);
            min_[axis] = std::min(min_[axis], MeshGridComponent(low, axis));
            max_[axis] = std::max(max_[axis], MeshGridComponent(high, axis));
        }
    }
    if (hittable == 0)
        return;
    const double extent[3] = {max_[0] - min_[0], max_[1] - min_[1], max_[2] - min_[2]};
    const double target = std::trunc(static_cast<double>(hittable) / (ratio_ * 0.01));
    // Starts with cells of 1% of the shortest side and grows them by a tenth until there are fewer
    // than the target. A cube of side 100 with 1500 triangles at ratio 15 aims at about 10000
    // cells: the edge goes from 1 to about 4.59 in 16 steps, giving 21 per axis, 9261 in all. A
    // flat mesh has edge 0 and gets the minimum on every axis. If the minimum counts alone reach
    // the target, the passes simply run out.
    double edge = std::min({extent[0], extent[1], extent[2]}) * 0.01;
    int64_t n[3] = {minimumSize_, minimumSize_, minimumSize_};
    for (int pass = 0; pass <= 128; ++pass) {
        for (int axis = 0; axis < 3; ++axis)
            n[axis] = std::max<int64_t>(std::min<int64_t>(Truncate(extent[axis] / edge), 1 << 20), minimumSize_);
        // 64 bits: an elongated mesh's product passes 2^31 before the clamp below.
        if (static_cast<double>(n[0] * n[1] * n[2]) < target)
            break;
        edge *= 1.1;
    }
    // The maximum is applied last, so it wins over a larger minimum.
    for (int axis = 0; axis < 3; ++axis)
        counts_[axis] = static_cast<int32_t>(std::min<int64_t>(n[axis], maximumSize_));
    const int64_t cellCount = int64_t(counts_[0]) * counts_[1] * counts_[2];
    const double size[3] = {extent[0] / counts_[0], extent[1] / counts_[1], extent[2] / counts_[2]};

    // The cells a triangle overlaps, ends included; visit(cell) is called x outermost, z innermost.
    auto forCells = [&](size_t i, auto&& visit) {
        const double* lo = &bounds[i * 6];
        const double* hi = &bounds[i * 6 + 3];
        int64_t first[3], last[3];
        for (int axis = 0; axis < 3; ++axis) {
            // One cell of slack at each end absorbs rounding in the division; the overlap test
            // then drops the cells not touched.
            first[axis] = std::clamp<int64_t>(Truncate((lo[axis] - min_[axis]) / size[axis]) - 1, 0, counts_[axis] - 1);
            last[axis] = std::clamp<int64_t>(Truncate((hi[axis] - min_[axis]) / size[axis]) + 1, 0, counts_[axis] - 1);
        }
        auto overlaps = [&](int axis, int64_t index) {
            const double cellLow = min_[axis] + static_cast<double>(index) * size[axis];
            const double cellHigh = min_[axis] + static_cast<double>(index + 1) * size[axis];
            // Touching counts as overlap, so a triangle ending exactly on a cell face is listed on
            // both sides.
            return !(cellLow > hi[axis]) && !(cellHigh < lo[axis]);
        };
        for (int64_t ix = first[0]; ix <= last[0]; ++ix) {
            if (!overlaps(0, ix))
                continue;
            for (int64_t iy = first[1]; iy <= last[1]; ++iy) {
                if (!overlaps(1, iy))
                    continue;
                for (int64_t iz = first[2]; iz <= last[2]; ++iz) {
                    if (overlaps(2, iz))
                        visit(CellIndex(ix, iy, iz));
                }
            }
        }
    };
    // First pass: each cell's count goes one slot up, so the running sum below turns counts into
    // starts. Counts 2, 0, 3 become 0, 2, 2, 5.
    cellStart_.assign(static_cast<size_t>(cellCount + 1), 0);
    for (size_t i = 0; i < m; ++i) {
        if (triangles[i].IsSearched())
            forCells(i, [&](int64_t cell) { ++cellStart_[static_cast<size_t>(cell + 1)]; });
    }
    for (int64_t cell = 0; cell < cellCount; ++cell)
        cellStart_[static_cast<size_t>(cell + 1)] += cellStart_[static_cast<size_t>(cell)];
    references_.resize(static_cast<size_t>(cellStart_.back()));
    // Write positions, one per cell, advanced as the second pass fills the lists. Both passes must
    // visit the same cells, or entries would spill into a neighbour's range.
    std::vector<int64_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < m; ++i) {
        if (!triangles[i].IsSearched())
            continue;
        forCells(i, [&](int64_t cell) {
            references_[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = static_cast<int32_t>(i);
        });
    }
}

// Narrows t0..t1 in place to the part inside the box; after a false return the two may be partly
// changed. For a box from 0 to 10 in x, origin -5, direction 1 and 0..100, x leaves 5..15.
bool QorMeshGrid::ClipRay(const QorRenderRay& ray, double& t0, double& t1) const {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int a = 0; a < 3; ++a) {
        if ((o[a] < min_[a] && d[a] < 0.0) || (o[a] > max_[a] && d[a] > 0.0))
            return false;
    }
    for (int a = 0; a < 3; ++a) {
        const double e0 = o[a] + t0 * d[a], e1 = o[a] + t1 * d[a];
        if (d[a] < 0.0) {
            if (e1 < min_[a])
                t1 = (min_[a] - o[a]) / d[a];
            if (e0 > max_[a])
                t0 = (max_[a] - o[a]) / d[a];
        } else {
            if (e1 > max_[a])
                t1 = (max_[a] - o[a]) / d[a];
            if (e0 < min_[a])
                t0 = (min_[a] - o[a]) / d[a];
        }
        if (t0 > t1)
            return false;
    }
    return true;
}

QorMeshMailbox& QorMeshMailbox::ForThisThread() {
    // Made on the thread's first call and destroyed when that thread ends, so the reference must
    // not outlive it.
    thread_local QorMeshMailbox mailbox;
    return mailbox;
}

bool QorMeshGrid::IntersectRay(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit, bool nearest,
                               QorMeshMailbox* mailbox) const {
    if (cellStart_.empty())
        return false;
    // The distance already in the hit limits the search, so the caller must set it beforehand.
    double t0 = 0.0, t1 = std::min(hit.distance, ray.maxDistance);
    if (!ClipRay(ray, t0, t1))
        return false;
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double size[3] = {(max_[0] - min_[0]) / counts_[0], (max_[1] - min_[1]) / counts_[1],
                            (max_[2] - min_[2]) / counts_[2]};
    int64_t index[3];
    int64_t step[3];
    double tMax[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        // The tiny push past t0 helps a start lying on a cell face fall into the cell the ray is
        // entering.
        const double p = o[a] + (t0 + 1e-14) * d[a];
        index[a] = Truncate((p - min_[a]) / size[a]);
        // A start a rounding error outside the box would otherwise find nothing.
        index[a] = std::clamp<int64_t>(index[a], 0, counts_[a] - 1);
        if (d[a] < 0.0) {
            step[a] = -1;
            tDelta[a] = -size[a] / d[a];
            // tMax is the ray distance to the next cell face on this axis, tDelta the distance
            // between faces. Going down, the next face is the cell's lower one; going up, its
            // upper one.
            tMax[a] = (size[a] * static_cast<double>(index[a]) + min_[a] - o[a]) / d[a];
        } else {
            step[a] = 1;
            tDelta[a] = d[a] > 0.0 ? size[a] / d[a] : std::numeric_limits<double>::infinity();
            tMax[a] = d[a] > 0.0 ? (size[a] * static_cast<double>(index[a] + 1) + min_[a] - o[a]) / d[a]
                                 : std::numeric_limits<double>::infinity();
        }
        // A flat axis has cells of size 0: never step along it.
        if (!(size[a] > 0.0) || std::isnan(tMax[a]))
            tMax[a] = std::numeric_limits<double>::infinity();
    }
    uint64_t walk = 0;
    if (mailbox != nullptr) {
        // The counter never repeats, so stamps left by other meshes or earlier walks never match and
        // one array serves every mesh the worker meets; it only grows.
        if (mailbox->stamps.size() < triangles_->size())
            mailbox->stamps.resize(triangles_->size(), 0);
        // Raised before use, so the first walk is 1 and the zero stamps of new entries match no
        // walk.
        walk = ++mailbox->walk;
    }
    const std::vector<QorMeshTriangle>& triangles = *triangles_;
    bool found = false;
    for (;;) {
        const int64_t cell = CellIndex(index[0], index[1], index[2]);
        for (int64_t r = cellStart_[static_cast<size_t>(cell)]; r < cellStart_[static_cast<size_t>(cell + 1)]; ++r) {
            const int32_t reference = references_[static_cast<size_t>(r)];
            if (mailbox != nullptr) {
                uint64_t& stamp = mailbox->stamps[static_cast<size_t>(reference)];
                if (stamp == walk)
                    continue;
                stamp = walk;
            }
            if (triangles[static_cast<size_t>(reference)].Intersect(surface, ray, hit, 0)) {
                if (!nearest)
                    return true;
                found = true;
            }
        }
        const double tNext = std::min({tMax[0], tMax[1], tMax[2]});
        // A triangle reaches into other cells, so its hit may lie beyond this one, where a nearer
        // triangle could still turn up. The walk ends early only if the hit is no farther than
        // this cell's exit.
        if (found && hit.distance <= tNext)
            return true;
        // Picks the axis whose face comes first; ties go to the later axis, and the other crossing
        // follows on the next turn at the same distance.
        int a = 2;
        if (tMax[0] < tMax[1] && tMax[0] < tMax[2])
            a = 0;
        else if (tMax[1] < tMax[2])
            a = 1;
        // Past the clipped end (or nowhere left to go) the walk is over.
        if (!std::isfinite(tMax[a]) || tMax[a] > t1)
            return found;
        index[a] += step[a];
        if (index[a] < 0 || index[a] >= counts_[a])
            return found;
        tMax[a] += tDelta[a];
    }
}

// Counts the elements in use, not reserved capacity, and leaves out the triangles, which the mesh
// owns.
size_t QorMeshGrid::GetMemoryBytes() const {
    return cellStart_.size() * sizeof(int64_t) + references_.size() * sizeof(int32_t);
}
