/*
 * Converts positions and movements between client pixels, view coordinates (pixels from the
 * centre, y up), normalized coordinates and the world. Front, top and side views need only the
 * centre and the zoom, taken as world units per pixel. Ball, camera, spotlight and orbit views
 * also use the direction and matrices in the state, so UpdateViewMatrices has to run on that state
 * before WorldToView can project for them. Pixel and normalized conversions of positions pass
 * through ViewToWorld or WorldToView, which keeps the rules for each view type in those two
 * places.
 */
#include "raster/QorViewMath.h"

#include "scene/QorViewState.h"

#include <algorithm>
#include <cmath>

namespace {

using V = QorVector;

// The result keeps the w of the first operand, here and in Minus and Times, so operand order
// decides whether a sum counts as a point or a direction.
V Plus(const V& a, const V& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z, a.w);
}

V Minus(const V& a, const V& b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z, a.w);
}

V Times(const V& a, double s) {
    return V(a.x * s, a.y * s, a.z * s, a.w);
}

// A NaN fails the comparison and becomes the minimum as well, so the divisions by zoom never see
// one.
double Safe(double zoom) {
    return zoom > QorViewMath::kMinZoom ? zoom : QorViewMath::kMinZoom;
}

// Relies on the type values running without a gap from front to orbit.
bool IsViewType(int32_t type) {
    return type >= QorViewState::kTypeFront && type <= QorViewState::kTypeOrbit;
}

// The screen axes of a perspective view looking along d with the up hint u0.
void ScreenAxes(const V& d, V u0, V& r, V& u) {
    // Within about 0.8 degrees of parallel the cross product nearly vanishes and its direction is
    // unreliable, so the z axis stands in as the hint.
    if (std::fabs(V::Dot(u0, d)) > 0.9999)
        u0 = V(0.0, 0.0, 1.0, 0.0);
    // Looking along +z with +y up, r is (-1, 0, 0): it points to screen left, which is why callers
    // negate x.
    r = V::Cross(d, u0).Normalized();
    u = V::Cross(r, d).Normalized();
}

} // namespace

QorViewMath::QorViewMath(const QorViewState& state, int width, int height, const QorViewEye& eye)
    : state_(state), width_(width), height_(height), eye_(eye) {}

double QorViewMath::ZoomX() const {
    return Safe(state_.zoom.x);
}

double QorViewMath::ZoomY() const {
    return Safe(state_.zoom.y);
}

double QorViewMath::ZoomZ() const {
    return Safe(state_.zoom.z);
}

double QorViewMath::HalfWidth() const {
    // At least 0.5 even for an empty view, since the normalized conversions divide by it.
    return std::max(width_, 1) * 0.5;
}

double QorViewMath::HalfHeight() const {
    return std::max(height_, 1) * 0.5;
}

// The longer side gets the ratio and the shorter one 1: 800 x 400 gives kx 2 and ky 1, 400 x 800
// gives 1 and 2.
void QorViewMath::GetAspect(int width, int height, double& kx, double& ky) {
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    kx = w > h ? w / h : 1.0;
    ky = w > h ? 1.0 : h / w;
}

// The root mean square of the three zooms, so equal zooms of 2 give 2. The stored values are used
// without the minimum.
double QorViewMath::GetZoom() const {
    if (!IsViewType(state_.viewType))
        return 0.0;
    return V(state_.zoom.x, state_.zoom.y, state_.zoom.z, 0.0).Length() / std::sqrt(3.0);
}

QorVector QorViewMath::PerspectiveViewToWorld(double x, double y, double scale) const {
    const double w = std::max(width_, 1);
    const double h = std::max(height_, 1);
    // Pixels become -1 .. 1 across the view and the longer side is then stretched by the aspect.
    // At 800 x 400 the right edge, x = 400, gives sx = -2 * scale, and the top edge, y = 200,
    // gives sy = scale. The minus cancels the leftward r.
    double sx = scale * (2.0 / w * x) / -1.0;
    double sy = scale * (2.0 / h * y);
    if (h < w)
        sx *= w / h;
    else
        sy *= h / w;
    V r, u;
    if (state_.viewType == QorViewState::kTypeOrbit) {
        const V d = state_.direction.Normalized();
        ScreenAxes(d, state_.up.Normalized(), r, u);
        // An orbit view keeps its distance from the orbited point in centre.x, not a position;
        // without an eye node it orbits the world origin.
        const V origin = eye_.found ? eye_.position : V(0.0, 0.0, 0.0, 1.0);
        const V base = Minus(origin, Times(d, state_.centre.x));
        return Plus(Plus(base, Times(r, sx)), Times(u, sy));
    }
    const V d = state_.direction.Normalized();
    // Only a camera brings its own up vector; the check below replaces one of zero length, which
    // would leave no screen axes.
    V up = state_.viewType == QorViewState::kTypeCamera ? eye_.up.Normalized() : V(0.0, 1.0, 0.0, 0.0);
    if (up.Length() == 0.0)
        up = V(0.0, 1.0, 0.0, 0.0);
    ScreenAxes(d, up, r, u);
    // One unit ahead of the eye, the distance at which scale is the half extent of the shorter
    // side.
    V point = Plus(eye_.position, d);
    point.w = 1.0;
    return Plus(Plus(point, Times(r, sx)), Times(u, sy));
}

// A flat view leaves the coordinate along its line of sight at the centre's value. In the side
// view screen right is -z, so x is subtracted there.
QorVector QorViewMath::ViewToWorld(double x, double y) const {
    const V& c = state_.centre;
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return V(c.x + x * ZoomX(), c.y + y * ZoomY(), c.z, c.w);
    case QorViewState::kTypeTop:
        return V(c.x + x * ZoomX(), c.y, c.z + y * ZoomZ(), c.w);
    case QorViewState::kTypeSide:
        return V(c.x, c.y + y * ZoomY(), c.z - x * ZoomZ(), c.w);
    case QorViewState::kTypeBall: {
        const V right = V::Cross(state_.direction, state_.up);
        return Plus(Plus(c, Times(right, -x * ZoomX())), Times(state_.up, y * ZoomY()));
    }
    case QorViewState::kTypeCamera:
        // The linear angle rule of the projection: f / 110 of the half height per unit.
        return PerspectiveViewToWorld(x, y, eye_.angle / 110.0);
    case QorViewState::kTypeSpotlight:
        // The reciprocal of the 90 / angle used by UpdateViewMatrices: an angle of 45 gives 0.5.
        return PerspectiveViewToWorld(x, y, eye_.angle / 90.0);
    case QorViewState::kTypeOrbit:
        return PerspectiveViewToWorld(x, y, 1.0 / 2.2);
    default:
        return c;
    }
}

QorVector QorViewMath::ScreenToWorld(int x, int y) const {
    // Pixel rows grow downwards, so y is flipped: in an 800 x 600 view pixel (500, 100) becomes
    // (100, 200). WorldToScreen halves with the same shifts, so odd sizes share one centre pixel.
    return ViewToWorld(x - (width_ >> 1), (height_ >> 1) - y);
}

QorVector QorViewMath::NormalizedToWorld(double nx, double ny) const {
    return ViewToWorld(width_ * nx * 0.5, height_ * ny * 0.5);
}

// Expects dy positive upwards and leaves the centre out. The w is 1 for flat views and 0 for the
// turned ones, so it does not tell a movement from a point.
QorVector QorViewMath::ScreenDeltaToWorld(double dx, double dy) const {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return V(dx * ZoomX(), dy * ZoomY(), 0.0, 1.0);
    case QorViewState::kTypeTop:
        return V(dx * ZoomX(), 0.0, dy * ZoomZ(), 1.0);
    case QorViewState::kTypeSide:
        return V(0.0, dy * ZoomY(), -dx * ZoomZ(), 1.0);
    case QorViewState::kTypeBall:
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
    case QorViewState::kTypeOrbit: {
        // These views scale by the zoom and ignore depth, so a drag moves near and far nodes
        // equally far.
        const V r = V::Cross(state_.direction, state_.up).Normalized();
        const V u = V::Cross(r, state_.direction).Normalized();
        V result = Plus(Times(r, -dx * ZoomX()), Times(u, dy * ZoomY()));
        result.w = 0.0;
        return result;
    }
    default:
        return V(0.0, 0.0, 0.0, 1.0);
    }
}

QorVector QorViewMath::NormalizedDeltaToWorld(double nx, double ny) const {
    return ScreenDeltaToWorld(width_ * nx * 0.5, height_ * ny * 0.5);
}

// The w of the result is a flag: 1 for a usable position, 0 for a point the perspective views
// cannot project.
QorVector QorViewMath::WorldToView(const QorVector& p) const {
    const V& c = state_.centre;
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return V((p.x - c.x) / ZoomX(), (p.y - c.y) / ZoomY(), 0.0, 1.0);
    case QorViewState::kTypeTop:
        return V((p.x - c.x) / ZoomX(), (p.z - c.z) / ZoomZ(), 0.0, 1.0);
    case QorViewState::kTypeSide:
        return V(-(p.z - c.z) / ZoomZ(), (p.y - c.y) / ZoomY(), 0.0, 1.0);
    case QorViewState::kTypeBall: {
        // The centre is subtracted and the zoom divided out before the matrix is applied, because
        // the ball matrix holds only a rotation.
        V q((p.x - c.x) / ZoomX(), (p.y - c.y) / ZoomY(), (p.z - c.z) / ZoomZ(), 0.0);
        q = QorMatrix::Transform(state_.viewMatrix, q);
        return V(q.x, q.y, 0.0, 1.0);
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
    case QorViewState::kTypeOrbit: {
        const V q = QorMatrix::Transform(state_.projectionMatrix, QorMatrix::Transform(state_.viewMatrix, p));
        // The divisor is rebuilt from q.z and the near distance, so nearDistance must come from
        // the same update as the projection matrix.
        const double t = q.z + state_.nearDistance;
        // Also catches a NaN from a damaged matrix.
        if (!(t >= 1e-7))
            return V(0.0, 0.0, 0.0, 0.0);
        return V(width_ * 0.5 * q.x / t, height_ * 0.5 * q.y / t, 0.0, 1.0);
    }
    default:
        return V(0.0, 0.0, 0.0, 1.0);
    }
}

std::array<int, 2> QorViewMath::WorldToScreen(const QorVector& p) const {
    const V v = WorldToView(p);
    if (v.w < 0.5)
        return {-1, -1};
    // Clamped before the cast, since converting a double outside the range of int is undefined.
    // Truncation goes towards the centre: -2.7 becomes -2.
    const auto pixel = [](double value) {
        return static_cast<int>(std::trunc(std::clamp(value, -double(kMaxScreen), double(kMaxScreen))));
    };
    return {(width_ >> 1) + pixel(v.x), (height_ >> 1) - pixel(v.y)};
}

QorVector QorViewMath::WorldToNormalized(const QorVector& p) const {
    const V v = WorldToView(p);
    // The flag in w passes through, so callers test it before using x and y.
    return V(v.x / HalfWidth(), v.y / HalfHeight(), 0.0, v.w);
}

QorVector QorViewMath::WorldDeltaToView(const QorVector& v) const {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return V(v.x / ZoomX(), v.y / ZoomY(), 0.0, 1.0);
    case QorViewState::kTypeTop:
        return V(v.x / ZoomX(), v.z / ZoomZ(), 0.0, 1.0);
    case QorViewState::kTypeSide:
        return V(-v.z / ZoomZ(), v.y / ZoomY(), 0.0, 1.0);
    // Only the flat views convert movements; the others report none.
    default:
        return V(0.0, 0.0, 0.0, 1.0);
    }
}

QorVector QorViewMath::WorldDeltaToNormalized(const QorVector& v) const {
    const V d = WorldDeltaToView(v);
    return V(d.x / HalfWidth(), d.y / HalfHeight(), 0.0, 1.0);
}

QorVector QorViewMath::ViewToNormalized(double x, double y) const {
    return V(x / HalfWidth(), y / HalfHeight(), 0.0, 0.0);
}

QorVector QorViewMath::NormalizedToView(double nx, double ny) const {
    return V(width_ * 0.5 * nx, height_ * 0.5 * ny, 0.0, 0.0);
}

QorVector QorViewMath::GetViewDirection() const {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return V(0.0, 0.0, 1.0, 0.0);
    case QorViewState::kTypeTop:
        return V(0.0, -1.0, 0.0, 0.0);
    case QorViewState::kTypeSide:
        return V(1.0, 0.0, 0.0, 0.0);
    case QorViewState::kTypeBall:
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight:
    case QorViewState::kTypeOrbit:
        return state_.direction;
    default:
        return V(0.0, 0.0, 1.0, 0.0);
    }
}

// A flat view cannot show movement along its line of sight, so that axis is locked; the other
// types leave all three free.
std::array<bool, 3> QorViewMath::GetFreeAxes() const {
    std::array<bool, 3> free{true, true, true};
    if (state_.viewType == QorViewState::kTypeFront)
        free[2] = false;
    else if (state_.viewType == QorViewState::kTypeTop)
        free[1] = false;
    else if (state_.viewType == QorViewState::kTypeSide)
        free[0] = false;
    return free;
}

// The smaller distance along the view direction wins. The top view looks down -y, so the larger y
// is nearer there. Equal depths give false both ways.
bool QorViewMath::IsNearer(const QorVector& a, const QorVector& b) const {
    switch (state_.viewType) {
    case QorViewState::kTypeFront:
        return a.z < b.z;
    case QorViewState::kTypeTop:
        return a.y > b.y;
    case QorViewState::kTypeSide:
        return a.x < b.x;
    case QorViewState::kTypeBall:
    case QorViewState::kTypeOrbit:
        return V::Dot(a, state_.direction) < V::Dot(b, state_.direction);
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight: {
        // Taken from the eye and target when there is a target, otherwise from the direction in
        // the state.
        const V d = eye_.hasTarget ? Minus(eye_.target, eye_.position).Normalized() : state_.direction;
        return V::Dot(a, d) < V::Dot(b, d);
    }
    default:
        return false;
    }
}

// Flat views fall through to the default and leave the state untouched, as their conversions read
// no matrix.
void QorViewMath::UpdateViewMatrices(QorViewState& state, const QorViewEye& eye, int width, int height) {
    double kx = 1.0, ky = 1.0;
    GetAspect(width, height, kx, ky);
    switch (state.viewType) {
    case QorViewState::kTypeBall: {
        const V& d = state.direction;
        // Removes the part of up that lies along d, which is correct only for a d of unit length,
        // so the three rows are perpendicular. With d = +z and up = +y, r is +x and the matrix is
        // the identity.
        const V u = Minus(state.up, Times(d, V::Dot(d, state.up))).Normalized();
        const V r = V::Cross(u, d);
        QorMatrix view = MatrixIdentity();
        const V* rows[3] = {&r, &u, &d};
        for (int i = 0; i < 3; ++i) {
            view.m[i][0] = rows[i]->x;
            view.m[i][1] = rows[i]->y;
            view.m[i][2] = rows[i]->z;
            view.m[i][3] = 0.0;
        }
        state.viewMatrix = view;
        break;
    }
    case QorViewState::kTypeCamera:
    case QorViewState::kTypeSpotlight: {
        // A missing target, or an angle that cannot scale, keeps the last matrices.
        if (!eye.found || !eye.hasTarget || !(eye.angle > 0.0))
            return;
        const double scale = state.viewType == QorViewState::kTypeCamera ? 110.0 : 90.0;
        // Stored in the state because GetViewDirection and the pixel conversions read it from
        // there.
        state.direction = Minus(eye.target, eye.position).Normalized();
        state.direction.w = 0.0;
        state.viewMatrix = eye.viewMatrix;
        // At 800 x 400 a camera angle of 55 gives 110 / (55 * 2) = 1 across and 110 / 55 = 2
        // upwards.
        state.projectionMatrix =
            MatrixProjection(eye.nearPlane, eye.farPlane, scale / (eye.angle * kx), scale / (eye.angle * ky));
        state.nearDistance = eye.nearPlane;
        break;
    }
    case QorViewState::kTypeOrbit: {
        const V origin = eye.found ? eye.position : V(0.0, 0.0, 0.0, 1.0);
        V e = Minus(origin, Times(state.direction, state.centre.x));
        e.w = 1.0;
        // The two points differ by the direction itself rather than by the orbit distance, so a
        // distance of 0 still gives a line of sight.
        state.viewMatrix = MatrixLookAt(Minus(e, state.direction), e, state.up, 0.0);
        state.projectionMatrix = MatrixProjection(0.1, 1024.0, 2.0 / kx, 2.0 / ky);
        // Has to equal the near plane passed to MatrixProjection above, since WorldToView adds it
        // to the projected z.
        state.nearDistance = 0.1;
        break;
    }
    default:
        break;
    }
}
