/*
 * Places copies of a profile as rings, each moved by an offset, scaled and twisted about a common
 * pivot. FindPath supplies the path curve for the two path styles, RingCount says how many rings
 * there are, and Rings does the placing. In the tangent style the profile's offsets, its normal
 * and the up vector are carried from one ring to the next and turned a little further each time
 * through GetFrameRotation, so the rings must be made in order. The other styles leave these three
 * unchanged.
 */
#include "constructors/QorConstructorExtrude.h"

#include "constructors/QorSourceSamples.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

namespace QorConstructorExtrude {

namespace {

constexpr double kParallel = 1e-7;

QorVector Sub(const QorVector& a, const QorVector& b) {
    return QorVector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0);
}

// A hint along the forward axis spans no frame: the first axis across it stands in.
QorVector UsableUp(const QorVector& up, const QorVector& forward) {
    const QorVector f = forward.Normalized();
    // For unit vectors the length of the cross product is the sine of the angle between them, so
    // this accepts opposite directions no more than equal ones.
    if (QorVector::Cross(up.Normalized(), f).Length() >= kParallel)
        return up;
    const QorVector axes[3] = {QorVector(1, 0, 0), QorVector(0, 1, 0), QorVector(0, 0, 1)};
    for (const QorVector& axis : axes)
        if (QorVector::Cross(axis, f).Length() >= kParallel)
            return axis;
    // Any unit forward vector is across at least two of the axes, so this is reached only when
    // forward has no direction.
    return up;
}

// Rows s, u, f.
QorMatrix Frame(const QorVector& forward, const QorVector& hint) {
    const QorVector f = forward.Normalized();
    const QorVector h = UsableUp(hint, f);
    // Removing the part of the hint along f leaves u perpendicular to f, and crossing the two
    // gives a unit s. Forward Z with hint Y gives s = X, u = Y, f = Z, the identity.
    const QorVector u = Sub(h, QorVector::Scale(f, QorVector::Dot(h, f))).Normalized();
    const QorVector s = QorVector::Cross(u, f);
    QorMatrix m = MatrixIdentity();
    const QorVector rows[3] = {s, u, f};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

QorVector Direction(const QorVector& v) {
    return QorVector(v.x, v.y, v.z, 0.0);
}

} // namespace

Path FindPath(const QorCurveSource& source, const QorWorldNode* owner) {
    Path path;
    const QorCurves* curves = owner != nullptr ? source.GetSourceCurves(*owner) : nullptr;
    const QorCurve* curve = curves != nullptr ? curves->GetCurve(0) : nullptr;
    if (curve == nullptr || !QorSourceSamples::IsUsable(source, *curve))
        return path;
    // Curve and source are set together, so a test of the curve alone covers both. The path only
    // points at them and must not outlive them.
    path.curve = curve;
    path.source = &source;
    path.matrix = source.GetSourceMatrix(*owner);
    return path;
}

QorMatrix GetFrameRotation(const QorVector& forwardA, const QorVector& upA, const QorVector& forwardB,
                           const QorVector& upB) {
    const QorMatrix a = Frame(forwardA, upA);
    // The frame's rows are orthonormal: its inverse is its transpose.
    const QorMatrix b = Frame(forwardB, upB);
    QorMatrix inverse = MatrixIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse.m[r][c] = b.m[c][r];
    // Frame a turns a vector into its s, u and f parts, and the inverse of b lays the same parts
    // along the axes of frame B. Equal frames give the identity.
    return QorMatrix::Multiply(inverse, a);
}

QorVector ProfileNormal(const std::vector<QorVector>& p) {
    // A small Z part that decides the normal when no edges turn, or when their turns cancel, and
    // is negligible otherwise.
    QorVector n(0.0, 0.0, 1e-7, 0.0);
    for (size_t i = 0; i + 2 < p.size(); ++i) {
        const QorVector e1 = Sub(p[i + 1], p[i]).Normalized();
        const QorVector e2 = Sub(p[i + 2], p[i + 1]).Normalized();
        if (std::fabs(QorVector::Dot(e1, e2)) < 0.9999999)
            n.AddTo(QorVector::Cross(e1, e2).Normalized());
    }
    return Direction(n.Normalized());
}

int32_t RingCount(const Settings& settings, const Path& path) {
    if (settings.style == kDistance)
        return std::max(settings.segments, 1) + 1;
    // A path style without a curve has 0 rings, which makes Rings return nothing.
    return path.curve != nullptr ? path.source->GetSampleCount(*path.curve) : 0;
}

std::vector<std::vector<QorVector>> Rings(const std::vector<QorVector>& profile, const Settings& settings,
                                          const Path& path) {
    std::vector<std::vector<QorVector>> rings;
    const bool alongPath = settings.style != kDistance;
    const int32_t h = RingCount(settings, path);
    // At least 2 rings are needed because the ring fraction below divides by h - 1.
    if (profile.size() < 2 || h < 2 || (alongPath && path.curve == nullptr))
        return rings;
    const size_t m = profile.size();

    QorVector n = ProfileNormal(profile);
    QorVector pivot;
    // The pivot is the fixed point of scale and twist: the mean of the profile's points, or the
    // path's transformed start for a path style without centerPivot.
    if (!alongPath || settings.centerPivot) {
        for (const QorVector& p : profile)
            pivot.AddTo(p);
        pivot = QorVector::Scale(pivot, 1.0 / static_cast<double>(m));
    } else {
        pivot = QorMatrix::Transform(path.matrix, QorSourceSamples::EndPoint(*path.curve, 0.0));
    }
    pivot.w = 1.0;

    QorVector up(0.0, 1.0, 0.0);
    switch (settings.up) {
    case 1:
        up = QorVector(1, 0, 0);
        break;
    case 2:
        up = QorVector(0, 1, 0);
        break;
    case 3:
        up = QorVector(0, 0, 1);
        break;
    default:
        // The first point clearly away from the pivot gives the direction; if every point sits on
        // the pivot, the Y axis set above remains.
        for (const QorVector& p : profile) {
            if (Sub(p, pivot).Length() > 1e-7) {
                up = Sub(p, pivot).Normalized();
                break;
            }
        }
    }
    // Matches the default case above: values outside 1 to 3 count as automatic.
    const bool autoUp = settings.up < 1 || settings.up > 3;

    std::vector<QorVector> q(m);
    // Kept relative to the pivot so that turning and scaling need no shift back and forth.
    for (size_t k = 0; k < m; ++k)
        q[k] = Sub(profile[k], pivot);

    rings.resize(static_cast<size_t>(h));
    for (int32_t r = 0; r < h; ++r) {
        const double t = static_cast<double>(r) / (h - 1);
        // Goes evenly from 1 at the first ring to the full scale at the last: with scale 3 and 5
        // rings, the middle ring has t = 0.5 and factor 2.
        const double sigma = 1.0 - t + t * settings.scale;
        const QorVector twistAxis = n;
        if (settings.style == kPathTangent) {
            const double parameter = path.source->GetSampleParameter(*path.curve, r);
            const QorVector tangent = Direction(
                QorMatrix::Transform(path.matrix, Direction(path.curve->EvaluateTangent(parameter))).Normalized());
            const QorVector hint = UsableUp(up, tangent);
            const QorVector side = QorVector::Cross(hint, tangent).Normalized();
            // This equals the hint with its part along the tangent removed, so the new frame stays
            // as close to the up vector as the tangent allows.
            const QorVector upB = QorVector::Cross(tangent, side).Normalized();
            const QorMatrix turn = GetFrameRotation(n, up, tangent, upB);
            // Changes q itself, so each ring starts from the orientation of the one before and
            // needs only the turn between the two.
            for (QorVector& point : q)
                point = QorMatrix::Transform(turn, point);
            // A path that stops moving keeps the frame it had.
            if (tangent.Length() > 0.5) {
                n = tangent;
                // An automatic up vector follows the path by being made perpendicular to the new
                // normal. A chosen axis stays fixed, so the profile keeps its orientation to that
                // axis.
                if (autoUp) {
                    const QorVector across = Sub(up, QorVector::Scale(n, QorVector::Dot(up, n)));
                    if (across.Length() > 1e-7)
                        up = Direction(across.Normalized());
                }
            }
        }
        QorVector offset;
        if (alongPath) {
            offset = path.curve->EvaluatePoint(path.source->GetSampleParameter(*path.curve, r));
        } else {
            const double along = t * settings.distance;
            switch (settings.direction) {
            case 0:
                // The normal changes only in the tangent style, so here it is still the profile's
                // own and the rings lie on one straight line.
                offset = QorVector::Scale(n, along);
                break;
            case 1:
                offset = QorVector(along, 0, 0);
                break;
            case 2:
                offset = QorVector(0, along, 0);
                break;
            case 3:
                offset = QorVector(0, 0, along);
                break;
            default:
                break;
            }
        }
        // The twist grows with t, from none at the first ring to the whole angle at the last.
        const QorMatrix twist = MatrixRotationAxis(twistAxis, t * settings.twist);
        std::vector<QorVector>& ring = rings[static_cast<size_t>(r)];
        ring.resize(m);
        for (size_t k = 0; k < m; ++k) {
            const QorVector turned = QorMatrix::Transform(twist, Direction(q[k]));
            ring[k] = QorVector(pivot.x + offset.x + sigma * turned.x, pivot.y + offset.y + sigma * turned.y,
                                pivot.z + offset.z + sigma * turned.z, 1.0);
        }
    }
    return rings;
}

} // namespace QorConstructorExtrude
