#pragma once

#include "geometry/QorTriangulation.h"

#include <cstdint>
#include <vector>

// A grid-based triangulator of flat contours (x and y; z and w travel with the points): a regular
// grid of span segments cells per direction (and two of margin on each side) is laid over the
// contours, the outline is resampled where it crosses the grid lines, every cell is classified by
// a row scan as inside, outside or crossed, and the inside parts are cut into counter-clockwise
// triangles. With optimise on, blocks of inside cells merge level by level into larger triangles
// without leaving a vertex in the middle of a neighbour's edge.
//
// The odd-winding rule decides holes. A contour that lies within one cell crosses no grid line
// and is left out. One tessellator serves one Triangulate.
class QorSegmentTessellator {
public:
    // The triangle count. 0, nothing written, for fewer than two contour edges (contours of fewer
    // than 3 points are skipped) or contours without extent in x or y. On success the result holds
    // three unshared points per triangle, and segments the resampled outline's edges. Span
    // segments below 1 count as 1; above kMaxSpanSegments as that.
    int32_t Triangulate(int32_t contourCount, const int32_t* pointCounts, const QorVector* points, int32_t spanSegments,
                        bool optimize, QorTriangulation& result, std::vector<QorOutlineSegment>& segments);

    // The grid lines of the last run, increasing.
    const std::vector<double>& GetColumnLines() const { return columns_; }
    const std::vector<double>& GetRowLines() const { return rows_; }

    // The grid's cell count grows with the square of this.
    static constexpr int32_t kMaxSpanSegments = 4096;

    // Cell sides.
    enum Side : int32_t { kUnset = 0, kBottom = 1, kTop = 2, kLeft = 3, kRight = 4 };

private:
    struct Piece {
        QorVector start;
        QorVector end;
        int32_t startLine = -1;
        int32_t endLine = -1;
        int32_t entry = kUnset;
        int32_t exit = kUnset;
        int32_t column = -1;
        int32_t row = -1;
        int32_t contour = -1;
        int32_t next = -1;
    };
    struct Triangle {
        QorVector p[3];
    };

    int32_t Column(double x) const;
    int32_t Row(double y) const;
    // The piece of the cell, or null for a cell outside the grid or without one.
    Piece* CellPiece(int32_t column, int32_t row);
    void Chords(const std::vector<Piece>& segments, int32_t contourCount);
    void SplitChords();
    void FillCells();
    void LinkCells();
    void Scan();
    void EmitInterior(bool optimize);
    void Add(const QorVector& a, const QorVector& b, const QorVector& c);

    std::vector<Piece> pieces_;
    std::vector<double> columns_;
    std::vector<double> rows_;
    std::vector<int32_t> cells_;
    std::vector<uint8_t> interior_;
    std::vector<Triangle> triangles_;
    std::vector<Piece> chords_;
};
