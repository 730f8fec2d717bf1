/*
 * Places, saves, animates and ray-traces an exact sphere by solving a quadratic for the ray.
 * Transform sets the centre, axes and radius that the queries read. For motion, the start and end
 * copies hand over their keys first; ComputeMotionFromBoth then compares them with the present
 * state, sets the moving flag and fits the path. From then on the ray tests evaluate the path at
 * the ray's time, and the shading queries use FrameAt at the hit's time. The order of values in
 * Keys is the index scheme that the path calls depend on.
 */
#include "scene/QorSurfaceSphere.h"

#include "core/QorChunkValues.h"
#include "core/QorMath.h"

#include <cmath>

namespace {

// Clears w after normalising, so the result is a direction and not a point.
QorVector SurfaceSphereDirection(const QorVector& v) {
    QorVector d = v.Normalized();
    d.w = 0.0;
    return d;
}

} // namespace

QorSurfaceSphere::QorSurfaceSphere(QorSurfaceInfoList* list) : QorSurfaceAnalytic(list, kSphere) {}

QorSurfaceSphere* QorSurfaceSphere::Clone() const {
    auto* copy = new QorSurfaceSphere(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceSphere::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    // A source of another kind gives its base part alone, and the radius here stays.
    if (const auto* sphere = dynamic_cast<const QorSurfaceSphere*>(&other))
        radius_ = sphere->radius_;
}

int32_t QorSurfaceSphere::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + QorSurface::GetSaveSize(flags) + kPayloadSize;
}

int QorSurfaceSphere::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the length that of this chunk even if a derived class overrides
    // GetSaveSize. The payload is the radius (8 bytes) and four vectors of 32 bytes, 136 in all.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorSurfaceSphere::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, radius_);
    offset = QorChunk::WriteVector(buffer, offset, centre_);
    offset = QorChunk::WriteVector(buffer, offset, yAxis_);
    offset = QorChunk::WriteVector(buffer, offset, xAxis_);
    return QorChunk::WriteVector(buffer, offset, zAxis_);
}

int QorSurfaceSphere::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // A throwaway base surface reads the base chunk first, which finds where the radius starts
    // without touching this sphere.
    QorSurface scratch(nullptr, kSphere);
    int at = scratch.Load(chunk, next);
    double radius = 0.0;
    QorVector vectors[4];
    at = QorChunk::ReadFiniteDouble(chunk, at, radius);
    for (QorVector& v : vectors)
        at = QorChunk::ReadFiniteVector(chunk, at, v);
    // The payload must end exactly where the header says. The real base load comes last among the
    // steps that can fail, so the fields below change only after everything has been read.
    if (at != header.end || QorSurface::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    radius_ = radius;
    centre_ = vectors[0];
    yAxis_ = vectors[1];
    xAxis_ = vectors[2];
    zAxis_ = vectors[3];
    return header.end;
}

void QorSurfaceSphere::Transform(const QorMatrix& matrix) {
    QorSurface::Transform(matrix);
    // The image of the origin replaces the old centre, so repeated calls do not add up here,
    // unlike the radius below.
    centre_ = QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 0.0, 1.0));
    yAxis_ = SurfaceSphereDirection(QorMatrix::Transform(matrix, QorVector(0.0, 1.0, 0.0, 0.0)));
    xAxis_ = SurfaceSphereDirection(QorMatrix::Transform(matrix, QorVector(1.0, 0.0, 0.0, 0.0)));
    zAxis_ = SurfaceSphereDirection(QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 1.0, 0.0)));
    // (k, k, k) has length 1, so a rotation leaves the radius alone and a uniform scale of 2
    // doubles it. Scales of 1, 2 and 2 along the axes give sqrt((1 + 4 + 4) / 3), about 1.73.
    const double k = 1.0 / std::sqrt(3.0);
    radius_ *= QorMatrix::Transform(matrix, QorVector(k, k, k, 0.0)).Length();
}

// --- Motion ---

std::array<double, QorSurfaceSphere::kKeys> QorSurfaceSphere::Keys() const {
    // Indices 0 to 2 are the centre, 3 to 5 the Y axis, 6 to 8 the X axis and 9 the radius. Z is
    // left out because FrameAt derives it from the other two.
    return {centre_.x, centre_.y, centre_.z, yAxis_.x, yAxis_.y, yAxis_.z, xAxis_.x, xAxis_.y, xAxis_.z, radius_};
}

bool QorSurfaceSphere::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    const auto* other = dynamic_cast<const QorSurfaceSphere*>(start);
    if (other == nullptr)
        return false;
    // The keys are copied by value and no pointer to the other surface is kept here.
    path_.SetStart(other->Keys());
    return true;
}

bool QorSurfaceSphere::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    const auto* other = dynamic_cast<const QorSurfaceSphere*>(end);
    if (other == nullptr)
        return false;
    path_.SetEnd(other->Keys());
    return true;
}

void QorSurfaceSphere::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {
    const std::array<double, kKeys> frame = Keys();
    // First key and number of keys of each quantity, so that centre, axes and radius are each held
    // against the tolerance on their own.
    const int groups[4][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};
    for (const auto& g : groups) {
        if (path_.EndDifference(frame, g[0], g[1]) > kStillTolerance ||
            path_.StartDifference(frame, g[0], g[1]) > kStillTolerance)
            SetMoving(true);
    }
    // Centres and radii go in the same order, start, present, end, so that equal indices describe
    // the same sphere.
    const QorVector centres[3] = {
        {path_.StartKey(0, frame[0]), path_.StartKey(1, frame[1]), path_.StartKey(2, frame[2]), 1.0},
        centre_,
        {path_.EndKey(0, frame[0]), path_.EndKey(1, frame[1]), path_.EndKey(2, frame[2]), 1.0}};
    const double radii[3] = {path_.StartKey(9, radius_), radius_, path_.EndKey(9, radius_)};
    SetMovingBound(centres, radii);
    path_.Fit(frame);
}

QorSurfaceSphere::Frame QorSurfaceSphere::FrameAt(double time) const {
    if (!IsMoving())
        return {centre_, yAxis_, xAxis_, zAxis_, radius_};
    Frame f;
    f.centre = QorVector(path_.At(0, centre_.x, time), path_.At(1, centre_.y, time), path_.At(2, centre_.z, time), 1.0);
    // Interpolating the components one by one does not preserve length, so the axes are made unit
    // again.
    f.y = SurfaceSphereDirection(
        QorVector(path_.At(3, yAxis_.x, time), path_.At(4, yAxis_.y, time), path_.At(5, yAxis_.z, time)));
    f.x = SurfaceSphereDirection(
        QorVector(path_.At(6, xAxis_.x, time), path_.At(7, xAxis_.y, time), path_.At(8, xAxis_.z, time)));
    // With X = (1, 0, 0) and Y = (0, 1, 0) this gives (0, 0, 1).
    f.z = SurfaceSphereDirection(QorVector::Cross(f.x, f.y));
    f.radius = path_.At(9, radius_, time);
    return f;
}

// --- Rays ---

bool QorSurfaceSphere::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    QorVector c = centre_;
    double r = radius_;
    if (IsMoving()) {
        // The bound is tested before the path is evaluated. Axes are not needed to find a hit, so
        // centre and radius are computed directly instead of through FrameAt.
        if (!EntersMovingBound(ray, hit))
            return false;
        c = QorVector(path_.At(0, centre_.x, ray.time), path_.At(1, centre_.y, ray.time),
                      path_.At(2, centre_.z, ray.time), 1.0);
        r = path_.At(9, radius_, ray.time);
    }
    const QorVector oc = QorVector::Subtract(ray.origin, c);
    // With a unit ray direction the distances solve t² + 2bt + (oc·oc - r²) = 0, so t = -b ±
    // sqrt(disc). From (0, 0, -3) along +Z to a unit sphere at the origin, b = -3 and disc = 9 - 8
    // = 1, which gives t2 = 2 and t1 = 4.
    const double b = QorVector::Dot(oc, ray.direction);
    const double disc = b * b - (QorVector::Dot(oc, oc) - r * r);
    // Written as a negation so that a NaN discriminant counts as a miss too.
    if (!(disc >= 0.0))
        return false;
    const double s = std::sqrt(disc);
    const double t1 = s - b;
    const double t2 = -b - s;
    // The smaller of the two that lies in [1e-11, hit distance]; the current distance itself counts.
    auto inRange = [&](double t) { return t >= kRootEpsilon && t <= hit.distance; };
    double t = 0.0;
    // t2 is never greater than t1, so it is tried first. From the centre of a unit sphere t2 = -1
    // fails and t1 = 1 is taken.
    if (inRange(t2))
        t = t2;
    else if (inRange(t1))
        t = t1;
    else
        return false;
    ReportHit(ray, hit, t, 0);
    return true;
}

bool QorSurfaceSphere::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    QorVector c = centre_;
    double r = radius_;
    if (IsMoving()) {
        // The whole line is tested, not just the part ahead of the origin, because roots behind it
        // are wanted as well.
        if (!LineMeetsMovingBound(ray))
            return false;
        c = QorVector(path_.At(0, centre_.x, ray.time), path_.At(1, centre_.y, ray.time),
                      path_.At(2, centre_.z, ray.time), 1.0);
        r = path_.At(9, radius_, ray.time);
    }
    const QorVector oc = QorVector::Subtract(ray.origin, c);
    const double b = QorVector::Dot(oc, ray.direction);
    const double disc = b * b - (QorVector::Dot(oc, oc) - r * r);
    if (!(disc >= 0.0))
        return false;
    const double s = std::sqrt(disc);
    // A tangent line has s = 0, so the same distance is passed on twice and the roots still come
    // in pairs.
    AppendHit(ray, hits, s - b, 0);
    AppendHit(ray, hits, -b - s, 0);
    return true;
}

double QorSurfaceSphere::GetDistance(const QorVector& point) const {
    // Negative inside the sphere. The stored centre and radius are used, without regard to motion.
    return QorVector::Subtract(point, centre_).Length() - radius_;
}

QorVector QorSurfaceSphere::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    const Frame f = FrameAt(hit.time);
    // Points away from the centre, also when the ray struck from inside.
    return SurfaceSphereDirection(QorVector::Subtract(GetHitPoint(ray, hit), f.centre));
}

QorVector QorSurfaceSphere::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    const Frame f = FrameAt(hit.time);
    const QorVector n = SurfaceSphereDirection(QorVector::Subtract(GetHitPoint(ray, hit), f.centre));
    // k is the cosine of the angle from the pole; removing that share of n leaves e, the direction
    // around the equator.
    const double k = QorVector::Dot(n, f.y);
    const QorVector e = SurfaceSphereDirection(QorVector::Subtract(n, QorVector::Scale(f.y, k)));
    // For e = +X the arctangent is π and u is 0; for -Z it is -π/2 and u is 0.75. The seam, where
    // u jumps between 0 and 1, lies towards +X.
    const double u =
        (QorMath::kPi - std::atan2(QorVector::Dot(e, f.z), -QorVector::Dot(e, f.x))) / (2.0 * QorMath::kPi);
    // Rounding can push k slightly past 1, where acos would return NaN. On the equator k = 0 gives
    // v = 0.5.
    const double v = std::acos(std::fmax(-1.0, std::fmin(1.0, k))) / QorMath::kPi;
    return QorVector(u, v, 0.0, 0.0);
}

QorVector QorSurfaceSphere::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                         double v) const {
    const Frame f = FrameAt(hit.time);
    const double phi = 2.0 * QorMath::kPi * u;
    const double psi = QorMath::kPi * v;
    // Inverse of GetHitUVW: u = 0.25 turns X into Z, and v = 0.5 then leaves the pole's share at
    // zero, so the point lies towards +Z.
    const QorVector around = QorVector::Add(QorVector::Scale(f.x, std::cos(phi)), QorVector::Scale(f.z, std::sin(phi)));
    const QorVector d = QorVector::Add(QorVector::Scale(f.y, std::cos(psi)), QorVector::Scale(around, std::sin(psi)));
    const double rho = QorVector::Subtract(GetHitPoint(ray, hit), f.centre).Length();
    QorVector point = QorVector::Add(f.centre, QorVector::Scale(SurfaceSphereDirection(d), rho));
    point.w = f.centre.w;
    return point;
}
