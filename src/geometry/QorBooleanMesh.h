#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "geometry/QorBooleanBoxTree.h"
#include "geometry/QorBooleanEdgeMap.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class QorRandom;

// What the boolean engine keeps of a polygon vertex: the fields of the surface's vertex record,
// carried through cuts and blended at new points.
struct QorBooleanVertexData {
    static constexpr int kChannelCount = 4;

    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorVector normal;
    QorColor color{0.5f, 0.5f, 0.5f, 1.0f};
    // u, v, w and a spare per channel.
    float uvw[kChannelCount][4] = {};
    // The next vertex of its ring of coincident vertices; -1 none.
    int32_t next = -1;
    uint32_t flags = 0;
    int32_t spare = 0;

    // The blend at fraction f from a to b: position (w 1), normal normalised, colour with alpha 1,
    // channels; in no ring, flags 0.
    static QorBooleanVertexData Interpolate(const QorBooleanVertexData& a, const QorBooleanVertexData& b, double f);
};

struct QorBooleanTriangle;

struct QorBooleanVertex {
    int32_t index = 0;
    QorBooleanVertexData vertex;
    bool removed = false;
    // Filled by the optimisation only.
    std::vector<int32_t> neighbours;
    std::vector<int32_t> edges;
    std::vector<int32_t> triangles;
};

// An edge of the optimisation: lower vertex index first, up to two triangles (-1 none).
struct QorBooleanEdge {
    int32_t first = 0;
    int32_t second = 0;
    bool removed = false;
    int32_t triangles[2] = {-1, -1};
};

struct QorBooleanTriangle {
    static constexpr int32_t kFlagKept = 0x200;
    static constexpr int32_t kOperandA = 1;
    static constexpr int32_t kOperandB = 2;
    static constexpr int32_t kInside = 1;
    static constexpr int32_t kOutside = 2;
    static constexpr int32_t kTagSurface = -1;
    static constexpr int32_t kTagNeighbour = 3;

    // What a ray test reads comes first and together (one cache line, then the first corner), and
    // so does what the pair search reads (the bounds and removed).
    // 1 x, 2 y, 4 z.
    int32_t dominantAxis = 4;
    // The plane over the dominant normal component: k1, k2 for the two other axes, k3 the offset.
    double rayPlane[3] = {0.0, 0.0, 0.0};
    // The inverse 2D basis of the edges C1 - C0 and C2 - C0 on the two other axes.
    double rayBasis[4] = {0.0, 0.0, 0.0, 0.0};
    QorVector positions[3];
    QorVector minimum;
    QorVector maximum;
    bool removed = false;
    QorVector normal;
    double offset = 0.0;
    int32_t operand = 0;
    int32_t location = 0;
    int32_t flags = 0;
    int32_t faceIndex = -1;
    int32_t quadIndex = -1;
    int32_t splitTag = kTagSurface;
    // Index of the other half of the same quad; -1 none.
    int32_t partner = -1;
    int32_t corners[3] = {0, 0, 0};

    // Bounds, plane and ray data from the three positions; flags cleared. A triangle
    // whose normal cannot be normalised, or whose corners are not finite or lie beyond
    // kMaxCoordinate, is removed at once.
    void SetUp();
    // Which corner (0 to 2) is the vertex, -1 none.
    int CornerOf(int32_t vertex) const;
    // Whether the ray from o along d crosses the triangle at least 1e-7 beyond o.
    bool RayHits(const QorVector& o, const QorVector& d) const;
};

// The uniform grid over a mesh's live triangles that finds the triangles near a box or a ray.
class QorBooleanGrid {
public:
    // The total cell count never exceeds this: the cell size is enlarged until it fits.
    static constexpr int64_t kMaxCells = int64_t{1} << 20;
    static constexpr int32_t kMaxPerAxis = 256;
    static_assert(kMaxPerAxis <= 256, "a span keeps cell numbers in bytes");

    struct Range {
        int32_t lo[3];
        int32_t hi[3];
    };
    // The cells a triangle was entered into, inclusive; the counts per axis fit a byte.
    struct Span {
        uint8_t lo[3];
        uint8_t hi[3];
        bool Contains(int32_t x, int32_t y, int32_t z) const {
            return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1] && z >= lo[2] && z <= hi[2];
        }
    };

    void Clear();
    // Sizes the grid over the live triangles and notes the cells each one covers; the cells'
    // lists wait for BuildCells, as a box tree does the searching.
    void Build(const std::vector<QorBooleanTriangle>& triangles);
    // Lists each cell's triangles of the build, in index order (once; needed by ForEachInCell and
    // CountHits).
    void BuildCells();
    bool AreCellsBuilt() const { return cellsBuilt_; }
    void Insert(const QorBooleanTriangle& triangle, int32_t index);
    // False when the box lies outside the grid.
    bool GetCellRange(const QorVector& minimum, const QorVector& maximum, Range& range) const;
    // Whether a ray can meet the grid's triangles: origin and direction finite, and the ray
    // entering the grid's box within 1e6 of its origin, at t0.
    bool Enters(const QorVector& origin, const QorVector& direction, double& t0) const;
    // Counts the triangles (among the mesh's) that the ray crosses, each once. Reads nothing but
    // the grid and the triangles, so rays may be cast from several threads at once.
    int32_t CountHits(const std::vector<QorBooleanTriangle>& triangles, const QorVector& origin,
                      const QorVector& direction) const;
    // The cells of an entered triangle. A walk or a box of cells meets them as one block, so a
    // visitor can tell the first cell where it meets a triangle without marking the triangle.
    const Span& GetSpan(int32_t index) const { return spans_[static_cast<size_t>(index)]; }
    // Whether any triangle was entered after the build.
    bool HasLateEntries() const { return !late_.empty(); }
    // Whether the triangle was entered, at the build (live then) or after it.
    bool IsEntered(int32_t index) const {
        return static_cast<size_t>(index) < spans_.size() && spans_[static_cast<size_t>(index)].lo[0] != 255;
    }

    // Calls visit(index) for the cell's triangles in the order they were entered, until it returns
    // false; false when it did.
    template <typename Visit> bool ForEachInCell(int32_t x, int32_t y, int32_t z, Visit&& visit) const {
        const auto cell = static_cast<size_t>(z + n_[2] * (y + n_[1] * x));
        if (!cellsBuilt_)
            return true;
        for (size_t i = starts_[cell], end = starts_[cell + 1]; i < end; ++i)
            if (!visit(items_[i]))
                return false;
        if (!late_.empty())
            for (int32_t index : late_[cell])
                if (!visit(index))
                    return false;
        return true;
    }
    // Whether any triangle was entered into the cell: a bit per cell, so that a walk through empty
    // space reads a small array instead of the cells' starts.
    bool IsOccupied(int32_t x, int32_t y, int32_t z) const {
        const auto cell = static_cast<size_t>(z + n_[2] * (y + n_[1] * x));
        return (occupied_[cell >> 6] >> (cell & 63)) & 1U;
    }
    int32_t GetCount(int axis) const { return n_[axis]; }
    double GetCellSize(int axis) const { return size_[axis]; }
    const QorVector& GetMinimum() const { return minimum_; }
    const QorVector& GetMaximum() const { return maximum_; }
    int64_t GetTotalCells() const { return cellCount_; }

private:
    struct CellSpan {
        int32_t lo[3];
        int32_t hi[3];
    };
    CellSpan SpanOf(const QorBooleanTriangle& triangle) const;
    static Span Compact(const CellSpan& span);
    // Contains no cell: a cell number is below 255 or a span starting at 255 ends there.
    static constexpr Span kNotEntered = {{255, 255, 255}, {0, 0, 0}};

    int32_t n_[3] = {0, 0, 0};
    double size_[3] = {1.0, 1.0, 1.0};
    QorVector minimum_;
    QorVector maximum_;
    int64_t cellCount_ = 0;
    // The triangles of the build, cell by cell: cell c holds items_[starts_[c]] up to starts_[c + 1].
    // One array instead of a list per cell: a build enters each triangle into 27 cells or more.
    std::vector<size_t> starts_;
    std::vector<int32_t> items_;
    // Triangles entered after the build, per cell; empty until the first.
    std::vector<std::vector<int32_t>> late_;
    // Per triangle index; meaningful for entered triangles only.
    std::vector<Span> spans_;
    std::vector<uint64_t> occupied_;
    // The triangle count at the build: later indices were entered one by one.
    size_t builtCount_ = 0;
    bool cellsBuilt_ = false;
};

// A finished boolean part as plain records, for the scene side to turn into a polygonal surface:
// every vertex of the mesh, and the kept triangles with the faces over them.
struct QorBooleanSurfaceData {
    struct Face {
        bool quad = false;
        int32_t vertices[4] = {0, 0, 0, -1};
        int32_t triangles[2] = {0, -1};
    };
    std::vector<QorBooleanVertexData> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<Face> faces;
};

// The boolean engine's working mesh: a triangle soup in world space whose triangles carry what the
// intersection, the ray casting and the re-meshing need. Nothing is ever deleted while the engine
// works: records are marked removed and every pass skips them.
class QorBooleanMesh {
public:
    // Coordinates beyond this are refused at set-up: the epsilon tests lose all meaning there.
    static constexpr double kMaxCoordinate = 1e12;

    QorBooleanMesh() = default;
    // Every vertex (its data only) and every live triangle; no edges and no grid.
    QorBooleanMesh(const QorBooleanMesh& other);
    QorBooleanMesh& operator=(const QorBooleanMesh&) = delete;

    int32_t AddVertex(const QorBooleanVertexData& vertex);
    // Appends, entering it into the grid when the grid is built and into the edge map when one is
    // kept. The index of the new triangle.
    int32_t AddTriangle(const QorBooleanTriangle& triangle);
    int32_t AddTriangle(int32_t c0, int32_t c1, int32_t c2, int32_t splitTag, int32_t faceIndex);

    int32_t GetVertexCount(bool onlyLive = false) const;
    int32_t GetTriangleCount(bool onlyLive = false) const;
    QorBooleanVertex& GetVertex(int32_t i) { return vertices_[static_cast<size_t>(i)]; }
    const QorBooleanVertex& GetVertex(int32_t i) const { return vertices_[static_cast<size_t>(i)]; }
    QorBooleanTriangle& GetTriangle(int32_t i) { return triangles_[static_cast<size_t>(i)]; }
    const QorBooleanTriangle& GetTriangle(int32_t i) const { return triangles_[static_cast<size_t>(i)]; }
    std::vector<QorBooleanTriangle>& GetTriangles() { return triangles_; }
    std::vector<QorBooleanEdge>& GetEdges() { return edges_; }
    const std::vector<QorBooleanEdge>& GetEdges() const { return edges_; }

    bool IsGridBuilt() const { return gridBuilt_; }
    const QorBooleanGrid& GetGrid() const { return grid_; }
    // The box tree over the triangles the grid holds, made on first use after the grid changed:
    // rays counted through it meet what the grid's walk meets, and a box search through it finds
    // every triangle the grid's cells around the box hold that the box can touch.
    const QorBooleanBoxTree& GetRayTree();
    // Marks the grid built and builds it over the live triangles.
    void BuildGrid();

    // --- Cutting ---

    // Cuts this mesh by the triangles of the other (which must have its grid), so that afterwards
    // no triangle crosses the other surface, within the engine's tolerances and its budget of
    // pieces (kCutBudgetFactor times the starting count, plus kCutBudgetExtra).
    void SplitByMesh(QorBooleanMesh& other);
    bool SplitTriangle(int32_t triangle, const QorVector& point, const QorVector& direction, const double a[2],
                       const double b[2]);
    // Puts into this mesh's cut curve the vertices of the other's cut curve that lie inside one of
    // its cut edges: each side of a cut only sees the other operand's own edges, and a curve vertex
    // that only one side has would leave a crack between the two parts.
    void ShareCutVertices(const QorBooleanMesh& other);
    // Splits every live triangle with the edge (a', b') of the rings of a and b at vertex c.
    void SplitEdgeNeighbours(int32_t a, int32_t b, int32_t c);
    // Whether the budget ran out in the last SplitByMesh.
    bool IsCutBudgetExhausted() const { return budgetExhausted_; }

    // --- Classification and result ---

    // Sets every live triangle's location against the other operand (with its grid) by casting
    // three rays from its centre, the two jittered ones drawn from the generator. When the other
    // operand is closed, one side of a crossing ray's count is the same all over a region of
    // triangles joined through corners the cutting never touched: such a region is settled by
    // the rays of a sample of its triangles when they all agree, and cast triangle by triangle
    // when they do not. A triangle cast gets the rays it would have got with every one cast.
    void Classify(QorBooleanMesh& other, QorRandom& random);
    // Whether every edge of the live triangles is used an even number of times, the vertices of a
    // ring taken as one: then a ray's count of crossings changes side only where it meets the surface.
    bool IsClosed() const;
    // Sets flag 0x200 on the live triangles that the operation code keeps, clears it on the rest.
    void SelectByOperation(int32_t code);
    // The kept part as plain records, after the optimisation when asked.
    QorBooleanSurfaceData ToSurfaceData(bool flip, bool optimise, double threshold) const;

    // --- Optimisation ---

    void Optimize(double threshold);

    static constexpr int32_t kCutBudgetFactor = 4;
    static constexpr int32_t kCutBudgetExtra = 1 << 16;

private:
    struct PairHash {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key ^ (key >> 29)); }
    };
    static uint64_t EdgeKey(int32_t a, int32_t b);
    QorBooleanSurfaceData WriteSurfaceData(bool flip) const;
    void IndexTriangleEdges(int32_t triangle);
    void ReplaceTriangle(int32_t triangle, int32_t c0, int32_t c1, int32_t c2, int32_t splitTag);

    // Optimisation steps (QorBooleanOptimise.cpp).
    void BuildEdges();
    void BuildAdjacency();
    int32_t FindEdge(int32_t a, int32_t b) const;
    bool VertexRule(int32_t v, double threshold);
    bool RuleBorder(int32_t v, double threshold);
    bool RuleValence3(int32_t v);
    bool RuleValence4(int32_t v);
    bool RuleValence5(int32_t v);
    bool RuleSliver(int32_t t, double threshold);
    bool WalkFan(int32_t v, int32_t count, std::vector<int32_t>& ring, std::vector<int32_t>& fan) const;
    bool IsFlat(const std::vector<int32_t>& fan, bool needPositive) const;
    bool SideTest(int32_t n0Triangle, int32_t p, int32_t q, int32_t r1, int32_t r2) const;
    bool AllCut(const std::vector<int32_t>& fan) const;
    void SetCorner(int32_t triangle, int32_t from, int32_t to);
    void RemoveTriangleRecord(int32_t triangle);
    int32_t StoreEdge(const QorBooleanEdge& edge);
    void Retopologise(int32_t v, const std::vector<int32_t>& ring, const std::vector<int32_t>& changed);

    // A deque, so that references to vertices stay valid while the mesh grows.
    std::deque<QorBooleanVertex> vertices_;
    std::vector<QorBooleanEdge> edges_;
    std::vector<QorBooleanTriangle> triangles_;
    bool gridBuilt_ = false;
    QorBooleanGrid grid_;
    bool rayTreeFresh_ = false;
    QorBooleanBoxTree rayTree_;
    // Edge (lower, higher vertex) to the triangles that were made with it, kept while cutting so
    // that a neighbour split finds its triangles without walking the whole mesh.
    bool edgeMapActive_ = false;
    QorBooleanEdgeMap edgeMap_;
    // While cutting: the live triangles present when it began, listed per corner (vertices below
    // firstCutVertex_) in index order; the edge map then holds only the triangles added since. A
    // few indices per corner instead of every edge of the mesh in the map.
    int32_t cornerListed_ = 0;
    std::vector<int32_t> cornerStarts_;
    std::vector<int32_t> cornerTriangles_;
    bool budgetExhausted_ = false;
    // Vertices from this index on were made by cutting; until a cut, every vertex counts as made by
    // one, so a mesh classified without cutting has each triangle cast on its own.
    int32_t firstCutVertex_ = 0;
    // Per vertex before firstCutVertex_: 1 when it is a corner of a triangle the cutting crossed.
    std::vector<uint8_t> nearCut_;
    // The optimisation's edge table: nine slots per triangle, open addressing, edge indices.
    std::vector<int32_t> edgeTable_;
};
