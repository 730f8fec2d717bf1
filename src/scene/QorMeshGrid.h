#pragma once

#include "scene/QorMeshTriangle.h"

#include <cstdint>
#include <vector>

// One worker's record of which triangles the current walk has tested: a stamp per triangle and a
// 64-bit counter raised for every walk, so a triangle in several cells is tested once per walk, and
// each time sample of a shadow ray tests afresh. Stamps are indexed by the mesh's triangle numbers;
// since walks never share a counter value, one record serves every mesh of its worker.
struct QorMeshMailbox {
    std::vector<uint64_t> stamps;
    uint64_t walk = 0;

    // The calling thread's own record: each render worker is a thread.
    static QorMeshMailbox& ForThisThread();
};

// The uniform grid of one render mesh, over triangles the mesh owns and keeps alive: the box of the
// triangles cut into equal cells, each listing the triangles whose bounds overlap it.
class QorMeshGrid {
public:
    // The render settings' grid size ratio (clamped to 1..100) and minimum and maximum cells per
    // axis (1..128).
    void SetResolution(double ratio, int32_t minimumSize, int32_t maximumSize);
    void Build(const std::vector<QorMeshTriangle>& triangles, bool motion);
    void Clear();

    // Nearest hit (nearest true) or any hit within hit.distance; the mailbox may be null.
    bool IntersectRay(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit, bool nearest,
                      QorMeshMailbox* mailbox) const;
    bool ClipRay(const QorRenderRay& ray, double& t0, double& t1) const;

    bool IsEmpty() const { return cellStart_.empty(); }
    // Built over the swept bounds of moving triangles.
    bool IsMotion() const { return motion_; }
    int32_t GetCount(int axis) const { return counts_[axis]; }
    // Triangle entries over all cells.
    size_t GetReferenceCount() const { return references_.size(); }
    size_t GetMemoryBytes() const;

private:
    int64_t CellIndex(int64_t ix, int64_t iy, int64_t iz) const { return (ix * counts_[1] + iy) * counts_[2] + iz; }

    const std::vector<QorMeshTriangle>* triangles_ = nullptr;
    int32_t counts_[3] = {0, 0, 0};
    double min_[3] = {0.0, 0.0, 0.0};
    double max_[3] = {0.0, 0.0, 0.0};
    // Cell i lists references_[cellStart_[i] .. cellStart_[i + 1]), in the order triangles were
    // added; counted first, then filled.
    std::vector<int64_t> cellStart_;
    std::vector<int32_t> references_;
    bool motion_ = false;
    double ratio_ = 15.0;
    int32_t minimumSize_ = 8;
    int32_t maximumSize_ = 64;
};
