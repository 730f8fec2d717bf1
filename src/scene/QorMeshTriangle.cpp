/*
 * Intersects rays with a triangle, still or moving along a parabola through three keys, and
 * supplies its corners, normals and bounds. SetMotion fits the path, derives a sphere that holds
 * it and calls Precompute, which stores the projected plane in the triangle. Intersect solves
 * against that stored plane when the triangle is still; when it moves, IntersectMoving tests the
 * sphere, places the corners at the ray's time and builds a fresh plane. Both routes share
 * MakePlane, Solve and Record, so the weights and the hit record mean the same thing in each.
 * Positions must be in place before Precompute, and normals before SetNormalMotion.
 */
#include "scene/QorMeshTriangle.h"

#include "scene/QorSurface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMeshTriangleParallel = 1e-14;
// Crossings nearer than this are dropped when collect is 0, so a ray starting on a surface does
// not meet it again at t near 0. Moving triangles use the wider limit below for the crossing
// itself, but this one for their bounding sphere.
constexpr double kStillMinDistance = 1e-11;
constexpr double kMovingMinDistance = 1e-7;
// How far outside its edges a crossing still counts: the two triangles of a shared edge project
// and round it differently, and without the margin a ray through the edge can miss both.
constexpr double kEdgeMargin = 1e-9;
// Keys nearer than this to the frame's position leave a corner still.
constexpr double kStillKey = 1e-7;

// The plane divided by its normal's k component, so that p[k] + nu * p[u] + nv * p[v] = nd, plus
// the 2D inverse that turns an offset from A into weights. The defaults are the Z case, on which
// Intersect relies.
struct Plane {
    int32_t axisBit = 0;
    int k = 2, u = 0, v = 1;
    double nu = 0.0, nv = 0.0, nd = 0.0;
    double b1 = 0.0, b2 = 0.0, c1 = 0.0, c2 = 0.0;
};

// The dominant-axis projection of the triangle A, B, C; false for a degenerate one.
bool MakePlane(const double a[3], const double b[3], const double c[3], Plane& plane) {
    // eb runs from A to C and ec from A to B, the reverse of what the letters suggest; the weight
    // formulas in Solve depend on this pairing.
    const double eb[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double ec[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double n[3] = {eb[1] * ec[2] - eb[2] * ec[1], eb[2] * ec[0] - eb[0] * ec[2], eb[0] * ec[1] - eb[1] * ec[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // NaN corners fail this test too.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    for (double& component : n)
        component /= length;
    // A normalised vector has square length near 1. It falls short when the cross product is so
    // small that its squares underflow and the length loses its precision, so such slivers count
    // as degenerate.
    if (!(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 0.5))
        return false;
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    // Dropping the largest component keeps |n[k]| at 1/sqrt(3) or more, so the divisions by nk are
    // well behaved and nu and nv stay within -1..1. Ties go to X first, then Y.
    if (ay <= ax && az <= ax) {
        plane.axisBit = QorMeshTriangle::kAxisX;
        plane.k = 0, plane.u = 1, plane.v = 2;
    } else if (ax <= ay && az <= ay) {
        plane.axisBit = QorMeshTriangle::kAxisY;
        plane.k = 1, plane.u = 0, plane.v = 2;
    } else {
        plane.axisBit = QorMeshTriangle::kAxisZ;
        plane.k = 2, plane.u = 0, plane.v = 1;
    }
    const double nk = n[plane.k];
    plane.nu = n[plane.u] / nk;
    plane.nv = n[plane.v] / nk;
    plane.nd = (n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) / nk;
    const double bu = eb[plane.u], bv = eb[plane.v], cu = ec[plane.u], cv = ec[plane.v];
    // Inverts p = beta * (B - A) + gamma * (C - A) in the u, v plane. For A (0,0,0), B (1,0,0), C
    // (0,1,0) the axis is Z and det is -1, giving b2 = c2 = 1 and b1 = c1 = 0: the point (0.25,
    // 0.5) gets beta 0.25, gamma 0.5, and A keeps 0.25.
    const double det = cv * bu - bv * cu;
    if (det == 0.0 || !std::isfinite(det))
        return false;
    plane.b1 = bu / det;
    plane.b2 = -bv / det;
    plane.c1 = cv / det;
    plane.c2 = -cu / det;
    return true;
}

// Distance along the ray to the plane and the barycentric weights there; false when parallel or
// outside the triangle. Writes t before the weights are checked so the caller can range it first.
bool Solve(const Plane& plane, const double a[3], const QorRenderRay& ray, double& t, double& beta, double& gamma) {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double den = d[plane.k] + plane.nu * d[plane.u] + plane.nv * d[plane.v];
    // This is the only refusal here. A crossing behind the origin or beyond the edges still
    // returns true, so the callers must test t and the weights themselves.
    if (std::fabs(den) < kMeshTriangleParallel)
        return false;
    t = (plane.nd - o[plane.k] - plane.nu * o[plane.u] - plane.nv * o[plane.v]) / den;
    const double pu = o[plane.u] + t * d[plane.u] - a[plane.u];
    const double pv = o[plane.v] + t * d[plane.v] - a[plane.v];
    // The weights of B and C.
    beta = pv * plane.b1 + pu * plane.b2;
    gamma = pv * plane.c2 + pu * plane.c1;
    return true;
}

// Overwrites the hit without comparing distances, so range tests belong before the call. A still
// hit leaves motionBound as it was; a moving one replaces the sphere entry stored there with the
// exact distance.
void Record(const QorMeshTriangle& triangle, const QorSurface* surface, double t, double beta, double gamma,
            QorRenderHit& hit, bool moving, double time) {
    hit.distance = t;
    hit.surface = surface;
    hit.triangle = triangle.index;
    hit.materialId = triangle.materialId;
    // p = (1 - u - v) A + u B + v C.
    hit.u = beta;
    hit.v = gamma;
    hit.moving = moving ? 1 : 0;
    hit.time = time;
    if (moving)
        hit.motionBound = t;
}

} // namespace

// Keys lie at times -1, 0 and 1, and each coordinate follows now + L t + Q t^2. With keys 0, 1, 4,
// L is 2 and Q is 1: time -1 gives 1 - 2 + 1 = 0, time 1 gives 4, and time 0.5 gives 2.25.
void QorMeshTriangle::SetMotion(const double before[3][3], const double now[3][3], const double after[3][3]) {
    double centre[3] = {0.0, 0.0, 0.0};
    bool moves = false;
    for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
            positions[corner][axis] = now[corner][axis];
            linear[corner][axis] = 0.5 * (after[corner][axis] - before[corner][axis]);
            quadratic[corner][axis] = 0.5 * (after[corner][axis] + before[corner][axis]) - now[corner][axis];
            centre[axis] += now[corner][axis] / 3.0;
            if (std::fabs(before[corner][axis] - now[corner][axis]) > kStillKey ||
                std::fabs(after[corner][axis] - now[corner][axis]) > kStillKey)
                moves = true;
        }
    }
    // |L t + Q t^2| <= |L| + |Q| for t in -1..1, so the sphere holds the whole path (a sphere
    // through the three keys alone can miss the bulge of the parabola between them).
    double radius = 0.0;
    // The largest corner reach is enough: a sphere is convex, so holding the three corners at some
    // time holds the whole triangle at that time.
    for (int corner = 0; corner < 3; ++corner) {
        double offset = 0.0, l = 0.0, q = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            offset += (now[corner][axis] - centre[axis]) * (now[corner][axis] - centre[axis]);
            l += linear[corner][axis] * linear[corner][axis];
            q += quadratic[corner][axis] * quadratic[corner][axis];
        }
        radius = std::max(radius, std::sqrt(offset) + std::sqrt(l) + std::sqrt(q));
    }
    for (int axis = 0; axis < 3; ++axis)
        boundCentre[axis] = static_cast<float>(centre[axis]);
    // Float rounding must not shrink the sphere.
    boundRadius = static_cast<float>(radius * (1.0 + 1e-6) + 1e-6);
    // Differences below the threshold are cleared, so a still triangle stays exactly at its middle
    // key and can use the stored plane.
    if (!moves) {
        for (int corner = 0; corner < 3; ++corner) {
            for (int axis = 0; axis < 3; ++axis)
                linear[corner][axis] = quadratic[corner][axis] = 0.0;
        }
    }
    moving = moves ? 1 : 0;
    Precompute();
}

// Takes the current normals as the middle key, so they must be set first, and changing them later
// calls for another call. The moving flag is not touched: unless SetMotion has set it, NormalAt
// ignores these coefficients.
void QorMeshTriangle::SetNormalMotion(const float before[3][3], const float after[3][3]) {
    for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
            const float now = normals[corner][axis];
            normalLinear[corner][axis] = 0.5f * (after[corner][axis] - before[corner][axis]);
            normalQuadratic[corner][axis] = 0.5f * (after[corner][axis] + before[corner][axis]) - now;
        }
    }
}

// Times outside -1..1 extrapolate the parabola, and the bounding sphere no longer vouches for the
// result.
QorVector QorMeshTriangle::PositionAt(int corner, double time) const {
    const double* p = positions[corner];
    if (moving == 0)
        return QorVector(p[0], p[1], p[2], 1.0);
    const double* l = linear[corner];
    const double* q = quadratic[corner];
    return QorVector(p[0] + (l[0] + q[0] * time) * time, p[1] + (l[1] + q[1] * time) * time,
                     p[2] + (l[2] + q[2] * time) * time, 1.0);
}

// The blended normal is not rescaled, so between keys its length can differ from 1.
QorVector QorMeshTriangle::NormalAt(int corner, double time) const {
    const float* n = normals[corner];
    if (moving == 0)
        return QorVector(n[0], n[1], n[2], 0.0);
    const float* l = normalLinear[corner];
    const float* q = normalQuadratic[corner];
    return QorVector(n[0] + (l[0] + q[0] * time) * time, n[1] + (l[1] + q[1] * time) * time,
                     n[2] + (l[2] + q[2] * time) * time, 0.0);
}

void QorMeshTriangle::Precompute() {
    // Clearing the axis first makes a degenerate triangle end with no axis bit, which Intersect
    // reads as never hit. The other flag bits survive. Any change to the positions of a still
    // triangle needs this run again.
    flags &= ~kAxisMask;
    Plane plane;
    if (!MakePlane(positions[0], positions[1], positions[2], plane))
        return;
    flags |= plane.axisBit;
    nu = plane.nu;
    nv = plane.nv;
    nd = plane.nd;
    b1 = plane.b1;
    b2 = plane.b2;
    c1 = plane.c1;
    c2 = plane.c2;
}

bool QorMeshTriangle::Intersect(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit,
                                int collect) const {
    if (moving != 0)
        return IntersectMoving(surface, ray, hit, collect);
    ray.Count(QorRenderRay::kCounterTriangleTests);
    const int32_t axisBit = flags & kAxisMask;
    if (axisBit == 0)
        return false;
    Plane plane;
    plane.axisBit = axisBit;
    if (axisBit == kAxisX)
        plane.k = 0, plane.u = 1, plane.v = 2;
    else if (axisBit == kAxisY)
        plane.k = 1, plane.u = 0, plane.v = 2;
    plane.nu = nu, plane.nv = nv, plane.nd = nd;
    plane.b1 = b1, plane.b2 = b2, plane.c1 = c1, plane.c2 = c2;
    double t = 0.0, beta = 0.0, gamma = 0.0;
    if (!Solve(plane, positions[0], ray, t, beta, gamma))
        return false;
    // A nonzero collect takes crossings at any t, even negative or beyond the current hit.
    // Otherwise a tie with hit.distance is accepted here, whereas a moving triangle must be
    // strictly nearer.
    if (collect == 0 && (t < kStillMinDistance || t > hit.distance))
        return false;
    // The margin is in weights, not distance, so it grows with the triangle: a sum of 1.0000000005
    // still counts as inside.
    if (beta < -kEdgeMargin || gamma < -kEdgeMargin || beta + gamma > 1.0 + kEdgeMargin)
        return false;
    ray.Count(QorRenderRay::kCounterTriangleHits);
    Record(*this, surface, t, beta, gamma, hit, false, ray.time);
    return true;
}

bool QorMeshTriangle::IntersectMoving(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit,
                                      int collect) const {
    const double oc[3] = {ray.origin.x - boundCentre[0], ray.origin.y - boundCentre[1], ray.origin.z - boundCentre[2]};
    // Sphere test with the squared direction length left out, so the ray direction must have unit
    // length. From 10 units before the centre with radius 2, b is -10 and c is 96, giving near 8
    // and far 12.
    const double b = oc[0] * ray.direction.x + oc[1] * ray.direction.y + oc[2] * ray.direction.z;
    const double c = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - double(boundRadius) * boundRadius;
    if (b * b - c < 0.0)
        return false;
    if (collect == 0) {
        const double s = std::sqrt(b * b - c);
        const double far = s - b, near = -s - b;
        if (far <= kStillMinDistance && near <= kStillMinDistance)
            return false;
        // From inside the bound the sphere's far side says nothing about where the triangle is, so
        // the reach test takes the origin as the entry.
        const double entry = near > kStillMinDistance ? near : (c <= 0.0 ? kStillMinDistance : far);
        if (entry >= hit.distance)
            return false;
        // Lowered before the exact test, so a ray that enters the sphere but misses the triangle
        // still leaves its mark here.
        if (entry < hit.motionBound)
            hit.motionBound = entry;
    }
    const double tau = ray.time;
    double moved[3][3];
    for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 3; ++axis)
            moved[corner][axis] =
                positions[corner][axis] + linear[corner][axis] * tau + quadratic[corner][axis] * tau * tau;
    }
    // Rebuilt for each ray because the plane changes with time; the stored one fits time 0 only. A
    // triangle that collapses at this moment is simply missed.
    Plane plane;
    if (!MakePlane(moved[0], moved[1], moved[2], plane))
        return false;
    ray.Count(QorRenderRay::kCounterTriangleTests);
    double t = 0.0, beta = 0.0, gamma = 0.0;
    if (!Solve(plane, moved[0], ray, t, beta, gamma))
        return false;
    if (collect == 0 && (t < kMovingMinDistance || t >= hit.distance))
        return false;
    if (beta < -kEdgeMargin || gamma < -kEdgeMargin || beta + gamma > 1.0 + kEdgeMargin)
        return false;
    ray.Count(QorRenderRay::kCounterTriangleHits);
    Record(*this, surface, t, beta, gamma, hit, true, tau);
    return true;
}

QorVector QorMeshTriangle::GetMinCorner(bool motion) const {
    if (motion && moving != 0)
        return QorVector(boundCentre[0] - boundRadius, boundCentre[1] - boundRadius, boundCentre[2] - boundRadius, 0.0);
    QorVector corner(0.0, 0.0, 0.0, 0.0);
    double* out[3] = {&corner.x, &corner.y, &corner.z};
    for (int axis = 0; axis < 3; ++axis)
        *out[axis] = std::min({positions[0][axis], positions[1][axis], positions[2][axis]});
    return corner;
}

QorVector QorMeshTriangle::GetMaxCorner(bool motion) const {
    if (motion && moving != 0)
        return QorVector(boundCentre[0] + boundRadius, boundCentre[1] + boundRadius, boundCentre[2] + boundRadius, 0.0);
    QorVector corner(0.0, 0.0, 0.0, 0.0);
    double* out[3] = {&corner.x, &corner.y, &corner.z};
    for (int axis = 0; axis < 3; ++axis)
        *out[axis] = std::max({positions[0][axis], positions[1][axis], positions[2][axis]});
    return corner;
}

// The middle of the box, not the mean of the corners: (0,0,0), (3,0,0), (0,3,0) give (1.5, 1.5, 0)
// rather than (1, 1, 0).
QorVector QorMeshTriangle::GetCentre(bool motion) const {
    const QorVector low = GetMinCorner(motion), high = GetMaxCorner(motion);
    return QorVector(0.5 * (low.x + high.x), 0.5 * (low.y + high.y), 0.5 * (low.z + high.z), 0.0);
}
