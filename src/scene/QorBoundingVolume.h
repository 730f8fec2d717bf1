#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

class QorBoundingBox;

// What a volume test reads of a traced ray: its origin, its unit direction, how far a hit may lie,
// and the two counters of the render statistics that the test raises (either may be null). The
// renderer fills one from its ray record; the counters belong to the caller's thread.
struct QorVolumeRay {
    QorVector origin{0.0, 0.0, 0.0, 1.0};
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    double maxDistance = 0.0;
    int64_t* testCounter = nullptr;
    int64_t* hitCounter = nullptr;
};

// The bounding volume of a surface: a box in the surface's own space with its bounding sphere, and
// the same volume carried into world space by Transform, so that a ray can be turned away cheaply
// before the exact surface test. The local half extents are 0.51 times the box's edges: one
// percent of margin on every side.
//
// Chunk 0x2010, always 324 bytes: header | type i32 | centre, minimum, maximum (4 f64 each) |
// radius and half extents x, y, z | world centre | squared world radius and world half extents |
// world axes x, y, z (4 f64 each) | plane offsets x, y, z.
class QorBoundingVolume {
public:
    static constexpr int32_t kTypeSphereAndBox = 0;
    static constexpr int32_t kTypeSphere = 1;
    static constexpr int32_t kTypeBox = 2;
    // Every ray passes.
    static constexpr int32_t kTypeNone = 9;

    static constexpr int32_t kChunkSize = 324;
    static constexpr double kHalfExtentFactor = 0.51;

    QorBoundingVolume();
    virtual ~QorBoundingVolume();

    virtual void CopyFrom(const QorBoundingVolume& other);
    virtual QorBoundingVolume* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and the volume kept. A chunk shorter than
    // 324 bytes or cut short, or a value that is not a finite number, fails with QOR_LOAD_FAILED and
    // leaves the volume as it was. The world fields are taken as stored, not recomputed.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    // World centre = M × centre; the world axes are the images of the unit axes, whose lengths
    // scale the half extents and (the largest) the radius; the axes are then normalised and the
    // plane offsets are −(axis · world centre). An axis that M collapses stays a zero vector with
    // a zero half extent: the box then has no inside across it, and nothing becomes NaN.
    virtual void Transform(const QorMatrix& matrix);

    // Whether the ray can touch the volume before its maximum distance. Type 9 passes without
    // counting; otherwise a test is counted, and a pass counts a hit.
    virtual bool IntersectsRay(const QorVolumeRay& ray) const;
    // The same along the whole line: no distance bounds.
    virtual bool IntersectsLine(const QorVolumeRay& ray) const;

    // Stores the type and the corners, derives centre, half extents and radius, then Transform
    // with the identity so that the world fields agree.
    void SetBox(int32_t type, const QorVector& minimum, const QorVector& maximum);
    // SetBox with a valid box's corners; an invalid box gives a volume of size zero at the origin.
    void SetFromBox(int32_t type, const QorBoundingBox& box);

    int32_t GetType() const { return type_; }
    const QorVector& GetCentre() const { return centre_; }
    const QorVector& GetMinimum() const { return minimum_; }
    const QorVector& GetMaximum() const { return maximum_; }
    double GetRadius() const { return radius_; }
    // Index 0 to 2 for x, y, z.
    double GetHalfExtent(int axis) const { return halfExtents_[Axis(axis)]; }
    const QorVector& GetWorldCentre() const { return worldCentre_; }
    double GetSquaredWorldRadius() const { return squaredWorldRadius_; }
    double GetWorldHalfExtent(int axis) const { return worldHalfExtents_[Axis(axis)]; }
    const QorVector& GetWorldAxis(int axis) const { return worldAxes_[Axis(axis)]; }
    double GetPlaneOffset(int axis) const { return planeOffsets_[Axis(axis)]; }

private:
    static int Axis(int axis) { return axis < 0 ? 0 : axis > 2 ? 2 : axis; }
    bool Test(const QorVolumeRay& ray, bool bounded) const;
    bool HitsBox(const QorVolumeRay& ray, bool bounded) const;

    int32_t type_ = kTypeNone;
    QorVector centre_{0.0, 0.0, 0.0, 1.0};
    QorVector minimum_{0.0, 0.0, 0.0, 1.0};
    QorVector maximum_{0.0, 0.0, 0.0, 1.0};
    double radius_ = 1.0;
    double halfExtents_[3] = {1.0, 1.0, 1.0};
    QorVector worldCentre_{0.0, 0.0, 0.0, 1.0};
    double squaredWorldRadius_ = 1.0;
    double worldHalfExtents_[3] = {1.0, 1.0, 1.0};
    QorVector worldAxes_[3] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}};
    double planeOffsets_[3] = {0.0, 0.0, 0.0};
};
