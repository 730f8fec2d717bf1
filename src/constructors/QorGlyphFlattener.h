#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

struct QorTrueTypeGlyph;

// Turns a glyph's outline into closed polylines for the text constructor. A run of off-curve
// points between two on-curve points is one Bézier curve whose control polygon is the run (one
// point: the quadratic segment; several: one curve of higher degree), halved until its two halves
// are as long as their chord within the tolerance.
class QorGlyphFlattener {
public:
    // Halvings per curve at most.
    static constexpr int32_t kMaxDepth = 17;
    // De Casteljau steps one glyph may spend. Only a damaged or hostile font gets near it: past it
    // the remaining curves become their chords, so a long run of control points cannot stall a
    // build.
    static constexpr int64_t kWorkBudget = int64_t{1} << 18;

    // scale: font units to em; tilt: the italic shear in degrees; tolerance: in per cent;
    // minLength: the shortest chord still halved, in font units.
    QorGlyphFlattener(double scale, double tilt, double tolerance, double minLength);

    // One polyline per contour, in em units and sheared (z = 0, w = 1). A contour whose point 0 is
    // on the curve ends with a copy of its first point; off-curve points before a contour's first
    // on-curve point are left out.
    std::vector<std::vector<QorVector>> Flatten(const QorTrueTypeGlyph& glyph);

    // The curve of the control polygon as points from its first to its last control point, in the
    // polygon's own units.
    std::vector<QorVector> Subdivide(const std::vector<QorVector>& control);

private:
    void SubdivideInto(const std::vector<QorVector>& control, int32_t depth, std::vector<QorVector>& out);
    void Emit(const QorVector& p, std::vector<QorVector>& out) const;

    double scale_;
    double slant_;
    double tolerance_;
    double minLength_;
    int64_t work_ = 0;
};
