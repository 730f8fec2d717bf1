/*
 * Turns a list of section curves into a grid of points. SampleSections gives every section the
 * same number of points, and BuildRows joins points of equal index across the sections, inserting
 * rows between them. BuildRows checks no upper limit, so IsBuildable has to be asked with the same
 * counts beforehand.
 */
#include "constructors/QorConstructorLoft.h"

#include "constructors/QorConstructorSkin.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorKeyBlend.h"
#include "constructors/QorModifierCtrSourceList.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

namespace QorConstructorLoft {

// One unusable section empties the whole result, as a shorter list would leave the sections out of
// step with their numbers.
std::vector<std::vector<QorVector>> SampleSections(const QorModifierCtrSourceList& loft, int32_t curveSegments) {
    const QorWorldNode* node = loft.GetNode();
    const int32_t n = loft.GetSourceCount();
    if (node == nullptr || n < 2 || curveSegments < 1)
        return {};
    std::vector<std::vector<QorVector>> sections(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const QorCurveSource& source = *loft.GetSource(i);
        const QorCurves* curves = source.GetSourceCurves(*node);
        if (curves == nullptr || curves->GetCurveCount() < 1)
            return {};
        const QorCurve* curve = curves->GetCurve(0);
        if (curve == nullptr || curve->GetControlPointCount() < 2)
            return {};
        const QorMatrix matrix = source.GetSourceMatrix(*node);
        std::vector<QorVector>& points = sections[static_cast<size_t>(i)];
        points.resize(static_cast<size_t>(curveSegments) + 1);
        for (int32_t j = 0; j <= curveSegments; ++j) {
            const double u = static_cast<double>(j) / curveSegments;
            // A reversed section is read from its far end: with 4 segments, point 1 is taken at
            // 0.75 and not at 0.25.
            points[static_cast<size_t>(j)] =
                QorConstructorSkin::SampleByLength(*curve, matrix, source.GetCarriedFlag() ? 1.0 - u : u);
        }
    }
    return sections;
}

// The column count comes from the first section and indexes all of them, so the sections must be
// equally long.
Grid BuildRows(const std::vector<std::vector<QorVector>>& sections, int32_t sectionSegments, bool smooth) {
    Grid grid;
    const int32_t n = static_cast<int32_t>(sections.size());
    if (n < 2)
        return grid;
    const int32_t s = std::max(sectionSegments, 0) + 1;
    grid.columns = static_cast<int32_t>(sections[0].size());
    // Three sections with one inserted row have s = 2 steps per span and (3 - 1) * 2 + 1 = 5 rows.
    grid.rows = (n - 1) * s + 1;
    grid.points.reserve(static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns));
    grid.rowParameters.reserve(static_cast<size_t>(grid.rows));
    static constexpr double kAbscissae[4] = {0.0, 1.0, 2.0, 3.0};
    for (int32_t span = 0; span + 1 < n; ++span) {
        // Later spans skip i = 0, because the previous span already wrote that section as its last
        // row.
        for (int32_t i = span > 0 ? 1 : 0; i <= s; ++i) {
            const double t = static_cast<double>(i) / s;
            if (!smooth || n == 2) {
                const std::vector<QorVector>& a = sections[static_cast<size_t>(span)];
                const std::vector<QorVector>& b = sections[static_cast<size_t>(span) + 1];
                for (int32_t j = 0; j < grid.columns; ++j) {
                    const QorVector& p = a[static_cast<size_t>(j)];
                    const QorVector& q = b[static_cast<size_t>(j)];
                    grid.points.emplace_back((1 - t) * p.x + t * q.x, (1 - t) * p.y + t * q.y, (1 - t) * p.z + t * q.z,
                                             p.w);
                }
                grid.rowParameters.push_back(t);
                continue;
            }
            // The curve runs through a window of sections: all three, or four placed around the
            // span and pushed inwards at the ends. With five sections, spans 0 to 3 start their
            // windows at 0, 0, 1 and 1.
            int32_t first = 0;
            int32_t count = 3;
            if (n >= 4) {
                count = 4;
                first = std::max(span - 1, 0);
                if (first + 4 > n)
                    first = n - 4;
            }
            // This is the row's place inside the window: halfway through span 3 of five sections
            // it is 0.5 + (3 - 1) = 2.5.
            const double at = t + (span - first);
            const QorKeyBlend::Weights weights = QorKeyBlend::Fit(kAbscissae, count, first, at);
            for (int32_t j = 0; j < grid.columns; ++j) {
                QorVector x(0.0, 0.0, 0.0, 1.0);
                for (const QorKeyBlend::Term& term : weights.terms) {
                    const QorVector& p = sections[static_cast<size_t>(term.index)][static_cast<size_t>(j)];
                    x.x += term.weight * p.x;
                    x.y += term.weight * p.y;
                    x.z += term.weight * p.z;
                }
                grid.points.push_back(x);
            }
            // The parameter counts from the window's first section, so it can fall back between
            // spans when the window moves.
            grid.rowParameters.push_back(at);
        }
    }
    return grid;
}

bool IsBuildable(int32_t sectionCount, int32_t curveSegments, int32_t sectionSegments, bool interpolated) {
    // No segments build nothing, which is not a size to refuse.
    if (curveSegments < 1)
        return true;
    const int64_t columns = int64_t{curveSegments} + 1;
    // This must stay the row formula of BuildRows, here in 64 bits.
    const int64_t rows = (int64_t{sectionCount} - 1) * (std::max<int64_t>(sectionSegments, 0) + 1) + 1;
    // With no sections the row count is zero or negative, and the maximum keeps the product from
    // going below zero.
    if (columns * std::max<int64_t>(rows, sectionCount) > QorConstructorSweep::kMaxVertices)
        return false;
    return !interpolated || (rows <= QorConstructorSweep::kMaxInterpolatedCount &&
                             columns <= QorConstructorSweep::kMaxInterpolatedCount);
}

} // namespace QorConstructorLoft
