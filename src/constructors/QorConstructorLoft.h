#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorModifierCtrSourceList;

// The loft's grid: every section sampled at the same arc-length fractions, and rows inserted
// between consecutive sections, linearly or along the parabola or cubic through their neighbours.
namespace QorConstructorLoft {

struct Grid {
    int32_t rows = 0;
    int32_t columns = 0;
    // rows x columns, row by row.
    std::vector<QorVector> points;
    // Per row: the blend parameter of the row, the polygonal v.
    std::vector<double> rowParameters;
};

// The sections' first curves sampled at C + 1 points each, reversed where the record says so;
// empty when fewer than two sections or any section is unusable.
std::vector<std::vector<QorVector>> SampleSections(const QorModifierCtrSourceList& loft, int32_t curveSegments);
// The rows over the sections; S = sectionSegments + 1 rows per span.
Grid BuildRows(const std::vector<std::vector<QorVector>>& sections, int32_t sectionSegments, bool smooth);
// Whether a grid of these sizes may be built (an upper bound against counts from files).
bool IsBuildable(int32_t sectionCount, int32_t curveSegments, int32_t sectionSegments, bool interpolated);

} // namespace QorConstructorLoft
