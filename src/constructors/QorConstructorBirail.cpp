/*
 * Builds a grid of points spanning two rail curves, shaped by any number of profile curves.
 * BuildGrid samples every usable profile once, sorts the profiles by position, then goes along the
 * rails row by row. Each row takes the two rail points at the same fraction, gets the profile
 * weights for that fraction, and lets Place fit each weighted profile between the rail points
 * before the results are summed. IsBuildable is a separate size check that BuildGrid does not make
 * itself, so it has to be asked beforehand.
 */
#include "constructors/QorConstructorBirail.h"

#include "constructors/QorConstructorSkin.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorKeyBlend.h"
#include "constructors/QorModifierCtrSourceList.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

namespace QorConstructorBirail {

namespace {

// Profiles whose ends are no farther apart than this count as closed; it also keeps the division
// by the chord length in Place away from zero.
constexpr double kChordEpsilon = 1e-7;

const QorCurve* FirstCurve(const QorCurveSource& source, const QorWorldNode& node) {
    const QorCurves* curves = source.GetSourceCurves(node);
    if (curves == nullptr || curves->GetCurveCount() < 1)
        return nullptr;
    const QorCurve* curve = curves->GetCurve(0);
    // A source whose first curve has fewer than 2 control points counts as having no curve; later
    // curves are not tried.
    return curve != nullptr && curve->GetControlPointCount() >= 2 ? curve : nullptr;
}

struct Profile {
    double position;
    // Start and end as used (a reversed profile from its end), and the point at each column.
    QorVector start, end;
    // One point per grid column, so the same index means the same fraction along every profile.
    std::vector<QorVector> points;
};

QorVector Lerp(const QorVector& a, const QorVector& b, double t) {
    return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z, a.w};
}

// The profile's point at column j placed between the rail points a and b.
QorVector Place(const Profile& p, int32_t j, double v, const QorVector& a, const QorVector& b, double railDistance,
                bool proportional) {
    QorVector start = p.start, end = p.end, c = p.points[static_cast<size_t>(j)];
    const QorVector chord = QorVector::Subtract(end, start);
    const double length = chord.Length();
    if (length <= kChordEpsilon) {
        // A closed profile has no chord to fit between the rails: it is only moved so that its
        // start lies on the first rail.
        return {c.x - (start.x - a.x), c.y - (start.y - a.y), c.z - (start.z - a.z), c.w};
    }
    // Scaling about the start makes the chord as long as the gap between the rail points. With a
    // chord of 4 and a gap of 6, f is 1.5, and a point 1 above the chord rises to 1.5; without
    // this step it stays at 1 while only the chord direction is stretched.
    if (proportional) {
        const double f = railDistance / length;
        end = QorVector(start.x + f * chord.x, start.y + f * chord.y, start.z + f * chord.z, end.w);
        c = QorVector(start.x + f * (c.x - start.x), start.y + f * (c.y - start.y), start.z + f * (c.z - start.z), c.w);
    }
    // The shift fades from the one that puts the start on a to the one that puts the end on b, so
    // column 0 lands on a and the last column on b. Example in x: a chord from 0 to 4 between
    // rails at 10 and 16 moves its middle point from 2 by 0.5 * 10 + 0.5 * 12 = 11 to 13.
    return {c.x - ((1 - v) * (start.x - a.x) + v * (end.x - b.x)),
            c.y - ((1 - v) * (start.y - a.y) + v * (end.y - b.y)),
            c.z - ((1 - v) * (start.z - a.z) + v * (end.z - b.z)), c.w};
}

} // namespace

bool IsBuildable(int32_t railSamples, int32_t profileSamples, int32_t profileCount, bool interpolated) {
    // Uses the same minimum of 2 as BuildGrid, and 64-bit products so that large counts cannot
    // wrap round and pass the limit.
    const int64_t r = std::max(railSamples, 2);
    const int64_t p = std::max(profileSamples, 2);
    if (r * p > QorConstructorSweep::kMaxVertices || int64_t{profileCount} * p > QorConstructorSweep::kMaxVertices)
        return false;
    return !interpolated ||
           (r <= QorConstructorSweep::kMaxInterpolatedCount && p <= QorConstructorSweep::kMaxInterpolatedCount);
}

Grid BuildGrid(const QorModifierCtrSourceList& birail, int32_t railSamples, int32_t profileSamples, bool smooth,
               bool proportional) {
    Grid grid;
    const QorWorldNode* node = birail.GetNode();
    if (node == nullptr)
        return grid;
    const QorCurveSource& first = *birail.GetFixed(0);
    const QorCurveSource& second = *birail.GetFixed(1);
    const QorCurve* railA = FirstCurve(first, *node);
    const QorCurve* railB = FirstCurve(second, *node);
    // Both rails are required; a missing profile, in contrast, is just skipped below.
    if (railA == nullptr || railB == nullptr)
        return grid;
    const QorMatrix matrixA = first.GetSourceMatrix(*node);
    const QorMatrix matrixB = second.GetSourceMatrix(*node);
    const int32_t rows = std::max(railSamples, 2);
    const int32_t columns = std::max(profileSamples, 2);

    std::vector<Profile> profiles;
    for (int i = 0; i < birail.GetSourceCount(); ++i) {
        const QorCurveSource& source = *birail.GetSource(i);
        const QorCurve* curve = FirstCurve(source, *node);
        if (curve == nullptr)
            continue;
        const QorMatrix matrix = source.GetSourceMatrix(*node);
        // The flag carried by the source record reverses the profile, and its carried value is the
        // position along the rails, on the same scale as the row fraction s.
        const bool reversed = source.GetCarriedFlag();
        Profile p;
        p.position = source.GetCarriedValue();
        // Start, end and the column points must all follow the same reversal, because Place relies
        // on column 0 being the start and the last column the end.
        p.start = QorConstructorSkin::SampleByLength(*curve, matrix, reversed ? 1.0 : 0.0);
        p.end = QorConstructorSkin::SampleByLength(*curve, matrix, reversed ? 0.0 : 1.0);
        p.points.resize(static_cast<size_t>(columns));
        for (int32_t j = 0; j < columns; ++j) {
            const double v = static_cast<double>(j) / (columns - 1);
            p.points[static_cast<size_t>(j)] = QorConstructorSkin::SampleByLength(*curve, matrix, reversed ? 1 - v : v);
        }
        profiles.push_back(std::move(p));
    }
    // Equal positions keep list order.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const Profile& a, const Profile& b) { return a.position < b.position; });
    // Filled after the sort, so that a term's index into the positions is also the index of its
    // profile.
    std::vector<double> positions;
    for (const Profile& p : profiles)
        positions.push_back(p.position);
    const int32_t m = static_cast<int32_t>(profiles.size());

    grid.rows = rows;
    grid.columns = columns;
    grid.points.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    std::vector<QorVector> placed(static_cast<size_t>(m));
    for (int32_t r = 0; r < rows; ++r) {
        // Runs from 0 to 1 inclusive: 5 rows give 0, 0.25, 0.5, 0.75 and 1. The minimum of 2 rows
        // keeps the divisor above zero.
        const double s = static_cast<double>(r) / (rows - 1);
        const QorVector a = QorConstructorSkin::SampleByLength(*railA, matrixA, s);
        const QorVector b = QorConstructorSkin::SampleByLength(*railB, matrixB, s);
        const double distance = QorVector::Subtract(b, a).Length();
        QorKeyBlend::Weights weights;
        // Weights depend on the row alone, so they are worked out once and shared by its columns.
        // Fewer than two profiles need no blending.
        if (m >= 2) {
            weights = smooth ? QorKeyBlend::Smooth(positions, s) : QorKeyBlend::Tent(positions, s);
            // Coincident positions make the fit singular; that row is blended piecewise linearly.
            if (weights.degenerate)
                weights = QorKeyBlend::Tent(positions, s);
        }
        for (int32_t j = 0; j < columns; ++j) {
            const double v = static_cast<double>(j) / (columns - 1);
            if (m == 0 || weights.empty) {
                // Without a profile to follow, the row is a straight line from rail to rail.
                grid.points.push_back(Lerp(a, b, v));
                continue;
            }
            if (m == 1) {
                // A single profile shapes every row, whatever its position.
                grid.points.push_back(Place(profiles[0], j, v, a, b, distance, proportional));
                continue;
            }
            QorVector x(0.0, 0.0, 0.0, 1.0);
            for (const QorKeyBlend::Term& term : weights.terms) {
                const QorVector p =
                    Place(profiles[static_cast<size_t>(term.index)], j, v, a, b, distance, proportional);
                x.x += term.weight * p.x;
                x.y += term.weight * p.y;
                x.z += term.weight * p.z;
            }
            grid.points.push_back(x);
        }
    }
    return grid;
}

} // namespace QorConstructorBirail
