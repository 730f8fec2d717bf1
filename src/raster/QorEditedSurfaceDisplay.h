#pragma once

#include "raster/QorDisplayStream.h"
#include "scene/QorPolyLocalNormals.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class QorColorScheme;
class QorSurface;
class QorSurfaceNURBS;
class QorSurfacePolygonal;

// The display mesh of the surface open in a surface editor, element by element: the polygonal
// surface's vertices, edges, centres, normals and triangles in the colours of their selection (or
// a mirror or subdivision preview in one colour), or a NURBS surface's control points, control
// nets, isoparms, wireframes and patches. Built in the surface's own coordinates into point, line
// and triangle streams; what each element drew is remembered, so that moved elements and changed
// colours are rewritten in place instead of building again.
namespace QorEditedSurfaceDisplay {

// Mode 0 the edited surface; 1 and 2 the editor's mirror and subdivision previews. NURBS surfaces
// ignore it.
enum Mode : int32_t { kEditedSurface = 0, kMirrorPreview = 1, kSubdivisionPreview = 2 };

// The colour-scheme elements of the categories "Editors (Polygonal)" and "Editors (NURBS)".
enum Element : int {
    kVertices = 19,
    kWeldedVertices = 20,
    kEdges = 21,
    kTriangles = 22,
    kSelectedVertices = 23,
    kSelectedWeldedVertices = 24,
    kSelectedEdges = 25,
    kSelectedTriangles = 26,
    kMirrorPreviewEdges = 27,
    kMirrorPreviewTriangles = 28,
    kSubdivisionPreviewEdges = 29,
    kSubdivisionPreviewTriangles = 30,
    kNormalVectors = 31,
    kCenters = 32,
    kControlPoints = 33,
    kSelectedControlPoints = 34,
    kControlNet = 35,
    kIsoparms = 36,
    kStartIsoparmU = 37,
    kStartIsoparmV = 38,
    kWireframe = 39,
    kSurface = 40,
    kSelectedSurface = 41,
};

// What a build reads besides the surface and the mode.
struct QorEditedSurfaceInputs {
    // "Points/Edges Adjustment" and "Normal Vectors Length".
    double adjustment = 0.001;
    double normalLength = 0.1;
    // Null: the default scheme.
    const QorColorScheme* scheme = nullptr;
};

// The vertices of a stream rewritten since the GPU last took it, kept in blocks so that marking is
// cheap and the uploads few.
class QorTouchedVertices {
public:
    static constexpr int kBlockShift = 10;

    void Reset(size_t vertexCount);
    void Mark(size_t vertex) {
        uint8_t& block = blocks_[vertex >> kBlockShift];
        count_ += block == 0 ? 1 : 0;
        block = 1;
    }
    // For loops that share the blocks among threads: marks the run [first, first + count) without
    // counting; Recount once the loop has ended.
    void MarkShared(size_t first, size_t count) {
        if (count == 0)
            return;
        // A block already marked is only read, so threads marking the same blocks do not take
        // the line from one another.
        for (size_t b = first >> kBlockShift; b <= (first + count - 1) >> kBlockShift; ++b) {
            std::atomic_ref<uint8_t> block(blocks_[b]);
            if (block.load(std::memory_order_relaxed) == 0)
                block.store(1, std::memory_order_relaxed);
        }
    }
    void Recount();
    void MarkAll();
    void Clear();
    bool IsEmpty() const { return count_ == 0; }
    // The runs of touched blocks as (first vertex, vertex count), clipped to the stream.
    std::vector<std::pair<int32_t, int32_t>> GetRanges() const;
    // Vertices the runs cover.
    int64_t GetTouchedCount() const;

private:
    std::vector<uint8_t> blocks_;
    size_t vertexCount_ = 0;
    size_t count_ = 0;
};

// Where each element's vertices sit in the streams (-1: not drawn), and what the moved-element
// updates derive from the topology once and keep until the next build.
struct QorEditedSurfaceMap {
    // Polygonal.
    std::vector<int32_t> vertexPoint;
    std::vector<int32_t> edgeLine;
    // Per triangle in triangle mode, per face otherwise.
    std::vector<int32_t> elementCentre;
    std::vector<int32_t> elementNormal;
    std::vector<int32_t> triangleStart;
    // The colour each drawn vertex, edge and triangle has in the streams (0 for one not drawn), so
    // that a change of selection finds what to rewrite without reading the streams.
    std::vector<uint32_t> vertexColor, edgeColor, triangleColor;
    // Each vertex in floats as the streams carry it: lifted by the adjustment along its normal (its
    // point and edge ends), the normal, and where it lies (the triangles' corners). The build's
    // writing passes read these instead of the far larger vertex records; an update works its
    // moved vertices' floats out as it goes and leaves these as the build wrote them.
    struct VertexFloats {
        float lifted[3];
        float normal[3];
        float plain[3];
    };
    std::vector<VertexFloats> vertexFloats;
    // Vertex to edges, elements and triangles touching it (offsets and lists), made at the first
    // update; and a mark per vertex, set during an update on the moved ones (and on those whose
    // position changed), so that an element or triangle among several of them is written by the
    // lowest-numbered one alone. A vertex's edge entries are the line vertices of its own ends, so
    // an update reads no edge record.
    std::vector<int32_t> edgeOffsets, elementOffsets, elementList, triangleOffsets, triangleList;
    std::vector<int32_t> edgeList;
    std::vector<uint8_t> moved;
    // Where each vertex lies, packed: the centres of the elements an update rewrites read their
    // corners here instead of from the vertex records.
    struct Place {
        double x, y, z;
    };
    std::vector<Place> places;
    // The moved vertices of an update, each once, ascending; the list the last update was given;
    // and, once the same list comes again (the steps of a drag list the same vertices), the
    // elements and triangles its shifted vertices (those whose position changed: per entry of the
    // order, 1 when shifted) write, each once, so that later steps find them here instead of
    // walking the tables again.
    std::vector<int32_t> movedOrder;
    // Whether movedOrder is the list the update was given, entry for entry (it was ascending,
    // each once).
    bool orderIsList = false;
    std::vector<int32_t> planIndices;
    std::vector<uint8_t> planShifted;
    std::vector<int32_t> planElements, planTriangles;
    bool adjacency = false;
    bool plan = false;

    // NURBS.
    std::vector<int32_t> controlPointIndex;
    struct Patch {
        int32_t lineStart = 0;
        int32_t lineCount = 0;
        int32_t triangleStart = 0;
        int32_t triangleCount = 0;
        // The net, isoparm and wireframe bits that applied, with the drawn bit; -1 for a patch
        // that drew nothing (not drawn or not sampled).
        int32_t shown = -1;
    };
    std::vector<Patch> patches;

    void Clear();
};

// The three streams and the switches the drawing reads.
struct QorEditedSurfaceMeshData {
    QorVertexStream<QorLineVertex> points;
    QorVertexStream<QorLineVertex> lines;
    QorVertexStream<QorLineVertex> triangles;
    bool built = false;
    // NURBS: Gouraud triangles and 6-pixel points.
    bool smooth = false;
    bool doubleSided = false;
    bool transparent = false;
    int32_t mode = kEditedSurface;
    // The surface kind built (0 for none) and the surface's display bits then.
    int32_t kind = 0;
    uint32_t bits = 0;
    QorEditedSurfaceMap map;
    // Points, lines, triangles.
    QorTouchedVertices touched[3];

    void Clear();
    int64_t GetVertexBytes() const;
};

// Builds the mesh of the surface: polygonal by mode, NURBS whatever the mode; any other kind
// builds nothing. Every stream is sized by a counting pass. Leaves nothing touched.
void Build(const QorSurface& surface, int32_t mode, const QorEditedSurfaceInputs& inputs,
           QorEditedSurfaceMeshData& mesh);

// Rewrites in place what the vertices drew: their points, the edges with an end among them, the
// centres and normal lines of the triangles or faces they touch, and those triangles, in the
// colours the streams hold (a change of selection is UpdateColors' to write). The indices
// are every vertex whose position or normal changed (after a move and new normals, the moved
// vertices and their neighbours); only those whose position changed rewrite centres, normal lines
// and triangles, which follow the corners' positions alone. False, writing nothing, when the mesh is not this surface's
// build or the topology changed: the caller builds again.
// known (optional, used when it lists as many as indices): where the listed vertices lie and
// their normals as the drag's normal pass keeps them, read instead of the vertex records; they
// must be what the records hold.
bool UpdateVertices(const QorSurfacePolygonal& surface, const std::vector<int32_t>& indices,
                    const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh,
                    const QorPolyLocalNormals::ChangedPlaces* known = nullptr);

// Rewrites in place everything the patches drew, and the points of their control points. A patch
// that shares moved control points with another needs that one listed too. False as above, also
// when a patch's sample grid changed size.
bool UpdatePatches(const QorSurfaceNURBS& surface, const std::vector<int32_t>& indices,
                   const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh);

// After a change of selection or display bits: rewrites the colours that differ and takes the
// transparent and double-sided switches. False, writing nothing, when what is drawn changed (an
// element shown or hidden, another edge or centre set): the caller builds again.
bool UpdateColors(const QorSurface& surface, const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh);

} // namespace QorEditedSurfaceDisplay
