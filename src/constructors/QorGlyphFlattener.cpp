/*
 * Walks each contour of a glyph, cuts it into straight segments and curve runs at the on-curve
 * points, and writes sheared, scaled points. Flatten collects a run, Subdivide turns it into
 * points in font units, and Emit converts them last, so the length limit applies before scaling.
 * work_ is never reset, so the budget covers everything one instance subdivides.
 */
#include "constructors/QorGlyphFlattener.h"

#include "geometry/QorTrueTypeFont.h"

#include <cmath>
#include <numbers>

namespace {

double Chord(const std::vector<QorVector>& control) {
    const QorVector& a = control.front();
    const QorVector& b = control.back();
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

QorVector Middle(const QorVector& a, const QorVector& b) {
    return QorVector(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z), 0.5 * (a.w + b.w));
}

} // namespace

QorGlyphFlattener::QorGlyphFlattener(double scale, double tilt, double tolerance, double minLength)
    : scale_(scale), slant_(std::tan(tilt * std::numbers::pi / 180.0)), tolerance_(tolerance), minLength_(minLength) {}

std::vector<QorVector> QorGlyphFlattener::Subdivide(const std::vector<QorVector>& control) {
    std::vector<QorVector> out;
    if (control.empty())
        return out;
    SubdivideInto(control, 0, out);
    return out;
}

// Appends the curve's end point, and its start only while out is empty. Halves visited left before
// right therefore join without doubling the shared point.
void QorGlyphFlattener::SubdivideInto(const std::vector<QorVector>& control, int32_t depth,
                                      std::vector<QorVector>& out) {
    const double chord = Chord(control);
    const int64_t n = static_cast<int64_t>(control.size());
    // Counts the points in the De Casteljau triangle: three control points give 3 + 2 + 1 = 6.
    const int64_t cost = n * (n + 1) / 2;
    // With a positive minLength_ this test also keeps the division by chord further down away from
    // zero.
    if (chord < minLength_ || depth >= kMaxDepth || n < 2 || work_ + cost > kWorkBudget) {
        if (out.empty())
            out.push_back(control.front());
        out.push_back(control.back());
        return;
    }
    work_ += cost;
    // De Casteljau at t = 1/2: the left polygon collects the first point of every level, the
    // right one the last point, from the top level down.
    std::vector<QorVector> level = control;
    std::vector<QorVector> left(control.size());
    std::vector<QorVector> right(control.size());
    for (size_t k = 0; k < control.size(); ++k) {
        left[k] = level.front();
        right[control.size() - 1 - k] = level.back();
        for (size_t i = 0; i + 1 < level.size(); ++i)
            level[i] = Middle(level[i], level[i + 1]);
        level.pop_back();
    }
    // Per cent by which the two half chords exceed the whole one. For (0,0), (1,1), (2,0) the
    // halves meet at (1,0.5), each chord is about 1.118, and the excess is about 11.8.
    const double excess = ((Chord(left) + Chord(right)) / chord) * 100.0 - 100.0;
    if (excess < tolerance_) {
        if (out.empty())
            out.push_back(left.front());
        out.push_back(left.back());
        out.push_back(right.back());
        return;
    }
    SubdivideInto(left, depth + 1, out);
    SubdivideInto(right, depth + 1, out);
}

void QorGlyphFlattener::Emit(const QorVector& p, std::vector<QorVector>& out) const {
    // The shear uses the unscaled y, so points on the baseline, y = 0, stay in place.
    out.push_back(QorVector((p.x + slant_ * p.y) * scale_, p.y * scale_, 0.0, 1.0));
}

std::vector<std::vector<QorVector>> QorGlyphFlattener::Flatten(const QorTrueTypeGlyph& glyph) {
    std::vector<std::vector<QorVector>> contours;
    contours.reserve(glyph.contours.size());
    std::vector<QorVector> run;
    for (const QorTrueTypeContour& contour : glyph.contours) {
        std::vector<QorVector>& out = contours.emplace_back();
        const size_t count = contour.points.size();
        run.clear();
        // k runs one step past the last point, so point 0 is visited again and the closing segment
        // or curve is produced.
        for (size_t k = 0; count > 0 && k <= count; ++k) {
            const QorTrueTypePoint& point = contour.points[k % count];
            const QorVector p(point.x, point.y, 0.0, 1.0);
            if (point.onCurve == 0) {
                if (!run.empty())
                    run.push_back(p);
                continue;
            }
            // Two neighbouring on-curve points form a straight segment. Only its start is written,
            // because its end opens the next run.
            if (run.size() == 1) {
                Emit(run.front(), out);
            } else if (!run.empty()) {
                run.push_back(p);
                const std::vector<QorVector> curve = Subdivide(run);
                // The curve's last point is skipped for the same reason: it becomes the front of
                // the next run.
                for (size_t i = 0; i + 1 < curve.size(); ++i)
                    Emit(curve[i], out);
            }
            run.assign(1, p);
        }
        // Writes the on-curve point still waiting as the start of a run, since no later segment
        // will do so.
        if (!run.empty())
            Emit(run.front(), out);
    }
    return contours;
}
