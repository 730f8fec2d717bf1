#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The fixed-size records of a polygonal mesh. Scene files store them as they are, in the layout of
// the original 32-bit program: each field little-endian at its fixed offset, the padding as zeros
// (ignored when read). One writer and one reader per record serve a single record and whole arrays.
// A default record is a sound one: a vertex at the origin in no ring, a triangle face over
// triangle 0.

// Three texture coordinates, a value type of importers and tools.
struct QorUVW {
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;

    void Set(float u_, float v_, float w_) {
        u = u_;
        v = v_;
        w = w_;
    }
};

// One texture channel of a vertex: u, v, w and a spare float that only travels with it.
struct QorPolyTexCoord {
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
    float spare = 0.0f;
};

// Stored as 160 bytes: position 4 f64 @0 | normal 4 f64 @32 | colour 4 f32 @64 | texture channels
// 0 to 3, 4 f32 each, @80, 96, 112, 128 | next linked vertex i32 @144 | flags u32 @148 | spare i32
// @152 | 4 bytes of padding @156.
struct QorPolyVertex {
    static constexpr int32_t kStoredSize = 160;
    static constexpr int kChannelCount = 4;

    static constexpr uint32_t kFlagSelected = 0x1;
    // A temporary mark of the operations that walk the mesh.
    static constexpr uint32_t kFlagMark = 0x2;
    // The subdivider neither moves it nor smooths an edge between two such vertices.
    static constexpr uint32_t kFlagSubdivisionLock = 0x4;
    static constexpr uint32_t kFlagLinked = 0x20;
    // The subdivider's scratch mark.
    static constexpr uint32_t kFlagScratch = 0x100;

    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorVector normal;
    QorColor color{0.5f, 0.5f, 0.5f, 1.0f};
    QorPolyTexCoord uvw[kChannelCount];
    // The next vertex of its ring of coincident vertices; -1 when in no ring.
    int32_t next = -1;
    uint32_t flags = 0;
    int32_t spare = 0;

    // Position (w 1), normal (w 0), grey opaque colour, the same u, v, w in all four channels
    // (their spares untouched), in no ring, flags and spare 0.
    void Set(const QorVector& position_, const QorVector& normal_, float u, float v, float w);

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
    // count records at out, or from in: count × kStoredSize bytes the caller has checked are
    // there. What a mesh's save and load use, with no per-field bounds checks.
    static uint8_t* Encode(const QorPolyVertex* records, size_t count, uint8_t* out);
    static void Decode(const uint8_t* in, size_t count, std::vector<QorPolyVertex>& records);
};

// Stored as 56 bytes: vertex indices i32 @0, 4, 8 | 4 bytes of padding @12 | normal 4 f64 @16 |
// flags u32 @48 | spare i32 @52.
struct QorPolyTriangle {
    static constexpr int32_t kStoredSize = 56;
    static constexpr uint32_t kFlagSelected = 0x1;

    int32_t vertices[3] = {0, 0, 0};
    QorVector normal;
    uint32_t flags = 0;
    int32_t spare = 0;

    // The three vertices, flags and spare 0; the normal is computed later.
    void Set(int32_t a, int32_t b, int32_t c);

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
    // count records at out, or from in: count × kStoredSize bytes the caller has checked are
    // there. What a mesh's save and load use, with no per-field bounds checks.
    static uint8_t* Encode(const QorPolyTriangle* records, size_t count, uint8_t* out);
    static void Decode(const uint8_t* in, size_t count, std::vector<QorPolyTriangle>& records);
};

// A triangle's unit normal from its corners' positions (w 0). Every pass that rewrites the normals
// of part of a mesh computes them here, so it matches the pass over the whole mesh bit for bit.
inline QorVector QorPolyTriangleNormal(const std::vector<QorPolyVertex>& vertices, const QorPolyTriangle& triangle) {
    const QorVector& p0 = vertices[static_cast<size_t>(triangle.vertices[0])].position;
    const QorVector& p1 = vertices[static_cast<size_t>(triangle.vertices[1])].position;
    const QorVector& p2 = vertices[static_cast<size_t>(triangle.vertices[2])].position;
    QorVector normal = QorVector::Cross(QorVector::Subtract(p2, p1), QorVector::Subtract(p1, p0)).Normalized();
    normal.w = 0.0;
    return normal;
}

// Stored as 44 bytes, all i32: type @0 | vertices @4, 8, 12, 16 | triangles @20, 24 | flags @28 |
// spare @32 | group @36 | a word that nothing sets @40.
struct QorPolyFace {
    static constexpr int32_t kStoredSize = 44;
    static constexpr int32_t kTypeTriangle = 0;
    static constexpr int32_t kTypeQuad = 1;
    static constexpr int32_t kGroupCount = 64;

    static constexpr uint32_t kFlagSelected = 0x1;
    // The polygon editor's face selection that the subdivider carries to the four new faces.
    static constexpr uint32_t kFlagEditSelected = 0x8;
    static constexpr uint32_t kFlagScratch = 0x100;

    int32_t type = kTypeTriangle;
    // The fourth is -1 for a triangle.
    int32_t vertices[4] = {0, 0, 0, -1};
    // The second is -1 for a triangle; a quad's two triangles cover it.
    int32_t triangles[2] = {0, -1};
    uint32_t flags = 0;
    int32_t spare = 0;
    // 0 to 63, into the surface's group table.
    int32_t group = 0;
    int32_t unused = 0;

    bool IsQuad() const { return type == kTypeQuad; }
    // Type 0, vertices a, b, c and -1, triangles (triangle, -1), flags, spare and group 0.
    void SetTriangle(int32_t a, int32_t b, int32_t c, int32_t triangle);
    // Type 1, the four vertices and both triangles, flags, spare and group 0.
    void SetQuad(int32_t a, int32_t b, int32_t c, int32_t d, int32_t triangle1, int32_t triangle2);

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
    // count records at out, or from in: count × kStoredSize bytes the caller has checked are
    // there. What a mesh's save and load use, with no per-field bounds checks.
    static uint8_t* Encode(const QorPolyFace* records, size_t count, uint8_t* out);
    static void Decode(const uint8_t* in, size_t count, std::vector<QorPolyFace>& records);
};

// Stored as 16 bytes, all i32: vertices @0, 4 | flags @8 | spare @12. Also the record of the
// surfaces' proxy segments.
struct QorPolyEdge {
    static constexpr int32_t kStoredSize = 16;
    static constexpr uint32_t kFlagSelected = 0x1;
    static constexpr uint32_t kFlagScratch = 0x100;

    int32_t vertices[2] = {0, 0};
    uint32_t flags = 0;
    int32_t spare = 0;

    // The two vertices, flags and spare 0.
    void Set(int32_t a, int32_t b);

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
    // count records at out, or from in: count × kStoredSize bytes the caller has checked are
    // there. What a mesh's save and load use, with no per-field bounds checks.
    static uint8_t* Encode(const QorPolyEdge* records, size_t count, uint8_t* out);
    static void Decode(const uint8_t* in, size_t count, std::vector<QorPolyEdge>& records);
};

// A renumbering of a mesh: for every old element of each kind its new index, or -1 when it goes,
// and the new counts. The kinds in order: vertices, triangles, faces, triangle edges, face edges.
struct QorPolyIndexMap {
    enum Kind : int { kVertices = 0, kTriangles = 1, kFaces = 2, kTriangleEdges = 3, kFaceEdges = 4, kKindCount = 5 };

    std::vector<int32_t> maps[kKindCount];
    int32_t counts[kKindCount] = {0, 0, 0, 0, 0};

    // The new index of an old element; -1 for an element outside the map.
    int32_t Map(int kind, int32_t index) const;
    void Free();
};
