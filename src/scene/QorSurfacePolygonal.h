#pragma once

#include "platform/QorLargePages.h"
#include "platform/QorParallelFor.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurface.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class QorResource;
class QorResourceManager;
class QorSurfaceInfo;
class QorSurfaceMesh;

// A face group: how the render mesh shades and colours the faces that name it.
struct QorPolyGroup {
    static constexpr int32_t kFlagSmooth = 0x1;
    static constexpr int32_t kFlagFlat = 0x2;

    int32_t flags = 0;
    // -1: the surface record's material.
    int32_t materialId = -1;
};

// The editable mesh (surface kind 1): five parallel arrays of fixed-size records (vertices,
// triangles, faces over the triangles, the unique triangle edges and face edges), a table of 64
// face groups, and rings that tie together vertices at one place so that a mesh can keep several
// vertices for one point (a texture seam) and still average their normals.
//
// Invariants, which the operations trust and which Load checks of every stored mesh: indices lie
// within their arrays, every face names its triangles, a face's group lies in 0 to 63, and every
// vertex with a next link lies on a cycle of next links.
//
// Chunk 0x2310: header | base chunk 0x2100 | counts V, T, F, E1, E2 i32 | V vertices (160 bytes) |
// T triangles (56) | F faces (44) | E1 triangle edges (16) | E2 face edges (16) | 2 spare words i32 |
// 64 groups (flags i32, material id i32).
class QorSurfacePolygonal : public QorSurface {
public:
    static constexpr int kGroupCount = QorPolyFace::kGroupCount;
    // The render builds subdivide at most this often, whatever the record asks: every step makes
    // four triangles of one.
    static constexpr int32_t kMaxRenderSubdivisions = 8;
    // Weld distances of the render builds.
    static constexpr double kRenderLinkDistance = 1e-7;
    static constexpr double kRenderMergeDistance = 1e-14;

    explicit QorSurfacePolygonal(QorSurfaceInfoList* list);
    ~QorSurfacePolygonal() override;

    using QorSurface::CopyFrom;

    QorSurfacePolygonal* Clone() const override;
    // The base's, then (from another polygonal surface) the mesh, the spare words and the groups.
    void CopyFrom(const QorSurface& other) override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. Damage fails with
    // QOR_LOAD_FAILED and leaves the mesh as it was: counts beyond the chunk, an index outside its
    // array, a face type other than 0 and 1, a group outside 0 to 63, a broken ring.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    // Positions as points, vertex and triangle normals as directions normalised again.
    void Transform(const QorMatrix& matrix) override;
    // Texture channel source to target (0 to 3) in every vertex; other channels change nothing.
    void CopyMappingChannel(int source, int target) override;
    QorSurface* BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurface(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) override;
    int32_t GetTriangleCount() const override { return static_cast<int32_t>(triangles_.size()); }
    int32_t GetVertexCount() const override { return static_cast<int32_t>(vertices_.size()); }

    // --- Arrays ---

    // Replaces the five arrays by default records of the counts (negative counts as 0).
    void AllocateMesh(int32_t vertices, int32_t triangles, int32_t faces, int32_t triangleEdges, int32_t faceEdges);
    void FreeMesh();

    int32_t GetFaceCount() const { return static_cast<int32_t>(faces_.size()); }
    int32_t GetTriangleEdgeCount() const { return static_cast<int32_t>(triangleEdges_.size()); }
    int32_t GetFaceEdgeCount() const { return static_cast<int32_t>(faceEdges_.size()); }
    std::vector<QorPolyVertex>& GetVertices() { return vertices_; }
    const std::vector<QorPolyVertex>& GetVertices() const { return vertices_; }
    std::vector<QorPolyTriangle>& GetTriangles() { return triangles_; }
    const std::vector<QorPolyTriangle>& GetTriangles() const { return triangles_; }
    std::vector<QorPolyFace>& GetFaces() { return faces_; }
    const std::vector<QorPolyFace>& GetFaces() const { return faces_; }
    std::vector<QorPolyEdge>& GetTriangleEdges() { return triangleEdges_; }
    const std::vector<QorPolyEdge>& GetTriangleEdges() const { return triangleEdges_; }
    std::vector<QorPolyEdge>& GetFaceEdges() { return faceEdges_; }
    const std::vector<QorPolyEdge>& GetFaceEdges() const { return faceEdges_; }
    // Index 0 or 1; another index reads 0 and writes nothing.
    int32_t GetSpareWord(int index) const { return index == 0 || index == 1 ? spare_[index] : 0; }
    void SetSpareWord(int index, int32_t value);
    // Null outside 0 to 63.
    QorPolyGroup* GetGroup(int index);
    const QorPolyGroup* GetGroup(int index) const;

    // --- Geometry ---

    // normalize((p2 - p1) x (p1 - p0)), w 0; a triangle whose corners coincide gets the zero vector.
    void ComputeTriangleNormals();
    // The sum of the normals of each vertex's triangles, normalised, then averaged over rings.
    void ComputeVertexNormals();
    // The unique edges of the triangles (lower vertex first), in the order of first use; flags 0.
    void BuildTriangleEdges();
    // The unique outline edges of the faces.
    void BuildFaceEdges();
    void BuildEdges();
    // Triangle normals, both kinds of edges, then the volume from the vertices' box with the type.
    void UpdateMesh(int32_t volumeType);
    // Heron's formula on the side lengths; 0 for a degenerate triangle and an index outside.
    double GetTriangleArea(int32_t triangle) const;
    // The length of the longest triangle side; 0 without triangles.
    double GetLongestTriangleEdge() const;

    // --- Selection and deletion ---

    void ClearSelection();
    // Selects every vertex that no unselected triangle or face (nor, with includeEdges, edge) uses.
    void SelectOrphanVertices(bool includeEdges);
    // Selects triangles with two equal corners or with sides exactly parallel or of length zero.
    void SelectDegenerateTriangles();
    // A quad with exactly one selected triangle becomes a triangle face of its other triangle.
    void SplitPartlySelectedQuads();
    // Triangles with a selected vertex, the faces over them with all their triangles, and the
    // edges with a selected end.
    void SelectElementsOfSelectedVertices();
    // Selected elements map to -1, the others to their new index.
    void BuildIndexMap(QorPolyIndexMap& map) const;
    // Keeps the elements that the map keeps, renumbered; removed vertices leave their rings first.
    // The map must keep every element that a kept element refers to.
    void ApplyIndexMap(const QorPolyIndexMap& map);
    void DeleteSelected();

    // --- Rings of coincident vertices ---

    // Puts v into w's ring (splicing v's own ring in); nothing when they are linked already.
    void LinkVertices(int32_t v, int32_t w);
    // Takes v out of its ring; a member left alone leaves the ring too.
    void UnlinkVertex(int32_t v);
    // Dissolves the ring that v is in.
    void ClearRing(int32_t v);
    bool AreVerticesLinked(int32_t a, int32_t b) const;
    // 0 for -1, 1 for a vertex in no ring; at most max(128, V / 16 + 1).
    int32_t GetLinkedVertexCount(int32_t v) const;
    // The n-th member of v's ring counted from v (number 0); -1 past the ring.
    int32_t GetLinkedVertex(int32_t v, int32_t n) const;
    // Every ring takes the mean position and the normalised sum of its members' normals.
    void AverageLinkedVertices();

    // A deformer stage's copy of the other mesh: the same as CopyFrom, every position moved by
    // deform, ComputeTriangleNormals, ComputeVertexNormals, ComputeTriangleNormals again and the
    // volume (of the other's volume type) set from GetBoundingBox(MatrixIdentity()). Each record
    // is written once and the passes are joined; the last normal pass is left out when no ring
    // can have moved a position. deform takes a position, or the whole vertex when it needs more.
    // Large meshes are moved on the pool's threads: deform must then be safe to call at once from
    // several (it is called once on this thread first, for a deformer's lazily prepared state).
    template <typename Deform> void CopyDeformed(const QorSurfacePolygonal& other, Deform&& deform) {
        std::vector<QorVector>& positions = DeformScratch();
        const size_t count = other.vertices_.size();
        positions.resize(count);
        const QorPolyVertex* from = other.vertices_.data();
        auto move = [&](size_t i) {
            if constexpr (std::is_invocable_v<Deform&, const QorPolyVertex&>)
                positions[i] = deform(from[i]);
            else
                positions[i] = deform(from[i].position);
        };
        // The first point on this thread: a deformer prepares what it caches at its first point,
        // and the pool's threads then only read it.
        if (count > 0)
            move(0);
        if (count > 1) {
            QorParallel::For(count - 1, kParallelGrain, [&](size_t begin, size_t end) {
                for (size_t i = begin + 1; i <= end; ++i)
                    move(i);
            });
        }
        FinishDeformedCopy(other, positions);
    }

    // Appends the other's records, its indices shifted; groups and spare words stay this mesh's;
    // the volume takes the box of all vertices; both change flags are set.
    void Append(const QorSurfacePolygonal& other);
    // Append of each in order, with the arrays grown and the volume set once: what joining many
    // surfaces costs in proportion to their total size.
    void AppendAll(const std::vector<const QorSurfacePolygonal*>& others);
    // A copy of the first part with the others appended to it at once (a single part: its copy);
    // null for none.
    static std::unique_ptr<QorSurfacePolygonal> Join(const std::vector<const QorSurfacePolygonal*>& parts);

    // --- Operations over other subsystems ---

    // Vertices closer than the distance: merged into one (merge) or tied into rings (otherwise).
    // The test is strictly below the squared distance, so a distance of 0 changes nothing.
    // Link mode ties each vertex in index order to its unlinked neighbours in the order a k-d
    // tree search meets them; merge numbers the kept vertices in index order.
    void WeldVertices(double distance, bool merge);
    // The same weld by a k-d tree search per vertex: the reference that WeldVertices matches, and
    // its path for positions that are not finite.
    void WeldVerticesByTree(double distance, bool merge);
    // Moves every vertex along its normal by the material's displacement shader. The shading
    // machine is not part of this build: false, "not available", and nothing changes.
    bool Displace(QorResource* material, double amount);
    // The renderer's triangle mesh of this surface in the renderer's space: per triangle its
    // corners, normals (smoothed or flat by group and record), packed colours, texture channels and
    // material. Owned by the caller.
    QorSurfaceMesh* BuildRenderMesh(const QorMatrix& matrix, int32_t flag, bool noAccelerator = false) const;
    // The subdivision steps the record's polygonal quality asks of this mesh, 0 to
    // kMaxRenderSubdivisions.
    int32_t GetRenderSubdivisionCount(const QorSurfaceInfo& record) const;
    // Refinement passes of the subsurface sampler for a sample count.
    static int32_t GetSubsurfaceRefinementPasses(int32_t samples);

    // Where the render builds find materials; installed by the global engine object. Null finds
    // none: no displacement, no subsurface data.
    static void SetResourceManager(QorResourceManager* manager);
    static QorResourceManager* GetResourceManager();

private:
    QorSurfaceMesh* BuildRenderSurfaceAt(const QorMatrix& matrix, int32_t flag, bool noAccelerator) const;
    // The walk bound of the ring operations: a valid ring never has more members than vertices.
    int32_t RingWalkLimit() const { return static_cast<int32_t>(vertices_.size()) + 1; }
    int32_t FindPredecessor(int32_t v) const;
    void CopyAllButVerticesAndTriangles(const QorSurfacePolygonal& other);
    // Append without the volume and the change flags.
    void AppendRecords(const QorSurfacePolygonal& other);
    void FinishAppend();
    // CopyDeformed after the points are moved: the records, the normals and the volume; positions
    // holds the moved positions packed together.
    void FinishDeformedCopy(const QorSurfacePolygonal& other, const std::vector<QorVector>& positions);
    // Elements a worker of the pool takes at least: below a few of these a pass stays on one thread.
    static constexpr size_t kParallelGrain = 16384;
    // The calling thread's room for CopyDeformed's packed positions, kept between calls.
    static std::vector<QorVector>& DeformScratch();
    // Merge's last step: every vertex takes its number, each number keeps its first vertex.
    void MergeNumberedVertices(const std::vector<int32_t>& number, int32_t numbers);
    // Link mode over a sorted grid; false, with nothing changed, when the grid cannot be formed
    // or the rings are not cycles.
    bool LinkByGrid(double distance);
    bool IsVertex(int32_t v) const { return v >= 0 && v < static_cast<int32_t>(vertices_.size()); }
    // The chunk's fields after the base chunk; false on damage.
    int ReadMesh(const QorLoadBuffer& buffer, int offset);

    std::vector<QorPolyVertex> vertices_;
    std::vector<QorPolyTriangle> triangles_;
    std::vector<QorPolyEdge> triangleEdges_;
    std::vector<QorPolyFace> faces_;
    std::vector<QorPolyEdge> faceEdges_;
    int32_t spare_[2] = {0, 0};
    QorPolyGroup groups_[kGroupCount];
};
