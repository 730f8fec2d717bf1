#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorSurfaceNURBS;

// Where a texture channel puts a patch: u = origin u + s·S.x + t·T.x, v = origin v + s·S.y + t·T.y
// for the patch parameters s, t in 0 to 1. Stored as 80 bytes: origin u, origin v, S, T (f64).
struct QorNURBSPlacement {
    static constexpr int32_t kStoredSize = 80;

    double originU = 0.0;
    double originV = 0.0;
    QorVector directionS{1.0, 0.0, 0.0, 0.0};
    QorVector directionT{0.0, 1.0, 0.0, 0.0};

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
};

// One rational B-spline patch of a NURBS surface: a grid of indices into the surface's shared
// control points (nu rows in U, nv columns in V), a degree and knot type per direction, the sampled
// grid of points and normals that the views draw, four texture placements, the orientation of its
// normals and the editor's flags.
//
// Per direction with n control points and degree p there are nb = n basis functions (open and
// clamped knots) or n + p (closed knots, the indices wrapping around), and nb + p + 1 knots.
//
// Chunk 0x2321, 373 + 4 nu nv bytes: header | degree U, knot type U, nu, knot count U, degree V,
// knot type V, nv, knot count V i32 | 4 placements | level i32 @360 | flip u8 @364 | selection
// flags i32 @365 | display flags i32 @369 | the grid, row by row, i32 @373. Knots and samples are
// rebuilt on loading, not stored.
class QorNURBSPatch {
public:
    static constexpr uint16_t kChunkTag = 0x2321;
    static constexpr int32_t kFixedSize = 373;
    static constexpr int kPlacementCount = 4;

    enum KnotType : int32_t { kUniformKnots = 0, kClampedKnots = 1, kClosedKnots = 2 };

    static constexpr uint32_t kFlagSelected = 0x4;

    // Levels are held to 1 .. kMaxLevel, and a sample grid to kMaxSamples samples (the level is
    // lowered until it fits), so that no level or grid size from a file can exhaust memory.
    static constexpr int32_t kMaxLevel = 256;
    static constexpr int64_t kMaxSamples = int64_t{1} << 20;
    // Loading refuses higher degrees.
    static constexpr int32_t kMaxDegree = 255;

    // Degree 3 and clamped knots in both directions, level 1, no grid, no samples, default
    // placements, flip 0, flags 0.
    explicit QorNURBSPatch(QorSurfaceNURBS* owner);
    QorNURBSPatch(const QorNURBSPatch&) = delete;
    QorNURBSPatch& operator=(const QorNURBSPatch&) = delete;
    virtual ~QorNURBSPatch();

    // Every field except the owner.
    virtual void CopyFrom(const QorNURBSPatch& other);
    // A new patch of the same owner that has copied this one.
    virtual QorNURBSPatch* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Otherwise the grid is filled,
    // the knots rebuilt and the patch tessellated at the stored level. Damage fails with
    // QOR_LOAD_FAILED and leaves the patch as it was: a length that disagrees with nu and nv, a
    // negative size, a degree outside 0 .. kMaxDegree, an unknown knot type, or a grid index that
    // names no control point of the owner.
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    // Sample points as points and sample normals as directions; the normals are not normalised
    // again (a non-uniform scale skews them until the next Tessellate).
    virtual void Transform(const QorMatrix& matrix);

    // A grid of nu × nv indices (0). Either size below 1, or a grid beyond 2^28 indices, leaves an
    // empty grid with nu = nv = 0 and answers false.
    bool AllocateControlGrid(int32_t nu, int32_t nv);
    // grid[u mod nu][v mod nv]; -1 for an empty grid.
    int32_t GetControlIndex(int32_t u, int32_t v) const;
    // False, writing nothing, outside the grid.
    bool SetControlIndex(int32_t u, int32_t v, int32_t index);

    // The knot vectors from the degrees, knot types and control counts: open and closed knots 0,
    // 1, 2, ...; clamped knots p + 1 zeros, rising by 1, the last value repeated p + 1 times (0
    // when there are no more points than the degree). An unknown knot type builds open knots.
    void BuildKnotsU();
    void BuildKnotsV();
    void BuildKnots();
    // Samples the patch at level (rows = level (nu - 1) + 1, plus level when U is closed; columns
    // alike) into its own grid of points and normals, and stores the level. A patch that cannot be
    // sampled (empty grid, knots not built for its sizes, an index naming no control point, no
    // owner) gets no samples.
    void Tessellate(int32_t level);
    // The same sampling with a level per direction into the caller's arrays; false (arrays empty)
    // when the patch cannot be sampled.
    bool Sample(int32_t levelU, int32_t levelV, std::vector<QorVector>& points, std::vector<QorVector>& normals,
                int32_t& rows, int32_t& columns) const;
    // The sample count of a direction at a level: level (n - 1) + 1, plus level when closed.
    static int64_t GetSampleCount(int32_t n, int32_t knotType, int32_t level);

    // --- Fields ---

    QorSurfaceNURBS* GetOwner() const { return owner_; }
    void SetOwner(QorSurfaceNURBS* owner) { owner_ = owner; }
    int32_t GetNU() const { return nu_; }
    int32_t GetNV() const { return nv_; }
    int32_t GetDegreeU() const { return degreeU_; }
    void SetDegreeU(int32_t degree) { degreeU_ = degree; }
    int32_t GetDegreeV() const { return degreeV_; }
    void SetDegreeV(int32_t degree) { degreeV_ = degree; }
    int32_t GetKnotTypeU() const { return knotTypeU_; }
    void SetKnotTypeU(int32_t type) { knotTypeU_ = type; }
    int32_t GetKnotTypeV() const { return knotTypeV_; }
    void SetKnotTypeV(int32_t type) { knotTypeV_ = type; }
    const std::vector<double>& GetKnotsU() const { return knotsU_; }
    const std::vector<double>& GetKnotsV() const { return knotsV_; }
    int32_t GetKnotCountU() const { return static_cast<int32_t>(knotsU_.size()); }
    int32_t GetKnotCountV() const { return static_cast<int32_t>(knotsV_.size()); }
    int32_t GetLevel() const { return level_; }
    int32_t GetRows() const { return rows_; }
    int32_t GetColumns() const { return columns_; }
    // Row by row; null outside the grid.
    const QorVector* GetSamplePoint(int32_t row, int32_t column) const;
    const QorVector* GetSampleNormal(int32_t row, int32_t column) const;
    const std::vector<QorVector>& GetSamplePoints() const { return samplePoints_; }
    const std::vector<QorVector>& GetSampleNormals() const { return sampleNormals_; }
    // Channel 0 .. 3; null outside.
    QorNURBSPlacement* GetPlacement(int channel);
    const QorNURBSPlacement* GetPlacement(int channel) const;
    uint8_t GetFlip() const { return flip_; }
    void SetFlip(uint8_t flip) { flip_ = flip; }
    int32_t GetSelectionFlags() const { return selectionFlags_; }
    void SetSelectionFlags(int32_t flags) { selectionFlags_ = flags; }
    int32_t GetDisplayFlags() const { return displayFlags_; }
    void SetDisplayFlags(int32_t flags) { displayFlags_ = flags; }

private:
    QorSurfaceNURBS* owner_;
    std::vector<int32_t> grid_;
    std::vector<QorVector> samplePoints_;
    std::vector<QorVector> sampleNormals_;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    int32_t level_ = 1;
    int32_t degreeU_ = 3;
    int32_t knotTypeU_ = kClampedKnots;
    int32_t nu_ = 0;
    std::vector<double> knotsU_;
    int32_t degreeV_ = 3;
    int32_t knotTypeV_ = kClampedKnots;
    int32_t nv_ = 0;
    std::vector<double> knotsV_;
    QorNURBSPlacement placements_[kPlacementCount];
    uint8_t flip_ = 0;
    int32_t selectionFlags_ = 0;
    int32_t displayFlags_ = 0;
};
