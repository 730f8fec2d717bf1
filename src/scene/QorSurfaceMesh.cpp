/*
 * Holds a triangle mesh for ray tracing, finds what a ray hits and works out what lies at the hit.
 * Prepare moves the triangles in place, marks duplicates and sets the bounding volume; the motion
 * calls then add start and end keys and build the search structure again. The ray tests use
 * whichever of the grid and the kd-tree is filled, and otherwise walk the triangles. The hit
 * queries work from the triangle index, time, u and v that a hit carries. Both structures refer to
 * triangles_, so replacing or moving the triangles also clears them.
 */
#include "scene/QorSurfaceMesh.h"

#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex frameLimitsLock;
QorMeshLimits frameLimits;

// Below this many triangles the bounding volume is not worth a test at all.
constexpr int32_t kNoVolumeBelow = 4;
// Texture coordinates this close to collinear have no point of given coordinates.
constexpr double kCollinear = 1e-14;

} // namespace

// Takes a snapshot of the shared limits, so a later SetFrameLimits does not reach a mesh that
// already exists, and the mesh reads its limits without the lock.
QorSurfaceMesh::QorSurfaceMesh(QorSurfaceInfoList* list) : QorSurface(list, kMesh), limits_(GetFrameLimits()) {}

QorSurfaceMesh::~QorSurfaceMesh() = default;

void QorSurfaceMesh::SetFrameLimits(const QorMeshLimits& limits) {
    std::lock_guard<std::mutex> hold(frameLimitsLock);
    frameLimits = limits;
}

QorMeshLimits QorSurfaceMesh::GetFrameLimits() {
    std::lock_guard<std::mutex> hold(frameLimitsLock);
    return frameLimits;
}

QorSurfaceMesh* QorSurfaceMesh::Clone() const {
    auto* copy = new QorSurfaceMesh(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceMesh::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    if (const auto* mesh = dynamic_cast<const QorSurfaceMesh*>(&other)) {
        triangles_ = mesh->triangles_;
        searchStructure_ = mesh->searchStructure_;
        limits_ = mesh->limits_;
        motionBox_ = mesh->motionBox_;
        anyHittable_ = mesh->anyHittable_;
        // The structures refer to this mesh's own triangles, so they are built again rather than
        // copied.
        kdTree_.Clear();
        grid_.Clear();
        // Built only if the source had a structure, and for motion only if that one was.
        // BuildAccelerator reads triangles_, limits_ and searchStructure_, so they have to be
        // copied before this point.
        if (!mesh->kdTree_.IsEmpty() || !mesh->grid_.IsEmpty())
            BuildAccelerator(mesh->kdTree_.IsEmpty() ? mesh->grid_.IsMotion() : mesh->kdTree_.IsMotion());
        subsurfaceSamples_ = mesh->subsurfaceSamples_;
        subsurfaceMinimum_ = mesh->subsurfaceMinimum_;
        // Read-only once set; the octree refers to the samples by index, so the copy can share it.
        subsurfaceOctree_ = mesh->subsurfaceOctree_;
    }
}

void QorSurfaceMesh::AllocateTriangles(int32_t count) {
    kdTree_.Clear();
    grid_.Clear();
    // Replaces every triangle with a default one and treats a negative count as zero. anyHittable_
    // then stays true until Prepare or BuildAccelerator works it out again.
    triangles_.assign(static_cast<size_t>(count > 0 ? count : 0), QorMeshTriangle());
    anyHittable_ = true;
}

void QorSurfaceMesh::SetSubsurfaceSamples(std::vector<QorSubsurfaceSample> samples, int32_t minimum) {
    subsurfaceOctree_.reset();
    subsurfaceSamples_ = std::move(samples);
    subsurfaceMinimum_ = minimum;
}

QorBoundingBox QorSurfaceMesh::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (const QorMeshTriangle& triangle : triangles_) {
        for (int corner = 0; corner < 3; ++corner) {
            const double* p = triangle.positions[corner];
            box.AddPoint(QorMatrix::Transform(matrix, QorVector(p[0], p[1], p[2], 1.0)));
        }
    }
    return box;
}

// Moves the triangles in place, so a second call applies its matrix on top of the first. It also
// starts the motion box afresh, which is why the motion calls have to come after it. With
// noAccelerator both structures stay empty until ComputeMotionFromBoth runs the build with motion;
// until then the ray tests walk the triangles.
void QorSurfaceMesh::Prepare(const QorMatrix& matrix, bool noAccelerator) {
    const int64_t count = static_cast<int64_t>(triangles_.size());
    for (size_t i = 0; i < triangles_.size(); ++i) {
        QorMeshTriangle& triangle = triangles_[i];
        for (int corner = 0; corner < 3; ++corner) {
            double* p = triangle.positions[corner];
            const QorVector moved = QorMatrix::Transform(matrix, QorVector(p[0], p[1], p[2], 1.0));
            p[0] = moved.x, p[1] = moved.y, p[2] = moved.z;
            // Not renormalised: the hit normal is normalised after weighting.
            float* n = triangle.normals[corner];
            const QorVector turned = QorMatrix::Transform(matrix, QorVector(n[0], n[1], n[2], 0.0));
            n[0] = static_cast<float>(turned.x);
            n[1] = static_cast<float>(turned.y);
            n[2] = static_cast<float>(turned.z);
        }
        triangle.index = static_cast<int32_t>(i);
        triangle.moving = 0;
        triangle.Precompute();
    }
    MarkCopies();
    motionBox_ = GetBoundingBox(MatrixIdentity());
    int32_t type = QorBoundingVolume::kTypeSphereAndBox;
    // With a threshold of 100, 3 triangles get no volume, 50 get a sphere, and 100 get a sphere
    // and a box.
    if (count < kNoVolumeBelow)
        type = QorBoundingVolume::kTypeNone;
    else if (count < limits_.boundingVolumeThreshold)
        type = QorBoundingVolume::kTypeSphere;
    GetBoundingVolume()->SetFromBox(type, motionBox_);
    const QorSurfaceInfo* record = GetSurfaceInfo();
    // Without a record (tests, benchmarks) the mesh keeps the choice it was given.
    if (record != nullptr)
        searchStructure_ = record->GetRaySearchStructure();
    kdTree_.Clear();
    grid_.Clear();
    anyHittable_ = std::any_of(triangles_.begin(), triangles_.end(),
                               [](const QorMeshTriangle& triangle) { return triangle.IsSearched(); });
    if (!noAccelerator)
        BuildAccelerator(false);
}

// Flags each triangle whose corners equal those of an earlier one. Hashing the corners and sorting
// by hash brings possible copies together, so only triangles within one hash group are compared in
// full instead of every pair.
void QorSurfaceMesh::MarkCopies() {
    // Corners in a fixed order, so a copy turned or flipped is found too.
    auto corners = [this](size_t i) {
        std::array<std::array<double, 3>, 3> c{};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                c[static_cast<size_t>(corner)][static_cast<size_t>(axis)] = triangles_[i].positions[corner][axis];
        std::sort(c.begin(), c.end());
        return c;
    };
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(triangles_.size());
    for (size_t i = 0; i < triangles_.size(); ++i) {
        QorMeshTriangle& triangle = triangles_[i];
        // Cleared first, so a mark from an earlier run can't survive a change of positions. A
        // triangle without axis bits gets no key: it is neither marked nor taken as an original.
        triangle.flags &= ~QorMeshTriangle::kCopyOfEarlier;
        if ((triangle.flags & QorMeshTriangle::kAxisMask) == 0)
            continue;
        uint64_t hash = 1469598103934665603ull;
        for (const auto& corner : corners(i)) {
            for (double value : corner) {
                uint64_t bits = 0;
                // +0 and -0 are one position.
                value = value == 0.0 ? 0.0 : value;
                // The full comparison below treats +0 and -0 as equal, so their bits have to match
                // here or true copies would land in different groups.
                std::memcpy(&bits, &value, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
        keys.emplace_back(hash, static_cast<uint32_t>(i));
    }
    // Pairs sort by hash, then by index, so the lowest index in a group comes first and stays
    // unmarked. If triangles 2, 5 and 9 share their corners, 5 and 9 are marked.
    std::sort(keys.begin(), keys.end());
    for (size_t first = 0; first < keys.size();) {
        size_t end = first + 1;
        while (end < keys.size() && keys[end].first == keys[first].first)
            ++end;
        // Within one hash, each triangle is a copy when an earlier one has its corners.
        for (size_t k = first + 1; k < end; ++k) {
            const auto mine = corners(keys[k].second);
            for (size_t j = first; j < k; ++j) {
                // Comparing with unmarked triangles is enough, since a marked one has the same
                // corners as an unmarked one before it.
                if ((triangles_[keys[j].second].flags & QorMeshTriangle::kCopyOfEarlier) == 0 &&
                    corners(keys[j].second) == mine) {
                    triangles_[keys[k].second].flags |= QorMeshTriangle::kCopyOfEarlier;
                    break;
                }
            }
        }
        first = end;
    }
}

// Fills at most one of the two structures. At or below the threshold, or for a searchStructure_
// other than 1 or 2, both stay empty and the ray tests fall back to walking the triangles; with a
// threshold of 10, 10 triangles are walked and 11 get a structure.
void QorSurfaceMesh::BuildAccelerator(bool motion) {
    kdTree_.Clear();
    grid_.Clear();
    anyHittable_ = std::any_of(triangles_.begin(), triangles_.end(),
                               [](const QorMeshTriangle& triangle) { return triangle.IsSearched(); });
    if (static_cast<int64_t>(triangles_.size()) <= limits_.accelerationThreshold)
        return;
    if (searchStructure_ == 1) {
        grid_.SetResolution(limits_.gridRatio, limits_.gridMinimum, limits_.gridMaximum);
        grid_.Build(triangles_, motion);
    } else if (searchStructure_ == 2) {
        kdTree_.SetLimits(limits_.kdDepthLimit, limits_.kdLeafSize, limits_.kdSurfaceAreaHeuristic);
        kdTree_.Build(triangles_, motion);
    }
}

// --- Motion ---

void QorSurfaceMesh::TakeMotionKey(const QorSurface* other, bool start) {
    const auto* mesh = dynamic_cast<const QorSurfaceMesh*>(other);
    // Keys pair up by triangle index, so the counts must agree. If they don't, or other is no
    // mesh, each triangle serves as its own key, which means no movement at that end.
    const bool same = mesh != nullptr && mesh->triangles_.size() == triangles_.size();
    for (size_t i = 0; i < triangles_.size(); ++i) {
        QorMeshTriangle& triangle = triangles_[i];
        const QorMeshTriangle& key = same ? mesh->triangles_[i] : triangle;
        // These fields hold the raw start and end positions only until ComputeMotionFromBoth hands
        // them to SetMotion.
        double(&positions)[3][3] = start ? triangle.quadratic : triangle.linear;
        float(&normals)[3][3] = start ? triangle.normalQuadratic : triangle.normalLinear;
        for (int corner = 0; corner < 3; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                positions[corner][axis] = key.positions[corner][axis];
                normals[corner][axis] = key.normals[corner][axis];
            }
            motionBox_.AddPoint(key.positions[corner][0], key.positions[corner][1], key.positions[corner][2]);
        }
    }
}

bool QorSurfaceMesh::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    TakeMotionKey(start, true);
    return true;
}

bool QorSurfaceMesh::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    TakeMotionKey(end, false);
    return true;
}

void QorSurfaceMesh::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {
    // A null argument skips the key and leaves what an earlier ComputeMotionFromStart or
    // ComputeMotionFromEnd stored.
    if (start != nullptr)
        TakeMotionKey(start, true);
    if (end != nullptr)
        TakeMotionKey(end, false);
    GetBoundingVolume()->SetFromBox(GetBoundingVolume()->GetType(), motionBox_);
    for (QorMeshTriangle& triangle : triangles_) {
        double before[3][3], after[3][3];
        float normalsBefore[3][3], normalsAfter[3][3];
        for (int corner = 0; corner < 3; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                // Copied out first: the keys lie in the triangle's own motion fields, and
                // SetMotion should get arrays that do not overlap them.
                before[corner][axis] = triangle.quadratic[corner][axis];
                after[corner][axis] = triangle.linear[corner][axis];
                normalsBefore[corner][axis] = triangle.normalQuadratic[corner][axis];
                normalsAfter[corner][axis] = triangle.normalLinear[corner][axis];
            }
        }
        const double(&now)[3][3] = triangle.positions;
        double current[3][3];
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                current[corner][axis] = now[corner][axis];
        triangle.SetMotion(before, current, after);
        triangle.SetNormalMotion(normalsBefore, normalsAfter);
    }
    BuildAccelerator(true);
}

// --- Ray tests ---

bool QorSurfaceMesh::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    if (!anyHittable_)
        return false;
    // The search works on a copy, so a miss leaves the caller's hit untouched. The nearer of the
    // two limits counts: a held hit at 8 and a ray limit of 5 start the search at 5.
    QorRenderHit candidate = hit;
    candidate.distance = std::fmin(hit.distance, ray.maxDistance);
    bool found = false;
    if (!grid_.IsEmpty()) {
        found = grid_.IntersectRay(this, ray, candidate, true, &QorMeshMailbox::ForThisThread());
    } else if (!kdTree_.IsEmpty()) {
        found = kdTree_.IntersectRay(this, ray, candidate, true);
    } else {
        // Intersect stands before the "or" so that it runs for each triangle; the other way round,
        // the first hit would end the testing and a nearer one could be missed.
        for (const QorMeshTriangle& triangle : triangles_)
            found = triangle.Intersect(this, ray, candidate, 0) || found;
    }
    if (found)
        hit = candidate;
    return found;
}

bool QorSurfaceMesh::IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) {
    if (!anyHittable_)
        return false;
    QorRenderHit candidate = hit;
    // Only what lies strictly nearer blocks: the surface at the held distance is what is lit.
    candidate.distance = std::nextafter(std::fmin(hit.distance, ray.maxDistance), 0.0);
    if (!grid_.IsEmpty())
        return grid_.IntersectRay(this, ray, candidate, false, &QorMeshMailbox::ForThisThread());
    if (!kdTree_.IsEmpty())
        return kdTree_.IntersectRay(this, ray, candidate, false);
    // Any blocker settles the answer, so the walk stops at the first one; candidate is dropped and
    // hit is never written.
    for (const QorMeshTriangle& triangle : triangles_) {
        if (triangle.Intersect(this, ray, candidate, 0))
            return true;
    }
    return false;
}

bool QorSurfaceMesh::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    // Every triangle once: a line query is rare (CSG), and walking all of them needs no mailbox.
    bool any = false;
    for (const QorMeshTriangle& triangle : triangles_) {
        // A fresh hit for each triangle keeps one crossing's distance from limiting the next.
        QorRenderHit crossing;
        if (!triangle.Intersect(this, ray, crossing, 1))
            continue;
        hits.Append() = crossing;
        hits.InsertSorted();
        any = true;
    }
    return any;
}

// --- At a hit ---

const QorMeshTriangle* QorSurfaceMesh::HitTriangle(const QorRenderHit& hit) const {
    if (hit.triangle < 0 || hit.triangle >= GetTriangleCount())
        return nullptr;
    return &triangles_[static_cast<size_t>(hit.triangle)];
}

// Corner 0 gets what u and v leave, so the weights sum to 1: u 0.25 and v 0.5 give 0.25, 0.25 and
// 0.5.
void QorSurfaceMesh::Weights(const QorRenderHit& hit, double weights[3]) {
    weights[0] = 1.0 - hit.u - hit.v;
    weights[1] = hit.u;
    weights[2] = hit.v;
}

QorVector QorSurfaceMesh::GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const {
    QorVector point = QorVector::Add(ray.origin, QorVector::Scale(ray.direction, hit.distance));
    point.w = ray.origin.w;
    return point;
}

QorVector QorSurfaceMesh::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    const QorMeshTriangle* triangle = HitTriangle(hit);
    if (triangle == nullptr)
        return QorVector();
    double weights[3];
    Weights(hit, weights);
    QorVector normal;
    // Corner normals are taken at the hit's time, so shading follows a moving mesh. A blend of
    // differing directions comes out shorter than its parts, hence the normalising after the sum.
    for (int corner = 0; corner < 3; ++corner)
        normal = QorVector::Add(normal, QorVector::Scale(triangle->NormalAt(corner, hit.time), weights[corner]));
    normal = normal.Normalized();
    normal.w = 0.0;
    return normal;
}

QorVector QorSurfaceMesh::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    const QorMeshTriangle* triangle = HitTriangle(hit);
    if (triangle == nullptr || channel < 0 || channel > 3)
        return QorVector();
    double weights[3];
    Weights(hit, weights);
    double uvw[3] = {0.0, 0.0, 0.0};
    for (int component = 0; component < 3; ++component) {
        for (int corner = 0; corner < 3; ++corner)
            uvw[component] += weights[corner] * triangle->uvw[QorMeshTriangle::UVWIndex(component, corner, channel)];
    }
    return QorVector(uvw[0], uvw[1], uvw[2], 0.0);
}

QorVector QorSurfaceMesh::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                       double v) const {
    const QorMeshTriangle* triangle = HitTriangle(hit);
    if (triangle == nullptr || channel < 0 || channel > 3)
        return GetHitPoint(ray, hit);
    auto coordinate = [&](int component, int corner) {
        return static_cast<double>(triangle->uvw[QorMeshTriangle::UVWIndex(component, corner, channel)]);
    };
    // Solves for the point a + s(b - a) + r(c - a) whose texture coordinates are u and v. With
    // corners at (0, 0), (1, 0) and (0, 1), the target (0.25, 0.5) gives det 1, s 0.25 and r 0.5.
    // Nothing clamps s and r, so the point may lie outside the triangle but stays in its plane.
    const double au = coordinate(0, 0), av = coordinate(1, 0);
    const double d1u = coordinate(0, 1) - au, d1v = coordinate(1, 1) - av;
    const double d2u = coordinate(0, 2) - au, d2v = coordinate(1, 2) - av;
    const double det = d2v * d1u - d1v * d2u;
    // Written as a negated test so that a NaN determinant also falls back to the hit point.
    if (!(std::fabs(det) >= kCollinear))
        return GetHitPoint(ray, hit);
    const double s = (d2v * (u - au) - d2u * (v - av)) / det;
    const double r = (d1u * (v - av) - d1v * (u - au)) / det;
    const QorVector a = triangle->PositionAt(0, hit.time);
    const QorVector b = triangle->PositionAt(1, hit.time);
    const QorVector c = triangle->PositionAt(2, hit.time);
    QorVector point = QorVector::Add(a, QorVector::Add(QorVector::Scale(QorVector::Subtract(b, a), s),
                                                       QorVector::Scale(QorVector::Subtract(c, a), r)));
    point.w = 1.0;
    return point;
}

bool QorSurfaceMesh::GetHitColor(const QorRenderHit& hit, QorColor& colour) const {
    const QorMeshTriangle* triangle = HitTriangle(hit);
    if (triangle == nullptr)
        return false;
    double weights[3];
    Weights(hit, weights);
    double channels[4] = {0.0, 0.0, 0.0, 0.0};
    for (int corner = 0; corner < 3; ++corner) {
        // 0x80FF0000 unpacks to alpha 128/255, about 0.5, and red 1, with green and blue 0.
        const uint32_t packed = triangle->colors[corner];
        // Alpha, red, green, blue from the top byte down.
        for (int k = 0; k < 4; ++k)
            channels[k] += weights[corner] * static_cast<double>((packed >> (24 - 8 * k)) & 0xFFu) / 255.0;
    }
    colour = QorColor(static_cast<float>(channels[1]), static_cast<float>(channels[2]), static_cast<float>(channels[3]),
                      static_cast<float>(channels[0]));
    return true;
}
