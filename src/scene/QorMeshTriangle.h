#pragma once

#include "scene/QorRenderRay.h"

#include <cstdint>

// One triangle of a render mesh, flat and self-contained so a hit needs no vertex arrays: first the
// intersection data, refreshed whenever the mesh is prepared for a frame (the plane divided by its
// dominant normal component and the inverted edge matrix of the projection onto the other two
// axes, so a test costs one division and a few products), then the corners and what shading reads.
// Aligned so that everything the test of a still triangle reads (the intersection data, the moving
// flag and the first corner) lies in the record's first two cache lines.
struct alignas(64) QorMeshTriangle {
    static constexpr int32_t kAxisX = 1;
    static constexpr int32_t kAxisY = 2;
    static constexpr int32_t kAxisZ = 4;
    static constexpr int32_t kAxisMask = 7;
    // A still triangle with the corners of an earlier one of its mesh: rays find the earlier one.
    static constexpr int32_t kCopyOfEarlier = 8;

    double nu = 0.0;
    double nv = 0.0;
    double nd = 0.0;
    // Low three bits: the dominant axis; 0 marks a degenerate triangle that is never hit.
    int32_t flags = 0;
    int32_t index = -1;
    int32_t moving = 0;
    // The face group's material, else the surface's; -1 for none.
    int32_t materialId = -1;
    double b1 = 0.0;
    double b2 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    // Corners A, B, C at the frame's time.
    double positions[3][3] = {};
    // A sphere holding the triangle at every time of the shutter.
    float boundCentre[3] = {0.0f, 0.0f, 0.0f};
    float boundRadius = 0.0f;
    // Per corner: the vertex normals (all three the face's own for a flat triangle).
    float normals[3][3] = {};
    // 0xAARRGGBB per corner.
    uint32_t colors[3] = {0, 0, 0};
    // Ordered by component, then corner, then channel: u of corner 0 for channels 0 to 3, u of
    // corner 1, u of corner 2, then the v values and the w values in the same order.
    float uvw[36] = {};
    // P(time) = P + linear time + quadratic time^2, per corner and coordinate; the normals alike.
    // Before the path is fitted, quadratic holds the shutter-open key and linear the close key.
    double linear[3][3] = {};
    double quadratic[3][3] = {};
    float normalLinear[3][3] = {};
    float normalQuadratic[3][3] = {};

    static constexpr int UVWIndex(int component, int corner, int channel) {
        return component * 12 + corner * 4 + channel;
    }

    // Fits the motion path through the corners at times -1, 0 and +1 (each [corner][axis]); the
    // positions become those at time 0. The triangle moves when a key lies more than 1e-7 from
    // the corner; its bound encloses the whole path either way.
    void SetMotion(const double before[3][3], const double now[3][3], const double after[3][3]);
    // The same for the corner normals.
    void SetNormalMotion(const float before[3][3], const float after[3][3]);
    void Precompute();
    // Search structures leave out still triangles without area, which can never be hit, and still
    // copies of an earlier triangle.
    bool IsSearched() const { return moving != 0 || ((flags & kAxisMask) != 0 && (flags & kCopyOfEarlier) == 0); }
    // The corner's position or normal at the motion-blur time (the stored one for a still triangle).
    QorVector PositionAt(int corner, double time) const;
    QorVector NormalAt(int corner, double time) const;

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
