#pragma once

#include "scene/QorSurfaceAnalytic.h"

#include <cstdint>
#include <memory>
#include <vector>

class QorResource;
class QorTextureSampler;

// A node of the height field's quadtree: the heights of its four corners (fractions of the height
// extent: the brightest channel of the texture there) and the least and greatest corner height of
// its subtree. Corner 0 lies at (low u, low v), 1 at (high u, low v), 2 at (low u, high v), 3 at
// (high u, high v).
struct QorHeightFieldNode {
    float corners[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minimum = 0.0f;
    float maximum = 0.0f;
};

// The height field (surface kind 6): terrain over the rectangle x in -W/2 .. W/2, z in -D/2 .. D/2
// of its own frame, raised by H times the brightest channel of a texture at u = x/W + ½,
// v = ½ - z/D. The frame-time render copy samples the texture into a quadtree of 2^L × 2^L leaf
// cells; rays descend it and meet the bilinear patch of each leaf cell they reach.
//
// Chunk 0x2360, length Lb + 53, packed: header | surface base chunk 0x2100 | texture id, levels L,
// resolution i32 | smooth u8 | W, D, H, water level f64. The placement, the nodes, the object box
// and the motion data are not saved.
class QorSurfaceHeightField : public QorSurfaceAnalytic {
public:
    static constexpr uint16_t kChunkTag = 0x2360;
    static constexpr int32_t kPayloadSize = 45;
    // The deepest quadtree a render builds: 4^13 / 3 nodes, about 22 million.
    static constexpr int32_t kMaxLevels = 12;

    explicit QorSurfaceHeightField(QorSurfaceInfoList* list);

    using QorSurface::CopyFrom;

    // Without nodes.
    QorSurfaceHeightField* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Levels outside 0 .. 12 are limited to it, and the limit is logged.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The base and every chunk field; never the nodes.
    void CopyFrom(const QorSurface& other) override;
    // The box (-W/2, 0, -D/2) .. (W/2, H, D/2), whatever the matrix.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    void Transform(const QorMatrix& matrix) override;

    // The frame-time copy: samples the texture into a new quadtree that the copy takes over.
    QorSurface* BuildRenderSurface(const QorMatrix& matrix, int32_t flag) override;
    bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) override;
    bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) override;
    void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) override;

    // A field without nodes (the shutter copies) is never hit.
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    // The point of the base plane below the surface point with the coordinate.
    QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                           double v) const override;

    // The first node of a level: (4^level - 1) / 3.
    static int64_t LevelStart(int32_t level);
    // Nodes of a tree of that many levels below the root: (4^(levels + 1) - 1) / 3.
    static int64_t NodeCount(int32_t levels);
    // The levels limited to 0 .. kMaxLevels; a change is logged with the source's name.
    static int32_t LimitLevels(int32_t levels, const char* source);

    // Where the textures are read; installed by the engine (null: no field finds its texture).
    static void SetTextureSampler(const QorTextureSampler* sampler);

    int32_t GetTextureId() const { return textureId_; }
    void SetTextureId(int32_t id) { textureId_ = id; }
    int32_t GetLevels() const { return levels_; }
    void SetLevels(int32_t levels) { levels_ = LimitLevels(levels, "QorSurfaceHeightField"); }
    int32_t GetResolution() const { return resolution_; }
    void SetResolution(int32_t resolution) { resolution_ = resolution; }
    bool GetSmooth() const { return smooth_ != 0; }
    void SetSmooth(bool smooth) { smooth_ = smooth ? 1 : 0; }
    double GetWidth() const { return width_; }
    double GetDepth() const { return depth_; }
    double GetHeight() const { return height_; }
    double GetWaterLevel() const { return waterLevel_; }
    void SetExtents(double width, double depth, double height, double waterLevel) {
        width_ = width;
        depth_ = depth;
        height_ = height;
        waterLevel_ = waterLevel;
    }
    const std::vector<QorHeightFieldNode>* GetNodes() const { return nodes_.get(); }

private:
    // W, D, H, water level.
    static constexpr int kKeys = 4;
    std::array<double, kKeys> Keys() const { return {width_, depth_, height_, waterLevel_}; }
    struct State {
        QorMatrix placement, inverse;
        double width, depth, height;
    };
    State StateAt(double time) const;
    // The ray in the field's frame: origin, unit direction and its inverse, and the length of the
    // ray's direction there (distances along the ray are field distances divided by it).
    struct LocalRay {
        double o[3], d[3], inverse[3];
        double length;
    };
    bool MakeLocalRay(const QorRenderRay& ray, const State& s, LocalRay& local) const;
    // The leaf hit nearest along the ray under the node, or every leaf hit (all != null).
    bool Traverse(const LocalRay& ray, const State& s, int64_t node, int32_t level, double cx, double cz, double hx,
                  double hz, double& distance, int64_t& leaf, std::vector<std::pair<double, int64_t>>* all) const;
    bool IntersectCell(const LocalRay& ray, const State& s, const QorHeightFieldNode& cell, double cx, double cz,
                       double hx, double hz, double& distance) const;
    void BuildNode(const QorResource* texture, int64_t node, int32_t level, int32_t levels, double u0, double v0,
                   double u1, double v1);
    float Sample(const QorResource* texture, double u, double v) const;

    QorMatrix placement_ = MatrixIdentity();
    QorMatrix inverse_ = MatrixIdentity();
    std::shared_ptr<std::vector<QorHeightFieldNode>> nodes_;
    // The texture the nodes were sampled from, for the smooth normals of the frame-time copy.
    const QorResource* texture_ = nullptr;
    int32_t textureId_ = -1;
    int32_t levels_ = 6;
    int32_t resolution_ = 64;
    uint8_t smooth_ = 1;
    double width_ = 1.0;
    double depth_ = 1.0;
    double height_ = 1.0;
    double waterLevel_ = 1.0;
    QorVector boxMinimum_{0.0, 0.0, 0.0, 1.0};
    QorVector boxMaximum_{0.0, 0.0, 0.0, 1.0};
    bool degenerate_ = false;
    QorPlacementKeys placements_;
    QorMotionPath<kKeys> path_;
};
