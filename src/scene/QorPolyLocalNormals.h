#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;
struct QorPolyTriangle;
struct QorPolyVertex;

// The normal pass of a drag that moves part of a mesh: built once at the drag's start for the
// vertices it can move, then run after every step over only what those vertices touch. It gives
// the normals the whole-mesh pass would (ComputeTriangleNormals, ComputeVertexNormals): each
// vertex sums its triangles in index order, and the rings of the touched vertices are averaged
// (positions only over the rings of moved vertices). The topology must not change in between, and
// only the moved vertices with their rings may move: the pass keeps the other corners' positions
// from Begin (and the copy's from its first UpdateTransformedCopy) in compact lists.
class QorPolyLocalNormals {
public:
    // What the pass for the moved vertices rewrites, without building it: the triangles with a
    // moved corner and every vertex whose normal it sets (their corners with their rings, and the
    // moved vertices' rings), both ascending; movedRings (optional) takes the moved vertices with
    // every member of their rings, ascending: whose positions it can set. One pass over the
    // triangles.
    static void CollectFootprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                                 std::vector<int32_t>& triangles, std::vector<int32_t>& vertices,
                                 std::vector<int32_t>* movedRings = nullptr);

    // The passes over the triangles and the rewritten vertices share the engine's worker threads;
    // each element is written by itself, so the results do not depend on their number.
    void Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved);
    void Update(QorSurfacePolygonal& surface) const;
    // The copy (the surface through matrix, as the editor's world copy) takes the moved rings'
    // positions, the rewritten vertices' normals and the triangle normals; nothing when the
    // counts differ. After an Update, the normals come from what it computed rather than from the
    // surface's records. keepNormals (for a copy that is drawn) also keeps the copy's normals in a
    // compact list, for GetChangedPlaces(true).
    void UpdateTransformedCopy(const QorSurfacePolygonal& surface, const QorMatrix& matrix, QorSurfacePolygonal& copy,
                               bool keepNormals = false) const;
    void Clear();

    // The triangles with a moved corner, ascending.
    const std::vector<int32_t>& GetTriangles() const { return triangles_; }
    // Every vertex whose normal the pass rewrites (the corners of those triangles with their
    // rings), ascending.
    const std::vector<int32_t>& GetVertices() const { return vertices_; }
    // The moved vertices with every member of their rings, ascending: whose positions the pass
    // can set.
    const std::vector<int32_t>& GetMovedRings() const { return movedRings_; }
    // What the last Update can have changed, ascending: the moved rings and every rewritten vertex
    // whose normal differs from what its record held before.
    const std::vector<int32_t>& GetChanged() const { return changed_; }

    // A normal without its w, which the passes keep 0: the compact lists the sums read.
    struct Direction {
        double x;
        double y;
        double z;
    };
    // Where the vertices of GetChanged() lie and their normals, as the pass keeps them compactly:
    // entry i at positions[entries[i]] and normals[entries[i]]. Readers take them there rather than
    // from the 160-byte vertex records.
    struct ChangedPlaces {
        const int32_t* entries = nullptr;
        const QorVector* positions = nullptr;
        const Direction* normals = nullptr;
        size_t count = 0;
    };
    // For the surface after an Update, or (copy) for the copy after the UpdateTransformedCopy that
    // followed it, asked to keep them; count 0 when there is none.
    ChangedPlaces GetChangedPlaces(bool copy) const;

    // A triangle with its corners, as the sweeps over the triangles list them.
    struct Corners {
        int32_t triangle;
        int32_t vertices[3];
    };

private:
    void BeginKept(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved);
    // Every list and the scratch let go, so that the next Begin lays them out anew.
    void Drop();
    // The normals of triangles_ from the corners' positions in places (per entry of vertices_);
    // into sources (when given) too.
    void WriteTriangleNormals(const QorVector* places, std::vector<QorPolyTriangle>& triangles,
                              Direction* sources) const;
    // changed_ and changedSlots_ from the kinds the last Update left.
    void CollectChanged() const;

    std::vector<int32_t> triangles_;
    std::vector<int32_t> vertices_;
    std::vector<int32_t> movedRings_;
    // Per entry of movedRings_ its entry in vertices_; per entry of triangles_ its corners' entries.
    std::vector<int32_t> movedRingSlots_;
    std::vector<int32_t> cornerSlots_;
    // Per entry of vertices_ its position as the surface holds it: a step reads the records of the
    // moved rings alone, and the triangle normals read the compact list rather than the 160-byte
    // records. worldPlaces_ is the same for the copy last brought up (taken from it once, for that
    // copy and matrix, as its records then hold them).
    mutable std::vector<QorVector> places_;
    mutable std::vector<QorVector> worldPlaces_;
    mutable const QorSurfacePolygonal* worldCopy_ = nullptr;
    mutable QorMatrix worldMatrix_;
    // vertices_[i]'s triangles are incidence_[offsets_[i] .. offsets_[i + 1]), in triangle order,
    // each an index in sources_: the normals of triangles_ (in their order, rewritten by every
    // Update), then those of the other triangles around, taken once at Begin (no step moves them).
    std::vector<int32_t> offsets_;
    std::vector<int32_t> incidence_;
    mutable std::vector<Direction> sources_;
    // Scratch of Begin: the triangles around that no step moves, in their order in sources_.
    std::vector<int32_t> stillTriangles_;
    // What the last Update left, kept for the copy and the display as a cache of the pass (hence
    // mutable): per entry of vertices_ its normal, and its kind (in a ring, in a moved ring,
    // changed by the last Update).
    mutable std::vector<Direction> normals_;
    mutable std::vector<uint8_t> kinds_;
    mutable bool updated_ = false;
    // One entry per ring among vertices_: its first member in vertices_ order, and whether a
    // moved vertex is in it; ring r's members in walking order are members_[ringOffsets_[r] ..
    // ringOffsets_[r + 1]), with their entries in vertices_ (-1 for none).
    std::vector<int32_t> rings_;
    std::vector<uint8_t> ringMoved_;
    std::vector<int32_t> ringOffsets_;
    std::vector<int32_t> members_;
    std::vector<int32_t> memberSlots_;
    mutable std::vector<int32_t> changed_;
    // Per entry of changed_ its entry in vertices_; and the copy's normals per entry of vertices_
    // as the last UpdateTransformedCopy wrote them, which followed the last Update when
    // copyUpdated_.
    mutable std::vector<int32_t> changedSlots_;
    mutable std::vector<Direction> worldNormals_;
    mutable bool copyUpdated_ = false;
    // Scratch of the in-order lists made on every core: where each block's entries start.
    mutable std::vector<int32_t> compactOffsets_;
    // Scratch of Begin, kept between drags so a start allocates and clears only what it touches:
    // a mark per vertex and a slot in vertices_ per vertex, both back to 0 and -1 after Begin;
    // dirty_ lists the marked vertices.
    std::vector<uint8_t> marks_;
    std::vector<int32_t> dirty_;
    std::vector<int32_t> slot_;
    // The triangles with a moved, then with a rewritten corner, for the passes after the sweeps.
    std::vector<Corners> moving_;
    std::vector<Corners> around_;
    // The sweeps' lists per block of triangles, joined in block order.
    std::vector<std::vector<Corners>> blocks_;
};
