#pragma once

#include "scene/QorSurfaceAnalytic.h"

#include <cstdint>

// The ten coefficients of a placed quadric: F(x, y, z) = ½A·x² + ½B·y² + ½C·z² + D·xy + E·yz +
// F·xz + G·x + H·y + I·z + J.
struct QorQuadricCoefficients {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0, f = 0.0, g = 0.0, h = 0.0, i = 0.0, j = 0.0;

    // The coefficients of the symmetric matrix form pᵀ·Q·p, Q first scaled so that its smallest
    // entry above 1e-7 in size is at least 1 (the surface does not change).
    static QorQuadricCoefficients FromMatrix(QorMatrix q);
    double Evaluate(const QorVector& p) const;
    // (a, b, c) of F(o + t·d) = a·t² + b·t + c.
    void RayCoefficients(const QorVector& o, const QorVector& d, double& qa, double& qb, double& qc) const;
    // The gradient of F at the point, w 0.
    QorVector Gradient(const QorVector& p) const;
};

// The quadric surface (kind 4): the zero set of a second-degree polynomial in the surface's own
// frame, kept between two heights along its Y axis and optionally closed there by flat caps.
// Render copies take the polynomial into render space (Q' = Nᵀ·Q·N with N the inverse
// placement); a moving copy computes its coefficients at each ray's time on the caller's stack,
// never in the copy, so several threads may trace it.
//
// Chunk 0x2340, length Lb + 696: header | surface base chunk 0x2100 | object matrix Q, placed
// matrix Q', placement M (16 f64 each) | coefficients A .. J (10 f64) | top height, bottom height,
// top cap offset, bottom cap offset f64 | origin, Y axis, X axis, Z axis, X extent, Z extent (4 f64
// each). The cap switches, the object box and the motion data are not saved: a loaded quadric
// starts with both caps off, and its constructor sets them at the next evaluation.
class QorSurfaceQuadric : public QorSurfaceAnalytic {
public:
    static constexpr uint16_t kChunkTag = 0x2340;
    static constexpr int32_t kPayloadSize = 688;
    enum Part : int32_t { kSide = 0, kTopCap = 1, kBottomCap = 2 };

    // Q zero, heights and offsets 0, both caps off, still.
    explicit QorSurfaceQuadric(QorSurfaceInfoList* list);

    using QorSurface::CopyFrom;

    QorSurfaceQuadric* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The base, Q, the coefficients, heights, cap offsets, cap switches and the frame vectors.
    void CopyFrom(const QorSurface& other) override;
    // Places the surface: frame vectors, the heights multiplied by |M·(0, 1, 0, 0)| (so they
    // compound over successive transforms), cap planes, Q' and its coefficients.
    void Transform(const QorMatrix& matrix) override;

    bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) override;
    bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) override;
    void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) override;

    // Caps (inside the surface, F ≤ 0) then the side between the heights. A ray whose quadratic
    // term is 0 (along a cylinder's axis) or that only touches the side finds no side crossing;
    // a coefficient that is not a number finds nothing.
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                           double v) const override;

    // The surface a·x² + b·y² + c·z² + 2d·xy + 2e·yz + 2f·xz + 2g·x + 2h·y + 2i·z + j = 0.
    void SetCoefficients(double a, double b, double c, double d, double e, double f, double g, double h, double i,
                         double j);
    // F at a point with the current coefficients.
    double Evaluate(const QorVector& p) const { return coefficients_.Evaluate(p); }
    const QorQuadricCoefficients& GetCoefficients() const { return coefficients_; }
    const QorMatrix& GetObjectMatrix() const { return q_; }
    const QorMatrix& GetPlacedMatrix() const { return placed_; }
    const QorMatrix& GetPlacement() const { return placement_; }

    double GetTopHeight() const { return topHeight_; }
    double GetBottomHeight() const { return bottomHeight_; }
    void SetHeights(double top, double bottom) {
        topHeight_ = top;
        bottomHeight_ = bottom;
    }
    double GetTopCapOffset() const { return topCapOffset_; }
    double GetBottomCapOffset() const { return bottomCapOffset_; }
    bool GetTopCap() const { return topCap_ != 0; }
    bool GetBottomCap() const { return bottomCap_ != 0; }
    void SetCaps(bool top, bool bottom) {
        topCap_ = top ? 1 : 0;
        bottomCap_ = bottom ? 1 : 0;
    }
    const QorVector& GetOrigin() const { return origin_; }
    const QorVector& GetYAxis() const { return yAxis_; }

private:
    // Origin x, y, z, Y axis, X axis (three each), top and bottom cap offsets, top and bottom heights.
    static constexpr int kKeys = 13;
    std::array<double, kKeys> Keys() const;
    // What a ray at a time sees: the frame, cap planes, heights and coefficients.
    struct State {
        QorVector origin, y, x, z;
        double topOffset, bottomOffset, top, bottom;
        QorQuadricCoefficients coefficients;
        bool valid;
    };
    State StateAt(double time) const;
    // The distance to the cap plane Y·p + offset = 0 when the ray crosses it inside the surface.
    static bool CrossesCap(const QorRenderRay& ray, const State& s, double offset, double& t);

    QorMatrix q_;
    QorMatrix placed_;
    QorMatrix placement_ = MatrixIdentity();
    QorQuadricCoefficients coefficients_;
    double topHeight_ = 0.0;
    double bottomHeight_ = 0.0;
    double topCapOffset_ = 0.0;
    double bottomCapOffset_ = 0.0;
    uint8_t topCap_ = 0;
    uint8_t bottomCap_ = 0;
    QorVector origin_{0.0, 0.0, 0.0, 1.0};
    QorVector yAxis_{0.0, 1.0, 0.0, 0.0};
    QorVector xAxis_{1.0, 0.0, 0.0, 0.0};
    QorVector zAxis_{0.0, 0.0, 1.0, 0.0};
    QorVector xExtent_{1.0, 0.0, 0.0, 0.0};
    QorVector zExtent_{0.0, 0.0, 1.0, 0.0};
    QorVector boxMinimum_{0.0, 0.0, 0.0, 1.0};
    QorVector boxMaximum_{0.0, 0.0, 0.0, 1.0};
    // The placement could not be inverted: the copy is flat and never hit.
    bool degenerate_ = false;
    QorPlacementKeys placements_;
    QorMotionPath<kKeys> path_;
};
