/*
 * Places, saves, animates and ray-traces a torus by working in its own frame, where its equation
 * is a quartic in the distance along the ray. Transform must come first, since it records the
 * object box and the inverse placement that the motion steps use. The start and end copies then
 * widen that box and leave their matrices and keys, and ComputeMotionFromBoth turns these into a
 * bound and a path. Ray tests and shading queries both get their matrices and radii from StateAt,
 * so they see the same torus at a given time.
 */
#include "scene/QorSurfaceTorus.h"

#include "core/QorChunkValues.h"
#include "core/QorMath.h"
#include "core/QorPolySolver.h"

#include <cmath>

namespace {

QorVector SurfaceTorusDirection(const QorVector& v) {
    QorVector d = v.Normalized();
    d.w = 0.0;
    return d;
}

} // namespace

QorSurfaceTorus::QorSurfaceTorus(QorSurfaceInfoList* list) : QorSurfaceAnalytic(list, kTorus) {}

QorSurfaceTorus* QorSurfaceTorus::Clone() const {
    auto* copy = new QorSurfaceTorus(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceTorus::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    // Another kind of surface contributes its base part alone. From a torus the placement comes
    // along, but not the object box or the motion keys.
    const auto* s = dynamic_cast<const QorSurfaceTorus*>(&other);
    if (s == nullptr)
        return;
    major_ = s->major_;
    minor_ = s->minor_;
    placement_ = s->placement_;
    inverse_ = s->inverse_;
    degenerate_ = s->degenerate_;
    origin_ = s->origin_;
    yAxis_ = s->yAxis_;
    xAxis_ = s->xAxis_;
    zAxis_ = s->zAxis_;
    xExtent_ = s->xExtent_;
    zExtent_ = s->zExtent_;
}

int32_t QorSurfaceTorus::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + QorSurface::GetSaveSize(flags) + kPayloadSize;
}

int QorSurfaceTorus::Save(uint8_t* buffer, int offset) const {
    // The payload is two radii (16 bytes), two matrices (256) and six vectors (192), 464 in all.
    // Load reads them in this same order.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorSurfaceTorus::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, major_);
    offset = QorChunk::WriteDouble(buffer, offset, minor_);
    offset = QorChunk::WriteMatrix(buffer, offset, placement_);
    offset = QorChunk::WriteMatrix(buffer, offset, inverse_);
    for (const QorVector* v : {&origin_, &yAxis_, &xAxis_, &zAxis_, &xExtent_, &zExtent_})
        offset = QorChunk::WriteVector(buffer, offset, *v);
    return offset;
}

int QorSurfaceTorus::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // A trial load of the base chunk finds where the radii begin, so a damaged chunk is noticed
    // before this torus is altered.
    QorSurface scratch(nullptr, kTorus);
    int at = scratch.Load(chunk, next);
    double radii[2] = {};
    for (double& r : radii)
        at = QorChunk::ReadFiniteDouble(chunk, at, r);
    QorMatrix matrices[2];
    for (QorMatrix& m : matrices)
        at = QorChunk::ReadFiniteMatrix(chunk, at, m);
    QorVector vectors[6];
    for (QorVector& v : vectors)
        at = QorChunk::ReadFiniteVector(chunk, at, v);
    // A payload that is too short or too long is refused here. The fields are assigned only once
    // the base load has succeeded as well.
    if (at != header.end || QorSurface::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    major_ = radii[0];
    minor_ = radii[1];
    placement_ = matrices[0];
    inverse_ = matrices[1];
    origin_ = vectors[0];
    yAxis_ = vectors[1];
    xAxis_ = vectors[2];
    zAxis_ = vectors[3];
    xExtent_ = vectors[4];
    zExtent_ = vectors[5];
    return header.end;
}

void QorSurfaceTorus::Transform(const QorMatrix& matrix) {
    // Taken before the base part is transformed, so the box is in the object's own coordinates. An
    // invalid box leaves the earlier corners in place.
    const QorBoundingBox box = GetBoundingBox(MatrixIdentity());
    if (box.IsValid()) {
        boxMinimum_ = box.GetMinimum();
        boxMaximum_ = box.GetMaximum();
    }
    QorSurface::Transform(matrix);
    origin_ = QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 0.0, 1.0));
    yAxis_ = SurfaceTorusDirection(QorMatrix::Transform(matrix, QorVector(0.0, 1.0, 0.0, 0.0)));
    xAxis_ = SurfaceTorusDirection(QorMatrix::Transform(matrix, QorVector(1.0, 0.0, 0.0, 0.0)));
    zAxis_ = SurfaceTorusDirection(QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 1.0, 0.0)));
    // Unlike the axes, the extents keep their length: a scale of 2 along X gives an X extent of
    // (2, 0, 0) beside an X axis of (1, 0, 0).
    xExtent_ = QorMatrix::Transform(matrix, QorVector(1.0, 0.0, 0.0, 0.0));
    zExtent_ = QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 1.0, 0.0));
    placement_ = matrix;
    inverse_ = matrix;
    // Invert works in place and reports whether it succeeded. Without an inverse no ray can be
    // taken into the torus's frame, and Roots then finds nothing.
    degenerate_ = !inverse_.Invert();
}

// --- Motion ---

std::array<double, QorSurfaceTorus::kKeys> QorSurfaceTorus::Keys() const {
    // Indices 0 to 2 are the origin, 3 to 8 the Y and X axes, 9 the major and 10 the minor radius.
    // StateAt reads the last two by index.
    return {origin_.x, origin_.y, origin_.z, yAxis_.x, yAxis_.y, yAxis_.z,
            xAxis_.x,  xAxis_.y,  xAxis_.z,  major_,   minor_};
}

bool QorSurfaceTorus::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    const auto* other = dynamic_cast<const QorSurfaceTorus*>(start);
    if (other == nullptr)
        return false;
    // Relies on inverse_ from this torus's own Transform, so that call has to come before this
    // one.
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse_);
    // Both matrices are kept beside the keys because rays need the full placement, while the keys
    // serve the moving test, the bound and the radii.
    placements_.start = other->placement_;
    placements_.startInverse = other->inverse_;
    placements_.hasStart = true;
    path_.SetStart(other->Keys());
    return true;
}

bool QorSurfaceTorus::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    const auto* other = dynamic_cast<const QorSurfaceTorus*>(end);
    if (other == nullptr)
        return false;
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse_);
    placements_.end = other->placement_;
    placements_.endInverse = other->inverse_;
    placements_.hasEnd = true;
    path_.SetEnd(other->Keys());
    return true;
}

void QorSurfaceTorus::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {
    // Comes after the start and end steps, so that the box placed here already includes what they
    // added.
    PlaceVolume(boxMinimum_, boxMaximum_, placement_);
    const std::array<double, kKeys> frame = Keys();
    // First key and number of keys; the two radii are compared separately, so a change in just one
    // of them sets the torus moving.
    const int groups[5][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}, {10, 1}};
    for (const auto& g : groups) {
        if (path_.EndDifference(frame, g[0], g[1]) > kStillTolerance ||
            path_.StartDifference(frame, g[0], g[1]) > kStillTolerance)
            SetMoving(true);
    }
    const QorVector centres[3] = {
        {path_.StartKey(0, frame[0]), path_.StartKey(1, frame[1]), path_.StartKey(2, frame[2]), 1.0},
        origin_,
        {path_.EndKey(0, frame[0]), path_.EndKey(1, frame[1]), path_.EndKey(2, frame[2]), 1.0}};
    const double radii[3] = {path_.StartKey(9, major_) + path_.StartKey(10, minor_), major_ + minor_,
                             path_.EndKey(9, major_) + path_.EndKey(10, minor_)};
    SetMovingBound(centres, radii);
    path_.Fit(frame);
}

QorSurfaceTorus::State QorSurfaceTorus::StateAt(double time) const {
    if (!IsMoving())
        return {placement_, inverse_, major_, minor_};
    // The inverse is interpolated from its own three keys, so no matrix has to be inverted for
    // each ray.
    return {MatrixInterpolateQuadratic(placements_.Start(placement_), placement_, placements_.End(placement_), time),
            MatrixInterpolateQuadratic(placements_.StartInverse(inverse_), inverse_, placements_.EndInverse(inverse_),
                                       time),
            path_.At(9, major_, time), path_.At(10, minor_, time)};
}

// --- Rays ---

int QorSurfaceTorus::SolveLocal(const QorVector& o, const QorVector& d, double major, double minor, double roots[4]) {
    // Points of the torus satisfy (|p|² - R² - r²)² + 4R²(p.y² - r²) = 0. Putting p = o + s·d,
    // with |d| = 1, makes the first bracket s² + 2bs + k, and expanding gives the coefficients,
    // highest power first. The leading 1 depends on d being a unit vector.
    const double b = QorVector::Dot(d, o);
    const double k = QorVector::Dot(o, o) - major * major - minor * minor;
    const double r2 = major * major;
    // For R = 1, r = 0.25, o = (0, 0, -3) and d = (0, 0, 1), b is -3 and k is 7.9375. The
    // coefficients 1, -12, 51.875, -95.25 and about 62.754 have the roots 1.75, 2.25, 3.75 and
    // 4.25.
    const double coefficients[5] = {1.0, 4.0 * b, 2.0 * (2.0 * b * b + 2.0 * r2 * d.y * d.y + k),
                                    4.0 * (b * k + 2.0 * r2 * o.y * d.y),
                                    k * k + 4.0 * r2 * (o.y * o.y - minor * minor)};
    // An overflow or NaN in the input ends here as no hit and does not reach the solver.
    for (double c : coefficients)
        if (!std::isfinite(c))
            return 0;
    return QorPolySolver::SolveQuartic(coefficients, roots);
}

int QorSurfaceTorus::Roots(const QorRenderRay& ray, const State& s, double roots[4]) const {
    if (degenerate_)
        return 0;
    // The origin goes in with w = 1 to pick up the translation; w is then cleared so that it
    // cannot enter the dot products in SolveLocal.
    QorVector o = QorMatrix::Transform(s.inverse, QorVector(ray.origin.x, ray.origin.y, ray.origin.z, 1.0));
    o.w = 0.0;
    const QorVector dPrime =
        QorMatrix::Transform(s.inverse, QorVector(ray.direction.x, ray.direction.y, ray.direction.z, 0.0));
    const double length = dPrime.Length();
    // Rejects a direction that collapsed to zero, and a NaN length too, before the division below.
    if (!(length > 0.0))
        return 0;
    const QorVector d = QorVector::Scale(dPrime, 1.0 / length);
    const int n = SolveLocal(o, d, s.major, s.minor, roots);
    for (int i = 0; i < n; ++i)
        roots[i] /= length;
    return n;
}

bool QorSurfaceTorus::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    if (IsMoving() && !EntersMovingBound(ray, hit))
        return false;
    double roots[4];
    const int n = Roots(ray, StateAt(ray.time), roots);
    bool reported = false;
    for (int i = 0; i < n; ++i) {
        // The hit distance is read again for each root, so the roots need not come sorted: after a
        // hit at 2.25, one at 1.75 still counts and one at 3.75 does not.
        if (roots[i] > kMinDistance && roots[i] < hit.distance) {
            ReportHit(ray, hit, roots[i], 0);
            reported = true;
        }
    }
    return reported;
}

bool QorSurfaceTorus::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    if (IsMoving() && !LineMeetsMovingBound(ray))
        return false;
    double roots[4];
    const int n = Roots(ray, StateAt(ray.time), roots);
    for (int i = 0; i < n; ++i)
        AppendHit(ray, hits, roots[i], 0);
    return n > 0;
}

QorVector QorSurfaceTorus::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    const State s = StateAt(hit.time);
    const QorVector p = QorMatrix::Transform(s.inverse, GetHitPoint(ray, hit));
    const double rho = std::sqrt(p.x * p.x + p.z * p.z);
    QorVector local(p.x, p.y, p.z, 0.0);
    // Subtracting the nearest point of the ring's centre circle leaves the vector across the tube:
    // for p = (1.25, 0, 0) and R = 1 that is (0.25, 0, 0). On the Y axis there is no single
    // nearest point, and the guard avoids dividing by zero.
    if (rho > 1e-7) {
        local.x -= s.major * p.x / rho;
        local.z -= s.major * p.z / rho;
    }
    return SurfaceTorusDirection(QorMatrix::Transform(s.placement, local));
}

QorVector QorSurfaceTorus::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    const State s = StateAt(hit.time);
    const QorVector p = QorMatrix::Transform(s.inverse, GetHitPoint(ray, hit));
    const double rho = std::sqrt(p.x * p.x + p.z * p.z);
    // Towards +Z the arctangent is 0 and u is 0.5; towards -X it is -π/2 and u is 0.75.
    const double u = (QorMath::kPi - std::atan2(p.x, p.z)) / (2.0 * QorMath::kPi);
    // rho - R is negative on the inner side, where the angle is π and v is 0. On the outer equator
    // the angle is 0 and v is 0.5.
    const double v = (QorMath::kPi - std::atan2(p.y, rho - s.major)) / (2.0 * QorMath::kPi);
    return QorVector(u, v, 0.0, 0.0);
}

QorVector QorSurfaceTorus::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                        double v) const {
    const State s = StateAt(hit.time);
    const double theta = 2.0 * QorMath::kPi * u;
    const double phi = 2.0 * QorMath::kPi * v;
    // Distance from the Y axis, the inverse of the v mapping above: with R = 1 and r = 0.25, v = 0
    // gives 0.75 and v = 0.5 gives 1.25.
    const double a = s.major - s.minor * std::cos(phi);
    return QorMatrix::Transform(s.placement,
                                QorVector(a * std::sin(theta), s.minor * std::sin(phi), -a * std::cos(theta), 1.0));
}
