/*
 * Stores a curve as control points, knot records and editing spans, with a table of sampled
 * points, parameters and running lengths beside them. Evaluation and knot editing are handed to
 * QorCurveAlgorithms, which receives this curve and works on it directly. The class itself looks
 * after ownership, copying, the chunk format and transforms. The length table is derived data: it
 * is copied and transformed with the curve but not saved, so a loaded curve has none until
 * BuildLengthTable or SetLengthTable supplies it.
 */
#include "scene/QorCurve.h"

#include "scene/QorCurveAlgorithms.h"

#include <cmath>
#include <utility>

namespace {

// The 3 × 3 part keeps lengths: its columns are orthonormal.
bool IsRigid(const QorMatrix& matrix) {
    // The bound is absolute and applies to dot products: a uniform scale of 1.001 gives 1.002001
    // on the diagonal and is not rigid. A mirror passes, since it keeps lengths too.
    constexpr double kTolerance = 1e-9;
    for (int a = 0; a < 3; ++a) {
        // The product of columns a and b equals that of b and a, so starting at a covers each pair
        // once, including a column with itself.
        for (int b = a; b < 3; ++b) {
            double dot = 0.0;
            for (int r = 0; r < 3; ++r)
                dot += matrix.m[r][a] * matrix.m[r][b];
            if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > kTolerance)
                return false;
        }
    }
    return true;
}

// Moves the position alone. The weight must stay, because in a knot record it is the knot value
// and not a coordinate.
void TransformRecord(const QorMatrix& matrix, QorControlPoint& record) {
    const QorVector moved = QorMatrix::Transform(matrix, record.GetPosition());
    record.x = moved.x;
    record.y = moved.y;
    record.z = moved.z;
    record.w = moved.w;
}

} // namespace

QorCurve::QorCurve() = default;

QorCurve::~QorCurve() {
    Clear();
}

// Empties the lists and the table but leaves degree, types, parameter range and flags, which
// CopyFrom and Load then set themselves.
void QorCurve::Clear() {
    points_.clear();
    knots_.clear();
    spans_.RemoveAll(true);
    ClearLengthTable();
}

// Makes new records for points, knots and spans, so the two curves share none and either can be
// edited or destroyed alone.
void QorCurve::CopyFrom(const QorCurve& other) {
    // Without this test, copying a curve onto itself would clear the data it is about to read.
    if (&other == this)
        return;
    Clear();
    degree_ = other.degree_;
    parametrization_ = other.parametrization_;
    knotType_ = other.knotType_;
    parameterStart_ = other.parameterStart_;
    parameterEnd_ = other.parameterEnd_;
    for (int i = 0; i < other.GetControlPointCount(); ++i)
        AddControlPoint(*other.points_[static_cast<size_t>(i)]);
    for (int i = 0; i < other.GetKnotCount(); ++i)
        AddKnot(*other.knots_[static_cast<size_t>(i)]);
    for (int i = 0; i < other.GetSpanCount(); ++i)
        AddSpan(new QorCurveSpan(*other.spans_.GetAt(i)));
    // The samples can be taken over as they are, because the points and knots they belong to have
    // just been copied unchanged.
    tablePoints_ = other.tablePoints_;
    tableParameters_ = other.tableParameters_;
    tableLengths_ = other.tableLengths_;
    flags_ = other.flags_;
}

// The caller owns the returned curve.
QorCurve* QorCurve::Clone() const {
    QorCurve* copy = new QorCurve();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorCurve::GetSaveSize(int flags) const {
    // kEmptyChunkSize covers the fixed part. Four points, eight knots and three spans add 48 * 12
    // + 12 * 3 = 612 bytes to it.
    return kEmptyChunkSize + QorControlPoint::kStoredSize * (GetControlPointCount() + GetKnotCount()) +
           QorCurveSpan::kStoredSize * GetSpanCount();
}

int QorCurve::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorCurve::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, degree_);
    offset = QorChunk::WriteInt32(buffer, offset, parametrization_);
    offset = QorChunk::WriteInt32(buffer, offset, knotType_);
    offset = QorChunk::WriteDouble(buffer, offset, parameterStart_);
    offset = QorChunk::WriteDouble(buffer, offset, parameterEnd_);
    // Each list is preceded by its count, which Load needs to size the list before reading it.
    offset = QorChunk::WriteInt32(buffer, offset, GetControlPointCount());
    for (int i = 0; i < GetControlPointCount(); ++i)
        offset = points_[static_cast<size_t>(i)]->Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetKnotCount());
    for (int i = 0; i < GetKnotCount(); ++i)
        offset = knots_[static_cast<size_t>(i)]->Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetSpanCount());
    for (int i = 0; i < GetSpanCount(); ++i)
        offset = spans_.GetAt(i)->Save(buffer, offset);
    return QorChunk::WriteUInt32(buffer, offset, flags_);
}

int QorCurve::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When Open declines, next already holds the value to return, and the curve has not been
    // touched.
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;

    int32_t degree = 0;
    int32_t parametrization = 0;
    int32_t knotType = 0;
    double start = 0.0;
    double end = 0.0;
    next = QorChunk::ReadInt32(chunk, next, degree);
    next = QorChunk::ReadInt32(chunk, next, parametrization);
    next = QorChunk::ReadInt32(chunk, next, knotType);
    next = QorChunk::ReadDouble(chunk, next, start);
    next = QorChunk::ReadDouble(chunk, next, end);

    // Every count is checked against the bytes left in the chunk before anything is read for it.
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, QorControlPoint::kStoredSize);
    // After a failed count read the list is made empty, so the value left in count is never used
    // as a size.
    std::vector<QorControlPoint> points(next < 0 ? 0 : static_cast<size_t>(count));
    for (QorControlPoint& point : points)
        next = point.Load(chunk, next);
    next = QorChunk::ReadCount(chunk, next, count, QorControlPoint::kStoredSize);
    std::vector<QorControlPoint> knots(next < 0 ? 0 : static_cast<size_t>(count));
    for (QorControlPoint& knot : knots)
        next = knot.Load(chunk, next);
    next = QorChunk::ReadCount(chunk, next, count, QorCurveSpan::kStoredSize);
    std::vector<QorCurveSpan> spans(next < 0 ? 0 : static_cast<size_t>(count));
    for (QorCurveSpan& span : spans)
        next = span.Load(chunk, next);
    uint32_t flags = 0;
    next = QorChunk::ReadUInt32(chunk, next, flags);
    // The layout is fixed: a length that disagrees with the counts means the counts are wrong.
    if (next != header.end)
        return QOR_LOAD_FAILED;

    // Nothing of the old curve is dropped until the whole chunk has been read into locals, so a
    // failed load leaves the curve as it was.
    Clear();
    degree_ = degree;
    parametrization_ = parametrization;
    knotType_ = knotType;
    parameterStart_ = start;
    parameterEnd_ = end;
    for (const QorControlPoint& point : points)
        AddControlPoint(point);
    for (const QorControlPoint& knot : knots)
        AddKnot(knot);
    for (const QorCurveSpan& span : spans)
        AddSpan(span.start, span.end, span.flags);
    flags_ = flags;
    return header.end;
}

void QorCurve::AddControlPoint(const QorControlPoint& point) {
    points_.push_back(std::make_unique<QorControlPoint>(point));
}

// Takes ownership of the record, so the caller must not delete it or add it a second time; null is
// ignored. The overload taking a reference stores a copy instead.
void QorCurve::AddControlPoint(QorControlPoint* point) {
    if (point != nullptr)
        points_.emplace_back(point);
}

// Every existing point moves up by one index, while the indices stored in the spans stay as they
// are; RebuildSpans makes them anew.
void QorCurve::PrependControlPoint(const QorControlPoint& point) {
    points_.insert(points_.begin(), std::make_unique<QorControlPoint>(point));
}

void QorCurve::PrependControlPoint(QorControlPoint* point) {
    if (point != nullptr)
        points_.insert(points_.begin(), std::unique_ptr<QorControlPoint>(point));
}

// Returns a copy, so changing it does not change the curve. An empty curve gives a default record,
// with w = 1 and weight 0.
QorControlPoint QorCurve::GetControlPoint(int index) const {
    const QorControlPoint* point = GetControlPointPtr(index);
    return point != nullptr ? *point : QorControlPoint();
}

QorControlPoint* QorCurve::GetControlPointPtr(int index) const {
    const int32_t count = GetControlPointCount();
    if (count == 0)
        return nullptr;
    // The index wraps around in both directions. The remainder of a negative number is negative in
    // C++, hence the added count: with 4 points, -1 gives (-1 + 4) % 4 = 3, and 5 gives 1.
    return points_[static_cast<size_t>(((index % count) + count) % count)].get();
}

bool QorCurve::RemoveControlPoint(int index) {
    // Unlike the getter this does not wrap, so an index out of range removes nothing.
    if (index < 0 || index >= GetControlPointCount())
        return false;
    points_.erase(points_.begin() + index);
    return true;
}

void QorCurve::ClearControlPoints() {
    points_.clear();
}

void QorCurve::AddKnot(const QorControlPoint& knot) {
    knots_.push_back(std::make_unique<QorControlPoint>(knot));
}

void QorCurve::AddKnot(QorControlPoint* knot) {
    if (knot != nullptr)
        knots_.emplace_back(knot);
}

QorControlPoint QorCurve::GetKnot(int index) const {
    const QorControlPoint* knot = GetKnotPtr(index);
    return knot != nullptr ? *knot : QorControlPoint();
}

QorControlPoint* QorCurve::GetKnotPtr(int index) const {
    // Knot indices do not wrap: outside the list the result is null, and GetKnot turns that into a
    // default record.
    return index >= 0 && index < GetKnotCount() ? knots_[static_cast<size_t>(index)].get() : nullptr;
}

void QorCurve::ClearKnots() {
    knots_.clear();
}

void QorCurve::AddSpan(int32_t start, int32_t end, uint32_t flags) {
    spans_.Append(new QorCurveSpan{start, end, flags});
}

// The list takes over the span, as it does with those the other overload creates.
void QorCurve::AddSpan(QorCurveSpan* span) {
    if (span != nullptr)
        spans_.Append(span);
}

QorCurveSpan QorCurve::GetSpan(int index) const {
    const QorCurveSpan* span = spans_.GetAt(index);
    return span != nullptr ? *span : QorCurveSpan();
}

QorCurveSpan* QorCurve::GetSpanPtr(int index) const {
    return spans_.GetAt(index);
}

bool QorCurve::RemoveSpan(int index) {
    QorCurveSpan* span = spans_.GetAt(index);
    // The lookup comes first, so an index without a span returns false and Remove is not called.
    return span != nullptr && spans_.Remove(span, true);
}

void QorCurve::ClearSpans() {
    spans_.RemoveAll(true);
}

// Replaces all spans with one per pair of neighbouring points, flags 0, so marks on the old spans
// are lost. Four points give 0-1, 1-2 and 2-3, and with closed knots also 3-0, where the remainder
// leads the last point back to the first.
void QorCurve::RebuildSpans() {
    ClearSpans();
    const int32_t n = GetControlPointCount();
    if (knotType_ == kClosedKnots) {
        for (int32_t i = 0; i < n; ++i)
            AddSpan(i, (i + 1) % n, 0);
    } else {
        // Comparing i + 1 with n leaves out the last point, which has no successor, and gives no
        // spans for zero or one point.
        for (int32_t i = 0; i + 1 < n; ++i)
            AddSpan(i, i + 1, 0);
    }
}

QorVector QorCurve::EvaluatePoint(double t) const {
    return QorCurveAlgorithms().EvaluatePoint(*this, t);
}

QorVector QorCurve::EvaluateTangent(double t) const {
    return QorCurveAlgorithms().EvaluateTangent(*this, t);
}

QorVector QorCurve::EvaluatePointNormalized(double u, bool byLength) const {
    QorCurveAlgorithms algorithms;
    // The normalized value is first mapped to a curve parameter. The tangent version uses the same
    // mapping, so equal arguments give the point and tangent at the same place.
    return algorithms.EvaluatePoint(*this, algorithms.MapNormalizedParameter(*this, u, byLength));
}

QorVector QorCurve::EvaluateTangentNormalized(double u, bool byLength) const {
    QorCurveAlgorithms algorithms;
    return algorithms.EvaluateTangent(*this, algorithms.MapNormalizedParameter(*this, u, byLength));
}

// Like the other editing calls below, this passes the curve itself, so the algorithm changes it in
// place and the result only reports back.
bool QorCurve::RebuildKnots() {
    return QorCurveAlgorithms().RebuildKnots(*this);
}

void QorCurve::BuildLengthTable(int quality) {
    QorCurveAlgorithms().BuildLengthTable(*this, quality);
}

void QorCurve::PlaceKnots() {
    QorCurveAlgorithms().PlaceKnots(*this);
}

bool QorCurve::IsEndKnot(int index) const {
    return QorCurveAlgorithms().IsEndKnot(*this, index);
}

bool QorCurve::KnotsToControlPoints() {
    return QorCurveAlgorithms().KnotsToControlPoints(*this);
}

bool QorCurve::ControlPointsToKnots() {
    return QorCurveAlgorithms().ControlPointsToKnots(*this);
}

bool QorCurve::FitToKnots() {
    return QorCurveAlgorithms().FitToKnots(*this);
}

bool QorCurve::InsertKnot(double u, int count) {
    return QorCurveAlgorithms().InsertKnot(*this, u, count);
}

bool QorCurve::RemoveKnot(int index) {
    return QorCurveAlgorithms().RemoveKnot(*this, index);
}

// Points, knot records and samples all have to move together, since the latter two hold positions
// on the curve the points define.
void QorCurve::Transform(const QorMatrix& matrix) {
    for (int i = 0; i < GetControlPointCount(); ++i)
        TransformRecord(matrix, *points_[static_cast<size_t>(i)]);
    for (int i = 0; i < GetKnotCount(); ++i)
        TransformRecord(matrix, *knots_[static_cast<size_t>(i)]);
    for (QorVector& sample : tablePoints_)
        sample = QorMatrix::Transform(matrix, sample);
    // The curve is affine-invariant, so the moved samples are the samples of the moved curve: only
    // the distances between them can change.
    if (!IsRigid(matrix)) {
        // Rebuilds the running sums from the moved samples, keeping the first entry. Lengths 0, 1,
        // 3 under a scale of 2 become 0, 2, 6. The indexing relies on the three table lists being
        // equally long, which SetLengthTable enforces.
        for (size_t i = 1; i < tablePoints_.size(); ++i)
            tableLengths_[i] =
                tableLengths_[i - 1] + QorVector::Subtract(tablePoints_[i], tablePoints_[i - 1]).Length();
    }
}

// Bounds the transformed control points, not the curve itself, which may fill less of the box. The
// stored points are not changed, and without points the box is returned as constructed.
QorBoundingBox QorCurve::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (int i = 0; i < GetControlPointCount(); ++i) {
        const QorVector point = QorMatrix::Transform(matrix, points_[static_cast<size_t>(i)]->GetPosition());
        box.AddPoint(point.x, point.y, point.z);
    }
    return box;
}

void QorCurve::SetLengthTable(std::vector<QorVector> points, std::vector<double> parameters,
                              std::vector<double> lengths) {
    // Lists of unequal length cannot be matched entry by entry, so they are refused, and the
    // previous table is dropped as well.
    if (points.size() != parameters.size() || points.size() != lengths.size()) {
        ClearLengthTable();
        return;
    }
    // The parameters are taken by value, so moving them empties this function's own copies and
    // spares a second copy.
    tablePoints_ = std::move(points);
    tableParameters_ = std::move(parameters);
    tableLengths_ = std::move(lengths);
}

void QorCurve::ClearLengthTable() {
    tablePoints_.clear();
    tableParameters_.clear();
    tableLengths_.clear();
}
