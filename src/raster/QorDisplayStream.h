#pragma once

#include <cstdint>
#include <vector>

// The vertex layouts of the display meshes, as the GPU reads them. Colours are packed 0xAARRGGBB
// (PackD3DColor), which is B, G, R, A in memory.

// Points, edges, normal vectors, curves: position, normal, colour (28 bytes).
struct QorLineVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
};
static_assert(sizeof(QorLineVertex) == 28);

// Shaded faces: position, normal, texture coordinates (32 bytes).
struct QorFaceVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(QorFaceVertex) == 32);

// Line and point commands: position and colour (16 bytes).
struct QorColorVertex {
    float x, y, z;
    uint32_t color;
};
static_assert(sizeof(QorColorVertex) == 16);

// One step of drawing a stream by ranges: set a material (value: its render-object id, -1 for the
// node's own), set the shading (flag: smooth), or draw the next value vertices.
struct QorRangeEntry {
    enum Kind : int32_t { kMaterial = 0, kShading = 1, kVertexRun = 2 };
    int32_t kind = kVertexRun;
    int32_t value = 0;
    uint8_t flag = 0;
    bool operator==(const QorRangeEntry&) const = default;
};

// One vertex stream of a display mesh with its ranges (empty: drawn whole, or not at all when the
// mesh asks for ranges).
template <typename Vertex> struct QorVertexStream {
    std::vector<Vertex> vertices;
    std::vector<QorRangeEntry> ranges;

    bool IsEmpty() const { return vertices.empty(); }
    void Clear() {
        vertices.clear();
        ranges.clear();
    }
};

// Builds the material runs of a face stream: a material entry and a vertex run each time the
// material changes from one face to the next, never one per buffer or per face.
class QorMaterialRuns {
public:
    template <typename Vertex> explicit QorMaterialRuns(QorVertexStream<Vertex>& stream) : ranges_(stream.ranges) {}

    void AddShading(bool smooth) {
        ranges_.push_back({QorRangeEntry::kShading, smooth ? 1 : 0, smooth ? uint8_t{1} : uint8_t{0}});
    }
    // Before the vertices of a face of this material. The material entry's value is asked for only
    // on a change (it may build the material's render object).
    template <typename EntryValue> void BeginFace(int32_t material, EntryValue&& entryValue) {
        if (started_ && material == material_)
            return;
        Close();
        const int32_t value = entryValue();
        ranges_.push_back({QorRangeEntry::kMaterial, value, value != 0 ? uint8_t{1} : uint8_t{0}});
        material_ = material;
        started_ = true;
    }
    void AddVertices(int32_t count) { pending_ += count; }
    // Closes the pending run; runs of no vertices are not written.
    void Close() {
        if (pending_ > 0)
            ranges_.push_back({QorRangeEntry::kVertexRun, pending_, 1});
        pending_ = 0;
    }

private:
    std::vector<QorRangeEntry>& ranges_;
    int32_t material_ = 0;
    int32_t pending_ = 0;
    bool started_ = false;
};
