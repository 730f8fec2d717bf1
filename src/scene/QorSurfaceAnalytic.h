#pragma once

#include "scene/QorSurface.h"

#include <array>
#include <cmath>
#include <cstdint>

// The motion path of N quantities of a render surface: the frame-time copy keeps each quantity
// itself, takes the values of the shutter-open and shutter-close copies as keys, and replaces the
// keys by the parabola through (-1, start), (0, frame), (+1, end): q(t) = a·t² + b·t + q0.
//
// The keys are kept in double precision: a key rounded to a 32-bit float differs from the frame
// value of a still object by more than the 1e-7 that tells still from moving once a coordinate
// exceeds about 2, and every still surface would then be traced as a moving one.
template <int N> class QorMotionPath {
public:
    void SetStart(const std::array<double, N>& keys) {
        a_ = keys;
        hasStart_ = true;
    }
    void SetEnd(const std::array<double, N>& keys) {
        b_ = keys;
        hasEnd_ = true;
    }
    // Before the fit: the length of the difference between a key's group of quantities (first,
    // count) and the frame's; a missing key does not differ.
    double StartDifference(const std::array<double, N>& frame, int first, int count) const {
        return hasStart_ ? Difference(a_, frame, first, count) : 0.0;
    }
    double EndDifference(const std::array<double, N>& frame, int first, int count) const {
        return hasEnd_ ? Difference(b_, frame, first, count) : 0.0;
    }
    // The keys (the frame's values where one is missing) become the path's coefficients.
    void Fit(const std::array<double, N>& frame);
    // After the fit: quantity i at time t.
    double At(int i, double frame, double t) const {
        return (a_[static_cast<size_t>(i)] * t + b_[static_cast<size_t>(i)]) * t + frame;
    }
    // Before the fit: the start and end keys, the frame's value where one is missing.
    double StartKey(int i, double frame) const { return hasStart_ ? a_[static_cast<size_t>(i)] : frame; }
    double EndKey(int i, double frame) const { return hasEnd_ ? b_[static_cast<size_t>(i)] : frame; }

private:
    static double Difference(const std::array<double, N>& key, const std::array<double, N>& frame, int first,
                             int count);

    std::array<double, N> a_{};
    std::array<double, N> b_{};
    bool hasStart_ = false;
    bool hasEnd_ = false;
};

// The placements of a surface at the shutter's start and end, with their inverses, for the kinds
// that take rays into their own frame (quadric, torus, height field).
struct QorPlacementKeys {
    QorMatrix start = MatrixIdentity();
    QorMatrix end = MatrixIdentity();
    QorMatrix startInverse = MatrixIdentity();
    QorMatrix endInverse = MatrixIdentity();
    bool hasStart = false;
    bool hasEnd = false;

    // The frame's placement where a key is missing.
    const QorMatrix& Start(const QorMatrix& frame) const { return hasStart ? start : frame; }
    const QorMatrix& End(const QorMatrix& frame) const { return hasEnd ? end : frame; }
    const QorMatrix& StartInverse(const QorMatrix& frame) const { return hasStart ? startInverse : frame; }
    const QorMatrix& EndInverse(const QorMatrix& frame) const { return hasEnd ? endInverse : frame; }
};

// What the four analytic render surfaces (sphere, quadric, algebraic torus, height field) share:
// render copies made by cloning and placing, the moving flag and the moving bound (a sphere that
// holds the surface over the whole shutter interval), and the way a crossing is reported.
//
// A render copy is read-only once its path is fitted, so that several threads may trace it.
class QorSurfaceAnalytic : public QorSurface {
public:
    // A key that differs from the frame's value by more than this moves the surface.
    static constexpr double kStillTolerance = 1e-7;
    // Roots at or below this lie at the ray's own origin.
    static constexpr double kRootEpsilon = 1e-11;

    using QorSurface::QorSurface;

    // Clone, then Transform: the level and flag are not used by the analytic kinds.
    QorSurface* BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurface(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) override;
    // Origin + distance × direction; w of the origin.
    QorVector GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const override;

    bool IsMoving() const { return moving_ != 0; }
    const QorVector& GetMovingBoundCentre() const { return boundCentre_; }
    double GetMovingBoundRadius() const { return boundRadius_; }

protected:
    // The crossing at distance t of the part (primitive) becomes the ray's hit; a moving surface
    // also sets the motion-bound distance.
    void ReportHit(const QorRenderRay& ray, QorRenderHit& hit, double t, int32_t part) const;
    // The same fields in a new record of the list, without the motion-bound distance.
    void AppendHit(const QorRenderRay& ray, QorRenderHitCollector& hits, double t, int32_t part) const;
    // The moving-bound test before a moving surface's own: false when the ray cannot meet the
    // bound before the hit distance; otherwise the motion-bound distance is lowered to where the
    // ray enters the bound.
    bool EntersMovingBound(const QorRenderRay& ray, QorRenderHit& hit) const;
    // The same for the whole line.
    bool LineMeetsMovingBound(const QorRenderRay& ray) const;
    // The bound of three key positions, each with the radius of what surrounds it.
    void SetMovingBound(const QorVector (&centres)[3], const double (&radii)[3]);
    void SetMoving(bool moving) { moving_ = moving ? 1 : 0; }
    // Copies of a surface never inherit its motion.
    void ClearMotion();

    // The display points of another copy taken into this surface's own frame by the inverse
    // placement widen the box.
    static void WidenBox(QorVector& minimum, QorVector& maximum, const QorSurface& other, const QorMatrix& inverse);
    // The bounding volume rebuilt from the box (its type kept) and placed by the matrix.
    void PlaceVolume(const QorVector& minimum, const QorVector& maximum, const QorMatrix& placement);

private:
    QorSurface* BuildCopy(const QorMatrix& matrix) const;

    QorVector boundCentre_{0.0, 0.0, 0.0, 1.0};
    double boundRadius_ = 0.0;
    uint8_t moving_ = 0;
};

template <int N> void QorMotionPath<N>::Fit(const std::array<double, N>& frame) {
    for (size_t i = 0; i < static_cast<size_t>(N); ++i) {
        const double start = hasStart_ ? a_[i] : frame[i];
        const double end = hasEnd_ ? b_[i] : frame[i];
        // The parabola through (-1, start), (0, frame), (1, end).
        a_[i] = (start - 2.0 * frame[i] + end) / 2.0;
        b_[i] = (end - start) / 2.0;
    }
    hasStart_ = hasEnd_ = false;
}

template <int N>
double QorMotionPath<N>::Difference(const std::array<double, N>& key, const std::array<double, N>& frame, int first,
                                    int count) {
    double sum = 0.0;
    for (int i = first; i < first + count && i < N; ++i) {
        const double d = key[static_cast<size_t>(i)] - frame[static_cast<size_t>(i)];
        sum += d * d;
    }
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}
