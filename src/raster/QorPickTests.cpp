#include "raster/QorPickTests.h"

#include "raster/QorPickList.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kInside = 1e-14;
constexpr double kShortest = 1e-7;
// Normalised coordinates span 2 across the view, pixels the view's width: this brings the ortho
// ball's radius near the pixel radius of the other views.
constexpr double kNormalisedUnit = 0.005;

// Both coordinates between the corners' (bounds included).
bool InRange(double p, double a, double b) {
    return std::abs(p - a) + std::abs(p - b) <= std::abs(a - b) + kInside;
}

// Whether the segment from o along d (t in 0 .. 1) crosses the line u = c between v = b1 and b2.
bool CrossesSide(double ou, double ov, double du, double dv, double c, double b1, double b2) {
    if (std::abs(du) < kInside)
        return false;
    const double t = (c - ou) / du;
    if (t < 0.0 || t > 1.0)
        return false;
    const double s = ov + t * dv;
    return std::abs(b1 - b2) + kInside >= std::abs(s - b1) + std::abs(s - b2);
}

// std::hypot guards against overflow at a high price; plane coordinates stay far from it.
double SquaredUV(double du, double dv) {
    return du * du + dv * dv;
}
double Length(double du, double dv) {
    return std::sqrt(SquaredUV(du, dv));
}

// A square this much larger than another (relatively) has the larger rounded root for certain.
constexpr double kSurelyLonger = 1.0 + 1e-12;

} // namespace

QorPickTests::QorPickTests(const QorViewState& state, const QorViewMath& math)
    : state_(state), math_(math), type_(state.viewType), direction_(math.GetViewDirection()) {
    const double zx = state.zoom.x;
    if (type_ == QorViewState::kTypeBall)
        scale_ = zx / kNormalisedUnit;
    else if (type_ >= QorViewState::kTypeCamera && type_ <= QorViewState::kTypeOrbit)
        scale_ = zx;
    else
        scale_ = 1.0;
    SetModel(nullptr);
}

void QorPickTests::SetModel(const QorMatrix* model) {
    model_ = model;
    const QorMatrix m = model != nullptr ? *model : MatrixIdentity();
    combined_ = QorMatrix::Multiply(QorMatrix::Multiply(state_.projectionMatrix, state_.viewMatrix), m);
    const QorVector& d = direction_;
    depthRow_ = QorVector(
        d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
        d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], d.x * m.m[0][3] + d.y * m.m[1][3] + d.z * m.m[2][3]);
}

QorVector QorPickTests::World(const QorVector& p) const {
    return model_ != nullptr ? QorMatrix::Transform(*model_, p) : p;
}

bool QorPickTests::PixelMode() const {
    return type_ >= QorViewState::kTypeCamera && type_ <= QorViewState::kTypeOrbit;
}

double QorPickTests::Depth(const QorVector& p) const {
    return depthRow_.x * p.x + depthRow_.y * p.y + depthRow_.z * p.z + depthRow_.w * p.w;
}

[[gnu::always_inline]] inline QorPickTests::Plane QorPickTests::Pixel(const QorVector& local) const {
    // WorldToScreen's projection and truncation, with the matrices multiplied once: this runs for
    // every vertex of every surface under the mouse.
    const auto& c = combined_.m;
    const double qx = c[0][0] * local.x + c[0][1] * local.y + c[0][2] * local.z + c[0][3] * local.w;
    const double qy = c[1][0] * local.x + c[1][1] * local.y + c[1][2] * local.z + c[1][3] * local.w;
    const double qz = c[2][0] * local.x + c[2][1] * local.y + c[2][2] * local.z + c[2][3] * local.w;
    const double t = qz + state_.nearDistance;
    // Behind the camera gives (-1, -1): a negative x is taken as not visible.
    if (!(t >= 1e-7))
        return {-1.0, -1.0, false};
    const double k = 1.0 / t;
    // The conversion truncates toward zero by itself.
    const auto pixel = [](double value) {
        return static_cast<int>(std::clamp(value, -double(QorViewMath::kMaxScreen), double(QorViewMath::kMaxScreen)));
    };
    const int x = (math_.GetWidth() >> 1) + pixel(math_.GetWidth() * 0.5 * qx * k);
    const int y = (math_.GetHeight() >> 1) - pixel(math_.GetHeight() * 0.5 * qy * k);
    return {double(x), double(y), x >= 0};
}

inline QorPickTests::Plane QorPickTests::Project(const QorVector& local) const {
    // The perspective views' pixels spared the dispatch: nearly every test of a click lands here.
    return PixelMode() ? Pixel(local) : ToPlane(local);
}

QorPickTests::Plane QorPickTests::ToPlane(const QorVector& local) const {
    switch (type_) {
    case QorViewState::kTypeFront: {
        const QorVector p = World(local);
        return {p.x, p.y, true};
    }
    case QorViewState::kTypeTop: {
        const QorVector p = World(local);
        return {p.x, p.z, true};
    }
    case QorViewState::kTypeSide: {
        const QorVector p = World(local);
        return {p.z, p.y, true};
    }
    case QorViewState::kTypeBall: {
        const QorVector n = math_.WorldToNormalized(World(local));
        return {n.x, n.y, true};
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
    case QorViewState::kTypeOrbit:
        return Pixel(local);
    default:
        return {0.0, 0.0, false};
    }
}

QorPickTests::Plane QorPickTests::WorldPlane(const QorVector& p) const {
    switch (type_) {
    case QorViewState::kTypeFront:
        return {p.x, p.y, true};
    case QorViewState::kTypeTop:
        return {p.x, p.z, true};
    case QorViewState::kTypeSide:
        return {p.z, p.y, true};
    case QorViewState::kTypeBall: {
        const QorVector n = math_.WorldToNormalized(p);
        return {n.x, n.y, true};
    }
    default:
        return {0.0, 0.0, false};
    }
}

QorPickTests::Plane QorPickTests::RequestPoint(const QorPickRequest& request) const {
    if (PixelMode())
        return {double(request.screenX), double(request.screenY), true};
    return WorldPlane(request.worldPoint);
}

void QorPickTests::RequestCorners(const QorPickRequest& request, Plane& a, Plane& b) const {
    if (PixelMode()) {
        a = {double(request.x1), double(request.y1), true};
        b = {double(request.x2), double(request.y2), true};
        return;
    }
    a = WorldPlane(request.cornerA);
    b = WorldPlane(request.cornerB);
}

bool QorPickTests::InRectangle(const QorPickRequest& request, const Plane& p) const {
    if (!p.visible)
        return false;
    Plane a, b;
    RequestCorners(request, a, b);
    return InRange(p.u, a.u, b.u) && InRange(p.v, a.v, b.v);
}

bool QorPickTests::PickTestPoint(QorPickRequest& request, const QorVector& p) const {
    ++count_;
    if (type_ < QorViewState::kTypeFront || type_ > QorViewState::kTypeOrbit)
        return false;
    const Plane q = Project(p);
    if (request.mode == QorPickRequest::kRectangle)
        return InRectangle(request, q);
    if (!q.visible)
        return false;
    const Plane m = RequestPoint(request);
    const double distance = Length(q.u - m.u, q.v - m.v) * scale_;
    request.depth = Depth(p);
    request.distance = distance;
    return distance < request.radius;
}

bool QorPickTests::PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) const {
    ++count_;
    if (type_ < QorViewState::kTypeFront || type_ > QorViewState::kTypeOrbit)
        return false;
    const Plane pa = Project(a);
    const Plane pb = Project(b);
    if (request.mode == QorPickRequest::kRectangle) {
        if (PickTestPoint(request, a) || PickTestPoint(request, b))
            return true;
        if (!pa.visible || !pb.visible)
            return false;
        Plane c1, c2;
        RequestCorners(request, c1, c2);
        const double du = pb.u - pa.u;
        const double dv = pb.v - pa.v;
        return CrossesSide(pa.u, pa.v, du, dv, c1.u, c1.v, c2.v) || CrossesSide(pa.u, pa.v, du, dv, c2.u, c1.v, c2.v) ||
               CrossesSide(pa.v, pa.u, dv, du, c1.v, c1.u, c2.u) || CrossesSide(pa.v, pa.u, dv, du, c2.v, c1.u, c2.u);
    }
    if (!pa.visible || !pb.visible)
        return false;
    const Plane m = RequestPoint(request);
    // A segment that answers has the mouse's foot between its ends (else F or G exceeds E), so
    // its distance is at least the distance to the segment's box: a mouse farther than the
    // radius from the box cannot be answered, and the roots are spared.
    const double reach = scale_ > 0.0 ? request.radius / scale_ : 0.0;
    if (m.u < std::min(pa.u, pb.u) - reach || m.u > std::max(pa.u, pb.u) + reach ||
        m.v < std::min(pa.v, pb.v) - reach || m.v > std::max(pa.v, pb.v) + reach)
        return false;
    const double e2 = SquaredUV(pb.u - pa.u, pb.v - pa.v);
    const double f2 = SquaredUV(m.u - pa.u, m.v - pa.v);
    const double g2 = SquaredUV(m.u - pb.u, m.v - pb.v);
    // Most segments near a small object's image fail F > E or G > E by far: their squares tell so
    // without the roots. The margin keeps this to the cases the rounded roots decide the same way.
    if (f2 > e2 * kSurelyLonger || g2 > e2 * kSurelyLonger)
        return false;
    const double e = std::sqrt(e2);
    const double f = std::sqrt(f2);
    const double g = std::sqrt(g2);
    if (e < kShortest || f > e || g > e)
        return false;
    const double s = (e + f + g) / 2.0;
    // Rounding can take the product of a nearly flat triangle just below 0.
    const double product = std::max(0.0, s * (s - e) * (s - f) * (s - g));
    const double distance = 2.0 * std::sqrt(product) / e * scale_;
    request.depth = std::min(Depth(a), Depth(b));
    request.distance = distance;
    return distance < request.radius;
}
