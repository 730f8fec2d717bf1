#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "scene/QorSubsurfaceSample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QorRandom;
class QorSurfaceMesh;

// One triangle of a subsurface point set: its corners, the triangles across its edges (0: A-B,
// 1: B-C, 2: C-A; -1 none), the rotations that unfold each neighbour into this triangle's plane,
// the edge planes (normal n x edge, offset) that bound it, its normal and its area.
struct QorSubsurfaceTriangle {
    int32_t vertices[3] = {-1, -1, -1};
    int32_t neighbours[3] = {-1, -1, -1};
    QorMatrix hinges[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    QorVector edgeNormals[3];
    double edgeOffsets[3] = {0.0, 0.0, 0.0};
    QorVector normal;
    double area = 0.0;
};

// The working object that spreads sample points over a triangle mesh: placed at random in
// proportion to area, then evened out by repulsion on the surface (a sample sliding over an edge
// continues in the neighbouring triangle, unfolded about the shared edge). It also builds, queries
// and aggregates the octree over a set of samples. The mesh keeps only the samples and the octree.
class QorSubsurfacePointSet {
public:
    // Far more than any surface's "Irradiance Points" setting asks for.
    static constexpr int32_t kMaxSamples = 1000000;
    static constexpr int32_t kResultLimit = 4096;
    // Coincident corners closer than this become one vertex.
    static constexpr double kWeldTolerance = 1e-14;
    // Closer pairs exert no force: their direction is undefined.
    static constexpr double kMinPairDistance = 1e-12;

    QorSubsurfaceSample* GetSamples() { return samples_.data(); }
    const std::vector<QorSubsurfaceSample>& Samples() const { return samples_; }
    int32_t GetSampleCount() const { return static_cast<int32_t>(samples_.size()); }
    const std::vector<QorVector>& GetVertices() const { return vertices_; }
    const std::vector<QorSubsurfaceTriangle>& GetTriangles() const { return triangles_; }
    double GetTotalArea() const { return totalArea_; }

    // Vertices (under the matrix) and triangles, adjacency, hinges, edge planes and areas.
    // Triangles without area are left out: they would give no samples and no usable normal.
    void Init(const std::vector<QorVector>& vertices, const std::vector<std::array<int32_t, 3>>& triangles,
              const QorMatrix& matrix);
    // The render mesh's triangles with their corners welded; a triangle's normal is turned to
    // agree with the mesh's own corner normals.
    void InitFromMesh(const QorSurfaceMesh& mesh);
    // Places count samples (clamped to 0..kMaxSamples) drawn from the generator; the number of
    // triangles walked. A stop request ends it early, keeping what was placed.
    int32_t PlaceSamples(int32_t count, QorRandom& random);
    // One pass of repulsion (nothing below 16 samples); several passes.
    void Relax();
    void RelaxPasses(int32_t passes);
    // Frees the triangles and vertices; the samples stay (TakeSamples hands them over).
    void Clear();
    std::vector<QorSubsurfaceSample> TakeSamples();
    // Polled between samples: true ends placement and relaxation quietly.
    void SetStop(std::function<bool()> stop) { stop_ = std::move(stop); }

    // The box of the sample positions and the octree over them (no nodes without samples).
    static void BuildOctree(const QorSubsurfaceSample* samples, int32_t count, QorSubsurfaceOctree& octree);
    // Appends the samples within radius of the point below the node; leaves are skipped once more
    // than 3999 results are held, and nothing is appended beyond kResultLimit.
    static void FindInRadius(const QorSubsurfaceOctree& octree, const QorSubsurfaceSample* samples, int32_t node,
                             const QorVector& minimum, const QorVector& maximum, const QorVector& point, double radius,
                             std::vector<int32_t>& results);
    // The aggregates of the node and everything below it, bottom-up; every sample area below it
    // becomes positive.
    static void Aggregate(QorSubsurfaceOctree& octree, QorSubsurfaceSample* samples, int32_t node);

    // The unit normal (C - B) x (B - A) of three corners; zero for a degenerate triangle.
    static QorVector TriangleNormal(const QorVector& a, const QorVector& b, const QorVector& c);
    static double HeronArea(const QorVector& a, const QorVector& b, const QorVector& c);

private:
    bool ShouldStop() const { return stop_ && stop_(); }
    // q as seen from triangle t: on t itself, unfolded from a neighbour, or from the nearest edge.
    QorVector Unfold(int32_t t, int32_t on, const QorVector& q) const;
    void Move(QorSubsurfaceSample& sample, const QorVector& displacement);
    // Whether the point of the triangle's plane lies in it: its three sub-triangles' areas sum to
    // at most the triangle's (plus 1e-7).
    bool Contains(const QorSubsurfaceTriangle& t, const QorVector& p) const;

    std::vector<QorVector> vertices_;
    std::vector<QorSubsurfaceTriangle> triangles_;
    double totalArea_ = 0.0;
    std::vector<QorSubsurfaceSample> samples_;
    std::function<bool()> stop_;
};
