#pragma once

#include "scene/QorSurfaceAnalytic.h"

#include <cstdint>

// The algebraic torus (surface kind 5): the ring of major radius R and minor radius r around the
// Y axis of its own frame. Every query takes the ray or point into that frame with the inverse
// placement, solves the quartic there and brings results back with the placement.
//
// Chunk 0x2350, length Lb + 472: header | surface base chunk 0x2100 | R, r f64 | placement M,
// inverse placement N (16 f64 each) | origin, Y axis, X axis, Z axis, X extent, Z extent (4 f64
// each). The object box and the motion data are not saved.
class QorSurfaceTorus : public QorSurfaceAnalytic {
public:
    static constexpr uint16_t kChunkTag = 0x2350;
    static constexpr int32_t kPayloadSize = 464;
    // Roots at or below this lie at the ray's own origin.
    static constexpr double kMinDistance = 1e-7;

    // R 1, r 0.25, identity placement, still.
    explicit QorSurfaceTorus(QorSurfaceInfoList* list);

    using QorSurface::CopyFrom;

    QorSurfaceTorus* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The base and every field of the chunk.
    void CopyFrom(const QorSurface& other) override;
    // Frame vectors and the placement with its inverse; R and r stay in the torus's own units.
    void Transform(const QorMatrix& matrix) override;

    bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) override;
    bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) override;
    void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) override;

    // Every real root of the quartic above 1e-7 and below the hit distance is reported in turn,
    // so the nearest wins.
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    // u = 0 towards -Z, 0.25 towards +X; v = 0 on the inner equator, 0.25 on top.
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                           double v) const override;

    double GetMajorRadius() const { return major_; }
    double GetMinorRadius() const { return minor_; }
    void SetRadii(double major, double minor) {
        major_ = major;
        minor_ = minor;
    }
    const QorMatrix& GetPlacement() const { return placement_; }
    const QorMatrix& GetInversePlacement() const { return inverse_; }

    // The real roots s of the torus of radii R, r along o + s·d (d of unit length) in its own
    // frame: 0 to 4, as the quartic solver returns them.
    static int SolveLocal(const QorVector& o, const QorVector& d, double major, double minor, double roots[4]);

private:
    // Origin x, y, z, Y axis, X axis (three each), R, r.
    static constexpr int kKeys = 11;
    std::array<double, kKeys> Keys() const;
    struct State {
        QorMatrix placement, inverse;
        double major, minor;
    };
    State StateAt(double time) const;
    // The roots along the ray in the torus's frame, as distances along the ray's own direction.
    int Roots(const QorRenderRay& ray, const State& s, double roots[4]) const;

    double major_ = 1.0;
    double minor_ = 0.25;
    QorMatrix placement_ = MatrixIdentity();
    QorMatrix inverse_ = MatrixIdentity();
    QorVector origin_{0.0, 0.0, 0.0, 1.0};
    QorVector yAxis_{0.0, 1.0, 0.0, 0.0};
    QorVector xAxis_{1.0, 0.0, 0.0, 0.0};
    QorVector zAxis_{0.0, 0.0, 1.0, 0.0};
    QorVector xExtent_{1.0, 0.0, 0.0, 0.0};
    QorVector zExtent_{0.0, 0.0, 1.0, 0.0};
    QorVector boxMinimum_{0.0, 0.0, 0.0, 1.0};
    QorVector boxMaximum_{0.0, 0.0, 0.0, 1.0};
    bool degenerate_ = false;
    QorPlacementKeys placements_;
    QorMotionPath<kKeys> path_;
};
