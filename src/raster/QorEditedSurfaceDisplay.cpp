#include "raster/QorEditedSurfaceDisplay.h"

#include "core/QorConfigColorScheme.h"
#include "platform/QorLargePages.h"
#include "platform/QorParallelFor.h"
#include "raster/QorDrawConversions.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <mutex>

namespace QorEditedSurfaceDisplay {

namespace {

using namespace QorEditorDisplay;

// The bits that decide which edges, centres and normals are drawn: a change of them is a new build.
constexpr uint32_t kPolygonalLayoutBits =
    kNormalsOfSelected | kCentresOfSelected | kNormalsOfUnselected | kCentresOfUnselected | kTriangleMode;

QorLineVertex OffsetLineVertex(const QorVector& position, const QorVector& normal, double offset, uint32_t color) {
    return {static_cast<float>(position.x + normal.x * offset),
            static_cast<float>(position.y + normal.y * offset),
            static_cast<float>(position.z + normal.z * offset),
            static_cast<float>(normal.x),
            static_cast<float>(normal.y),
            static_cast<float>(normal.z),
            color};
}

bool Has(uint32_t bits, uint32_t bit) {
    return (bits & bit) != 0;
}

// The packed colours of the elements, alpha 1 except the triangles' and patches' when transparent.
struct Palette {
    uint32_t colors[kSelectedSurface + 1] = {};

    Palette(const QorEditedSurfaceInputs& inputs, bool transparent) {
        static const QorColorScheme kDefault;
        const QorColorScheme& scheme = inputs.scheme != nullptr ? *inputs.scheme : kDefault;
        for (int e = kVertices; e <= kSelectedSurface; ++e) {
            const QorColor c = scheme.GetColor(e);
            const bool faces = e == kTriangles || e == kSelectedTriangles || e == kMirrorPreviewTriangles ||
                               e == kSubdivisionPreviewTriangles || e == kSurface || e == kSelectedSurface;
            colors[e] = PackD3DColor(c.r, c.g, c.b, faces && transparent ? 0.5f : 1.0f);
        }
    }
    uint32_t operator[](int element) const { return colors[element]; }
};

// Where a pass puts vertices: appended by a build, written over by an update (marking them), or
// only counted. The vertex is asked for only when it is put.
struct Append {
    std::vector<QorLineVertex>& out;
    int32_t Position() const { return static_cast<int32_t>(out.size()); }
    template <typename Make> void Put(Make&& make) { out.push_back(make()); }
};
struct Overwrite {
    std::vector<QorLineVertex>& out;
    QorTouchedVertices& touched;
    size_t at;
    int32_t Position() const { return static_cast<int32_t>(at); }
    template <typename Make> void Put(Make&& make) {
        out[at] = make();
        touched.Mark(at);
        ++at;
    }
};
// Writes over a run of vertices keeping the colours the stream holds, and marks the run touched
// when it goes; threads may share a stream as long as their runs differ.
struct Rewrite {
    QorLineVertex* out;
    QorTouchedVertices& touched;
    size_t first;
    size_t at;
    Rewrite(std::vector<QorLineVertex>& stream, QorTouchedVertices& touched_, int32_t start)
        : out(stream.data()), touched(touched_), first(static_cast<size_t>(start)), at(first) {}
    ~Rewrite() {
        if (at > first)
            touched.MarkShared(first, at - first);
    }
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    int32_t Position() const { return static_cast<int32_t>(at); }
    // The colour is left as it is rather than read: a read of a vertex not in the cache would
    // wait for it, where a write does not.
    template <typename Make> void Put(Make&& make) {
        const QorLineVertex vertex = make();
        static_assert(offsetof(QorLineVertex, color) == 6 * sizeof(float));
        std::memcpy(&out[at], &vertex, offsetof(QorLineVertex, color));
        ++at;
    }
};
struct Count {
    int32_t n = 0;
    int32_t Position() const { return n; }
    template <typename Make> void Put(Make&&) { ++n; }
};

// Reserves exactly n; fresh storage is asked for large pages before it is first written, since
// faulting in tens of megabytes page by page costs more than filling them.
template <typename T> void ReserveExactly(std::vector<T>& list, size_t n) {
    if (n <= list.capacity())
        return;
    list.reserve(n);
    QorLargePages::Prefer(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
}
template <typename T> void ResizeFresh(std::vector<T>& list, size_t n) {
    ReserveExactly(list, n);
    list.resize(n);
}

// Writes a vertex's colour when it differs.
void Recolor(QorEditedSurfaceMeshData& mesh, int stream, QorVertexStream<QorLineVertex>& s, size_t at, uint32_t color) {
    if (s.vertices[at].color != color) {
        s.vertices[at].color = color;
        mesh.touched[stream].Mark(at);
    }
}

// ---------------------------------------------------------------------------------------------
// Polygonal

class Polygonal {
public:
    Polygonal(const QorSurfacePolygonal& surface, int32_t mode, const QorEditedSurfaceInputs& inputs)
        : vertices_(surface.GetVertices()), triangles_(surface.GetTriangles()), faces_(surface.GetFaces()),
          bits_(GetSurfaceBits(surface)), mode_(mode), inputs_(inputs),
          palette_(inputs, Has(bits_, kPolygonalTransparent)) {
        const bool triangleMode = mode == kEditedSurface && Has(bits_, kTriangleMode);
        edges_ = triangleMode ? &surface.GetTriangleEdges() : &surface.GetFaceEdges();
        perTriangle_ = triangleMode;
    }

    int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
    int32_t EdgeCount() const { return static_cast<int32_t>(edges_->size()); }
    int32_t TriangleCount() const { return static_cast<int32_t>(triangles_.size()); }
    int32_t ElementCount() const { return perTriangle_ ? TriangleCount() : static_cast<int32_t>(faces_.size()); }
    bool PerTriangle() const { return perTriangle_; }

    bool IsVertex(int32_t v) const { return v >= 0 && v < VertexCount(); }
    bool IsTriangle(int32_t t) const {
        if (t < 0 || t >= TriangleCount())
            return false;
        const auto& c = triangles_[static_cast<size_t>(t)].vertices;
        return IsVertex(c[0]) && IsVertex(c[1]) && IsVertex(c[2]);
    }
    bool IsEdge(int32_t e) const {
        const QorPolyEdge& edge = (*edges_)[static_cast<size_t>(e)];
        return IsVertex(edge.vertices[0]) && IsVertex(edge.vertices[1]);
    }
    // A face is sound when its triangles and corners are.
    bool IsElement(int32_t k) const {
        if (perTriangle_)
            return IsTriangle(k);
        const QorPolyFace& face = faces_[static_cast<size_t>(k)];
        if (!IsTriangle(face.triangles[0]) || (face.IsQuad() && !IsTriangle(face.triangles[1])))
            return false;
        for (int c = 0; c < Corners(face); ++c)
            if (!IsVertex(face.vertices[c]))
                return false;
        return true;
    }
    static int Corners(const QorPolyFace& face) { return face.IsQuad() ? 4 : 3; }

    // --- What is drawn ---

    bool ShowsVertex(int32_t v) const { return mode_ == kEditedSurface && IsDrawn(vertices_[static_cast<size_t>(v)]); }
    bool ShowsEdge(int32_t e) const {
        return IsEdge(e) && (mode_ != kEditedSurface || IsDrawn((*edges_)[static_cast<size_t>(e)]));
    }
    bool ShowsTriangle(int32_t t) const {
        return IsTriangle(t) && (mode_ != kEditedSurface || IsDrawn(triangles_[static_cast<size_t>(t)]));
    }
    // The element's drawn word: bit 0 drawn, bit 1 selected.
    int32_t ElementWord(int32_t k) const {
        return perTriangle_ ? triangles_[static_cast<size_t>(k)].spare : faces_[static_cast<size_t>(k)].spare;
    }
    // Whether the element's words ask for its centre (first) and normal (second), before the
    // element itself is checked.
    std::pair<bool, bool> WantsCentreAndNormal(int32_t k) const {
        if (mode_ != kEditedSurface)
            return {false, false};
        const uint32_t word = static_cast<uint32_t>(ElementWord(k));
        if (!Has(word, kDrawn))
            return {false, false};
        const bool selected = Has(word, kDrawnSelected);
        return {Has(bits_, selected ? kCentresOfSelected : kCentresOfUnselected),
                Has(bits_, selected ? kNormalsOfSelected : kNormalsOfUnselected)};
    }

    // --- Colours ---

    uint32_t VertexColor(int32_t v) const {
        const QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
        if (Has(bits_, kUseVertexColors))
            return PackD3DColor(vertex.color.r, vertex.color.g, vertex.color.b, 1.0f);
        const bool selected = IsDrawnSelected(vertex);
        if (IsWelded(vertex))
            return palette_[selected ? kSelectedWeldedVertices : kWeldedVertices];
        return palette_[selected ? kSelectedVertices : kVertices];
    }
    uint32_t EdgeColor(int32_t e) const {
        if (mode_ == kMirrorPreview)
            return palette_[kMirrorPreviewEdges];
        if (mode_ == kSubdivisionPreview)
            return palette_[kSubdivisionPreviewEdges];
        return palette_[IsDrawnSelected((*edges_)[static_cast<size_t>(e)]) ? kSelectedEdges : kEdges];
    }
    uint32_t TriangleColor(int32_t t) const {
        if (mode_ == kMirrorPreview)
            return palette_[kMirrorPreviewTriangles];
        if (mode_ == kSubdivisionPreview)
            return palette_[kSubdivisionPreviewTriangles];
        return palette_[IsDrawnSelected(triangles_[static_cast<size_t>(t)]) ? kSelectedTriangles : kTriangles];
    }

    // --- Vertices ---

    // The vertex's point and edge end without colour, and its plain position: worked out once
    // per vertex and kept in the map.
    QorEditedSurfaceMap::VertexFloats Floats(int32_t v) const {
        const QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
        return Floats(vertex.position, vertex.normal);
    }
    QorEditedSurfaceMap::VertexFloats Floats(const QorVector& position, const QorVector& normal) const {
        const QorLineVertex lifted = OffsetLineVertex(position, normal, inputs_.adjustment, 0);
        return {{lifted.x, lifted.y, lifted.z},
                {lifted.nx, lifted.ny, lifted.nz},
                {static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)}};
    }
    static QorLineVertex Lifted(const QorEditedSurfaceMap::VertexFloats& f, uint32_t color) {
        return {f.lifted[0], f.lifted[1], f.lifted[2], f.normal[0], f.normal[1], f.normal[2], color};
    }
    // The mean of the element's corners and its normal (a quad's: the normalised sum of its two).
    // positionOf(v) gives where vertex v lies: its record, or the update's compact copy.
    template <typename PositionOf>
    void Centre(int32_t k, PositionOf&& positionOf, QorVector& centre, QorVector& normal) const {
        centre = QorVector(0.0, 0.0, 0.0, 1.0);
        auto add = [&](int32_t v) {
            const auto& position = positionOf(v);
            centre.x += position.x;
            centre.y += position.y;
            centre.z += position.z;
        };
        if (perTriangle_) {
            const QorPolyTriangle& triangle = triangles_[static_cast<size_t>(k)];
            for (const int32_t v : triangle.vertices)
                add(v);
            centre = QorVector::Scale(centre, 1.0 / 3.0);
            normal = triangle.normal;
            return;
        }
        const QorPolyFace& face = faces_[static_cast<size_t>(k)];
        const int corners = Corners(face);
        for (int c = 0; c < corners; ++c)
            add(face.vertices[c]);
        centre = QorVector::Scale(centre, 1.0 / corners);
        centre.w = 1.0;
        normal = triangles_[static_cast<size_t>(face.triangles[0])].normal;
        if (face.IsQuad())
            normal = QorVector::Add(normal, triangles_[static_cast<size_t>(face.triangles[1])].normal).Normalized();
    }
    const QorVector& RecordPosition(int32_t v) const { return vertices_[static_cast<size_t>(v)].position; }
    // The reads of an entry of a list asked for in two stages ahead of it: first its record, then,
    // the record being in the cache by then, the corners and the stream places it names.
    void PrefetchElement(int32_t k) const {
        if (perTriangle_)
            __builtin_prefetch(&triangles_[static_cast<size_t>(k)]);
        else
            __builtin_prefetch(&faces_[static_cast<size_t>(k)]);
    }
    template <typename Place>
    void PrefetchElementReads(int32_t k, const Place* places, const QorLineVertex* centre,
                              const QorLineVertex* normal) const {
        ElementVertices(k, [&](int32_t c) { __builtin_prefetch(&places[c]); });
        if (!perTriangle_) {
            const QorPolyFace& face = faces_[static_cast<size_t>(k)];
            __builtin_prefetch(&triangles_[static_cast<size_t>(face.triangles[0])].normal);
            if (face.IsQuad())
                __builtin_prefetch(&triangles_[static_cast<size_t>(face.triangles[1])].normal);
        }
        if (centre != nullptr)
            __builtin_prefetch(centre, 1);
        if (normal != nullptr) {
            __builtin_prefetch(normal, 1);
            __builtin_prefetch(normal + 1, 1);
        }
    }
    void PrefetchTriangle(int32_t t) const { __builtin_prefetch(&triangles_[static_cast<size_t>(t)]); }
    template <typename Place>
    void PrefetchTriangleReads(int32_t t, const Place* places, const QorLineVertex* out) const {
        for (const int32_t v : triangles_[static_cast<size_t>(t)].vertices)
            __builtin_prefetch(&places[v]);
        __builtin_prefetch(out, 1);
        __builtin_prefetch(out + 2, 1);
    }
    void PrefetchRecord(int32_t v) const {
        const QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
        __builtin_prefetch(&vertex.position);
        __builtin_prefetch(&vertex.normal.w);
    }
    // The element's centre point and normal line, into the streams that show them (null: not
    // shown); the centre is worked out once for both.
    template <typename PositionOf, typename PointSink, typename LineSink>
    void PutCentreAndNormal(int32_t k, PositionOf&& positionOf, PointSink* points, LineSink* lines) const {
        QorVector centre, normal;
        Centre(k, positionOf, centre, normal);
        if (points != nullptr)
            points->Put([&] { return OffsetLineVertex(centre, normal, inputs_.adjustment, palette_[kCenters]); });
        if (lines != nullptr) {
            const uint32_t color = palette_[kNormalVectors];
            lines->Put([&] { return OffsetLineVertex(centre, normal, inputs_.adjustment, color); });
            lines->Put([&] {
                return OffsetLineVertex(QorVector::Add(centre, QorVector::Scale(normal, inputs_.normalLength)), normal,
                                        inputs_.adjustment, color);
            });
        }
    }
    // Edges and triangles read their vertices from the kept floats.
    template <typename Sink>
    void PutEdge(int32_t e, uint32_t color, const QorEditedSurfaceMap::VertexFloats* floats, Sink& sink) const {
        const QorPolyEdge& edge = (*edges_)[static_cast<size_t>(e)];
        const QorEditedSurfaceMap::VertexFloats& a = floats[edge.vertices[0]];
        const QorEditedSurfaceMap::VertexFloats& b = floats[edge.vertices[1]];
        sink.Put([&] { return Lifted(a, color); });
        sink.Put([&] { return Lifted(b, color); });
    }
    template <typename Sink>
    void PutTriangle(int32_t t, uint32_t color, const QorEditedSurfaceMap::VertexFloats* floats, Sink& sink) const {
        PutTriangleFrom(
            t, color,
            [floats](int32_t v) {
                const float* p = floats[v].plain;
                return std::array<float, 3>{p[0], p[1], p[2]};
            },
            sink);
    }
    // The updates read the corners from the kept places: the same floats, from a smaller list.
    template <typename Sink>
    void PutTriangle(int32_t t, uint32_t color, const QorEditedSurfaceMap::Place* places, Sink& sink) const {
        PutTriangleFrom(
            t, color,
            [places](int32_t v) {
                const QorEditedSurfaceMap::Place& place = places[v];
                return std::array<float, 3>{static_cast<float>(place.x), static_cast<float>(place.y),
                                            static_cast<float>(place.z)};
            },
            sink);
    }
    template <typename PlainOf, typename Sink>
    void PutTriangleFrom(int32_t t, uint32_t color, PlainOf&& plainOf, Sink& sink) const {
        const QorPolyTriangle& triangle = triangles_[static_cast<size_t>(t)];
        const float nx = static_cast<float>(triangle.normal.x), ny = static_cast<float>(triangle.normal.y),
                    nz = static_cast<float>(triangle.normal.z);
        for (const int32_t v : triangle.vertices) {
            const std::array<float, 3> p = plainOf(v);
            sink.Put([&] { return QorLineVertex{p[0], p[1], p[2], nx, ny, nz, color}; });
        }
    }

    // The vertices of element k (triangle or face corners) for the adjacency.
    template <typename Visit> void ElementVertices(int32_t k, Visit&& visit) const {
        if (perTriangle_) {
            for (const int32_t v : triangles_[static_cast<size_t>(k)].vertices)
                visit(v);
            return;
        }
        const QorPolyFace& face = faces_[static_cast<size_t>(k)];
        for (int c = 0; c < Corners(face); ++c)
            visit(face.vertices[c]);
    }

    const std::vector<QorPolyVertex>& vertices_;
    const std::vector<QorPolyTriangle>& triangles_;
    const std::vector<QorPolyFace>& faces_;
    const std::vector<QorPolyEdge>* edges_ = nullptr;
    uint32_t bits_;
    int32_t mode_;
    const QorEditedSurfaceInputs& inputs_;
    Palette palette_;
    bool perTriangle_ = false;
};

void BuildPolygonal(const QorSurfacePolygonal& surface, int32_t mode, const QorEditedSurfaceInputs& inputs,
                    QorEditedSurfaceMeshData& mesh) {
    const Polygonal p(surface, mode, inputs);
    const uint32_t bits = p.bits_;
    mesh.transparent = Has(bits, kPolygonalTransparent);
    mesh.doubleSided = Has(bits, kPolygonalDoubleSided);
    mesh.smooth = false;
    QorEditedSurfaceMap& map = mesh.map;
    const size_t vertexCount = static_cast<size_t>(p.VertexCount()), edgeCount = static_cast<size_t>(p.EdgeCount()),
                 triangleCount = static_cast<size_t>(p.TriangleCount()),
                 elementCount = static_cast<size_t>(p.ElementCount());

    // Counting pass: what each element shows, where it goes and in which colour, so that every
    // stream gets its exact size and the writing pass asks nothing again. The streams hold, in
    // order, vertex points then centres, edges then normal lines, and triangles.
    ResizeFresh(map.vertexPoint, vertexCount);
    ResizeFresh(map.vertexColor, vertexCount);
    ResizeFresh(map.edgeLine, edgeCount);
    ResizeFresh(map.edgeColor, edgeCount);
    ResizeFresh(map.elementCentre, elementCount);
    ResizeFresh(map.elementNormal, elementCount);
    ResizeFresh(map.triangleStart, triangleCount);
    ResizeFresh(map.triangleColor, triangleCount);
    ResizeFresh(map.vertexFloats, vertexCount);
    int32_t points = 0, lines = 0, triangles = 0;
    for (size_t v = 0; v < vertexCount; ++v) {
        const int32_t vi = static_cast<int32_t>(v);
        const bool shown = p.ShowsVertex(vi);
        map.vertexPoint[v] = shown ? points : -1;
        map.vertexColor[v] = shown ? p.VertexColor(vi) : 0;
        map.vertexFloats[v] = p.Floats(vi);
        points += shown ? 1 : 0;
    }
    for (size_t e = 0; e < edgeCount; ++e) {
        const int32_t ei = static_cast<int32_t>(e);
        const bool shown = p.ShowsEdge(ei);
        map.edgeLine[e] = shown ? lines : -1;
        map.edgeColor[e] = shown ? p.EdgeColor(ei) : 0;
        lines += shown ? 2 : 0;
    }
    for (size_t k = 0; k < elementCount; ++k) {
        const int32_t ki = static_cast<int32_t>(k);
        auto [centre, normal] = p.WantsCentreAndNormal(ki);
        if ((centre || normal) && !p.IsElement(ki))
            centre = normal = false;
        map.elementCentre[k] = centre ? points : -1;
        map.elementNormal[k] = normal ? lines : -1;
        points += centre ? 1 : 0;
        lines += normal ? 2 : 0;
    }
    for (size_t t = 0; t < triangleCount; ++t) {
        const int32_t ti = static_cast<int32_t>(t);
        const bool shown = p.ShowsTriangle(ti);
        map.triangleStart[t] = shown ? triangles : -1;
        map.triangleColor[t] = shown ? p.TriangleColor(ti) : 0;
        triangles += shown ? 3 : 0;
    }
    ReserveExactly(mesh.points.vertices, static_cast<size_t>(points));
    ReserveExactly(mesh.lines.vertices, static_cast<size_t>(lines));
    ReserveExactly(mesh.triangles.vertices, static_cast<size_t>(triangles));

    // Writing pass, in stream order within each stream.
    Append pointSink{mesh.points.vertices}, lineSink{mesh.lines.vertices}, triangleSink{mesh.triangles.vertices};
    const QorEditedSurfaceMap::VertexFloats* floats = map.vertexFloats.data();
    for (size_t v = 0; v < vertexCount; ++v)
        if (map.vertexPoint[v] >= 0)
            pointSink.Put([&] { return Polygonal::Lifted(floats[v], map.vertexColor[v]); });
    for (size_t e = 0; e < edgeCount; ++e)
        if (map.edgeLine[e] >= 0)
            p.PutEdge(static_cast<int32_t>(e), map.edgeColor[e], floats, lineSink);
    for (size_t k = 0; k < elementCount; ++k) {
        const bool centre = map.elementCentre[k] >= 0, normal = map.elementNormal[k] >= 0;
        if (centre || normal)
            p.PutCentreAndNormal(
                static_cast<int32_t>(k), [&](int32_t v) -> const QorVector& { return p.RecordPosition(v); },
                centre ? &pointSink : nullptr, normal ? &lineSink : nullptr);
    }
    for (size_t t = 0; t < triangleCount; ++t)
        if (map.triangleStart[t] >= 0)
            p.PutTriangle(static_cast<int32_t>(t), map.triangleColor[t], floats, triangleSink);
}

// Offsets and lists of what each vertex touches, in element order: visit(k, add) calls add(v, entry)
// for each vertex v of element k.
template <typename Entry, typename Visit>
void MakeAdjacency(int32_t vertexCount, int32_t elementCount, Visit&& visit, std::vector<int32_t>& offsets,
                   std::vector<Entry>& list) {
    ReserveExactly(offsets, static_cast<size_t>(vertexCount) + 1);
    offsets.assign(static_cast<size_t>(vertexCount) + 1, 0);
    for (int32_t k = 0; k < elementCount; ++k)
        visit(k, [&](int32_t v, const Entry&) { ++offsets[static_cast<size_t>(v) + 1]; });
    for (size_t v = 0; v < static_cast<size_t>(vertexCount); ++v)
        offsets[v + 1] += offsets[v];
    ResizeFresh(list, static_cast<size_t>(offsets.back()));
    std::vector<int32_t> fill(offsets.begin(), offsets.end() - 1);
    for (int32_t k = 0; k < elementCount; ++k)
        visit(k, [&](int32_t v, const Entry& entry) {
            list[static_cast<size_t>(fill[static_cast<size_t>(v)]++)] = entry;
        });
}

void MakePolygonalAdjacency(const Polygonal& p, QorEditedSurfaceMap& map) {
    const int32_t vertexCount = p.VertexCount();
    // Four tables that share nothing, so the first drag step makes them side by side on the pool;
    // each is made by one thread alone, in element order, whatever the thread count.
    auto edges = [&] {
        // Only what was drawn needs finding again.
        MakeAdjacency(
            vertexCount, p.EdgeCount(),
            [&](int32_t e, auto&& add) {
                const int32_t line = map.edgeLine[static_cast<size_t>(e)];
                if (line < 0)
                    return;
                const QorPolyEdge& edge = (*p.edges_)[static_cast<size_t>(e)];
                add(edge.vertices[0], line);
                add(edge.vertices[1], line + 1);
            },
            map.edgeOffsets, map.edgeList);
    };
    auto elements = [&] {
        MakeAdjacency(
            vertexCount, p.ElementCount(),
            [&](int32_t k, auto&& add) {
                if (map.elementCentre[static_cast<size_t>(k)] < 0 && map.elementNormal[static_cast<size_t>(k)] < 0)
                    return;
                p.ElementVertices(k, [&](int32_t v) { add(v, k); });
            },
            map.elementOffsets, map.elementList);
    };
    auto triangles = [&] {
        MakeAdjacency(
            vertexCount, p.TriangleCount(),
            [&](int32_t t, auto&& add) {
                if (map.triangleStart[static_cast<size_t>(t)] < 0)
                    return;
                for (const int32_t v : p.triangles_[static_cast<size_t>(t)].vertices)
                    add(v, t);
            },
            map.triangleOffsets, map.triangleList);
    };
    auto places = [&] {
        ResizeFresh(map.places, static_cast<size_t>(vertexCount));
        QorEditedSurfaceMap::Place* out = map.places.data();
        for (int32_t v = 0; v < vertexCount; ++v) {
            const QorVector& position = p.RecordPosition(v);
            out[v] = {position.x, position.y, position.z};
        }
        ReserveExactly(map.moved, static_cast<size_t>(vertexCount));
        map.moved.assign(static_cast<size_t>(vertexCount), 0);
    };
    QorParallel::For(4, 1, [&](size_t begin, size_t end) {
        for (size_t task = begin; task < end; ++task) {
            if (task == 0)
                triangles();
            else if (task == 1)
                edges();
            else if (task == 2)
                elements();
            else
                places();
        }
    });
    map.adjacency = true;
}

// Whether the mesh is the build of this polygonal surface as it is now (same element counts).
bool MatchesPolygonal(const Polygonal& p, const QorEditedSurfaceMeshData& mesh) {
    const QorEditedSurfaceMap& map = mesh.map;
    return mesh.built && mesh.kind == QorSurface::kPolygonal &&
           map.vertexPoint.size() == static_cast<size_t>(p.VertexCount()) &&
           map.edgeLine.size() == static_cast<size_t>(p.EdgeCount()) &&
           map.elementCentre.size() == static_cast<size_t>(p.ElementCount()) &&
           map.triangleStart.size() == static_cast<size_t>(p.TriangleCount()) &&
           ((mesh.bits ^ p.bits_) & kPolygonalLayoutBits) == 0;
}

// An element whose colour changed, found before anything is written.
struct ColorChange {
    int32_t index;
    uint32_t color;
};

// Elements per block of the worker threads' loops over a whole surface's elements.
constexpr size_t kElementGrain = size_t{1} << 15;

// Runs check(i, changes) over [0, count) on the worker threads and gathers the changes it finds,
// ascending; false as soon as a check refuses. The pass waits on memory, not on the checks, so the
// word each check reads is asked for a few kilobytes ahead of it: records[i].*word.
template <typename Record, typename Word, typename Check>
bool FindChanges(const std::vector<Record>& records, Word Record::*word, int32_t count, std::vector<ColorChange>& found,
                 Check&& check) {
    constexpr size_t kAhead = 4096 / sizeof(Record) + 1;
    std::atomic<bool> refused{false};
    std::mutex lock;
    const Record* base = records.data();
    const size_t size = records.size();
    QorParallel::For(static_cast<size_t>(std::max(count, 0)), kElementGrain, [&](size_t begin, size_t end) {
        std::vector<ColorChange> changes;
        for (size_t i = begin; i < end; ++i) {
            if (i + kAhead < size)
                __builtin_prefetch(&(base[i + kAhead].*word));
            if (!check(static_cast<int32_t>(i), changes)) {
                refused.store(true, std::memory_order_relaxed);
                return;
            }
            if ((i & 4095) == 0 && refused.load(std::memory_order_relaxed))
                return;
        }
        if (!changes.empty()) {
            const std::lock_guard<std::mutex> guard(lock);
            found.insert(found.end(), changes.begin(), changes.end());
        }
    });
    if (refused.load(std::memory_order_relaxed))
        return false;
    std::sort(found.begin(), found.end(), [](const ColorChange& a, const ColorChange& b) { return a.index < b.index; });
    return true;
}

// Writes each change's colour into the map and over its run of vertices, on the worker threads:
// every element owns its run.
template <typename Run>
void ApplyChanges(const std::vector<ColorChange>& changes, std::vector<uint32_t>& colors,
                  std::vector<QorLineVertex>& stream, QorTouchedVertices& touched, Run&& run) {
    QorParallel::For(changes.size(), kElementGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const ColorChange& c = changes[i];
            colors[static_cast<size_t>(c.index)] = c.color;
            const auto [first, count] = run(c.index);
            bool changed = false;
            for (size_t at = first; at < first + count; ++at)
                if (stream[at].color != c.color) {
                    stream[at].color = c.color;
                    changed = true;
                }
            if (changed)
                touched.MarkShared(first, count);
        }
    });
    touched.Recount();
}

// One pass per element kind over the element words and the colours the map keeps, never over the
// streams: a click on a large surface reads what it must and writes only what changed. Each pass
// is split over the worker threads.
bool RecolorPolygonal(const Polygonal& p, QorEditedSurfaceMeshData& mesh) {
    QorEditedSurfaceMap& map = mesh.map;
    // First whether the same elements are drawn, so that a refusal writes nothing. A drawn
    // element's kept colour is never 0 (its alpha is not), so the colours alone tell what is drawn.
    std::vector<ColorChange> vertices, edges, none, triangles;
    auto vertex = [&](int32_t v, std::vector<ColorChange>& changes) {
        const size_t vi = static_cast<size_t>(v);
        const bool drawn = map.vertexColor[vi] != 0;
        if (p.ShowsVertex(v) != drawn)
            return false;
        if (drawn)
            if (const uint32_t color = p.VertexColor(v); color != map.vertexColor[vi])
                changes.push_back({v, color});
        return true;
    };
    auto edge = [&](int32_t e, std::vector<ColorChange>& changes) {
        const size_t ei = static_cast<size_t>(e);
        const bool drawn = map.edgeColor[ei] != 0;
        if (p.ShowsEdge(e) != drawn)
            return false;
        if (drawn)
            if (const uint32_t color = p.EdgeColor(e); color != map.edgeColor[ei])
                changes.push_back({e, color});
        return true;
    };
    // The topology is the build's (a change of it is a new build), so an element that showed its
    // centre or normal then is sound now; only one that newly asks needs checking.
    auto element = [&](int32_t k, std::vector<ColorChange>&) {
        const size_t ki = static_cast<size_t>(k);
        const bool centre = map.elementCentre[ki] >= 0, normal = map.elementNormal[ki] >= 0;
        const auto [wantsCentre, wantsNormal] = p.WantsCentreAndNormal(k);
        if (wantsCentre == centre && wantsNormal == normal)
            return true;
        // Asked for now, not shown at the build: refused unless the element is unsound.
        if ((wantsCentre && !centre) || (wantsNormal && !normal))
            return !(centre || normal || p.IsElement(k));
        return false;
    };
    auto triangle = [&](int32_t t, std::vector<ColorChange>& changes) {
        const size_t ti = static_cast<size_t>(t);
        const bool drawn = map.triangleColor[ti] != 0;
        if (p.ShowsTriangle(t) != drawn)
            return false;
        if (drawn)
            if (const uint32_t color = p.TriangleColor(t); color != map.triangleColor[ti])
                changes.push_back({t, color});
        return true;
    };
    const bool elementsAreTriangles = p.PerTriangle();
    if (!FindChanges(p.vertices_, &QorPolyVertex::spare, p.VertexCount(), vertices, vertex) ||
        !FindChanges(*p.edges_, &QorPolyEdge::spare, p.EdgeCount(), edges, edge) ||
        !(elementsAreTriangles ? FindChanges(p.triangles_, &QorPolyTriangle::spare, p.ElementCount(), none, element)
                               : FindChanges(p.faces_, &QorPolyFace::spare, p.ElementCount(), none, element)) ||
        !FindChanges(p.triangles_, &QorPolyTriangle::spare, p.TriangleCount(), triangles, triangle))
        return false;

    ApplyChanges(vertices, map.vertexColor, mesh.points.vertices, mesh.touched[0], [&](int32_t v) {
        return std::pair<size_t, size_t>(static_cast<size_t>(map.vertexPoint[static_cast<size_t>(v)]), 1);
    });
    ApplyChanges(edges, map.edgeColor, mesh.lines.vertices, mesh.touched[1], [&](int32_t e) {
        return std::pair<size_t, size_t>(static_cast<size_t>(map.edgeLine[static_cast<size_t>(e)]), 2);
    });
    ApplyChanges(triangles, map.triangleColor, mesh.triangles.vertices, mesh.touched[2], [&](int32_t t) {
        return std::pair<size_t, size_t>(static_cast<size_t>(map.triangleStart[static_cast<size_t>(t)]), 3);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// NURBS

class NURBS {
public:
    NURBS(const QorSurfaceNURBS& surface, const QorEditedSurfaceInputs& inputs)
        : surface_(surface), bits_(GetSurfaceBits(surface)), inputs_(inputs),
          palette_(inputs, Has(bits_, kNURBSTransparent)) {}

    // Net, isoparm and wireframe bits of the patch (1, 2, 4) with 8 for drawn; -1 when it draws
    // nothing.
    int32_t Shown(const QorNURBSPatch& patch) const {
        if (!IsDrawn(patch) || !Sampled(patch))
            return -1;
        const bool selected = IsHighlighted(patch);
        int32_t shown = 8;
        shown |= Has(bits_, selected ? kNetOfSelected : kNetOfUnselected) ? 1 : 0;
        shown |= Has(bits_, selected ? kIsoparmsOfSelected : kIsoparmsOfUnselected) ? 2 : 0;
        shown |= Has(bits_, selected ? kWireframeOfSelected : kWireframeOfUnselected) ? 4 : 0;
        return shown;
    }
    static bool Sampled(const QorNURBSPatch& patch) {
        const int32_t rows = patch.GetRows(), columns = patch.GetColumns();
        return rows > 0 && columns > 0 &&
               patch.GetSamplePoints().size() >= static_cast<size_t>(rows) * static_cast<size_t>(columns) &&
               patch.GetSampleNormals().size() >= patch.GetSamplePoints().size();
    }

    const QorControlPoint* Point(const QorNURBSPatch& patch, int32_t u, int32_t v) const {
        return surface_.GetControlPoint(patch.GetControlIndex(u, v));
    }
    static QorLineVertex At(const QorControlPoint& point, uint32_t color) {
        return {static_cast<float>(point.x),
                static_cast<float>(point.y),
                static_cast<float>(point.z),
                0.0f,
                0.0f,
                0.0f,
                color};
    }
    uint32_t PointColor(const QorControlPoint& point) const {
        return palette_[IsDrawnSelected(point) ? kSelectedControlPoints : kControlPoints];
    }
    uint32_t PatchColor(const QorNURBSPatch& patch) const {
        return palette_[IsHighlighted(patch) ? kSelectedSurface : kSurface];
    }

    // The patch's lines: control net, isoparms, wireframe.
    template <typename Sink> void PutLines(const QorNURBSPatch& patch, int32_t shown, Sink& sink) const {
        if ((shown & 1) != 0)
            PutNet(patch, sink);
        const int32_t level = std::max(patch.GetLevel(), 1);
        const int32_t rows = patch.GetRows(), columns = patch.GetColumns();
        const bool isoparms = (shown & 2) != 0, wireframe = (shown & 4) != 0;
        auto sample = [&](int32_t i, int32_t j, uint32_t color) {
            return OffsetLineVertex(*patch.GetSamplePoint(i, j), *patch.GetSampleNormal(i, j), inputs_.adjustment,
                                    color);
        };
        // Along the rows at a column, then along the columns at a row.
        auto along = [&](bool wanted, bool isoparmLines) {
            if (!wanted)
                return;
            for (int32_t j = 0; j < columns; ++j) {
                const bool iso = isoparms && j % level == 0;
                if (iso != isoparmLines)
                    continue;
                const uint32_t color = !iso ? palette_[kWireframe] : palette_[j == 0 ? kStartIsoparmU : kIsoparms];
                for (int32_t i = 0; i + 1 < rows; ++i) {
                    sink.Put([&] { return sample(i, j, color); });
                    sink.Put([&] { return sample(i + 1, j, color); });
                }
            }
            for (int32_t i = 0; i < rows; ++i) {
                const bool iso = isoparms && i % level == 0;
                if (iso != isoparmLines)
                    continue;
                const uint32_t color = !iso ? palette_[kWireframe] : palette_[i == 0 ? kStartIsoparmV : kIsoparms];
                for (int32_t j = 0; j + 1 < columns; ++j) {
                    sink.Put([&] { return sample(i, j, color); });
                    sink.Put([&] { return sample(i, j + 1, color); });
                }
            }
        };
        along(isoparms, true);
        along(wireframe, false);
    }
    template <typename Sink> void PutNet(const QorNURBSPatch& patch, Sink& sink) const {
        const uint32_t color = palette_[kControlNet];
        const int32_t nu = patch.GetNU(), nv = patch.GetNV();
        auto segment = [&](int32_t u0, int32_t v0, int32_t u1, int32_t v1) {
            const QorControlPoint* a = Point(patch, u0, v0);
            const QorControlPoint* b = Point(patch, u1, v1);
            if (a == nullptr || b == nullptr)
                return;
            sink.Put([&] { return At(*a, color); });
            sink.Put([&] { return At(*b, color); });
        };
        const bool closedU = patch.GetKnotTypeU() == QorNURBSPatch::kClosedKnots && nu > 1;
        const bool closedV = patch.GetKnotTypeV() == QorNURBSPatch::kClosedKnots && nv > 1;
        for (int32_t v = 0; v < nv; ++v) {
            for (int32_t u = 0; u + 1 < nu; ++u)
                segment(u, v, u + 1, v);
            if (closedU)
                segment(nu - 1, v, 0, v);
        }
        for (int32_t u = 0; u < nu; ++u) {
            for (int32_t v = 0; v + 1 < nv; ++v)
                segment(u, v, u, v + 1);
            if (closedV)
                segment(u, nv - 1, u, 0);
        }
    }
    // Two triangles per cell with the sample normals, wound the other way when flipped.
    template <typename Sink> void PutTriangles(const QorNURBSPatch& patch, Sink& sink) const {
        const uint32_t color = PatchColor(patch);
        const bool flip = patch.GetFlip() != 0;
        auto vertex = [&](int32_t i, int32_t j) {
            const QorVector& p = *patch.GetSamplePoint(i, j);
            const QorVector& n = *patch.GetSampleNormal(i, j);
            return QorLineVertex{static_cast<float>(p.x),
                                 static_cast<float>(p.y),
                                 static_cast<float>(p.z),
                                 static_cast<float>(n.x),
                                 static_cast<float>(n.y),
                                 static_cast<float>(n.z),
                                 color};
        };
        for (int32_t i = 0; i + 1 < patch.GetRows(); ++i)
            for (int32_t j = 0; j + 1 < patch.GetColumns(); ++j) {
                const int32_t b[2] = {i, j + 1}, d[2] = {i + 1, j};
                const int32_t* first = flip ? d : b;
                const int32_t* third = flip ? b : d;
                sink.Put([&] { return vertex(first[0], first[1]); });
                sink.Put([&] { return vertex(i, j); });
                sink.Put([&] { return vertex(third[0], third[1]); });
                sink.Put([&] { return vertex(third[0], third[1]); });
                sink.Put([&] { return vertex(i + 1, j + 1); });
                sink.Put([&] { return vertex(first[0], first[1]); });
            }
    }

    const QorSurfaceNURBS& surface_;
    uint32_t bits_;
    const QorEditedSurfaceInputs& inputs_;
    Palette palette_;
};

void BuildNURBS(const QorSurfaceNURBS& surface, const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh) {
    const NURBS n(surface, inputs);
    mesh.transparent = Has(n.bits_, kNURBSTransparent);
    mesh.doubleSided = Has(n.bits_, kNURBSDoubleSided);
    mesh.smooth = true;
    QorEditedSurfaceMap& map = mesh.map;
    const auto& points = surface.GetControlPoints();
    const int32_t patchCount = surface.GetPatchCount();

    size_t pointCount = 0;
    for (const QorControlPoint& point : points)
        pointCount += IsDrawn(point) ? 1 : 0;
    map.patches.assign(static_cast<size_t>(std::max(patchCount, 0)), {});
    size_t lineCount = 0, triangleCount = 0;
    for (int32_t k = 0; k < patchCount; ++k) {
        const QorNURBSPatch* patch = surface.GetPatch(k);
        QorEditedSurfaceMap::Patch& entry = map.patches[static_cast<size_t>(k)];
        entry.shown = patch != nullptr ? n.Shown(*patch) : -1;
        if (entry.shown < 0)
            continue;
        Count lines, triangles;
        n.PutLines(*patch, entry.shown, lines);
        n.PutTriangles(*patch, triangles);
        entry.lineCount = lines.n;
        entry.triangleCount = triangles.n;
        lineCount += static_cast<size_t>(lines.n);
        triangleCount += static_cast<size_t>(triangles.n);
    }
    ReserveExactly(mesh.points.vertices, pointCount);
    ReserveExactly(mesh.lines.vertices, lineCount);
    ReserveExactly(mesh.triangles.vertices, triangleCount);

    map.controlPointIndex.assign(points.size(), -1);
    for (size_t i = 0; i < points.size(); ++i)
        if (IsDrawn(points[i])) {
            map.controlPointIndex[i] = static_cast<int32_t>(mesh.points.vertices.size());
            mesh.points.vertices.push_back(NURBS::At(points[i], n.PointColor(points[i])));
        }
    Append lineSink{mesh.lines.vertices}, triangleSink{mesh.triangles.vertices};
    for (int32_t k = 0; k < patchCount; ++k) {
        QorEditedSurfaceMap::Patch& entry = map.patches[static_cast<size_t>(k)];
        entry.lineStart = lineSink.Position();
        entry.triangleStart = triangleSink.Position();
        if (entry.shown < 0)
            continue;
        const QorNURBSPatch& patch = *surface.GetPatch(k);
        n.PutLines(patch, entry.shown, lineSink);
        n.PutTriangles(patch, triangleSink);
    }
}

bool MatchesNURBS(const QorSurfaceNURBS& surface, const QorEditedSurfaceMeshData& mesh) {
    return mesh.built && mesh.kind == QorSurface::kNURBS &&
           mesh.map.controlPointIndex.size() == surface.GetControlPoints().size() &&
           mesh.map.patches.size() == static_cast<size_t>(std::max(surface.GetPatchCount(), 0));
}

// Whether the patch would draw exactly as many vertices where it drew them.
bool PatchMatches(const NURBS& n, const QorNURBSPatch* patch, const QorEditedSurfaceMap::Patch& entry) {
    const int32_t shown = patch != nullptr ? n.Shown(*patch) : -1;
    if (shown != entry.shown)
        return false;
    if (shown < 0)
        return true;
    Count lines, triangles;
    n.PutLines(*patch, shown, lines);
    n.PutTriangles(*patch, triangles);
    return lines.n == entry.lineCount && triangles.n == entry.triangleCount;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void QorTouchedVertices::Reset(size_t vertexCount) {
    vertexCount_ = vertexCount;
    blocks_.assign((vertexCount >> kBlockShift) + 1, 0);
    count_ = 0;
}

void QorTouchedVertices::Recount() {
    count_ = static_cast<size_t>(std::count(blocks_.begin(), blocks_.end(), uint8_t{1}));
}

void QorTouchedVertices::MarkAll() {
    std::fill(blocks_.begin(), blocks_.end(), uint8_t{1});
    count_ = blocks_.size();
}

void QorTouchedVertices::Clear() {
    if (count_ != 0)
        std::fill(blocks_.begin(), blocks_.end(), uint8_t{0});
    count_ = 0;
}

std::vector<std::pair<int32_t, int32_t>> QorTouchedVertices::GetRanges() const {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    if (count_ == 0)
        return ranges;
    size_t b = 0;
    while (b < blocks_.size()) {
        if (blocks_[b] == 0) {
            ++b;
            continue;
        }
        const size_t first = b;
        while (b < blocks_.size() && blocks_[b] != 0)
            ++b;
        const size_t from = first << kBlockShift;
        const size_t to = std::min(b << kBlockShift, vertexCount_);
        if (to > from)
            ranges.emplace_back(static_cast<int32_t>(from), static_cast<int32_t>(to - from));
    }
    return ranges;
}

int64_t QorTouchedVertices::GetTouchedCount() const {
    int64_t n = 0;
    for (const auto& range : GetRanges())
        n += range.second;
    return n;
}

void QorEditedSurfaceMap::Clear() {
    // Emptied, not freed: a build into the same mesh reuses the storage instead of faulting in
    // fresh pages.
    for (std::vector<int32_t>* list :
         {&vertexPoint, &edgeLine, &elementCentre, &elementNormal, &triangleStart, &edgeOffsets, &elementOffsets,
          &elementList, &triangleOffsets, &triangleList, &controlPointIndex})
        list->clear();
    for (std::vector<uint32_t>* list : {&vertexColor, &edgeColor, &triangleColor})
        list->clear();
    moved.clear();
    movedOrder.clear();
    places.clear();
    edgeList.clear();
    vertexFloats.clear();
    patches.clear();
    planIndices.clear();
    planShifted.clear();
    planElements.clear();
    planTriangles.clear();
    adjacency = false;
    plan = false;
}

void QorEditedSurfaceMeshData::Clear() {
    points.Clear();
    lines.Clear();
    triangles.Clear();
    built = false;
    smooth = false;
    doubleSided = false;
    transparent = false;
    kind = 0;
    bits = 0;
    map.Clear();
    for (QorTouchedVertices& t : touched)
        t.Reset(0);
}

int64_t QorEditedSurfaceMeshData::GetVertexBytes() const {
    return static_cast<int64_t>(points.vertices.size() + lines.vertices.size() + triangles.vertices.size()) *
           static_cast<int64_t>(sizeof(QorLineVertex));
}

void Build(const QorSurface& surface, int32_t mode, const QorEditedSurfaceInputs& inputs,
           QorEditedSurfaceMeshData& mesh) {
    mesh.Clear();
    mesh.mode = mode;
    if (surface.GetKind() == QorSurface::kPolygonal) {
        if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(&surface)) {
            BuildPolygonal(*polygonal, mode, inputs, mesh);
            mesh.kind = QorSurface::kPolygonal;
            mesh.bits = GetSurfaceBits(*polygonal);
        }
    } else if (surface.GetKind() == QorSurface::kNURBS) {
        if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface)) {
            BuildNURBS(*nurbs, inputs, mesh);
            mesh.kind = QorSurface::kNURBS;
            mesh.bits = GetSurfaceBits(*nurbs);
        }
    }
    mesh.touched[0].Reset(mesh.points.vertices.size());
    mesh.touched[1].Reset(mesh.lines.vertices.size());
    mesh.touched[2].Reset(mesh.triangles.vertices.size());
    mesh.built = true;
}

namespace {

// Moved vertices per block of the worker threads' loops: about a tenth of a millisecond of work.
constexpr size_t kMovedGrain = 2048;
// How far ahead in a list the records are asked for, so that their cache misses overlap.
constexpr size_t kMovedAhead = 32;

// An element's centre point and normal line from the corner places, where the streams hold them.
void RewriteCentreAndNormal(const Polygonal& p, int32_t k, const QorEditedSurfaceMap::Place* places,
                            QorEditedSurfaceMeshData& mesh) {
    const int32_t centre = mesh.map.elementCentre[static_cast<size_t>(k)];
    const int32_t normal = mesh.map.elementNormal[static_cast<size_t>(k)];
    Rewrite centreSink(mesh.points.vertices, mesh.touched[0], std::max(centre, 0));
    Rewrite normalSink(mesh.lines.vertices, mesh.touched[1], std::max(normal, 0));
    p.PutCentreAndNormal(
        k, [&](int32_t c) -> const QorEditedSurfaceMap::Place& { return places[c]; },
        centre >= 0 ? &centreSink : nullptr, normal >= 0 ? &normalSink : nullptr);
}

// Vertex v's own ends of the drawn edges it touches: the other end is its own vertex's to write,
// so no two vertices write the same line vertex and none needs to know which others moved.
void RewriteEdgeEnds(int32_t v, const QorEditedSurfaceMap::VertexFloats& f, QorEditedSurfaceMeshData& mesh) {
    const QorEditedSurfaceMap& map = mesh.map;
    const size_t vi = static_cast<size_t>(v);
    for (int32_t a = map.edgeOffsets[vi]; a < map.edgeOffsets[vi + 1]; ++a) {
        Rewrite sink(mesh.lines.vertices, mesh.touched[1], map.edgeList[static_cast<size_t>(a)]);
        sink.Put([&] { return Polygonal::Lifted(f, 0); });
    }
}

void PrefetchEdgeEnds(int32_t v, const QorEditedSurfaceMeshData& mesh) {
    const QorEditedSurfaceMap& map = mesh.map;
    const size_t vi = static_cast<size_t>(v);
    const QorLineVertex* lines = mesh.lines.vertices.data();
    for (int32_t a = map.edgeOffsets[vi]; a < map.edgeOffsets[vi + 1]; ++a)
        __builtin_prefetch(&lines[static_cast<size_t>(map.edgeList[static_cast<size_t>(a)])], 1);
}

// Marks in map.moved: 1 for a listed vertex, kShifted for one whose position changed. Only the
// shifted ones move centres, element normals and triangles (those read the corners' positions and
// the triangles' normals, which follow the positions alone); a vertex whose normal alone changed
// moves its point and edge ends.
constexpr uint8_t kShifted = 2;

// What shifted vertex v writes besides its point and edge ends: the centres and normals, and the
// triangles, it touches whose other shifted corners all have higher numbers. In the colours the
// streams hold.
void RewriteShiftedVertex(const Polygonal& p, int32_t v, QorEditedSurfaceMeshData& mesh) {
    QorEditedSurfaceMap& map = mesh.map;
    const QorEditedSurfaceMap::Place* places = map.places.data();
    const uint8_t* moved = map.moved.data();
    // Whether another shifted vertex of lower number writes what both touch. (Unsigned, so that a
    // corner a changed topology left negative is never looked up.)
    auto writtenBefore = [&](int32_t other) {
        return static_cast<uint32_t>(other) < static_cast<uint32_t>(v) && moved[other] == kShifted;
    };
    const size_t vi = static_cast<size_t>(v);
    for (int32_t a = map.elementOffsets[vi]; a < map.elementOffsets[vi + 1]; ++a) {
        const int32_t k = map.elementList[static_cast<size_t>(a)];
        bool before = false;
        p.ElementVertices(k, [&](int32_t c) { before = before || writtenBefore(c); });
        if (before)
            continue;
        RewriteCentreAndNormal(p, k, places, mesh);
    }
    for (int32_t a = map.triangleOffsets[vi]; a < map.triangleOffsets[vi + 1]; ++a) {
        const int32_t t = map.triangleList[static_cast<size_t>(a)];
        const auto& corners = p.triangles_[static_cast<size_t>(t)].vertices;
        if (writtenBefore(corners[0]) || writtenBefore(corners[1]) || writtenBefore(corners[2]))
            continue;
        Rewrite sink(mesh.triangles.vertices, mesh.touched[2], map.triangleStart[static_cast<size_t>(t)]);
        p.PutTriangle(t, 0, places, sink);
    }
}

// A moved vertex's position (as its record holds it), which the rewrites of its entries read, and
// its point; marks it shifted when its position is not the one kept (or, with fresh places, kept
// only since this update began). Its floats go to f for its edge ends. True when shifted.
bool TakeMovedVertex(const Polygonal& p, int32_t v, const QorVector& position, const QorVector& normal,
                     bool freshPlaces, QorEditedSurfaceMap::VertexFloats& f, QorEditedSurfaceMeshData& mesh) {
    QorEditedSurfaceMap& map = mesh.map;
    const size_t vi = static_cast<size_t>(v);
    f = p.Floats(position, normal);
    QorEditedSurfaceMap::Place& place = map.places[vi];
    const bool shifted = freshPlaces || place.x != position.x || place.y != position.y || place.z != position.z ||
                         std::signbit(place.x) != std::signbit(position.x) ||
                         std::signbit(place.y) != std::signbit(position.y) ||
                         std::signbit(place.z) != std::signbit(position.z);
    // A place that stays is not written: a line left clean is not written back to memory.
    if (shifted)
        place = {position.x, position.y, position.z};
    map.moved[vi] = shifted ? kShifted : 1;
    if (const int32_t at = map.vertexPoint[vi]; at >= 0) {
        Rewrite sink(mesh.points.vertices, mesh.touched[0], at);
        sink.Put([&] { return Polygonal::Lifted(f, 0); });
    }
    return shifted;
}

// Each moved vertex once, ascending, marked 1 in map.moved.
void MarkMoved(const Polygonal& p, const std::vector<int32_t>& indices, QorEditedSurfaceMap& map) {
    std::vector<int32_t>& order = map.movedOrder;
    order.clear();
    uint8_t* moved = map.moved.data();
    for (const int32_t v : indices)
        if (p.IsVertex(v) && moved[v] == 0) {
            moved[v] = 1;
            order.push_back(v);
        }
    // A drag lists them ascending already, and the check costs less than a sort.
    const bool sorted = std::is_sorted(order.begin(), order.end());
    if (!sorted)
        std::sort(order.begin(), order.end());
    map.orderIsList = sorted && order.size() == indices.size();
}

// The elements and triangles the shifted vertices write, each once, listed in the order of the
// moved vertices whatever the thread count, and kept for the steps of a drag that list the same
// vertices again and shift no other. Reads the marks TakeMovedVertex left.
void MakeMovedPlan(const Polygonal& p, QorEditedSurfaceMap& map) {
    const std::vector<int32_t>& order = map.movedOrder;
    const uint8_t* moved = map.moved.data();
    const int32_t* list = order.data();
    map.planShifted.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        map.planShifted[i] = moved[list[i]] == kShifted ? 1 : 0;
    // Whether another shifted vertex of lower number than v writes what both touch. (Unsigned, so
    // that a corner a changed topology left negative is never looked up.)
    auto writtenBefore = [moved](int32_t v, int32_t other) {
        return static_cast<uint32_t>(other) < static_cast<uint32_t>(v) && moved[other] == kShifted;
    };
    std::vector<std::vector<int32_t>> blocks;
    QorParallel::ListInOrder(order.size(), kMovedGrain, blocks, map.planElements, [&](size_t i, auto& out) {
        const int32_t v = list[i];
        if (moved[v] != kShifted)
            return;
        const size_t vi = static_cast<size_t>(v);
        for (int32_t a = map.elementOffsets[vi]; a < map.elementOffsets[vi + 1]; ++a) {
            const int32_t k = map.elementList[static_cast<size_t>(a)];
            bool before = false;
            p.ElementVertices(k, [&](int32_t c) { before = before || writtenBefore(v, c); });
            if (!before)
                out.push_back(k);
        }
    });
    QorParallel::ListInOrder(order.size(), kMovedGrain, blocks, map.planTriangles, [&](size_t i, auto& out) {
        const int32_t v = list[i];
        if (moved[v] != kShifted)
            return;
        const size_t vi = static_cast<size_t>(v);
        for (int32_t a = map.triangleOffsets[vi]; a < map.triangleOffsets[vi + 1]; ++a) {
            const int32_t t = map.triangleList[static_cast<size_t>(a)];
            const auto& corners = p.triangles_[static_cast<size_t>(t)].vertices;
            if (!writtenBefore(v, corners[0]) && !writtenBefore(v, corners[1]) && !writtenBefore(v, corners[2]))
                out.push_back(t);
        }
    });
    // In element order the records and the stream runs are read and written front to back instead
    // of waiting on a cache miss at every entry.
    std::sort(map.planElements.begin(), map.planElements.end());
    std::sort(map.planTriangles.begin(), map.planTriangles.end());
    map.plan = true;
}

} // namespace

bool UpdateVertices(const QorSurfacePolygonal& surface, const std::vector<int32_t>& indices,
                    const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh,
                    const QorPolyLocalNormals::ChangedPlaces* known) {
    const Polygonal p(surface, mesh.mode, inputs);
    if (!MatchesPolygonal(p, mesh))
        return false;
    QorEditedSurfaceMap& map = mesh.map;
    // Places taken now are where the vertices lie after the move, not where the build drew them.
    const bool freshPlaces = !map.adjacency;
    if (!map.adjacency)
        MakePolygonalAdjacency(p, map);
    const bool repeated = map.planIndices == indices;
    if (!repeated) {
        map.plan = false;
        map.planIndices = indices;
        MarkMoved(p, indices, map);
    }
    // Every moved vertex's floats, place, point and edge ends first: a centre or triangle may join
    // two of them. A plan whose shifted vertices do not cover this step's is made again.
    const std::vector<int32_t>& order = map.movedOrder;
    const int32_t* list = order.data();
    std::atomic<bool> stale{false};
    const bool compact = known != nullptr && known->count == indices.size() && map.orderIsList;
    QorParallel::For(order.size(), kMovedGrain, [&](size_t begin, size_t end) {
        bool outside = false;
        for (size_t i = begin; i < end; ++i) {
            // The line vertices of the edge ends are the misses that count: their places are asked
            // for in two stages, the edge list first.
            if (i + 2 * kMovedAhead < end)
                __builtin_prefetch(&map.edgeList[static_cast<size_t>(
                    map.edgeOffsets[static_cast<size_t>(list[i + 2 * kMovedAhead])])]);
            if (i + kMovedAhead < end)
                PrefetchEdgeEnds(list[i + kMovedAhead], mesh);
            bool shifted = false;
            QorEditedSurfaceMap::VertexFloats f;
            if (compact) {
                const auto slot = static_cast<size_t>(known->entries[i]);
                const QorPolyLocalNormals::Direction& n = known->normals[slot];
                shifted = TakeMovedVertex(p, list[i], known->positions[slot], QorVector(n.x, n.y, n.z, 0.0),
                                          freshPlaces, f, mesh);
            } else {
                if (i + kMovedAhead < end)
                    p.PrefetchRecord(list[i + kMovedAhead]);
                const QorPolyVertex& record = p.vertices_[static_cast<size_t>(list[i])];
                shifted = TakeMovedVertex(p, list[i], record.position, record.normal, freshPlaces, f, mesh);
            }
            if (shifted && map.plan && map.planShifted[i] == 0)
                outside = true;
            RewriteEdgeEnds(list[i], f, mesh);
        }
        if (outside)
            stale.store(true, std::memory_order_relaxed);
    });
    if (!repeated) {
        // A list seen for the first time is written vertex by vertex, as finding what it writes
        // first would cost as much again; the step that lists it again makes the plan.
        QorParallel::For(order.size(), kMovedGrain, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                if (map.moved[static_cast<size_t>(list[i])] == kShifted)
                    RewriteShiftedVertex(p, list[i], mesh);
        });
    } else {
        if (!map.plan || stale.load())
            MakeMovedPlan(p, map);
        // Each listed element and triangle is written by its entry alone, so blocks of a list
        // never write the same vertex.
        const QorEditedSurfaceMap::Place* places = map.places.data();
        const int32_t* elements = map.planElements.data();
        const int32_t* centres = map.elementCentre.data();
        const int32_t* normals = map.elementNormal.data();
        const int32_t* triangles = map.planTriangles.data();
        const size_t elementCount = map.planElements.size();
        // One loop over both lists, elements first: one wait for the threads instead of two.
        QorParallel::For(elementCount + map.planTriangles.size(), kMovedGrain, [&](size_t begin, size_t end) {
            const size_t split = std::clamp(elementCount, begin, end);
            for (size_t i = begin; i < split; ++i) {
                if (i + 2 * kMovedAhead < split)
                    p.PrefetchElement(elements[i + 2 * kMovedAhead]);
                if (i + kMovedAhead < split) {
                    const int32_t k = elements[i + kMovedAhead];
                    const int32_t centre = centres[k], normal = normals[k];
                    p.PrefetchElementReads(k, places,
                                           centre >= 0 ? &mesh.points.vertices[static_cast<size_t>(centre)] : nullptr,
                                           normal >= 0 ? &mesh.lines.vertices[static_cast<size_t>(normal)] : nullptr);
                }
                RewriteCentreAndNormal(p, elements[i], places, mesh);
            }
            const size_t last = end - elementCount;
            for (size_t i = split - elementCount; i < last; ++i) {
                if (i + 2 * kMovedAhead < last)
                    p.PrefetchTriangle(triangles[i + 2 * kMovedAhead]);
                if (i + kMovedAhead < last) {
                    const int32_t ahead = triangles[i + kMovedAhead];
                    p.PrefetchTriangleReads(
                        ahead, places,
                        &mesh.triangles.vertices[static_cast<size_t>(map.triangleStart[static_cast<size_t>(ahead)])]);
                }
                const int32_t t = triangles[i];
                Rewrite sink(mesh.triangles.vertices, mesh.touched[2], map.triangleStart[static_cast<size_t>(t)]);
                p.PutTriangle(t, 0, places, sink);
            }
        });
    }
    QorParallel::For(order.size(), 4 * kMovedGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            map.moved[static_cast<size_t>(list[i])] = 0;
    });
    for (QorTouchedVertices& touched : mesh.touched)
        touched.Recount();
    return true;
}

bool UpdatePatches(const QorSurfaceNURBS& surface, const std::vector<int32_t>& indices,
                   const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh) {
    const NURBS n(surface, inputs);
    if (!MatchesNURBS(surface, mesh))
        return false;
    QorEditedSurfaceMap& map = mesh.map;
    for (const int32_t k : indices) {
        if (k < 0 || static_cast<size_t>(k) >= map.patches.size())
            continue;
        if (!PatchMatches(n, surface.GetPatch(k), map.patches[static_cast<size_t>(k)]))
            return false;
    }
    const auto& points = surface.GetControlPoints();
    for (const int32_t k : indices) {
        if (k < 0 || static_cast<size_t>(k) >= map.patches.size())
            continue;
        const QorNURBSPatch* patch = surface.GetPatch(k);
        const QorEditedSurfaceMap::Patch& entry = map.patches[static_cast<size_t>(k)];
        if (patch == nullptr)
            continue;
        for (int32_t u = 0; u < patch->GetNU(); ++u)
            for (int32_t v = 0; v < patch->GetNV(); ++v) {
                const int32_t index = patch->GetControlIndex(u, v);
                if (index < 0 || static_cast<size_t>(index) >= points.size())
                    continue;
                const int32_t at = map.controlPointIndex[static_cast<size_t>(index)];
                if (at < 0)
                    continue;
                const QorControlPoint& point = points[static_cast<size_t>(index)];
                Overwrite sink{mesh.points.vertices, mesh.touched[0], static_cast<size_t>(at)};
                sink.Put([&] { return NURBS::At(point, n.PointColor(point)); });
            }
        if (entry.shown < 0)
            continue;
        Overwrite lines{mesh.lines.vertices, mesh.touched[1], static_cast<size_t>(entry.lineStart)};
        n.PutLines(*patch, entry.shown, lines);
        Overwrite triangles{mesh.triangles.vertices, mesh.touched[2], static_cast<size_t>(entry.triangleStart)};
        n.PutTriangles(*patch, triangles);
    }
    return true;
}

bool UpdateColors(const QorSurface& surface, const QorEditedSurfaceInputs& inputs, QorEditedSurfaceMeshData& mesh) {
    if (!mesh.built)
        return false;
    if (mesh.kind == QorSurface::kPolygonal && surface.GetKind() == QorSurface::kPolygonal) {
        const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(&surface);
        if (polygonal == nullptr)
            return false;
        const Polygonal p(*polygonal, mesh.mode, inputs);
        if (!MatchesPolygonal(p, mesh) || !RecolorPolygonal(p, mesh))
            return false;
        mesh.bits = p.bits_;
        mesh.transparent = Has(p.bits_, kPolygonalTransparent);
        mesh.doubleSided = Has(p.bits_, kPolygonalDoubleSided);
        return true;
    }
    if (mesh.kind == QorSurface::kNURBS && surface.GetKind() == QorSurface::kNURBS) {
        const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface);
        if (nurbs == nullptr)
            return false;
        const NURBS n(*nurbs, inputs);
        if (!MatchesNURBS(*nurbs, mesh))
            return false;
        QorEditedSurfaceMap& map = mesh.map;
        const auto& points = nurbs->GetControlPoints();
        for (size_t i = 0; i < points.size(); ++i)
            if (IsDrawn(points[i]) != (map.controlPointIndex[i] >= 0))
                return false;
        for (size_t k = 0; k < map.patches.size(); ++k)
            if (!PatchMatches(n, nurbs->GetPatch(static_cast<int>(k)), map.patches[k]))
                return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (const int32_t at = map.controlPointIndex[i]; at >= 0)
                Recolor(mesh, 0, mesh.points, static_cast<size_t>(at), n.PointColor(points[i]));
        // Only the patches' colour follows their selection; their lines keep theirs.
        for (size_t k = 0; k < map.patches.size(); ++k) {
            const QorEditedSurfaceMap::Patch& entry = map.patches[k];
            if (entry.shown < 0)
                continue;
            const uint32_t color = n.PatchColor(*nurbs->GetPatch(static_cast<int>(k)));
            for (int32_t c = 0; c < entry.triangleCount; ++c)
                Recolor(mesh, 2, mesh.triangles, static_cast<size_t>(entry.triangleStart + c), color);
        }
        mesh.bits = n.bits_;
        mesh.transparent = Has(n.bits_, kNURBSTransparent);
        mesh.doubleSided = Has(n.bits_, kNURBSDoubleSided);
        return true;
    }
    return mesh.kind == 0 && surface.GetKind() != QorSurface::kPolygonal && surface.GetKind() != QorSurface::kNURBS;
}

} // namespace QorEditedSurfaceDisplay
