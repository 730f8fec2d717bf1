#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <limits>

class QorSurface;

// The renderer's ray record as the scene's surfaces read it: the counters of the render statistics
// that the ray tests raise, the origin, the unit direction, the farthest distance at which a hit
// counts and the motion-blur time. The renderer owns the full record; this is the part the scene
// model needs.
struct QorRenderRay {
    // Indices of the Object's and the bounding volume's counters in the statistics array.
    static constexpr int kCounterVolumeTests = 156;
    static constexpr int kCounterTriangleTests = 157;
    static constexpr int kCounterObjectTests = 159;
    static constexpr int kCounterVolumeHits = 160; // + surface kind
    static constexpr int kCounterBoundingHits = 176;
    static constexpr int kCounterTriangleHits = 177;
    static constexpr int kCounterObjectHits = 179;
    static constexpr int kCounterSurfaceHits = 180; // + surface kind 0 .. 15
    // The array must hold at least this many counters.
    static constexpr int kStatisticsSize = 196;

    // Null: nothing is counted. 64 bits: a long render passes 2^31 tests.
    int64_t* statistics = nullptr;
    QorVector origin{0.0, 0.0, 0.0, 1.0};
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    double maxDistance = std::numeric_limits<double>::max();
    // In -1 .. 1: the shutter's start, the frame's time (0) and its end. Moving surfaces are
    // tested where they are at this time.
    double time = 0.0;

    void Count(int index) const {
        if (statistics != nullptr && index >= 0 && index < kStatisticsSize)
            ++statistics[index];
    }
};

// The nearest hit found so far. A ray test takes a hit only when it lies nearer than distance,
// which the caller starts at the ray's farthest distance.
struct QorRenderHit {
    double distance = std::numeric_limits<double>::max();
    const QorSurface* surface = nullptr;
    // The triangle of a mesh; the part of an analytic surface (its side or a cap, a height-field
    // cell).
    int32_t triangle = -1;
    // Barycentric coordinates of the hit in its triangle: p = (1 - u - v) p0 + u p1 + v p2.
    double u = 0.0;
    double v = 0.0;
    // Where the ray enters the motion bound of a moving surface; starts at the reach.
    double motionBound = std::numeric_limits<double>::max();
    // The surface's choice for the primitive; -1 when the surface's own material applies.
    int32_t materialId = -1;
    // The hit surface moves for motion blur; time is the ray's time of the hit, at which a moving
    // surface answers its normal and texture coordinates.
    uint8_t moving = 0;
    double time = 0.0;
};

// Where a surface appends every crossing of a ray's line (the renderer's hit list): Append gives
// the record to fill, InsertSorted enters it in order of distance.
class QorRenderHitCollector {
public:
    virtual ~QorRenderHitCollector() = default;
    virtual QorRenderHit& Append() = 0;
    virtual void InsertSorted() = 0;
};
