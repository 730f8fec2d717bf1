#pragma once

#include "scene/QorRenderRay.h"

#include <cstdint>

struct QorRenderTriangle;

// The intersection data of one render triangle, refreshed whenever the mesh is prepared for a
// frame: the plane divided by its dominant normal component and the inverted edge matrix of the
// projection onto the other two axes, so a test costs one division and a few products.
struct QorMeshTriangle {
    static constexpr int32_t kAxisX = 1;
    static constexpr int32_t kAxisY = 2;
    static constexpr int32_t kAxisZ = 4;
    static constexpr int32_t kAxisMask = 7;

    double nu = 0.0;
    double nv = 0.0;
    double nd = 0.0;
    // Low three bits: the dominant axis; 0 marks a degenerate triangle that is never hit.
    int32_t flags = 0;
    int32_t index = -1;
    double b1 = 0.0;
    double b2 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    // Corners A, B, C at the frame's time.
    double positions[3][3] = {};
    // P(time) = P + linear time + quadratic time^2, per corner and coordinate.
    double linear[3][3] = {};
    double quadratic[3][3] = {};
    // A sphere holding the triangle at every time of the shutter.
    float boundCentre[3] = {0.0f, 0.0f, 0.0f};
    float boundRadius = 0.0f;
    int32_t moving = 0;
    int32_t materialId = -1;

    // Copies the corners and material of a render triangle and fills the intersection data.
    void SetFrom(const QorRenderTriangle& triangle, int32_t triangleIndex);
    // Fits the motion path through the corners at times -1, 0 and +1 (each [corner][axis]) and
    // marks the triangle moving; the positions become those at time 0.
    void SetMotion(const double before[3][3], const double now[3][3], const double after[3][3]);
    void Precompute();

    // Collect 0: the nearest hit within hit.distance, which a hit lowers; collect 1: any crossing
    // of the ray's line, behind the origin included.
    bool Intersect(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit, int collect) const;
    bool IntersectMoving(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit, int collect) const;

    // Per axis the extent of the corners, or of the moving bound when motion counts and the
    // triangle moves.
    QorVector GetMinCorner(bool motion) const;
    QorVector GetMaxCorner(bool motion) const;
    QorVector GetCentre(bool motion) const;
};
