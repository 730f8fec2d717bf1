#pragma once

#include "scene/QorPolyRecords.h"

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;

// One step of Loop-style subdivision of a polygonal surface: every triangle becomes four, every
// quad face four quads, the old vertices are smoothed toward their neighbours and a new vertex is
// put on every edge. The weight scales the smoothing: 0.5 gives Loop's masks, 0 a plain midpoint
// split. Vertices tied in rings of coincident vertices (seams) count as one, so a seam is not a
// border, and the edge points made on its two sides are tied together again.
//
// Built on the caller's stack for one call. The input is never changed: the subdivider keeps its
// marks of the region beside the input rather than in its records.
class QorMeshSubdivider {
public:
    static constexpr int kMaxNeighbours = 256;
    // Edge points closer than this are tied into one ring again.
    static constexpr double kRelinkDistance = 1e-14;

    QorMeshSubdivider();
    QorMeshSubdivider(const QorMeshSubdivider&) = delete;
    QorMeshSubdivider& operator=(const QorMeshSubdivider&) = delete;
    ~QorMeshSubdivider();

    // A new surface owned by the caller, never null. With fewer than 3 vertices, no triangle or no
    // face it is a clone of the input; when Escape is pressed (the engine's cancel flag, cleared
    // at the start) it is a clone too, after the status text "Subdividing canceled.". With
    // allFaces false only the faces with the edit-selection bit (8) are subdivided, and their
    // neighbours are cut so that no vertex is left in the middle of an edge.
    QorSurfacePolygonal* Subdivide(const QorSurfacePolygonal& surface, double weight, bool useFacesEdges,
                                   bool freezeContour, bool recomputeNormals, bool allFaces);

    bool WasCancelled() const { return cancelled_; }

private:
    struct EdgeUse {
        int32_t a = -1;
        int32_t b = -1;
        int32_t count = 0;
    };
    // Per-vertex lists in one flat array.
    struct Adjacency {
        std::vector<int32_t> count;
        std::vector<int32_t> offset;
        std::vector<int32_t> neighbour;
        // Triangle adjacency only: -1 not yet made, -2 not to be split, else the edge point.
        std::vector<int32_t> edgePoint;
    };

    void Reset();
    void MarkRegion();
    void BuildEdgeUse();
    void AddEdgeUse(int32_t a, int32_t b);
    int32_t GetEdgeUse(int32_t a, int32_t b) const;
    static void BuildAdjacency(const std::vector<QorPolyEdge>& edges, int32_t vertexCount, Adjacency& adjacency);
    bool AreLinked(int32_t a, int32_t b) const;
    // The members of v's ring (v alone when it is in none), bounded by the vertex count.
    void Ring(int32_t v, std::vector<int32_t>& members) const;
    int32_t FindEdgePoint(int32_t a, int32_t b) const;

    void VertexPass();
    void EdgePass();
    void FacePass();
    void MakeEdgePoint(int32_t v, int32_t slot);
    void SplitTriangle(const int32_t corners[3], std::vector<int32_t>& made);
    void AppendRegionFace(const QorPolyFace& face);
    void AppendCutFace(const QorPolyFace& face);
    void AppendOrientedTriangle(int32_t p0, int32_t p1, int32_t p2, const QorVector& normal, int32_t group);
    void AppendOrientedQuad(int32_t p0, int32_t p1, int32_t p2, int32_t p3, const QorVector& normal, int32_t group);
    void AppendTriangle(int32_t a, int32_t b, int32_t c);
    void AppendTriangleFace(int32_t a, int32_t b, int32_t c, int32_t triangle, int32_t group, uint32_t flags);
    void AppendQuadFace(int32_t a, int32_t b, int32_t c, int32_t d, int32_t t1, int32_t t2, int32_t group,
                        uint32_t flags);
    void Relink(QorSurfacePolygonal& result, const std::vector<int32_t>& candidates) const;

    const QorSurfacePolygonal* input_ = nullptr;
    double weight_ = 0.0;
    bool useFacesEdges_ = false;
    bool freezeContour_ = false;
    bool recomputeNormals_ = false;
    bool allFaces_ = true;
    bool cancelled_ = false;

    int32_t inputVertexCount_ = 0;
    std::vector<QorPolyEdge> triangleEdges_;
    std::vector<QorPolyEdge> faceEdges_;
    std::vector<uint8_t> vertexMark_;
    std::vector<uint8_t> faceMark_;
    std::vector<uint8_t> triangleEdgeMark_;

    std::vector<QorPolyVertex> vertices_;
    std::vector<QorPolyTriangle> triangles_;
    std::vector<QorPolyFace> faces_;
    std::vector<EdgeUse> edgeUse_;
    Adjacency triangleAdjacency_;
    Adjacency faceAdjacency_;
    // The two rings of the edge being split, kept between edges to spare an allocation each.
    std::vector<int32_t> ringV_;
    std::vector<int32_t> ringU_;
};
