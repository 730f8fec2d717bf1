#pragma once

#include "core/QorChunk.h"
#include "core/QorList.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "core/QorBoundingBox.h"
#include "scene/QorControlPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

// One rational B-spline curve of a Curves resource: control points with weights, a degree, a knot
// type and a parametrization, and what is derived from them: knot records (value in the weight
// field, the curve point at that value in x, y, z), editing spans between neighbouring control
// points, and an arc-length table for sampling by length. The geometry itself is computed by
// QorCurveAlgorithms; the operations below that evaluate or edit run it.
//
// Control-point indices are taken modulo the count (a closed curve wraps); knot and span indices
// are not wrapped, and an index outside the list finds nothing (null from the Get*Ptr forms, a
// fresh record from the copying forms). Derived data goes stale when the points change: the owner
// rebuilds the knots (RebuildKnots), then the spans and the length table.
//
// Chunk 0x3010: header | degree, parametrization, knot type i32 | t0, t1 f64 | N i32 | N points
// (48 bytes each) | K i32 | K knot records | S i32 | S spans (12 bytes each) | flags u32. Its
// length is 52 + 48 (N + K) + 12 S. The length table is not stored.
class QorCurve {
public:
    static constexpr uint16_t kChunkTag = 0x3010;
    static constexpr int32_t kEmptyChunkSize = 52;
    // RebuildKnots refuses higher degrees: a degree read from a file must not size the knot list.
    static constexpr int32_t kMaxDegree = 255;

    enum KnotType : int32_t { kOpenKnots = 0, kClampedKnots = 1, kClosedKnots = 2 };
    enum Parametrization : int32_t { kUniform = 0, kChordLength = 1, kCentripetal = 2 };

    static constexpr uint32_t kFlagSelected = 0x4;

    // Degree 1, Uniform, clamped, range 0 to 0, no points, knots, spans or table.
    QorCurve();
    QorCurve(const QorCurve&) = delete;
    QorCurve& operator=(const QorCurve&) = delete;
    virtual ~QorCurve();

    // Replaces everything of this curve by a copy of the other's, length table and flags included.
    virtual void CopyFrom(const QorCurve& other);
    virtual QorCurve* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the curve left as it was.
    // Otherwise the curve is cleared and takes what the chunk holds; the length table stays empty
    // until BuildLengthTable. A damaged chunk (counts that disagree with its length, a cut record)
    // fails with QOR_LOAD_FAILED and leaves the curve as it was.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    // --- Control points ---

    int32_t GetControlPointCount() const { return static_cast<int32_t>(points_.size()); }
    void AddControlPoint(const QorControlPoint& point);
    // Takes ownership; null is ignored.
    void AddControlPoint(QorControlPoint* point);
    void PrependControlPoint(const QorControlPoint& point);
    void PrependControlPoint(QorControlPoint* point);
    // The point at index modulo the count; a fresh record on a curve without points.
    QorControlPoint GetControlPoint(int index) const;
    // The stored point at index modulo the count, for editing in place; null without points.
    QorControlPoint* GetControlPointPtr(int index) const;
    // False for an index outside the list.
    bool RemoveControlPoint(int index);
    void ClearControlPoints();

    // --- Knot records ---

    int32_t GetKnotCount() const { return static_cast<int32_t>(knots_.size()); }
    void AddKnot(const QorControlPoint& knot);
    void AddKnot(QorControlPoint* knot);
    // A fresh record for an index outside the list.
    QorControlPoint GetKnot(int index) const;
    // Null for an index outside the list.
    QorControlPoint* GetKnotPtr(int index) const;
    // Unchecked reads for the evaluation loops: index within 0 .. count - 1.
    double KnotValueAt(int index) const { return knots_[static_cast<size_t>(index)]->weight; }
    const QorControlPoint& ControlPointAt(int index) const { return *points_[static_cast<size_t>(index)]; }
    void ClearKnots();

    // --- Spans ---

    int32_t GetSpanCount() const { return spans_.GetCount(); }
    void AddSpan(int32_t start, int32_t end, uint32_t flags);
    void AddSpan(QorCurveSpan* span);
    // A zero span for an index outside the list.
    QorCurveSpan GetSpan(int index) const;
    QorCurveSpan* GetSpanPtr(int index) const;
    bool RemoveSpan(int index);
    void ClearSpans();
    // Closed curves: (i, (i + 1) mod N) for every point; others (i, i + 1) between neighbours, none
    // below two points. Flags 0.
    void RebuildSpans();

    // --- Geometry (QorCurveAlgorithms) ---

    // The curve point at the parameter, w 1. A parameter below the first knot gives the origin;
    // so does a curve whose knot list is shorter than its degree and points need. A curve of one
    // control point is that point at every parameter.
    QorVector EvaluatePoint(double t) const;
    // The unit direction at the parameter (a central difference inside t0 .. t1; a parameter outside
    // the range counts as the nearer end), w 1; the zero direction (w 1) where the curve does not
    // move.
    QorVector EvaluateTangent(double t) const;
    // At the parameter that u in 0 .. 1 maps to, by length when asked and a table exists.
    QorVector EvaluatePointNormalized(double u, bool byLength) const;
    QorVector EvaluateTangentNormalized(double u, bool byLength) const;
    // Replaces the knot records for the knot type and parametrization and sets t0 and t1; the knot
    // positions stay zero until BuildLengthTable. False, with nothing changed, for a curve without
    // points, a degree below 1 or an unknown knot type.
    bool RebuildKnots();
    // Quality 0, 1 or 2 (4, 8 or 16 samples per control point, at most 40, 80 or 160); any other
    // keeps the previous size. Also puts every knot record on the curve. A curve that cannot be
    // sampled (fewer than two points, too few points for its degree, too few knots) gets no table.
    void BuildLengthTable(int quality);
    // Puts every knot record on the curve as BuildLengthTable does, leaving the table as it is: the
    // knots' positions then follow from the points alone, however the curve was moved.
    void PlaceKnots();
    bool IsEndKnot(int index) const;
    // The editing operations of the curve editor: false, with the curve unchanged, when refused or
    // when a linear solve fails.
    bool KnotsToControlPoints();
    bool ControlPointsToKnots();
    bool FitToKnots();
    bool InsertKnot(double u, int count);
    bool RemoveKnot(int index);

    // --- Whole curve ---

    // Control points, knot positions and table samples as points; weights, knot values and sample
    // parameters stay. Under a rigid matrix the cumulative lengths stay; under any other (a scale)
    // they are measured again between the moved samples, so sampling by length stays right.
    void Transform(const QorMatrix& matrix);
    // The box of the control points under the matrix; empty without points.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const;

    // --- Fields ---

    int32_t GetDegree() const { return degree_; }
    void SetDegree(int32_t degree) { degree_ = degree; }
    int32_t GetParametrization() const { return parametrization_; }
    void SetParametrization(int32_t parametrization) { parametrization_ = parametrization; }
    int32_t GetKnotType() const { return knotType_; }
    void SetKnotType(int32_t knotType) { knotType_ = knotType; }
    double GetParameterStart() const { return parameterStart_; }
    double GetParameterEnd() const { return parameterEnd_; }
    void SetParameterRange(double start, double end) {
        parameterStart_ = start;
        parameterEnd_ = end;
    }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

    // The arc-length table: sample positions, their parameters and the cumulative chord length up
    // to each (0 at the first).
    int32_t GetLengthTableSize() const { return static_cast<int32_t>(tableParameters_.size()); }
    const std::vector<QorVector>& GetLengthTablePoints() const { return tablePoints_; }
    // What the views draw and pick of the curve: the table's samples in order, in the node's frame.
    const std::vector<QorVector>& GetDisplayPolyline() const { return tablePoints_; }
    const std::vector<double>& GetLengthTableParameters() const { return tableParameters_; }
    const std::vector<double>& GetLengthTableLengths() const { return tableLengths_; }
    // The table's total, 0 without a table.
    double GetLength() const { return tableLengths_.empty() ? 0.0 : tableLengths_.back(); }
    // Replaces the table; the three arrays must have one size (otherwise the table is emptied).
    void SetLengthTable(std::vector<QorVector> points, std::vector<double> parameters, std::vector<double> lengths);
    void ClearLengthTable();

private:
    void Clear();

    int32_t degree_ = 1;
    int32_t parametrization_ = kUniform;
    int32_t knotType_ = kClampedKnots;
    double parameterStart_ = 0.0;
    double parameterEnd_ = 0.0;
    // Owned one by one, so the pointers handed out stay valid while others are added; indexed in
    // constant time and read without a lock, as evaluation does many times per point.
    std::vector<std::unique_ptr<QorControlPoint>> points_;
    std::vector<std::unique_ptr<QorControlPoint>> knots_;
    QorList<QorCurveSpan> spans_;
    std::vector<QorVector> tablePoints_;
    std::vector<double> tableParameters_;
    std::vector<double> tableLengths_;
    uint32_t flags_ = 0;
};
