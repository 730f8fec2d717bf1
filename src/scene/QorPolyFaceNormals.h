#pragma once

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;

// The normal pass of an edit of many spread faces (Flip, Flatten): begun before the edit, so what
// it will rewrite can be recorded, and run once after it over only that. Where it writes it gives
// what the whole-mesh pass would (ComputeTriangleNormals, ComputeVertexNormals): each vertex sums
// its triangles in index order, rings are averaged. Triangles whose corners stay put keep their
// normals, so a flip rewrites only its corners' normals. The scans over every triangle and the
// per-element steps run on the engine's pool, each element written by itself, and the working
// arrays stay between edits: a later edit of the same mesh allocates and clears only what it
// touches. So does the table of each vertex's triangles, kept with the corners it was built from:
// every Begin compares them with the mesh's in the one scan it makes of the triangles and builds
// the table again when any differ. The topology must not change between Begin and Update.
class QorPolyFaceNormals {
public:
    // moved: the vertices whose positions the edit changes; turned: the corners of the triangles
    // whose normals the edit sets itself. Rings are taken in whole for both; indices outside the
    // mesh are ignored.
    void Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
               const std::vector<int32_t>& turned);
    // The moved rings' positions averaged, then the triangle and vertex normals rewritten.
    void Update(QorSurfacePolygonal& surface);
    void Clear();

    // The triangles with a moved corner, ascending: whose normals Update rewrites.
    const std::vector<int32_t>& GetTriangles() const { return triangles_; }
    // Every vertex whose normal Update rewrites (the corners of those triangles and the turned
    // corners, with their rings), ascending.
    const std::vector<int32_t>& GetVertices() const { return vertices_; }
    // The moved vertices with their rings, ascending: whose positions Update can set.
    const std::vector<int32_t>& GetMovedRings() const { return movedRings_; }

private:
    void BeginKept(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                   const std::vector<int32_t>& turned);
    // Every kept array let go, so that the next Begin builds them anew.
    void Drop();
    // The table again from the mesh's triangles.
    void BuildTable(const QorSurfacePolygonal& surface);

    std::vector<int32_t> triangles_;
    std::vector<int32_t> vertices_;
    std::vector<int32_t> movedRings_;
    // The first member (the lowest) of each ring of more than one member among vertices_, and
    // whether it holds a moved vertex.
    std::vector<int32_t> rings_;
    std::vector<uint8_t> ringMoved_;
    // Per vertex of the mesh, kept between edits and clean (0) between them.
    std::vector<uint8_t> marks_;
    // The per-block lists of the scans, and whether a block's corners differ from the table's.
    std::vector<std::vector<int32_t>> blocks_;
    std::vector<uint8_t> differs_;
    // Each vertex's triangles, ascending (a triangle twice where it has the vertex twice):
    // incidence_[offsets_[v] .. offsets_[v + 1]); built from tableCorners_, each triangle's corners
    // in ascending order, which a flip's exchange of two corners leaves as they are.
    std::vector<int32_t> tableCorners_;
    std::vector<int32_t> offsets_;
    std::vector<int32_t> incidence_;
};
