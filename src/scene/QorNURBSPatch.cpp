/*
 * Turns a grid of control point indices into rows and columns of surface points and normals, using
 * rational B-spline basis functions in two directions. The grid holds only indices; positions and
 * weights are read from the owning surface on each sampling. The order of work is grid, then
 * knots, then samples: AllocateControlGrid and SetControlIndex lay out the grid, BuildKnots
 * derives the knots from counts, degrees and types, and Tessellate fills the sample cache through
 * Sample. Changing an earlier stage does not refresh the later ones. A chunk stores the settings
 * and the grid but neither knots nor samples, so Load runs the later stages again.
 */
#include "scene/QorNURBSPatch.h"

#include "core/QorChunkValues.h"
#include "scene/QorCurveAlgorithms.h"
#include "scene/QorSurfaceNURBS.h"

#include <algorithm>
#include <cmath>

namespace {

// Four bytes for each of 2^28 cells make 2^30, so the grid's share of the chunk size stays within
// the 32-bit integer GetSaveSize returns.
constexpr int64_t kMaxGrid = int64_t{1} << 28;
// The clamped-parameter correction leaves the ends of the range alone.
constexpr double kCorrectionMargin = 1e-7;
constexpr int kCorrectionSteps = 12;
// Below this total weight a sample is taken as the origin.
constexpr double kNURBSPatchWeightEpsilon = 1e-14;

bool NURBSPatchKnownKnotType(int32_t type) {
    return type == QorNURBSPatch::kUniformKnots || type == QorNURBSPatch::kClampedKnots ||
           type == QorNURBSPatch::kClosedKnots;
}

// nb: n for open and clamped knots, n + p for closed ones.
int64_t NURBSPatchBasisCount(int32_t n, int32_t p, int32_t type) {
    // A closed direction uses its first p points a second time: 4 points of degree 2 give 6 basis
    // functions, the last two belonging to points 0 and 1 again.
    return type == QorNURBSPatch::kClosedKnots ? int64_t{n} + p : int64_t{n};
}

// Knots are whole numbers. With n = 4 and p = 2, clamped knots are 0 0 0 1 2 2 2, uniform ones 0
// to 6 and closed ones 0 to 8. Counts or degrees out of range give an empty vector, which
// NURBSPatchDirection::Set later refuses.
std::vector<double> MakeKnots(int32_t n, int32_t p, int32_t type) {
    if (n < 1 || p < 0 || p > QorNURBSPatch::kMaxDegree)
        return {};
    const int64_t nb = NURBSPatchBasisCount(n, p, type);
    const int64_t count = nb + p + 1;
    std::vector<double> knots(static_cast<size_t>(count));
    // Kept at 0 or above when the degree exceeds the number of points, because std::clamp needs
    // its upper bound no lower than its lower one.
    const int64_t last = std::max<int64_t>(nb - p, 0);
    for (int64_t i = 0; i < count; ++i) {
        knots[static_cast<size_t>(i)] = type == QorNURBSPatch::kClampedKnots
                                            ? static_cast<double>(std::clamp<int64_t>(i - p, 0, last))
                                            : static_cast<double>(i);
    }
    return knots;
}

// One direction of a patch as the sampler sees it.
struct NURBSPatchDirection {
    int32_t n = 0;
    int32_t p = 0;
    int32_t type = 0;
    int32_t nb = 0;
    const std::vector<double>* knots = nullptr;

    // Keeps a pointer to the knots, so the vector must outlive this object and stay unchanged. The
    // size check catches knots left from an earlier count, degree or type, and without it Last and
    // Basis could read past the end.
    bool Set(int32_t n_, int32_t p_, int32_t type_, const std::vector<double>& knots_) {
        n = n_;
        p = p_;
        type = type_;
        knots = &knots_;
        const int64_t basis = NURBSPatchBasisCount(n, p, type);
        if (n < 1 || p < 0 || basis < 1 || static_cast<int64_t>(knots_.size()) != basis + p + 1)
            return false;
        nb = static_cast<int32_t>(basis);
        return true;
    }

    double Last() const { return (*knots)[static_cast<size_t>(nb + p)]; }

    void Basis(double x, double* out) const {
        // One basis function is 1 everywhere: a single row of points is a curve.
        if (nb == 1) {
            out[0] = 1.0;
            return;
        }
        QorCurveAlgorithms().BasisFunctions(knots->data(), nb, p + 1, x, out);
    }

    // The parameter of sample i of count: clamped directions run over 0 .. the last knot, the
    // others over p .. nb; clamped ones are corrected so that samples follow the control points.
    double Parameter(int64_t i, int64_t count, std::vector<double>& scratch) const {
        const bool clamped = type == QorNURBSPatch::kClampedKnots;
        const double start = clamped ? 0.0 : p;
        const double range = clamped ? Last() : static_cast<double>(nb - p);
        // With 4 points of degree 2, uniform knots are sampled over 2 to 4 and closed ones over 2
        // to 6, the part where a full set of p + 1 basis functions is at work. A single sample
        // sits at the start, which avoids dividing by zero.
        const double x = count > 1 ? start + static_cast<double>(i) * range / static_cast<double>(count - 1) : start;
        if (!clamped || n < 2)
            return x;
        const double T = Last();
        if (!(x >= kCorrectionMargin && x <= T - kCorrectionMargin))
            return x;
        // Bisection for the t at which control values spread evenly over 0 to T blend to x. With 4
        // points, degree 2, T = 2 and x = 0.5, t goes 1, 0.5, 0.25, 0.375 and on towards about
        // 0.419. The twelfth step is T / 8192, which bounds the precision.
        double t = T / 2.0;
        double step = T / 4.0;
        scratch.resize(static_cast<size_t>(nb));
        for (int k = 0; k < kCorrectionSteps; ++k) {
            Basis(t, scratch.data());
            double f = 0.0;
            // Point j stands for the value T * j / (n - 1), so for 4 points and T = 2 the values
            // are 0, 2/3, 4/3 and 2. They rise with j, so f rises with t and comparing it with x
            // tells which way to step.
            for (int j = 0; j < n; ++j)
                f += scratch[static_cast<size_t>(j)] * T * j / (n - 1);
            if (f == x)
                break;
            t += f < x ? step : -step;
            step /= 2.0;
        }
        return t;
    }
};

// The non-zero basis values of one sample row or column.
struct SparseBasis {
    std::vector<int32_t> index;
    std::vector<double> value;
};

// Basis values depend on one direction only, so each row and each column is evaluated once here
// instead of once per sample. At most p + 1 functions are non-zero at a parameter, and dropping
// the rest keeps the inner loops of Sample short.
std::vector<SparseBasis> BasisTable(const NURBSPatchDirection& d, int64_t count) {
    std::vector<SparseBasis> table(static_cast<size_t>(count));
    std::vector<double> full(static_cast<size_t>(d.nb));
    std::vector<double> scratch;
    for (int64_t i = 0; i < count; ++i) {
        d.Basis(d.Parameter(i, count, scratch), full.data());
        SparseBasis& entry = table[static_cast<size_t>(i)];
        for (int32_t b = 0; b < d.nb; ++b) {
            if (full[static_cast<size_t>(b)] != 0.0) {
                entry.index.push_back(b);
                entry.value.push_back(full[static_cast<size_t>(b)]);
            }
        }
    }
    return table;
}

} // namespace

int QorNURBSPlacement::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteDouble(buffer, offset, originU);
    offset = QorChunk::WriteDouble(buffer, offset, originV);
    offset = QorChunk::WriteVector(buffer, offset, directionS);
    return QorChunk::WriteVector(buffer, offset, directionT);
}

// Fills a temporary and assigns it only when the final offset is not negative, so a failed read
// leaves this placement as it was. The offset is tested once, at the end, which relies on a
// failure carrying through the later reads.
int QorNURBSPlacement::Load(const QorLoadBuffer& buffer, int offset) {
    QorNURBSPlacement read;
    offset = QorChunk::ReadDouble(buffer, offset, read.originU);
    offset = QorChunk::ReadDouble(buffer, offset, read.originV);
    offset = QorChunk::ReadVector(buffer, offset, read.directionS);
    offset = QorChunk::ReadVector(buffer, offset, read.directionT);
    if (offset >= 0)
        *this = read;
    return offset;
}

// The owner is referred to, not owned. It may be null: Sample then returns false and Load refuses
// any grid that has cells.
QorNURBSPatch::QorNURBSPatch(QorSurfaceNURBS* owner) : owner_(owner) {}

QorNURBSPatch::~QorNURBSPatch() = default;

// Copies everything but owner_. The copied indices therefore refer to the control points of this
// patch's own owner, which needs matching points before the next sampling.
void QorNURBSPatch::CopyFrom(const QorNURBSPatch& other) {
    if (&other == this)
        return;
    grid_ = other.grid_;
    samplePoints_ = other.samplePoints_;
    sampleNormals_ = other.sampleNormals_;
    rows_ = other.rows_;
    columns_ = other.columns_;
    level_ = other.level_;
    degreeU_ = other.degreeU_;
    knotTypeU_ = other.knotTypeU_;
    nu_ = other.nu_;
    knotsU_ = other.knotsU_;
    degreeV_ = other.degreeV_;
    knotTypeV_ = other.knotTypeV_;
    nv_ = other.nv_;
    knotsV_ = other.knotsV_;
    for (int k = 0; k < kPlacementCount; ++k)
        placements_[k] = other.placements_[k];
    flip_ = other.flip_;
    selectionFlags_ = other.selectionFlags_;
    displayFlags_ = other.displayFlags_;
}

// The copy refers to the same owner and belongs to the caller.
QorNURBSPatch* QorNURBSPatch::Clone() const {
    auto* copy = new QorNURBSPatch(owner_);
    copy->CopyFrom(*this);
    return copy;
}

// Each grid cell adds four bytes, so a 2 by 3 grid adds 24. Load compares the chunk length with
// this same sum, so a field added to Save has to be counted in kFixedSize too.
int32_t QorNURBSPatch::GetSaveSize(int flags) const {
    return kFixedSize + 4 * static_cast<int32_t>(grid_.size());
}

int QorNURBSPatch::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorNURBSPatch::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, degreeU_);
    offset = QorChunk::WriteInt32(buffer, offset, knotTypeU_);
    offset = QorChunk::WriteInt32(buffer, offset, nu_);
    offset = QorChunk::WriteInt32(buffer, offset, GetKnotCountU());
    offset = QorChunk::WriteInt32(buffer, offset, degreeV_);
    offset = QorChunk::WriteInt32(buffer, offset, knotTypeV_);
    offset = QorChunk::WriteInt32(buffer, offset, nv_);
    offset = QorChunk::WriteInt32(buffer, offset, GetKnotCountV());
    for (const QorNURBSPlacement& placement : placements_)
        offset = placement.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, level_);
    offset = QorChunk::WriteUInt8(buffer, offset, flip_);
    offset = QorChunk::WriteInt32(buffer, offset, selectionFlags_);
    offset = QorChunk::WriteInt32(buffer, offset, displayFlags_);
    for (int32_t index : grid_)
        offset = QorChunk::WriteInt32(buffer, offset, index);
    return offset;
}

// Reads into locals and checks them before touching a member, so a refused chunk leaves the patch
// unchanged. The owner's control points must be in place first, since indices are checked against
// their count.
int QorNURBSPatch::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;

    int32_t degreeU = 0, typeU = 0, nu = 0, knotCountU = 0, degreeV = 0, typeV = 0, nv = 0, knotCountV = 0;
    next = QorChunk::ReadInt32(chunk, next, degreeU);
    next = QorChunk::ReadInt32(chunk, next, typeU);
    next = QorChunk::ReadInt32(chunk, next, nu);
    next = QorChunk::ReadInt32(chunk, next, knotCountU);
    next = QorChunk::ReadInt32(chunk, next, degreeV);
    next = QorChunk::ReadInt32(chunk, next, typeV);
    next = QorChunk::ReadInt32(chunk, next, nv);
    next = QorChunk::ReadInt32(chunk, next, knotCountV);
    QorNURBSPlacement placements[kPlacementCount];
    for (QorNURBSPlacement& placement : placements)
        next = placement.Load(chunk, next);
    int32_t level = 0, selectionFlags = 0, displayFlags = 0;
    uint8_t flip = 0;
    next = QorChunk::ReadInt32(chunk, next, level);
    next = QorChunk::ReadUInt8(chunk, next, flip);
    next = QorChunk::ReadInt32(chunk, next, selectionFlags);
    next = QorChunk::ReadInt32(chunk, next, displayFlags);
    if (next < 0 || nu < 0 || nv < 0 || degreeU < 0 || degreeU > kMaxDegree || degreeV < 0 || degreeV > kMaxDegree ||
        !NURBSPatchKnownKnotType(typeU) || !NURBSPatchKnownKnotType(typeV))
        return QOR_LOAD_FAILED;
    // The grid fills the rest of the chunk exactly.
    const int64_t cells = int64_t{nu} * nv;
    // Checked before the grid is allocated, so a damaged count cannot ask for a huge block. A 4 by
    // 3 grid must leave exactly 48 bytes after the fixed part.
    if (cells > kMaxGrid || kFixedSize + 4 * cells != header.length)
        return QOR_LOAD_FAILED;
    std::vector<int32_t> grid(static_cast<size_t>(cells));
    const int32_t pointCount = owner_ != nullptr ? owner_->GetControlPointCount() : 0;
    for (int32_t& index : grid) {
        next = QorChunk::ReadInt32(chunk, next, index);
        if (next < 0 || index < 0 || index >= pointCount)
            return QOR_LOAD_FAILED;
    }

    degreeU_ = degreeU;
    knotTypeU_ = typeU;
    degreeV_ = degreeV;
    knotTypeV_ = typeV;
    for (int k = 0; k < kPlacementCount; ++k)
        placements_[k] = placements[k];
    flip_ = flip;
    selectionFlags_ = selectionFlags;
    displayFlags_ = displayFlags;
    // A grid with a zero count fails here and leaves the patch 0 by 0. The load still succeeds,
    // with no knots and no samples.
    if (AllocateControlGrid(nu, nv))
        grid_ = std::move(grid);
    // Knots need the counts, degrees and types set above, and Tessellate needs the knots, so these
    // two calls come last and in this order.
    BuildKnots();
    Tessellate(level);
    return header.end;
}

// Moves the cached samples only. The control points stay with the owner, and the next Tessellate
// replaces these samples with ones computed from them.
void QorNURBSPatch::Transform(const QorMatrix& matrix) {
    for (QorVector& point : samplePoints_)
        point = QorMatrix::Transform(matrix, point);
    for (QorVector& normal : sampleNormals_)
        normal = QorMatrix::Transform(matrix, normal);
}

// Every cell starts at control point 0, to be filled through SetControlIndex. Knots and samples
// keep their old state, so BuildKnots and Tessellate have to follow. A refused size leaves an
// empty 0 by 0 grid.
bool QorNURBSPatch::AllocateControlGrid(int32_t nu, int32_t nv) {
    grid_.clear();
    if (nu < 1 || nv < 1 || int64_t{nu} * nv > kMaxGrid) {
        nu_ = 0;
        nv_ = 0;
        return false;
    }
    nu_ = nu;
    nv_ = nv;
    grid_.assign(static_cast<size_t>(int64_t{nu} * nv), 0);
    return true;
}

int32_t QorNURBSPatch::GetControlIndex(int32_t u, int32_t v) const {
    if (nu_ < 1 || nv_ < 1)
        return -1;
    // The remainder of a negative number is negative in C++, hence the second addition: with 4
    // rows, -1 becomes 3 and 5 becomes 1. Sample relies on this wrapping for the repeated points
    // of closed directions.
    const int32_t row = ((u % nu_) + nu_) % nu_;
    const int32_t column = ((v % nv_) + nv_) % nv_;
    return grid_[static_cast<size_t>(row) * static_cast<size_t>(nv_) + static_cast<size_t>(column)];
}

// Unlike GetControlIndex this does not wrap. The index itself is not compared with the owner's
// points here; Sample does that before using it.
bool QorNURBSPatch::SetControlIndex(int32_t u, int32_t v, int32_t index) {
    if (u < 0 || u >= nu_ || v < 0 || v >= nv_)
        return false;
    grid_[static_cast<size_t>(u) * static_cast<size_t>(nv_) + static_cast<size_t>(v)] = index;
    return true;
}

void QorNURBSPatch::BuildKnotsU() {
    knotsU_ = MakeKnots(nu_, degreeU_, knotTypeU_);
}

void QorNURBSPatch::BuildKnotsV() {
    knotsV_ = MakeKnots(nv_, degreeV_, knotTypeV_);
}

void QorNURBSPatch::BuildKnots() {
    BuildKnotsU();
    BuildKnotsV();
}

// When Sample fails, the cache is left empty with zero rows and columns, and the sample getters
// return null. level_ keeps the clamped request even when Sample lowers its own levels to limit
// the sample count.
void QorNURBSPatch::Tessellate(int32_t level) {
    level_ = std::clamp(level, 1, kMaxLevel);
    Sample(level_, level_, samplePoints_, sampleNormals_, rows_, columns_);
}

// Each span between neighbouring points gets level steps, plus one closing sample. For 4 points at
// level 3 that is 10 samples, or 13 when closed, where one more span leads back to the start.
int64_t QorNURBSPatch::GetSampleCount(int32_t n, int32_t knotType, int32_t level) {
    if (n < 1 || level < 1)
        return 0;
    return int64_t{level} * (n - 1) + 1 + (knotType == kClosedKnots ? level : 0);
}

bool QorNURBSPatch::Sample(int32_t levelU, int32_t levelV, std::vector<QorVector>& points,
                           std::vector<QorVector>& normals, int32_t& rows, int32_t& columns) const {
    // Cleared first so that each failing return leaves empty results. Tessellate passes the
    // patch's own cache members as outputs, so nothing below may read those members as input.
    points.clear();
    normals.clear();
    rows = 0;
    columns = 0;
    NURBSPatchDirection u;
    NURBSPatchDirection v;
    if (owner_ == nullptr || !u.Set(nu_, degreeU_, knotTypeU_, knotsU_) || !v.Set(nv_, degreeV_, knotTypeV_, knotsV_))
        return false;
    const std::vector<QorControlPoint>& controls = owner_->GetControlPoints();
    // The owner's points can change after the grid was set, so every index is checked on each
    // sampling. The pointers collected below depend on it.
    for (int32_t index : grid_) {
        if (index < 0 || index >= static_cast<int32_t>(controls.size()))
            return false;
    }

    levelU = std::clamp(levelU, 1, kMaxLevel);
    levelV = std::clamp(levelV, 1, kMaxLevel);
    int64_t rowCount = GetSampleCount(nu_, knotTypeU_, levelU);
    int64_t columnCount = GetSampleCount(nv_, knotTypeV_, levelV);
    // Lowers the finer direction first, and U on a tie: 3 and 3 become 2 and 3, then 2 and 2. At 1
    // and 1 the loop ends whatever the count.
    while (rowCount * columnCount > kMaxSamples && (levelU > 1 || levelV > 1)) {
        if (levelU >= levelV)
            --levelU;
        else
            --levelV;
        rowCount = GetSampleCount(nu_, knotTypeU_, levelU);
        columnCount = GetSampleCount(nv_, knotTypeV_, levelV);
    }
    const std::vector<SparseBasis> basisU = BasisTable(u, rowCount);
    const std::vector<SparseBasis> basisV = BasisTable(v, columnCount);

    // The control point of every basis pair, the indices wrapping around closed directions.
    std::vector<const QorControlPoint*> control(static_cast<size_t>(u.nb) * static_cast<size_t>(v.nb));
    for (int32_t i = 0; i < u.nb; ++i)
        for (int32_t j = 0; j < v.nb; ++j)
            control[static_cast<size_t>(i) * static_cast<size_t>(v.nb) + static_cast<size_t>(j)] =
                &controls[static_cast<size_t>(GetControlIndex(i, j))];

    rows = static_cast<int32_t>(rowCount);
    columns = static_cast<int32_t>(columnCount);
    // Starting at the origin gives samples whose total weight is too small to divide by a defined
    // position.
    points.assign(static_cast<size_t>(rowCount * columnCount), QorVector(0.0, 0.0, 0.0, 1.0));
    normals.assign(points.size(), QorVector());
    for (int32_t r = 0; r < rows; ++r) {
        const SparseBasis& bu = basisU[static_cast<size_t>(r)];
        for (int32_t c = 0; c < columns; ++c) {
            const SparseBasis& bv = basisV[static_cast<size_t>(c)];
            double x = 0.0, y = 0.0, z = 0.0, total = 0.0;
            for (size_t a = 0; a < bu.index.size(); ++a) {
                const QorControlPoint* const* line =
                    &control[static_cast<size_t>(bu.index[a]) * static_cast<size_t>(v.nb)];
                for (size_t b = 0; b < bv.index.size(); ++b) {
                    const QorControlPoint& P = *line[bv.index[b]];
                    // Dividing by the summed factors makes the blend rational. Two points at x = 0
                    // and x = 10 with weights 1 and 3 and basis values of 0.5 give 15 / 2 = 7.5,
                    // drawn towards the heavier one.
                    const double factor = bu.value[a] * bv.value[b] * P.weight;
                    x += factor * P.x;
                    y += factor * P.y;
                    z += factor * P.z;
                    total += factor;
                }
            }
            if (std::fabs(total) > kNURBSPatchWeightEpsilon)
                points[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
                    QorVector(x / total, y / total, z / total, 1.0);
        }
    }

    const bool closedU = knotTypeU_ == kClosedKnots;
    const bool closedV = knotTypeV_ == kClosedKnots;
    auto at = [&](int32_t r, int32_t c) -> const QorVector& {
        return points[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
    };
    for (int32_t r = 0; r < rows; ++r) {
        int32_t before = r - 1;
        int32_t after = r + 1;
        // The last row of a closed direction repeats the first, so the neighbour across the seam
        // is one row further in. With 13 rows, rows 0 and 12 both use rows 11 and 1 and get
        // matching normals.
        if (closedU && rows > 1) {
            if (r == 0)
                before = rows - 2;
            if (r == rows - 1)
                after = 1;
        }
        // At an open edge the difference becomes one-sided. With a single row both neighbours are
        // row 0, so tangentU and the cross product are zero.
        before = std::clamp(before, 0, rows - 1);
        after = std::clamp(after, 0, rows - 1);
        for (int32_t c = 0; c < columns; ++c) {
            int32_t left = c - 1;
            int32_t right = c + 1;
            if (closedV && columns > 1) {
                if (c == 0)
                    left = columns - 2;
                if (c == columns - 1)
                    right = 1;
            }
            left = std::clamp(left, 0, columns - 1);
            right = std::clamp(right, 0, columns - 1);
            const QorVector tangentU = QorVector::Subtract(at(after, c), at(before, c));
            const QorVector tangentV = QorVector::Subtract(at(r, right), at(r, left));
            // Swapping the factors of a cross product reverses it, so a flip_ of exactly 1 turns
            // the normals to the other side; other values keep the default order.
            QorVector normal =
                (flip_ == 1 ? QorVector::Cross(tangentU, tangentV) : QorVector::Cross(tangentV, tangentU)).Normalized();
            normal.w = 0.0;
            normals[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] = normal;
        }
    }
    return true;
}

// The pointer leads into the cache and must not be kept across a call that refills it, such as
// Tessellate, Load or CopyFrom.
const QorVector* QorNURBSPatch::GetSamplePoint(int32_t row, int32_t column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return nullptr;
    return &samplePoints_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

const QorVector* QorNURBSPatch::GetSampleNormal(int32_t row, int32_t column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return nullptr;
    return &sampleNormals_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

// Null for a channel out of range. Sampling does not read the placements, so changing one through
// this pointer needs no new Tessellate.
QorNURBSPlacement* QorNURBSPatch::GetPlacement(int channel) {
    return channel >= 0 && channel < kPlacementCount ? &placements_[channel] : nullptr;
}

const QorNURBSPlacement* QorNURBSPatch::GetPlacement(int channel) const {
    return channel >= 0 && channel < kPlacementCount ? &placements_[channel] : nullptr;
}
