/*
 * Gives analytic render surfaces their placed copies, their hit records and a sphere that bounds
 * them while they move. A copy is a clone transformed by the given matrix. For moving surfaces,
 * the bound is set from three key positions and then tested against rays before the surface's own
 * intersection. The sphere tests use a quadratic without its leading factor, so ray directions
 * must have unit length.
 */
#include "scene/QorSurfaceAnalytic.h"

#include "core/QorBoundingBox.h"
#include "scene/QorBoundingVolume.h"

#include <algorithm>
#include <cmath>

// The caller owns the copy and must expect null, which is what Clone gives in the base class.
QorSurface* QorSurfaceAnalytic::BuildCopy(const QorMatrix& matrix) const {
    QorSurface* copy = Clone();
    if (copy != nullptr)
        copy->Transform(matrix);
    return copy;
}

QorSurface* QorSurfaceAnalytic::BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) {
    return BuildCopy(matrix);
}

QorSurface* QorSurfaceAnalytic::BuildRenderSurface(const QorMatrix& matrix, int32_t flag) {
    return BuildCopy(matrix);
}

QorSurface* QorSurfaceAnalytic::BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) {
    return BuildCopy(matrix);
}

QorVector QorSurfaceAnalytic::GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const {
    return QorVector(ray.origin.x + hit.distance * ray.direction.x, ray.origin.y + hit.distance * ray.direction.y,
                     ray.origin.z + hit.distance * ray.direction.z, ray.origin.w);
}

// The hit is overwritten without comparing distances, so the caller must already know that t is
// the nearer one.
void QorSurfaceAnalytic::ReportHit(const QorRenderRay& ray, QorRenderHit& hit, double t, int32_t part) const {
    hit.distance = t;
    hit.surface = this;
    hit.triangle = part;
    hit.materialId = -1;
    hit.moving = moving_;
    hit.time = ray.time;
    if (moving_ != 0)
        hit.motionBound = t;
}

void QorSurfaceAnalytic::AppendHit(const QorRenderRay& ray, QorRenderHitCollector& hits, double t, int32_t part) const {
    QorRenderHit& hit = hits.Append();
    hit.distance = t;
    hit.surface = this;
    hit.triangle = part;
    hit.materialId = -1;
    hit.moving = moving_;
    hit.time = ray.time;
    // Comes last, because sorting needs the distance already stored in the new record.
    hits.InsertSorted();
}

bool QorSurfaceAnalytic::EntersMovingBound(const QorRenderRay& ray, QorRenderHit& hit) const {
    const QorVector oc = QorVector::Subtract(ray.origin, boundCentre_);
    const double b = QorVector::Dot(oc, ray.direction);
    const double disc = b * b - (QorVector::Dot(oc, oc) - boundRadius_ * boundRadius_);
    // Written as a negation so that a NaN is rejected as well as a miss.
    if (!(disc >= 0.0))
        return false;
    const double s = std::sqrt(disc);
    // far is never less than near. With the centre 5 straight ahead and radius 3, b = -5 and disc
    // = 25 - (25 - 9) = 9, so near = 2 and far = 8.
    const double far = s - b;
    const double near = -b - s;
    if (far <= kRootEpsilon && near <= kRootEpsilon)
        return false;
    const double t = near < far && near > kRootEpsilon ? near : far;
    if (t >= hit.distance)
        return false;
    if (t < hit.motionBound)
        hit.motionBound = t;
    return true;
}

// The sign of the discriminant is enough for a whole line, so no root is taken. A line that just
// touches the sphere counts as meeting it.
bool QorSurfaceAnalytic::LineMeetsMovingBound(const QorRenderRay& ray) const {
    const QorVector oc = QorVector::Subtract(ray.origin, boundCentre_);
    const double b = QorVector::Dot(oc, ray.direction);
    return b * b - (QorVector::Dot(oc, oc) - boundRadius_ * boundRadius_) >= 0.0;
}

// Centres on the mean of the three positions and reaches to the farthest key sphere. Centres at x
// = 0, 1 and 2 with radii 1 give centre 1 and radius 2.
void QorSurfaceAnalytic::SetMovingBound(const QorVector (&centres)[3], const double (&radii)[3]) {
    const QorVector m((centres[0].x + centres[1].x + centres[2].x) / 3.0,
                      (centres[0].y + centres[1].y + centres[2].y) / 3.0,
                      (centres[0].z + centres[1].z + centres[2].z) / 3.0, 1.0);
    double radius = 0.0;
    for (int k = 0; k < 3; ++k)
        radius = std::max(radius, QorVector::Subtract(centres[k], m).Length() + radii[k]);
    boundCentre_ = m;
    boundRadius_ = radius;
}

// With moving_ at 0, ReportHit leaves the motion bound alone.
void QorSurfaceAnalytic::ClearMotion() {
    moving_ = 0;
    boundCentre_ = QorVector(0.0, 0.0, 0.0, 1.0);
    boundRadius_ = 0.0;
}

// Only grows the box, so minimum and maximum must hold a valid box on entry. Setting w to 1 lets
// the inverse's translation act on each point.
void QorSurfaceAnalytic::WidenBox(QorVector& minimum, QorVector& maximum, const QorSurface& other,
                                  const QorMatrix& inverse) {
    for (const QorVector& point : other.GetProxyPoints()) {
        const QorVector p = QorMatrix::Transform(inverse, QorVector(point.x, point.y, point.z, 1.0));
        minimum = QorVector(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z), 1.0);
        maximum = QorVector(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z), 1.0);
    }
}

void QorSurfaceAnalytic::PlaceVolume(const QorVector& minimum, const QorVector& maximum, const QorMatrix& placement) {
    QorBoundingVolume* volume = GetBoundingVolume();
    // The box is in the surface's own frame, so it has to be set before the placement is applied.
    volume->SetBox(volume->GetType(), minimum, maximum);
    volume->Transform(placement);
}
