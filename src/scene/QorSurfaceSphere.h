#pragma once

#include "scene/QorSurfaceAnalytic.h"

#include <cstdint>

// The exact sphere (surface kind 3): a radius around a centre, with three axes that orient its
// texture mapping (the Y axis is the pole). Its constructor gives it a few display points; the
// renderer traces it directly from render copies placed by Transform.
//
// Chunk 0x2330, length Lb + 144: header | surface base chunk 0x2100 (Lb bytes) | radius f64 |
// centre, Y axis, X axis, Z axis (4 f64 each). Motion data is never saved.
class QorSurfaceSphere : public QorSurfaceAnalytic {
public:
    static constexpr uint16_t kChunkTag = 0x2330;
    static constexpr int32_t kPayloadSize = 136;

    // Radius 1 at the origin, the axes those of the frame, still.
    explicit QorSurfaceSphere(QorSurfaceInfoList* list);

    using QorSurface::CopyFrom;

    QorSurfaceSphere* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length; a cut or damaged chunk (or a value that is
    // not a finite number) fails and leaves the sphere as it was.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The base part and the radius: centre, axes and motion come from the Transform that follows.
    void CopyFrom(const QorSurface& other) override;
    // Centre and axes from the matrix alone; the radius is multiplied by |M·(1, 1, 1, 0)/√3| at
    // each call, so a render copy is transformed once after its clone.
    void Transform(const QorMatrix& matrix) override;

    // Keys the centre, Y axis, X axis and radius of the other copy; true: it may go at once.
    bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) override;
    bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) override;
    // Works on the stored keys alone: moving flag, moving bound, path.
    void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) override;

    // The smaller root in [1e-11, hit distance]: a ray from inside reports the far one.
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    // The far root, then the near one, whatever their sign.
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    // |point - centre| - radius.
    double GetDistance(const QorVector& point) const override;
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    // (u, v, 0, 0): u = 0 towards +X, 0.25 towards +Z, 0.5 towards -X; v = 0 at the +Y pole.
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    // The point of the sphere with the coordinate, at the hit's distance from the centre.
    QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                           double v) const override;

    double GetRadius() const { return radius_; }
    void SetRadius(double radius) { radius_ = radius; }
    const QorVector& GetCentre() const { return centre_; }
    const QorVector& GetYAxis() const { return yAxis_; }
    const QorVector& GetXAxis() const { return xAxis_; }
    const QorVector& GetZAxis() const { return zAxis_; }

private:
    // Centre x, y, z, Y axis x, y, z, X axis x, y, z, radius.
    static constexpr int kKeys = 10;
    std::array<double, kKeys> Keys() const;
    // Centre, axes (unit, Z = X × Y when moving) and radius at the time.
    struct Frame {
        QorVector centre, y, x, z;
        double radius;
    };
    Frame FrameAt(double time) const;

    double radius_ = 1.0;
    QorVector centre_{0.0, 0.0, 0.0, 1.0};
    QorVector yAxis_{0.0, 1.0, 0.0, 0.0};
    QorVector xAxis_{1.0, 0.0, 0.0, 0.0};
    QorVector zAxis_{0.0, 0.0, 1.0, 0.0};
    QorMotionPath<kKeys> path_;
};
