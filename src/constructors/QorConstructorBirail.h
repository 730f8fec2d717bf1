#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorModifierCtrSourceList;

// The birail's grid: at every rail sample the profiles are moved (and scaled when proportional)
// so that each one's start lies on the first rail and its end on the second, then blended by
// their positions along the rails into one cross-section.
namespace QorConstructorBirail {

struct Grid {
    // Rail samples (rows) x profile samples (columns), row by row; empty without two rails.
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<QorVector> points;
};

// The constructor's fixed records 0 and 1 are the rails, its list the profiles. Counts below 2
// are taken as 2.
Grid BuildGrid(const QorModifierCtrSourceList& birail, int32_t railSamples, int32_t profileSamples, bool smooth,
               bool proportional);
// Whether a grid of these sizes, and the samples of that many profiles, may be built (an upper
// bound against counts from files).
bool IsBuildable(int32_t railSamples, int32_t profileSamples, int32_t profileCount, bool interpolated);

} // namespace QorConstructorBirail
