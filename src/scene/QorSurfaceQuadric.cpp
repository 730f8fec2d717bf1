/*
 * Intersects rays with a second-degree surface cut between two heights along its Y axis and
 * optionally closed by flat caps. Transform turns the object matrix, heights and frame into
 * render-space values. The motion methods then record the start and end frames as keys, and
 * ComputeMotionFromBoth fits a path through them. Ray and hit queries start from StateAt, which
 * builds the surface for one time as a value and leaves the members alone. Caps and side work
 * together: a cap counts only where the polynomial is at most zero, and the side only between the
 * heights.
 */
#include "scene/QorSurfaceQuadric.h"

#include "core/QorChunkValues.h"
#include "core/QorMath.h"

#include <cmath>

namespace {

QorVector SurfaceQuadricDirection(const QorVector& v) {
    QorVector d = v.Normalized();
    // The result is a direction, so w is forced to 0 and a later dot product or sum picks up
    // nothing from it.
    d.w = 0.0;
    return d;
}

QorMatrix Transposed(const QorMatrix& m) {
    QorMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = m.m[j][i];
    return t;
}

// Nᵀ·Q·N.
QorMatrix Place(const QorMatrix& q, const QorMatrix& inverse) {
    // With N the inverse placement, a render point p goes back to object space as N·p, so
    // (N·p)ᵀ·Q·(N·p) = pᵀ·(Nᵀ·Q·N)·p. The new matrix can then be evaluated on render points
    // directly.
    return QorMatrix::Multiply(Transposed(inverse), QorMatrix::Multiply(q, inverse));
}

} // namespace

// --- Coefficients ---

QorQuadricCoefficients QorQuadricCoefficients::FromMatrix(QorMatrix q) {
    // Starting at 1 means the matrix is only ever scaled up: a smallest entry of 0.25 multiplies
    // everything by 4, while entries that are all 1 or more stay as they are. Entries of 1e-7 or
    // less are passed over, so rounding residue cannot set the scale. The divisor is positive, so
    // the sign of F, which the cap test relies on, is kept.
    double smallest = 1.0;
    for (const auto& row : q.m)
        for (double e : row)
            if (std::fabs(e) > 1e-7 && std::fabs(e) < smallest)
                smallest = std::fabs(e);
    for (auto& row : q.m)
        for (double& e : row)
            e /= smallest;
    QorQuadricCoefficients k;
    // The squares are doubled because Evaluate halves them again. A unit sphere, Q = diag(1, 1, 1,
    // -1), gives a = b = c = 2 and j = -1, which evaluates to x² + y² + z² - 1.
    k.a = 2.0 * q.m[0][0];
    k.b = 2.0 * q.m[1][1];
    k.c = 2.0 * q.m[2][2];
    k.d = q.m[0][1] + q.m[1][0];
    k.e = q.m[1][2] + q.m[2][1];
    k.f = q.m[0][2] + q.m[2][0];
    k.g = q.m[0][3] + q.m[3][0];
    k.h = q.m[1][3] + q.m[3][1];
    k.i = q.m[2][3] + q.m[3][2];
    k.j = q.m[3][3];
    return k;
}

double QorQuadricCoefficients::Evaluate(const QorVector& p) const {
    return 0.5 * (a * p.x * p.x + b * p.y * p.y + c * p.z * p.z) + d * p.x * p.y + e * p.y * p.z + f * p.x * p.z +
           g * p.x + h * p.y + i * p.z + j;
}

void QorQuadricCoefficients::RayCoefficients(const QorVector& o, const QorVector& dir, double& qa, double& qb,
                                             double& qc) const {
    // Putting p = o + t·dir into F and sorting by powers of t gives the three values, with the
    // constant one being F at the origin. For the unit sphere with o = (0, 0, -3) and dir = (0, 0,
    // 1) they are 1, -6 and 8, so the roots are t = 2 and t = 4.
    qa = 0.5 * (a * dir.x * dir.x + b * dir.y * dir.y + c * dir.z * dir.z) + d * dir.x * dir.y + e * dir.y * dir.z +
         f * dir.x * dir.z;
    qb = a * o.x * dir.x + b * o.y * dir.y + c * o.z * dir.z + d * (o.x * dir.y + o.y * dir.x) +
         e * (o.y * dir.z + o.z * dir.y) + f * (o.x * dir.z + o.z * dir.x) + g * dir.x + h * dir.y + i * dir.z;
    qc = Evaluate(o);
}

QorVector QorQuadricCoefficients::Gradient(const QorVector& p) const {
    // These are the partial derivatives of F, where the ½ on the squares cancels. The vector
    // points towards growing F, so away from the F ≤ 0 side: on the unit sphere at (1, 0, 0) it is
    // (2, 0, 0).
    return QorVector(a * p.x + d * p.y + f * p.z + g, d * p.x + b * p.y + e * p.z + h, f * p.x + e * p.y + c * p.z + i,
                     0.0);
}

// --- The surface ---

QorSurfaceQuadric::QorSurfaceQuadric(QorSurfaceInfoList* list) : QorSurfaceAnalytic(list, kQuadric) {}

QorSurfaceQuadric* QorSurfaceQuadric::Clone() const {
    auto* copy = new QorSurfaceQuadric(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceQuadric::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    // The base part is copied even when the other surface is of another kind; the cast below then
    // ends the copy before any quadric member changes.
    QorSurface::CopyFrom(other);
    const auto* s = dynamic_cast<const QorSurfaceQuadric*>(&other);
    if (s == nullptr)
        return;
    // placement_, placed_ and degenerate_ are not taken over; they are set by the copy's own
    // Transform.
    q_ = s->q_;
    coefficients_ = s->coefficients_;
    topHeight_ = s->topHeight_;
    bottomHeight_ = s->bottomHeight_;
    topCapOffset_ = s->topCapOffset_;
    bottomCapOffset_ = s->bottomCapOffset_;
    topCap_ = s->topCap_;
    bottomCap_ = s->bottomCap_;
    origin_ = s->origin_;
    yAxis_ = s->yAxis_;
    xAxis_ = s->xAxis_;
    zAxis_ = s->zAxis_;
    xExtent_ = s->xExtent_;
    zExtent_ = s->zExtent_;
}

void QorSurfaceQuadric::SetCoefficients(double a, double b, double c, double d, double e, double f, double g, double h,
                                        double i, double j) {
    coefficients_ = {a, b, c, d, e, f, g, h, i, j};
    // Each mixed or linear value sits in two mirrored cells, so pᵀ·Q·p counts it twice: d = 3
    // contributes 6·xy. Transform derives the placed coefficients from this matrix, not from
    // coefficients_.
    const double rows[4][4] = {{a, d, f, g}, {d, b, e, h}, {f, e, c, i}, {g, h, i, j}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            q_.m[r][k] = rows[r][k];
}

int32_t QorSurfaceQuadric::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + QorSurface::GetSaveSize(flags) + kPayloadSize;
}

int QorSurfaceQuadric::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the stored length equal to what this method writes, even if a
    // derived class overrides GetSaveSize. Load reads the fields in this same order, so the two
    // must change together, along with kPayloadSize: 3·128 + 14·8 + 6·32 = 688.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorSurfaceQuadric::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteMatrix(buffer, offset, q_);
    offset = QorChunk::WriteMatrix(buffer, offset, placed_);
    offset = QorChunk::WriteMatrix(buffer, offset, placement_);
    const QorQuadricCoefficients& k = coefficients_;
    for (double value :
         {k.a, k.b, k.c, k.d, k.e, k.f, k.g, k.h, k.i, k.j, topHeight_, bottomHeight_, topCapOffset_, bottomCapOffset_})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    for (const QorVector* v : {&origin_, &yAxis_, &xAxis_, &zAxis_, &xExtent_, &zExtent_})
        offset = QorChunk::WriteVector(buffer, offset, *v);
    return offset;
}

int QorSurfaceQuadric::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over: the surface stays as it was and reading goes on
    // after it.
    if (!header.Is(kChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The base chunk is first read into a throwaway surface, just to find where the quadric's own
    // fields begin without touching this object.
    QorSurface scratch(nullptr, kQuadric);
    int at = scratch.Load(chunk, next);
    QorMatrix matrices[3];
    for (QorMatrix& m : matrices)
        at = QorChunk::ReadFiniteMatrix(chunk, at, m);
    double values[14] = {};
    for (double& value : values)
        at = QorChunk::ReadFiniteDouble(chunk, at, value);
    QorVector vectors[6];
    for (QorVector& v : vectors)
        at = QorChunk::ReadFiniteVector(chunk, at, v);
    // The fields must end exactly at the chunk's end, so a short or overlong payload fails.
    // Because of the short circuit, the real base load runs only after that check, and the members
    // below are assigned only once both have passed.
    if (at != header.end || QorSurface::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    q_ = matrices[0];
    placed_ = matrices[1];
    placement_ = matrices[2];
    coefficients_ = {values[0], values[1], values[2], values[3], values[4],
                     values[5], values[6], values[7], values[8], values[9]};
    topHeight_ = values[10];
    bottomHeight_ = values[11];
    topCapOffset_ = values[12];
    bottomCapOffset_ = values[13];
    origin_ = vectors[0];
    yAxis_ = vectors[1];
    xAxis_ = vectors[2];
    zAxis_ = vectors[3];
    xExtent_ = vectors[4];
    zExtent_ = vectors[5];
    return header.end;
}

void QorSurfaceQuadric::Transform(const QorMatrix& matrix) {
    // The box is asked for with the identity matrix before the base transform runs. An invalid box
    // leaves the earlier bounds in place.
    const QorBoundingBox box = GetBoundingBox(MatrixIdentity());
    if (box.IsValid()) {
        boxMinimum_ = box.GetMinimum();
        boxMaximum_ = box.GetMaximum();
    }
    QorSurface::Transform(matrix);
    origin_ = QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 0.0, 1.0));
    // The axes are made unit length for measuring heights and angles, while the extents below keep
    // the placement's scale for cap coordinates. Input w = 0 keeps the translation out of both.
    yAxis_ = SurfaceQuadricDirection(QorMatrix::Transform(matrix, QorVector(0.0, 1.0, 0.0, 0.0)));
    xAxis_ = SurfaceQuadricDirection(QorMatrix::Transform(matrix, QorVector(1.0, 0.0, 0.0, 0.0)));
    zAxis_ = SurfaceQuadricDirection(QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 1.0, 0.0)));
    xExtent_ = QorMatrix::Transform(matrix, QorVector(1.0, 0.0, 0.0, 0.0));
    zExtent_ = QorMatrix::Transform(matrix, QorVector(0.0, 0.0, 1.0, 0.0));
    const double scale = QorMatrix::Transform(matrix, QorVector(0.0, 1.0, 0.0, 0.0)).Length();
    // Heights are measured from the origin along the unit Y axis, so they must carry the scale
    // themselves: height 3 under a Y scale of 2 becomes 6. The cap offsets below need the scaled
    // values, so this comes first.
    topHeight_ *= scale;
    bottomHeight_ *= scale;
    // The plane is Y·p + offset = 0. With the origin at (0, 1, 0), Y pointing up and a top height
    // of 6, the offset is -7, which is zero at y = 7.
    topCapOffset_ = -QorVector::Dot(QorVector::Add(origin_, QorVector::Scale(yAxis_, topHeight_)), yAxis_);
    bottomCapOffset_ = -QorVector::Dot(QorVector::Add(origin_, QorVector::Scale(yAxis_, bottomHeight_)), yAxis_);
    QorMatrix inverse = matrix;
    // A failed inversion is remembered rather than reported; StateAt passes it on as an invalid
    // state, and both ray methods then find nothing on a still surface.
    degenerate_ = !inverse.Invert();
    placement_ = matrix;
    placed_ = Place(q_, inverse);
    coefficients_ = QorQuadricCoefficients::FromMatrix(placed_);
}

// --- Motion ---

std::array<double, QorSurfaceQuadric::kKeys> QorSurfaceQuadric::Keys() const {
    // The order is a contract: the group table in ComputeMotionFromBoth and the indices in StateAt
    // both address these slots by number. The Z axis is left out because StateAt rebuilds it from
    // X and Y.
    return {origin_.x, origin_.y, origin_.z,     yAxis_.x,         yAxis_.y,   yAxis_.z,     xAxis_.x,
            xAxis_.y,  xAxis_.z,  topCapOffset_, bottomCapOffset_, topHeight_, bottomHeight_};
}

bool QorSurfaceQuadric::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    const auto* other = dynamic_cast<const QorSurfaceQuadric*>(start);
    if (other == nullptr)
        return false;
    // The work is based on the stored placement_, not on the matrix argument, so Transform must
    // already have run on this surface and on the start one. A null or different kind of surface
    // returns false above with nothing recorded.
    QorMatrix inverse = placement_;
    inverse.Invert();
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse);
    placements_.start = other->placement_;
    placements_.hasStart = true;
    path_.SetStart(other->Keys());
    return true;
}

bool QorSurfaceQuadric::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    const auto* other = dynamic_cast<const QorSurfaceQuadric*>(end);
    if (other == nullptr)
        return false;
    QorMatrix inverse = placement_;
    inverse.Invert();
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse);
    placements_.end = other->placement_;
    placements_.hasEnd = true;
    // The end keys have to be in place before ComputeMotionFromBoth, which compares them with this
    // frame and then fits the path.
    path_.SetEnd(other->Keys());
    return true;
}

void QorSurfaceQuadric::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {
    PlaceVolume(boxMinimum_, boxMaximum_, placement_);
    const std::array<double, kKeys> frame = Keys();
    // Each pair is a first key and a count: three vectors, then four single numbers, 13 keys in
    // all. A vector is thus compared as a whole, and one group beyond the tolerance at either end
    // is enough to mark the surface as moving.
    const int groups[7][2] = {{0, 3}, {3, 3}, {6, 3}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
    for (const auto& g : groups) {
        if (path_.EndDifference(frame, g[0], g[1]) > kStillTolerance ||
            path_.StartDifference(frame, g[0], g[1]) > kStillTolerance)
            SetMoving(true);
    }
    const double h = 0.5 * QorVector::Subtract(boxMaximum_, boxMinimum_).Length();
    const QorVector centres[3] = {
        {path_.StartKey(0, frame[0]), path_.StartKey(1, frame[1]), path_.StartKey(2, frame[2]), 1.0},
        origin_,
        {path_.EndKey(0, frame[0]), path_.EndKey(1, frame[1]), path_.EndKey(2, frame[2]), 1.0}};
    const double radii[3] = {h, h, h};
    SetMovingBound(centres, radii);
    path_.Fit(frame);
}

QorSurfaceQuadric::State QorSurfaceQuadric::StateAt(double time) const {
    State s{origin_,          yAxis_,     xAxis_,        zAxis_,        topCapOffset_,
            bottomCapOffset_, topHeight_, bottomHeight_, coefficients_, !degenerate_};
    // A still surface needs no interpolation, so the values stored by Transform are returned
    // directly.
    if (!IsMoving())
        return s;
    auto at = [&](int i, double frame) { return path_.At(i, frame, time); };
    s.origin = QorVector(at(0, origin_.x), at(1, origin_.y), at(2, origin_.z), 1.0);
    // Interpolating the components one by one does not keep an axis at unit length: halfway
    // between (1, 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0), about 0.71 long. Heights and cap
    // distances assume unit axes, hence the renormalizing.
    s.y = SurfaceQuadricDirection(QorVector(at(3, yAxis_.x), at(4, yAxis_.y), at(5, yAxis_.z)));
    s.x = SurfaceQuadricDirection(QorVector(at(6, xAxis_.x), at(7, xAxis_.y), at(8, xAxis_.z)));
    s.z = SurfaceQuadricDirection(QorVector::Cross(s.x, s.y));
    s.topOffset = at(9, topCapOffset_);
    s.bottomOffset = at(10, bottomCapOffset_);
    s.top = at(11, topHeight_);
    s.bottom = at(12, bottomHeight_);
    // The polynomial comes from the placement matrix at this time, not from blended coefficients.
    // The matrix can be singular at one time and not at another, so valid is decided afresh here
    // instead of using degenerate_.
    QorMatrix inverse =
        MatrixInterpolateQuadratic(placements_.Start(placement_), placement_, placements_.End(placement_), time);
    s.valid = inverse.Invert();
    s.coefficients = QorQuadricCoefficients::FromMatrix(Place(q_, inverse));
    return s;
}

// --- Rays ---

bool QorSurfaceQuadric::CrossesCap(const QorRenderRay& ray, const State& s, double offset, double& t) {
    const double den = QorVector::Dot(s.y, ray.direction);
    // A ray almost parallel to the cap has no usable crossing. Written as a negated comparison,
    // the test also rejects a value that is not a number.
    if (!(std::fabs(den) > 1e-14))
        return false;
    // With offset -7, Y pointing up, and a ray from height 10 going straight down, this gives -(10
    // - 7) / -1 = 3. The value is stored before the inside test, so callers may use t only when
    // the result is true.
    t = -(QorVector::Dot(s.y, ray.origin) + offset) / den;
    const QorVector p = QorVector::Add(ray.origin, QorVector::Scale(ray.direction, t));
    return s.coefficients.Evaluate(p) <= 0.0;
}

bool QorSurfaceQuadric::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    if (IsMoving() && !EntersMovingBound(ray, hit))
        return false;
    const State s = StateAt(ray.time);
    if (!s.valid)
        return false;
    bool reported = false;
    double t = 0.0;
    // The cap test must come first in the condition, since it is what fills in t.
    if (topCap_ != 0 && CrossesCap(ray, s, s.topOffset, t) && t > kRootEpsilon && t < hit.distance) {
        ReportHit(ray, hit, t, kTopCap);
        reported = true;
    }
    if (bottomCap_ != 0 && CrossesCap(ray, s, s.bottomOffset, t) && t > kRootEpsilon && t < hit.distance) {
        ReportHit(ray, hit, t, kBottomCap);
        reported = true;
    }
    double a = 0.0, b = 0.0, c = 0.0;
    s.coefficients.RayCoefficients(ray.origin, ray.direction, a, b, c);
    const double disc = b * b - 4.0 * a * c;
    // Along the axis of a cylinder the quadratic term vanishes: the side is never met there.
    if (!(disc > 0.0) || a == 0.0)
        return reported;
    const double root = std::sqrt(disc);
    const double t1 = (root - b) / (2.0 * a);
    const double t2 = (-b - root) / (2.0 * a);
    const double base = QorVector::Dot(s.origin, s.y);
    // Reads hit.distance when called, after both caps have been tried. Both height limits are
    // inclusive, so a crossing exactly at a rim counts as side.
    auto valid = [&](double ti) {
        if (!(ti > kRootEpsilon && ti < hit.distance))
            return false;
        const double height =
            QorVector::Dot(QorVector::Add(ray.origin, QorVector::Scale(ray.direction, ti)), s.y) - base;
        return s.bottom <= height && height <= s.top;
    };
    const bool valid1 = valid(t1);
    const bool valid2 = valid(t2);
    // The roots have no fixed order: for a = 1, b = -6, c = 8, t1 is 4 and t2 is 2, but for a =
    // -1, b = 6, c = -8 they swap. That is why the nearer one is chosen by comparison, and a root
    // outside the heights gives way to the other.
    if (valid1 && (!valid2 || t1 < t2))
        ReportHit(ray, hit, t1, kSide);
    else if (valid2)
        ReportHit(ray, hit, t2, kSide);
    else
        return reported;
    return true;
}

bool QorSurfaceQuadric::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    if (IsMoving() && !LineMeetsMovingBound(ray))
        return false;
    const State s = StateAt(ray.time);
    if (!s.valid)
        return false;
    bool any = false;
    double t = 0.0;
    // Unlike IntersectRay, no limit is put on t, so crossings behind the ray origin are collected
    // as well. They are appended caps first, then side roots, not by distance.
    if (topCap_ != 0 && CrossesCap(ray, s, s.topOffset, t)) {
        AppendHit(ray, hits, t, kTopCap);
        any = true;
    }
    if (bottomCap_ != 0 && CrossesCap(ray, s, s.bottomOffset, t)) {
        AppendHit(ray, hits, t, kBottomCap);
        any = true;
    }
    double a = 0.0, b = 0.0, c = 0.0;
    s.coefficients.RayCoefficients(ray.origin, ray.direction, a, b, c);
    const double disc = b * b - 4.0 * a * c;
    if (!(disc > 0.0) || a == 0.0)
        return any;
    const double root = std::sqrt(disc);
    const double base = QorVector::Dot(s.origin, s.y);
    for (double ti : {(root - b) / (2.0 * a), (-b - root) / (2.0 * a)}) {
        const double height =
            QorVector::Dot(QorVector::Add(ray.origin, QorVector::Scale(ray.direction, ti)), s.y) - base;
        if (s.bottom <= height && height <= s.top) {
            AppendHit(ray, hits, ti, kSide);
            any = true;
        }
    }
    return any;
}

QorVector QorSurfaceQuadric::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    // The state is rebuilt for the time stored in the hit, so normal and coordinates match the
    // pose that was struck on a moving surface.
    const State s = StateAt(hit.time);
    switch (hit.triangle) {
    case kSide:
        return SurfaceQuadricDirection(s.coefficients.Gradient(GetHitPoint(ray, hit)));
    case kTopCap:
        return s.y;
    case kBottomCap:
        // Y points from the bottom towards the top, so the lower cap faces the other way.
        return QorVector::Scale(s.y, -1.0);
    default:
        return QorVector();
    }
}

QorVector QorSurfaceQuadric::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    const State s = StateAt(hit.time);
    const QorVector p = GetHitPoint(ray, hit);
    if (hit.triangle == kSide) {
        const QorVector n = SurfaceQuadricDirection(s.coefficients.Gradient(p));
        // Removing the part of the normal along Y leaves the direction around the axis, which
        // gives the angle even where the side slopes.
        const QorVector e =
            SurfaceQuadricDirection(QorVector::Subtract(n, QorVector::Scale(s.y, QorVector::Dot(n, s.y))));
        // u runs from 0 at the X axis through 0.25 at Z to 0.5 at -X; for e = Z, atan2(1, 0) is
        // π/2 and (π - π/2) / 2π = 0.25. The seam lies on the X axis. The second coordinate is the
        // plain height above the origin, not a 0 to 1 fraction.
        const double u =
            (QorMath::kPi - std::atan2(QorVector::Dot(e, s.z), -QorVector::Dot(e, s.x))) / (2.0 * QorMath::kPi);
        return QorVector(u, QorVector::Dot(p, s.y) - QorVector::Dot(s.origin, s.y), 0.0, 0.0);
    }
    const double h = QorVector::Dot(p, s.y) - QorVector::Dot(s.origin, s.y);
    const QorVector onPlane = QorVector::Subtract(p, QorVector::Scale(s.y, h));
    const double xLength = xExtent_.Length();
    const double zLength = zExtent_.Length();
    // The offset from the origin along X is mapped from -length .. length to 0 .. 1: an offset of
    // 1 with length 2 gives (0.5 + 1) / 2 = 0.75. A collapsed extent yields the middle, 0.5,
    // instead of dividing by zero.
    const double u =
        xLength > 0.0 ? ((QorVector::Dot(onPlane, s.x) - QorVector::Dot(s.origin, s.x)) / xLength + 1.0) / 2.0 : 0.5;
    const double v =
        zLength > 0.0 ? ((QorVector::Dot(onPlane, s.z) - QorVector::Dot(s.origin, s.z)) / zLength + 1.0) / 2.0 : 0.5;
    return QorVector(u, v, 0.0, 0.0);
}

QorVector QorSurfaceQuadric::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                          double v) const {
    const State s = StateAt(hit.time);
    QorVector p = s.origin;
    if (hit.triangle == kSide) {
        // Uses the same angle convention as GetHitUVW, so u = 0.25 points along Z, and v is again
        // a height along Y.
        p = QorVector::Add(p, QorVector::Scale(s.x, std::cos(2.0 * QorMath::kPi * u)));
        p = QorVector::Add(p, QorVector::Scale(s.z, std::sin(2.0 * QorMath::kPi * u)));
        p = QorVector::Add(p, QorVector::Scale(s.y, v));
    } else {
        // Undoes the cap mapping within the plane: u = 0.75 with length 2 gives 2 · 0.25 · 2 = 1
        // along X, and u = v = 0.5 is the centre.
        p = QorVector::Add(p, QorVector::Scale(s.x, 2.0 * (u - 0.5) * xExtent_.Length()));
        p = QorVector::Add(p, QorVector::Scale(s.z, 2.0 * (v - 0.5) * zExtent_.Length()));
    }
    p.w = 1.0;
    return p;
}
