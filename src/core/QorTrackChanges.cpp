/*
 * Finds which tracks differ between two tables and copies just the differing parts from one table
 * to another. Between pairs tracks by index and flags value and keys separately, Any tells whether
 * a flag is set, and Take applies the flags to a table laid out the same way. The comparisons
 * leave names, ranges and colours alone.
 */
#include "core/QorTrackChanges.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace QorTrackChanges {

// The lengths are compared before the data, so std::equal reads the same number of elements from
// both keys, and the data pointers are not used when the length is 0.
bool SameKey(const QorControllerKey& x, const QorControllerKey& y) {
    return x.GetTime() == y.GetTime() && x.GetValue() == y.GetValue() && x.GetInSlope() == y.GetInSlope() &&
           x.GetOutSlope() == y.GetOutSlope() && x.GetReserved() == y.GetReserved() &&
           x.GetDataLength() == y.GetDataLength() &&
           (x.GetDataLength() == 0 || std::equal(x.GetData(), x.GetData() + x.GetDataLength(), y.GetData()));
}

bool SameKeys(const QorController& a, const QorController& b) {
    // Other flag bits are masked out, so a difference in them does not count as a change of keys.
    constexpr uint32_t kExtrapolation = QorController::kFlagLinearBefore | QorController::kFlagLinearAfter;
    if (a.GetKeyCount() != b.GetKeyCount() || (a.GetFlags() & kExtrapolation) != (b.GetFlags() & kExtrapolation))
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i) {
        if (!SameKey(*a.GetKey(i), *b.GetKey(i)))
            return false;
    }
    return true;
}

bool SameValue(const QorController& a, const QorController& b) {
    // Both start at 0.0, so two tracks without a variable also agree in the comparison of bits.
    double x = 0.0;
    double y = 0.0;
    const bool hasX = a.ReadVariable(x);
    const bool hasY = b.ReadVariable(y);
    // By their bits: an edit that turned 0 into -0 changed what the field holds.
    return hasX == hasY && std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
}

std::vector<QorTrackChange> Between(const QorAnimatable& before, const QorAnimatable& after) {
    std::vector<QorTrackChange> changes(static_cast<size_t>(before.GetCount()));
    const bool matched = before.GetCount() == after.GetCount();
    for (int i = 0; i < before.GetCount(); ++i) {
        const QorController* a = before.GetAt(i);
        // With different counts an index may name unrelated tracks or none at all, so nothing is
        // paired and both flags are set.
        const QorController* b = matched ? after.GetAt(i) : nullptr;
        QorTrackChange& change = changes[static_cast<size_t>(i)];
        change.value = b == nullptr || !SameValue(*a, *b);
        change.keys = b == nullptr || !SameKeys(*a, *b);
    }
    return changes;
}

bool Any(const std::vector<QorTrackChange>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const QorTrackChange& change) { return change.value || change.keys; });
}

void Take(QorAnimatable& into, const QorAnimatable& from, const std::vector<QorTrackChange>& changes) {
    // The smallest of the three sizes keeps the index valid everywhere: 5 tracks, 4 tracks and 5
    // changes give 4 passes.
    const int count = std::min({into.GetCount(), from.GetCount(), static_cast<int>(changes.size())});
    for (int i = 0; i < count; ++i) {
        QorController* track = into.GetAt(i);
        const QorController* source = from.GetAt(i);
        const QorTrackChange& change = changes[static_cast<size_t>(i)];
        if (change.keys) {
            constexpr uint32_t kExtrapolation = QorController::kFlagLinearBefore | QorController::kFlagLinearAfter;
            track->CopyFrom(*source);
            // Merges the two extrapolation bits from the source and keeps the track's remaining
            // flags as they stand after the copy.
            track->SetFlags((track->GetFlags() & ~kExtrapolation) | (source->GetFlags() & kExtrapolation));
        }
        double value = 0.0;
        // The value travels from the source's variable to the one this track drives; a source
        // without a variable leaves it untouched.
        if (change.value && source->ReadVariable(value))
            track->WriteVariable(value);
    }
}

} // namespace QorTrackChanges
