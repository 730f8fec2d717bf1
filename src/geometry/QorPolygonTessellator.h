#pragma once

#include "geometry/QorTriangulation.h"

#include <cstdint>
#include <vector>

// Triangulates flat contours (all points one after another; z is read but the contours are taken
// as lying in one plane) as one region under the odd winding rule, so that nested contours make
// holes. The sweep, the intersections of crossing edges and the classification are the GLU
// tessellator's; this class keeps the vertex and index books. Contours of fewer than 3 points take
// no part (their points are stepped over).
//
// One tessellator serves one Triangulate and, optionally, one Outline over the same contours.
class QorPolygonTessellator {
public:
    QorPolygonTessellator();
    QorPolygonTessellator(const QorPolygonTessellator&) = delete;
    QorPolygonTessellator& operator=(const QorPolygonTessellator&) = delete;

    // The triangle count, or 0 (the result untouched) when the tessellator reports an error or a
    // point is not finite. Points where edges cross follow the input points, with w 1. Each
    // triangle's winding is the reverse of the tessellator's output order.
    int32_t Triangulate(int32_t contourCount, const int32_t* pointCounts, const QorVector* points,
                        QorTriangulation& result);
    // The region's boundary as closed loops of segments, each loop's segments in order and the
    // last one returning to its first point; empty on error.
    void Outline(int32_t contourCount, const int32_t* pointCounts, const QorVector* points,
                 std::vector<QorOutlineSegment>& segments);

    // The tessellator's callbacks, which receive it as their polygon data.
    void OnBegin(int32_t primitive);
    void OnVertex(int32_t index);
    int32_t OnCombine(const double coords[3]);
    void OnError() { error_ = true; }
    void OnOutOfMemory() {
        ranOut_ = true;
        error_ = true;
    }

private:
    // Feeds the contours to a new GLU tessellator and ends the polygon; false on error.
    bool Run(int32_t contourCount, const int32_t* pointCounts, const QorVector* points);
    void AppendIndex(int32_t index);

    std::vector<QorVector> vertices_;
    std::vector<int32_t> indices_;
    int32_t loopStart_ = -1;
    bool boundaryOnly_ = false;
    bool error_ = false;
    bool ranOut_ = false;
};
